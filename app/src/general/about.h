#pragma once
// The About section's facts and the diagnostic report (which names no address, user name or
// password).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/player.h"
#include "spine/app_state.h"
#include "spine/secrets_ui.h"

namespace kr {

class DialogsScreen;
class SettingsScreen;
class WindowScreen;

// "1.5 GB", "13 MB" or "less than 1 MB" (MB of 1,048,576 bytes).
std::string library_size_text(uint64_t bytes);
// The operating system and processor, as "linux · x86_64".
std::string system_text();

// What is chosen (the Settings switch) and what the player uses now (its `hwdec-current`).
std::string hardware_decoding_text(bool chosen, const std::optional<std::string>& in_use);
std::string build_about_text(const AppStateBox& state, Player& player);
void refresh_about_info(SettingsScreen& window, const AppStateBox& state, Player& player);

// Masks every playlist's user name, password and server, and any address, in the text.
std::string mask_report_text(std::string text, const std::vector<std::string>& secrets);
// None while the keyring reads a password the report must mask: `again` then runs once it has answered.
std::expected<std::string, KeyringWaiting> build_diagnostic_report(const AppStateBox& state, Player& player,
                                                                   std::function<void()> again = {});
// To KR_DIAG_PATH when set, else to the file the save dialog gives; the outcome as a notice.
void save_diagnostic_report(WindowScreen& window_screen, DialogsScreen& dialogs_screen, const AppStateBox& state,
                            Player& player);

}  // namespace kr
