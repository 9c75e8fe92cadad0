// URL helpers: credential masking (the first line of the input is a secret), percent encoding, and a link's
// password kept apart (none may stay in the clear) and put back.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "http/http.h"
#include "http/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = kr::fuzz::as_text(data, size);
  const size_t lf = text.find('\n');
  const std::vector<std::string> secrets{std::string(text.substr(0, std::min<size_t>(lf, 64)))};
  (void)kr::http::mask_credentials(text, secrets);
  (void)kr::http::mask_credentials(text);
  (void)kr::http::percent_encode(text);
  (void)kr::http::percent_encode(text, "!*()");
  (void)kr::http::raw_link_password(text);
  const std::string kept = kr::http::replace_link_passwords(text, {}, kr::http::kKeptPassword);
  if (kr::http::raw_link_password(kept)) std::abort();
  (void)kr::http::replace_link_passwords(kept, kr::http::kKeptPassword, kr::http::percent_encode(secrets[0]));
  return 0;
}
