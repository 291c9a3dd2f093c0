// The 22 mirror keys of the panels, one table.
#include "dialog/core/mirror_keys.h"

#include <array>
#include <utility>

namespace qvr::dialog {
namespace {

// The array size must match the number of rows. Lookups scan from the top and return the first
// match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kMirrorNames = {{
    {"ZeFinishing", "P7P_Finishing"},
    {"ZeVolumeInk", "P7P_InkVolume"},
    {"ZeDoublePrint", "P7P_DoublePrint"},
    {"ZeHighlight", "P7P_Highlight"},
    {"ZeMask", "P7P_Mask"},
    {"ZeWEnhance", "P7P_rWEnhance"},
    {"ZeAntiblur", "P7P_Antiblur"},
    {"ZePrintTime", "P7P_PrintTime"},
    {"ZeWhiteness", "P7P_Whiteness"},
    {"ZeDivideSpan", "P7P_Divide"},
    {"ZePauseSpan", "P7P_PauseW"},
    {"ZeTransparent", "P7P_Transparent"},
    {"ZeTolerance", "P7P_Tolerance"},
    {"ZeMinWhite", "P7P_MinWhite"},
    {"ZeChoke", "P7P_Choke"},
    {"ZeSaturation", "P7P_Saturation"},
    {"ZeBrightness", "P7P_Brightness"},
    {"ZeContrast", "P7P_Contrast"},
    {"ZeCyanBalance", "P7P_CyanBalance"},
    {"ZeMagentaBalance", "P7P_MagentaBalance"},
    {"ZeYellowBalance", "P7P_YellowBalance"},
    {"ZeBlackBalance", "P7P_BlackBalance"},
}};

}  // namespace

// Keywords not in the table give nothing, and determinePMKey then leaves such keys to the PPD
// choices only.
std::optional<std::string_view> printSettingsName(std::string_view keyword) {
  for (const auto& [key, name] : kMirrorNames) {
    if (key == keyword) return name;
  }
  return std::nullopt;
}

std::optional<std::string> mirrorKey(std::string_view printSettingsName) {
  if (printSettingsName.empty()) return std::nullopt;
  // A non-empty name gets the fixed prefix in front, so "P7P_Highlight" becomes the prefix
  // followed by "P7P_Highlight".
  return std::string(kMirrorKeyPrefix) + std::string(printSettingsName);
}

}  // namespace qvr::dialog
