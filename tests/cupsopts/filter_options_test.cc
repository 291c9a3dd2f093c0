// Job options into the job option record: the job's own options first, the
// queue's PPD defaults behind them.
#include "cupsopts/filter_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qvr::filter {
namespace {

const std::string kPpd = std::string(QVR7M_SOURCE_DIR) + "/resources/qvr7m.ppd";

struct Filled {
  _QVR7M_OPTION record;
  bool raster;
};

// The record is zeroed before filling, so fields fillOptionRecord leaves alone read 0. With
// withPpd false no PPD is opened and only the job's options count. The result pairs the record
// with fillOptionRecord's return value.
Filled fill(const char* jobOptions, bool withPpd = true, const char* copies = "1", const char* title = "t") {
  OptionLookup lookup(jobOptions, withPpd ? openPpd(kPpd.c_str()) : nullptr);
  Filled f;
  std::memset(&f.record, 0, sizeof f.record);
  f.raster = fillOptionRecord(lookup, title, copies, &f.record);
  return f;
}

TEST(FilterOptions, PpdDefaultsPassTheOptionCheck) {
  ASSERT_TRUE(openPpd(kPpd.c_str()));
  const Filled f = fill("");
  EXPECT_TRUE(f.raster);
  EXPECT_EQ(f.record.resolution, 1);
  EXPECT_EQ(f.record.pageSize, 1);  // 16x18
  EXPECT_EQ(f.record.platenHeightGiven, 0);
  // Unary plus promotes the field, so a narrow integer type prints as a number on failure.
  EXPECT_EQ(+f.record.reserved1, 3u);
  EXPECT_EQ(+f.record.reserved2, 0xFFFFFFFFu);
  EXPECT_EQ(QVR7m_CheckOption(0, f.record), 0);
}

// Every choice of the ink, platen and method options passes with the other
// defaults; resolutions are bounded by the ink mode, as the check says.
TEST(FilterOptions, PpdChoicesPassWithTheDefaults) {
  for (const char* options :
       {"ZeInk=ColorOnly", "ZeInk=WhiteOnly", "ZeInk=BlackOnly", "ZePlatenHeight=H", "PageSize=7x8", "PageSize=24x24",
        "PageSize=18x22", "PageSize=14x16", "PageSize=10x12", "ZeResolution=1209dpi ZeHighlight=3",
        "ZeResolution=1206dpi ZeHighlight=1", "ZeResolution=12HQdpi", "ZePrintMethod=CutSheet ZeResolution=12HQdpi",
        "ZeTransparent=16777215", "ZeWEnhance=4 ZeAntiblur=3", "ZeHighlight=9", "ZeChoke=10 ZeMinWhite=6"}) {
    EXPECT_EQ(QVR7m_CheckOption(0, fill(options).record), 0) << options;
  }
}

TEST(FilterOptions, ReadingsOfTheKeywords) {
  const Filled f = fill(
      "ZeInk=WhiteOnly ZePlatenHeight=C ZeWEnhance=1.5 ZeTransparent=255 ZeEcoMode=yes ZeDivide=off "
      "ZePause=NO ZeMaterialBlack= ZeCyanBalance=-5 ZeHighlight=300 ZeFinishing=2x ZeSaturation=abc",
      true, "-3");
  // The copy argument "-3" is held to 999, as copiesFromArgument does for any negative count.
  EXPECT_EQ(+f.record.copies, 999u);
  EXPECT_EQ(f.record.inkMode, 1);
  EXPECT_EQ(f.record.platenHeightGiven, 1);
  EXPECT_EQ(f.record.platenHeight, 2);
  // A white enhance of 1.5 is stored as 3.
  EXPECT_EQ(f.record.whiteEnhance, 3);
  EXPECT_EQ(f.record.transparentOn, 1);
  EXPECT_EQ(+f.record.transparentColor, 255u);
  EXPECT_EQ(f.record.ecoMode, 1);
  EXPECT_EQ(f.record.divide, 0);
  EXPECT_EQ(f.record.pause, 0);
  EXPECT_EQ(f.record.materialBlack, 1);  // the empty text is true
  EXPECT_EQ(+f.record.cyanBalance, -5);
  // Only the low byte is kept: 300 & 0xFF is 44.
  EXPECT_EQ(f.record.highlight, 300 & 0xFF);
  // "2x" reads its leading digits as 2, and "abc" below reads as 0.
  EXPECT_EQ(f.record.finishing, 2);
  EXPECT_EQ(f.record.saturation, 0);
}

TEST(FilterOptions, AbsentAndUnmatchedChoices) {
  // No PPD: absent keywords.
  Filled f = fill("", false, "1");
  // Without a PPD and with no job option, absent keywords read 255, while the resolution still
  // reads 1.
  EXPECT_EQ(f.record.pageSize, 255);
  EXPECT_EQ(f.record.inkMode, 255);
  EXPECT_EQ(f.record.resolution, 1);
  EXPECT_TRUE(f.raster);
  f = fill("PageSize=16x18 ZeInk=white ZeResolution=600dpi", false, "1");
  // The lowercase "white" matches no choice and reads 254, unlike an absent 255. The unmatched
  // resolution still reads 1, and the check refuses the record with -1106.
  EXPECT_EQ(f.record.inkMode, 254);
  EXPECT_EQ(f.record.resolution, 1);
  EXPECT_EQ(QVR7m_CheckOption(0, f.record), -1106);
  // The PPD's "None" is the empty text: no platen height given.
  EXPECT_EQ(fill("ZePlatenHeight=Z").record.platenHeightGiven, 0);
  // A copy count of "0" stays 0, and the check refuses it with -1102.
  EXPECT_EQ(+fill("", true, "0").record.copies, 0u);
  EXPECT_EQ(QVR7m_CheckOption(0, fill("", true, "0").record), -1102);
}

TEST(FilterOptions, ApiResolutionsAreSpoolJobs) {
  // An "api" resolution makes fillOptionRecord return false. The reserved value "-1" wraps to
  // 0xFFFFFFFF.
  const Filled f = fill("ZeResolution=12HQapi ZeReserved1=131072 ZeReserved2=-1 ZeJobID=42");
  EXPECT_FALSE(f.raster);
  EXPECT_EQ(f.record.resolution, 4);
  EXPECT_EQ(+f.record.reserved1, 0x20000u);
  EXPECT_EQ(+f.record.reserved2, 0xFFFFFFFFu);
  EXPECT_TRUE(fill("ZeResolution=0606dpi").raster);
}

TEST(FilterOptions, JobNameIsCutAtACharacterBoundary) {
  struct Case {
    std::string title;
    std::size_t kept;
  } cases[] = {
      {"short", 5},
      {std::string(128, 'a'), 128},
      {std::string(200, 'a'), 128},
      {std::string(127, 'a') + "\xC3\xA9", 127},  // a two-byte character across the end
      {std::string(126, 'a') + "\xC3\xA9", 128},  // fits exactly
      {std::string(126, 'a') + "\xE2\x82\xAC"
                               "b",
       126},  // a three-byte character across the end
  };
  for (const auto& c : cases) {
    // A full field carries no terminator, so its length is read with strnlen bounded by the
    // field's 128 bytes.
    char field[128];
    copyJobName(c.title.c_str(), field);
    EXPECT_EQ(std::string(field, strnlen(field, sizeof field)), c.title.substr(0, c.kept)) << c.title.size();
  }
}

TEST(FilterOptions, Copies) {
  // Counts above 999, negative counts and overflowing counts are all held to 999; text with no
  // number gives 0.
  EXPECT_EQ(copiesFromArgument("3"), 3u);
  EXPECT_EQ(copiesFromArgument("1000"), 999u);
  EXPECT_EQ(copiesFromArgument("-1"), 999u);
  EXPECT_EQ(copiesFromArgument("99999999999999999999"), 999u);
  EXPECT_EQ(copiesFromArgument("x"), 0u);
}

}  // namespace
}  // namespace qvr::filter
