// Viewer pictures: the members' compositions on the garment colour, the
// bitmap conversion, and whole renders of written and printed jobs.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <thread>
#include <vector>

#include "library/jobfile/job_files_fixture.h"
#include "library/preview/preview_colour_tables.h"
#include "library/preview/preview_colours.h"
#include "viewer/viewer_colours.h"
#include "viewer/viewer_jobs_fixture.h"
#include "viewer/zep_string.h"

namespace {

using qvr::viewer::Picture;
using qvr::viewer::RgbColour;
using qvr::viewer::ZepString;
using Bytes = std::vector<uint8_t>;

Bytes run(MatColorFunc f, Bytes colour, int white, signed char whiteView, uint32_t under) {
  Bytes out(3, 0xAA);
  const uint8_t w = static_cast<uint8_t>(white);
  f(out.data(), colour.data(), static_cast<int>(colour.size()), 0, white < 0 ? nullptr : &w, 1, whiteView, under);
  return out;
}

constexpr uint32_t kRed = 0x0000FF;  // 0x00BBGGRR
const Bytes kRedBgr{0, 0, 255};

struct Member {
  const char* name;
  MatColorFunc f;
};
const Member kWhiteMembers[] = {
    {"AdvancedCM", MatViewerColor_AdvancedCM},
    {"AdvancedCM_WCMY", MatViewerColor_AdvancedCM_WCMY},
    {"AdvancedCM_NoBKS", MatViewerColor_AdvancedCM_NoBKS},
    {"AdvancedCM_HR", MatViewerColor_AdvancedCM_HR},
    {"AdvancedCM_WCMY_HR", MatViewerColor_AdvancedCM_WCMY_HR},
    {"WCMY_HR", MatViewerColor_WCMY_HR},
};

TEST(ViewerColours, WhiteOverTheGarment) {
  // A pixel without colour ink: full white hides a red garment, no white
  // shows it; in the white view as well.
  for (const Member& m : kWhiteMembers) {
    for (signed char view : {0, 1}) {
      EXPECT_EQ(run(m.f, {0, 0, 0, 0}, 64, view, kRed), (Bytes{255, 255, 255})) << m.name << " " << int(view);
      EXPECT_EQ(run(m.f, {0, 0, 0, 0}, 0, view, kRed), kRedBgr) << m.name << " " << int(view);
    }
  }
  // Without a white plane the white view shows the garment itself, and a
  // pixel without ink is the garment too.
  EXPECT_EQ(run(MatViewerColor_AdvancedCM, {9, 9, 9, 9}, -1, 1, kRed), kRedBgr);
  EXPECT_EQ(run(MatViewerColor_AdvancedCM_HR, {0, 0, 0, 0}, -1, 0, kRed), kRedBgr);
}

TEST(ViewerColours, ColourPixelsComposeAsTheLibraryChoosesTheirCube) {
  const Bytes cyan{64, 0, 0, 0};
  for (int w : {0, 16, 32, 64}) {
    int r, g, b;
    GetOriginalQVQRGB_AdvancedCM(cyan.data(), 4, 0, &r, &g, &b);
    const uint8_t* e =
        qvr::ViewerColorTable + (((255 - r + 4) >> 3) * 1089 + ((255 - g + 4) >> 3) * 33 + ((255 - b + 4) >> 3)) * 3;
    const int a = qvr::CalW[qvr::kWhiteGammaIndex[static_cast<size_t>(w)]];
    // A black garment: the cube colour darkened by 255 - a, limited at 0.
    const Bytes dark{static_cast<uint8_t>(std::max(e[2] - (255 - a), 0)),
                     static_cast<uint8_t>(std::max(e[1] - (255 - a), 0)),
                     static_cast<uint8_t>(std::max(e[0] - (255 - a), 0))};
    EXPECT_EQ(run(MatViewerColor_AdvancedCM, cyan, w, 0, 0), dark) << w;
    // A white garment leaves the cube colour as it is.
    EXPECT_EQ(run(MatViewerColor_AdvancedCM, cyan, w, 0, 0xFFFFFF), (Bytes{e[2], e[1], e[0]})) << w;
  }
  // No white plane: the cube colour on the garment, max(e + u - 255, 0).
  const Bytes onWhite = run(MatViewerColor_AdvancedCM, cyan, -1, 0, 0xFFFFFF);
  const Bytes onGrey = run(MatViewerColor_AdvancedCM, cyan, -1, 0, 0x808080);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(onGrey[i], std::max(onWhite[i] + 0x80 - 255, 0)) << i;
  // Blending members: full white shows the cube colour over white as is.
  uint8_t library[4];
  const uint8_t full = 64;
  MatQuickColor_AdvancedCM_WCMY(library, cyan.data(), 4, 0, &full, 1, 0, 0);
  EXPECT_EQ(run(MatViewerColor_AdvancedCM_WCMY, cyan, 64, 0, kRed), (Bytes{library[0], library[1], library[2]}));
}

// The blending members below full white, on a coloured garment: the cube
// colour the library chooses for the pixel, blended with the garment at the
// white's gamma opacity a, b = e a / 255 + (255 - a) u / 255.
TEST(ViewerColours, BlendingMembersMixInTheGarmentBelowFullWhite) {
  const int u[3] = {0x20, 0x60, 0xC0};  // blue, green, red
  const uint32_t garment = static_cast<uint32_t>(u[0] << 16 | u[1] << 8 | u[2]);
  const struct {
    const char* name;
    MatColorFunc viewer;
    MatColorFunc library;
  } members[] = {
      {"AdvancedCM_WCMY", MatViewerColor_AdvancedCM_WCMY, MatQuickColor_AdvancedCM_WCMY},
      {"AdvancedCM_WCMY_HR", MatViewerColor_AdvancedCM_WCMY_HR, MatQuickColor_AdvancedCM_WCMY_HR},
      {"AdvancedCM_NoBKS", MatViewerColor_AdvancedCM_NoBKS, MatQuickColor_AdvancedCM_NoBKS},
  };
  const Bytes pixels[] = {{64, 0, 0, 0}, {20, 40, 0, 0}, {0, 10, 30, 5}};
  for (const auto& m : members) {
    for (const Bytes& px : pixels) {
      for (int w : {4, 16, 32, 48}) {
        uint8_t library[4];
        const uint8_t white = static_cast<uint8_t>(w);
        m.library(library, px.data(), 4, 0, &white, 1, 0, garment);
        const int a = library[3];
        ASSERT_EQ(a, qvr::CalW[qvr::kWhiteGammaIndex[static_cast<size_t>(w)]]) << m.name << " white " << w;
        ASSERT_GT(a, 0);
        ASSERT_LT(a, 255);
        Bytes expected(3);
        for (int k = 0; k < 3; ++k) expected[k] = static_cast<uint8_t>(library[k] * a / 255 + (255 - a) * u[k] / 255);
        EXPECT_EQ(run(m.viewer, px, w, 0, garment), expected) << m.name << " white " << w << " pixel " << int(px[0]);
      }
    }
  }
}

Bytes reference(const Bytes& bgrBottomUp, int width, int height) {
  Bytes out(bgrBottomUp.size());
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    for (size_t x = 0; x < stride; x += 3) {
      const uint8_t* s = &bgrBottomUp[static_cast<size_t>(height - 1 - y) * stride + x];
      uint8_t* d = &out[static_cast<size_t>(y) * stride + x];
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  return out;
}

TEST(ViewerColours, ConvertBitmapFlipsRowsAndSwapsRedAndBlue) {
  for (int height : {1, 2, 3, 4}) {
    const int width = 5;  // rows of 15 bytes: no padding in the bitmap
    Bytes bitmap(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i * 7 + 1);
    const Bytes expected = reference(bitmap, width, height);
    // Qt's conversion of the same pixels, row by row.
    const QImage qt = QImage(bitmap.data(), width, height, width * 3, QImage::Format_RGB888).mirrored().rgbSwapped();
    // An exact-size heap copy: ASan sees any touch outside the bitmap.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bitmap.size()]);
    std::copy(bitmap.begin(), bitmap.end(), exact.get());
    qvr::viewer::convertBitmap(exact.get(), width, height);
    const Bytes converted(exact.get(), exact.get() + bitmap.size());
    EXPECT_EQ(converted, expected) << height;
    for (int y = 0; y < height; ++y) {
      EXPECT_TRUE(std::equal(qt.constScanLine(y), qt.constScanLine(y) + width * 3,
                             converted.begin() + static_cast<std::ptrdiff_t>(y) * width * 3))
          << height << " row " << y;
    }
  }
}

Picture render(const ZepString& job, RgbColour colour, int layer, bool white = false, int threads = 1) {
  return job.getImage(colour, layer, white, false, threads);
}

TEST(ViewerPictures, WrittenJobsRenderOnTheirGarment) {
  qvr::test::JobPlan plan = qvr::test::makePlan(0, 2, 2);
  plan.bands = {{0, 2, 0, 300, 0, 60, 0xFF}};  // cyan over the top half
  qvr::test::TempFile colourFile(qvr::test::writeJob(plan).bytes);
  ZepString colourJob(colourFile.path());
  ASSERT_GE(colourJob.loadData(), 0);
  // No white plane: any garment gives the same picture (the colour on
  // white).
  const Picture onRed = render(colourJob, {1, 0, 0}, 0);
  ASSERT_GT(onRed.width, 0);
  EXPECT_EQ(onRed.rgb.size(), static_cast<size_t>(onRed.width) * onRed.height * 3);
  EXPECT_EQ(onRed.rgb, render(colourJob, {0, 0, 1}, 0).rgb);
  EXPECT_EQ(onRed.rgb, render(colourJob, {0, 0, 0}, 1).rgb) << "the total layer";
  // The picture is top down: the cyan band of the first lines is at the top.
  EXPECT_LT(onRed.rgb[0], 200);
  EXPECT_EQ(onRed.rgb[onRed.rgb.size() - 3], 255);

  // A white-only job: the garment shows where no white lies.
  qvr::test::JobPlan whitePlan = qvr::test::makePlan(1, 2, 2);
  whitePlan.bands = {{0, 6, 0, 300, 0, 60, 0xFF}};  // white over the top half
  qvr::test::TempFile whiteFile(qvr::test::writeJob(whitePlan).bytes);
  ZepString whiteJob(whiteFile.path());
  ASSERT_GE(whiteJob.loadData(), 0);
  const Picture white = render(whiteJob, {1, 0, 0}, 0, true);
  ASSERT_GT(white.width, 0);
  EXPECT_EQ((Bytes{white.rgb.end() - 3, white.rgb.end()}), (Bytes{255, 0, 0}));
  EXPECT_GT(white.rgb[1], 0) << "white over the red garment at the top";
  // An entry that does not exist gives no picture.
  EXPECT_EQ(render(whiteJob, {1, 0, 0}, 7).width, 0);
}

// Every layer of a job renders byte for byte the same on one thread and on
// several: a written white-and-colour job (600 dpi, standard members) and a
// printed one (1212, high-resolution members).
void expectSameOnAnyThreadCount(const ZepString& job, const std::string& name) {
  const RgbColour navy{0.1, 0.1, 0.4};
  const int entries = static_cast<int>(job.getLayer().size());
  for (int layer = 0; layer < entries; ++layer) {
    for (bool white : {false, true}) {
      const Picture one = render(job, navy, layer, white, 1);
      const Picture many = render(job, navy, layer, white, 5);
      ASSERT_GT(one.width, 0) << name;
      EXPECT_EQ(one.rgb, many.rgb) << name << " layer " << layer << " white " << white;
      qvr::test::savePicture(one, name + "_layer" + std::to_string(layer) + (white ? "_white" : ""));
    }
  }
}

TEST(ViewerPictures, RendersAreTheSameOnAnyThreadCount) {
  qvr::test::JobPlan plan = qvr::test::makePlan(2, 2, 2);
  plan.bands = {{0, 6, 0, 600, 0, 60, 0xFF},
                {1, 6, 100, 300, 0, 40, 0x0F},
                {2, 2, 0, 400, 10, 30, 0x5A},
                {2, 3, 200, 400, 20, 40, 0xFF},
                {2, 0, 500, 100, 0, 60, 0xFF}};
  qvr::test::TempFile written(qvr::test::writeJob(plan).bytes);
  ZepString writtenJob(written.path());
  ASSERT_GE(writtenJob.loadData(), 0);
  expectSameOnAnyThreadCount(writtenJob, "written_0606");

  const std::vector<uint8_t> bytes = qvr::test::pipelineJob(qvr::test::smallPageOptions(2, 1));
  ASSERT_FALSE(bytes.empty());
  qvr::test::TempFile printed(bytes);
  ZepString printedJob(printed.path());
  ASSERT_GE(printedJob.loadData(), 0);
  expectSameOnAnyThreadCount(printedJob, "printed_1212");
}

}  // namespace

namespace {

// The window renders on the main thread and, for a new garment colour, off
// it: two renders of one job at once share nothing but the loaded planes.
TEST(ViewerPictures, TwoRendersOfOneJobAtOnce) {
  qvr::test::JobPlan plan = qvr::test::makePlan(2, 4, 4);
  plan.bands = {{0, 6, 0, 1200, 0, 300, 0xFF}, {2, 2, 0, 1800, 0, 200, 0x5A}};
  qvr::test::TempFile file(qvr::test::writeJob(plan).bytes);
  ZepString job(file.path());
  ASSERT_GE(job.loadData(), 0);
  const int total = static_cast<int>(job.getLayer().size()) - 1;
  const Picture mainAlone = render(job, {1, 1, 1}, total);
  const Picture backgroundAlone = render(job, {0.5, 0, 0}, total, false, 2);
  Picture mainThread;
  Picture background;
  std::thread worker([&] { background = render(job, {0.5, 0, 0}, total, false, 2); });
  mainThread = render(job, {1, 1, 1}, total);
  worker.join();
  EXPECT_EQ(mainThread.rgb, mainAlone.rgb);
  EXPECT_EQ(background.rgb, backgroundAlone.rgb);
  EXPECT_NE(mainThread.rgb, background.rgb);
}

}  // namespace
