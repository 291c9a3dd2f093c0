// Whole pages through the image-process handle into a memory sink, read back
// by the job walker: every resolution, ink mode and layer plan, the band
// entries, the band cutting, the worker threads and the failure paths.
#include "pipeline/image_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/band_workers.h"
#include "pipeline/colour/trans_file.h"
#include "pipeline/halftone/error_diffusion_variable.h"
#include "pipeline/halftone_thread.h"
#include "pipeline/jobdata/job_sink.h"
#include "pipeline/jobdata/job_writer.h"
#include "tests/pipeline/colour_fixture.h"
#include "tests/pipeline/job_walker_fixture.h"
#include "tests/pipeline/option_fixture.h"
#include "tests/pipeline/sha256_fixture.h"

namespace qvr::test {
namespace {

uint32_t fixedClock() {
  return 1700000000u;
}

// The job output in memory behind the real job-data sink.
class MemoryOutput {
 public:
  MemoryOutput() : file_(open_memstream(&buffer_, &size_)), sink_(OpenSendDataParam(file_)) {}
  ~MemoryOutput() {
    CloseZESendDataParam(sink_);
    std::fclose(file_);
    std::free(buffer_);
  }
  SENDDATA_PARAM* sink() { return sink_; }
  std::vector<uint8_t> bytes() {
    std::fflush(file_);
    return std::vector<uint8_t>(buffer_, buffer_ + size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
  SENDDATA_PARAM* sink_;
};

struct Job {
  PRINT_INFO print{};
  OUTPUT_INFO output{};
};

// A checked and normalised record of the 7x8 platen turned into parameters.
Job jobOf(_QVR7M_OPTION o, bool toFile = false) {
  EXPECT_EQ(QVR7m_CheckOption(1, o), 0);
  QVR7m_ModifyOption(&o);
  return Job{QVR7m_OptionToPrintInfo(o), QVR7m_OptionToOutputInfo(toFile ? 1 : 0, o)};
}

_QVR7M_OPTION smallGarment() {
  _QVR7M_OPTION o = garmentJob();
  o.pageSize = 4;
  o.choke = 2;
  return o;
}

// Raster codes of plane 0 (black), the first white channel and finishing fluid.
constexpr uint16_t kBlackCode = 0x57;
constexpr uint16_t kWhiteCode = 0x63;
constexpr uint16_t kFluidCode = 0x93;

constexpr int kWidth = 72;
constexpr int kHeight = 21;

// A photo-like page: smooth gradients, a pure white patch (choke and white
// mask), a dark bar; every row carries colour ink.
std::vector<uint8_t> photoRgb(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 3];
      q[0] = static_cast<uint8_t>(40 + (x * 200) / w);
      q[1] = static_cast<uint8_t>(30 + (y * 220) / h);
      q[2] = static_cast<uint8_t>((x * 3 + y * 5) & 0xFF);
      if (x > w / 2 && x < w / 2 + 9 && y > 3 && y < 12) q[0] = q[1] = q[2] = 255;
      if (x < 6) q[0] = q[1] = q[2] = 10;
    }
  }
  return p;
}

// The page with an alpha plane: opaque, with a fully transparent and a
// half-transparent strip.
std::vector<uint8_t> toRgba(const std::vector<uint8_t>& rgb, int w) {
  std::vector<uint8_t> p(rgb.size() / 3 * 4);
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    std::memcpy(&p[4 * i], &rgb[3 * i], 3);
    const int x = static_cast<int>(i % static_cast<size_t>(w));
    p[4 * i + 3] = x >= 10 && x < 16 ? 0 : x >= 16 && x < 22 ? 128 : 255;
  }
  return p;
}

enum class Entry { kRgb, kRgba };

struct RunResult {
  int openErr = 0;
  std::vector<int> bandResults;
  int endResult = 0;
  int closeResult = 0;
  std::vector<uint8_t> bytes;
};

// Runs a page through the exported functions in bands of bandRows rows.
// The page in bands of the given heights in turn; without endPage the job
// is closed with the page unended.
RunResult runPage(const Job& job, const std::vector<uint8_t>& pixels, int w, int h, const std::vector<int>& bandRows,
                  Entry entry = Entry::kRgb, bool endPage = true) {
  RunResult result;
  MemoryOutput out;
  _IMG_PROCESS_PARAM* handle = OpenZEImgProcessParam(w, job.print, job.output, out.sink(), ZESendData, &result.openErr);
  if (result.openErr != 0) {
    result.bytes = out.bytes();
    return result;
  }
  const int bpp = entry == Entry::kRgb ? 3 : 4;
  for (int y = 0, band = 0; y < h; y += bandRows[band++ % bandRows.size()]) {
    const int rows = std::min(bandRows[band % bandRows.size()], h - y);
    const uint32_t header[4] = {0, static_cast<uint32_t>(w), static_cast<uint32_t>(rows), 0};
    const uint8_t* p = pixels.empty() ? nullptr : &pixels[static_cast<size_t>(y) * w * bpp];
    result.bandResults.push_back(entry == Entry::kRgb ? ZEImgProcess(handle, p, header, y, 0, 0)
                                                      : ZEImgProcess_RGBA(handle, p, header, y, 0, 0));
  }
  if (endPage) result.endResult = ZEEndPage(handle, 0);
  result.closeResult = CloseZEImgProcessParam(handle);
  result.bytes = out.bytes();
  return result;
}

RunResult runPage(const Job& job, const std::vector<uint8_t>& pixels, int w, int h, int bandRows,
                  Entry entry = Entry::kRgb) {
  return runPage(job, pixels, w, h, std::vector<int>{bandRows}, entry);
}

// "8,0" -> {8, 0}.
std::vector<int> parseList(const char* text) {
  std::vector<int> values;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    values.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    if (end == p) break;
    p = *end == ',' ? end + 1 : end;
  }
  return values;
}

int expectedLines(uint32_t vertical, int h) {
  if (vertical == 0) return h;
  if (vertical == 4) return h + h / 2;
  return 2 * h;
}

class ImageProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { previousClock_ = setJobClock(fixedClock); }
  void TearDown() override { setJobClock(previousClock_); }
  DriverDirOverride driver_{generatedDriverFolder()};
  JobClock previousClock_ = nullptr;
};

struct PageCase {
  const char* name;
  std::function<void(_QVR7M_OPTION&)> change;
  bool toFile = false;
  Entry entry = Entry::kRgb;
};

void PrintTo(const PageCase& c, std::ostream* os) {
  *os << c.name;
}

class PageTest : public ImageProcessTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTest, PageIsWrittenAndWalks) {
  _QVR7M_OPTION o = smallGarment();
  GetParam().change(o);
  const Job job = jobOf(o, GetParam().toFile);
  const std::vector<uint8_t> rgb = photoRgb(kWidth, kHeight);
  const RunResult run =
      runPage(job, GetParam().entry == Entry::kRgb ? rgb : toRgba(rgb, kWidth), kWidth, kHeight, 8, GetParam().entry);
  ASSERT_EQ(run.openErr, 0);
  for (int r : run.bandResults) EXPECT_EQ(r, 0);
  EXPECT_EQ(run.endResult, 0);
  EXPECT_EQ(run.closeResult, 0);

  const JobWalk walk = walkJob(run.bytes);
  ASSERT_TRUE(walk.ok) << walk.error;
  const JobSummary& s = walk.job;
  ASSERT_GE(s.layers.size(), 1u);
  EXPECT_EQ(s.layerCount, s.layers.size());
  EXPECT_EQ(s.previewMode, job.output.previewMode);
  EXPECT_TRUE(s.hasPreview);
  EXPECT_GT(s.previewWidth, 0);
  EXPECT_EQ(s.previewInTrailer, job.output.previewMode == 2);

  // Every layer that prints colour has a line command for each output line.
  const int lines = expectedLines(job.output.resolution.vertical, kHeight);
  const bool colour = o.inkMode != 1;
  bool sawColour = false;
  for (const WalkedLayer& layer : s.layers) {
    ASSERT_FALSE(layer.lines.empty());
    for (size_t i = 1; i < layer.lines.size(); ++i) EXPECT_LT(layer.lines[i - 1], layer.lines[i]);
    if (layer.rasterCommands.count(kBlackCode) && colour) {
      sawColour = true;
      EXPECT_EQ(layer.lines.size(), static_cast<size_t>(lines));
      EXPECT_EQ(layer.lines.back(), lines - 1);
    }
  }
  EXPECT_EQ(sawColour, colour);
  const bool white = o.inkMode == 1 || o.inkMode == 2;
  EXPECT_EQ(s.rasterLinesPerPlane.count(kWhiteCode) > 0, white);
  EXPECT_EQ(s.rasterLinesPerPlane.count(kFluidCode) > 0, o.finishing != 0);
  EXPECT_EQ(s.hasFinishingDots, o.finishing != 0);
}

const PageCase kPages[] = {
    {"res0606", [](_QVR7M_OPTION& o) { o.resolution = 0, o.highlight = 1; }},
    {"res1212", [](_QVR7M_OPTION&) {}},
    {"res1209", [](_QVR7M_OPTION& o) { o.resolution = 2, o.highlight = 3; }},
    {"res1206", [](_QVR7M_OPTION& o) { o.resolution = 3, o.highlight = 1; }},
    {"res12HQ", [](_QVR7M_OPTION& o) { o.resolution = 4; }},
    {"colourOnly", [](_QVR7M_OPTION& o) { o.inkMode = 0; }},
    {"whiteOnly", [](_QVR7M_OPTION& o) { o.inkMode = 1; }},
    {"blackOnly", [](_QVR7M_OPTION& o) { o.inkMode = 3; }},
    {"finishing1", [](_QVR7M_OPTION& o) { o.finishing = 1; }},
    {"finishing3", [](_QVR7M_OPTION& o) { o.finishing = 3; }},
    {"finishing1209", [](_QVR7M_OPTION& o) { o.finishing = 2, o.resolution = 2, o.highlight = 3; }},
    {"finishingColourOnly", [](_QVR7M_OPTION& o) { o.finishing = 1, o.inkMode = 0; }},
    {"divide", [](_QVR7M_OPTION& o) { o.divide = 1, o.divideSpan = 10; }},
    {"pause", [](_QVR7M_OPTION& o) { o.pause = 1, o.pauseSpan = 10; }},
    {"doublePrint", [](_QVR7M_OPTION& o) { o.inkMode = 0, o.doublePrint = 2; }},
    {"antiBlur", [](_QVR7M_OPTION& o) { o.whiteEnhance = 3, o.antiBlur = 3; }},
    {"transparentColour",
     [](_QVR7M_OPTION& o) { o.transparentOn = 1, o.transparentColor = 0x00FFFFFF, o.tolerance = 10; }},
    {"previewFile", [](_QVR7M_OPTION&) {}, true},
    {"rgba", [](_QVR7M_OPTION&) {}, false, Entry::kRgba},
    {"cutSheet", [](_QVR7M_OPTION& o) { o.printMethod = 2; }},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageTest, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

// The output must not depend on how the page was cut into bands (also at 900
// dpi, where every second row makes a second line) nor on the worker threads.
TEST_F(ImageProcessTest, BandCuttingAndThreadsDoNotChangeTheJob) {
  struct Variant {
    const char* name;
    std::function<void(_QVR7M_OPTION&)> change;
  };
  const Variant variants[] = {
      {"1209 finishing", [](_QVR7M_OPTION& o) { o.resolution = 2, o.highlight = 3, o.finishing = 1; }},
      {"1212 anti-blur", [](_QVR7M_OPTION& o) { o.whiteEnhance = 3, o.antiBlur = 2; }},
      {"cut sheet", [](_QVR7M_OPTION& o) { o.printMethod = 2; }},
  };
  const std::vector<uint8_t> rgb = photoRgb(kWidth, kHeight);
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    _QVR7M_OPTION o = smallGarment();
    v.change(o);
    const Job job = jobOf(o);
    const RunResult whole = runPage(job, rgb, kWidth, kHeight, kHeight);
    ASSERT_EQ(whole.openErr, 0);
    ASSERT_TRUE(walkJob(whole.bytes).ok);
    for (int bandRows : {1, 3, 8}) {
      SCOPED_TRACE(bandRows);
      EXPECT_TRUE(runPage(job, rgb, kWidth, kHeight, bandRows).bytes == whole.bytes);
    }
    const bool previous = setSequentialBandWorkers(true);
    const RunResult sequential = runPage(job, rgb, kWidth, kHeight, 8);
    setSequentialBandWorkers(previous);
    EXPECT_TRUE(sequential.bytes == whole.bytes);
  }
}

// The digests pin every job of the page table byte for byte, as the
// pipeline wrote them before its kernels ran planes side by side and its
// bands on a pool: no band height and no pool size may change one byte. The
// odd page adds partial output bytes and uneven shares of every split.
struct PageDigest {
  const char* name;
  const char* narrow;  // kWidth x kHeight
  const char* odd;     // kOddWidth x kOddHeight
};

constexpr int kOddWidth = 203;
constexpr int kOddHeight = 29;

const PageDigest kDigests[] = {
    {"res0606", "a6c35187363f4e865e287d7016918c889fb8a19ad30dd96f6b1f4a1bb178fac1",
     "7ba2daaec1add1bc8f311259f1e6b351064d0dbd20683eb4947e84138d6f3765"},
    {"res1212", "b40625b55721b8502b0dbbc30b466f436087f9992949b5bb3b77df2351d6e119",
     "6146748c3e9eb96747d263c06b7c205dbb8493bf2760ad70ee845ec6fa729c6a"},
    {"res1209", "097c6433079fc9397b80f547201e4e7f0dc8e392027d5ea529e6b4f32f3af17c",
     "83785fd4dad61440cfe12f6e5b6408148ba7df8d9dc125e799146ef519d18f19"},
    {"res1206", "2b2591ce8ce65bb8e815d497bd995ed056cdb04ae294fb3c3f5ed66fc8653639",
     "af8ff64461afb605455e6f4cbf90b995091e07117fd86a836e87db4122e4d332"},
    {"res12HQ", "97cf5233d87cc58b412310a3c6de9f448fc0f4291cb89a64d3af340da49ec3b3",
     "e6790c209403840f856cdf45a55a8e509217b86897cbde86de4f05dac9f60e38"},
    {"colourOnly", "ba2a5e8e069688d87963fad17b469b29076b4aba154dc07a8f24c298d865887e",
     "8ed141dd99a8f95c997fbd94a6c2d2a7cec5809f69837af2da4b794e440e527f"},
    {"whiteOnly", "123fd2c75944e3e1c9bb2b04dc133843a2cdefe395c3284d472b82efd64eead9",
     "fb910fe5b19a91586f6bbc0bc30740152be30f6419f9667555c38dd6757a6b00"},
    {"blackOnly", "8fd1ad46cb27f5ce4c55f6ba8e571df13d434c708ee7e263dde67cf02e55eb0a",
     "a85700deed0f2c9ee13851bab952def103294948c3340ce7e13adde62ad2e596"},
    {"finishing1", "f9f104235147bfcdb8b74afa9cb5240e61719fa234981e598d84aed30563eaff",
     "08ed59fd5d7fb6a51425aa819d71203a0c345c8cf312422baa815ddd40a7e4b0"},
    {"finishing3", "89a5e155a979b38cff35998e3de0981bd825b796e24b1fef2c2c3d9c498fcf5f",
     "21f3105038b1f226546862b1ae243327d117cdbd0a8ba202f595a2d37a2e4ec7"},
    {"finishing1209", "3992bdacf9c0ba023457d18443985a6ac4d9422a346c1a61e7906a3a44a9ef9b",
     "fa60e9e6e87fff1d6e2fb0fceb9bf95b17d4e84c11f6771213fa960b58c58951"},
    {"finishingColourOnly", "6472394a700a75f9d08c6f5a0b66eb7ddf7700329f0e955703d732eb7a82eb8c",
     "98c70e9569ae4a99ece0fb434a7fd858568a58dd1b736e14cf996f0f0c88fce3"},
    {"divide", "4303437b06560822f09ed00c01f609aa129951934d36b8f4426109eb74f14879",
     "0d036e61ac944173b0afe29d96a0036a4926157d6a42384605255e451ee6e36c"},
    {"pause", "9c900ea32724ded4a0d0564a66e13d50119f6ad14cfe8b31ea44ddb21bf2ea50",
     "af200aac4ebe5193dec051631da4f68ec3af989cc5a25a2ed01564e437adeabb"},
    {"doublePrint", "bded33dd9f70c3199070ee8fb7eed0dc364fb591e96c6ad96c6e1654ae1d2160",
     "79a17db866e1ebc2f5b4488868764d929703fae683a3ed24c535277db4596bfc"},
    {"antiBlur", "7d94979dc088156d158680287062ea9a0aa905967a4ec2a06208ab6350bf4c3b",
     "b8429ea3976c4c838b65e01091d9beabdb7cc8ea2c77183e897000f4872c3a7a"},
    {"transparentColour", "2d7b8e42530882825d44f23c8aa0f40464a922c5f696b246ea17dc6ef753d34e",
     "4a459a53f6f2c5a9d604a82d702d197459eb678d1a62e700e331d1781cf3e71f"},
    {"previewFile", "b14c375c8088d251ffcd2df734648f88e719a687388e7c5aa4343b1df69e7314",
     "0d954ce985e83d6e7a8f17342c9325f36483bb03f30d1c0fabcccf2942c1d3b8"},
    {"rgba", "025dc43bd74988e6440f40c8afd7001b151fa18dab1067865159485b80711648",
     "8f9a41801be65ed2f12a4703b1c3c933adcf15f9bcb606d3464c0657ac195e41"},
    {"cutSheet", "f654477ae2be1574437b99576dd9b4ce8566a4830eb89884c1f20e41549d66fb",
     "c961216a9fec70a44312e9c71f407145ba38660d600636fcc092c347201a5658"},
};

// Sets QVR7M_THREADS while it lives (the pool is sized when a handle opens).
class ThreadsOverride {
 public:
  explicit ThreadsOverride(const char* value) {
    if (const char* old = std::getenv("QVR7M_THREADS")) previous_ = old, had_ = true;
    setenv("QVR7M_THREADS", value, 1);
  }
  ~ThreadsOverride() {
    if (had_) {
      setenv("QVR7M_THREADS", previous_.c_str(), 1);
    } else {
      unsetenv("QVR7M_THREADS");
    }
  }

 private:
  std::string previous_;
  bool had_ = false;
};

TEST(Sha256Fixture, KnownAnswers) {
  EXPECT_EQ(sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string abc = "abc";
  EXPECT_EQ(sha256Hex({abc.begin(), abc.end()}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(sha256Hex({two.begin(), two.end()}), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// A band taller than the line buffers goes through the stages a few dozen
// rows at a time: its pixels, alpha and page lines must line up slice by
// slice, and the choke window and the halftone state must run on across the
// slices as across bands.
TEST_F(ImageProcessTest, BandsTallerThanTheLineBuffersGiveTheJobOfShortBands) {
  struct Variant {
    const char* name;
    std::function<void(_QVR7M_OPTION&)> change;
    Entry entry;
  };
  const Variant variants[] = {
      {"1212 white and colour", [](_QVR7M_OPTION&) {}, Entry::kRgb},
      {"1212 RGBA", [](_QVR7M_OPTION&) {}, Entry::kRgba},
      {"1209 finishing", [](_QVR7M_OPTION& o) { o.resolution = 2, o.highlight = 3, o.finishing = 1; }, Entry::kRgb},
      {"1212 anti-blur", [](_QVR7M_OPTION& o) { o.whiteEnhance = 3, o.antiBlur = 2; }, Entry::kRgba},
  };
  constexpr int kTall = 157;  // more than two slices, and not a whole number of them
  const std::vector<uint8_t> rgb = photoRgb(kWidth, kTall);
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    _QVR7M_OPTION o = smallGarment();
    v.change(o);
    const Job job = jobOf(o);
    const std::vector<uint8_t> pixels = v.entry == Entry::kRgb ? rgb : toRgba(rgb, kWidth);
    std::vector<uint8_t> reference, unended;
    {
      ThreadsOverride pool("1");
      const RunResult shortBands = runPage(job, pixels, kWidth, kTall, 8, v.entry);
      ASSERT_EQ(shortBands.openErr, 0);
      ASSERT_TRUE(walkJob(shortBands.bytes).ok);
      reference = shortBands.bytes;
      EXPECT_TRUE(runPage(job, pixels, kWidth, kTall, kTall, v.entry).bytes == reference);
      EXPECT_TRUE(runPage(job, pixels, kWidth, kTall, 100, v.entry).bytes == reference);
      unended = runPage(job, pixels, kWidth, kTall, {100}, v.entry, false).bytes;
    }
    // With a pool the halftone stage of a slice runs on its own thread beside
    // the next slice's colour and choke and the previous slice's sending, and
    // a band's last slice is still in hand when the next band (which may
    // need larger line buffers), the page end or the close comes; or the
    // stages take each slice in turn.
    const std::vector<int> bandHeights[] = {{8}, {100}, {kTall}, {3, 100, 1, 64}};
    for (const char* threads : {"2", "8"}) {
      ThreadsOverride pool(threads);
      for (bool beside : {true, false}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, halftone thread " << beside);
        qvr::useHalftoneThread(beside);
        for (const std::vector<int>& bands : bandHeights) {
          EXPECT_TRUE(runPage(job, pixels, kWidth, kTall, bands, v.entry).bytes == reference) << bands[0];
        }
        EXPECT_TRUE(runPage(job, pixels, kWidth, kTall, {100}, v.entry, false).bytes == unended);
      }
      qvr::useHalftoneThread(true);
    }
  }
}

class DigestTest : public ImageProcessTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(DigestTest, BandHeightsAndPoolSizesGiveThePinnedJob) {
  const PageCase& page = GetParam();
  const PageDigest* pinned = nullptr;
  for (const PageDigest& d : kDigests) {
    if (std::string(d.name) == page.name) pinned = &d;
  }
  _QVR7M_OPTION o = smallGarment();
  page.change(o);
  Job job = jobOf(o, page.toFile);
  // The record carries this machine's free memory; a fixed one pins the job.
  for (size_t i = 0; i < sizeof job.output.environment; ++i) {
    job.output.environment[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  struct Size {
    int w, h;
    const char* digest;
  };
  const Size sizes[] = {{kWidth, kHeight, pinned ? pinned->narrow : ""},
                        {kOddWidth, kOddHeight, pinned ? pinned->odd : ""}};
  // Narrowed by hand for slow sanitizer runs, e.g. QVR7M_DIGEST_BANDS=8,0.
  const char* bandList = std::getenv("QVR7M_DIGEST_BANDS");
  const char* threadList = std::getenv("QVR7M_DIGEST_THREADS");
  const std::vector<int> bandHeights = bandList ? parseList(bandList) : std::vector<int>{1, 3, 8, 0};
  const std::vector<int> threadCounts = threadList ? parseList(threadList) : std::vector<int>{1, 2, 8};
  for (const Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
    const std::vector<uint8_t> rgb = photoRgb(size.w, size.h);
    const std::vector<uint8_t> pixels = page.entry == Entry::kRgb ? rgb : toRgba(rgb, size.w);
    // On two threads the pool has too few for the pieces: the two-neighbour
    // planes of a line then go through the whole-row kernel, where the
    // vector or the default kernel runs; the portable kernel runs every pool
    // size.
    const qvr::ErrdiffKernel kernelBefore = qvr::errdiffKernel();
    for (qvr::ErrdiffKernel kernel : {qvr::ErrdiffKernel::Scalar, qvr::ErrdiffKernel::Avx2, qvr::ErrdiffKernel::Auto}) {
      if (!qvr::useErrdiffKernel(kernel)) continue;
      for (int threads : threadCounts) {
        if (kernel != qvr::ErrdiffKernel::Scalar && threads != 2) continue;
        ThreadsOverride pool(std::to_string(threads).c_str());
        for (int bandRows : bandHeights) {
          SCOPED_TRACE(testing::Message()
                       << "threads " << threads << ", band " << bandRows << ", kernel " << static_cast<int>(kernel));
          const RunResult run = runPage(job, pixels, size.w, size.h, bandRows > 0 ? bandRows : size.h, page.entry);
          ASSERT_EQ(run.openErr, 0);
          EXPECT_EQ(sha256Hex(run.bytes), size.digest) << page.name << " " << size.w << "x" << size.h;
        }
      }
    }
    qvr::useErrdiffKernel(kernelBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, DigestTest, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

// Raw and zlib lines (the parameters always pick PackBits) are coded on the
// pool, zlib with a stream per piece: the same bytes as on one thread.
TEST_F(ImageProcessTest, RawAndZlibLinesDoNotDependOnThePool) {
  const std::vector<uint8_t> rgb = photoRgb(kOddWidth, kOddHeight);
  for (uint32_t compression : {0u, 2u}) {
    SCOPED_TRACE(compression);
    _QVR7M_OPTION o = smallGarment();
    o.finishing = 1;
    Job job = jobOf(o);
    job.print.compressionType = compression;
    std::vector<uint8_t> single;
    {
      ThreadsOverride pool("1");
      single = runPage(job, rgb, kOddWidth, kOddHeight, 8).bytes;
    }
    ASSERT_TRUE(walkJob(single).ok);
    ThreadsOverride pool("8");
    for (int bandRows : {3, kOddHeight})
      EXPECT_TRUE(runPage(job, rgb, kOddWidth, kOddHeight, bandRows).bytes == single);
  }
}

TEST_F(ImageProcessTest, BlankBandsAndNullPixelsGiveAValidJob) {
  const Job job = jobOf(smallGarment());
  const RunResult run = runPage(job, {}, kWidth, kHeight, 5);
  ASSERT_EQ(run.openErr, 0);
  for (int r : run.bandResults) EXPECT_EQ(r, 0);
  EXPECT_EQ(run.closeResult, 0);
  const JobWalk walk = walkJob(run.bytes);
  ASSERT_TRUE(walk.ok) << walk.error;
  // Nothing printed: at most the placeholder line 0 per layer.
  for (const WalkedLayer& layer : walk.job.layers) EXPECT_LE(layer.lines.size(), 1u);
}

TEST_F(ImageProcessTest, BandErrorsAndInvalidHandles) {
  EXPECT_EQ(GetInfoVersion(), 4);
  _IMG_PROCESS_PARAM* bad = reinterpret_cast<_IMG_PROCESS_PARAM*>(~uintptr_t{0});
  const uint32_t header[4] = {0, kWidth, 1, 0};
  EXPECT_EQ(ZEImgProcess(nullptr, nullptr, header, 0, 0, 0), -21);
  EXPECT_EQ(ZEImgProcess_RGBA(bad, nullptr, header, 0, 0, 0), -21);
  EXPECT_EQ(ZEImgProcess_RGBA_SP(bad, nullptr, nullptr, header, 0, 0, 0), -21);
  EXPECT_EQ(ZEEndPage(bad, 0), -23);
  EXPECT_EQ(CloseZEImgProcessParam(nullptr), -20);

  const Job job = jobOf(smallGarment());
  MemoryOutput out;
  int err = 1;
  _IMG_PROCESS_PARAM* h = OpenZEImgProcessParam(kWidth, job.print, job.output, out.sink(), ZESendData, &err);
  ASSERT_EQ(err, 0);
  const std::vector<uint8_t> rgb = photoRgb(kWidth, 4);
  const uint32_t empty[4] = {0, kWidth, 0, 0};
  EXPECT_EQ(ZEImgProcess(h, rgb.data(), empty, 0, 0, 0), 0);
  const uint32_t good[4] = {0, kWidth, 4, 0};
  EXPECT_EQ(ZEImgProcess(h, rgb.data(), good, 0, 0, 0), 0);
  // Lines below the platen pass (the preview ignores them); a band whose
  // lines would run past INT32_MAX is refused.
  EXPECT_EQ(ZEImgProcess(h, rgb.data(), good, INT32_MAX - 4, 0, 0), 0);
  EXPECT_EQ(ZEImgProcess_RGBA(h, nullptr, good, INT32_MAX - 3, 0, 0), -22);
  const size_t before = out.bytes().size();
  const uint32_t wide[4] = {0, kWidth + 1, 4, 0};
  EXPECT_EQ(ZEImgProcess(h, rgb.data(), wide, 4, 0, 0), -22);
  const uint32_t huge[4] = {0, kWidth, 0xFFFFFFF0u, 0};
  EXPECT_EQ(ZEImgProcess(h, rgb.data(), huge, 4, 0, 0), -24);
  // Failed: page end and close add nothing to the stream.
  EXPECT_EQ(ZEEndPage(h, 0), 0);
  EXPECT_EQ(CloseZEImgProcessParam(h), 0);
  EXPECT_EQ(out.bytes().size(), before);
}

// Mixing the RGB and RGBA entries on one handle: every buffer grows on its
// own (the sanitizer presets watch for stray writes).
TEST_F(ImageProcessTest, MixedEntriesKeepTheirOwnBuffers) {
  const Job job = jobOf(smallGarment());
  MemoryOutput out;
  int err = 1;
  _IMG_PROCESS_PARAM* h = OpenZEImgProcessParam(kWidth, job.print, job.output, out.sink(), ZESendData, &err);
  ASSERT_EQ(err, 0);
  const std::vector<uint8_t> rgb = photoRgb(kWidth, 12);
  const std::vector<uint8_t> rgba = toRgba(rgb, kWidth);
  const std::vector<uint8_t> special(static_cast<size_t>(kWidth) * 12 * 2, 0x80);
  const uint32_t six[4] = {0, kWidth, 6, 0}, twelve[4] = {0, kWidth, 12, 0}, two[4] = {0, kWidth, 2, 0};
  EXPECT_EQ(ZEImgProcess(h, rgb.data(), six, 0, 0, 0), 0);
  EXPECT_EQ(ZEImgProcess_RGBA(h, rgba.data(), six, 6, 0, 0), 0);
  EXPECT_EQ(ZEImgProcess_RGBA_SP(h, rgba.data(), special.data(), twelve, 12, 0, 0), 0);
  EXPECT_EQ(ZEImgProcess(h, rgb.data(), twelve, 24, 0, 0), 0);
  EXPECT_EQ(ZEImgProcess_RGBA(h, nullptr, two, 36, 0, 0), 0);
  EXPECT_EQ(ZEEndPage(h, 0), 0);
  EXPECT_EQ(CloseZEImgProcessParam(h), 0);
  const JobWalk walk = walkJob(out.bytes());
  EXPECT_TRUE(walk.ok) << walk.error;
}

TEST_F(ImageProcessTest, FailedOpenWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(Job&)> change;
    int code;
  };
  const Case cases[] = {
      {"no layer record", [](Job& j) { j.output.white.whiteness = 1u << 30; }, -25},
      {"width", [](Job&) {}, -22},
      {"missing trans file",
       [](Job& j) {
         j.output.transMode = 2;
         std::strcpy(j.output.transPath, "/nonexistent/qvr/trans");
       },
       kTransOpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job = jobOf(smallGarment());
    c.change(job);
    MemoryOutput out;
    int err = 0;
    _IMG_PROCESS_PARAM* h = OpenZEImgProcessParam(std::string(c.name) == "width" ? 0 : kWidth, job.print, job.output,
                                                  out.sink(), ZESendData, &err);
    EXPECT_EQ(err, c.code);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), ~uintptr_t{0});
    EXPECT_TRUE(out.bytes().empty());
  }
  {
    SCOPED_TRACE("no driver folder");
    DriverDirOverride none("/nonexistent/qvr/driver/");
    const Job job = jobOf(smallGarment());
    MemoryOutput out;
    int err = 0;
    OpenZEImgProcessParam(kWidth, job.print, job.output, out.sink(), ZESendData, &err);
    EXPECT_EQ(err, -25);
    EXPECT_TRUE(out.bytes().empty());
  }
}

// Trans mode 1 writes the page's opacity map instead of job data; it reads
// back row for row, and a trans mode 2 job prints through it.
TEST_F(ImageProcessTest, TransFileRoundTrip) {
  TempFolder folder;
  const std::string path = folder.file("page.trans");
  const std::vector<uint8_t> rgb = photoRgb(kWidth, kHeight);
  for (int finishing : {0, 1}) {
    SCOPED_TRACE(finishing);
    _QVR7M_OPTION o = smallGarment();
    o.transMode = 1;
    o.finishing = static_cast<uint8_t>(finishing);
    const Job job = jobOf(o);
    MemoryOutput out;
    int err = 1;
    _IMG_PROCESS_PARAM* h = OpenZEImgProcessParam(kWidth, job.print, job.output, out.sink(), ZESendData, &err);
    ASSERT_EQ(err, 0);
    void* writer = OpenZEMakeTransFileParam(h, kWidth, 1, o.pageSize, &err);
    ASSERT_EQ(err, 0);
    for (int y = 0; y < kHeight; y += 5) {
      const uint32_t header[4] = {0, kWidth, static_cast<uint32_t>(std::min(5, kHeight - y)), 0};
      ASSERT_EQ(ZEMakeTransFile(writer, &rgb[static_cast<size_t>(y) * kWidth * 3], header, y), 0);
      // A band through the handle itself prints nothing in this mode.
      ASSERT_EQ(ZEImgProcess(h, &rgb[static_cast<size_t>(y) * kWidth * 3], header, y, 0, 0), 0);
    }
    EXPECT_EQ(CloseZEMakeTransFileParam(writer), 0);
    EXPECT_EQ(ZEEndPage(h, 0), 0);
    EXPECT_EQ(CloseZEImgProcessParam(h), 0);
    folder.write("page.trans", out.bytes());
  }

  int err = 0;
  void* applier = OpenZEApplyTransFileParam(path.c_str(), &err);
  ASSERT_EQ(err, 0);
  std::vector<uint8_t> mask(static_cast<size_t>(kWidth) * kHeight);
  ASSERT_EQ(ZEGetTransFile(applier, kWidth, 0, kHeight, mask.data()), 0);
  CloseZEApplyTransFileParam(applier);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const uint8_t* p = &rgb[3 * static_cast<size_t>(i)];
    ASSERT_EQ(mask[i], ((3 * p[0] + 6 * p[1] + p[2]) * 6554) >> 16) << i;
  }

  _QVR7M_OPTION o = smallGarment();
  o.transMode = 2;
  o.resolution = 1;
  setText(o.transPath, path);
  // The option check compares the header's resolution byte with the job's.
  const Job job = jobOf(o);
  const RunResult run = runPage(job, rgb, kWidth, kHeight, 8);
  ASSERT_EQ(run.openErr, 0);
  for (int r : run.bandResults) EXPECT_EQ(r, 0);
  const JobWalk walk = walkJob(run.bytes);
  EXPECT_TRUE(walk.ok) << walk.error;
}

}  // namespace
}  // namespace qvr::test
