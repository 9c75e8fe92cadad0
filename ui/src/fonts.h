#pragma once
// The embedded UI font, registered before the first window and made the application's default.

#include <QString>
#include <expected>

namespace kr {

inline constexpr const char* kUiFontFamily = "Kumbh Sans";

// Registers the four static weights (400, 500, 600, 700) from the resources. Needs a QGuiApplication.
std::expected<void, QString> register_ui_fonts();

}  // namespace kr
