/*
 * Works out the data, cache and home folders and the machine's name by trying sources in a fixed
 * order and returning the first that yields a value. The folder functions only compose paths; they
 * neither create a folder nor check that it exists. Variables are read through the context's
 * lookup, and the working folder is the last resort.
 */
#include "spine/folders.h"

#include <unistd.h>

#include <cstdlib>

namespace kr {

std::optional<std::string> process_env(const char* name) {
  const char* v = std::getenv(name);
  // A null pointer means the variable is unset; a variable set to nothing comes back as an empty
  // string, which callers can tell apart.
  if (!v) return std::nullopt;
  return std::string(v);
}

namespace {

// A platform variable counts only when it names a folder: an empty value is as good as none.
std::optional<std::filesystem::path> env_folder(const FolderContext& ctx, const char* name) {
  auto v = ctx.env(name);
  if (!v || v->empty()) return std::nullopt;
  return std::filesystem::path(*v);
}

}  // namespace

std::filesystem::path data_folder(const FolderContext& ctx) {
  if (auto dir = ctx.env("KR_DATA_DIR")) return std::filesystem::path(*dir);
#ifdef _WIN32
  if (auto appdata = env_folder(ctx, "APPDATA")) return *appdata / "KORVANTE";
#else
  if (auto xdg = env_folder(ctx, "XDG_DATA_HOME")) return *xdg / "KORVANTE";
  if (auto home = env_folder(ctx, "HOME")) return *home / ".local" / "share" / "KORVANTE";
#endif
  return ctx.working_folder / "KORVANTE";
}

std::filesystem::path cache_root(const FolderContext& ctx) {
  if (auto dir = ctx.env("KR_DATA_DIR")) return std::filesystem::path(*dir) / "cache";
#ifdef _WIN32
  if (auto local = env_folder(ctx, "LOCALAPPDATA")) return *local / "KORVANTE" / "cache";
#else
  // XDG_CACHE_HOME=/c gives /c/KORVANTE, and HOME=/h alone gives /h/.cache/KORVANTE.
  if (auto xdg = env_folder(ctx, "XDG_CACHE_HOME")) return *xdg / "KORVANTE";
  if (auto home = env_folder(ctx, "HOME")) return *home / ".cache" / "KORVANTE";
#endif
  return ctx.working_folder;
}

std::filesystem::path user_profile_folder(const FolderContext& ctx) {
  if (auto profile = env_folder(ctx, "USERPROFILE")) return *profile;
  if (auto home = env_folder(ctx, "HOME")) return *home;
  return ctx.working_folder;
}

std::string computer_name(const FolderContext& ctx) {
  if (auto name = ctx.env("COMPUTERNAME"); name && !name->empty()) return *name;
  char host[256] = {};
  // One byte less than the zeroed buffer is offered, so the name stays terminated even if it is
  // cut short.
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return host;
  return "this computer";
}

}  // namespace kr
