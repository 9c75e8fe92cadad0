#include "playback/library_logs.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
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
  // Once a process: the audio library's error handler is the process's own.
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

bool vdpau_backend_present(const std::string& driver, const std::string& driver_path, const std::string& module_dir) {
  std::error_code ec;
  for (const std::string& dir : {driver_path, module_dir}) {
    if (dir.empty()) continue;
    // libvdpau ignores a driver name holding a slash.
    if (!driver.empty() && driver.find('/') == std::string::npos) {
      if (std::filesystem::exists(std::filesystem::path(dir) / ("libvdpau_" + driver + ".so.1"), ec)) return true;
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      // The tracer wraps a backend; it is none itself.
      if (name.starts_with("libvdpau_") && name.ends_with(".so.1") && name != "libvdpau_trace.so.1") return true;
    }
  }
  return false;
}

namespace {

// VdpStatus's VDP_STATUS_NO_IMPLEMENTATION.
constexpr int kVdpNoImplementation = 1;
using VdpCreate = int (*)(void*, int, unsigned*, void**);

// libvdpau's backend folder: "vdpau" beside the library itself.
std::string vdpau_module_dir(VdpCreate real) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(real), &info) || !info.dli_fname) return {};
  return (std::filesystem::path(info.dli_fname).parent_path() / "vdpau").string();
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// libvdpau's last try: the backend by its old name, on the library path (where older driver installers
// put it). Failing to open it prints nothing.
bool vdpau_backend_on_library_path(const std::string& driver) {
  const std::string name = "libvdpau_" + (driver.empty() || driver.contains('/') ? "nvidia" : driver) + ".so";
  void* backend = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!backend) return false;
  dlclose(backend);
  return true;
}

}  // namespace

std::vector<MpvOption> quiet_player_options(bool cuda_driver) {
  std::vector<MpvOption> options = {
      {mpv::kMsgLevel, "all=no"},
      {mpv::kAudioFallbackToNull, "yes"},
  };
  if (!cuda_driver) options.push_back({mpv::kGpuHwdecInterop, "vaapi"});
  return options;
}

}  // namespace kr

extern "C" int vdp_device_create_x11(void* display, int screen, unsigned* device, void** get_proc_address) {
  static const auto real = reinterpret_cast<kr::VdpCreate>(dlsym(RTLD_NEXT, "vdp_device_create_x11"));
  static const bool backend = [] {
    if (!real) return false;
    const std::string driver = kr::env_text("VDPAU_DRIVER");
    return kr::vdpau_backend_present(driver, kr::env_text("VDPAU_DRIVER_PATH"), kr::vdpau_module_dir(real)) ||
           kr::vdpau_backend_on_library_path(driver);
  }();
  if (!backend) return kr::kVdpNoImplementation;
  return real(display, screen, device, get_proc_address);
}
