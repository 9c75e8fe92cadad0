#pragma once
// UTF-8 text as the toolkit's string, without a copy into std::string first.

#include <QString>
#include <string_view>

namespace kr {

inline QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace kr
