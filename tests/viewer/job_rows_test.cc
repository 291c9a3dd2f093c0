// The status column and the detail table: row sets by ink kind, the row
// count rule, places in the view, and the wiring on written jobs.
#include "viewer/job_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/jobfile/job_files_fixture.h"
#include "viewer/viewer_strings.h"
#include "viewer/zep_string.h"

namespace {

using qvr::viewer::DetailRow;
using qvr::viewer::detailRowCount;
using qvr::viewer::detailRows;
using qvr::viewer::StatusItem;
using qvr::viewer::ZepString;

// Label keys in row order, so positions can be checked by index.
std::vector<std::string> keysOf(const std::vector<DetailRow>& rows) {
  std::vector<std::string> keys;
  for (const DetailRow& r : rows) keys.push_back(r.labelKey);
  return keys;
}

// Returns the key after `key` in the rows ("" when none).
std::string after(const std::vector<DetailRow>& rows, const std::string& key) {
  // The bound i + 1 < size keeps rows[i + 1] valid and does not underflow on an empty vector; only
  // the first match counts, and a key in the last row gives "".
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    if (rows[i].labelKey == key) return rows[i + 1].labelKey;
  return "";
}

TEST(JobRows, DetailRowsFollowTheInkKinds) {
  // count and listed can differ either way: the black-only special case lists 23 rows but shows
  // 21, and the white-and-colour black-only case lists 37 but shows 40.
  struct Case {
    const char* name;
    int inkFlags;
    int blackOnly;
    int whiteKind;
    int count;   // rows shown
    int listed;  // rows with their condition holding
  } cases[] = {
      {"colour", 0x10, 0, 1, 24, 24},
      {"colour, special", 0x50, 0, 1, 26, 26},
      {"colour, fluorescent", 0x70, 0, 1, 26, 26},
      {"colour, finishing", 0x30, 0, 1, 24, 24},
      {"black only", 0x10, 2, 1, 21, 21},
      {"black only, special", 0x50, 2, 1, 21, 23},
      {"white", 0x04, 0, 2, 33, 33},
      {"white and colour", 0x14, 0, 2, 40, 40},
      {"white and colour, special", 0x54, 0, 2, 42, 42},
      {"white and colour on film", 0x14, 0, 3, 41, 41},
      {"white and colour on film, fluorescent", 0x74, 0, 3, 43, 43},
      {"white and colour, black only", 0x14, 2, 2, 40, 37},
  };
  for (const Case& c : cases) {
    // The path is never loaded; the fields are set directly on zep(), so the rows follow from
    // these three values alone.
    ZepString job("/nonexistent.zeq7");
    job.zep().mInkFlags = c.inkFlags;
    job.zep().mBlackOnly = c.blackOnly;
    job.zep().mJobWhiteKind = c.whiteKind;
    const std::vector<DetailRow> rows = detailRows(job);
    EXPECT_EQ(detailRowCount(job), c.count) << c.name;
    EXPECT_EQ(static_cast<int>(rows.size()), c.listed) << c.name;
    // Two empty rows divide the table into its three parts.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), DetailRow{}), 2) << c.name;
    // The print row comes last in every case.
    EXPECT_EQ(rows.back().labelKey, "IDS_STATIC_PRINT") << c.name;
  }
}

TEST(JobRows, DetailRowsKeepTheirOrder) {
  ZepString job("/nonexistent.zeq7");
  // The same fields as the colour, special case above.
  job.zep().mInkFlags = 0x50;
  job.zep().mJobWhiteKind = 1;
  std::vector<DetailRow> rows = detailRows(job);
  // Special inks: the green and orange balances right after black.
  EXPECT_EQ(after(rows, "IDS_STATIC_BLACK"), "IDS_STATIC_GREEN");
  EXPECT_EQ(after(rows, "IDS_STATIC_GREEN"), "IDS_STATIC_ORANGE");
  EXPECT_EQ(keysOf(rows)[0], "IDS_STATIC_JOBNAME");
  EXPECT_EQ(keysOf(rows)[4], "IDS_STATIC_METHOD");

  // Film: the colour volume right after the ink set.
  job.zep().mInkFlags = 0x14;
  // A white kind of 3 is the film case of the table above.
  job.zep().mJobWhiteKind = 3;
  rows = detailRows(job);
  EXPECT_EQ(after(rows, "IDS_STATIC_INKSET"), "IDS_STATIC_COLOR");
  EXPECT_EQ(after(rows, "IDS_STATIC_METHOD"), "IDS_STATIC_MODE");

  // White only on film: the white multiple-pass label.
  job.zep().mInkFlags = 0x04;
  rows = detailRows(job);
  EXPECT_EQ(after(rows, "IDS_STATIC_BLACKINK"), "IDS_STATIC_MULTIPASSW");

  // Black only: no cyan, magenta or yellow balance.
  job.zep().mInkFlags = 0x10;
  // Black only with white kind 1, the black-only case above, where contrast is followed directly
  // by black.
  job.zep().mBlackOnly = 2;
  job.zep().mJobWhiteKind = 1;
  rows = detailRows(job);
  EXPECT_EQ(after(rows, "IDS_STATIC_CONTRAST"), "IDS_STATIC_BLACK");
}

// Colour rows advance by 24 and white rows by 16, separators by 12, and the button by 24 in both;
// each column starts one step past 20 (44 = 20 + 24, 36 = 20 + 16).
TEST(JobRows, StatusColumnAdvancesAndPlaces) {
  using Kind = StatusItem::Kind;
  struct Expected {
    Kind kind;
    const char* key;
    int offset;
  };
  const Expected colour[] = {
      {Kind::Row, "IDS_STATIC_JOBNAME", 44},
      {Kind::Row, "IDS_STATIC_DATE", 68},
      {Kind::Separator, "", 80},
      {Kind::Row, "IDS_STATIC_PLATEN", 104},
      {Kind::Row, "IDS_STATIC_METHOD", 128},
      {Kind::Row, "IDS_STATIC_RESOLUTION", 152},
      {Kind::Separator, "", 164},
      {Kind::Row, "IDS_STATIC_FFVOLUME", 188},
      {Kind::Row, "IDS_STATIC_INKSET", 212},
      {Kind::Row, "IDS_STATIC_COLOR", 236},
      {Kind::Row, "IDS_STATIC_GROWBLACK", 260},
      {Kind::Row, "IDS_STATIC_MULTIPASS", 284},
      {Kind::DetailButton, "", 308},
      {Kind::Separator, "", 320},
      {Kind::Row, "IDS_STATIC_INK_CMYK", 344},
      {Kind::Row, "IDS_STATIC_INK_FF", 368},
      {Kind::Row, "IDS_STATIC_PRINT", 392},
      {Kind::Separator, "", 404},
  };
  const Expected white[] = {
      {Kind::Row, "IDS_STATIC_JOBNAME", 36},
      {Kind::Row, "IDS_STATIC_DATE", 52},
      {Kind::Separator, "", 64},
      {Kind::Row, "IDS_STATIC_PLATEN", 80},
      {Kind::Row, "IDS_STATIC_METHOD", 96},
      {Kind::Row, "IDS_STATIC_RESOLUTION", 112},
      {Kind::Separator, "", 124},
      {Kind::Row, "IDS_STATIC_FFVOLUME", 140},
      {Kind::Row, "IDS_STATIC_INKSET", 156},
      {Kind::Row, "IDS_STATIC_INKVER", 172},
      {Kind::Row, "IDS_STATIC_WHITENESS", 188},
      {Kind::Row, "IDS_STATIC_CURVE", 204},
      {Kind::Row, "IDS_STATIC_WENHANCE", 220},
      {Kind::Row, "IDS_STATIC_TIME", 236},
      {Kind::Row, "IDS_STATIC_MAX", 252},
      {Kind::Row, "IDS_STATIC_ANTIBLUR", 268},
      {Kind::Row, "IDS_STATIC_BLACKINK", 284},
      {Kind::Row, "IDS_STATIC_MULTIPASS", 300},
      {Kind::DetailButton, "", 324},
      {Kind::Separator, "", 336},
      {Kind::Row, "IDS_STATIC_INK_CMYK", 352},
      {Kind::Row, "IDS_STATIC_INK_W", 368},
      {Kind::Row, "IDS_STATIC_INK_FF", 384},
      {Kind::Row, "IDS_STATIC_PRINT", 400},
      {Kind::Separator, "", 412},
  };
  struct Set {
    int inkFlags;
    const Expected* items;
    size_t count;
  } sets[] = {{0x10, colour, std::size(colour)}, {0x14, white, std::size(white)}};
  for (const Set& s : sets) {
    ZepString job("/nonexistent.zeq7");
    job.zep().mInkFlags = s.inkFlags;
    const std::vector<StatusItem> items = qvr::viewer::statusColumn(job);
    ASSERT_EQ(items.size(), s.count) << s.inkFlags;
    for (size_t i = 0; i < s.count; ++i) {
      EXPECT_EQ(items[i].kind, s.items[i].kind) << s.inkFlags << " " << i;
      EXPECT_EQ(items[i].labelKey, s.items[i].key) << s.inkFlags << " " << i;
      EXPECT_EQ(items[i].offset, s.items[i].offset) << s.inkFlags << " " << i;
    }
  }
  using qvr::viewer::RectUp;
  const StatusItem row{Kind::Row, "IDS_STATIC_JOBNAME", "x", 44};
  // Both cells take y = 600 - 44 = 556 and height 18: the label spans x 20 to 255 and the value
  // 255 to 420.
  EXPECT_EQ(qvr::viewer::statusLabelRect(row, 600), (RectUp{20, 556, 235, 18}));
  EXPECT_EQ(qvr::viewer::statusValueRect(row, 600), (RectUp{255, 556, 165, 18}));
  // The separator lies 4 below the row, at 560, across the full 400 from x 20.
  EXPECT_EQ(qvr::viewer::statusSeparatorRect(row, 600), (RectUp{20, 560, 400, 1}));
  // The button origin lies 6 above the row, at 550.
  EXPECT_EQ(qvr::viewer::statusButtonOrigin(row, 600), (RectUp{20, 550, 0, 0}));
}

// Written jobs: the reader's fields reach the rows as the ink kinds say.
TEST(JobRows, WrittenJobsGiveTheirRowsAndTexts) {
  using qvr::test::makePlan;
  // A case changes one field of a stock plan and gives the rows, the layer entries and the ink-set
  // text it must read back as.
  struct Case {
    const char* name;
    qvr::test::JobPlan plan;
    int rows;
    int layers;  // entries with the total
    const char* inkSetKey;
  };
  // Takes the plan by value, applies change to the copy and returns it, so each case can vary a
  // stock plan inline.
  auto with = [](qvr::test::JobPlan p, auto change) {
    change(p);
    return p;
  };
  const Case cases[] = {
      {"white and colour", makePlan(2), 40, 4, "IDS_EDIT_CMYKW"},
      {"white only", makePlan(1), 33, 2, "IDS_EDIT_WHITE"},
      {"black only", makePlan(3), 21, 2, "IDS_EDIT_MONO"},
      {"colour only", makePlan(0), 24, 2, "IDS_EDIT_CMYK"},
      {"colour, special", with(makePlan(0), [](auto& p) { p.print.subMode = PRINT_SUBMODE_SPECIAL; }), 26, 2,
       "IDS_EDIT_CMYK"},
      {"colour, fluorescent", with(makePlan(0), [](auto& p) { p.print.subMode = PRINT_SUBMODE_FLUOR; }), 26, 2,
       "IDS_EDIT_CMYK"},
      {"colour, finishing", with(makePlan(0), [](auto& p) { p.print.subMode = PRINT_SUBMODE_FINISHING; }), 24, 2,
       "IDS_EDIT_CMYK"},
      {"film", with(makePlan(2), [](auto& p) { p.print.mediaKind = 2; }), 41, 4, "IDS_EDIT_CMYKW"},
      {"two layers", with(makePlan(2), [](auto& p) { p.layers.pop_back(); }), 40, 3, "IDS_EDIT_CMYKW"},
      {"repeat count 2", with(makePlan(0), [](auto& p) { p.layers = {qvr::test::layerInfo(1, -1, -1, 0, 2)}; }), 24, 3,
       "IDS_EDIT_CMYK"},
  };
  for (const Case& c : cases) {
    const qvr::test::WrittenJob w = qvr::test::writeJob(c.plan);
    ASSERT_EQ(w.result, 0) << c.name;
    qvr::test::TempFile file(w.bytes);
    ZepString job(file.path());
    ASSERT_GE(job.loadData(), 0) << c.name;
    EXPECT_EQ(detailRowCount(job), c.rows) << c.name;
    EXPECT_EQ(static_cast<int>(job.getLayer().size()), c.layers) << c.name;
    EXPECT_EQ(job.InkSet(), qvr::viewer::text(c.inkSetKey)) << c.name;
    // Every plan here gives a print number of 3 pieces.
    EXPECT_EQ(job.PrintNumber(), "3 " + qvr::viewer::text("IDS_EDIT_PIECES")) << c.name;
  }
}

TEST(JobRows, WrittenPlatensAndResolutions) {
  struct Platen {
    int width;
    int height;
  } platens[] = {{14, 16}, {16, 18}, {16, 21}, {15, 18}};
  // Each written platen width and height must read back unchanged through platenX and platenY.
  for (const Platen& p : platens) {
    const qvr::test::WrittenJob w = qvr::test::writeJob(qvr::test::makePlan(0, p.width, p.height));
    qvr::test::TempFile file(w.bytes);
    ZepString job(file.path());
    ASSERT_GE(job.loadData(), 0) << p.width;
    EXPECT_EQ(job.platenX(), p.width);
    EXPECT_EQ(job.platenY(), p.height);
  }
  // Resolution codes {horizontal, vertical} and the high-quality flag.
  struct Res {
    uint32_t h;
    uint32_t v;
    uint8_t highQuality;
    const char* key;
  } resolutions[] = {{0, 0, 0, "IDS_EDIT_RES0606"},
                     {3, 3, 0, "IDS_EDIT_RES1212"},
                     {3, 4, 0, "IDS_EDIT_RES1209"},
                     {3, 0, 0, "IDS_EDIT_RES1206"},
                     {3, 3, 1, "IDS_EDIT_RES1212HQ"}};
  // Only the resolution fields of a colour plan change; with codes 3 and 3, the high-quality flag
  // alone switches the text to the HQ key.
  for (const Res& r : resolutions) {
    qvr::test::JobPlan plan = qvr::test::makePlan(0);
    plan.output.resolution.horizontal = r.h;
    plan.output.resolution.vertical = r.v;
    plan.output.highQuality = r.highQuality;
    const qvr::test::WrittenJob w = qvr::test::writeJob(plan);
    ASSERT_EQ(w.result, 0) << r.key;
    qvr::test::TempFile file(w.bytes);
    ZepString job(file.path());
    ASSERT_GE(job.loadData(), 0) << r.key;
    EXPECT_EQ(job.Resolution(), qvr::viewer::text(r.key));
  }
}

}  // namespace
