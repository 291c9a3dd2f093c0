// Job stacking: the layers of a second job appended after those of a first
// (CStackZep, QVStackData), and a one-layer colour job placed on a base job
// with white pass steps (CStackZep_MMB, QVStackData_MMB).
#include <algorithm>
#include <cstring>

#include "library/jobfile/job_transform_frame.h"
#include "pipeline/jobdata/job_format.h"
#include "platform/byte_order.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_job_transforms.h"

namespace jf = qvr::jobformat;
namespace tf = qvr::transform;

namespace {

// Layout records are 32 bytes each; the first job's layout is written ahead of the second's.
constexpr int kLayoutRecord = 32;

// Rule codes.
constexpr int kTooManyLayers = -401;
// In QVStackData, -401 to -403 become -2808 to -2810. The base-stack codes (-412 to -414) become
// -2800 there.
constexpr int kPlatensDiffer = -402;
constexpr int kExtraInksDiffer = -403;
constexpr int kBaseNotOneLayer = -412;
constexpr int kBaseNotColourOverWhite = -413;
constexpr int kBasePlatensDiffer = -414;
// This falls in the band from -400 to -351 and, with two input bands, is reported as -2807.
constexpr int kNoEndBlock = -354;

// The most layers the combined job may hold.
constexpr int kMostLayers = 10;

}  // namespace

CStackZep::CStackZep() = default;
CStackZep::~CStackZep() {
  Close();
}

// An output path naming either input is refused (-103, reported as -2803), and neither input is
// ever removed.
int CStackZep::Open(const char* first, const char* second, const char* output) {
  return tf::openFiles({{&mFirst, first, false}, {&mSecond, second, false}, {&mOutput, output, true}});
}

int CStackZep::Close() {
  // An output whose last bytes could not be written is a failed transform.
  int result = 0;
  mFirst.Close();
  mSecond.Close();
  if (mOutput.Close() < 0) result = -1;
  return result;
}

// The pause is stored before any pass, because copyLayers and writeTrailerOfSecond both place it.
int CStackZep::Process(uint32_t pause) {
  mPause = pause;
  int r = ProcessHeader();
  if (r >= 0) r = ProcessGraphic();
  if (r >= 0) r = ProcessFooter();
  return r;
}

int CStackZep::ProcessHeader() {
  return tf::guarded([&]() -> int {
    // The first job's header is only read for its values; the output's header comes from the
    // second job.
    const int r = readHeaderOfFirst();
    return r < 0 ? r : readHeaderOfSecond();
  });
}

int CStackZep::ProcessGraphic() {
  return tf::guarded([&]() -> int {
    const int r = copyLayers(mFirst, 0, mLayers, true);
    if (r < 0) return r;
    return copyLayers(mSecond, 1, mSecondLayers, false);
  });
}

// The first job's trailer is read for its layout and dot counts, which are merged into the second
// job's trailer as that trailer is written.
int CStackZep::ProcessFooter() {
  return tf::guarded([&]() -> int {
    const int r = readTrailerOfFirst();
    return r < 0 ? r : writeTrailerOfSecond();
  });
}

int CStackZep::readHeaderOfFirst() {
  bool started = false;
  for (;;) {
    const int n = tf::readInput(mFirst, 0);
    if (n < 0) return n;
    if (n == 0) return tf::kStartBlock;  // ended before its head move mode command
    if (tf::isStartBlock(mFirst)) {
      // The block length must be exactly 12 here, while splitting accepts 10 to 12.
      if (tf::blockByte(mFirst, 5) != 12) return tf::kStartBlock;
      if (tf::blockByte(mFirst, 6) != 0x50) return tf::kStartMarker;
      mInkFlags = static_cast<uint8_t>(tf::blockByte(mFirst, 12));
      mLayers = static_cast<int>(tf::blockByte(mFirst, 13));
      mEntries = static_cast<int>(tf::blockByte(mFirst, 14));
      started = true;
      continue;
    }
    switch (tf::sharpCode(mFirst)) {
      case jf::kCmdPlaten:
        mPlatenWidth = mFirst.mPayload.GetWord(2);
        mPlatenHeight = mFirst.mPayload.GetWord(4);
        break;
      case jf::kCmdDriverSettings:
        mPassCount = static_cast<uint8_t>(mFirst.mPayload.GetByte(14));
        mWhiteness = static_cast<uint16_t>(mFirst.mPayload.GetWord(23));
        break;
      case jf::kCmdHeadMoveMode:
        return started ? 0 : tf::kStartBlock;
      default:
        break;
    }
  }
}

int CStackZep::readHeaderOfSecond() {
  bool started = false;
  for (;;) {
    // Input index 1 puts the second job's read errors in their own band through inBand.
    const int n = tf::readInput(mSecond, 1);
    if (n < 0) return n;
    if (n == 0) return tf::inBand(tf::kStartBlock, 1);
    if (tf::isStartBlock(mSecond)) {
      if (tf::blockByte(mSecond, 5) != 12) return tf::inBand(tf::kStartBlock, 1);
      if (tf::blockByte(mSecond, 6) != 0x50) return tf::inBand(tf::kStartMarker, 1);
      const uint8_t flags = static_cast<uint8_t>(tf::blockByte(mSecond, 12));
      const int layers = static_cast<int>(tf::blockByte(mSecond, 13));
      const int entries = static_cast<int>(tf::blockByte(mSecond, 14));
      if (mBaseStack) {
        // A base-stack second job must use one of four exact flag values and hold a single layer.
        if (flags != 0x12 && flags != 0x14 && flags != 0x52 && flags != 0x54) return kBaseNotColourOverWhite;
        if (layers != 1) return kBaseNotOneLayer;
      } else {
        // Example: 6 layers plus 5 is 11, which exceeds 10 and returns -401, reported as -2808.
        if (mLayers + layers > kMostLayers) return kTooManyLayers;
        // The extra-ink bits are the top three. Both jobs may set them only if they match; for
        // example, 0x20 against 0x40 fails, while 0x20 against 0 merges by the OR below.
        const int extraA = mInkFlags & 0xE0;
        const int extraB = flags & 0xE0;
        if (extraA != 0 && extraB != 0 && extraA != extraB) return kExtraInksDiffer;
      }
      mSecondLayers = layers;
      tf::setBlockByte(mSecond, 12, flags | mInkFlags);
      tf::setBlockByte(mSecond, 13, static_cast<uint32_t>(mLayers + layers));
      // The layer entries count repetitions: A's and B's entries together.
      tf::setBlockByte(mSecond, 14, static_cast<uint32_t>(std::min(mEntries + entries, 255)));
      tf::setBlockByte(mSecond, 15, 0);
      started = true;
    } else {
      switch (tf::sharpCode(mSecond)) {
        case jf::kCmdPlaten:
          // The platen width and height must equal the first job's exactly.
          if (mSecond.mPayload.GetWord(2) != mPlatenWidth || mSecond.mPayload.GetWord(4) != mPlatenHeight)
            return mBaseStack ? kBasePlatensDiffer : kPlatensDiffer;
          break;
        case jf::kCmdDriverSettings:
          if (!mBaseStack) {
            // Normal stacking adds the first job's pass count and whiteness. For example, 12 + 8
            // passes gives 20; sums wrap at a byte and a word.
            mSecond.mPayload.SetByte(14, (mSecond.mPayload.GetByte(14) + mPassCount) & 0xFF);
            mSecond.mPayload.SetWord(23, (mSecond.mPayload.GetWord(23) + mWhiteness) & 0xFFFF);
          }
          break;
        default:
          break;
      }
    }
    // Every header element of the second job is written, including the edited ones.
    if (mOutput.Write(&mSecond) < 0) return -1;
    if (tf::sharpCode(mSecond) == jf::kCmdHeadMoveMode) return started ? 0 : tf::inBand(tf::kStartBlock, 1);
  }
}

int CStackZep::copyLayers(CZepCmd& in, int which, int layers, bool first) {
  bool firstStart = true;
  for (int layer = 0; layer < layers; ++layer) {
    for (;;) {
      const int n = tf::readInput(in, which);
      if (n < 0) return n;
      // A job cut between two elements is as malformed as one cut inside.
      if (n == 0) return tf::inBand(tf::kMalformedBlock, which);
      if (tf::isZeroRun(in)) continue;
      // Only '#' elements may appear inside a layer.
      if (!(in.mHeader.GetByte(0) == '#')) return tf::inBand(tf::kMalformedBlock, which);
      const int code = tf::sharpCode(in);
      if (code == jf::kCmdPreview) continue;
      if (code == jf::kCmdGraphicsStart) {
        // In a base stack, every graphics start of the first job gets byte 14 set to 18 for modes
        // below 8, else 22.
        if (mBaseStack && first) in.mPayload.SetByte(14, mMode < 8 ? 18 : 22);
        // Only the second job's first graphics start carries the pause. In normal stacking a pause
        // of 0xFFFFFFFF leaves that start as it is.
        if (!first && firstStart) {
          if (mBaseStack) {
            in.mPayload.SetByte(11, 1);
            in.mPayload.SetByte(12, mPause & 0xFF);
            in.mPayload.SetByte(14, mMode < 6 ? 20 : 0);
          } else if (mPause != 0xFFFFFFFFu) {
            in.mPayload.SetByte(11, 1);
            in.mPayload.SetByte(12, mPause & 0xFF);
          }
        }
        firstStart = false;
      }
      if (mOutput.Write(&in) < 0) return -1;
      if (code == jf::kCmdGraphicsEnd) break;
    }
  }
  return 0;
}

int CStackZep::readTrailerOfFirst() {
  for (;;) {
    const int n = tf::readInput(mFirst, 0);
    if (n < 0) return n;
    if (n == 0) return tf::kMalformedBlock;  // no end block
    if (tf::isEndBlock(mFirst)) return 0;
    switch (tf::sharpCode(mFirst)) {
      case jf::kCmdLayout:
        // The first job's layout is copied up to the smaller of its payload size and its header
        // length.
        mLayout.assign(
            mFirst.mPayload.GetData(),
            mFirst.mPayload.GetData() + std::min<std::size_t>(mFirst.mPayload.GetSize(), mFirst.mHeader.GetDWord(4)));
        break;
      case jf::kCmdDotCounts:
        mInk.GetParam(&mFirst);
        break;
      case jf::kCmdDotCountsSpecial:
        mInk.GetParamSp(&mFirst);
        break;
      case jf::kCmdDotCountsFinishing:
        // Finishing dot counts are kept only for normal stacking.
        if (!mBaseStack) mInk.GetParamFF(&mFirst);
        break;
      default:
        break;
    }
  }
}

int CStackZep::writeTrailerOfSecond() {
  // The trailer size is counted from here, so it covers only the trailer written to the output.
  const long start = mOutput.mFile.GetPosition();
  for (;;) {
    const int n = tf::readInput(mSecond, 1);
    if (n < 0) return n;
    if (n == 0) return kNoEndBlock;
    if (tf::isZeroRun(mSecond)) continue;
    if (tf::isEndBlock(mSecond)) {
      if (!mBaseStack) {
        // Special and finishing counts were absorbed rather than written, so their totals are
        // written here, just before the end block.
        if (mInk.hasParamSp()) {
          mInk.SetParamSp(&mOutput);
          if (mOutput.Write() < 0) return -1;
        }
        if (mInk.hasParamFF()) {
          mInk.SetParamFF(&mOutput);
          if (mOutput.Write() < 0) return -1;
        }
      }
      const long end = mOutput.mFile.GetPosition();
      tf::setTrailerSize(mSecond, static_cast<uint32_t>(end - start));
      if (mOutput.Write(&mSecond) < 0) return -1;
      return mOutput.WriteLast();
    }
    switch (tf::sharpCode(mSecond)) {
      case jf::kCmdPreview:
        continue;
      case jf::kCmdLayout: {
        TByteArray& p = mSecond.mPayload;
        const std::size_t own = std::min<std::size_t>(p.GetSize(), mSecond.mHeader.GetDWord(4));
        // B's first record carries the pause whatever its value.
        if (own >= kLayoutRecord) {
          p.SetByte(11, 1);
          p.SetByte(12, mPause & 0xFF);
          if (mBaseStack) p.SetByte(14, mMode < 6 ? 20 : 0);
        }
        // The first job's first record gets the same byte 14 as its graphics starts.
        if (mBaseStack && mLayout.size() >= kLayoutRecord) mLayout[14] = mMode < 8 ? 18 : 22;
        // Example: a first layout of 96 bytes and a second of 64 give a length of 160, with the
        // first job's records written first.
        mSecond.mHeader.SetDWord(4, static_cast<uint32_t>(mLayout.size() + own));
        if (mOutput.Write(&mSecond.mHeader) != 8) return -1;
        if (!mLayout.empty() && mOutput.mFile.Write(mLayout.data(), mLayout.size()) != mLayout.size()) return -1;
        if (own != 0 && mOutput.mFile.Write(p.GetData(), own) != own) return -1;
        continue;
      }
      case jf::kCmdDotCounts:
        // The second job's counts are added to the first's, then written once as the combined
        // totals.
        if (mBaseStack)
          mInk.AddParam_MMB(&mSecond, mMode);
        else
          mInk.AddParam(&mSecond);
        mInk.SetParam(&mSecond);
        break;
      case jf::kCmdDotCountsSpecial:
        // In normal stacking the special counts are held back and written at the end block.
        if (!mBaseStack) {
          mInk.AddParamSp(&mSecond);
          continue;
        }
        mInk.AddParamSp_MMB(&mSecond, mMode);
        mInk.SetParamSp(&mSecond);
        break;
      case jf::kCmdDotCountsFinishing:
        // The base stack drops finishing counts; normal stacking adds them and writes them at the
        // end block.
        if (mBaseStack) continue;
        mInk.AddParamFF(&mSecond);
        continue;
      default:
        break;
    }
    if (mOutput.Write(&mSecond) < 0) return -1;
  }
}

CStackZep_MMB::CStackZep_MMB() {
  // Turning on mBaseStack switches every shared pass of CStackZep to the base-stack rules.
  mBaseStack = true;
}
CStackZep_MMB::~CStackZep_MMB() = default;

int CStackZep_MMB::Process(uint32_t pause, int mode) {
  // Only the low byte of the mode is kept. It selects the byte-14 values and the _MMB ink
  // additions.
  mMode = static_cast<uint8_t>(mode);
  return CStackZep::Process(pause);
}

namespace {

constexpr int kStackBase = -2800;

// Only the three stacking rule codes get their own public code; any other code below -400 becomes
// the base.
int stackRuleCode(int internal) {
  switch (internal) {
    case kTooManyLayers:
      return -2808;
    case kPlatensDiffer:
      return -2809;
    case kExtraInksDiffer:
      return -2810;
    default:
      return kStackBase;
  }
}

}  // namespace

extern "C" int QVStackData(const char* first, const char* second, uint32_t pause, const char* output) {
  try {
    CStackZep stack;
    const int r =
        tf::runTransform([&] { return stack.Open(first, second, output); }, [&] { return stack.Process(pause); },
                         [&] { return stack.Close(); }, {output}, false, kStackBase);
    // With two input bands, the second job's read errors are reported apart from the first's.
    return tf::translate(r, kStackBase, true, stackRuleCode);
  } catch (...) {
    // Any exception becomes the base code.
    return kStackBase;
  }
}

extern "C" int QVStackData_MMB(const char* first, const char* second, uint32_t pause, int mode, const char* output) {
  try {
    CStackZep_MMB stack;
    const int r =
        tf::runTransform([&] { return stack.Open(first, second, output); }, [&] { return stack.Process(pause, mode); },
                         [&] { return stack.Close(); }, {output}, false, kStackBase);
    // Its rule codes are reported as the base code.
    return tf::translate(r, kStackBase, true, [](int) { return kStackBase; });
  } catch (...) {
    // Any exception becomes the base code.
    return kStackBase;
  }
}
