// The job-setting texts: formats, "-" where a setting does not apply, and
// texts bounded by their fields. The reader's public fields are set directly.
#include "viewer/zep_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "library/jobfile/job_files_fixture.h"
#include "viewer/viewer_strings.h"

namespace {

using qvr::viewer::text;
using qvr::viewer::ZepString;

// A job that was never loaded: every field at the reader's default.
struct Job {
  // The path does not exist and the job is never loaded, so every field keeps the reader's
  // default; the cases below change only the fields they name.
  ZepString job{"/nonexistent/job.zeq7"};
  // Binds to this Job's own reader, so a Job is used where it is made; a copy's f would still name
  // the original's reader.
  CZepFile& f = job.zep();
};

// Bits of mInkFlags that the cases combine; the CMYK case adds 0x40 without a name.
constexpr int kWhite = 0x01;
constexpr int kColour = 0x10;

// name labels a failing case, set changes a fresh default reader, and op is a const ZepString
// member that returns the text.
struct TextCase {
  const char* name;
  std::function<void(CZepFile&)> set;
  std::string (ZepString::*op)() const;
  std::string expected;
};

TEST(ZepString, TextsFollowTheirFormatsAndConditions) {
  const std::string off = text("IDS_EDIT_OFF");
  const std::string on = text("IDS_EDIT_ON");
  // Cases with an empty set lambda show the defaults, such as garment printing and an unspecified
  // height. Lambdas that set two fields join the assignments with the comma operator.
  const TextCase cases[] = {
      {"height unspecified", [](CZepFile&) {}, &ZepString::PlatenHeight, text("IDS_EDIT_UNSPECIFY")},
      {"reversal", [](CZepFile& f) { f.mPrintMethod = 1; }, &ZepString::PrintMethod, text("IDS_EDIT_METHOD_REVERSAL")},
      {"cut sheet", [](CZepFile& f) { f.mPrintMethod = 2, f.mRollKind = 2; }, &ZepString::PrintMethod,
       text("IDS_EDIT_METHOD_SHEET")},
      {"four rolls", [](CZepFile& f) { f.mRollKind = 2; }, &ZepString::PrintMethod, text("IDS_EDIT_METHOD_ROLL4")},
      {"two rolls", [](CZepFile& f) { f.mRollKind = 1; }, &ZepString::PrintMethod, text("IDS_EDIT_METHOD_ROLL2")},
      {"garment", [](CZepFile&) {}, &ZepString::PrintMethod, text("IDS_EDIT_METHOD_DTG")},
      {"resolution 0", [](CZepFile& f) { f.mResolutionIndex = 0; }, &ZepString::Resolution, text("IDS_EDIT_RES0606")},
      {"resolution 4", [](CZepFile& f) { f.mResolutionIndex = 4; }, &ZepString::Resolution, text("IDS_EDIT_RES1212HQ")},
      {"resolution 5", [](CZepFile& f) { f.mResolutionIndex = 5; }, &ZepString::Resolution, "-"},
      {"eco", [](CZepFile& f) { f.mEco = 1; }, &ZepString::EcoMode, text("IDS_EDIT_ECOON")},
      {"finishing level", [](CZepFile& f) { f.mFinishingLevel = 3; }, &ZepString::FFVolume, "3"},
      {"finishing level on film", [](CZepFile& f) { f.mFinishingLevel = 3, f.mJobWhiteKind = 3; }, &ZepString::FFVolume,
       "-"},
      {"ink set CMYKW", [](CZepFile& f) { f.mInkFlags = kWhite | kColour; }, &ZepString::InkSet,
       text("IDS_EDIT_CMYKW")},
      {"ink set mono", [](CZepFile& f) { f.mInkFlags = kColour, f.mBlackOnly = 2; }, &ZepString::InkSet,
       text("IDS_EDIT_MONO")},
      {"ink set CMYK", [](CZepFile& f) { f.mInkFlags = kColour | 0x40; }, &ZepString::InkSet, text("IDS_EDIT_CMYK")},
      {"ink set white", [](CZepFile& f) { f.mInkFlags = kWhite; }, &ZepString::InkSet, text("IDS_EDIT_WHITE")},
      {"ink version", [](CZepFile& f) { f.mWhiteCommand = 1; }, &ZepString::InkVersion, "W1"},
      {"white enhance 3", [](CZepFile& f) { f.mInkFlags = kWhite | kColour, f.mWhiteEnhance = 3; },
       &ZepString::WhiteEnhance, "1.5"},
      {"white enhance 4", [](CZepFile& f) { f.mInkFlags = kWhite | kColour, f.mWhiteEnhance = 4; },
       &ZepString::WhiteEnhance, "2"},
      {"white enhance without colour", [](CZepFile& f) { f.mInkFlags = kWhite, f.mWhiteEnhance = 4; },
       &ZepString::WhiteEnhance, "-"},
      {"anti-blur", [](CZepFile& f) { f.mWhiteEnhance = 1, f.mAntiBlur = 2; }, &ZepString::Antiblur, "2"},
      {"anti-blur without enhance", [](CZepFile& f) { f.mAntiBlur = 2; }, &ZepString::Antiblur, "-"},
      {"whiteness", [](CZepFile& f) { f.mWhiteness = 120; }, &ZepString::WhiteMax,
       qvr::platform::formatOneInteger(text("IDS_EDIT_MAX"), 120)},
      {"colour volume", [](CZepFile& f) { f.mInkFlags = kColour, f.mInkVolume = 7; }, &ZepString::ColorVolume, "7"},
      {"colour volume of white", [](CZepFile& f) { f.mInkFlags = kWhite, f.mInkVolume = 7; }, &ZepString::ColorVolume,
       "-"},
      {"divide", [](CZepFile& f) { f.mDivide = 1; }, &ZepString::Divide, on},
      {"divide span", [](CZepFile& f) { f.mDivide = 1, f.mDivideSpan = 30; }, &ZepString::DivideSpan, "30"},
      {"pause span off", [](CZepFile& f) { f.mPauseSpan = 30; }, &ZepString::PauseSpan, "-"},
      {"black ink", [](CZepFile& f) { f.mInkFlags = kWhite | kColour; }, &ZepString::BlackInk, on},
      {"black ink off", [](CZepFile& f) { f.mInkFlags = kWhite | kColour, f.mMaterialBlackOff = 1; },
       &ZepString::BlackInk, off},
      {"multiple pass", [](CZepFile& f) { f.mMultiplePass = 2; }, &ZepString::MultiPass, on},
      {"multiple pass 1", [](CZepFile& f) { f.mMultiplePass = 1; }, &ZepString::MultiPass, off},
      {"transparent off", [](CZepFile& f) { f.mTransparentColour = 0xFF; }, &ZepString::Transpaent, off},
      {"transparent red", [](CZepFile& f) { f.mTransparentOn = 1, f.mTransparentColour = 0x0000FF; },
       &ZepString::Transpaent, "R=255, G=0, B=0"},
      {"tolerance off", [](CZepFile& f) { f.mTolerance = 9; }, &ZepString::Toleance, "-"},
      {"minimum white",
       [](CZepFile& f) { f.mInkFlags = kWhite | kColour, f.mMaterialBlackOff = 1, f.mMinimumWhite = 4; },
       &ZepString::WhiteMin, "4"},
      {"minimum white with black", [](CZepFile& f) { f.mInkFlags = kWhite | kColour, f.mMinimumWhite = 4; },
       &ZepString::WhiteMin, "-"},
      {"choke", [](CZepFile& f) { f.mInkFlags = kWhite | kColour, f.mChoke = 2; }, &ZepString::Choke, "2"},
      {"balance", [](CZepFile& f) { f.mCyanBalance = -5; }, &ZepString::CyanBalance, "-5"},
      {"colour ink", [](CZepFile& f) { f.mInkFlags = kColour, f.mColourInk = 1234, f.mSpecialInk = 1; },
       &ZepString::ColorInk, "12.35 cc"},
      {"white ink", [](CZepFile& f) { f.mWhiteInk = 5; }, &ZepString::WhiteInk, "0.05 cc"},
      {"one copy", [](CZepFile& f) { f.mCopies = 1; }, &ZepString::PrintNumber, "1 " + text("IDS_EDIT_PIECE")},
      {"two copies", [](CZepFile& f) { f.mCopies = 2; }, &ZepString::PrintNumber, "2 " + text("IDS_EDIT_PIECES")},
  };
  // Each case gets a fresh Job, so no setting leaks into the next one.
  for (const TextCase& c : cases) {
    Job j;
    c.set(j.f);
    // Calls the member function through the pointer on this case's job.
    EXPECT_EQ((j.job.*c.op)(), c.expected) << c.name;
  }
}

// Heights 0 to 7 read as the print settings name them, 18 has its own label,
// and no other index borrows characters of that label.
TEST(ZepString, PlatenHeightsByIndex) {
  const struct {
    int index;
    const char* expected;
  } cases[] = {{0, " A"}, {3, " D"},           {7, " H"}, {8, "-"},   {12, "-"},
               {17, "-"}, {18, "Thin platen"}, {19, "-"}, {200, "-"}, {-1, "-"}};
  // The same default reader as the unspecified-height case, except that mPlatenHeightGiven makes
  // the index count.
  for (const auto& c : cases) {
    Job j;
    j.f.mPlatenHeightGiven = 1;
    j.f.mPlatenHeightIndex = c.index;
    // Only 0 to 7 and 18 give labels; 8, 17, 19, 200 and -1 all give "-".
    EXPECT_EQ(j.job.PlatenHeight(), c.expected) << "index " << c.index;
  }
}

TEST(ZepString, PrintTimeShowsOnlyTheDecimalsItHas) {
  // GetPrintTime = trunc((q x k + 10 e) x 2.5): k 10, or 12 for plan code
  // 35; e 1 with a finishing level; q the passes less e.
  struct Case {
    int passes;
    int planCode;
    int finishingLevel;
    int hundredths;
    const char* shown;
  } cases[] = {{60, 0, 0, 1500, "15"}, {62, 0, 0, 1550, "15.5"}, {52, 35, 1, 1555, "15.55"}, {0, 0, 0, 0, "0"}};
  for (const Case& c : cases) {
    Job j;
    j.f.mPassCount = c.passes;
    j.f.mWhitePlanCode = c.planCode;
    j.f.mFinishingLevel = c.finishingLevel;
    // Checks the reader's hundredths first, so a formatting fault is not mistaken for a time
    // fault. For example, 52 passes with plan 35 and a finishing level give e 1, q 51 and k 12, so
    // (612 + 10) x 2.5 = 1555.
    ASSERT_EQ(j.f.GetPrintTime(), c.hundredths);
    // The hundredths are shown with trailing zeros dropped: 1500 reads 15, 1550 reads 15.5, and 0
    // reads 0.
    EXPECT_EQ(j.job.PrintTime(), text("IDS_EDIT_TIME") + c.shown);
  }
}

TEST(ZepString, DateAndNamesOfWrittenAndCraftedJobs) {
  namespace craft = qvr::test::craft;
  // A written job carries its date in local time.
  {
    const qvr::test::WrittenJob w = qvr::test::writeJob(qvr::test::makePlan(2));
    ASSERT_EQ(w.result, 0);
    qvr::test::TempFile file(w.bytes);
    ZepString job(file.path());
    ASSERT_GE(job.loadData(), 0);
    // The expected text is built with localtime_r from the job's time, so the check holds in any
    // time zone; its form is day/month/year hours:minutes.
    const std::time_t t = qvr::test::kJobTime;
    std::tm tm{};
    ASSERT_NE(localtime_r(&t, &tm), nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%02d/%02d/%04d %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min);
    EXPECT_EQ(job.Date(), expected);
    EXPECT_EQ(job.JobName(), "Garment front");
    EXPECT_EQ(job.PlatenSize(), "14x16");
  }
  // No driver settings: no date. Names that fill their fields are shown
  // whole; invalid UTF-8 becomes replacement characters.
  std::vector<uint8_t> name(128, 'n');
  name[0] = 0xC3;  // a lead byte without its continuation
  // There is no block of driver settings, so Date has nothing to read. Going by the expectations
  // below, command 0x0022 carries the 128-byte name and 0x0034 the eight-byte platen size.
  const std::vector<uint8_t> bytes = craft::join({
      craft::startBlock(0x10, 1, 1),
      craft::platen(600, 600),
      craft::command(0x0022, name),
      craft::command(0x0034, std::vector<uint8_t>(8, 'p')),
      craft::endBlock(),
  });
  qvr::test::TempFile file(bytes);
  ZepString job(file.path());
  ASSERT_GE(job.loadData(), 0);
  EXPECT_EQ(job.Date(), "-");
  // The lone 0xC3 becomes one three-byte replacement character and the other 127 bytes stay, so
  // the full field is kept with no cut.
  EXPECT_EQ(job.JobName(), "\xEF\xBF\xBD" + std::string(127, 'n'));
  EXPECT_EQ(job.PlatenSize(), std::string(8, 'p'));
}

TEST(ZepString, Utf8CheckKeepsValidTextAndReplacesTheRest) {
  using qvr::viewer::validUtf8;
  // Valid two-byte sequences pass through unchanged.
  EXPECT_EQ(validUtf8("T-shirt \xC3\xA9t\xC3\xA9"), "T-shirt \xC3\xA9t\xC3\xA9");
  // Each byte of an invalid sequence gets its own replacement character: two bytes give two, and
  // the three-byte surrogate gives three.
  EXPECT_EQ(validUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // cut sequence
  EXPECT_EQ(validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
  EXPECT_EQ(validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

TEST(ZepString, UnderColourAndLayers) {
  using qvr::viewer::RgbColour;
  using qvr::viewer::underColourOf;
  // Red is packed in the low byte and blue in the high byte. In the second call green 0.5 gives
  // 0x7F, so 127.5 is not rounded up.
  EXPECT_EQ(underColourOf({1.0, 0.0, 0.0}), 0x0000FFu);
  EXPECT_EQ(underColourOf({0.0, 0.5, 1.0}), 0xFF7F00u);
  const qvr::test::WrittenJob w = qvr::test::writeJob(qvr::test::makePlan(2));
  qvr::test::TempFile file(w.bytes);
  ZepString job(file.path());
  ASSERT_GE(job.loadData(), 0);
  // Three layers and the total. The load does not take the transparent
  // colour as the garment: a white job starts on black, a job without white
  // on white.
  EXPECT_EQ(job.getLayer().size(), 4u);
  // The white job's under colour is black (0), and the job without white, just below, starts on
  // white.
  EXPECT_EQ(underColourOf(job.getColorUnder()), 0u);
  qvr::test::TempFile colourFile(qvr::test::writeJob(qvr::test::makePlan(0)).bytes);
  ZepString colourJob(colourFile.path());
  ASSERT_GE(colourJob.loadData(), 0);
  EXPECT_EQ(underColourOf(colourJob.getColorUnder()), 0xFFFFFFu);
  EXPECT_TRUE(job.isWhiteColor());
  EXPECT_EQ(job.platenX(), 2);
  // The first term is widened to uint64_t, so the other ink fields are added in 64 bits.
  EXPECT_EQ(job.inkCount(),
            uint64_t{job.zep().mColourInk} + job.zep().mSpecialInk + job.zep().mWhiteInk + job.zep().mFinishingInk);
}

}  // namespace
