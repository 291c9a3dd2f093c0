// The validity check of the job option record: every rule in its order,
// the SetupMode and relax exceptions, and the trans-file header.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pipeline/option_fixture.h"
#include "qvr7m_option.h"

namespace qvr::test {
namespace {

using Mutation = std::function<void(_QVR7M_OPTION&)>;

// Each case pairs a base record maker and one mutation with the code QVR7m_CheckOption must
// return.
struct CheckCase {
  const char* name;
  _QVR7M_OPTION (*base)();
  Mutation mutate;
  int expected;
};

// A trans-file header as the writer makes it for a 1212 job on page size 1.
std::string transHeader(uint8_t resolution = 1, uint8_t pageSize = 1) {
  // The header is 16 bytes long: two '#' bytes, four zeros, 0x08 at offset 7, two zeros, the
  // resolution at offset 10, the page size at offset 11 and four trailing zeros.
  std::string h("\x23\x23\x00\x00\x00\x00\x00\x08", 8);
  h += std::string(2, '\0');
  h += static_cast<char>(resolution);
  h += static_cast<char>(pageSize);
  h += std::string(4, '\0');
  return h;
}

// A path of exactly `width` bytes naming the same file: POSIX folds the
// repeated leading slashes.
std::string padToWidth(const std::string& path, std::size_t width) {
  // width must not be less than path.size(). For example, a 40-byte path padded to 260 gets 220
  // leading slashes.
  return std::string(width - path.size(), '/') + path;
}

class OptionCheckTest : public DriverFolderTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first so the folder exists and the override is set before any file
    // is written.
    DriverFolderTest::SetUp();
    dir_ = folder_ + "/out-dir";
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    file_ = folder_ + "/job.zeq7";
    writeFile(file_, "job");
    trans_ = folder_ + "/ok.trans";
    // ok.trans has payload after a valid header. Each other file breaks one rule: short.trans has
    // 15 bytes, magic.trans has 0x01 at byte 2, res.trans has resolution 4 and page.trans has page
    // size 2.
    writeFile(trans_, transHeader() + "payload");
    writeFile(folder_ + "/short.trans", transHeader().substr(0, 15));
    writeFile(folder_ + "/magic.trans", "##\x01" + transHeader().substr(3));
    writeFile(folder_ + "/res.trans", transHeader(4, 1));
    writeFile(folder_ + "/page.trans", transHeader(1, 2));
  }

  Mutation transFile(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    // The path is captured by value, so the returned lambda stays valid after this call returns.
    return [path](_QVR7M_OPTION& o) {
      o.transMode = 2;
      setText(o.transPath, path);
    };
  }

  void runCases(const std::vector<CheckCase>& cases, int relax = 0) {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(c.name);
      _QVR7M_OPTION o = c.base();
      c.mutate(o);
      // The copy lets the memcmp below prove that the check leaves the record byte for byte
      // unchanged.
      const _QVR7M_OPTION before = o;
      EXPECT_EQ(QVR7m_CheckOption(relax, o), c.expected);
      EXPECT_EQ(std::memcmp(&before, &o, sizeof o), 0);
    }
  }

  std::string dir_, file_, trans_;
};

TEST_F(OptionCheckTest, BaseRecordsPass) {
  EXPECT_EQ(QVR7m_CheckOption(0, garmentJob()), 0);
  EXPECT_EQ(QVR7m_CheckOption(0, cutSheetJob()), 0);
}

// One mutation per rule, in the order the rules run; each trips its own rule
// while every earlier rule still passes.
TEST_F(OptionCheckTest, EveryRuleInOrder) {
  const auto g = garmentJob;
  const auto s = cutSheetJob;
  runCases({
      {"1 output path is a directory", g, [&](auto& o) { setText(o.outputPath, dir_); }, -1101},
      {"1 directory path filling the field", g, [&](auto& o) { setText(o.outputPath, padToWidth(dir_, 260)); }, -1101},
      {"2 copies 0", g, [](auto& o) { o.copies = 0; }, -1102},
      {"2 copies 1000", g, [](auto& o) { o.copies = 1000; }, -1102},
      {"3 roll", g, [](auto& o) { o.printMethod = 1; }, -1148},
      {"3 method 3", g, [](auto& o) { o.printMethod = 3; }, -1148},
      {"4 page size 0", g, [](auto& o) { o.pageSize = 0; }, -1105},
      {"4 page size 7", g, [](auto& o) { o.pageSize = 7; }, -1105},
      {"5 platen height 8", g,
       [](auto& o) {
         // Height 8 fails only when platenHeightGiven is set. The accepted cases show the same
         // height passing without the flag, and 18 passing on a cut sheet.
         o.platenHeightGiven = 1;
         o.platenHeight = 8;
       },
       -1139},
      {"6 garment ink mode 4", g, [](auto& o) { o.inkMode = 4; }, -1106},
      {"6 cut sheet colour only", s, [](auto& o) { o.inkMode = 0; }, -1106},
      {"6 cut sheet black only", s, [](auto& o) { o.inkMode = 3; }, -1106},
      {"7 garment 0606", g,
       [](auto& o) {
         // Garment 0606 fails here with relax 0 and no SetupMode. Relax 1 or SetupMode bit 0 lets
         // it through.
         o.resolution = 0;
         o.highlight = 1;
       },
       -1107},
      {"7 garment colour 12HQ", g,
       [](auto& o) {
         // 12HQ is refused for colour-only garments but accepted for garments with white.
         o.inkMode = 0;
         o.resolution = 4;
       },
       -1107},
      {"7 garment white resolution 5", g, [](auto& o) { o.resolution = 5; }, -1107},
      {"7 cut sheet 1209", s, [](auto& o) { o.resolution = 2; }, -1107},
      {"8 garment colour volume 0", g,
       [](auto& o) {
         // Volume 0 fails for colour-only and relaxed garments but is accepted for a normal
         // garment with white.
         o.inkMode = 0;
         o.inkVolume = 0;
       },
       -1110},
      {"8 cut sheet volume 11", s, [](auto& o) { o.inkVolume = 11; }, -1110},
      {"8 relaxed garment volume 0", g,
       [](auto& o) {
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         o.inkVolume = 0;
       },
       -1110},
      {"9 garment colour double print 4", g,
       [](auto& o) {
         // Double print 4 fails for colour-only and relaxed garments, while a normal garment with
         // white and a cut sheet accept 7.
         o.inkMode = 0;
         o.doublePrint = 4;
       },
       -1111},
      {"9 relaxed garment double print 4", g,
       [](auto& o) {
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         o.doublePrint = 4;
       },
       -1111},
      {"10 highlight 0", g, [](auto& o) { o.highlight = 0; }, -1108},
      {"10 highlight 10 at 1212", g, [](auto& o) { o.highlight = 10; }, -1108},
      {"10 highlight 14 with divide", g,
       [](auto& o) {
         // Divide raises the highlight limit: 13 is accepted with divide, and 14 still fails.
         o.divide = 1;
         o.highlight = 14;
       },
       -1108},
      {"10 white-only 1206 highlight 2", g,
       [](auto& o) {
         // White-only at 1206 refuses highlight 2, while white and colour at 1206 accepts
         // highlight 1.
         o.inkMode = 1;
         o.resolution = 3;
         o.highlight = 2;
       },
       -1108},
      {"10 cut sheet 12HQ highlight 14", s,
       [](auto& o) {
         o.resolution = 4;
         o.highlight = 14;
       },
       -1108},
      {"11 mask 0", g, [](auto& o) { o.mask = 0; }, -1109},
      {"11 mask 6", g, [](auto& o) { o.mask = 6; }, -1109},
      {"12 pause span 61", g,
       [](auto& o) {
         // A span of 61 fails once pause is on, and the divide span behaves the same way.
         o.pause = 1;
         o.pauseSpan = 61;
       },
       -1135},
      {"13 divide span 61", g,
       [](auto& o) {
         o.divide = 1;
         o.divideSpan = 61;
       },
       -1137},
      {"14 tolerance 51", g,
       [](auto& o) {
         // Tolerance is checked with transparentOn set, and 51 is over the limit.
         o.transparentOn = 1;
         o.tolerance = 51;
       },
       -1116},
      {"15 minimum white 0", g, [](auto& o) { o.minWhite = 0; }, -1117},
      {"15 garment minimum white 7", g, [](auto& o) { o.minWhite = 7; }, -1117},
      {"15 white-only minimum white 7", g,
       [](auto& o) {
         // Minimum white 7 fails in each of the three garment ink modes tried, and a cut sheet
         // already fails at 3.
         o.inkMode = 1;
         o.minWhite = 7;
       },
       -1117},
      {"15 colour-only minimum white 7", g,
       [](auto& o) {
         o.inkMode = 0;
         o.minWhite = 7;
       },
       -1117},
      {"15 cut sheet minimum white 3", s, [](auto& o) { o.minWhite = 3; }, -1117},
      {"16 choke 11", g, [](auto& o) { o.choke = 11; }, -1118},
      {"16 wide choke 3", g,
       [](auto& o) {
         // With the wide-choke flag, choke 3 and 15 fail while 14 passes. Without the flag, 11
         // already fails.
         o.reserved1 = QVR7M_RESERVED1_WIDE_CHOKE;
         o.choke = 3;
       },
       -1118},
      {"16 wide choke 15", g,
       [](auto& o) {
         o.reserved1 = QVR7M_RESERVED1_WIDE_CHOKE;
         o.choke = 15;
       },
       -1118},
      {"17 saturation 41", g, [](auto& o) { o.saturation = 41; }, -1120},
      {"18 brightness 41", g, [](auto& o) { o.brightness = 41; }, -1121},
      {"19 contrast 41", g, [](auto& o) { o.contrast = 41; }, -1122},
      {"20 cyan 6", g, [](auto& o) { o.cyanBalance = 6; }, -1123},
      {"20 colour-only cyan -6", g,
       [](auto& o) {
         // The cyan range of ±5 is still checked for colour-only jobs.
         o.inkMode = 0;
         o.cyanBalance = -6;
       },
       -1123},
      {"21 magenta -6", g, [](auto& o) { o.magentaBalance = -6; }, -1124},
      {"22 yellow 6", g, [](auto& o) { o.yellowBalance = 6; }, -1125},
      {"23 black 6", g, [](auto& o) { o.blackBalance = 6; }, -1133},
      {"23 black-only black -6", g,
       [](auto& o) {
         // Black-only jobs still check the black balance, while their colour balances go
         // unchecked.
         o.inkMode = 3;
         o.blackBalance = -6;
       },
       -1133},
      {"24 enhance above 2 x (9 - 5)", g, [](auto& o) { o.whiteEnhance = 9; }, -1147},
      {"24 cut sheet highlight 8 enhance 3", s,
       [](auto& o) {
         // For cut sheets, highlight 8 allows enhance 2 but not 3, and highlight 12 allows 24 but
         // not 25.
         o.highlight = 8;
         o.whiteEnhance = 3;
       },
       -1147},
      {"24 cut sheet highlight 12 enhance 25", s,
       [](auto& o) {
         o.highlight = 12;
         o.whiteEnhance = 25;
       },
       -1147},
      {"25 anti-blur above enhance", g,
       [](auto& o) {
         // Anti-blur may exceed neither the enhance value nor 3. Enhance 8 with anti-blur 3
         // passes.
         o.whiteEnhance = 2;
         o.antiBlur = 3;
       },
       -1149},
      {"25 anti-blur above 3", g,
       [](auto& o) {
         o.whiteEnhance = 8;
         o.antiBlur = 4;
       },
       -1149},
      {"26 finishing 4", g, [](auto& o) { o.finishing = 4; }, -1150},
      {"27 trans mode 3", g, [](auto& o) { o.transMode = 3; }, -1127},
      {"28 trans file missing", g, transFile("missing.trans"), -1128},
      {"29 trans header short", g, transFile("short.trans"), -1129},
      {"30 trans magic", g, transFile("magic.trans"), -1130},
      {"31 trans resolution", g, transFile("res.trans"), -1131},
      {"32 trans page size", g, transFile("page.trans"), -1132},
  });
}

// Values the rules let through, including fields that are only checked for
// some ink modes and rules that the normalisation makes up for later.
TEST_F(OptionCheckTest, AcceptedRecords) {
  const auto g = garmentJob;
  const auto s = cutSheetJob;
  runCases({
      {"output path of a regular file", g, [&](auto& o) { setText(o.outputPath, file_); }, 0},
      {"output path not yet existing", g, [&](auto& o) { setText(o.outputPath, folder_ + "/new.zeq7"); }, 0},
      {"platen height 8 not given", g, [](auto& o) { o.platenHeight = 8; }, 0},
      {"cut sheet platen height 18", s,
       [](auto& o) {
         // The same height of 8 that fails a garment with the flag set passes on a cut sheet as
         // 18.
         o.platenHeightGiven = 1;
         o.platenHeight = 18;
       },
       0},
      {"garment 12HQ with white", g, [](auto& o) { o.resolution = 4; }, 0},
      {"garment 1206 white highlight 1", g,
       [](auto& o) {
         o.resolution = 3;
         o.highlight = 1;
       },
       0},
      {"garment white volume 0 double print 7", g,
       [](auto& o) {
         o.inkVolume = 0;
         o.doublePrint = 7;
       },
       0},
      {"cut sheet white double print 7", s, [](auto& o) { o.doublePrint = 7; }, 0},
      {"highlight 13 with divide", g,
       [](auto& o) {
         o.divide = 1;
         o.highlight = 13;
       },
       0},
      {"cut sheet highlight 12 enhance 24", s,
       [](auto& o) {
         o.highlight = 12;
         o.whiteEnhance = 24;
       },
       0},
      {"cut sheet highlight 8 enhance 2", s,
       [](auto& o) {
         o.highlight = 8;
         o.whiteEnhance = 2;
       },
       0},
      {"relaxed garment highlight 13 enhance 0", g,
       [](auto& o) {
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         o.highlight = 13;
       },
       0},
      {"wide choke 14", g,
       [](auto& o) {
         o.reserved1 = QVR7M_RESERVED1_WIDE_CHOKE;
         o.choke = 14;
       },
       0},
      {"white only: balances and mask of colour jobs unchecked", g,
       [](auto& o) {
         // White-only jobs skip the balances, choke and minimum white, so values far outside those
         // ranges still return 0.
         o.inkMode = 1;
         o.cyanBalance = o.magentaBalance = o.yellowBalance = o.blackBalance = 9;
         o.choke = 99;
         o.minWhite = 0;
       },
       0},
      {"black only: colour balances and white fields unchecked", g,
       [](auto& o) {
         // Black-only jobs skip the colour balances, highlight, mask and the resolution rule that
         // refuses 1206 for white.
         o.inkMode = 3;
         o.cyanBalance = o.magentaBalance = o.yellowBalance = -9;
         o.highlight = 0;
         o.mask = 0;
         o.resolution = 3;
       },
       0},
      {"anti-blur 3 with enhance 8", g,
       [](auto& o) {
         o.whiteEnhance = 8;
         o.antiBlur = 3;
       },
       0},
      {"trans file", g, transFile("ok.trans"), 0},
      {"trans path filling the field", g,
       [&](auto& o) {
         // A trans path padded to fill the whole 260-byte field must still be found and its header
         // read.
         o.transMode = 2;
         setText(o.transPath, padToWidth(trans_, 260));
       },
       0},
      {"trans mode 1 reads no file", g, [](auto& o) { o.transMode = 1; }, 0},
  });
}

TEST_F(OptionCheckTest, AllZeroRecord) {
  _QVR7M_OPTION o{};
  // Copies are checked before page size, so a zeroed record reports -1102. Setting copies to 1
  // moves the first failure on to page size.
  EXPECT_EQ(QVR7m_CheckOption(0, o), -1102);
  o.copies = 1;
  EXPECT_EQ(QVR7m_CheckOption(0, o), -1105);
}

TEST_F(OptionCheckTest, RollJobFailsWhateverElseItHolds) {
  _QVR7M_OPTION o = garmentJob();
  o.printMethod = 1;
  // The roll rule runs before the ink mode, resolution and saturation rules, so -1148 wins even
  // with relax set.
  o.inkMode = 9;
  o.resolution = 9;
  o.saturation = 99;
  EXPECT_EQ(QVR7m_CheckOption(1, o), -1148);
}

_QVR7M_OPTION garment0606() {
  _QVR7M_OPTION o = garmentJob();
  o.resolution = 0;
  o.highlight = 1;
  return o;
}

_QVR7M_OPTION minWhite0() {
  _QVR7M_OPTION o = garmentJob();
  o.minWhite = 0;
  return o;
}

// The relax flag and the model's SetupMode bits 0 and 1 each lift one rule.
TEST_F(OptionCheckTest, RelaxFlagLiftsTheTwoRestrictions) {
  EXPECT_EQ(QVR7m_CheckOption(1, garment0606()), 0);
  // Relax 1 lets 0606 through and relax -1 lets minimum white 0 through. Minimum white 7 still
  // fails with relax 1, so relax lifts only the lower bound.
  EXPECT_EQ(QVR7m_CheckOption(-1, minWhite0()), 0);
  _QVR7M_OPTION above = garmentJob();
  above.minWhite = 7;
  EXPECT_EQ(QVR7m_CheckOption(1, above), -1117);
}

TEST_F(OptionCheckTest, SetupModeFromThePropertyList) {
  struct Case {
    int setupMode;
    int code0606;
    int codeMinWhite0;
  };
  // Bit 0 of SetupMode lifts the 0606 rule and bit 1 lifts the minimum-white-0 rule. Value 4 sets
  // only bit 2 and lifts neither, and 5 lifts only 0606.
  for (const Case c : {Case{0, -1107, -1117}, Case{1, 0, -1117}, Case{2, -1107, 0}, Case{3, 0, 0},
                       Case{4, -1107, -1117}, Case{5, 0, -1117}}) {
    SCOPED_TRACE(c.setupMode);
    writeSetupMode(c.setupMode);
    EXPECT_EQ(QVR7m_CheckOption(0, garment0606()), c.code0606);
    EXPECT_EQ(QVR7m_CheckOption(0, minWhite0()), c.codeMinWhite0);
  }
}

TEST_F(OptionCheckTest, PropertyListWithoutTheKeyCountsAsZero) {
  writeFile(folder_ + "/QVR7m.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Other</key>"
            "<integer>3</integer></dict></plist>\n");
  // A list whose dict lacks SetupMode gives the same codes as SetupMode 0, even though it holds
  // another integer 3.
  EXPECT_EQ(QVR7m_CheckOption(0, garment0606()), -1107);
  EXPECT_EQ(QVR7m_CheckOption(0, minWhite0()), -1117);
}

}  // namespace
}  // namespace qvr::test
