// The status CSV files, one line per item of a constant table over the raw
// enhanced status block, and the one-value identifier files.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "include/qvr7m_log.h"
#include "platform/byte_order.h"

namespace {

// Case 4 adds a signed 32-bit seconds count to this value, so a stored 86400 prints one day later
// and a negative value prints a time before it.
constexpr time_t kPrinterEpoch = 946684800;  // 2000-01-01 00:00:00 UTC

// The file a writer writes into: a path's own stream, or standard output for
// the empty path, which is flushed but never closed.
class OutFile {
 public:
  // path must not be null because it is read before any check; both writers test it first. The
  // empty path sets own_ false, so neither finish nor the destructor closes stdout.
  OutFile(const char* path, const char* mode) : file_(*path ? std::fopen(path, mode) : stdout), own_(*path != '\0') {}
  ~OutFile() {
    if (own_ && file_) std::fclose(file_);
  }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  bool opened() const { return file_ != nullptr; }
  bool write(const void* data, size_t size) {
    // ok_ is sticky: after one failed write, later writes are skipped and the result stays false.
    // A zero-size write succeeds without calling fwrite.
    ok_ = ok_ && (size == 0 || std::fwrite(data, 1, size, file_) == size);
    return ok_;
  }
  // True when every write, the flush and the close succeeded.
  bool finish() {
    // The flush result is taken on its own because stdout is never closed, so for standard output
    // the flush is the only place a buffered failure shows.
    ok_ = std::fflush(file_) == 0 && ok_;
    if (own_) {
      ok_ = std::fclose(file_) == 0 && ok_;
      // Nulling the stream keeps the destructor from closing it a second time.
      file_ = nullptr;
    }
    return ok_;
  }

 private:
  FILE* file_;
  bool own_;
  bool ok_ = true;
};

// Output longer than the buffer is cut to 63 characters: if snprintf reports 70, only 63 are
// appended. A negative return, a formatting error, appends nothing.
void appendf(std::string& line, const char* format, auto... values) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, format, values...);
  if (n > 0) line.append(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

// A text value for between quotes: a quote doubled, a line break a space,
// so that the record stays one line a CSV reader splits as written.
void appendCsvText(std::string& line, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    // Doubling gives the CSV quote escape: say "hi" becomes say ""hi"".
    if (c == '"') line += '"';
    line += c == '\r' || c == '\n' ? ' ' : c;
  }
}

// Any width other than 1 or 2 reads four big-endian bytes; appendValue calls this only for widths
// 1, 2 and 4.
uint32_t loadValue(const uint8_t* p, int32_t width) {
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return qvr::load_be16(p);
    default:
      return qvr::load_be32(p);
  }
}

// Appends one value of an item, with its leading comma.
void appendValue(std::string& line, const uint8_t* p, int32_t kind, int32_t width) {
  // Each kind accepts only certain widths. A width it does not accept, or a value it cannot
  // render, breaks out of the switch to the ",-" placeholder at the end.
  const bool numberWidth = width == 1 || width == 2 || width == 4;
  switch (kind) {
    case 0:
      if (!numberWidth) break;
      // Only width 4 is read as signed, so 0xFFFFFFFF prints -1, while a 2-byte 0xFFFF prints
      // 65535.
      appendf(line, ",%" PRId64,
              width == 4 ? static_cast<int64_t>(static_cast<int32_t>(loadValue(p, width)))
                         : static_cast<int64_t>(loadValue(p, width)));
      return;
    case 1:
      if (!numberWidth) break;
      // Zero-padded to two hex digits per byte: a 2-byte 0x1A prints ,001A.
      appendf(line, width == 1 ? ",%02" PRIX32 : width == 2 ? ",%04" PRIX32 : ",%08" PRIX32, loadValue(p, width));
      return;
    case 2:
      if (width != 4) break;
      // The first byte is lowercase hex without padding, the second is two uppercase hex digits
      // and the last two form four big-endian hex digits: bytes 01 02 00 0A print ,1.02.000A.
      appendf(line, ",%x.%02X.%04X", unsigned{p[0]}, unsigned{p[1]}, unsigned{qvr::load_be16(p + 2)});
      return;
    case 3:
      if (width != 4) break;
      // Bytes are printed in stored order: C0 A8 00 01 prints ,192.168.0.1.
      appendf(line, ",%u.%u.%u.%u", unsigned{p[0]}, unsigned{p[1]}, unsigned{p[2]}, unsigned{p[3]});
      return;
    case 4: {
      if (width != 4) break;
      const time_t when = kPrinterEpoch + static_cast<int32_t>(qvr::load_be32(p));
      struct tm local {};
      char text[32];
      // The time is local, day first. If localtime_r fails or strftime returns 0 because the text
      // does not fit, ",-" is printed instead.
      if (localtime_r(&when, &local) && std::strftime(text, sizeof text, ",%d/%m/%Y %H:%M:%S", &local) > 0) {
        line += text;
        return;
      }
      break;
    }
    case 5: {
      // The text ends at the first NUL, or after width bytes if there is none. Any width is
      // accepted, and width 0 gives an empty quoted field.
      const void* nul = std::memchr(p, 0, static_cast<size_t>(width));
      const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width;
      line += ",\"";
      appendCsvText(line, reinterpret_cast<const char*>(p), length);
      line += '"';
      return;
    }
    case 6: {
      if (width != 2) break;
      const uint16_t level = qvr::load_be16(p);
      // 0xFFFF is printed as "-"; any other level is printed in decimal.
      if (level == 0xFFFF) break;
      appendf(line, ",%u", unsigned{level});
      return;
    }
    default:
      break;
  }
  line += ",-";
}

// An item's values lie wholly inside the source (computed wide, so a table
// from outside cannot overflow the sum).
bool inside(const _TITEM_& item, int32_t length) {
  // Negative fields are rejected before the sum. For example, offset 500, width 4 and count 1 need
  // a length of at least 504.
  if (item.offset < 0 || item.width < 0 || item.count < 0) return false;
  return int64_t{item.offset} + int64_t{item.width} * item.count <= length;
}

// Lengths above INT32_MAX are clamped rather than cast, because a cast would make them negative
// and fail every inside check.
int32_t signedLength(uint32_t length) {
  return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

}  // namespace

// The tables are data of the exported ABI: C names, constant.
extern "C" {

// The writer reads rows until it reaches the entry with a null name, so that terminator must stay
// last in each table.
const _TITEM_ itemStatus[] = {
    {"Printer Status", 4, 1, 4, 1},
    {"Platen Status", 500, 1, 4, 1},
    {"Fatal Error", 8, 1, 2, 20},
    {"Fatal Error2", 48, 1, 2, 20},
    {"Usal Error", 88, 1, 2, 20},
    {"Wait OK", 128, 1, 2, 20},
    {"Wait OK2", 168, 1, 2, 20},
    {"Warning", 208, 1, 2, 20},
    {"Current File", 504, 5, 128, 1},
    {"Current JobID", 632, 1, 4, 1},
    {"Circulation Start Time", 768, 0, 4, 1},
    {"Cleaning End Time", 772, 0, 4, 1},
    {"Print End Time", 776, 0, 4, 1},
    {nullptr, 0, 0, 0, 0},
};

const _TITEM_ itemOption[] = {
    {"Print Direction", 248, 0, 1, 1},
    {"Back Light", 249, 0, 1, 1},
    {"Auto Screen Erase Time", 250, 0, 1, 1},
    {"Menu TimeOut Setting", 251, 0, 1, 1},
    {"Speaker Volume", 252, 0, 1, 1},
    {"Temperature", 253, 0, 1, 1},
    {"Low Temperature Mode", 254, 0, 1, 1},
    {"Auto Cleaning Setting", 255, 0, 1, 1},
    {"Auto Cleaning Start Timing", 256, 0, 1, 1},
    {"Flushing Interval Setting", 257, 0, 1, 1},
    {"Flushing Volume Setting", 258, 0, 1, 1},
    {"Auto Job Delete", 259, 0, 1, 1},
    {"Rcvng Prnt Setting", 260, 0, 1, 1},
    {"Print Button Disable", 261, 0, 1, 1},
    {"Menu Lock", 262, 0, 1, 1},
    {"DHCP", 263, 0, 1, 1},
    {"Host Name", 264, 5, 32, 1},
    {"IP Address", 296, 3, 4, 1},
    {"Subnet Mask", 300, 3, 4, 1},
    {"Default Gateway", 304, 3, 4, 1},
    {nullptr, 0, 0, 0, 0},
};

const _TITEM_ itemMaint[] = {
    {"Total Print", 308, 0, 4, 1},
    {"Firm Version (Main PCB)", 312, 2, 4, 1},
    {"Firm Version (Actuator)", 316, 2, 4, 1},
    {"Firm Version (LCD)", 320, 2, 4, 1},
    {"Firm Version (Head)", 324, 2, 4, 1},
    {"Firm Version (Message data)", 328, 2, 4, 1},
    {"Firm Version (Font data)", 332, 2, 4, 1},
    {"Firm Version (Test print data)", 336, 2, 4, 1},
    {"Remaining Ink (K)", 340, 6, 2, 1},
    {"Remaining Ink (Y)", 342, 6, 2, 1},
    {"Remaining Ink (C)", 344, 6, 2, 1},
    {"Remaining Ink (M)", 346, 6, 2, 1},
    {"Remaining Ink (W)", 348, 6, 2, 1},
    {"Remaining Ink (CS)", 350, 6, 2, 1},
    {"Remaining Ink (FF1)", 356, 6, 2, 1},
    {"Remaining Ink (FF2)", 358, 6, 2, 1},
    {"Auto Cleaning (Number of prints)", 360, 0, 4, 1},
    {"Auto Cleaning (Last Date)", 364, 4, 4, 1},
    {"White Ink Circulation", 368, 4, 4, 1},
    {"White Ink Refilling", 372, 4, 4, 1},
    {"Cap/Wiper Cleaning (Last Date)", 376, 4, 4, 1},
    {"Cap/Wiper Cleaning (Number of prints)", 380, 0, 4, 1},
    {"Nozzle Guards Cleaning (Last Date)", 384, 4, 4, 1},
    {"Nozzle Guards Cleaning (Number of prints)", 388, 0, 4, 1},
    {"Replace Wiper Cleaner (Last Date)", 392, 4, 4, 1},
    {"Replace Wiper Cleaner (Number of prints)", 396, 0, 4, 1},
    {"Replace Mist Fan Filter (Number of prints)", 408, 0, 4, 1},
    {"V-rating's settings (Last Date)", 420, 4, 4, 1},
    {"Firing Adjustment (Last Date)", 424, 4, 4, 1},
    {"Platen-rolling adjustment (Last Date)", 428, 4, 4, 1},
    {"White/Color Alignment (Last Date)", 432, 4, 4, 1},
    {nullptr, 0, 0, 0, 0},
};

// WriteMaintFile uses this table in place of itemMaint whenever append is non-zero, so appended
// lines follow a different layout from a freshly written file.
const _TITEM_ itemMainteInkVer[] = {
    {"ICStickVerK", 0, 0, 1, 1},   {"ICStickVerY", 1, 0, 1, 1},   {"ICStickVerC", 2, 0, 1, 1},
    {"ICStickVerM", 3, 0, 1, 1},   {"ICStickVerW", 4, 0, 1, 1},   {"ICStickVerCS", 7, 0, 1, 1},
    {"ICStickVerFF1", 8, 0, 1, 1}, {"ICStickVerFF2", 9, 0, 1, 1}, {nullptr, 0, 0, 0, 0},
};

}  // extern "C"

// Returns 0 on success. It returns -1 for a null argument, an open failure, or a failed write,
// flush or close. It returns -2 when an item lies outside the source and every earlier line was
// written.
int WriteCsvFile(const char* path, int8_t append, const uint8_t* source, int32_t length, const _TITEM_* items) {
  if (!path || !items) return -1;
  OutFile out(path, append != 0 ? "abe" : "wbe");
  if (!out.opened()) return -1;
  std::string line;
  for (const _TITEM_* item = items; item->name; ++item) {
    if (!inside(*item, length)) {
      // The lines before stay; a write failure among them is still reported.
      return out.finish() ? -2 : -1;
    }
    // The line buffer is reused across items, so its capacity is allocated only once.
    line.assign("\"").append(item->name).append("\"");
    for (int32_t i = 0; i < item->count; ++i) {
      // Each value's offset is computed in 64 bits; inside has already shown that offset + width *
      // count fits within length.
      appendValue(line, source + item->offset + static_cast<int64_t>(i) * item->width, item->kind, item->width);
    }
    line += '\n';
    // The result is not checked here: OutFile keeps the first failure, and finish reports it.
    out.write(line.data(), line.size());
  }
  return out.finish() ? 0 : -1;
}

int WriteStatFile(const char* path, int8_t append, const uint8_t* source, uint32_t length) {
  return WriteCsvFile(path, append, source, signedLength(length), itemStatus);
}

int WriteOptFile(const char* path, int8_t append, const uint8_t* source, uint32_t length) {
  return WriteCsvFile(path, append, source, signedLength(length), itemOption);
}

int WriteMaintFile(const char* path, int8_t append, const uint8_t* source, uint32_t length) {
  return WriteCsvFile(path, append, source, signedLength(length), append != 0 ? itemMainteInkVer : itemMaint);
}

// Returns -1 for a null path or an open failure. Returns -2 when the write, flush or close fails,
// or when bytes is null with a non-zero count. The empty path writes to standard output.
int WriteDataFile(const char* path, const uint8_t* bytes, uint32_t count) {
  if (!path) return -1;
  OutFile out(path, "wbe");
  if (!out.opened()) return -1;
  // stdio may keep a short write in its buffer until the flush: both count.
  const bool written = bytes || count == 0 ? out.write(bytes, count) : false;
  return out.finish() && written ? 0 : -2;
}

int WriteNumberFile(const char* path, const char* value) {
  // A null value is treated as empty, which leaves an empty file, or writes nothing when the path
  // is empty.
  return WriteDataFile(path, reinterpret_cast<const uint8_t*>(value ? value : ""),
                       value ? static_cast<uint32_t>(std::strlen(value)) : 0);
}
