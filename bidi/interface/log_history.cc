// The print, operation and maintenance history CSV files of a log's records.
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "bidi/interface/log_codes.h"
#include "bidi/interface/log_data.h"

namespace {

// Printer clocks count from 2000-01-01 00:00:00 UTC.
constexpr uint32_t kPrinterEpoch = 946684800;

// A history file being written: lines gathered in memory and written in large
// pieces; any failed write, flush or close makes finish() false.
class CsvFile {
 public:
  // "w" creates or truncates the file for writing and "e" asks glibc for close-on-exec; a null
  // path leaves it closed, so isOpen is false.
  explicit CsvFile(const char* path) : file_(path ? std::fopen(path, "we") : nullptr) {}
  ~CsvFile() {
    // Runs only when finish() was not called; lines still pending are then dropped unwritten.
    if (file_) std::fclose(file_);
  }
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // Callers append a row's text straight into the pending buffer and then call endLine.
  std::string& line() { return pending_; }
  void endLine() {
    pending_ += '\n';
    // Writes in pieces of about 64 KiB; a row is never split because flush is only reached at a
    // line end.
    if (pending_.size() >= (1u << 16)) flush();
  }
  // True when every byte reached the file and it closed.
  bool finish() {
    flush();
    // Precondition: the file is open, which each writer checks first. ok_ holds the first failed
    // fwrite, after which nothing more is written.
    bool ok = ok_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // fclose runs even after a failed write, so the handle is released in every case; its result
    // is combined last.
    ok = std::fclose(file_) == 0 && ok;
    // Nulled so that the destructor does not close the file again.
    file_ = nullptr;
    return ok;
  }

 private:
  void flush() {
    if (ok_ && !pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size())
      ok_ = false;
    pending_.clear();
  }
  FILE* file_;
  std::string pending_;
  bool ok_ = true;
};

// Appends a printf-formatted piece; every format here is far shorter than
// the buffer, so nothing is cut.
void appendf(std::string& out, const char* format, auto... values) {
  char text[256];
  const int n = std::snprintf(text, sizeof text, format, values...);
  // n is the length snprintf wanted; the min keeps the append within the text actually written.
  if (n > 0) out.append(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
}

// Seconds since 1970 as local "%d/%m/%Y %H:%M:%S"; reentrant, so two
// threads can each write a history at once.
void appendTime(std::string& out, uint32_t since1970) {
  // The unsigned value is widened into time_t, so counts from 2^31 up stay positive where time_t
  // is 64-bit.
  const time_t seconds = since1970;
  struct tm local;
  char text[32];
  // When the conversion fails nothing is appended and the field stays empty.
  if (localtime_r(&seconds, &local) && std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local) > 0) out += text;
}

// A printer clock as a time stamp; the sum wraps as an unsigned 32-bit count.
void appendClock(std::string& out, int64_t clock) {
  // The clock is first cut to its low 32 bits; e.g. clock 86400 gives 946771200, 2000-01-02
  // 00:00:00 UTC, written in local time.
  appendTime(out, static_cast<uint32_t>(static_cast<uint32_t>(clock) + kPrinterEpoch));
}

// "%f" independent of the host's locale: fixed, six decimals, a decimal point.
void appendAmount(std::string& out, double value) {
  char text[64];
  // E.g. 0.0625 becomes "0.062500"; on failure ptr is set to text, so nothing is appended.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  out.append(text, result.ec == std::errc{} ? result.ptr : text);
}

// A NUL-padded field that may fill its width without a NUL.
std::string_view fixedText(const char* field, size_t width) {
  return {field, strnlen(field, width)};
}

// The job name between double quotes; a quote inside it is doubled and a
// line break becomes a space, so that the row stays one line of its fields.
void appendQuoted(std::string& out, std::string_view name) {
  out += '"';
  for (const char c : name) {
    // A quote is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c == '\r' || c == '\n' ? ' ' : c;
  }
  out += '"';
}

const char* onOff(bool on) {
  return on ? "ON" : "OFF";
}

// A nonzero total in hundredths wins, 1234 giving 12.34; otherwise a nonzero sum gives sum *
// perUnit + base, e.g. 1000000 * 1.6e-08 + 0.06 = 0.076, and a zero sum gives 0.
double inkAmount(uint32_t total, uint32_t sum, double perUnit, double base) {
  if (total != 0) return total / 100.0;
  return sum != 0 ? sum * perUnit + base : 0.0;
}

template <typename Record>
std::vector<const Record*> sortedSpan(const std::vector<Record>& records, auto inSpan, auto clockOf) {
  // Pointers into records, valid while the vector is unchanged, which holds because the writers
  // are const.
  std::vector<const Record*> picked;
  for (const Record& record : records)
    if (inSpan(record)) picked.push_back(&record);
  // Stable, so equal clocks keep log order and the files are reproducible.
  std::stable_sort(picked.begin(), picked.end(),
                   [&](const Record* a, const Record* b) { return clockOf(*a) < clockOf(*b); });
  return picked;
}

// Both ends of the span are inclusive.
std::vector<const TEVENT*> eventsOfSpan(const std::vector<TEVENT>& events, int64_t from, int64_t to) {
  return sortedSpan(
      events, [&](const TEVENT& e) { return from <= e.clock && e.clock <= to; },
      [](const TEVENT& e) { return e.clock; });
}

// Writes the fields in the order of the print header's column names.
void appendPrintRow(std::string& out, const TPRINT& print, const TJOB& job) {
  appendClock(out, print.end);
  out += ',';
  appendQuoted(out, fixedText(job.name, sizeof job.name));
  // E.g. a start of 100 and an end of 3825 give 3725 seconds, written 01:02:05.
  const uint32_t time = static_cast<uint32_t>(print.end - print.start);
  appendf(out, ",%02d:%02d:%02d,%d,%d,%d,", static_cast<int>(time / 3600), static_cast<int>(time / 60 % 60),
          static_cast<int>(time % 60), static_cast<int32_t>(print.purgeColor), static_cast<int32_t>(print.purgeWhite),
          static_cast<int32_t>(print.purgeFF));
  // Resolution 1200 takes the smaller per-unit factor for colour and FF; any other value takes the
  // larger one.
  const double perUnit = job.resolution == 1200 ? 1.6e-08 : 3.8e-08;
  uint32_t colorSum = 0, whiteSum = 0;
  for (int i = 0; i < 4; ++i) {
    colorSum += job.colorInk[i];
    whiteSum += job.whiteInk[i];
  }
  const double inkColor = inkAmount(job.colorTotal, colorSum, perUnit, 0.06);
  // White ink uses its own factor and base whatever the resolution.
  const double inkWhite = inkAmount(job.whiteTotal, whiteSum, 2e-08 / 0.95, 0.2);
  const double inkFF = inkAmount(job.ffTotal, job.ffInk[0] + job.ffInk[1], perUnit, 0.06);
  // Four amounts, each followed by a comma; the last is the sum of the other three.
  for (const double amount : {inkColor, inkWhite, inkFF, inkColor + inkWhite + inkFF}) {
    appendAmount(out, amount);
    out += ',';
  }
  out += job.machine == 1 ? "QVR-731" : job.machine == 2 ? "QVR-742" : "unknown";
  out += ',';
  out += fixedText(job.platen, sizeof job.platen);
  static constexpr const char* kSelectInk[] = {"Color Only", "White Only", "Color+White"};
  static constexpr const char* kSubInk[] = {"-", "FF", "ORGR"};
  // Indexes are checked against the table sizes: an out-of-range select ink gives an empty field
  // and an out-of-range sub ink gives "unknown".
  appendf(out, ",%u,%u,%s,%s,%s,%u,%u,%u,%u,%s,%s,%u,", job.finishing, job.resolution,
          job.selectInk < 3 ? kSelectInk[job.selectInk] : "", print.subInk < 3 ? kSubInk[print.subInk] : "unknown",
          job.whiteInkVersion == 0 || job.whiteInkVersion == 254 ? "W0" : "W1", job.highlight, job.mask,
          job.whiteEnhance, job.weNonBleed, onOff(job.blackInk == 0), onOff(job.multipass != 0), job.minWhite);
  if (job.transFlag != 0)
    appendf(out, "0x%02X%02X%02X", job.transColor[0], job.transColor[1], job.transColor[2]);
  else
    out += "OFF";
  appendf(out, ",%u,%s,%u,%u,%u,%u,%u,", job.choke, onOff(job.pause != 0), job.saturation, job.brightness, job.contrast,
          job.volume, job.doublePrint);
  // 254 is handled apart from 0 here, as with whiteInkVersion and cutSheet above.
  out += job.colorMode == 0 ? "Vibrant" : job.colorMode == 254 ? "-" : "Natural";
  // Bits 0x02 and 0x04 of ecoFlags fill the ecomode and nonbleed columns.
  appendf(out, ",%s,%s,%s,%s,%d,%d,", onOff(job.ecoFlags & 0x02), onOff(job.ecoFlags & 0x04),
          onOff(job.uniDirection != 0), onOff(job.cutSheet != 0 && job.cutSheet != 254), print.temperature,
          print.humidity);
  // created counts from 1970, not from the printer epoch, so appendTime is used instead of
  // appendClock.
  appendTime(out, job.created);
}

void appendOperRow(std::string& out, const TEVENT& event, const CLogData& log) {
  appendClock(out, event.clock);
  out += ',';
  switch (event.kind) {
    case qvr::log::kPrintStart:
      // A start whose id finds no filed job, zero ids included, gets the Test Print label.
      if (const TJOB* job = log.findJob(event.p1, event.p2)) {
        out += "Print,";
        appendQuoted(out, fixedText(job->name, sizeof job->name));
      } else {
        out += "Test Print,-";
      }
      break;
    case qvr::log::kPowerOn:
      out += "Power ON,-";
      break;
    case qvr::log::kPowerOff:
      out += "Power OFF,-";
      break;
    case qvr::log::kInitialise:
      out += "Idle,Init";
      break;
    case qvr::log::kPrintEnd:
    case qvr::log::kPrintEndSubInk:
    case qvr::log::kPrintEndOther:
      out += "Idle,End";
      break;
    case qvr::log::kPrintCancel:
    case qvr::log::kPrintCancelOther:
      out += "Idle,Stop";
      break;
    default:
      // Only kinds 0..3 reach here, since every named code has its own case: 3 is written as
      // Warning and 0, 1 and 2 as Error, followed by the event code in eight hex digits.
      appendf(out, "%s,%08X", event.kind == 3 ? "Warning" : "Error", event.p1);
      break;
  }
}

const char* cleaningKind(uint32_t p1) {
  static constexpr const char* kKinds[] = {nullptr,
                                           "Normal Cleaning",
                                           "Powerful Cleaning",
                                           "Super Cleaning",
                                           "Auto Cleaning",
                                           "White Ink Refilling (Normal)",
                                           "White Ink Refilling (Powerful)",
                                           "Closure Cleaning (Normal)",
                                           "Install Ink (Initial)",
                                           "White Head Cleaning",
                                           "Install White Ink (Cleaning)",
                                           "Tube Cleaning",
                                           "Exhaust Cleaning (Small)",
                                           "Exhaust Cleaning (Normal)",
                                           "White Ink Circulation",
                                           "Install Ink (Replacing Head)",
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           "Closure Cleaning (Cleaning Solution)",
                                           "Install White Ink (Pause)"};
  // Indexed by p1: 0, 16, 17, 18 and anything from 21 up give null, which drops the row.
  return p1 < std::size(kKinds) ? kKinds[p1] : nullptr;
}

const char* cleaningTarget(uint32_t p2) {
  struct Target {
    uint32_t value;
    const char* name;
  };
  static constexpr Target kTargets[] = {
      {0x01, "All Heads"}, {0x02, "All Color"}, {0x03, "All White"}, {0x14, "All FF"},   {0x15, "All Color+FF"},
      {0x20, "K"},         {0x21, "Y"},         {0x22, "C"},         {0x23, "M"},        {0x24, "W4"},
      {0x25, "W3"},        {0x26, "W2"},        {0x27, "W1"},        {0x28, "SP4"},      {0x29, "SP3"},
      {0x2A, "SP2"},       {0x2B, "SP1"},       {0x30, "Color A"},   {0x31, "Color AK"}, {0x32, "Color AY"},
      {0x33, "Color AC"},  {0x34, "Color AM"},  {0x35, "Color B"},   {0x36, "Color BK"}, {0x37, "Color BY"},
      {0x38, "Color BC"},  {0x39, "Color BM"},  {0x40, "White A"},   {0x41, "White A4"}, {0x42, "White A3"},
      {0x43, "White A2"},  {0x44, "White A1"},  {0x45, "White B"},   {0x46, "White B4"}, {0x47, "White B3"},
      {0x48, "White B2"},  {0x49, "White B1"},  {0x50, "FF A"},      {0x51, "FF A4"},    {0x52, "FF A3"},
      {0x53, "FF A2"},     {0x54, "FF A1"},     {0x55, "FF B"},      {0x56, "FF B4"},    {0x57, "FF B3"},
      {0x58, "FF B2"},     {0x59, "FF B1"}};
  static_assert(std::size(kTargets) == 47);
  // Linear search over the 47 entries; an unmatched target still gives a row, labelled Unknown.
  for (const Target& target : kTargets)
    if (target.value == p2) return target.name;
  return "Unknown";
}

void appendAddress(std::string& out, uint32_t address) {
  // Most significant byte first: 0x0A000001 gives 10.0.0.1.
  appendf(out, "%d.%d.%d.%d", static_cast<int>(address >> 24), static_cast<int>(address >> 16 & 0xFF),
          static_cast<int>(address >> 8 & 0xFF), static_cast<int>(address & 0xFF));
}

// The rest of a maintenance row after "clock,"; false when the event gives none.
bool appendMaintRow(std::string& out, const TEVENT& event) {
  namespace log = qvr::log;
  const auto* entry = log::findMaintenanceCode(event.kind);
  if (!entry) return false;
  // A fixed row needs no parameter words.
  if (entry->row) {
    out += entry->row;
    return true;
  }
  const uint32_t p1 = event.p1, p2 = event.p2;
  // Signed readings of the same words, so 0xFFFFFFFF is written as -1.
  const int s1 = static_cast<int32_t>(p1), s2 = static_cast<int32_t>(p2);
  switch (event.kind) {
    case log::kEnableSwitch:
      switch (p1) {
        case 0x00020000:
          out += "Print Enable,OFF,-";
          return true;
        case 0x00030000:
          out += "Print Enable,ON,-";
          return true;
        case 0x00040000:
          out += "Menu Enable,OFF,-";
          return true;
        case 0x00050000:
          out += "Menu Enable,ON,-";
          return true;
        default:
          // Any other switch value drops the row.
          return false;
      }
    case log::kCleaning: {
      const char* kind = cleaningKind(p1);
      if (!kind) return false;
      out += kind;
      out += ',';
      out += cleaningTarget(p2);
      out += ",-";
      return true;
    }
    case log::kSpeakerVolume:
      appendf(out, "Speaker Volume,%d,-", s1);
      return true;
    case log::kAutoCleaningInterval:
      appendf(out, "AutoCleaning Interval,%d,-", s1);
      return true;
    case log::kFlushingInterval:
      appendf(out, "Flushing Interval,%d,-", s1);
      return true;
    case log::kFlushingVolume:
      appendf(out, "Flushing Volume,%s,-", p1 == 1 ? "less" : p1 == 2 ? "normal" : p1 == 3 ? "more" : "unknown");
      return true;
    case log::kPrintPositionX:
      appendf(out, "Print Position X,%d,-", s1);
      return true;
    case log::kPrintPositionY:
      appendf(out, "Print Position Y,%d,-", s1);
      return true;
    case log::kBackLight:
      appendf(out, "Back Light,%d,-", s1);
      return true;
    case log::kMaintenancePart:
      appendf(out, "Maintenance Part,%08X,%08X", p1, p2);
      return true;
    case log::kBeltHeadCorrected:
      appendf(out, "Belt&Head corrented,%d,%d", s1, s2);
      return true;
    case log::kRtcDate:
      out += "RTC Date,";
      appendClock(out, p1);
      out += ",-";
      return true;
    case log::kIpAddressMenu:
    case log::kIpAddressPc:
      out += event.kind == log::kIpAddressMenu ? "IP Address (Menu)," : "IP Address (PC),";
      appendAddress(out, p1);
      out += ",-";
      return true;
    case log::kFirmwareUpdateUsb:
      out += "Firmware Update (USB),";
      out += event.text;
      out += ",-";
      return true;
    case log::kVRatingAssigned:
      appendf(out, "V-rating assigned,%s,%d", p1 == 0 ? "Color" : p1 == 1 ? "White" : "unknown", s2);
      return true;
    case log::kFiringAdjusted:
      // Bits 16..23 pick White over Color, and p1 from 0x1000000 up gives 1200 instead of 600; bit
      // 8 writes Reset, otherwise the top byte of p2 is written as a signed value, e.g. 0xFE000000
      // gives -2.
      appendf(out, "Firing adjusted,%s%s,", (p1 >> 16 & 0xFF) ? "White" : "Color", p1 < 0x1000000 ? "600" : "1200");
      if (p1 & 0x100)
        out += "Reset";
      else
        appendf(out, "%d", static_cast<int>(static_cast<int8_t>(p2 >> 24)));
      return true;
    case log::kWhiteColorAligned:
      // Bit 24 drops the row and bit 16 writes Reset; otherwise bits 8..15 and 0..7 are written as
      // signed bytes, e.g. 0x0000FF03 gives -1,3.
      if (p1 & 0x1000000) return false;
      if (p1 & 0x10000)
        out += "White/Color Aligned,Reset,-";
      else
        appendf(out, "White/Color Aligned,%d,%d", static_cast<int>(static_cast<int8_t>(p1 >> 8)),
                static_cast<int>(static_cast<int8_t>(p1)));
      return true;
    default:
      return false;
  }
}

}  // namespace

// False only when the file cannot be opened or finish fails; a print whose job is missing is
// skipped, not treated as a failure.
bool CLogData::writePrint(const char* path, int64_t from, int64_t to) const {
  CsvFile file(path);
  if (!file.isOpen()) return false;
  file.line() +=
      "#clock,name,time,purgeColor,purgeWhite,purgeFF,inkColor,inkWhite,inkFF,inkAll,machine,platen,finishing,"
      "resoltion,select ink,subink,winkver,highlight,mask,whiteenhance,we_nonbleed,blackink,multipass,minwhite,"
      "transcolor,choke,pause,saturation,brightness,constrast,volume,double,colormode,ecomode,nonbleed,uni-"
      "direction,cutsheet,temperture,humidity,create";
  file.endLine();
  const auto picked = sortedSpan(
      prints_, [&](const TPRINT& p) { return p.start >= from && p.end <= to; }, [](const TPRINT& p) { return p.end; });
  for (const TPRINT* print : picked) {
    const TJOB* job = findJob(print->id[0], print->id[1]);
    // Prints whose job was never filed, or whose id has a zero word, are left out.
    if (!job) continue;
    appendPrintRow(file.line(), *print, *job);
    file.endLine();
  }
  return file.finish();
}

bool CLogData::writeOper(const char* path, int64_t from, int64_t to) const {
  CsvFile file(path);
  if (!file.isOpen()) return false;
  file.line() += "#clock,status,parameter";
  file.endLine();
  // Rows come out in clock order, with equal clocks kept in log order.
  for (const TEVENT* event : eventsOfSpan(operations_, from, to)) {
    appendOperRow(file.line(), *event, *this);
    file.endLine();
  }
  return file.finish();
}

bool CLogData::writeMaint(const char* path, int64_t from, int64_t to) const {
  CsvFile file(path);
  if (!file.isOpen()) return false;
  file.line() += "#clock,status,parameter1,parameter2";
  file.endLine();
  for (const TEVENT* event : eventsOfSpan(maintenance_, from, to)) {
    std::string& line = file.line();
    // The row is built in place and cut back to start when appendMaintRow gives nothing, so no
    // partial line is ever written.
    const size_t start = line.size();
    appendClock(line, event->clock);
    line += ',';
    if (appendMaintRow(line, *event))
      file.endLine();
    else
      line.resize(start);
  }
  return file.finish();
}
