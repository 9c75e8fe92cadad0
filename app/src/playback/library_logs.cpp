#include "playback/library_logs.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "playback/mpv_names.h"

namespace kr {

namespace {

// The shape of the audio library's error handler; it is called with a printf format.
using AudioErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAudioErrorHandler = int (*)(AudioErrorHandler);

void drop_audio_error(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_audio_libraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // libmpv links the audio library, so it is in the process already; it is not opened for this alone.
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD)) {
      if (auto set = reinterpret_cast<SetAudioErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&drop_audio_error);
      dlclose(alsa);
    }
    // Read when libmpv first opens a PipeWire stream; 0 is no log at all.
    setenv("PIPEWIRE_DEBUG", "0", 0);
  });
}

bool cuda_driver_present() {
  void* cuda = dlopen("libcuda.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!cuda) return false;
  dlclose(cuda);
  return true;
}

std::vector<MpvOption> quiet_player_options(bool cuda_driver) {
  std::vector<MpvOption> options = {
      {mpv::kMsgLevel, "all=no"},
      {mpv::kAudioFallbackToNull, "yes"},
  };
  if (!cuda_driver) options.push_back({mpv::kGpuHwdecInterop, "vaapi"});
  return options;
}

}  // namespace kr
