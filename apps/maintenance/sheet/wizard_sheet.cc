/*
 * Carries out the maintenance sheet's printer operations through a QvBidiWrap opened for each call
 * on the chosen queue. All settings live in one process-wide SheetState that every sheet object
 * shares. In demonstration mode an operation returns success or fixed sample data without touching
 * a printer; otherwise withPrinter or despiteOpen opens, runs and closes the wrapper and returns
 * its code. Test-print checks go through resetThenPrint, and schedule times are converted between
 * page form and printer form here.
 */
#include "apps/maintenance/sheet/wizard_sheet.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/replacement_file.h"
#include "apps/maintenance/sheet/sheet_rules.h"

namespace qvr::mainte {
namespace {

using wizard::kCirculationEntries;
using wizard::kHumidifyDays;
using wizard::kNoTime;
using wizard::QvBidiWrap;
using wizard::QvPrinter;

// Holds the process-wide sheet settings: the demonstration flag, the chosen queue, the machine
// type bits, the background for the position check, and the masks stored and read back through the
// set...Done and get...Done calls.
struct SheetState {
  bool demo = false;
  std::optional<std::string> printer;
  uint32_t machineType = 0;
  int posBack = 0;
  uint32_t vrateDone = 0;
  uint32_t colorDone = 0;
  uint32_t fireDone = 0;
  uint32_t sameDone = 0;
  uint32_t posDone = 0;
};

// One set per process, touched on the main thread only.
SheetState& state() {
  // This is a function-local static built on first use, so every NSWizardSheet object reads and
  // writes the same instance, and a printer chosen on one sheet is the printer for all of them.
  static SheetState instance;
  return instance;
}

// A missing printer opens as a null name, which the interface refuses with
// 1000: the failed open of an operation started before any choice.
const char* printerName() {
  // The pointer refers into the stored string and is used only during one open call; setPrinter or
  // resetStateForTest replaces that string.
  return state().printer ? state().printer->c_str() : nullptr;
}

// Opens a wrapper on the chosen queue and runs op when that worked.
template <class Op>
int withPrinter(Op op) {
  QvBidiWrap wrap;
  int code = wrap.open(printerName());
  // op runs only after a successful open, and its code becomes the result; close runs in both
  // cases.
  if (code == 0) code = op(wrap);
  wrap.close();
  return code;
}

// As withPrinter, but op runs whatever the open gave: after a failed open
// the request itself reports the missing printer (1000).
template <class Op>
int despiteOpen(Op op) {
  QvBidiWrap wrap;
  wrap.open(printerName());
  int code = op(wrap);
  wrap.close();
  return code;
}

int sendTestPrint(std::string_view name) {
  // With no printer chosen, the job is sent with an empty queue name.
  return QvPrinter::sendData(state().printer.value_or(std::string()), std::string(name));
}

// A reset (when asked) and, only when that worked, its test print.
template <class Reset>
int resetThenPrint(bool reset, std::string_view name, Reset op) {
  // Demonstration mode skips both the reset and the print and reports success.
  if (state().demo) return 0;
  if (reset) {
    // A failed open or a failed reset returns its code here, before any job file is sent.
    if (int code = withPrinter(op)) return code;
  }
  return sendTestPrint(name);
}

// Codes for a head row outside 0 to 5, which no page sends.
constexpr int kBadRow = wizard::kCodeInvalidArgument;

constexpr int kDemoLogChunks = 42002;

}  // namespace

void NSWizardSheet::setDemoMode(bool demo) {
  state().demo = demo;
}
bool NSWizardSheet::getDemoMode() const {
  return state().demo;
}
void NSWizardSheet::setPrinter(const std::string& name) {
  state().printer = name;
}
std::optional<std::string> NSWizardSheet::getPrinter() const {
  return state().printer;
}
void NSWizardSheet::setMachineType(uint32_t type) {
  state().machineType = type;
}
// The machine counts as special when any kTypeModel bit is set in the type stored by
// setMachineType.
bool NSWizardSheet::isMachineSpecial() const {
  return (state().machineType & wizard::kTypeModel) != 0;
}
void NSWizardSheet::setPosBack(int background) {
  state().posBack = background;
}
void NSWizardSheet::setVRateDone(uint32_t mask) {
  state().vrateDone = mask;
}
uint32_t NSWizardSheet::getVRateDone() const {
  return state().vrateDone;
}
void NSWizardSheet::setColorDone(uint32_t mask) {
  state().colorDone = mask;
}
uint32_t NSWizardSheet::getColorDone() const {
  return state().colorDone;
}
void NSWizardSheet::setFireDone(uint32_t mask) {
  state().fireDone = mask;
}
uint32_t NSWizardSheet::getFireDone() const {
  return state().fireDone;
}
void NSWizardSheet::setSameDone(uint32_t mask) {
  state().sameDone = mask;
}
uint32_t NSWizardSheet::getSameDone() const {
  return state().sameDone;
}
void NSWizardSheet::setPosDone(uint32_t mask) {
  state().posDone = mask;
}
uint32_t NSWizardSheet::getPosDone() const {
  return state().posDone;
}

// Clears the background choice and every mask, but keeps the demonstration flag, the printer and
// the machine type.
void NSWizardSheet::resetAllDone() {
  SheetState& s = state();
  s.posBack = 0;
  s.vrateDone = s.colorDone = s.fireDone = s.sameDone = s.posDone = 0;
}

void NSWizardSheet::resetStateForTest() {
  // Resets every field, including the demonstration flag and the chosen printer.
  state() = SheetState{};
}

wizard::PrinterList NSWizardSheet::getPrinterList() {
  // In demonstration mode only the virtual printer is listed, so no real queue is offered.
  if (state().demo) return {{kVirtualPrinter, kVirtualPrinterType}};
  return QvPrinter::getList();
}

int NSWizardSheet::getIdentifiers(std::string& code, std::string& serial, std::string& mac) {
  // These are fixed demonstration identifiers; in real mode a failed open leaves the three strings
  // as they were.
  if (state().demo) {
    code = "KQVR317W5551111";
    serial = "A0000000";
    mac = "00-00-00-00-00-00";
    return 0;
  }
  return withPrinter([&](QvBidiWrap& w) { return w.getIdentifiers(code, serial, mac); });
}

int NSWizardSheet::setHeadNo(const std::string& serial, int row) {
  if (state().demo) return 0;
  // A row outside 0 to 5 returns kBadRow without opening the printer; demonstration mode returns
  // earlier and accepts any row.
  auto slot = headSlotOfRow(row);
  if (!slot) return kBadRow;
  return withPrinter([&](QvBidiWrap& w) { return w.setHeadNo(serial, slot->head, slot->index); });
}

int NSWizardSheet::getVRate(uint32_t& color1, uint32_t& color2, uint32_t& white1, uint32_t& white2, uint32_t& special1,
                            uint32_t& special2) {
  // The starting values serve as the demonstration readings; in real mode getVRate overwrites
  // them.
  std::array<uint8_t, 6> v{6, 6, 9, 9, 12, 12};
  if (!state().demo) {
    // On failure the copy below is skipped, so the six outputs keep their previous values.
    if (int code = withPrinter([&](QvBidiWrap& w) { return w.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]); })) {
      return code;
    }
  }
  // The byte readings widen into the uint32_t outputs.
  color1 = v[0];
  color2 = v[1];
  white1 = v[2];
  white2 = v[3];
  special1 = v[4];
  special2 = v[5];
  return 0;
}

int NSWizardSheet::setVRate(uint32_t value, int row) {
  if (state().demo) return 0;
  auto slot = headSlotOfRow(row);
  if (!slot) return kBadRow;
  return withPrinter([&](QvBidiWrap& w) { return w.setVRate(value, slot->head, slot->index); });
}

int NSWizardSheet::resetColorAndSendCheckColor(int head, bool reset) {
  // The job name comes from colorCheckName, so any head other than 0 or 1 prints the special
  // check.
  return resetThenPrint(reset, colorCheckName(head), [&](QvBidiWrap& w) { return w.resetColor(head); });
}

int NSWizardSheet::adjustColor(int head, int a) {
  if (state().demo) return 0;
  // The adjustment is sent as the pair a and -a.
  return withPrinter([&](QvBidiWrap& w) { return w.adujstColor(head, a, -a); });
}

int NSWizardSheet::resetFireAndSendCheckFire(int row) {
  // Demonstration mode is checked before the row, so a bad row also returns 0 there.
  if (state().demo) return 0;
  auto slot = headSlotOfRow(row);
  if (!slot) return kBadRow;
  // headSlotOfRow has already accepted the row, and fireCheckName uses the same range, so the
  // dereference always finds a name.
  return resetThenPrint(true, *fireCheckName(row),
                        [&](QvBidiWrap& w) { return w.resetFire(kAdjustResolution, slot->head, slot->index); });
}

int NSWizardSheet::adjustFire(int row, int n) {
  if (state().demo) return 0;
  auto slot = headSlotOfRow(row);
  if (!slot) return kBadRow;
  // Only the last argument carries n; the three before it are sent as 0.
  return withPrinter(
      [&](QvBidiWrap& w) { return w.adjustFire(kAdjustResolution, slot->head, slot->index, 0, 0, 0, n); });
}

int NSWizardSheet::sendCheckPos(int head, bool reset) {
  // The job name follows the background last stored by setPosBack, which resetAllDone puts back to
  // 0.
  return resetThenPrint(reset, positionCheckName(head, state().posBack),
                        [&](QvBidiWrap& w) { return w.resetPosition(kAdjustResolution, head); });
}

int NSWizardSheet::adjustPos(int head, int x, int y) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.adjustPosition(kAdjustResolution, head, x, y); });
}

int NSWizardSheet::getPositionX(int head, uint8_t& x) {
  if (state().demo) {
    x = 0;
    return 0;
  }
  return withPrinter([&](QvBidiWrap& w) { return w.getPositionX(kAdjustResolution, head, x); });
}

int NSWizardSheet::sendCheckSameHead(int head, bool reset) {
  return resetThenPrint(reset, sameHeadCheckName(head),
                        [&](QvBidiWrap& w) { return w.resetSameHead(kAdjustResolution, head); });
}

int NSWizardSheet::adjustSameHead(int head, int x) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.adjustSameHead(kAdjustResolution, head, x); });
}

int NSWizardSheet::resetFeedAndSendCheckFeed1() {
  // The feed reset is adjustImpact with true and zero amounts; adjustFeed sends the same request
  // with false and the operator's amounts.
  return resetThenPrint(true, kFeedCheck1, [](QvBidiWrap& w) { return w.adjustImpact(true, 0, 0); });
}

int NSWizardSheet::sendCheckFeed2() {
  // This check never resets: only the second job file is sent, and nothing is sent in
  // demonstration mode.
  return resetThenPrint(false, kFeedCheck2, [](QvBidiWrap&) { return 0; });
}

int NSWizardSheet::adjustFeed(int fwd, int rvs) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.adjustImpact(false, fwd, rvs); });
}

int NSWizardSheet::setBeltAndHead2(int param1, int param2, int param3, int param4) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.setBeltAndHead2(param1, param2, param3, param4); });
}

int NSWizardSheet::getAssign(uint8_t& assign) {
  if (state().demo) {
    assign = 0;
    return 0;
  }
  return withPrinter([&](QvBidiWrap& w) { return w.getIpAssign(assign); });
}

int NSWizardSheet::setAssign(uint8_t assign) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.setIpAssign(assign); });
}

int NSWizardSheet::getAddress(uint32_t& address, uint32_t& mask, uint32_t& gateway) {
  if (state().demo) {
    // These are fixed demonstration values; in real mode a failed open leaves the three outputs as
    // they were.
    address = 0xC0A80000;
    mask = 0xFFFFFF00;
    gateway = 0xCAA800FE;
    return 0;
  }
  return withPrinter([&](QvBidiWrap& w) { return w.getIpAddress(address, mask, gateway); });
}

int NSWizardSheet::setAddress(uint32_t address, uint32_t mask, uint32_t gateway) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.setIpAddress(address, mask, gateway); });
}

std::optional<std::string> NSWizardSheet::getHostname(int& code) {
  if (state().demo) {
    code = 0;
    return "QVR7";
  }
  std::optional<std::string> name;
  // The lambda returns the request's own result, so code holds either the failure of the open or
  // getHostName's result.
  code = withPrinter([&](QvBidiWrap& w) {
    int result = 0;
    name = w.getHostName(result);
    return result;
  });
  // A name is returned only together with code 0.
  if (code != 0) name.reset();
  return name;
}

int NSWizardSheet::setHostname(const std::string& name) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.setHostName(name); });
}

int NSWizardSheet::setLocalTime(uint32_t seconds) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.setLocalTime(seconds); });
}

int NSWizardSheet::getCirculationSchedule(uint32_t& count, std::span<uint32_t, kCirculationEntries> time,
                                          std::span<bool, kCirculationEntries> isLong) {
  if (state().demo) {
    // The demonstration times are already in page form, so printerToHhmm is skipped; entries after
    // the sixth keep what the caller had.
    static constexpr std::array<uint32_t, 6> kTimes = {0, 300, 600, 900, 1200, 1800};
    count = kTimes.size();
    std::copy(kTimes.begin(), kTimes.end(), time.begin());
    // Only the first flag: the page's other flags keep what it set.
    isLong[0] = true;
    return 0;
  }
  uint32_t read = 0;
  std::array<uint32_t, kCirculationEntries> times{};
  std::array<bool, kCirculationEntries> types{};
  // A failed request leaves count, time and isLong unchanged.
  if (int code = withPrinter([&](QvBidiWrap& w) { return w.getCirculationSchedule(read, times, types); })) {
    return code;
  }
  count = read;
  // Only the first read entries are converted and written; later entries keep the caller's values.
  for (uint32_t i = 0; i < read; ++i) {
    time[i] = printerToHhmm(times[i]);
    isLong[i] = types[i];
  }
  return 0;
}

int NSWizardSheet::setCirculationSchedule(uint32_t count, std::span<uint32_t, kCirculationEntries> time,
                                          std::span<const bool, kCirculationEntries> isLong) {
  // In place and before the demonstration check: the page reads the
  // printer-form times back from its own array in both modes.
  std::size_t entries = std::min<std::size_t>(count, kCirculationEntries);
  // Example: a page time of 1830 is stored back as 4638, and kNoTime stays as it is.
  for (std::size_t i = 0; i < entries; ++i) time[i] = hhmmToPrinter(time[i]);
  if (state().demo) return 0;
  // Flags after the first count entries are sent as false, whatever the caller's span holds.
  std::array<bool, kCirculationEntries> flags{};
  std::copy_n(isLong.begin(), entries, flags.begin());
  return despiteOpen([&](QvBidiWrap& w) { return w.setCirculationSchedule(count, time, flags); });
}

int NSWizardSheet::resetCirculationSchedule() {
  if (state().demo) return 0;
  std::array<uint32_t, kCirculationEntries> times{};
  // The reset is an empty schedule: count 0, the first time set to kNoTime, and every flag false.
  times[0] = kNoTime;
  std::array<bool, kCirculationEntries> flags{};
  return despiteOpen([&](QvBidiWrap& w) { return w.setCirculationSchedule(0, times, flags); });
}

int NSWizardSheet::getHumidifySchedule(uint32_t& count, std::span<uint32_t, kHumidifyDays> start,
                                       std::span<uint32_t, kHumidifyDays> stop) {
  // The starting arrays serve as the demonstration week, already in page form: days 1, 3 and 6 run
  // from 09:00 to 18:00 and the other days have no times.
  std::array<uint32_t, kHumidifyDays> starts{kNoTime, 900, kNoTime, 900, kNoTime, kNoTime, 900};
  std::array<uint32_t, kHumidifyDays> stops{kNoTime, 1800, kNoTime, 1800, kNoTime, kNoTime, 1800};
  // read stays at 7 in demonstration mode, which reports the whole week.
  uint32_t read = kHumidifyDays;
  if (!state().demo) {
    if (int code = withPrinter([&](QvBidiWrap& w) { return w.getHumidifySchedule(read, starts, stops); })) {
      return code;
    }
    // All seven days are converted whatever count the printer reported; kNoTime days pass through
    // unchanged.
    for (std::size_t i = 0; i < kHumidifyDays; ++i) {
      starts[i] = printerToHhmm(starts[i]);
      stops[i] = printerToHhmm(stops[i]);
    }
  }
  count = read;
  std::copy(starts.begin(), starts.end(), start.begin());
  std::copy(stops.begin(), stops.end(), stop.begin());
  return 0;
}

int NSWizardSheet::setHumidifySchedule(uint32_t count, std::span<uint32_t, kHumidifyDays> start,
                                       std::span<uint32_t, kHumidifyDays> stop) {
  std::size_t entries = std::min<std::size_t>(count, kHumidifyDays);
  for (std::size_t i = 0; i < entries; ++i) {
    // Both arrays are converted in place before the demonstration check, as for the circulation
    // schedule.
    start[i] = hhmmToPrinter(start[i]);
    stop[i] = hhmmToPrinter(stop[i]);
  }
  if (state().demo) return 0;
  return despiteOpen([&](QvBidiWrap& w) { return w.setHumidifySchedule(count, start, stop); });
}

int NSWizardSheet::resetHumidifySchedule() {
  if (state().demo) return 0;
  std::array<uint32_t, kHumidifyDays> starts{};
  std::array<uint32_t, kHumidifyDays> stops{};
  // As with the circulation reset, this sends count 0 with only the first day set to kNoTime.
  starts[0] = stops[0] = kNoTime;
  return despiteOpen([&](QvBidiWrap& w) { return w.setHumidifySchedule(0, starts, stops); });
}

int NSWizardSheet::getHumidifyExtension(uint8_t& level) {
  if (state().demo) {
    // In demonstration mode the level always reads as 1.
    level = 1;
    return 0;
  }
  return withPrinter([&](QvBidiWrap& w) { return w.getHumidifyExtension(level); });
}

int NSWizardSheet::setHumidifyExtension(uint8_t level) {
  if (state().demo) return 0;
  return withPrinter([&](QvBidiWrap& w) { return w.setHumidifyExtension(level); });
}

int NSWizardSheet::getLog(const std::string& path, const LogProgress& progress) {
  if (state().demo) {
    // The log page counts these calls on its bar; the pause lets it redraw.
    for (int i = 0; i < kDemoLogChunks; ++i) {
      // Each pass reports one chunk, and the callback's return is ignored, so the demonstration
      // cannot be cut short; 42002 pauses of 50 microseconds last at least 2.1 seconds.
      if (progress) progress(0);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return 0;
  }
  // The log goes to a temporary file beside path and replaces path only
  // when whole: a failed download leaves an earlier log in place.
  platform::ReplacementFile target(path);
  // If the temporary file cannot be made, the call fails with kCodeOsError before the printer is
  // opened.
  if (target.file() == nullptr) return wizard::kCodeOsError;
  bool writeFailed = false;
  int code = despiteOpen([&](QvBidiWrap& w) {
    return w.getLog([&](const uint8_t* data, std::size_t size) {
      // A short write stops the download by returning false; the flag records the failure in case
      // getLog still reports 0.
      if (size != 0 && std::fwrite(data, 1, size, target.file()) != size) {
        writeFailed = true;
        return false;
      }
      // Without a progress callback every chunk continues; with one, its return value decides.
      return progress ? progress(0) : true;
    });
  });
  // commit runs only when the request returned 0 and every write succeeded, so a failed request or
  // a failed write never replaces path.
  if (code == 0 && (writeFailed || !target.commit())) code = wizard::kCodeOsError;
  return code;
}

}  // namespace qvr::mainte
