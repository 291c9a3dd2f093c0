// Job merging: a white job and a one-layer colour job become one job whose
// last layer prints both (CMergeZep, QVMergeData); the same for a special-
// colour job (CMergeSpecialZep).
#include <algorithm>
#include <climits>

#include "library/jobfile/job_transform_frame.h"
#include "pipeline/jobdata/job_format.h"
#include "platform/byte_order.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_job_transforms.h"

namespace jf = qvr::jobformat;
namespace tf = qvr::transform;

namespace {

// Size in bytes of one layout record in the trailer's layout command; the record of layer n starts
// at n * 32, so the record of layer 2 begins at byte 64.
constexpr int kRecord = 32;

// Step results inside the merge; QVMergeData turns kPlatensDiffer into -2809, kResolutionsDiffer
// into -2810 and every other code translate hands it into the base.
constexpr int kColourNotAsRequired = -352;
constexpr int kColourNoGraphicsStart = -355;
constexpr int kWhiteNotAsRequired = -303;
constexpr int kWhiteNoGraphicsStart = -306;
constexpr int kPlatensDiffer = -402;
constexpr int kResolutionsDiffer = -403;

// Lines of the line merge: below every line number before the first line
// command, above every one after the graphics end.
constexpr long kBeforeLines = -1;
// A side at its graphics end is never the lower side and never equals lastWritten, so the loop
// stops advancing it and ends once both sides hold this value.
constexpr long kPastEnd = LONG_MAX;

// White raster of a special merge is codes 0x00AB..0x00AE, white raster of a plain merge is
// 0x0057..0x0064, and colour raster is 0x0057..0x0064 plus 0x00AB..0x00AE when the merge is not
// special.
bool isRaster(int code, bool white, bool special) {
  if (special && white) return code >= 0x00AB && code <= 0x00AE;
  if (white) return code >= 0x0057 && code <= 0x0064;
  return (code >= 0x0057 && code <= 0x0064) || (!special && code >= 0x00AB && code <= 0x00AE);
}

// One input's place in the line merge.
struct Side {
  // The input this side reads from, shared with the members mWhite or mColour.
  CZepCmd* cmd;
  int which;  // 0 W, 1 C
  // The line of the last line command read. Starting at kBeforeLines, equal to the loop's starting
  // lastWritten, makes the first pass advance both sides before any line is written.
  long line = kBeforeLines;
  // Compression type from this side's last compression command, consumed and not copied.
  int type = 0;
  // Type under which this side's previous raster went out, or -1 before its first raster.
  int lastTypeWritten = -1;
};

}  // namespace

CMergeZep::CMergeZep() = default;
// Closing here releases the three files when a caller drops the object without calling Close.
CMergeZep::~CMergeZep() {
  Close();
}

// Inputs are white then colour; only the output entry is marked true.
int CMergeZep::Open(const char* white, const char* colour, const char* output) {
  return tf::openFiles({{&mWhite, white, false}, {&mColour, colour, false}, {&mOutput, output, true}});
}

int CMergeZep::Close() {
  // An output whose last bytes could not be written is a failed transform.
  int result = 0;
  mWhite.Close();
  mColour.Close();
  // Only a failed close of the output counts; the inputs were only read.
  if (mOutput.Close() < 0) result = -1;
  return result;
}

// The steps run in this order and stop at the first negative result, because each one continues
// from the read positions the previous one left in both inputs.
int CMergeZep::Process() {
  int r = ProcessHeader();
  if (r >= 0) r = ProcessGraphic();
  if (r >= 0) r = ProcessFooter();
  return r;
}

int CMergeZep::ProcessHeader() {
  // The colour header goes first: it sets mColourFlags and the platen size, which the white header
  // is then merged with and checked against.
  const int r = ProcessHeader_Color();
  return r < 0 ? r : ProcessHeader_White();
}

int CMergeZep::ProcessHeader_Color() {
  return tf::guarded([&]() -> int {
    bool started = false;
    for (;;) {
      // Nothing of the colour header is written; the output header is the white one.
      const int n = tf::readInput(mColour, 1);
      if (n < 0) return n;
      // A colour job that ends before its head move mode command.
      if (n == 0) return kColourNotAsRequired;
      if (tf::isStartBlock(mColour)) {
        const uint32_t length = tf::blockByte(mColour, 5);
        const uint32_t flags = tf::blockByte(mColour, 12);
        const bool flagsOk = mSpecial ? flags == 0x10 : (flags == 0x10 || flags == 0x50 || flags == 0x70);
        // A start block needs a length byte of 10 to 12, 0x50 at byte 6 and exactly one layer at
        // byte 13; a special merge accepts only flags 0x10.
        if (length < 10 || length > 12 || tf::blockByte(mColour, 6) != 0x50 || !flagsOk ||
            tf::blockByte(mColour, 13) != 1)
          return kColourNotAsRequired;
        mColourFlags = static_cast<uint8_t>(flags);
        started = true;
      } else if (tf::sharpCode(mColour) == jf::kCmdPlaten) {
        mPlatenWidth = mColour.mPayload.GetWord(2);
        mPlatenHeight = mColour.mPayload.GetWord(4);
      } else if (tf::sharpCode(mColour) == jf::kCmdHeadMoveMode) {
        // The head move mode command ends the header, and it counts only after a start block.
        return started ? 0 : kColourNotAsRequired;
      }
    }
  });
}

int CMergeZep::ProcessHeader_White() {
  return tf::guarded([&]() -> int {
    bool started = false;
    for (;;) {
      const int n = tf::readInput(mWhite, 0);
      if (n < 0) return n;
      if (n == 0) return kWhiteNotAsRequired;
      if (tf::isStartBlock(mWhite)) {
        const uint32_t length = tf::blockByte(mWhite, 5);
        const uint32_t flags = tf::blockByte(mWhite, 12);
        const bool flagsOk = mSpecial ? (flags == 0x50 || flags == 0x70) : (flags == 2 || flags == 4);
        if (length < 10 || length > 12 || tf::blockByte(mWhite, 6) != 0x50 || !flagsOk) return kWhiteNotAsRequired;
        // Layer count of the white job; the special merge allows only one.
        mWhiteLayers = static_cast<int>(tf::blockByte(mWhite, 13));
        if (mSpecial && mWhiteLayers != 1) return kWhiteNotAsRequired;
        if (!mSpecial) {
          // The output start block announces the inks of both inputs: white flags 0x02 with colour
          // flags 0x10 give 0x12.
          tf::setBlockByte(mWhite, 12, flags | mColourFlags);
          // The merge drops the previews.
          tf::setBlockByte(mWhite, 15, 0);
        }
        started = true;
      } else if (tf::sharpCode(mWhite) == jf::kCmdPlaten) {
        if (mWhite.mPayload.GetWord(2) != mPlatenWidth || mWhite.mPayload.GetWord(4) != mPlatenHeight)
          return kPlatensDiffer;
      }
      // Every white header command is written, the start block after its rewrite.
      if (mOutput.Write(&mWhite) < 0) return -1;
      if (tf::sharpCode(mWhite) == jf::kCmdHeadMoveMode) return started ? 0 : kWhiteNotAsRequired;
    }
  });
}

int CMergeZep::ProcessGraphic() {
  const int r = ProcessGraphic_WOnly();
  return r < 0 ? r : ProcessGraphic_CMYKW();
}

int CMergeZep::ProcessGraphic_WOnly() {
  return tf::guarded([&]() -> int {
    // All white layers but the last are copied unchanged except for dropped previews: three white
    // layers copy two, and a one-layer job copies none.
    for (int layer = 0; layer + 1 < mWhiteLayers; ++layer) {
      const int r = tf::copyLayer(
          mWhite, mOutput, [](CZepCmd& cmd) { return tf::sharpCode(cmd) == jf::kCmdPreview ? tf::kDrop : tf::kWrite; });
      if (r < 0) return r;
    }
    return 0;
  });
}

int CMergeZep::ProcessGraphic_CMYKW() {
  return tf::guarded([&]() -> int {
    // Output position before the merged layer, used for its byte count.
    const long start = mOutput.mFile.GetPosition();
    // The graphics start of each side, past one leading preview.
    auto graphicsStart = [](CZepCmd& in, int which, int missing) {
      // Skipping zero runs, a side may show one preview before its graphics start; a second
      // command that is not the start, or the end of input, gives the side's missing code.
      for (int k = 0; k < 2; ++k) {
        int n = tf::readInput(in, which);
        while (n > 0 && tf::isZeroRun(in)) n = tf::readInput(in, which);
        if (n < 0) return n;
        if (n == 0) return missing;
        const int code = tf::sharpCode(in);
        if (code == jf::kCmdGraphicsStart) return 0;
        if (code != jf::kCmdPreview || k == 1) return missing;
      }
      return missing;
    };
    int r = graphicsStart(mColour, 1, kColourNoGraphicsStart);
    if (r < 0) return r;
    r = graphicsStart(mWhite, 0, kWhiteNoGraphicsStart);
    if (r < 0) return r;
    // Bytes 6 to 9 of both graphics starts must match.
    for (int i = 6; i <= 9; ++i)
      if (mWhite.mPayload.GetByte(i) != mColour.mPayload.GetByte(i)) return kResolutionsDiffer;
    mPassField = static_cast<uint8_t>(mColour.mPayload.GetByte(10));
    // Bits 2 and 3 come from white and bits 0 and 1 from colour: white 0x08 and colour 0x01 give
    // 0x09.
    mDepth = static_cast<uint8_t>((mWhite.mPayload.GetByte(13) & 0x0C) | (mColour.mPayload.GetByte(13) & 0x03));
    mExtraInk = static_cast<uint8_t>(mSpecial ? mWhite.mPayload.GetByte(15) : mColour.mPayload.GetByte(15));
    // The white graphics start, rewritten, opens the merged layer; these same values go into its
    // layout record in the footer.
    mWhite.mPayload.SetByte(0, 1);
    mWhite.mPayload.SetByte(10, mPassField);
    mWhite.mPayload.SetByte(13, mDepth);
    mWhite.mPayload.SetByte(15, mExtraInk);
    if (mOutput.Write(&mWhite) < 0) return -1;

    Side w{&mWhite, 0};
    Side c{&mColour, 1};
    long lastWritten = kBeforeLines;
    long firstWritten = -1;
    int lastTypeWritten = -1;
    mLineCommands = 0;
    // Writes a raster command of a side, after the compression command its
    // type needs (also when only this side's own last type differed).
    auto writeRaster = [&](Side& s) {
      // A compression command is also repeated when the output already uses the side's type but
      // this side last wrote under another; with output type 2, this side's last type 3 and its
      // current type 2, type 2 is written again.
      if (s.type != lastTypeWritten || s.type != s.lastTypeWritten) {
        if (mOutput.WriteCompMode(s.type) < 0) return -1;
        lastTypeWritten = s.type;
      }
      s.lastTypeWritten = s.type;
      return mOutput.Write(s.cmd) < 0 ? -1 : 0;
    };
    // Advances a side by one command.
    auto advance = [&](Side& s) {
      // Reads until one command is taken: compression, line and graphics end commands update the
      // side and are consumed, rasters are written, zero runs are skipped, and any other command
      // is consumed unwritten.
      for (;;) {
        const int n = tf::readInput(*s.cmd, s.which);
        if (n < 0) return n;
        // An input that ends before its graphics end is malformed, marked with the side.
        if (n == 0) return tf::inBand(tf::kMalformedBlock, s.which);
        if (tf::isZeroRun(*s.cmd)) continue;
        const int code = tf::sharpCode(*s.cmd);
        if (code < 0) return tf::inBand(tf::kMalformedBlock, s.which);
        if (code == jf::kCmdCompression)
          s.type = static_cast<int>(s.cmd->mPayload.GetByte(0));
        else if (code == jf::kCmdLine)
          s.line = static_cast<long>(s.cmd->mPayload.GetWord(0));
        else if (code == jf::kCmdGraphicsEnd)
          s.line = kPastEnd;
        else if (isRaster(code, s.which == 0, mSpecial))
          return writeRaster(s);
        return 0;
      }
    };
    while (w.line != kPastEnd || c.line != kPastEnd) {
      bool moved = false;
      if (lastWritten < w.line && lastWritten < c.line) {
        // On equal lines white is chosen, and both sides then advance, colour first, so colour's
        // raster for a shared line precedes white's.
        Side& lower = c.line < w.line ? c : w;
        // Every layer block opens with a compression command.
        if (lastTypeWritten < 0) {
          if (mOutput.WriteCompMode(lower.type) < 0) return -1;
          lastTypeWritten = lower.type;
        }
        if (mOutput.WriteLineNo(static_cast<int>(lower.line)) < 0) return -1;
        lastWritten = lower.line;
        if (firstWritten < 0) firstWritten = lastWritten;
        ++mLineCommands;
        moved = true;
      }
      if (c.line == lastWritten) {
        if ((r = advance(c)) < 0) return r;
        moved = true;
      }
      if (w.line == lastWritten) {
        if ((r = advance(w)) < 0) return r;
        moved = true;
      }
      // Lines out of order would leave both sides waiting.
      if (!moved) return c.line < lastWritten ? tf::inBand(tf::kMalformedBlock, 1) : tf::kMalformedBlock;
    }
    // Zero when no line command was written.
    mFirstLine = static_cast<uint32_t>(std::max(firstWritten, 0L));
    // W's graphics end closes the merged block.
    mWhite.mPayload.SetDWord(0, mFirstLine);
    if (mOutput.Write(&mWhite) < 0) return -1;
    // Bytes from the merged graphics start through its graphics end.
    mLayerBytes = static_cast<uint32_t>(mOutput.mFile.GetPosition() - start);
    return 0;
  });
}

int CMergeZep::ProcessFooter() {
  return tf::guarded([&]() -> int {
    // C's trailer: its counts only.
    for (;;) {
      const int n = tf::readInput(mColour, 1);
      if (n < 0) return n;
      if (n == 0) return tf::inBand(tf::kMalformedBlock, 1);  // no end block
      if (tf::isEndBlock(mColour)) break;
      if (tf::sharpCode(mColour) == jf::kCmdDotCounts) mInk.GetParam(&mColour);
      if (!mSpecial && tf::sharpCode(mColour) == jf::kCmdDotCountsSpecial) mInk.GetParamSp(&mColour);
    }
    // Layout record of the merged layer: the last white layer, or record 0 in a special merge.
    const int merged = mSpecial ? 0 : mWhiteLayers - 1;
    return tf::copyTrailer(mWhite, mOutput, [&](CZepCmd& cmd) {
      switch (tf::sharpCode(cmd)) {
        case jf::kCmdPreview:
          return tf::kDrop;
        case jf::kCmdLayout: {
          const long at = static_cast<long>(merged) * kRecord;
          // The record must lie inside both the stored payload and the declared length; with
          // merged 1, at is 32 and 64 bytes are needed, otherwise the layout goes out unchanged.
          if (std::min<std::size_t>(cmd.mPayload.GetSize(), cmd.mHeader.GetDWord(4)) <
              static_cast<std::size_t>(at) + 32)
            return tf::kWrite;
          cmd.mPayload.SetByte(at, 1);
          cmd.mPayload.SetByte(at + 10, mPassField);
          cmd.mPayload.SetByte(at + 13, mDepth);
          if (!mSpecial) cmd.mPayload.SetByte(at + 15, mExtraInk);
          cmd.mPayload.SetDWord(at + 16, mLayerBytes);
          cmd.mPayload.SetDWord(at + 20, mFirstLine);
          // The merged layer holds the line commands of both inputs.
          cmd.mPayload.SetDWord(at + 24, mLineCommands);
          return tf::kWrite;
        }
        case jf::kCmdDotCounts:
          if (mSpecial) {
            mInk.SetParam(&cmd);
            return tf::kWrite;
          }
          // The white counts go through AddParam, then SetParam writes mInk back into the command,
          // which is written at once.
          mInk.AddParam(&cmd);
          mInk.SetParam(&cmd);
          if (mOutput.Write(&cmd) < 0) return -1;
          // Written even when the colour job has no special inks.
          mInk.SetParamSp(&mOutput);
          return mOutput.Write() < 0 ? -1 : tf::kDrop;
        case jf::kCmdDotCountsSpecial:
          // The merged counts are written after the dot counts.
          return mSpecial ? tf::kWrite : tf::kDrop;
        default:
          return tf::kWrite;
      }
    });
  });
}

CMergeSpecialZep::CMergeSpecialZep() {
  // mSpecial changes the header flag checks, the raster ranges, where the extra ink byte comes
  // from and the footer.
  mSpecial = true;
}
CMergeSpecialZep::~CMergeSpecialZep() = default;
int CMergeSpecialZep::ProcessHeader_Special() {
  return ProcessHeader_White();
}

extern "C" int QVMergeData(const char* white, const char* colour, const char* output) {
  constexpr int kBase = -2800;
  try {
    CMergeZep merge;
    // The output is listed for runTransform, with false passed where the rewrites pass their keep
    // argument.
    const int r = tf::runTransform([&] { return merge.Open(white, colour, output); }, [&] { return merge.Process(); },
                                   [&] { return merge.Close(); }, {output}, false, kBase);
    return tf::translate(r, kBase, true, [](int code) {
      return code == kPlatensDiffer ? -2809 : code == kResolutionsDiffer ? -2810 : kBase;
    });
  } catch (...) {
    return kBase;
  }
}
