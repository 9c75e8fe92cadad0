/*
 * Turns opening at login on or off for the current user and tells whether it is on. The
 * one-argument set_open_at_login finds the program's own path and passes it to the two-argument
 * one, which has one body for Windows, working on a registry value through the reg tool, and
 * another for other systems, working on a desktop entry file. Nothing is remembered between calls:
 * the registry or the file is the only record.
 */
#include "general/open_at_login.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QString>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <QProcess>
#endif

namespace kr {

namespace {

// Qt gives an empty path when no application object exists, so this must run after that object is
// made; the caller turns empty into an error.
std::filesystem::path own_program() {
  const QString path = QCoreApplication::applicationFilePath();
  return path.isEmpty() ? std::filesystem::path() : std::filesystem::path(path.toStdString());
}

}  // namespace

std::expected<void, std::string> set_open_at_login(bool on) {
  const std::filesystem::path program = own_program();
  if (program.empty()) return std::unexpected(std::string("The program's own file could not be found."));
  return set_open_at_login(on, program);
}

#ifdef _WIN32

namespace {

constexpr const char* kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Runs reg without a console window and waits; -1 when it could not start.
int run_reg(const QStringList& args, QString* error) {
  QProcess reg;
  reg.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
    a->flags |= 0x08000000; /* CREATE_NO_WINDOW */
  });
  reg.start(QStringLiteral("reg"), args);
  // The -1 waits without a time limit, so the calling thread stands still until reg ends.
  if (!reg.waitForStarted() || !reg.waitForFinished(-1)) {
    if (error) *error = reg.errorString();
    return -1;
  }
  // A crashed reg also gives -1 but leaves `error` untouched. The setter tells the two apart by
  // that: -1 with a text reports the text, any other failure the general sentence.
  return reg.exitStatus() == QProcess::NormalExit ? reg.exitCode() : -1;
}

}  // namespace

// reg query exits with 0 only when the value exists. A reg that could not start therefore counts
// as off, and the path stored in the value is not compared.
bool is_open_at_login() { return run_reg({"query", kRunKey, "/v", "KORVANTE"}, nullptr) == 0; }

std::expected<void, std::string> set_open_at_login(bool on, const std::filesystem::path& program) {
  // The stored path carries its own quotes so that one with spaces is run as a single program. /f
  // keeps reg from asking for confirmation, which nobody could answer without a console.
  QStringList args = on ? QStringList{"add", kRunKey,  "/v", "KORVANTE",
                                      "/t",  "REG_SZ", "/d", "\"" + QString::fromStdWString(program.wstring()) + "\"",
                                      "/f"}
                        : QStringList{"delete", kRunKey, "/v", "KORVANTE", "/f"};
  QString error;
  const int code = run_reg(args, &error);
  if (code == -1 && !error.isEmpty()) return std::unexpected(error.toStdString());
  if (code != 0) return std::unexpected(std::string("The registry refused"));
  return {};
}

#else

std::filesystem::path autostart_entry_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  // An empty or relative XDG_CONFIG_HOME counts as unset: "/home/u/cfg" is used as it is, while
  // "cfg" falls back to .config under HOME.
  if (config && *config && std::filesystem::path(config).is_absolute()) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home ? home : "") / ".config";
  }
  return base / "autostart" / "korvante.desktop";
}

// Two passes, in this order, as the second must also double the backslashes the first one added.
// The path /opt/a$b/100% becomes "/opt/a\$b/100%" and then "/opt/a\\$b/100%%"; a single backslash
// in the path ends up as four.
std::string desktop_exec_value(const std::string& program) {
  // Inside the quotes ", `, $ and \ take a backslash; then the string escapes double every backslash, and
  // % is doubled so no field code is read into the path.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else if (c == '\n') {
      value += "\\n";
    } else if (c == '\t') {
      value += "\\t";
    } else if (c == '\r') {
      value += "\\r";
    } else {
      value += c;
    }
  }
  return value;
}

bool is_open_at_login() {
  std::error_code ec;
  // The error_code overload does not throw, so a missing or unreachable entry simply reads as off.
  // The contents are not looked at.
  return std::filesystem::is_regular_file(autostart_entry_path(), ec);
}

std::expected<void, std::string> set_open_at_login(bool on, const std::filesystem::path& program) {
  const std::filesystem::path entry = autostart_entry_path();
  std::error_code ec;
  if (!on) {
    // Removing a file that is not there sets no error, so turning off twice succeeds.
    std::filesystem::remove(entry, ec);
    if (ec) return std::unexpected("The autostart entry could not be removed: " + ec.message() + ".");
    return {};
  }
  std::filesystem::create_directories(entry.parent_path(), ec);
  if (ec) return std::unexpected("The autostart folder could not be made: " + ec.message() + ".");
  const std::string text = "[Desktop Entry]\nType=Application\nName=KORVANTE\nComment=IPTV player\nExec=" +
                           desktop_exec_value(program.string()) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  // Written beside the entry and renamed over it, so a crash never leaves half an entry.
  QSaveFile file(QString::fromStdString(entry.string()));
  // A failed open or write skips commit(), and without it QSaveFile drops its temporary file and
  // an earlier entry stays as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
      !file.commit())
    return std::unexpected("The autostart entry could not be written: " + file.errorString().toStdString() + ".");
  return {};
}

#endif

}  // namespace kr
