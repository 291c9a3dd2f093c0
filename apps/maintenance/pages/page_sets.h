// The page sets of the maintenance utility by page-set id: -1 the main page
// set (kept by the AppDelegate), -2 ... -12 the tasks, made anew by their
// factory each time their task is chosen. The table of factories is the
// application's (apps/maintenance/app/page_set_table.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::mainte {

inline constexpr int kVRatePagesId = -2;
inline constexpr int kColorPagesId = -3;
inline constexpr int kFirePagesId = -4;
inline constexpr int kSamePagesId = -5;
inline constexpr int kFeedPagesId = -6;
inline constexpr int kPosPagesId = -7;
inline constexpr int kTimePagesId = -8;
inline constexpr int kCircPagesId = -9;
inline constexpr int kHumidPagesId = -10;
inline constexpr int kIpPagesId = -11;
inline constexpr int kLogPagesId = -12;

// What a factory may need when its page set is made.
struct PageSetContext {
  // -11 only: the printer's IP address configuration read by getAssign
  // (0 manual, 1 automatic).
  uint8_t assign = 0;
};

// Makes a page set with its view (the Qt view in the program).
using PageSetFactory = std::function<std::shared_ptr<wizard::NSWizardPages>(const PageSetContext&)>;

}  // namespace qvr::mainte
