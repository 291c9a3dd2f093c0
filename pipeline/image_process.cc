// The image-process driver: open builds every stage of a job and writes the
// job and layer headers, each band runs the band stages and sends the
// halftone lines to the layers, page end drains the choke window and writes
// the page trailer, close writes the job end and frees everything.
#include "pipeline/image_process.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pipeline/band_stages.h"
#include "pipeline/base/layer_plan.h"
#include "pipeline/base/line_ordering.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/trans_file.h"
#include "pipeline/halftone_thread.h"
#include "pipeline/jobdata/job_writer.h"
#include "pipeline/jobdata/line_sender.h"
#include "pipeline/jobdata/preview_image.h"
#include "pipeline/options/print_submode.h"
#include "pipeline/options/resource_selection.h"
#include "pipeline/work_pool.h"

namespace ip = qvr::imageprocess;
using qvr::liveHandle;

namespace {

// Output streams of the job-data sink: the main stream and four side streams.
constexpr int kMaxStreams = 5;

// A byte buffer that keeps its own capacity in rows.
struct RowBuffer {
  uint8_t* data = nullptr;
  uint64_t rows = 0;
  ~RowBuffer() { std::free(data); }
  // Returns false when the buffer cannot hold rows x rowBytes bytes.
  bool reserve(uint64_t wantRows, uint64_t rowBytes) {
    if (wantRows <= rows && data) return true;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(wantRows, rowBytes, &bytes) || bytes > SIZE_MAX) return false;
    std::free(data);
    data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
    rows = data ? wantRows : 0;
    return data != nullptr;
  }
};

// An array of line records in one block that keeps its own capacity in lines.
struct LineBuffer {
  _LINE_ORDERING_DATA* lines = nullptr;
  int count = 0;
  ~LineBuffer() { release(); }
  void release() {
    qvr::freeLineBlock(lines);
    lines = nullptr;
    count = 0;
  }
  bool reserve(int want, int size, int inkCount, int colourCount, bool is16bit) {
    if (want <= count && lines) return true;
    release();
    lines = qvr::allocLineBlock(want, size, inkCount, colourCount, is16bit);
    count = lines ? want : 0;
    return lines != nullptr;
  }
};

// Rows a band goes through the stages in at a time: the line buffers hold one
// such slice, a few megabytes at the widest platen, whatever the band height.
// The stages carry their state from row to row, so a band's bytes do not
// depend on where it is cut.
constexpr int kSliceRows = 64;

// The slice the halftone thread has in hand, or had and whose lines are not
// sent yet: a band leaves its last slice there, so the thread goes on with
// it while the caller brings the next band.
struct SliceInHand {
  int rows = 0;  // 0: none
  int line = 0;
  int set = 0;   // which choke and halftone lines it uses
  int8_t lineFlag = 0;
};

}  // namespace

struct _IMG_PROCESS_PARAM {
  void* maker = nullptr;
  qvr::PreviewBuilder* preview = nullptr;
  int32_t layerCount = 0;
  int32_t repeatCounts[qvr::kMaxLayers] = {};
  int32_t whiteSteps[qvr::kMaxLayers] = {};
  _SET_NLINE_PARAM* senders[qvr::kMaxLayers] = {};
  _SENDCMD_PARAM* writers[kMaxStreams] = {};
  void* applier = nullptr;
  OUTPUT_INFO output{};
  PRINT_INFO print{};
  int32_t inkCount = 0;
  int32_t colourCount = 0;
  uint32_t previewSize = 0;
  uint8_t failed = 0;

  int32_t width = 0;
  int32_t halftoneWidth = 0;
  int senderCount = 0;  // senders opened (trans mode 1 keeps them with no layers)
  int writerCount = 0;
  int previewStreams = 0;  // 1 when the preview has stream 0 to itself (preview mode 1)
  void* user = nullptr;
  SENDDATA_CALLBACK callback = nullptr;
  // Output lines made so far on the page: the finishing-fluid phase runs on
  // this count, so it does not restart with every band.
  int64_t outputLines = 0;

  RowBuffer rgb;   // rows x width x 3 (RGBA entries)
  RowBuffer mask;  // rows x width (alpha, or the trans-file mask)
  LineBuffer colourBand;    // one slice of rows
  LineBuffer chokeBand;     // one slice of rows
  LineBuffer halftoneBand;  // two lines per row of a slice
  // With the halftone stage on its own thread: the slice it works on while
  // the band loop fills the other (choke lines and halftone lines of the
  // slices in turn), and the thread, once the job has started it.
  LineBuffer chokeBand2;
  LineBuffer halftoneBand2;
  std::unique_ptr<qvr::HalftoneThread> halftoneThread;
  bool halftoneBeside = false;  // decided at the first band
  bool halftoneDecided = false;
  SliceInHand inHand;
  // Lines of a band prepared on the pool before they are sent in order:
  // chunk lines x halftone layers, and one zlib stream per piece.
  std::vector<qvr::PreparedLine> prepared;
  std::vector<std::unique_ptr<qvr::LineCoder>> coders;

  _SENDCMD_PARAM* layerWriter(int layer) const { return writers[layer + previewStreams]; }
};

namespace {

_IMG_PROCESS_PARAM* handleOf(_IMG_PROCESS_PARAM* h) {
  return liveHandle(h) ? h : nullptr;
}

bool finishingJob(const _IMG_PROCESS_PARAM& h) {
  return IsFinishingPrintMode(h.print.subMode) && h.layerCount >= 1;
}

// Finishing-fluid rhythm: output line j of the page gets a finishing-fluid
// line when j mod period < share.
struct FluidRhythm {
  bool on = false;
  int period = 1;
  int share = 0;
};

FluidRhythm fluidRhythm(const _IMG_PROCESS_PARAM& h) {
  FluidRhythm f;
  if (!finishingJob(h)) return f;
  f.on = true;
  const bool strong = h.output.white.whiteUsed && h.print.finishingLevel >= 3;
  switch (h.output.resolution.vertical) {
    case 4:
      f.period = 3;
      f.share = 1 + (strong ? 1 : 0);
      break;
    case 3:
      f.period = strong ? 2 : 4;
      f.share = 1;
      break;
    default:
      f.period = strong ? 1 : 2;
      f.share = 1;
      break;
  }
  return f;
}

// Sends one halftone line (and its finishing-fluid line when due) to the
// layers. source is the 16-bit line the halftone line was made from.
int sendOutputLine(_IMG_PROCESS_PARAM& h, const FluidRhythm& fluid, _LINE_ORDERING_DATA* line,
                   _LINE_ORDERING_DATA* source, int8_t lineFlag) {
  const int64_t j = h.outputLines++;
  if (ZEGetInvalid_LineOrderingData(line)) return 0;
  const int halftoneLayers = fluid.on ? h.layerCount - 1 : h.layerCount;
  if (fluid.on && j % fluid.period < fluid.share && source) {
    const int r = ZESet_N_LineData_FF(h.senders[h.layerCount - 1], h.halftoneWidth, source, lineFlag);
    if (r < 0) return r;
  }
  for (int i = 0; i < halftoneLayers; ++i) {
    const int r = ZESet_N_LineData(h.senders[i], line, lineFlag);
    if (r < 0) return r;
  }
  return 0;
}

// Output lines prepared per pool thread in one go: the prepared lines of a
// chunk stay a few megabytes whatever the band height.
constexpr int kChunkLinesPerThread = 32;

struct PrepareChunk {
  _IMG_PROCESS_PARAM* h;
  _LINE_ORDERING_DATA* lines;  // the chunk's first output line
  int count;
  int pieces;
  int layers;  // halftone layers
};

// One piece of a chunk: its share of the lines, every layer of a line in
// layer order (the layers mask the line they share), with its own zlib
// stream.
void preparePiece(void* context, int piece) {
  const PrepareChunk& c = *static_cast<PrepareChunk*>(context);
  _IMG_PROCESS_PARAM& h = *c.h;
  const int begin = static_cast<int>(static_cast<int64_t>(c.count) * piece / c.pieces);
  const int end = static_cast<int>(static_cast<int64_t>(c.count) * (piece + 1) / c.pieces);
  z_stream* zlib = h.coders[static_cast<size_t>(piece)]->stream();
  for (int k = begin; k < end; ++k) {
    _LINE_ORDERING_DATA* line = &c.lines[k];
    if (ZEGetInvalid_LineOrderingData(line)) continue;
    for (int i = 0; i < c.layers; ++i) {
      qvr::PreparedLine& prepared = h.prepared[static_cast<size_t>(k) * c.layers + i];
      // The buffers were sized on the calling thread; nothing may leave a
      // piece, so a failure stays with its line.
      try {
        qvr::prepareLine(h.senders[i], line, zlib, prepared);
      } catch (...) {
        prepared.result = qvr::kSenderNoMemory;
      }
    }
  }
}

// sendBand with the lines' coding on the pool: chunk by chunk the lines are
// prepared side by side, then sent in order, as sendOutputLine sends them.
int sendBandOnPool(_IMG_PROCESS_PARAM& h, qvr::WorkPool& pool, _LINE_ORDERING_DATA* halftoneLines,
                   _LINE_ORDERING_DATA* chokeLines, int rows, int64_t firstLine, int8_t lineFlag) {
  const FluidRhythm fluid = fluidRhythm(h);
  const int layers = fluid.on ? h.layerCount - 1 : h.layerCount;
  const uint32_t vertical = h.output.resolution.vertical;
  int total = 0;
  for (int row = 0; row < rows; ++row) total += qvr::outputLinesOfRow(vertical, firstLine + row);
  const int chunk = kChunkLinesPerThread * pool.threads();
  if (h.prepared.size() < static_cast<size_t>(chunk) * static_cast<size_t>(layers)) {
    h.prepared.resize(static_cast<size_t>(chunk) * static_cast<size_t>(layers));
    const size_t room = qvr::packBitsBound(static_cast<size_t>(h.halftoneWidth)) * qvr::kPreparedPlanes;
    for (qvr::PreparedLine& line : h.prepared) line.bytes.resize(room);
  }
  if (h.coders.size() < static_cast<size_t>(pool.threads())) {
    for (size_t k = h.coders.size(); k < static_cast<size_t>(pool.threads()); ++k) {
      h.coders.push_back(std::make_unique<qvr::LineCoder>(h.senders[0]));
    }
  }
  int row = 0, lineOfRow = 0;  // the source row of the next line to send
  for (int start = 0; start < total; start += chunk) {
    PrepareChunk c{&h, &halftoneLines[start], std::min(chunk, total - start), 0, layers};
    c.pieces = std::min(pool.threads(), c.count);
    pool.run(c.pieces, preparePiece, &c);
    for (int k = 0; k < c.count; ++k) {
      _LINE_ORDERING_DATA* source = &chokeLines[row];
      if (++lineOfRow == qvr::outputLinesOfRow(vertical, firstLine + row)) ++row, lineOfRow = 0;
      const int64_t j = h.outputLines++;
      if (ZEGetInvalid_LineOrderingData(&c.lines[k])) continue;
      if (fluid.on && j % fluid.period < fluid.share) {
        const int r = ZESet_N_LineData_FF(h.senders[h.layerCount - 1], h.halftoneWidth, source, lineFlag);
        if (r < 0) return r;
      }
      for (int i = 0; i < layers; ++i) {
        const int r = qvr::sendPreparedLine(h.senders[i], h.prepared[static_cast<size_t>(k) * layers + i], lineFlag);
        if (r < 0) return r;
      }
    }
  }
  return 0;
}

// Sends the halftone lines of a slice of `rows` rows starting at page line
// firstLine (made from chokeLines): the rows yield one or two lines each, in
// the layout the halftone stage used.
int sendBand(_IMG_PROCESS_PARAM& h, _LINE_ORDERING_DATA* halftoneLines, _LINE_ORDERING_DATA* chokeLines, int rows,
             int64_t firstLine, int8_t lineFlag) {
  if (h.layerCount < 1) return 0;
  if (qvr::WorkPool* pool = qvr::bandPool(h.maker)) {
    return sendBandOnPool(h, *pool, halftoneLines, chokeLines, rows, firstLine, lineFlag);
  }
  const FluidRhythm fluid = fluidRhythm(h);
  const uint32_t vertical = h.output.resolution.vertical;
  int j = 0;
  for (int row = 0; row < rows; ++row) {
    const int lines = qvr::outputLinesOfRow(vertical, firstLine + row);
    for (int k = 0; k < lines; ++k, ++j) {
      const int r = sendOutputLine(h, fluid, &halftoneLines[j], &chokeLines[row], lineFlag);
      if (r < 0) return r;
    }
  }
  return 0;
}

// Decides at the job's first band whether its halftone stage runs on a
// thread of its own, and starts that thread; without one to be had the
// stages run in turn.
void decideHalftoneThread(_IMG_PROCESS_PARAM& h) {
  if (h.halftoneDecided) return;
  h.halftoneDecided = true;
  if (!qvr::halftoneThreadInUse() || !qvr::halftoneRunsBeside(h.maker)) return;
  try {
    h.halftoneThread = std::make_unique<qvr::HalftoneThread>();
    h.halftoneBeside = true;
  } catch (...) {
    h.halftoneThread.reset();
  }
}

// Waits for the slice in hand and sends its lines: before anything else
// reaches the output or the line buffers change.
int settleSlices(_IMG_PROCESS_PARAM& h) {
  if (!h.halftoneThread) return 0;
  const int made = h.halftoneThread->wait();
  const SliceInHand slice = h.inHand;
  h.inHand = SliceInHand{};
  if (made < 0) return made;
  if (slice.rows == 0) return 0;
  LineBuffer& halftoneLines = slice.set ? h.halftoneBand2 : h.halftoneBand;
  LineBuffer& chokeLines = slice.set ? h.chokeBand2 : h.chokeBand;
  return sendBand(h, halftoneLines.lines, chokeLines.lines, slice.rows, slice.line, slice.lineFlag);
}

// Grows the line buffers for a band of r rows (one slice of them, and a
// second set of choke and halftone lines for the halftone thread). Returns
// 0, kNoMemory when memory is short, or the code of the slice in hand,
// which is settled before a buffer it uses is replaced.
int reserveBands(_IMG_PROCESS_PARAM& h, int rows) {
  if (rows > INT32_MAX / 2) return ip::kNoMemory;
  const int slice = std::min(rows, kSliceRows);
  decideHalftoneThread(h);
  if (h.inHand.rows > 0 && slice > std::min(h.colourBand.count, h.chokeBand.count)) {
    const int r = settleSlices(h);
    if (r < 0) return r;
  }
  const bool ok =
      h.colourBand.reserve(slice, h.width, h.inkCount, h.colourCount, true) &&
      h.chokeBand.reserve(slice, h.width, h.inkCount, h.colourCount, true) &&
      h.halftoneBand.reserve(2 * slice, h.halftoneWidth, h.inkCount, h.colourCount, false) &&
      (!h.halftoneBeside || (h.chokeBand2.reserve(slice, h.width, h.inkCount, h.colourCount, true) &&
                             h.halftoneBand2.reserve(2 * slice, h.halftoneWidth, h.inkCount, h.colourCount, false)));
  return ok ? 0 : ip::kNoMemory;
}

// runBand with the halftone stage on its thread: while it makes the lines
// of slice k, this thread sends those of slice k - 1 and runs the colour and
// choke stages of slice k + 1. The two sets of choke and halftone lines take
// the slices in turn; the band's last slice stays in hand (settleSlices).
// Every stage still takes its slices in page order, so the bytes are those
// of the stages in turn.
int runSlicesBeside(_IMG_PROCESS_PARAM& h, const uint8_t* rgb, const uint8_t* mask, const uint8_t* colourSpecial,
                    uint32_t firstLine, int rows, int8_t lineFlag, int8_t colourFlag) {
  LineBuffer* chokeBands[2] = {&h.chokeBand, &h.chokeBand2};
  LineBuffer* halftoneBands[2] = {&h.halftoneBand, &h.halftoneBand2};
  const size_t w = static_cast<size_t>(h.width);
  const int slice = std::min({h.colourBand.count, h.chokeBand.count, h.chokeBand2.count, h.halftoneBand.count / 2,
                              h.halftoneBand2.count / 2});
  if (slice < 1) return ip::kNoMemory;
  qvr::HalftoneThread& thread = *h.halftoneThread;
  int r = 0;
  for (int start = 0; start < rows; start += slice) {
    const int n = std::min(slice, rows - start);
    const size_t at = static_cast<size_t>(start) * w;
    const int line = static_cast<int>(firstLine) + start;
    // The other set than the slice in hand's.
    const int set = h.inHand.rows > 0 ? h.inHand.set ^ 1 : 0;
    r = ZEMake_N_BlockData_CMYK(h.maker, rgb ? rgb + at * 3 : nullptr, mask ? mask + at : nullptr,
                                colourSpecial ? colourSpecial + at * 2 : nullptr, line, n, h.colourBand.lines,
                                colourFlag);
    if (r < 0) return r;
    r = ZEMake_N_BlockData_Cut(h.maker, h.colourBand.lines, chokeBands[set]->lines, n);
    if (r < 0) return r;
    const int64_t pageRow = qvr::takeHalftoneRows(h.maker, n);
    r = thread.wait();
    const SliceInHand previous = h.inHand;
    h.inHand = SliceInHand{};
    if (r < 0) return r;
    thread.start({h.maker, chokeBands[set]->lines, halftoneBands[set]->lines, n, h.output.resolution.vertical, pageRow});
    h.inHand = SliceInHand{n, line, set, lineFlag};
    if (previous.rows > 0) {
      r = sendBand(h, halftoneBands[previous.set]->lines, chokeBands[previous.set]->lines, previous.rows,
                   previous.line, previous.lineFlag);
      if (r < 0) return r;
    }
  }
  return 0;
}

// The band stages and the sending of one band whose pixels are ready, slice
// by slice of the line buffers.
int runBand(_IMG_PROCESS_PARAM& h, const uint8_t* rgb, const uint8_t* mask, const uint8_t* special, uint32_t firstLine,
            int rows, int8_t lineFlag, int8_t colourFlag) {
  int r = 0;
  if (h.preview) {
    r = ZEMakePreview(h.preview, rgb, mask, special, static_cast<int32_t>(firstLine), rows);
    if (r < 0) return r;
  }
  const uint8_t* colourSpecial = IsSpFlPrintMode(h.print.subMode) ? special : nullptr;
  if (h.halftoneBeside) return runSlicesBeside(h, rgb, mask, colourSpecial, firstLine, rows, lineFlag, colourFlag);
  const size_t w = static_cast<size_t>(h.width);
  const int slice = std::min({h.colourBand.count, h.chokeBand.count, h.halftoneBand.count / 2});
  if (slice < 1) return ip::kNoMemory;
  for (int start = 0; start < rows; start += slice) {
    const int n = std::min(slice, rows - start);
    const size_t at = static_cast<size_t>(start) * w;
    const int line = static_cast<int>(firstLine) + start;
    r = ZEMake_N_BlockData_CMYK(h.maker, rgb ? rgb + at * 3 : nullptr, mask ? mask + at : nullptr,
                                colourSpecial ? colourSpecial + at * 2 : nullptr, line, n, h.colourBand.lines,
                                colourFlag);
    if (r < 0) return r;
    r = ZEMake_N_BlockData_Cut(h.maker, h.colourBand.lines, h.chokeBand.lines, n);
    if (r < 0) return r;
    r = ZEMake_N_BlockData_Bin(h.maker, h.chokeBand.lines, h.halftoneBand.lines, n, h.output.resolution);
    if (r < 0) return r;
    r = sendBand(h, h.halftoneBand.lines, h.chokeBand.lines, n, line, lineFlag);
    if (r < 0) return r;
  }
  return 0;
}

enum class Entry { kRgb, kRgba, kRgbaSpecial };

// The three band entries: checks, buffers, pixel split, stages and sending.
// Any failure sets the failed flag.
int processBand(_IMG_PROCESS_PARAM* handle, Entry entry, const uint8_t* pixels, const uint8_t* special,
                const uint32_t* header, uint32_t firstLine, int8_t lineFlag, int8_t colourFlag) {
  _IMG_PROCESS_PARAM* h = handleOf(handle);
  if (!h) return ip::kBandInvalid;
  try {
    if (!header) {
      h->failed = 1;
      return ip::kBandWidth;
    }
    const uint32_t width = header[1];
    const uint32_t rowsIn = header[2];
    if (width != static_cast<uint32_t>(h->width)) {
      h->failed = 1;
      return ip::kBandWidth;
    }
    if (rowsIn == 0) return 0;
    if (rowsIn > static_cast<uint32_t>(INT32_MAX / 2)) {
      h->failed = 1;
      return ip::kNoMemory;
    }
    // Page lines are ints in every stage: a band whose lines would run past
    // INT32_MAX cannot be placed. Lines merely below the platen still pass.
    if (uint64_t{firstLine} + rowsIn > static_cast<uint64_t>(INT32_MAX)) {
      h->failed = 1;
      return ip::kBandWidth;
    }
    if (const int reserved = reserveBands(*h, static_cast<int>(rowsIn)); reserved < 0) {
      h->failed = 1;
      return reserved;
    }
    const int rows = static_cast<int>(rowsIn);
    const uint64_t w = width;
    int r = 0;
    if (entry == Entry::kRgb) {
      const uint8_t* mask = nullptr;
      if (liveHandle(h->applier)) {
        if (!h->mask.reserve(rowsIn, w)) {
          h->failed = 1;
          return ip::kNoMemory;
        }
        r = ZEGetTransFile(h->applier, h->width, static_cast<int>(firstLine), rows, h->mask.data);
        mask = h->mask.data;
      }
      if (r >= 0) r = runBand(*h, pixels, mask, nullptr, firstLine, rows, lineFlag, colourFlag);
    } else {
      if (!h->rgb.reserve(rowsIn, w * 3) || !h->mask.reserve(rowsIn, w)) {
        h->failed = 1;
        return ip::kNoMemory;
      }
      const uint64_t n = rowsIn * w;
      uint8_t* rgb = h->rgb.data;
      uint8_t* alpha = h->mask.data;
      if (!pixels) {
        std::memset(rgb, 0, n * 3);
        std::memset(alpha, 0, n);
      } else {
        for (uint64_t i = 0; i < n; ++i) {
          rgb[3 * i] = pixels[4 * i];
          rgb[3 * i + 1] = pixels[4 * i + 1];
          rgb[3 * i + 2] = pixels[4 * i + 2];
          alpha[i] = pixels[4 * i + 3];
        }
      }
      r = runBand(*h, rgb, alpha, entry == Entry::kRgbaSpecial ? special : nullptr, firstLine, rows, lineFlag,
                  colourFlag);
    }
    if (r < 0) h->failed = 1;
    return r;
  } catch (...) {
    h->failed = 1;
    return ip::kNoMemory;
  }
}

// Drains the rows the choke window still holds and sends their lines.
int drainWindow(_IMG_PROCESS_PARAM& h, int8_t lineFlag) {
  int8_t done = 0;
  int r = SetMakeRestDataFlag(h.maker, &done);
  if (r < 0) return r;
  const FluidRhythm fluid = fluidRhythm(h);
  while (!done) {
    r = MakeRestLine(h.maker, &done);
    if (r == qvr::bands::kNothingToDrain) break;
    if (r < 0) return r;
    const int lines = qvr::restLinesDue(h.maker);
    for (int k = 0; k < lines; ++k) {
      r = MakeRestLine_Bin(h.maker, &done);
      if (r < 0) return r;
      r = sendOutputLine(h, fluid, ZEGetNLineData(h.maker), ZEGetRingData(h.maker), lineFlag);
      if (r < 0) return r;
    }
  }
  return 0;
}

// Dot-count coefficients (ink amount per dot of each size) by channel.
struct DotWeights {
  float large, medium, small;
};

DotWeights dotWeights(uint32_t horizontal, int channel) {
  if (horizontal == 3) {
    if (channel <= 5) return {1.6e-5f, 8e-6f, 3.2e-6f};
    if (channel <= 7) return {2e-5f, 1e-5f, 4e-6f};
    return {1.7e-5f, 8.5e-6f, 3.4e-6f};
  }
  return {3.8e-5f, 2e-5f, 9.92e-6f};
}

int sendDotCounts(_IMG_PROCESS_PARAM& h, int8_t lineFlag) {
  uint32_t totals[30] = {};
  for (int i = 0; i < h.layerCount; ++i) {
    const uint32_t* counts = ZEGetDotNum(h.senders[i]);
    if (!counts) continue;
    const float white = qvr::whiteStepFactor(h.whiteSteps[i]);
    for (int k = 0; k < 30; ++k) {
      const int channel = k / 3;
      const float f = (channel == 6 || channel == 7) ? white : 1.0f;
      const uint64_t product = static_cast<uint64_t>(counts[k]) * static_cast<uint64_t>(h.repeatCounts[i]);
      totals[k] += static_cast<uint32_t>(static_cast<float>(product) * f);
    }
  }
  float amounts[10];
  for (int c = 0; c < 10; ++c) {
    const DotWeights d = dotWeights(h.output.resolution.horizontal, c);
    amounts[c] = (static_cast<float>(totals[3 * c]) * d.large + static_cast<float>(totals[3 * c + 1]) * d.medium) +
                 static_cast<float>(totals[3 * c + 2]) * d.small;
  }
  if (h.output.white.whiteCorrection) {
    amounts[6] /= 0.95f;
    amounts[7] /= 0.95f;
  }
  int r = ZESendDotNumCmd(h.writers[0], totals, amounts, lineFlag);
  if (r < 0) return r;
  if (IsSpFlPrintMode(h.print.subMode)) {
    r = ZESendDotNum2Cmd(h.writers[0], totals, amounts, h.print.subMode, lineFlag);
    if (r < 0) return r;
  }
  if (IsFinishingPrintMode(h.print.subMode)) {
    r = ZESendDotNum3Cmd(h.writers[0], totals, amounts, h.print.subMode, lineFlag);
    if (r < 0) return r;
  }
  return 0;
}

int endPage(_IMG_PROCESS_PARAM& h, int8_t lineFlag) {
  int r = settleSlices(h);
  if (r < 0) return r;
  // A job without print layers (one that writes a trans file) has no page
  // trailer: nothing may follow the trans-file rows.
  if (h.layerCount < 1) return 0;
  r = drainWindow(h, lineFlag);
  if (r < 0) return r;
  if (h.output.previewMode == 1) {
    r = ZESendPreviewCmd(h.writers[0], h.preview, &h.previewSize);
    if (r < 0) return r;
  }
  for (int i = 0; i < h.layerCount; ++i) {
    r = ZESet_N_EmpryLineData(h.senders[i], ZEGetNLineData(h.maker), lineFlag);
    if (r < 0) return r;
  }
  for (int i = 0; i < h.layerCount; ++i) {
    r = ZESendEndGraphicCmd(h.layerWriter(i));
    if (r < 0) return r;
  }
  for (int k = 1; k < h.layerCount + h.previewStreams; ++k) {
    r = ZESendTempFileData(h.writers[k]);
    if (r < 0) return r;
  }
  r = ZESendJobLayoutCmd(h.writers[0], h.layerCount);
  if (r < 0) return r;
  for (int i = 0; i < h.layerCount; ++i) {
    r = ZESendJobLayoutCmd_BODY(h.layerWriter(i));
    if (r < 0) return r;
  }
  r = sendDotCounts(h, lineFlag);
  if (r < 0) return r;
  if (h.output.previewMode == 2) return ZESendPreviewCmd(h.writers[0], h.preview, &h.previewSize);
  return 0;
}

// Releases every stage of the handle and the handle; returns the last
// negative close result in the order band stages, each layer's sender and
// writer, the remaining writers, preview, applier.
int releaseHandle(_IMG_PROCESS_PARAM* h) {
  int result = 0;
  auto keep = [&](int r) {
    if (r < 0) result = r;
  };
  h->halftoneThread.reset();
  if (liveHandle(h->maker)) keep(CloseZEMakeNLineParam(h->maker));
  for (int i = 0; i < kMaxStreams; ++i) {
    if (i < qvr::kMaxLayers && liveHandle(h->senders[i])) keep(CloseZESetNLineParam(h->senders[i]));
    if (liveHandle(h->writers[i])) keep(CloseZESendCmd(h->writers[i]));
  }
  if (h->preview) keep(qvr::CloseZEMakePreViewParam(h->preview));
  if (liveHandle(h->applier)) keep(CloseZEApplyTransFileParam(h->applier));
  delete h;
  return result;
}

int closeHandle(_IMG_PROCESS_PARAM* h) {
  // A page left without its end still sends the lines of its last slice.
  int written = h->failed ? 0 : settleSlices(*h);
  if (written == 0 && !h->failed && h->layerCount > 0) {
    written = ZESendEndJobCmd(h->writers[0], h->layerCount, h->print.subMode,
                              h->output.previewMode == 2 ? h->previewSize : 0);
    if (written == 0) {
      uint64_t total = 0;
      for (int i = 0; i < h->writerCount; ++i) total += GetZESendSize(h->writers[i]);
      written = ZESendLastNULL(h->writers[0], static_cast<int>(total));
    }
  }
  const int released = releaseHandle(h);
  return released < 0 ? released : written;
}

// The open steps; returns 0 or the first failure, with the partly built
// handle left for the caller to release.
int openSteps(_IMG_PROCESS_PARAM& h, int32_t width) {
  if (width < 1) return ip::kBandWidth;
  const PRINT_SUBMODE mode = h.print.subMode;
  const bool spfl = IsSpFlPrintMode(mode);
  const bool whiteUsed = h.output.white.whiteUsed != 0;
  h.width = width;
  h.colourCount = 4 + (spfl ? 2 : 0);
  h.inkCount = h.colourCount + (whiteUsed ? 1 : 0);

  if (h.output.autoSetting && ZEAutoSetting(&h.output, &h.print) < 0) return ip::kOpenFailed;
  PRINT_INFO print = h.print;
  OUTPUT_INFO working = h.output;

  qvr::LayerPlan plan;
  if (qvr::selectLayerPlan(print, working, plan) < 0) return ip::kOpenFailed;
  h.previewStreams = working.previewMode == 1 ? 1 : 0;
  // The sink has five streams; a plan that needs more cannot be written.
  if (plan.layerCount < 1 || plan.layerCount + h.previewStreams > kMaxStreams) return ip::kOpenFailed;
  h.layerCount = plan.layerCount;
  for (int i = 0; i < plan.layerCount; ++i) {
    h.repeatCounts[i] = plan.repeatCounts[i];
    h.whiteSteps[i] = plan.whiteSteps[i];
  }
  h.halftoneWidth = ip::halftoneWidthOf(width, h.output.binarization, h.output.resolution.horizontal);

  int err = 0;
  h.maker = OpenZEMakeNLineParam(working, print, h.inkCount, h.colourCount, width, width, 0, h.halftoneWidth,
                                 plan.layerCount, plan.layers, &err);
  if (!liveHandle(h.maker)) return ip::kOpenFailed;

  h.writerCount = plan.layerCount + h.previewStreams;
  for (int i = 0; i < h.writerCount; ++i) {
    h.writers[i] = OpenZESendCmd(h.user, h.callback, static_cast<int8_t>(print.checksumMode),
                                 static_cast<int8_t>(print.checksumMode2), i, &err);
    if (!liveHandle(h.writers[i])) {
      h.writers[i] = nullptr;
      return err < 0 ? err : ip::kOpenFailed;
    }
  }
  for (int i = 0; i < plan.layerCount; ++i) {
    h.senders[i] =
        OpenZESetNLineParam(plan.layers[i], h.halftoneWidth, working.binarization, print.compressionType,
                            static_cast<int>(print.compressionThreshold), working.white, working.planeMask,
                            working.dotSizeMask, static_cast<int>(print.finishingLevel), h.layerWriter(i), &err);
    if (!liveHandle(h.senders[i])) {
      h.senders[i] = nullptr;
      return err < 0 ? err : ip::kOpenFailed;
    }
    h.senderCount = i + 1;
  }
  if (working.previewMode != 0) h.preview = qvr::OpenZEMakePreViewParam(print, working, width);
  // A job that writes a trans file prints nothing: no layer header, line or
  // trailer.
  if (working.transMode == 1) h.layerCount = 0;

  // Everything that can fail without writing is done before the first byte.
  if (!liveHandle(h.writers[0]) || !liveHandle(h.senders[0])) return ip::kOpenFailed;
  if (working.transMode == 2) {
    h.applier = OpenZEApplyTransFileParam(working.transPath, &err);
    if (!liveHandle(h.applier)) {
      h.applier = nullptr;
      return err < 0 ? err : ip::kOpenFailed;
    }
  }

  const uint8_t layers = static_cast<uint8_t>(h.layerCount);
  const uint8_t printed = plan.printedLayers;
  int r = 0;
  auto first = [&](_SENDCMD_PARAM* writer, const LAYER_INFO& layer, const OUTPUT_INFO& out) {
    const int s = ZESendFirstCmd(writer, layer, print, out, layers, printed);
    if (s < 0 && r == 0) r = s;
  };
  if (h.layerCount > 0) {
    if (h.previewStreams) first(h.writers[0], plan.layers[0], working);
    int others = h.layerCount;
    if (IsFinishingPrintMode(mode)) {
      const int last = h.layerCount - 1;
      OUTPUT_INFO fluid = working;
      fluid.resolution.vertical = (whiteUsed && print.finishingLevel >= 3) ? 0 : 2;
      first(h.layerWriter(last), plan.layers[last], fluid);
      others = last;
    }
    for (int i = 0; i < others; ++i) first(h.layerWriter(i), plan.layers[i], working);
  }
  return r;
}

}  // namespace

namespace qvr::imageprocess {

int halftoneWidthOf(int width, BINARIZATION_TYPE method, uint32_t horizontal) {
  int bytes = (width + 7) / 8;
  if (method == BINARIZATION_BH4 || method == BINARIZATION_BH4_SAMPLING || method == BINARIZATION_BH4_COLOR_BH2_WHITE) {
    bytes *= 2;
  }
  if (horizontal == 3) bytes *= 2;
  return bytes;
}

}  // namespace qvr::imageprocess

extern "C" {

_IMG_PROCESS_PARAM* OpenZEImgProcessParam(int32_t width, PRINT_INFO print, OUTPUT_INFO output, void* user,
                                          SENDDATA_CALLBACK callback, int32_t* err) {
  int32_t localErr = 0;
  if (!err) err = &localErr;
  *err = 0;
  _IMG_PROCESS_PARAM* h = nullptr;
  try {
    h = new _IMG_PROCESS_PARAM;
    h->print = print;
    h->output = output;
    h->user = user;
    h->callback = callback;
    const int r = openSteps(*h, width);
    if (r == 0) return h;
    *err = r;
  } catch (...) {
    *err = ip::kNoMemory;
  }
  if (h) {
    // A handle that never opened fully writes no job end.
    h->failed = 1;
    try {
      releaseHandle(h);
    } catch (...) {
    }
  }
  return qvr::failedHandle<_IMG_PROCESS_PARAM>();
}

int32_t ZEImgProcess(_IMG_PROCESS_PARAM* handle, const uint8_t* rgb, const uint32_t* header, uint32_t firstLine,
                     int8_t lineFlag, int8_t colourFlag) {
  return processBand(handle, Entry::kRgb, rgb, nullptr, header, firstLine, lineFlag, colourFlag);
}

int32_t ZEImgProcess_RGBA(_IMG_PROCESS_PARAM* handle, const uint8_t* rgba, const uint32_t* header, uint32_t firstLine,
                          int8_t lineFlag, int8_t colourFlag) {
  return processBand(handle, Entry::kRgba, rgba, nullptr, header, firstLine, lineFlag, colourFlag);
}

int32_t ZEImgProcess_RGBA_SP(_IMG_PROCESS_PARAM* handle, const uint8_t* rgba, const uint8_t* special,
                             const uint32_t* header, uint32_t firstLine, int8_t lineFlag, int8_t colourFlag) {
  return processBand(handle, Entry::kRgbaSpecial, rgba, special, header, firstLine, lineFlag, colourFlag);
}

int32_t ZEEndPage(_IMG_PROCESS_PARAM* handle, int8_t lineFlag) {
  _IMG_PROCESS_PARAM* h = handleOf(handle);
  if (!h) return ip::kEndInvalid;
  if (h->failed) return 0;
  try {
    return endPage(*h, lineFlag);
  } catch (...) {
    return ip::kNoMemory;
  }
}

int32_t CloseZEImgProcessParam(_IMG_PROCESS_PARAM* handle) {
  _IMG_PROCESS_PARAM* h = handleOf(handle);
  if (!h) return ip::kCloseInvalid;
  try {
    return closeHandle(h);
  } catch (...) {
    return ip::kNoMemory;
  }
}

int32_t GetInfoVersion(void) {
  return 4;
}

void* OpenZEMakeTransFileParam(void* pipeline, int rowWidth, int resolutionCode, unsigned int pageSize, int* err) {
  int localErr = 0;
  if (!err) err = &localErr;
  try {
    const void* writer0 = nullptr;
    qvr::TransOutput out;
    if (pipeline == qvr::failedHandle<void>()) {
      writer0 = pipeline;
    } else if (pipeline) {
      auto* h = static_cast<_IMG_PROCESS_PARAM*>(pipeline);
      writer0 = h->writers[0];
      out = qvr::TransOutput{h->callback, h->user};
    }
    return qvr::openTransWriter(writer0, out, rowWidth, resolutionCode, pageSize, err);
  } catch (...) {
    *err = qvr::kTransWriterNoMemory;
    return qvr::failedHandle<void>();
  }
}

}  // extern "C"
