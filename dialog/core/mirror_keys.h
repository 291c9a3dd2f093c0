// The print-settings names under which the panels mirror their PPD choices.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvr::dialog {

// Prefix of every mirror key in the job's print settings.
inline constexpr std::string_view kMirrorKeyPrefix = "com.vantor.qvr7m.settings.";

// Returns the print-settings name of a PPD keyword ("P7P_Highlight" for
// "ZeHighlight"), nothing for keywords kept in the PPD choices only.
std::optional<std::string_view> printSettingsName(std::string_view keyword);

// Returns the mirror key of a print-settings name, nothing for an empty name.
std::optional<std::string> mirrorKey(std::string_view printSettingsName);

}  // namespace qvr::dialog
