// Job splitting: a white-and-colour job becomes a white job and a colour job
// of the same page (CSplitZep, QVSplitData).
#include <algorithm>
#include <cstdio>

#include "library/jobfile/job_transform_frame.h"
#include "pipeline/jobdata/job_format.h"
#include "platform/byte_order.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_job_transforms.h"

namespace jf = qvr::jobformat;
namespace tf = qvr::transform;

namespace {

// Returned when the input is not a white-and-colour job: a start block that fails the checks, or a
// header that ends before its head move mode command. QVSplitData reports it as base minus 5,
// which is -2905.
constexpr int kNotWhiteAndColour = -301;
// Size in bytes of one layout record. Its first 16 bytes repeat a layer's graphics-start bytes,
// and bytes 16 to 27 hold three big-endian layer statistics.
constexpr int kRecord = 32;
// Index of the white output in every two-element array (mLayers, mEntries, mLayerStats,
// mTrailerStart, track and outs).
constexpr int kWhite = 0;
constexpr int kColour = 1;

// The graphics-start bytes a layer keeps in each output (also the first 16
// bytes of its layout record).
void whiteStart(uint8_t* g, bool firstLayer, uint8_t passField, uint8_t printMethod) {
  // The colour flag is read before byte 0 is cleared, because it decides byte 10 below.
  const bool colour = g[0] != 0;
  g[0] = 0;
  // Only the colour planes' dot-depth bits go: bits 2 and 3 describe white.
  g[13] &= 0xFC;
  // The masks here are the complement of those in colourStart (0x03 and 0x01), so each of these
  // bits reaches exactly one of the two outputs.
  g[14] &= 0xFE;
  g[15] = 0;
  // Bytes 11 and 12 are where the stacking transform places its pause (11 set to 1, 12 the pause),
  // so an output's first layer starts with both cleared.
  if (firstLayer) g[11] = g[12] = 0;
  // A layer that also carries colour gets byte 10 cleared in the white job. A white-only layer
  // takes the pass field only when a print method is set; otherwise it keeps its own byte 10.
  if (colour)
    g[10] = 0;
  else if (printMethod != 0)
    g[10] = passField;
}

// Clears the white flag and sets byte 3 to 1, matching PreProcess, which counts one colour entry
// per layer.
void colourStart(uint8_t* g, bool firstLayer) {
  g[1] = 0;
  g[3] = 1;
  g[13] &= 0x03;
  g[14] &= 0x01;
  // On the first layer, bytes 11 and 12 are cleared only if no colour bit of byte 14 survived the
  // mask.
  if (firstLayer && g[14] == 0) g[11] = g[12] = 0;
}

// Where one output stands in the current layer block.
struct Track {
  // Set once this layer's graphics start has been written to the output. Raster for an output that
  // is not open is dropped.
  bool open = false;
  // Starts at -1 so the first raster element always writes a compression command and a line
  // command.
  int lastType = -1;
  int lastLine = -1;
  // The first line number written in the layer; it stays -1 if no raster reached this output.
  int firstLine = -1;
  // Counts line changes written, not raster elements.
  uint32_t lines = 0;
  // Output position just before the graphics start, so the layer size includes that element.
  long start = 0;
};

}  // namespace

CSplitZep::CSplitZep() = default;
// Closing here covers a caller that never called Close; the result is lost.
CSplitZep::~CSplitZep() {
  Close();
}

// openFiles refuses an output that names the input or the other output. For example, a colour path
// equal to the white path returns -103, reported as -2903.
int CSplitZep::Open(const char* input, const char* whiteOutput, const char* colourOutput) {
  return tf::openFiles({{&mIn, input, false}, {&mWhite, whiteOutput, true}, {&mColour, colourOutput, true}});
}

// Both outputs are always closed, even if the first one fails. A failed input close is ignored.
int CSplitZep::Close() {
  // An output whose last bytes could not be written is a failed transform.
  int result = 0;
  mIn.Close();
  if (mWhite.Close() < 0) result = -1;
  if (mColour.Close() < 0) result = -1;
  return result;
}

// PreProcess must run first: ProcessHeader writes the layer and entry counts and pass values that
// only the full first pass can know.
int CSplitZep::Process() {
  int r = PreProcess();
  if (r >= 0) r = ProcessHeader();
  if (r >= 0) r = ProcessGraphic();
  if (r >= 0) r = ProcessFooter();
  return r;
}

int CSplitZep::PreProcess() {
  return tf::guarded([&]() -> int {
    for (;;) {
      // The whole input is read once here. Nothing is written during this pass.
      const int n = tf::readInput(mIn, 0);
      if (n < 0) return n;
      if (n == 0) break;
      const int code = tf::sharpCode(mIn);
      // The print method is taken from byte 14 of the second driver settings, and later decides
      // how the white pass count is derived.
      if (code == jf::kCmdDriverSettings2) mPrintMethod = static_cast<uint8_t>(mIn.mPayload.GetByte(14));
      if (code != jf::kCmdGraphicsStart) continue;
      const TByteArray& g = mIn.mPayload;
      const bool colour = g.GetByte(0) != 0;
      const bool white = g.GetByte(1) != 0;
      // Layers with white only count in neither mBoth nor mColourOnly.
      if (colour && white) ++mBoth;
      if (colour && !white) ++mColourOnly;
      // The pass field is kept from the last colour layer read.
      if (colour) mPassField = static_cast<uint8_t>(g.GetByte(10));
      // Each output announces the layers it receives and their entries.
      if (white) {
        ++mLayers[kWhite];
        mEntries[kWhite] += static_cast<int>(g.GetByte(3));
      }
      if (colour) {
        ++mLayers[kColour];
        mEntries[kColour] += 1;
      }
    }
    // ProcessHeader expects to meet the start block again, so the input must be read anew after
    // this counting pass.
    mIn.Reset();
    return 0;
  });
}

int CSplitZep::ProcessHeader() {
  return tf::guarded([&]() -> int {
    bool started = false;
    for (;;) {
      const int n = tf::readInput(mIn, 0);
      if (n < 0) return n;
      if (n == 0) return kNotWhiteAndColour;
      if (tf::isStartBlock(mIn)) {
        const uint32_t length = tf::blockByte(mIn, 5);
        const uint32_t flags = tf::blockByte(mIn, 12);
        // Accepted block lengths are 10 to 12. Byte 6 must be 0x50, and the flags need bit 4 plus
        // some low-nibble bit. For example, flags 0x14 give the white job 0x04 and the colour job
        // 0x10.
        if (length < 10 || length > 12 || tf::blockByte(mIn, 6) != 0x50 || (flags & 0x10) == 0 || (flags & 0x0F) == 0)
          return kNotWhiteAndColour;
        // This layer count drives the loop in ProcessGraphic.
        mInputLayers = static_cast<int>(tf::blockByte(mIn, 13));
        started = true;
        CZepCmd* outs[2] = {&mWhite, &mColour};
        for (int o : {kWhite, kColour}) {
          // The same element is edited and written twice, white first. Each write takes the bytes
          // as they stand at that moment.
          tf::setBlockByte(mIn, 12, o == kWhite ? flags & 0x0F : flags & 0xF0);
          // Both counts are clamped to 255 because each fits in one byte.
          tf::setBlockByte(mIn, 13, static_cast<uint32_t>(std::min(mLayers[o], 255)));
          tf::setBlockByte(mIn, 14, static_cast<uint32_t>(std::min(mEntries[o], 255)));
          tf::setBlockByte(mIn, 15, 0);
          if (outs[o]->Write(&mIn) < 0) return -1;
        }
        continue;
      }
      const int code = tf::sharpCode(mIn);
      if (code == jf::kCmdDriverSettings) {
        // The pass shift is 3 when any colour layer set a pass field, else 2.
        const unsigned s = mPassField != 0 ? 3 : 2;
        TByteArray& p = mIn.mPayload;
        const uint32_t pass = p.GetByte(14);
        const uint32_t whiteness = p.GetWord(23);
        // Colour passes are (mBoth + mColourOnly) << s. For example, 2 and 1 with s = 2 give 12.
        // The colour job's whiteness is zeroed.
        p.SetByte(14, ((mBoth + mColourOnly) << s) & 0xFF);
        p.SetWord(23, 0);
        if (mColour.Write(&mIn) < 0) return -1;
        // Example: input pass 20, mColourOnly 1, s = 3 gives 12. With print method 0 and mBoth 2
        // it becomes 12 - 8 = 4; with a print method set it becomes 24. Only the low byte is
        // stored.
        uint32_t whitePass = pass - (mColourOnly << s);
        if (mPassField != 0) whitePass = mPrintMethod != 0 ? whitePass * 2 : whitePass - mBoth * 4;
        p.SetByte(14, whitePass & 0xFF);
        // The original whiteness is restored for the white job.
        p.SetWord(23, whiteness);
        if (mWhite.Write(&mIn) < 0) return -1;
      } else if (code == jf::kCmdFastMode) {
        if (mColour.Write(&mIn) < 0) return -1;
        // The colour job gets the fast mode element unchanged. The white job gets byte 0 set to 1.
        mIn.mPayload.SetByte(0, 1);
        if (mWhite.Write(&mIn) < 0) return -1;
      } else if (code == jf::kCmdPreview) {
        // Previews are dropped: both outputs say preview mode 0.
      } else {
        // The writes short-circuit, so if the white write fails the colour write is skipped.
        if (mWhite.Write(&mIn) < 0 || mColour.Write(&mIn) < 0) return -1;
      }
      // The header ends at the head move mode command, which is valid only once a start block has
      // been seen.
      if (code == jf::kCmdHeadMoveMode) return started ? 0 : kNotWhiteAndColour;
    }
  });
}

int CSplitZep::ProcessGraphic() {
  return tf::guarded([&]() -> int {
    CZepCmd* outs[2] = {&mWhite, &mColour};
    // The compression type and line number persist across layers. They are never copied directly;
    // each output gets them again only when its own last value differs.
    int currentType = 0;
    int currentLine = 0;
    for (int layer = 0; layer < mInputLayers; ++layer) {
      // Tracks are reset per layer, so an output without a graphics start in this layer receives
      // none of its raster.
      Track track[2];
      bool white = false;
      bool colour = false;
      for (;;) {
        const int n = tf::readInput(mIn, 0);
        if (n < 0) return n;
        if (n == 0) return tf::kMalformedBlock;
        if (tf::isZeroRun(mIn)) continue;
        const int code = tf::sharpCode(mIn);
        if (code < 0) return tf::kMalformedBlock;
        if (code == jf::kCmdPreview) continue;
        if (code == jf::kCmdGraphicsStart) {
          // The original bytes stay in g. The colour copy therefore starts from them and not from
          // the white edits written into the payload.
          uint8_t g[16] = {};
          for (int i = 0; i < 16; ++i) g[i] = static_cast<uint8_t>(mIn.mPayload.GetByte(i));
          white = g[1] != 0;
          colour = g[0] != 0;
          if (white) {
            uint8_t w[16];
            std::copy(g, g + 16, w);
            // An output's first layer is the one before any statistics were recorded for it, which
            // is not always input layer 0.
            whiteStart(w, mLayerStats[kWhite].empty(), mPassField, mPrintMethod);
            for (int i = 0; i < 16; ++i) mIn.mPayload.SetByte(i, w[i]);
            track[kWhite] = {true, -1, -1, -1, 0, mWhite.mFile.GetPosition()};
            if (mWhite.Write(&mIn) < 0) return -1;
          }
          if (colour) {
            uint8_t c[16];
            std::copy(g, g + 16, c);
            colourStart(c, mLayerStats[kColour].empty());
            for (int i = 0; i < 16; ++i) mIn.mPayload.SetByte(i, c[i]);
            track[kColour] = {true, -1, -1, -1, 0, mColour.mFile.GetPosition()};
            if (mColour.Write(&mIn) < 0) return -1;
          }
          continue;
        }
        if (code == jf::kCmdCompression) {
          currentType = static_cast<int>(mIn.mPayload.GetByte(0));
          continue;
        }
        if (code == jf::kCmdLine) {
          currentLine = static_cast<int>(mIn.mPayload.GetWord(0));
          continue;
        }
        if (code == jf::kCmdGraphicsEnd) {
          for (int o : {kWhite, kColour}) {
            Track& t = track[o];
            if (!t.open) continue;
            // The graphics end of each output carries that output's first line written, or 0 if it
            // wrote none.
            mIn.mPayload.SetDWord(0, static_cast<uint32_t>(std::max(t.firstLine, 0)));
            if (outs[o]->Write(&mIn) < 0) return -1;
            const long end = outs[o]->mFile.GetPosition();
            // Three values are appended per layer: byte size, first line and line count.
            // ProcessFooter reads them back as triples in the same order.
            mLayerStats[o].insert(mLayerStats[o].end(), {static_cast<uint32_t>(end - t.start),
                                                         static_cast<uint32_t>(std::max(t.firstLine, 0)), t.lines});
          }
          break;
        }
        // Raster: white planes to the white job, colour and special planes to
        // the colour job; finishing fluid and anything else is dropped.
        int to = -1;
        // The ranges do not overlap, so an element goes to at most one output.
        if (white && code >= 0x005B && code <= 0x0064) to = kWhite;
        if (colour && ((code >= 0x0057 && code <= 0x005A) || (code >= 0x00AB && code <= 0x00AE))) to = kColour;
        if (to < 0 || !track[to].open) continue;
        Track& t = track[to];
        if (t.lastType != currentType) {
          if (outs[to]->WriteCompMode(currentType) < 0) return -1;
          t.lastType = currentType;
        }
        if (t.lastLine != currentLine) {
          if (outs[to]->WriteLineNo(currentLine) < 0) return -1;
          t.lastLine = currentLine;
          if (t.firstLine < 0) t.firstLine = currentLine;
          ++t.lines;
        }
        if (outs[to]->Write(&mIn) < 0) return -1;
      }
    }
    // The trailer size of each output is counted from these positions.
    mTrailerStart[kWhite] = mWhite.mFile.GetPosition();
    mTrailerStart[kColour] = mColour.mFile.GetPosition();
    return 0;
  });
}

int CSplitZep::ProcessFooter() {
  return tf::guarded([&]() -> int {
    CZepCmd* outs[2] = {&mWhite, &mColour};
    // ink is used per element to split or rewrite the dot counts.
    CCmdInk ink;
    for (;;) {
      const int n = tf::readInput(mIn, 0);
      if (n < 0) return n;
      if (n == 0) return tf::kMalformedBlock;
      if (tf::isZeroRun(mIn)) continue;
      // Each output's end block records its own trailer size before its last bytes are written.
      if (tf::isEndBlock(mIn)) {
        for (int o : {kWhite, kColour}) {
          tf::setTrailerSize(mIn, static_cast<uint32_t>(outs[o]->mFile.GetPosition() - mTrailerStart[o]));
          if (outs[o]->Write(&mIn) < 0 || outs[o]->WriteLast() < 0) return -1;
        }
        return 0;
      }
      switch (tf::sharpCode(mIn)) {
        case jf::kCmdPreview:
        case jf::kCmdDotCountsFinishing:
          continue;
        // Special-plane dot counts go to the colour job only.
        case jf::kCmdDotCountsSpecial:
          ink.GetParamSp(&mIn);
          ink.SetParamSp(&mIn);
          if (mColour.Write(&mIn) < 0) return -1;
          continue;
        // White values are written before colour values because both edits reuse the same element.
        case jf::kCmdDotCounts:
          ink.GetParam(&mIn);
          ink.SetWhite(&mIn);
          if (mWhite.Write(&mIn) < 0) return -1;
          ink.SetColor(&mIn);
          if (mColour.Write(&mIn) < 0) return -1;
          continue;
        case jf::kCmdLayout: {
          // The record count is bounded by both the payload size and the header's length field,
          // e.g. 100 bytes give 3 records.
          const int records =
              static_cast<int>(std::min<std::size_t>(mIn.mPayload.GetSize(), mIn.mHeader.GetDWord(4)) / kRecord);
          for (int o : {kWhite, kColour}) {
            const std::size_t layers = mLayerStats[o].size() / 3;
            uint8_t head[8];
            std::copy(mIn.mHeader.GetData(), mIn.mHeader.GetData() + 8, head);
            // The length becomes 32 bytes per layer the output actually received.
            qvr::store_be32(head + 4, static_cast<uint32_t>(layers * kRecord));
            if (outs[o]->mFile.Write(head, 8) != 8) return -1;
            std::size_t written = 0;
            // Input records are matched to the statistics in order, skipping layers that lack this
            // output. This mirrors the order of graphics starts in ProcessGraphic.
            for (int r = 0; r < records && written < layers; ++r) {
              uint8_t rec[kRecord];
              for (int i = 0; i < kRecord; ++i) rec[i] = static_cast<uint8_t>(mIn.mPayload.GetByte(r * kRecord + i));
              const bool hasWhite = rec[1] != 0;
              const bool hasColour = rec[0] != 0;
              if (o == kWhite ? !hasWhite : !hasColour) continue;
              if (o == kWhite)
                whiteStart(rec, written == 0, mPassField, mPrintMethod);
              else
                colourStart(rec, written == 0);
              const uint32_t* stats = &mLayerStats[o][written * 3];
              // The three layer statistics replace bytes 16 to 27.
              qvr::store_be32(rec + 16, stats[0]);
              qvr::store_be32(rec + 20, stats[1]);
              qvr::store_be32(rec + 24, stats[2]);
              if (outs[o]->mFile.Write(rec, kRecord) != kRecord) return -1;
              ++written;
            }
            // Records the input lacks are written as zeros, so that the
            // length stays true.
            const uint8_t zero[kRecord] = {};
            for (; written < layers; ++written)
              if (outs[o]->mFile.Write(zero, kRecord) != kRecord) return -1;
          }
          continue;
        }
        default:
          // Any other trailer element goes to both jobs.
          if (mWhite.Write(&mIn) < 0 || mColour.Write(&mIn) < 0) return -1;
          continue;
      }
    }
  });
}

extern "C" int QVSplitData(const char* input, const char* whiteOutput, const char* colourOutput) {
  // Any failing internal code becomes this base less a band offset. Rule codes below -400 are
  // reported as the base itself, and failed outputs are removed unless the open refused them.
  constexpr int kBase = -2900;
  try {
    CSplitZep split;
    const int r =
        tf::runTransform([&] { return split.Open(input, whiteOutput, colourOutput); }, [&] { return split.Process(); },
                         [&] { return split.Close(); }, {whiteOutput, colourOutput}, false, kBase);
    return tf::translate(r, kBase, false, [](int) { return kBase; });
  } catch (...) {
    return kBase;
  }
}
