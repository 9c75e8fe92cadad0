#pragma once
// Opening web addresses in the user's browser. Only an http or https address with a host is handed to the
// platform, always as one argument, never through a shell. Tests replace the platform call.

#include <functional>
#include <string>
#include <string_view>

namespace kr {

// What the user is told when a link could not be opened.
inline constexpr const char* kBrowserFailedText = "Could not open the browser";

// True when `text` parses strictly as an http or https URL with a host.
bool is_openable_web_url(std::string_view text);

// Opens `url` in the default browser when it is openable; false otherwise or when no opener could be
// started. A launcher that starts and then reports that it opened nothing (xdg-open with no browser set
// up) calls `failed` later, on the UI thread; `opened` is called once the address was handed over (at
// once where the platform answers at once, when the launcher ends well otherwise).
bool open_web_url(std::string_view url, std::function<void()> failed = {}, std::function<void()> opened = {});

// Replaces the platform call; an empty function puts it back.
using UrlOpener = std::function<bool(const std::string& url)>;
void set_url_opener(UrlOpener opener);

}  // namespace kr
