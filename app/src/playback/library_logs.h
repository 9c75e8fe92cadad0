#pragma once
// What the libraries under the player would print on their own. Without a sound device (or a graphics
// driver for one kind of hardware decoding) each tries its way, fails and says so on standard error,
// where the program prints only its own lines; the player itself copes (no sound, software decoding).

#include <string>
#include <vector>

#include "playback/mpv_player.h"

namespace kr {

// The process-wide part, once, before the first player: the audio library's error printer goes quiet and
// the sound server's client library logs nothing (unless PIPEWIRE_DEBUG is already set).
void quiet_audio_libraries();

// The player options that keep libmpv and its decoders from printing: its own messages off, no sound
// device plays as a silent one, and without a CUDA driver only the VA-API interop is tried (the CUDA and
// VDPAU probes print their failures themselves).
std::vector<MpvOption> quiet_player_options(bool cuda_driver_present);
// Whether the CUDA driver library can be loaded here (looked for without printing).
bool cuda_driver_present();

// Whether libvdpau would find a backend to load: the one VDPAU_DRIVER names, else any, in the folder
// VDPAU_DRIVER_PATH names (empty: not set) or in libvdpau's own backend folder. Without one, its opening
// of a device fails and says so on standard error; the program's own opening (below) then fails quietly.
bool vdpau_backend_present(const std::string& driver, const std::string& driver_path, const std::string& module_dir);

}  // namespace kr

// libvdpau's entry point, defined here so that libmpv's VDPAU probe (hardware decoding on "auto") reaches
// it first: with no backend to load it answers "no implementation" without printing, else it hands over
// to libvdpau's own. The program's definition wins: libmpv, on its link line, refers to the name, so the
// linker exports it, and the process looks it up in the program first.
extern "C" int vdp_device_create_x11(void* display, int screen, unsigned* device, void** get_proc_address);
