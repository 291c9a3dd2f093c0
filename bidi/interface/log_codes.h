// Event codes of the printer log stream that the reader and the history
// files name, and the maintenance events with the rows they give.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace qvr::log {

// Each code is compared whole against the big-endian word that code() reads from header bytes
// 8..11 of a record; these three, the print start and the end and cancel codes below become
// operation rows whose kind is the code itself rather than a severity.
constexpr uint32_t kPowerOn = 0x00010000;
constexpr uint32_t kPowerOff = 0x00020000;
constexpr uint32_t kInitialise = 0x00140000;
// One print start record does two jobs: caseEdgeJob files the pending job settings and
// caseEdgePrint opens a print, both keyed by the two identifier words in the first eight parameter
// bytes.
constexpr uint32_t kPrintStart = 0x91000000;
// The three end codes close a print alike; only kPrintEndSubInk makes caseEdgePrint take the
// sub-ink word at parameter offset 168, and the other two record 0 there.
constexpr uint32_t kPrintEnd = 0x91010000;
constexpr uint32_t kPrintEndSubInk = 0x91030000;
constexpr uint32_t kPrintEndOther = 0x91050000;
// Either cancel code drops the open print without listing it; the operation history writes both as
// Idle,Stop.
constexpr uint32_t kPrintCancel = 0x91020000;
constexpr uint32_t kPrintCancelOther = 0x91040000;

// True for exactly the three end codes; the print tracker closes its print on them and the
// operation list keeps the code itself as the row kind.
constexpr bool isPrintEnd(uint32_t code) {
  return code == kPrintEnd || code == kPrintEndSubInk || code == kPrintEndOther;
}
constexpr bool isPrintCancel(uint32_t code) {
  return code == kPrintCancel || code == kPrintCancelOther;
}

// Maintenance events whose row needs their words or text.
constexpr uint32_t kEnableSwitch = 0x30000000;
// Its first parameter word picks a cleaning name by index and its second a target; an index with
// no name drops the row from the maintenance history, while an unlisted target still gives a row.
constexpr uint32_t kCleaning = 0x92010000;
constexpr uint32_t kSpeakerVolume = 0x13300000;
constexpr uint32_t kAutoCleaningInterval = 0x13400000;
constexpr uint32_t kFlushingInterval = 0x13410000;
constexpr uint32_t kFlushingVolume = 0x13420000;
constexpr uint32_t kPrintPositionX = 0x12430000;
constexpr uint32_t kPrintPositionY = 0x12440000;
constexpr uint32_t kBackLight = 0x14710000;
// Both parameter words are written as eight hex digits each.
constexpr uint32_t kMaintenancePart = 0x12540000;
constexpr uint32_t kBeltHeadCorrected = 0x30900000;
// Its first parameter word is itself a printer-clock value and is written as a second time stamp.
constexpr uint32_t kRtcDate = 0x30300000;
constexpr uint32_t kIpAddressMenu = 0x14600000;
constexpr uint32_t kIpAddressPc = 0x30650000;
// The only code whose row uses text: the parameter bytes up to the first NUL, not parameter words.
constexpr uint32_t kFirmwareUpdateUsb = 0x12620000;
// Its two words come from parameter offsets 4 and 8; every other maintenance code takes offsets 0
// and 4.
constexpr uint32_t kVRatingAssigned = 0x30660000;
constexpr uint32_t kFiringAdjusted = 0x30600000;
constexpr uint32_t kWhiteColorAligned = 0x30630000;

// One maintenance code; `row` is the fixed rest of its row after the time
// stamp, or null when the row is built from the event's words.
struct MaintenanceCode {
  uint32_t code;
  // Appended unchanged after "clock,"; it already holds the three remaining comma-separated
  // fields, so a fixed row has the same four columns as the maintenance header.
  const char* row;
};

// Sorted by code, so membership is a binary search.
inline constexpr auto kMaintenanceCodes = std::to_array<MaintenanceCode>({
    {0x12010000, "Head Replacement,Color All,Done"},
    {0x12020000, "Head Replacement,Color A,Done"},
    {0x12030000, "Head Replacement,Color B,Done"},
    {0x12040000, "Head Replacement,White All,Done"},
    {0x12050000, "Head Replacement,White A,Done"},
    {0x12060000, "Head Replacement,White B,Done"},
    {0x12070000, "Head Replacement,FF All,Done"},
    {0x12080000, "Head Replacement,FF A,Done"},
    {0x12090000, "Head Replacement,FF B,Done"},
    {0x12110000, "Head Replacement,Color All,Cancel"},
    {0x12120000, "Head Replacement,Color A,Cancel"},
    {0x12130000, "Head Replacement,Color B,Cancel"},
    {0x12140000, "Head Replacement,White All,Cancel"},
    {0x12150000, "Head Replacement,White A,Cancel"},
    {0x12160000, "Head Replacement,White B,Cancel"},
    {0x12170000, "Head Replacement,FF All,Cancel"},
    {0x12180000, "Head Replacement,FF A,Cancel"},
    {0x12190000, "Head Replacement,FF B,Cancel"},
    {kPrintPositionX, nullptr},
    {kPrintPositionY, nullptr},
    {kMaintenancePart, nullptr},
    {kFirmwareUpdateUsb, nullptr},
    {0x12900000, "Print Direction,Auto,-"},
    {0x12910000, "Print Direction,BI-Dir,-"},
    {0x12920000, "Print Direction,Forward,-"},
    {0x12930000, "Print Direction,Backward,-"},
    {0x13000000, "Temperture,Fahr,-"},
    {0x13010000, "Temperture,Centi,-"},
    {0x13200000, "Auto Job Delete,OFF,-"},
    {0x13210000, "Auto Job Delete,ON,-"},
    {kSpeakerVolume, nullptr},
    {0x13330000, "Auto Screen Erase Time,Not,-"},
    {0x13340000, "Auto Screen Erase Time,5,-"},
    {0x13350000, "Auto Screen Erase Time,10,-"},
    {0x13360000, "Auto Screen Erase Time,15,-"},
    {0x13370000, "Auto Screen Erase Time,30,-"},
    {kAutoCleaningInterval, nullptr},
    {kFlushingInterval, nullptr},
    {kFlushingVolume, nullptr},
    {0x13440000, "AutoCleaning Timing,Before,-"},
    {0x13450000, "AutoCleaning Timing,After,-"},
    {0x13550000, "Menu TimeOut,1,-"},
    {0x13560000, "Menu TimeOut,3,-"},
    {0x13570000, "Menu TimeOut,5,-"},
    {0x13600000, "Low Temperture Mode,ON,-"},
    {0x13610000, "Low Temperture Mode,OFF,-"},
    {0x13700000, "Reciving Print,OFF,-"},
    {0x13710000, "Reciving Print,ON,-"},
    {0x13900000, "Install Ink (Filter),Black,-"},
    {0x13910000, "Install Ink (Filter),Yellow,-"},
    {0x13920000, "Install Ink (Filter),Cyan,-"},
    {0x13930000, "Install Ink (Filter),Magenta,-"},
    {0x13940000, "Install Ink (Filter),White1,-"},
    {0x13950000, "Install Ink (Filter),White2,-"},
    {0x13960000, "Install Ink (Filter),White3,-"},
    {0x13970000, "Install Ink (Filter),White4,-"},
    {kIpAddressMenu, nullptr},
    {kBackLight, nullptr},
    {0x14800000, "Setting info Restore,-,-"},
    {kEnableSwitch, nullptr},
    {0x30100000, "Firmware Update (PC),-,-"},
    {kRtcDate, nullptr},
    {kFiringAdjusted, nullptr},
    {0x30610000, "CR Speed adjusted,-,-"},
    {kWhiteColorAligned, nullptr},
    {kIpAddressPc, nullptr},
    {kVRatingAssigned, nullptr},
    {kBeltHeadCorrected, nullptr},
    {kCleaning, nullptr},
});
// Fails the build when an entry is added or removed without updating this count.
static_assert(kMaintenanceCodes.size() == 69);
// findMaintenanceCode's binary search depends on this order; an entry out of place could make
// codes unfindable, so the build stops instead.
static_assert(std::is_sorted(kMaintenanceCodes.begin(), kMaintenanceCodes.end(),
                             [](const MaintenanceCode& a, const MaintenanceCode& b) { return a.code < b.code; }));

// The entry of a maintenance code, or null for any other code.
constexpr const MaintenanceCode* findMaintenanceCode(uint32_t code) {
  // lower_bound gives the first entry not below code: 0x13350000 lands on its own entry, while
  // 0x13380000 lands on kAutoCleaningInterval (0x13400000) and fails the equality test below.
  const auto* it = std::lower_bound(kMaintenanceCodes.begin(), kMaintenanceCodes.end(), code,
                                    [](const MaintenanceCode& entry, uint32_t c) { return entry.code < c; });
  // A code above the last entry, kCleaning, such as 0x93000000, reaches end and gives null.
  return it != kMaintenanceCodes.end() && it->code == code ? it : nullptr;
}
// caseEdgeMaint uses this as its gate: only codes with an entry here become maintenance rows.
constexpr bool isMaintenanceCode(uint32_t code) {
  return findMaintenanceCode(code) != nullptr;
}

}  // namespace qvr::log
