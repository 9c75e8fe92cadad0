// Whether libvdpau would find a backend: without one, the VDPAU probe of hardware decoding is answered
// quietly instead of letting libvdpau print its failure.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "playback/library_logs.h"
#include "support/temp_dir.h"

namespace kr {
namespace {

struct BackendCase {
  const char* name;
  std::vector<std::string> module_files;  // in libvdpau's own folder
  std::vector<std::string> path_files;    // in the folder VDPAU_DRIVER_PATH names
  std::string driver;                     // VDPAU_DRIVER
  bool use_path;
  bool present;
};

void touch_all(const std::filesystem::path& dir, const std::vector<std::string>& files) {
  for (const std::string& f : files) std::ofstream(dir / f) << "x";
}

TEST(VdpauBackend, IsFoundOnlyWhereLibvdpauWouldLoadOne) {
  const std::vector<BackendCase> cases = {
      {"no backend installed", {}, {}, "", false, false},
      {"only the tracer", {"libvdpau_trace.so.1"}, {}, "", false, false},
      {"a backend of the same stem, not the loadable name", {"libvdpau_nvidia.so"}, {}, "", false, false},
      {"any backend when none is named", {"libvdpau_trace.so.1", "libvdpau_radeonsi.so.1"}, {}, "", false, true},
      {"the named backend", {"libvdpau_nvidia.so.1"}, {}, "nvidia", false, true},
      {"a named backend that is not there", {"libvdpau_nvidia.so.1"}, {}, "radeonsi", false, false},
      {"a name with a slash is ignored, as libvdpau does", {"libvdpau_nvidia.so.1"}, {}, "../nvidia", false, true},
      {"the driver path's backend", {}, {"libvdpau_va_gl.so.1"}, "", true, true},
      {"the own folder after the driver path", {"libvdpau_va_gl.so.1"}, {}, "va_gl", true, true},
  };
  for (const BackendCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir module_dir;
    test::TempDir path_dir;
    touch_all(module_dir.path(), c.module_files);
    touch_all(path_dir.path(), c.path_files);
    EXPECT_EQ(vdpau_backend_present(c.driver, c.use_path ? path_dir.path().string() : "", module_dir.path().string()),
              c.present);
  }
}

TEST(VdpauBackend, AFolderThatIsNotThereHoldsNone) {
  test::TempDir dir;
  EXPECT_FALSE(vdpau_backend_present("", (dir.path() / "gone").string(), (dir.path() / "also-gone").string()));
  EXPECT_FALSE(vdpau_backend_present("nvidia", "", ""));
}

}  // namespace
}  // namespace kr
