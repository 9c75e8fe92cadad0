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

}  // namespace kr
