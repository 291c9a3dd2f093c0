/*
 * Tests for the readers that turn a printer's JSON replies into fixed arrays and fields:
 * circulation times, humidify start and stop times per day, identifiers and firmware versions.
 * They also cover versionValue's packing of version text, the position offsets and
 * QvBidiWrap::getErrMsg's code-to-message-key table. Times are packed with the hour in the high
 * byte and the minute in the low byte, so "18:30" gives 0x121E. Malformed JSON and values of the
 * wrong type leave missing values rather than failing.
 */
#include "apps/wizard/printer/reply_readers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::wizard {
namespace {

TEST(ReplyReaders, CirculationKeysSortedCaseInsensitivelyAndCapped) {
  std::array<uint32_t, 8> time{};
  std::array<bool, 8> type{};
  // The keys are sorted before being stored, so "06:00" lands first even though it comes second in
  // the text. "long" sets the type flag and "normal" clears it.
  EXPECT_EQ(readCirculation(R"({"18:30":"long","06:00":"normal"})", time, type), 2u);
  EXPECT_EQ(time[0], 0x0600u);
  EXPECT_EQ(time[1], 0x121Eu);
  EXPECT_FALSE(type[0]);
  EXPECT_TRUE(type[1]);

  // Nine keys: the ninth in sorted order is dropped, nothing written past 8.
  std::string nine = "{";
  // This builds the keys "01:00" to "09:00", all "long".
  for (int h = 1; h <= 9; ++h) nine += (h > 1 ? "," : "") + std::string("\"0") + char('0' + h) + ":00\":\"long\"";
  nine += "}";
  EXPECT_EQ(readCirculation(nine, time, type), 8u);
  // time[7] holds "08:00", so the ninth key in sorted order, "09:00", is the one dropped.
  EXPECT_EQ(time[7], 0x0800u);

  // A key starting with a letter sorts by its lower-case form ("a" < "B").
  EXPECT_EQ(readCirculation(R"({"B":"long","a":"normal"})", time, type), 2u);
  EXPECT_FALSE(type[0]);
  EXPECT_TRUE(type[1]);
}

TEST(ReplyReaders, HumidifyDays) {
  std::array<uint32_t, 7> start{};
  std::array<uint32_t, 7> stop{};
  // The value "09:00," splits into "09:00" and an empty part, giving day 3 a start time and no
  // stop. The return is 7, the number of days, rather than the number of keys read.
  EXPECT_EQ(readHumidify(R"({"3":"09:00,"})", start, stop), 7u);
  for (std::size_t d = 0; d < 7; ++d) {
    EXPECT_EQ(start[d], d == 3 ? 0x0900u : kNoTime) << d;
    EXPECT_EQ(stop[d], kNoTime) << d;
  }
  // Days outside 0-6, values that do not split in exactly two parts, and
  // values of another type are skipped.
  readHumidify(R"({"0":",18:45","7":"01:00,02:00","1":"01:00","2":"01:00,02:00,03:00","4":5,"x":"01:00,02:00"})", start,
               stop);
  // ",18:45" gives day 0 no start and a stop of 0x122D (0x2D = 45).
  EXPECT_EQ(start[0], kNoTime);
  EXPECT_EQ(stop[0], 0x122Du);
  // Day 3 is back to kNoTime although the previous call set it, so each call resets every day
  // before reading.
  for (std::size_t d = 1; d < 7; ++d) EXPECT_EQ(start[d], kNoTime) << d;
}

TEST(ReplyReaders, BadJsonGivesMissingValues) {
  for (const char* text : {"", "not json", "[1,2]", "\"text\"", "42", "{\"18:30\"", "null"}) {
    SCOPED_TRACE(text);
    std::array<uint32_t, 8> time{};
    std::array<bool, 8> type{};
    EXPECT_EQ(readCirculation(text, time, type), 0u);
    std::array<uint32_t, 7> start{};
    std::array<uint32_t, 7> stop{};
    // readHumidify still answers 7 on bad input, with the days left at kNoTime.
    EXPECT_EQ(readHumidify(text, start, stop), 7u);
    EXPECT_EQ(start[0], kNoTime);
    Identifiers ids = readIdentifiers(text);
    EXPECT_EQ(ids.code + ids.serial + ids.mac, "");
    Versions version;
    // The versions are pre-filled with 7 so the check on version[0] shows a failed read clears
    // them.
    version.fill(7);
    EXPECT_EQ(readVersions(text, version), 0u);
    EXPECT_EQ(version[0], 0u);
  }
  // Values of the wrong type count as missing, the key still counts.
  Identifiers ids = readIdentifiers(R"({"digits_18_code":12,"serial_number":"S1","mac_address":null})");
  EXPECT_EQ(ids.code, "");
  EXPECT_EQ(ids.serial, "S1");
  EXPECT_EQ(ids.mac, "");
  Versions version{};
  // The count of 3 matches the three keys present, though "lcd_firmware" holds a number.
  // version[12] stays 0.
  EXPECT_EQ(readVersions(R"({"main_pcb_firmware":"01.02.0304","lcd_firmware":3,"extra":"1"})", version), 3u);
  EXPECT_EQ(version[0], 0x01020304u);
  EXPECT_EQ(version[12], 0u);
}

// Hex digits are read in either case and dots are skipped, and the first other character ends the
// value. So "1.2x" gives 0x12, "zz.01" gives 0, and ten F digits still give 0xFFFFFFFF.
TEST(ReplyReaders, VersionValue) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"00.01.0000", 0x00010000},
      {"01.02.0304", 0x01020304},
      {"", 0},
      {"zz.01", 0},
      {"0A.0b.00Ff", 0x0A0B00FF},
      {"1.2x", 0x12},
      {".1", 0x1},
      {"FFFFFFFFFF", 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(versionValue(c.text), c.value) << c.text;
}

TEST(ReplyReaders, PositionOffsets) {
  // Only the tested pairs are pinned. The largest, (1, 1), must still lie below kBlockPositionMin.
  EXPECT_EQ(positionOffset(0, 0), 52u);
  EXPECT_EQ(positionOffset(1, 0), 54u);
  EXPECT_EQ(positionOffset(0, 2), 56u);
  EXPECT_EQ(positionOffset(1, 1), 58u);
  EXPECT_LT(positionOffset(1, 1), kBlockPositionMin);
}

// Code 0 maps to an empty key, so no message is shown. Several codes share a key, such as 1 and
// 18, or 1006 and 1011. Codes without an entry, among them 2, 1000, 1008, -1, -215 and -1001, fall
// back to IDS_ERR_BUG.
TEST(MessageKeys, Table) {
  struct Case {
    int code;
    const char* key;
  } cases[] = {
      {0, ""},
      {1, "IDS_ERR_MAINTE"},
      {18, "IDS_ERR_MAINTE"},
      {6, "IDS_ERR_DEVICE"},
      {7, "IDS_ERR_EEPROM_WRITE"},
      {12, "IDS_IP1_FAILED1"},
      {13, "IDS_IP1_FAILED2"},
      {19, "IDS_ERR_TIME"},
      {1001, "IDS_ERR_UNEXPECTED_ERROR"},
      {1010, "IDS_ERR_UNEXPECTED_ERROR"},
      {1006, "IDS_EER_COMMUNICATION"},
      {1011, "IDS_EER_COMMUNICATION"},
      {1009, "IDS_ERR_USB_BUSY"},
      {-210, "IDS_IP_CHKVER"},
      {-211, "IDS_IP1_2"},
      {-220, "IDS_POS_ERR_1"},
      {-221, "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX1"},
      {-222, "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX3"},
      {-223, "IDS_ERR_HEADNO"},
      {-224, "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX4"},
      {-225, "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX5"},
      {-226, "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX6"},
      {-227, "IDS_HUMID2_MESSAGE1"},
      {-228, "IDS_HUMID2_MESSAGE2"},
      {-215, "IDS_ERR_BUG"},
      {2, "IDS_ERR_BUG"},
      {1000, "IDS_ERR_BUG"},
      {1008, "IDS_ERR_BUG"},
      {-1, "IDS_ERR_BUG"},
      {-1001, "IDS_ERR_BUG"},
  };
  for (const Case& c : cases) EXPECT_EQ(QvBidiWrap::getErrMsg(c.code), c.key) << c.code;
}

}  // namespace
}  // namespace qvr::wizard
