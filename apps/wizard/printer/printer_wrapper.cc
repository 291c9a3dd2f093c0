/*
 * Wraps the qvbidi C interface around one printer handle: each method zeroes an error record,
 * makes one request and returns that record's code. Text replies are owned by Text and parsed by
 * the reply readers. EEPROM replies are owned by Block, checked for a minimum length by loadBlock,
 * then read at fixed byte offsets. Setters narrow their int arguments to the interface's byte
 * types through i8 and u8, and adjustment values are scaled for resolution 1 before they are
 * narrowed. open must come before any request; open and the destructor both go through close, so a
 * wrapper never holds two handles.
 */
#include "apps/wizard/printer/printer_wrapper.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "apps/wizard/printer/reply_readers.h"
#include "qvbidi.h"

namespace qvr::wizard {
namespace {

// Hands a text reply back to the interface's own free function, so every early return still
// releases it.
struct TextFree {
  void operator()(char* text) const { qvbidi_free_string(text); }
};
using Text = std::unique_ptr<char, TextFree>;

// Same for EEPROM block replies.
struct BlockFree {
  void operator()(qvbidi_eeprom_block_data_tag* block) const { qvbidi_free_eeprom_block_data(block); }
};
using Block = std::unique_ptr<qvbidi_eeprom_block_data_tag, BlockFree>;

// Out-of-range values wrap modulo 256: 200 is sent as -56.
int8_t i8(int value) {
  return static_cast<int8_t>(value);
}
// -1 is sent as 255 and 256 as 0.
uint8_t u8(int value) {
  return static_cast<uint8_t>(value);
}

// Doubles an adjustment value at resolution 1, where the printer counts in
// half steps.
int scaled(int resolution, int value) {
  // Doubling comes before i8, so at resolution 1 a value of 70 becomes 140 and is sent as -116.
  return resolution == 1 ? value * 2 : value;
}

// Most significant byte first: bytes 0A 00 00 01 give 0x0A000001.
uint32_t loadBe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

// Inverse of loadBe32: 0xC0A80001 is stored as C0 A8 00 01.
void storeBe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// The count of a schedule record is one byte: saturate, so a count above the
// record's capacity stays one the interface refuses.
uint8_t scheduleCount(uint32_t count) {
  // A count of 300 is sent as 255; a count of 8 stays 8.
  return static_cast<uint8_t>(std::min<uint32_t>(count, 0xFF));
}

// Loads an EEPROM block that must hold at least `need` data bytes. Returns
// the code; a shorter block gives 1006 and no block.
int loadBlock(qvbidi_printer_tag* printer, uint32_t id, std::size_t need, Block& block) {
  qvbidi_error_tag result{};
  // Block takes ownership at once, so the loaded data is freed on each early return below.
  Block loaded(qvbidi_load_eeprom_block_data(printer, id, &result));
  // The interface's code takes precedence over the size check, even when a block came back.
  if (result.code != 0) return result.code;
  // A null block or null data also gives kCodeIncorrectResponse; the caller's block is left
  // unchanged.
  if (!loaded || loaded->size < need || !loaded->data) return kCodeIncorrectResponse;
  // Only a checked block reaches the caller, so readers may index anywhere below need.
  block = std::move(loaded);
  return 0;
}

// The C callback of getLog: user is the address of the caller's LogChunkHandler, and its answer
// tells the download whether to go on.
bool forwardChunk(void* user, const uint8_t* data, std::size_t size) {
  // The handler is the caller's code: nothing it throws may cross the C
  // interface, and a throwing handler ends the download.
  try {
    // An empty std::function throws bad_function_call here, which the catch turns into a stop.
    return (*static_cast<const LogChunkHandler*>(user))(data, size);
  } catch (...) {
    return false;
  }
}

}  // namespace

// printer_ starts null, so close and the destructor do nothing until open.
QvBidiWrap::QvBidiWrap() = default;

QvBidiWrap::~QvBidiWrap() {
  close();
}

int QvBidiWrap::open(const char* name) {
  // Closes any handle already held, so a second open does not keep the first one.
  close();
  qvbidi_error_tag result{};
  // printer_ takes whatever the call returns, even with a nonzero code; close copes with null.
  printer_ = qvbidi_open_printer(name, &result);
  return result.code;
}

void QvBidiWrap::close() {
  // Resetting to null makes close repeatable without closing the same handle twice.
  if (printer_) qvbidi_close_printer(printer_);
  printer_ = nullptr;
}

int QvBidiWrap::maintenance() {
  qvbidi_error_tag result{};
  qvbidi_is_maintenance_mode_acceptable(printer_, &result);
  return result.code;
}

int QvBidiWrap::getIdentifiers(std::string& code, std::string& serial, std::string& mac) {
  qvbidi_error_tag result{};
  Text text(qvbidi_fetch_identifiers(printer_, &result));
  // On failure the three outputs keep their previous contents.
  if (result.code != 0) return result.code;
  // A null reply is parsed as empty text, which yields empty fields with code 0.
  Identifiers ids = readIdentifiers(text ? text.get() : "");
  code = std::move(ids.code);
  serial = std::move(ids.serial);
  mac = std::move(ids.mac);
  return 0;
}

int QvBidiWrap::getVersion(uint32_t& count, Versions& version) {
  qvbidi_error_tag result{};
  Text text(qvbidi_fetch_firmware_version_for_qvr7(printer_, &result));
  if (result.code != 0) return result.code;
  // Parsed into a zeroed local and then copied whole, so slots the reply lacks come back as 0.
  Versions read{};
  count = readVersions(text ? text.get() : "", read);
  version = read;
  return 0;
}

int QvBidiWrap::setFirmware(uint32_t count, const uint8_t* type, const uint32_t* size, uint32_t ver,
                            const uint8_t* const* bytes) {
  // One record per part, built from the parallel arrays at the same index; each array must hold
  // count entries.
  std::vector<qvbidi_firmware_tag> parts(count);
  for (uint32_t i = 0; i < count; ++i) parts[i] = {type[i], 0, ver, size[i], bytes[i]};
  qvbidi_error_tag result{};
  // With count 0, a null array and length 0 are passed.
  qvbidi_update_firmware(printer_, parts.empty() ? nullptr : parts.data(), parts.size(), &result);
  return result.code;
}

int QvBidiWrap::setHeadNo(const std::string& serial, int head, int index) {
  qvbidi_error_tag result{};
  qvbidi_update_print_head_serial_number_with_index(printer_, u8(head), u8(index), serial.c_str(), &result);
  return result.code;
}

int QvBidiWrap::getVRate(uint8_t& color1, uint8_t& color2, uint8_t& white1, uint8_t& white2, uint8_t& special1,
                         uint8_t& special2) {
  Block block;
  // The offsets read below run from 432 to 437, which the kBlockVRatingMin check must cover.
  if (int code = loadBlock(printer_, kBlockVRating, kBlockVRatingMin, block)) return code;
  const uint8_t* v = block->data + 432;
  color1 = v[0];
  color2 = v[1];
  white1 = v[2];
  white2 = v[3];
  special1 = v[4];
  special2 = v[5];
  return 0;
}

int QvBidiWrap::setVRate(uint32_t value, int head, int index) {
  qvbidi_error_tag result{};
  qvbidi_update_v_rating_with_index(printer_, u8(head), u8(index), value, &result);
  return result.code;
}

int QvBidiWrap::resetColor(int head) {
  qvbidi_error_tag result{};
  qvbidi_reset_v_rating_adjustment(printer_, u8(head), &result);
  return result.code;
}

int QvBidiWrap::adujstColor(int head, int headA, int headB) {
  qvbidi_error_tag result{};
  // headA and headB go as signed bytes, so only -128 to 127 reach the printer unchanged.
  qvbidi_update_v_rating_adjustment(printer_, u8(head), i8(headA), i8(headB), &result);
  return result.code;
}

int QvBidiWrap::resetFire(int resolution, int head, int index) {
  qvbidi_error_tag result{};
  if (head == kHeadColor) {
    // The firing calls take index before resolution.
    qvbidi_reset_color_firing_adjustment_with_index(printer_, u8(index), u8(resolution), &result);
  } else if (head == kHeadWhite) {
    qvbidi_reset_white_firing_adjustment_with_index(printer_, u8(index), u8(resolution), &result);
  } else {
    qvbidi_reset_special_firing_adjustment_with_index(printer_, u8(index), u8(resolution), &result);
  }
  return result.code;
}

int QvBidiWrap::adjustFire(int resolution, int head, int index, int c, int m, int y, int k) {
  // At resolution 1, c = 3 is sent as 6; at other resolutions it is sent as 3.
  c = scaled(resolution, c);
  m = scaled(resolution, m);
  y = scaled(resolution, y);
  k = scaled(resolution, k);
  qvbidi_error_tag result{};
  if (head == kHeadColor) {
    qvbidi_update_color_firing_adjustment_with_index(printer_, u8(index), u8(resolution), i8(c), i8(m), i8(y), i8(k),
                                                     &result);
  } else if (head == kHeadWhite) {
    // The white and special heads take their values in the order k, y, c, m.
    qvbidi_update_white_firing_adjustment_with_index(printer_, u8(index), u8(resolution), i8(k), i8(y), i8(c), i8(m),
                                                     &result);
  } else {
    qvbidi_update_special_firing_adjustment_with_index(printer_, u8(index), u8(resolution), i8(k), i8(y), i8(c), i8(m),
                                                       &result);
  }
  return result.code;
}

int QvBidiWrap::resetSameHead(int resolution, int head) {
  qvbidi_error_tag result{};
  if (head == kHeadColor) {
    qvbidi_reset_color_heads_alignment(printer_, u8(resolution), &result);
  } else if (head == kHeadWhite) {
    qvbidi_reset_white_heads_alignment(printer_, u8(resolution), &result);
  } else {
    qvbidi_reset_special_heads_alignment(printer_, u8(resolution), &result);
  }
  return result.code;
}

int QvBidiWrap::adjustSameHead(int resolution, int head, int x) {
  qvbidi_error_tag result{};
  if (head == kHeadColor) {
    qvbidi_update_color_heads_alignment(printer_, u8(resolution), i8(x), &result);
  } else if (head == kHeadWhite) {
    qvbidi_update_white_heads_alignment(printer_, u8(resolution), i8(x), &result);
  } else {
    qvbidi_update_special_heads_alignment(printer_, u8(resolution), i8(x), &result);
  }
  return result.code;
}

int QvBidiWrap::adjustImpact(bool reset, int fwd, int rvs) {
  qvbidi_error_tag result{};
  if (reset) {
    qvbidi_reset_carriage_round_trip_misalignment_correction(printer_, &result);
  } else {
    // The update call takes rvs before fwd, the reverse of this method's parameter order.
    qvbidi_update_carriage_round_trip_misalignment_correction(printer_, i8(rvs), i8(fwd), &result);
  }
  return result.code;
}

int QvBidiWrap::setBeltAndHead2(int param1, int param2, int param3, int param4) {
  qvbidi_error_tag result{};
  // The four values are passed in the given order, each narrowed to a signed byte.
  qvbidi_update_belt_pitch_print_head_length_correction(printer_, i8(param1), i8(param2), i8(param3), i8(param4),
                                                        &result);
  return result.code;
}

int QvBidiWrap::resetPosition(int resolution, int head) {
  qvbidi_error_tag result{};
  if (head == kHeadColor) {
    qvbidi_reset_white_color_alignment(printer_, u8(resolution), &result);
  } else {
    qvbidi_reset_white_special_alignment(printer_, u8(resolution), &result);
  }
  return result.code;
}

int QvBidiWrap::adjustPosition(int resolution, int head, int x, int y) {
  x = scaled(resolution, x);
  y = scaled(resolution, y);
  qvbidi_error_tag result{};
  if (head == kHeadColor) {
    qvbidi_update_white_color_alignment(printer_, u8(resolution), i8(x), i8(y), &result);
  } else {
    qvbidi_update_white_special_alignment(printer_, u8(resolution), i8(x), i8(y), &result);
  }
  return result.code;
}

int QvBidiWrap::getPositionX(int resolution, int head, uint8_t& x) {
  Block block;
  if (int code = loadBlock(printer_, kBlockPosition, kBlockPositionMin, block)) return code;
  // The byte is returned as stored, with no halving at resolution 1 and no sign conversion.
  x = block->data[positionOffset(resolution, head)];
  return 0;
}

int QvBidiWrap::getIpAssign(uint8_t& assign) {
  qvbidi_error_tag result{};
  qvbidi_ip_address_configuration_t value = qvbidi_fetch_ip_address_configuration(printer_, &result);
  // The enum value is written as a byte, and only on success.
  if (result.code == 0) assign = static_cast<uint8_t>(value);
  return result.code;
}

int QvBidiWrap::setIpAssign(uint8_t assign) {
  qvbidi_error_tag result{};
  qvbidi_update_ip_address_configuration(printer_, assign, &result);
  return result.code;
}

std::optional<std::string> QvBidiWrap::getHostName(int& code) {
  qvbidi_error_tag result{};
  Text text(qvbidi_fetch_hostname(printer_, &result));
  code = result.code;
  // A successful request with a null reply also gives nullopt with code 0, so callers must test
  // the optional, not only the code.
  if (code != 0 || !text) return std::nullopt;
  return std::string(text.get());
}

int QvBidiWrap::setHostName(const std::string& name) {
  qvbidi_error_tag result{};
  qvbidi_update_hostname(printer_, name.c_str(), &result);
  return result.code;
}

int QvBidiWrap::getIpAddress(uint32_t& address, uint32_t& mask, uint32_t& gateway) {
  Block block;
  if (int code = loadBlock(printer_, kBlockNetwork, kBlockNetworkMin, block)) return code;
  // Bytes 60 to 63, 64 to 67 and 68 to 71, big-endian: 0A 00 00 01 at offset 60 gives address
  // 0x0A000001.
  address = loadBe32(block->data + 60);
  mask = loadBe32(block->data + 64);
  gateway = loadBe32(block->data + 68);
  return 0;
}

int QvBidiWrap::setIpAddress(uint32_t address, uint32_t mask, uint32_t gateway) {
  // Zeroed, then filled with the host-order values written big-endian.
  qvbidi_ipv4_address_set_tag set{};
  storeBe32(set.address, address);
  storeBe32(set.subnet_mask, mask);
  storeBe32(set.gateway, gateway);
  qvbidi_error_tag result{};
  qvbidi_update_ipv4_address(printer_, set, &result);
  return result.code;
}

int QvBidiWrap::getLog(const LogChunkHandler& block) {
  qvbidi_error_tag result{};
  // const_cast is needed only because the C callback takes a void pointer; forwardChunk reads the
  // handler back as const.
  qvbidi_fetch_log(printer_, forwardChunk, const_cast<LogChunkHandler*>(&block), &result);
  return result.code;
}

int QvBidiWrap::setLocalTime(uint32_t seconds) {
  qvbidi_error_tag result{};
  // Every uint32_t value fits in time_t, so the conversion only widens.
  qvbidi_update_local_time(printer_, static_cast<std::time_t>(seconds), &result);
  return result.code;
}

int QvBidiWrap::getCirculationSchedule(uint32_t& count, std::span<uint32_t, kCirculationEntries> time,
                                       std::span<bool, kCirculationEntries> type) {
  qvbidi_error_tag result{};
  Text text(qvbidi_fetch_circulation_schedule(printer_, &result));
  if (result.code != 0) return result.code;
  std::array<uint32_t, kCirculationEntries> times{};
  std::array<bool, kCirculationEntries> types{};
  // Parsed into zeroed locals; only the first read entries are copied out, so later slots of the
  // caller's spans keep their old contents.
  uint32_t read = readCirculation(text ? text.get() : "", times, types);
  std::copy_n(times.begin(), read, time.begin());
  std::copy_n(types.begin(), read, type.begin());
  count = read;
  return 0;
}

int QvBidiWrap::setCirculationSchedule(uint32_t count, std::span<const uint32_t, kCirculationEntries> time,
                                       std::span<const bool, kCirculationEntries> type) {
  qvbidi_circulation_schedule_tag schedule{};
  // With count 3, entries 0 to 2 are filled and the rest stay zero.
  schedule.count = scheduleCount(count);
  for (std::size_t i = 0; i < std::min<std::size_t>(count, kCirculationEntries); ++i) {
    // Printer form splits into bytes: 3102 (0x0C1E) gives hour 12 and minute 30, and kNoTime gives
    // 255 and 255.
    schedule.entries[i].hour = static_cast<uint8_t>(time[i] >> 8);
    schedule.entries[i].minute = static_cast<uint8_t>(time[i] & 0xFF);
    // true selects the long run, false the normal one.
    schedule.entries[i].kind = type[i] ? QVBIDI_CIRCULATION_LONG : QVBIDI_CIRCULATION_NORMAL;
  }
  qvbidi_error_tag result{};
  qvbidi_update_circulation_schedule(printer_, schedule, &result);
  return result.code;
}

int QvBidiWrap::getHumidifySchedule(uint32_t& count, std::span<uint32_t, kHumidifyDays> start,
                                    std::span<uint32_t, kHumidifyDays> stop) {
  qvbidi_error_tag result{};
  Text text(qvbidi_fetch_humidify_schedule(printer_, &result));
  if (result.code != 0) return result.code;
  // Unlike the circulation getter, the reader writes straight into the caller's spans, and only
  // after a successful request.
  count = readHumidify(text ? text.get() : "", start, stop);
  return 0;
}

int QvBidiWrap::setHumidifySchedule(uint32_t count, std::span<const uint32_t, kHumidifyDays> start,
                                    std::span<const uint32_t, kHumidifyDays> stop) {
  qvbidi_humidify_schedule_tag schedule{};
  schedule.count = scheduleCount(count);
  for (std::size_t i = 0; i < std::min<std::size_t>(count, kHumidifyDays); ++i) {
    auto& entry = schedule.entries[i];
    // Entry i is always weekday i; days are not compacted, so a day without a schedule keeps its
    // slot.
    entry.weekday = static_cast<qvbidi_humidify_weekday_tag>(i);
    entry.start_hour = static_cast<uint8_t>(start[i] >> 8);
    entry.start_minute = static_cast<uint8_t>(start[i] & 0xFF);
    entry.end_hour = static_cast<uint8_t>(stop[i] >> 8);
    entry.end_minute = static_cast<uint8_t>(stop[i] & 0xFF);
  }
  qvbidi_error_tag result{};
  qvbidi_update_humidify_schedule(printer_, schedule, &result);
  return result.code;
}

int QvBidiWrap::getHumidifyExtension(uint8_t& level) {
  qvbidi_error_tag result{};
  qvbidi_humidify_extension_t value = qvbidi_fetch_humidify_extension(printer_, &result);
  // Written as a byte, and only on success.
  if (result.code == 0) level = static_cast<uint8_t>(value);
  return result.code;
}

int QvBidiWrap::setHumidifyExtension(uint8_t level) {
  qvbidi_error_tag result{};
  // The level is passed on as given, with no range check.
  qvbidi_update_humidify_extension(printer_, level, &result);
  return result.code;
}

}  // namespace qvr::wizard
