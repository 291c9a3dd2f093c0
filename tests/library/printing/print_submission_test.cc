/*
 * Tests the functions that build a spool job for the print system, with no scheduler involved.
 * `spoolJobSettings` turns an option block and a job id into an ordered list of key/value
 * settings, and `spoolJobTitle` turns the fixed job-name field into a title. `placeholderPage`
 * yields the raster document that goes with the job. `submitSpoolJob` and `PrintDriverSub` send
 * all three to the fake print system, which records each job it accepts.
 */
#include "library/printing/print_submission.h"

#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/print_system_fake.h"

namespace qvr {
namespace {

using platform::FakePrintSystem;

// Base option shared by the tests. The tests expect page size 1 to appear as "16x18" and ink mode
// 2 as "WhiteColor". `o{}` zeroes the block, so the name copied without its terminator still ends
// in zeros.
_QVR7M_OPTION spoolJob() {
  _QVR7M_OPTION o{};
  o.copies = 2;
  o.pageSize = 1;
  o.inkMode = 2;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  std::memcpy(o.jobName, "shirt front", 11);
  return o;
}

// A std::map gives lookup by key but loses the order, so the order check walks the settings
// themselves. On a repeated key the map keeps the first value.
std::map<std::string, std::string> asMap(const JobSettings& settings) {
  return {settings.begin(), settings.end()};
}

TEST(SpoolJobSettings, CarryEveryOptionInOrder) {
  _QVR7M_OPTION o = spoolJob();
  o.whiteEnhance = 3;
  o.cyanBalance = -5;
  o.transparentOn = 0;
  o.transparentColor = 0x00102030;
  o.divide = 7;
  o.reserved2 = 0xFFFFFFFFu;
  // The second argument is the job id, which comes back as ZeJobID.
  const JobSettings s = spoolJobSettings(o, 1700000123u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : s) keys.push_back(key);
  const std::vector<std::string> expected = {
      "ZePrintMethod",  "PageSize",          "ZePlatenHeight",   "ZeInk",
      "ZeFinishing",    "ZeEcoMode",         "ZeResolution",     "ZeVolumeInk",
      "ZeDoublePrint",  "ZeHighlight",       "ZeMask",           "ZeWEnhance",
      "ZeAntiblur",     "ZePrintTime",       "ZeWhiteness",      "ZeDivide",
      "ZeDivideSpan",   "ZePause",           "ZePauseSpan",      "ZeMaterialBlack",
      "ZeMultiplePass", "ZeBakMultiplePass", "ZeTransparent",    "ZeTolerance",
      "ZeMinWhite",     "ZeChoke",           "ZeSaturation",     "ZeBrightness",
      "ZeContrast",     "ZeCyanBalance",     "ZeMagentaBalance", "ZeYellowBalance",
      "ZeBlackBalance", "ZeUniDirection",    "ZeJobID",          "com.apple.print.PrintSettings.PMTotalSidesImaged..n.",
      "ZeReserved1",    "ZeReserved2"};
  EXPECT_EQ(keys, expected);
  auto m = asMap(s);
  EXPECT_EQ(m["ZePrintMethod"], "DTG");
  EXPECT_EQ(m["PageSize"], "16x18");
  EXPECT_EQ(m["ZeInk"], "WhiteColor");
  EXPECT_EQ(m["ZeResolution"], "1212api");
  EXPECT_EQ(m["ZeWEnhance"], "1.500000");
  EXPECT_EQ(m["ZeCyanBalance"], "-5");
  EXPECT_EQ(m["ZeTransparent"], "False");
  EXPECT_EQ(m["ZeDivide"], "True");
  EXPECT_EQ(m["ZeEcoMode"], "False");
  EXPECT_EQ(m["ZeJobID"], "1700000123");
  EXPECT_EQ(m["com.apple.print.PrintSettings.PMTotalSidesImaged..n."], "0");
  // 0xFFFFFFFF comes back as "-1", so this field is written as a signed 32-bit value.
  EXPECT_EQ(m["ZeReserved2"], "-1");
  EXPECT_EQ(m["ZePrintTime"], std::to_string(QVR7m_GetPrintTime(o)));
  EXPECT_EQ(m["ZeWhiteness"], std::to_string(QVR7m_GetWhiteness(o)));

  o.transparentOn = 1;
  // With transparentOn set, ZeTransparent holds the colour in decimal: 0x00102030 gives "1056816".
  EXPECT_EQ(asMap(spoolJobSettings(o, 1))["ZeTransparent"], std::to_string(0x00102030));
  // A job id past the signed range still names the file the filter opens.
  EXPECT_EQ(asMap(spoolJobSettings(o, 0x80000001u))["ZeJobID"], "2147483649");
}

TEST(SpoolJobSettings, PlatenHeightOnlyWhenGivenAndKnown) {
  struct Case {
    uint8_t given, height;
    const char* value;
  };
  // A platen height is written only when it is flagged as given and lies in the range these cases
  // show. Given 0 gives "A" and given 7 gives "H". Given 8, given 18, or not given at all each
  // give "None".
  for (const Case c : {Case{1, 0, "A"}, Case{1, 7, "H"}, Case{1, 8, "None"}, Case{0, 3, "None"}, Case{1, 18, "None"}}) {
    _QVR7M_OPTION o = spoolJob();
    o.platenHeightGiven = c.given;
    o.platenHeight = c.height;
    EXPECT_EQ(asMap(spoolJobSettings(o, 1))["ZePlatenHeight"], c.value) << int(c.given) << "/" << int(c.height);
  }
}

TEST(SpoolJobTitle, EndsOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string title;
  };
  const std::string a127(127, 'a');
  const std::string a126(126, 'a');
  // An incomplete UTF-8 sequence at the end is dropped whole. A byte that cannot start a valid
  // sequence elsewhere in the name becomes '?'.
  const std::vector<Case> cases = {
      {"photo", "photo"},
      {a127 + "\xC3", a127},                   // two-byte character cut after its lead byte
      {a126 + "\xE2\x82", a126},               // three-byte character cut after two bytes
      {a126 + "\xC3\xA9", a126 + "\xC3\xA9"},  // a complete character at the end stays
      {"caf\xE9 menu", "caf? menu"},           // a stray byte elsewhere
  };
  for (const auto& c : cases) {
    _QVR7M_OPTION o{};
    std::memcpy(o.jobName, c.name.data(), std::min(c.name.size(), sizeof o.jobName));
    EXPECT_EQ(spoolJobTitle(o), c.title) << c.name;
  }
}

// Read callback for cupsRasterOpenIO. The context pairs the buffer with the current offset, and
// the callback returns at most what is left. A return of 0 at the end of the buffer stops the
// raster reader.
ssize_t readFrom(void* context, unsigned char* into, size_t length) {
  auto* source = static_cast<std::pair<const std::vector<uint8_t>*, std::size_t>*>(context);
  const std::size_t n = std::min(length, source->first->size() - source->second);
  std::memcpy(into, source->first->data() + source->second, n);
  source->second += n;
  return static_cast<ssize_t>(n);
}

TEST(PlaceholderPage, IsOneWhiteRgbPixel) {
  const std::vector<uint8_t> page = placeholderPage();
  ASSERT_FALSE(page.empty());
  std::pair<const std::vector<uint8_t>*, std::size_t> source{&page, 0};
  cups_raster_t* raster = cupsRasterOpenIO(readFrom, &source, CUPS_RASTER_READ);
  ASSERT_NE(raster, nullptr);
  cups_page_header2_t header;
  ASSERT_TRUE(cupsRasterReadHeader2(raster, &header));
  EXPECT_EQ(header.cupsWidth, 1u);
  EXPECT_EQ(header.cupsHeight, 1u);
  EXPECT_EQ(header.cupsBitsPerPixel, 24u);
  EXPECT_EQ(header.cupsColorSpace, CUPS_CSPACE_RGB);
  unsigned char pixel[3] = {};
  EXPECT_EQ(cupsRasterReadPixels(raster, pixel, 3), 3u);
  EXPECT_EQ(pixel[0], 255);
  // No second header may follow, so the document holds exactly one page.
  EXPECT_FALSE(cupsRasterReadHeader2(raster, &header));  // one page only
  cupsRasterClose(raster);
}

TEST(SubmitSpoolJob, SendsTheRasterWithTheSettingsToTheNamedQueue) {
  platform::ScopedFakePrintSystem fake;
  platform::PrintQueue queue;
  queue.name = "Shop printer";
  queue.identifier = "shop";
  queue.makeAndModel = "Vantor QVR-7m";
  fake->queueList = {queue};
  const _QVR7M_OPTION o = spoolJob();
  ASSERT_EQ(submitSpoolJob("Shop printer", 42, o), 0);
  const auto jobs = fake->jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // The queue is looked up by its display name, but the job goes to its identifier.
  EXPECT_EQ(jobs[0].identifier, "shop");
  EXPECT_EQ(jobs[0].title, "shirt front");
  EXPECT_EQ(jobs[0].copies, 2);
  EXPECT_EQ(jobs[0].format, "application/vnd.cups-raster");
  EXPECT_EQ(jobs[0].data, placeholderPage());
  EXPECT_EQ(jobs[0].options, spoolJobSettings(o, 42));

  // A name that matches no queue and a null name both fail before any job is made.
  EXPECT_EQ(submitSpoolJob("Other printer", 43, o), kSubmissionFailed);
  EXPECT_EQ(submitSpoolJob(nullptr, 43, o), kSubmissionFailed);
  // The fake refuses to start the job, and PrintDriverSub reports this as -1404. The job count
  // stays at one.
  fake->failStart = true;
  EXPECT_EQ(PrintDriverSub("Shop printer", 44, o), -1404);
  EXPECT_EQ(fake->jobs().size(), 1u);
}

}  // namespace
}  // namespace qvr
