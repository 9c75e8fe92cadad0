// Wraps PCRE2 for searching and replacing in UTF-8 text. A pattern is compiled once into a shared
// block that the matching methods only read, while the scratch data of a match belongs to the
// call. Offsets are in bytes, and errors end as "no match" or as the unchanged subject. The code
// unit width must be defined before pcre2.h is included, which refuses to compile without it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/regex.h"

#include <pcre2.h>

namespace kr {

// Copies of a Regex share this block, and the last one frees it.
struct Regex::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_context* mctx = nullptr;
  bool jit = false;
  ~Impl() {
    pcre2_match_context_free(mctx);
    pcre2_code_free(code);
  }
};

namespace {
// PCRE2 writes its results here, so each call makes its own; sharing one between threads would mix
// their matches.
struct MatchData {
  pcre2_match_data* md;
  explicit MatchData(const pcre2_code* code) : md(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(md); }
  MatchData(const MatchData&) = delete;
};
}  // namespace

std::optional<Regex> Regex::compile(std::string_view pattern, Options options) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (options.caseless) flags |= PCRE2_CASELESS;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &err, &offset, nullptr);
  if (!code) return std::nullopt;
  auto impl = std::make_shared<Impl>();
  impl->code = code;
  // A failed JIT compile is no error: pcre2_match then uses the interpreter.
  impl->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  impl->mctx = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(impl->mctx, options.match_limit);
  return Regex(std::move(impl));
}

std::string_view Regex::Match::group(std::string_view subject, size_t i) const {
  // An unset group and a group that matched nothing both give an empty view. The subject must be
  // the text that was searched, and it must outlive the view.
  if (i >= groups.size() || groups[i].first == std::string::npos) return {};
  return subject.substr(groups[i].first, groups[i].second - groups[i].first);
}

std::optional<Regex::Match> Regex::find(std::string_view subject, size_t start) const {
  if (start > subject.size()) return std::nullopt;
  MatchData data(impl_->code);
  // The whole subject is passed along with the start, so a lookbehind or \b still sees the text
  // before it.
  const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                             data.md, impl_->mctx);
  if (rc <= 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.md);
  // This counts the pattern's groups, not just those that matched: (a)|(b) on "b" gives {0,1},
  // {npos,npos}, {0,1}.
  const uint32_t n = pcre2_get_ovector_count(data.md);
  Match m;
  m.groups.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    if (ov[2 * i] == PCRE2_UNSET) {
      m.groups.emplace_back(std::string::npos, std::string::npos);
    } else {
      m.groups.emplace_back(ov[2 * i], ov[2 * i + 1]);
    }
  }
  return m;
}

bool Regex::search(std::string_view subject) const {
  MatchData data(impl_->code);
  const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data.md,
                             impl_->mctx);
  return rc > 0;
}

std::string Regex::substitute(std::string_view subject, std::string_view replacement, bool all) const {
  // With this option a buffer that is too small still yields the needed length, closing zero
  // included, so a second attempt is enough. Ten matches in 10 bytes, each replaced by 5 bytes,
  // start with a buffer of 31; the call asks for 51, and the retry writes 50 and the zero.
  uint32_t opts = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  if (all) opts |= PCRE2_SUBSTITUTE_GLOBAL;
  std::string out(subject.size() + replacement.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE len = out.size();
    const int rc = pcre2_substitute(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, opts,
                                    nullptr, impl_->mctx, reinterpret_cast<PCRE2_SPTR>(replacement.data()),
                                    replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &len);
    if (rc == PCRE2_ERROR_NOMEMORY) {
      out.assign(len, '\0');
      continue;
    }
    // 0 means nothing was replaced, a negative value is an error.
    if (rc <= 0) return std::string(subject);
    // On success the length leaves out the closing zero.
    out.resize(len);
    return out;
  }
  return std::string(subject);
}

std::string Regex::replace_first(std::string_view subject, std::string_view replacement) const {
  return substitute(subject, replacement, false);
}

std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  return substitute(subject, replacement, true);
}

}  // namespace kr
