// The print and output parameter records, read back byte by byte at their
// fixed offsets, and the print sub-mode predicates.
#include "pipeline/options/print_parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "pipeline/option_fixture.h"
#include "pipeline/options/environment.h"
#include "pipeline/options/print_submode.h"
#include "platform/byte_order.h"
#include "qvr7m_option.h"

namespace qvr::test {
namespace {

template <std::size_t N>
void put32(std::array<uint8_t, N>& image, std::size_t offset, uint32_t v) {
  // Writes v as four little-endian bytes, the order these tests expect each 32-bit field to have
  // in memory.
  store_le32(image.data() + offset, v);
}

// A normalised garment job with a value in every field the builders copy.
_QVR7M_OPTION fullJob() {
  _QVR7M_OPTION o = garmentJob();
  o.copies = 12;
  setText(o.jobName, "shirt");
  o.pageSize = 3;
  o.platenHeightGiven = 1;
  o.platenHeight = 5;
  o.finishing = 2;
  o.resolution = 4;
  o.ecoMode = 1;
  o.inkVolume = 7;
  o.doublePrint = 3;
  o.highlight = 5;
  o.mask = 4;
  o.whiteEnhance = 5;
  o.antiBlur = 2;
  o.divide = 1;
  o.divideSpan = 30;
  o.pause = 0;
  o.pauseSpan = 40;
  o.materialBlack = 1;
  o.multiplePass = 1;
  // Each byte of this colour is distinct, so a byte-swapped or shifted copy shows up in the byte
  // check.
  o.transparentOn = 1;
  o.transparentColor = 0x00C0FFEE;
  o.tolerance = 17;
  o.minWhite = 3;
  o.choke = 6;
  o.saturation = 21;
  o.brightness = 22;
  o.contrast = 23;
  o.cyanBalance = -1;
  o.magentaBalance = 2;
  o.yellowBalance = -3;
  o.blackBalance = 4;
  o.uniDirection = 1;
  o.transMode = 2;
  setText(o.transPath, "/tmp/job.trans");
  return o;
}

TEST(PrintInfoTest, EveryByte) {
  const _QVR7M_OPTION o = fullJob();
  const PRINT_INFO info = QVR7m_OptionToPrintInfo(o);
  // Every byte not set below must read zero, so a stray write anywhere in the 372 bytes fails at
  // its offset.
  std::array<uint8_t, 372> expected{};
  put32(expected, 0, 2);  // ink mode
  // Finishing 2 becomes sub-mode 3, which the predicate test classes as finishing and not special.
  put32(expected, 4, 3);  // finishing sub-mode
  // pageSize 3 selects the "10x12" platen row: its name fills a 36-byte field from offset 8,
  // followed by width 6000, height 7200, x 1200 and y 1200.
  std::memcpy(expected.data() + 8, "10x12", 5);
  put32(expected, 44, 6000);
  put32(expected, 48, 7200);
  put32(expected, 52, 1200);
  put32(expected, 56, 1200);
  put32(expected, 60, 1);
  put32(expected, 64, 5);
  put32(expected, 68, 1);
  put32(expected, 72, 99);
  put32(expected, 76, 12);
  // The job name starts at offset 209; its 128-byte field ends at 336, so byte 337 must stay zero.
  std::memcpy(expected.data() + 209, "shirt", 5);
  expected[338] = 1;
  expected[344] = 1;
  put32(expected, 348, 1);
  expected[352] = 1;
  expected[353] = 1;
  put32(expected, 356, 3);
  put32(expected, 360, 2);
  put32(expected, 368, 0);
  std::array<uint8_t, 372> actual;
  std::memcpy(actual.data(), &info, sizeof info);
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "offset " << i;
}

TEST(PrintInfoTest, PlatenRows) {
  struct Row {
    const char* name;
    int32_t width, height, x, y;
  };
  // Indexed by pageSize 0 to 6. In every row x equals (8400 - width) / 2; for 10x12 that is (8400
  // - 6000) / 2 = 1200, and for 24x24 it is -3000.
  const Row rows[] = {{"16x21", 9600, 12600, -600, -591},  {"16x18", 9600, 10800, -600, -600},
                      {"14x16", 8400, 9600, 0, 0},         {"10x12", 6000, 7200, 1200, 1200},
                      {"7 x 8", 4200, 4800, 2100, 1800},   {"24x24", 14400, 14400, -3000, -1169},
                      {"18x22", 10800, 13200, -1200, -694}};
  for (uint8_t size = 0; size < 7; ++size) {
    SCOPED_TRACE(static_cast<int>(size));
    _QVR7M_OPTION o = garmentJob();
    o.pageSize = size;
    const PRINT_INFO info = QVR7m_OptionToPrintInfo(o);
    char name[36];
    // EXPECT_STREQ needs a terminator within these 36 bytes; the name field is read straight from
    // the record.
    std::memcpy(name, reinterpret_cast<const uint8_t*>(&info) + 8, sizeof name);
    EXPECT_STREQ(name, rows[size].name);
    EXPECT_EQ(rawAt<int32_t>(&info, 44), rows[size].width);
    EXPECT_EQ(rawAt<int32_t>(&info, 48), rows[size].height);
    EXPECT_EQ(rawAt<int32_t>(&info, 52), rows[size].x);
    EXPECT_EQ(rawAt<int32_t>(&info, 56), rows[size].y);
    // The exported platen table must list the same names in the same order as the record builder.
    EXPECT_STREQ(PlatenTbl[size].name, rows[size].name);
  }
}

TEST(PrintInfoTest, PageSizeOutsideTheTableLeavesThePlatenZero) {
  _QVR7M_OPTION o = garmentJob();
  // 200 lies far past the seven table rows.
  o.pageSize = 200;
  const PRINT_INFO info = QVR7m_OptionToPrintInfo(o);
  const std::array<uint8_t, 52> zero{};
  // 52 bytes from offset 8 cover the 36-byte name plus width, height, x and y, which all stay
  // zero.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&info) + 8, zero.data(), zero.size()), 0);
}

TEST(PrintInfoTest, FullJobNameHasNoNulInsideTheField) {
  _QVR7M_OPTION o = garmentJob();
  // 128 characters fill the name field completely, leaving no room for a terminator inside it.
  const std::string name(128, 'n');
  setText(o.jobName, name);
  o.printMethod = 1;  // byte after the name in the record: must not leak
  const PRINT_INFO info = QVR7m_OptionToPrintInfo(o);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&info) + 209, name.data(), 128), 0);
  // 209 + 128 = 337: the first byte past the name must be zero and not the printMethod value.
  EXPECT_EQ(rawAt<uint8_t>(&info, 337), 0);
}

TEST(PrintInfoTest, MediaKindAndSubMode) {
  _QVR7M_OPTION o = cutSheetJob();
  PRINT_INFO info = QVR7m_OptionToPrintInfo(o);
  // A cut-sheet job gives media kind 2 at offset 368, the value the resource selection tests treat
  // as film; the garment job in EveryByte gives 0.
  EXPECT_EQ(rawAt<uint32_t>(&info, 368), 2u);
  EXPECT_EQ(rawAt<uint32_t>(&info, 4), 0u);
  o.finishing = 1;
  info = QVR7m_OptionToPrintInfo(o);
  // Finishing 1 maps to sub-mode 3, just as finishing 2 does.
  EXPECT_EQ(rawAt<uint32_t>(&info, 4), 3u);
  // Offset 360 carries the finishing value itself: 1 here, 2 for fullJob.
  EXPECT_EQ(rawAt<uint32_t>(&info, 360), 1u);
}

class OutputInfoTest : public DriverFolderTest {};

uint32_t outputWord(int toFile, const _QVR7M_OPTION& o, std::size_t offset) {
  const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(toFile, o);
  return rawAt<uint32_t>(&info, offset);
}

TEST_F(OutputInfoTest, EveryByteBeforeTheEnvironment) {
  const _QVR7M_OPTION o = fullJob();
  // toFile 1 with transMode 2 makes the preview word at offset 16 equal to 1.
  const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(1, o);
  // 1804 bytes are checked because the environment block starts at offset 1804 (see
  // EnvironmentOriginAndVersionWords).
  std::array<uint8_t, 1804> expected{};
  put32(expected, 0, 3);  // 12HQ: 1200 x 1200 in high quality
  put32(expected, 4, 3);
  expected[8] = 1;
  put32(expected, 16, 1);  // to a file
  expected[20] = 1;
  expected[24] = 1;
  expected[25] = 1;
  put32(expected, 28, 1);  // material black
  put32(expected, 36, 6);
  put32(expected, 40, 6);
  expected[44] = 1;
  put32(expected, 48, 30);
  put32(expected, 52, 4);
  put32(expected, 56, 13);  // white 4 (divide: index 0) + colour 8 + finishing 1
  put32(expected, 60, 5);
  put32(expected, 76, 525);  // 400 + 25 x 5
  put32(expected, 80, 3);
  put32(expected, 84, 4);  // multiple pass, divide, 12HQ
  expected[92] = 1;
  expected[93] = 1;
  expected[95] = 0;
  put32(expected, 96, 5);
  put32(expected, 100, 2);
  put32(expected, 104, 100);
  put32(expected, 108, 100);
  put32(expected, 112, 425);  // enhance min(5, 3) - 2 = 1
  expected[116] = 1;
  put32(expected, 120, 0x00C0FFEE);
  put32(expected, 124, 18);
  put32(expected, 128, 21);
  put32(expected, 132, 22);
  put32(expected, 136, 23);
  put32(expected, 144, 40);
  expected[148] = 1;
  put32(expected, 152, 30);
  put32(expected, 156, static_cast<uint32_t>(-1));
  put32(expected, 160, 2);
  put32(expected, 164, static_cast<uint32_t>(-3));
  put32(expected, 168, 4);
  put32(expected, 184, 3);
  put32(expected, 968, 180);
  put32(expected, 988, 1);
  put32(expected, 996, 2);
  // The transform path field starts at offset 1000 and is 260 bytes long, ending at 1260.
  std::memcpy(expected.data() + 1000, "/tmp/job.trans", 14);
  std::array<uint8_t, 1804> actual;
  std::memcpy(actual.data(), &info, actual.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "offset " << i;
}

TEST_F(OutputInfoTest, ResolutionCodes) {
  struct Case {
    uint8_t index;
    uint32_t h, v;
    uint8_t hq;
  };
  // Index 1 gives codes 3/3, 2 gives 3/4, 3 gives 3/0 and 4 gives 3/3 with the high-quality byte
  // set; 0 and the out-of-table 9 give all zeros.
  for (const Case c :
       {Case{0, 0, 0, 0}, Case{1, 3, 3, 0}, Case{2, 3, 4, 0}, Case{3, 3, 0, 0}, Case{4, 3, 3, 1}, Case{9, 0, 0, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.index));
    _QVR7M_OPTION o = garmentJob();
    o.resolution = c.index;
    const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(0, o);
    EXPECT_EQ(rawAt<uint32_t>(&info, 0), c.h);
    EXPECT_EQ(rawAt<uint32_t>(&info, 4), c.v);
    EXPECT_EQ(rawAt<uint8_t>(&info, 8), c.hq);
  }
}

TEST_F(OutputInfoTest, PreviewMode) {
  _QVR7M_OPTION o = garmentJob();
  // toFile 0 gives 2 and a nonzero toFile gives 1, unless transMode is 1, in which case it gives
  // 0.
  EXPECT_EQ(outputWord(0, o, 16), 2u);
  EXPECT_EQ(outputWord(5, o, 16), 1u);
  o.transMode = 1;
  EXPECT_EQ(outputWord(1, o, 16), 0u);
  o.transMode = 2;
  EXPECT_EQ(outputWord(1, o, 16), 1u);
}

TEST_F(OutputInfoTest, PassMode) {
  struct Case {
    const char* name;
    uint8_t inkMode, multiplePass, pause, divide, resolution;
    uint32_t mode;
  };
  // Pass mode 4 when white is printed in a single pass, with a pause, or divided at 1212 or 12HQ;
  // otherwise 2, as with colour only or a divide at 1209.
  const Case cases[] = {
      {"colour only", 0, 1, 1, 1, 1, 2},
      {"white, single pass", 2, 0, 0, 0, 1, 4},
      {"white, multiple pass with pause", 1, 1, 1, 0, 1, 4},
      {"white, multiple pass", 2, 1, 0, 0, 1, 2},
      {"white, multiple pass, divide at 1212", 2, 1, 0, 1, 1, 4},
      {"white, multiple pass, divide at 12HQ", 2, 1, 0, 1, 4, 4},
      {"white, multiple pass, divide at 1209", 2, 1, 0, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _QVR7M_OPTION o = garmentJob();
    o.inkMode = c.inkMode;
    o.multiplePass = c.multiplePass;
    o.pause = c.pause;
    o.divide = c.divide;
    o.resolution = c.resolution;
    EXPECT_EQ(outputWord(0, o, 84), c.mode);
  }
}

// The mask percent follows the mask level whatever the ink mode; a level
// outside the table gives 0.
TEST_F(OutputInfoTest, MaskPercentAndWhiteLayering) {
  // Mask level 0 maps to 20 percent, 1 to 0, and 2 to 5 to 10 through 40; levels 6 and 255 fall
  // outside the table and give 0.
  const uint32_t percent[] = {20, 0, 10, 20, 30, 40, 0, 0};
  const uint8_t levels[] = {0, 1, 2, 3, 4, 5, 6, 255};
  for (uint8_t ink = 0; ink < 4; ++ink) {
    for (std::size_t i = 0; i < std::size(levels); ++i) {
      SCOPED_TRACE(testing::Message() << "ink " << int(ink) << " mask " << int(levels[i]));
      _QVR7M_OPTION o = garmentJob();
      o.inkMode = ink;
      o.mask = levels[i];
      const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(0, o);
      EXPECT_EQ(rawAt<uint32_t>(&info, 48), percent[i]);
      // Offset 52 always echoes the raw mask level, even when the percent comes out 0.
      EXPECT_EQ(rawAt<uint32_t>(&info, 52), levels[i]);
    }
  }
  struct Case {
    uint8_t inkMode, materialBlack;
    uint8_t used;
    uint32_t layering, passMode;
  };
  // White is used for ink modes 1 and 2. Layering is 3 for white only or no white, 1 for white
  // with colour and material black, and 2 for white with colour without it, matching the layering
  // values the resource selection reads.
  for (const Case c :
       {Case{0, 1, 0, 3, 2}, Case{1, 1, 1, 3, 4}, Case{2, 1, 1, 1, 4}, Case{2, 0, 1, 2, 4}, Case{3, 0, 0, 3, 2}}) {
    SCOPED_TRACE(testing::Message() << "ink " << int(c.inkMode) << " black " << int(c.materialBlack));
    _QVR7M_OPTION o = garmentJob();
    o.inkMode = c.inkMode;
    o.materialBlack = c.materialBlack;
    const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(0, o);
    EXPECT_EQ(rawAt<uint8_t>(&info, 24), c.used);
    EXPECT_EQ(rawAt<uint32_t>(&info, 28), c.layering);
    EXPECT_EQ(rawAt<uint32_t>(&info, 84), c.passMode);
  }
}

TEST_F(OutputInfoTest, CutSheetFlagsAndFullTransPath) {
  _QVR7M_OPTION o = cutSheetJob();
  const std::string path(260, 'p');
  setText(o.transPath, path);
  o.reserved1 = 0x0102;  // the byte after the path: must not leak
  const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(0, o);
  // A cut-sheet job sets byte 95, which a garment job leaves at 0.
  EXPECT_EQ(rawAt<uint8_t>(&info, 95), 1);
  EXPECT_EQ(rawAt<uint32_t>(&info, 76), 150u);  // 25 x (5 + 1)
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&info) + 1000, path.data(), 260), 0);
  // 1000 + 260 = 1260: the first byte past the path must be zero and not part of reserved1.
  EXPECT_EQ(rawAt<uint8_t>(&info, 1260), 0);
}

TEST_F(OutputInfoTest, SecondWhitenessIsNeverBelowZeroEnhance) {
  _QVR7M_OPTION o = garmentJob();
  o.whiteEnhance = 1;
  o.antiBlur = 3;  // unchecked: above the enhance
  const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(0, o);
  // 400 is the floor: min(1, 3) - 3 = -2 is clamped to 0, whereas fullJob's term of 1 gives 425.
  EXPECT_EQ(rawAt<uint32_t>(&info, 112), 400u);
}

TEST_F(OutputInfoTest, EnvironmentOriginAndVersionWords) {
  struct Case {
    const char* name;
    uint32_t reserved1, reserved2;
    uint8_t origin;
    uint32_t words[3];
  };
  // Both version words are looked up at run time, so the rows hold no fixed version numbers.
  const uint32_t own = GetBundleVersion();
  const uint32_t lib = GetDylibVersion(QVR7M_MODEL_BIT);
  // In these rows reserved1 values 0x7, 0x20003 and 0x3 report origins 7, 3 and 3, and 0x30000 is
  // reported as 4. For origin 3 the words are {own, 0, reserved2}, with 0xFFFFFFFF replaced by
  // own. For the others they are {reserved2, lib, 0}.
  const Case cases[] = {
      {"not given: library job", 0x30000, 0x01020304, 4, {0x01020304, lib, 0}},
      {"outside client origin", 0x7, 0x05060708, 7, {0x05060708, lib, 0}},
      {"print-system job of the filter", 0x20003, 0xFFFFFFFF, 3, {own, 0, own}},
      {"filter origin with a client version", 0x3, 0x01020304, 3, {own, 0, 0x01020304}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _QVR7M_OPTION o = garmentJob();
    o.reserved1 = c.reserved1;
    o.reserved2 = c.reserved2;
    const OUTPUT_INFO info = QVR7m_OptionToOutputInfo(0, o);
    EXPECT_EQ(rawAt<uint8_t>(&info, 1804), c.origin);
    // The three bytes after the origin byte must be zero, before the three version words at 1808.
    EXPECT_EQ(rawAt<uint8_t>(&info, 1805) | rawAt<uint8_t>(&info, 1806) | rawAt<uint8_t>(&info, 1807), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rawAt<uint32_t>(&info, 1808 + 4 * i), c.words[i]) << "word " << i;
  }
}

TEST(PrintSubModeTest, Predicates) {
  struct Case {
    PRINT_SUBMODE m;
    bool sub, spFl, special, fluor, finishing;
  };
  // Sub-mode 1 is special, 2 fluorescent, 3 finishing and 4 special with finishing. Every nonzero
  // mode is a sub mode, and the SpFl predicate holds for 1, 2 and 4.
  for (const Case c : {Case{0, false, false, false, false, false}, Case{1, true, true, true, false, false},
                       Case{2, true, true, false, true, false}, Case{3, true, false, false, false, true},
                       Case{4, true, true, true, false, true}}) {
    SCOPED_TRACE(c.m);
    EXPECT_EQ(IsSubPrintMode(c.m), c.sub);
    EXPECT_EQ(IsSpFlPrintMode(c.m), c.spFl);
    EXPECT_EQ(IsSpecialPrintMode(c.m), c.special);
    EXPECT_EQ(IsFluorPrintMode(c.m), c.fluor);
    EXPECT_EQ(IsFinishingPrintMode(c.m), c.finishing);
  }
}

}  // namespace
}  // namespace qvr::test
