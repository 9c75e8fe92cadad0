#pragma once
// Opening web addresses in the user's browser. Only an http or https address with a host is handed to the
// platform; nothing runs a shell or a program of its own. Tests replace the platform call.

#include <functional>
#include <string>
#include <string_view>

namespace kr {

// True when `text` parses strictly as an http or https URL with a host.
bool is_openable_web_url(std::string_view text);

// Opens `url` in the default browser when it is openable; false otherwise or when the platform refused.
bool open_web_url(std::string_view url);

// Replaces the platform call (QDesktopServices); an empty function puts it back.
using UrlOpener = std::function<bool(const std::string& url)>;
void set_url_opener(UrlOpener opener);

}  // namespace kr
