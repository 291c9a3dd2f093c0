// The N-line maker: colour stage, white choke window, halftone stage and the
// page-end drain of the window, with the worker threads of one job.
#include "pipeline/band_stages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "pipeline/band_workers.h"
#include "pipeline/base/line_ordering.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/colour_match.h"
#include "pipeline/colour/transparent_colour.h"
#include "pipeline/halftone/error_diffusion_variable.h"
#include "pipeline/halftone/halftone_dispatcher.h"
#include "pipeline/options/print_submode.h"
#include "pipeline/white_choke.h"
#include "pipeline/work_pool.h"

struct _MAKE_NLINE_PARAM;

namespace {

using qvr::liveHandle;
namespace bands = qvr::bands;

constexpr int kColourThreads = 4;
// Row shares of the colour stage on the pool: one per thread slot.
constexpr int kColourShares = kColourSlots;
constexpr int kHalftoneGroups = 4;  // K-Y, C-M, special pair, white
constexpr int kJoinedRanges = -1;   // the piece that runs the joined ranges

// One thread's share of the colour stage of a band.
struct ColourTask {
  _MAKE_NLINE_PARAM* maker = nullptr;
  const uint8_t* rgb = nullptr;
  const uint8_t* alpha = nullptr;
  const uint8_t* special = nullptr;
  int firstLine = 0;
  int begin = 0;
  int end = 0;
  _LINE_ORDERING_DATA* band = nullptr;
  int8_t colourFlag = 0;
  int slot = 0;
  int result = 0;
};

// One thread's plane group of the halftone stage of a band.
struct HalftoneTask {
  _MAKE_NLINE_PARAM* maker = nullptr;
  _LINE_ORDERING_DATA* in = nullptr;
  _LINE_ORDERING_DATA* out = nullptr;
  int rows = 0;
  uint32_t vertical = 0;
  int64_t pageRow = 0;
  int firstPlane = 0;
  int lastPlane = 0;
  int result = 0;
};

}  // namespace

struct _MAKE_NLINE_PARAM {
  ZE_COLORMATCH_PARAM* colourMatch = nullptr;
  _BINARIZATION_PARAM* binarization = nullptr;
  ZE_RGB8TOCMYK16_PARAM* rgbToInk = nullptr;
  CutWhite* choke = nullptr;
  int32_t ringLength = 1;
  int32_t writeIndex = 0;
  int32_t readIndex = 0;
  _LINE_ORDERING_DATA* ring = nullptr;
  _LINE_ORDERING_DATA* lineBuffer = nullptr;
  int32_t width = 0;
  int32_t ringWidth = 0;
  int32_t colourParameter = 0;
  int32_t halftoneWidth = 0;
  int32_t reserved = 0;
  int32_t restCount = -1;
  uint8_t greyInput = 0;
  uint8_t colourPlanes = 0;
  uint8_t whitePlane = 0;
  uint8_t specialPlanes = 0;

  int32_t inkCount = 0;
  int32_t colourCount = 0;
  uint32_t vertical = 0;
  // Page position of the next row the halftone stage takes; the 900-dpi
  // second line follows it, so the printed height does not depend on where
  // the page was cut into bands.
  int64_t pageRow = 0;
  // Rows that entered the window and rows that left it: a page shorter than
  // the window leaves ring slots that never held a page row.
  int64_t rowsIn = 0;
  int64_t rowsOut = 0;
  bool restRowValid = false;
  int64_t restPosition = 0;  // page position of the held row being drained
  // Grey rows are made here, one row per colour thread, never in the
  // caller's pixels.
  std::unique_ptr<uint8_t[]> greyRows;
  ColourTask colourTasks[kColourShares];
  HalftoneTask halftoneTasks[kHalftoneGroups];
  std::unique_ptr<qvr::BandWorkers> workers;
  // The job's pool (none with one thread) and the halftone stage's band
  // lists, kept from band to band.
  std::unique_ptr<qvr::WorkPool> pool;
  std::vector<qvr::BandLinePair> bandLines;
  qvr::BandRange ranges[kHalftoneGroups];
  std::vector<std::pair<int, int>> pieces;  // (range, piece)
  // The ranges of a band run as one piece in the whole-row kernel.
  qvr::BandRange* joined[kHalftoneGroups] = {};
  int joinedCount = 0;
};

namespace {

_MAKE_NLINE_PARAM* makerOf(void* p) {
  return liveHandle(p) ? static_cast<_MAKE_NLINE_PARAM*>(p) : nullptr;
}

int chokeReach(const WHITEDATA_TYPE& white) {
  if (!white.whiteUsed) return 0;
  return static_cast<int>(std::max(white.chokeY, white.antiBlurY));
}

// Rows [begin, end) of a band through the colour conversion on one thread.
// The first failing row ends the range; the failure is kept in the task.
void colourRows(ColourTask& t) {
  _MAKE_NLINE_PARAM& m = *t.maker;
  const size_t w = static_cast<size_t>(m.width);
  uint8_t* grey = m.greyRows.get() + static_cast<size_t>(t.slot) * w * 3;
  for (int row = t.begin; row < t.end; ++row) {
    const uint8_t* rgb = t.rgb + static_cast<size_t>(row) * w * 3;
    const uint8_t* alpha = t.alpha ? t.alpha + static_cast<size_t>(row) * w : nullptr;
    const uint8_t* special = t.special ? t.special + static_cast<size_t>(row) * w * 2 : nullptr;
    int r = ZESetRGBData_ForTransColor(m.colourMatch, rgb, t.slot);
    if (r < 0) {
      t.result = r;
      return;
    }
    if (m.greyInput) {
      for (size_t x = 0; x < w; ++x) {
        const uint32_t g = ((3u * rgb[3 * x] + 6u * rgb[3 * x + 1] + rgb[3 * x + 2]) * 6554u) >> 16;
        grey[3 * x] = grey[3 * x + 1] = grey[3 * x + 2] = static_cast<uint8_t>(g);
      }
      rgb = grey;
    }
    _LINE_ORDERING_DATA* line = &t.band[row];
    ZESetNull_LineOrderingData(line, 0);
    r = ZE_RGB8toCMYK16(m.rgbToInk, rgb, alpha, special, m.width, line, m.colourParameter, t.firstLine + row,
                        t.colourFlag, m.colourMatch, t.slot);
    if (r < 0) {
      t.result = r;
      return;
    }
  }
}

void colourBody(void* context) {
  auto& t = *static_cast<ColourTask*>(context);
  try {
    colourRows(t);
  } catch (...) {
    t.result = bands::kNoResources;
  }
}

// Halftones one row's lines over one plane group; returns the first failure.
int halftoneRow(_MAKE_NLINE_PARAM& m, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int& counter, int lines,
                int first, int last) {
  for (int k = 0; k < lines; ++k) {
    const int r = ZEBinarization(m.binarization, in, &out[counter], first, last);
    if (r < 0) return r;
    ++counter;
  }
  return 0;
}

void halftoneBody(void* context) {
  auto& t = *static_cast<HalftoneTask*>(context);
  try {
    int counter = 0;
    for (int row = 0; row < t.rows; ++row) {
      const int lines = qvr::outputLinesOfRow(t.vertical, t.pageRow + row);
      const int r = halftoneRow(*t.maker, &t.in[row], t.out, counter, lines, t.firstPlane, t.lastPlane);
      if (r < 0) {
        t.result = r;
        return;
      }
    }
  } catch (...) {
    t.result = bands::kNoResources;
  }
}

void closeStages(_MAKE_NLINE_PARAM* m, int* binResult, int* matchResult) {
  if (m->workers) m->workers->stop();
  m->pool.reset();
  *binResult = liveHandle(m->binarization) ? CloseZEBinarizationParam(m->binarization) : 0;
  *matchResult = liveHandle(m->colourMatch) ? CloseZEColorMatchParam(m->colourMatch) : 0;
  if (liveHandle(m->rgbToInk)) CloseZE_RGB8toCMYK16Param(m->rgbToInk);
  if (m->ring) ZEFree_N_LineOrderingData(m->ring, m->ringLength);
  if (m->lineBuffer) ZEFree_N_LineOrderingData(m->lineBuffer, 1);
  delete m->choke;
  delete m;
}

// Advances a ring index by one; a negative read index only counts up.
int32_t advance(int32_t index, int32_t length) {
  ++index;
  return index >= length ? 0 : index;
}

// Starts the workers' tasks or, with no workers needed, nothing. Throws when
// a worker cannot be started (after joining the ones that run).
void postTask(_MAKE_NLINE_PARAM& m, int worker, qvr::BandTask body, void* task) {
  m.workers->post(worker, body, task);
}

void colourPiece(void* context, int index) {
  colourBody(&static_cast<_MAKE_NLINE_PARAM*>(context)->colourTasks[index]);
}

// The colour stage on the pool: the band's rows in as many equal shares as
// the pool has threads, each share on its own thread slot. Failures come
// back in row order.
int colourBandOnPool(_MAKE_NLINE_PARAM& m, const uint8_t* rgb, const uint8_t* alpha, const uint8_t* special,
                     int firstLine, int rows, _LINE_ORDERING_DATA* band, int8_t colourFlag) {
  const int shares = std::min({m.pool->threads(), kColourShares, rows});
  for (int slot = 0; slot < shares; ++slot) {
    const int begin = static_cast<int>(static_cast<int64_t>(rows) * slot / shares);
    const int end = static_cast<int>(static_cast<int64_t>(rows) * (slot + 1) / shares);
    m.colourTasks[slot] = ColourTask{&m, rgb, alpha, special, firstLine, begin, end, band, colourFlag, slot, 0};
  }
  m.pool->run(shares, colourPiece, &m);
  for (int slot = 0; slot < shares; ++slot) {
    if (m.colourTasks[slot].result < 0) return m.colourTasks[slot].result;
  }
  return 0;
}

void halftonePiece(void* context, int index) {
  auto& m = *static_cast<_MAKE_NLINE_PARAM*>(context);
  const auto [range, piece] = m.pieces[static_cast<size_t>(index)];
  if (range == kJoinedRanges) {
    qvr::runJoinedBandRanges(m.joined, m.joinedCount);
  } else {
    qvr::runBandRangeTask(m.ranges[range], piece);
  }
}

// The halftone stage on the pool: every plane range of the band takes its
// lines in order on this thread (generators, serpentine phase), then the
// planes run as pieces of their own. Failures come back in the order the
// worker path reports them: white first, then the colour groups.
// Whether every plane of a line goes through the whole-row error-diffusion
// kernel in one piece.
bool halftoneJoins(const _MAKE_NLINE_PARAM& m) {
  if (!liveHandle(m.binarization)) return false;
  const BINARIZATION_TYPE type = m.binarization->type;
  return (type == BINARIZATION_ED_EQUAL || type == BINARIZATION_ED_VARIABLE) && qvr::errdiffRowKernel();
}

// With beside (the stage runs on a thread of its own, beside the colour and
// choke stages of the next rows on the pool) the planes go through the
// whole-row kernel as one piece on the calling thread wherever they can.
int halftoneBandOnPool(_MAKE_NLINE_PARAM& m, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int rows,
                       uint32_t vertical, int64_t pageRow, bool beside) {
  m.bandLines.clear();
  m.bandLines.reserve(2 * static_cast<size_t>(rows));
  int counter = 0;
  for (int row = 0; row < rows; ++row) {
    const int lines = qvr::outputLinesOfRow(vertical, pageRow + row);
    for (int k = 0; k < lines; ++k) m.bandLines.push_back(qvr::BandLinePair{&in[row], &out[counter++]});
  }
  struct Group {
    int range, first, last;
  };
  Group groups[kHalftoneGroups];
  int count = 0;
  if (m.colourPlanes) {
    groups[count++] = {0, 0, 1};
    groups[count++] = {1, 2, 3};
  }
  if (m.specialPlanes) groups[count++] = {2, 4, 5};
  if (m.whitePlane) groups[count++] = {3, m.colourCount, m.inkCount - 1};
  int planes = 0;
  for (int g = 0; g < count; ++g) planes += groups[g].last - groups[g].first + 1;
  // Planes side by side in one piece when the pool is short of threads.
  const int planesPerPiece = m.pool->threads() >= planes ? 1 : 2;
  int results[kHalftoneGroups] = {};
  m.pieces.clear();
  m.pieces.reserve(2 * kHalftoneGroups);
  for (int g = 0; g < count; ++g) {
    qvr::BandRange& range = m.ranges[groups[g].range];
    results[groups[g].range] =
        qvr::prepareBandRange(m.binarization, m.bandLines.data(), static_cast<int>(m.bandLines.size()), groups[g].first,
                              groups[g].last, planesPerPiece, range);
    for (int t = 0; t < range.tasks; ++t) m.pieces.emplace_back(groups[g].range, t);
  }
  // With more pieces than threads, the planes of a line go through the
  // whole-row kernel together, where the kernel in use has one: one piece
  // takes about 1.5 times as long as a pair of planes, so it gains once the
  // pairs need a second round on the pool.
  if (beside || (planesPerPiece > 1 && static_cast<int>(m.pieces.size()) > m.pool->threads())) {
    m.joinedCount = 0;
    for (int g = 0; g < count; ++g) m.joined[m.joinedCount++] = &m.ranges[groups[g].range];
    if (qvr::canJoinBandRanges(m.joined, m.joinedCount)) {
      m.pieces.clear();
      m.pieces.emplace_back(kJoinedRanges, 0);
    }
  }
  if (beside && m.pieces.size() == 1) {
    halftonePiece(&m, 0);
  } else {
    m.pool->run(static_cast<int>(m.pieces.size()), halftonePiece, &m);
  }
  if (results[3] < 0) return results[3];
  for (int g = 0; g < 3; ++g) {
    if (results[g] < 0) return results[g];
  }
  return 0;
}

}  // namespace

namespace qvr {

WorkPool* bandPool(void* maker) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  return m ? m->pool.get() : nullptr;
}

bool halftoneRunsBeside(void* maker) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  return m && m->pool && halftoneJoins(*m);
}

int64_t takeHalftoneRows(void* maker, int rows) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return 0;
  const int64_t pageRow = m->pageRow;
  if (rows > 0) m->pageRow += rows;
  return pageRow;
}

int halftoneTakenRows(void* maker, _LINE_ORDERING_DATA* chokeBand, _LINE_ORDERING_DATA* halftoneBand, int rows,
                      uint32_t vertical, int64_t pageRow) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m || !m->pool) return bands::kBandInvalid;
  if (rows < 1) return 0;
  try {
    return halftoneBandOnPool(*m, chokeBand, halftoneBand, rows, vertical, pageRow, true);
  } catch (...) {
    return bands::kNoResources;
  }
}

}  // namespace qvr

extern "C" {

void* OpenZEMakeNLineParam(OUTPUT_INFO output, PRINT_INFO print, int inkCount, int colourCount, int width,
                           int ringWidth, int colourParameter, int halftoneWidth, int layerCount,
                           const LAYER_INFO* layers, int* err) {
  int localErr = 0;
  if (!err) err = &localErr;
  *err = 0;
  auto* m = new (std::nothrow) _MAKE_NLINE_PARAM;
  if (!m) return qvr::failedHandle<void>();
  bool failed = width < 1 || ringWidth < width || inkCount < 1 || colourCount < 1 || inkCount > colourCount + 1;
  try {
    m->width = width;
    m->ringWidth = ringWidth;
    m->colourParameter = colourParameter;
    m->halftoneWidth = halftoneWidth;
    m->inkCount = inkCount;
    m->colourCount = colourCount;
    m->vertical = output.resolution.vertical;
    m->colourPlanes = print.inkMode != 1;
    m->whitePlane = output.white.whiteUsed ? 1 : 0;
    m->specialPlanes = IsSpFlPrintMode(print.subMode) ? 1 : 0;
    if (output.white.whiteUsed && output.white.whiteIn == WHITE_IN_WHITE_ONLY) {
      m->greyInput = 1;
      output.white.whiteIn = WHITE_IN_MATERIAL_BLACK;
    }
    if (!failed) {
      m->colourMatch =
          OpenZEColorMatchParam(output, colourCount, width, static_cast<int8_t>(m->greyInput), err, colourParameter);
      failed = !liveHandle(m->colourMatch) || *err < 0;
    }
    const int reach = chokeReach(output.white);
    if (reach > 0) {
      m->ringLength = 2 * reach + 1;
      m->readIndex = -(reach + 1);
    }
    if (!failed) {
      m->binarization = OpenZEBinarizationParam(output.binarization, output.resolution, output.horizontalDoubling,
                                                ringWidth, inkCount, colourCount, output.halftoneFileFlag,
                                                output.halftoneFilePath, layerCount, layers, err);
      failed = !liveHandle(m->binarization) || *err < 0;
    }
    if (!failed) {
      m->ring = ZEAlloc_N_LineOrderingData(m->ringLength, ringWidth, inkCount, colourCount, 1);
      if (!m->ring) {
        *err = bands::kNoRing;
        failed = true;
      }
    }
    if (!failed) {
      m->lineBuffer = ZEAlloc_N_LineOrderingData(1, halftoneWidth, inkCount, colourCount, 0);
      failed = m->lineBuffer == nullptr;
    }
    if (!failed) {
      m->rgbToInk = OpenZE_RGB8toCMYK16Param(output, print, inkCount, err);
      failed = !liveHandle(m->rgbToInk) || *err < 0;
    }
    if (!failed) {
      m->choke = CutWhite::Create(output.white, ringWidth);
      failed = m->choke == nullptr;
    }
    if (!failed && m->greyInput) {
      m->greyRows.reset(new uint8_t[static_cast<size_t>(kColourShares) * static_cast<size_t>(width) * 3]);
    }
    if (!failed) m->workers = std::make_unique<qvr::BandWorkers>(qvr::sequentialBandWorkers());
    if (!failed && !qvr::sequentialBandWorkers()) {
      // A halftone stage on a thread of its own takes one of the job's
      // threads: the pool leaves it a processor where there are enough.
      int threads = qvr::jobPoolThreads();
      if (threads > 2 && halftoneJoins(*m)) --threads;
      // Without threads to be had the job runs as with QVR7M_THREADS=1.
      try {
        if (threads > 1) m->pool = std::make_unique<qvr::WorkPool>(threads);
      } catch (const std::system_error&) {
        m->pool.reset();
      }
    }
  } catch (...) {
    if (*err == 0) *err = bands::kNoResources;
    failed = true;
  }
  if (failed) {
    int a = 0, b = 0;
    closeStages(m, &a, &b);
    return qvr::failedHandle<void>();
  }
  return m;
}

int CloseZEMakeNLineParam(void* maker) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kCloseInvalid;
  int binResult = 0, matchResult = 0;
  closeStages(m, &binResult, &matchResult);
  if (binResult < 0) return binResult;
  if (matchResult < 0) return matchResult;
  return 0;
}

int ZEResetMakeNLineParam(void* maker) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return 0;
  return ZEResetBinarizationParam(m->binarization);
}

int ZEMake_N_BlockData_CMYK(void* maker, const uint8_t* rgb, const uint8_t* alpha, const uint8_t* special,
                            int firstLine, int rows, _LINE_ORDERING_DATA* colourBand, int8_t colourFlag) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kBandInvalid;
  m->pageRow = firstLine;
  if (rows < 1) return 0;
  if (!rgb) {
    for (int i = 0; i < rows; ++i) ZESetNull_LineOrderingData(&colourBand[i], 1);
    return 0;
  }
  if (m->pool) return colourBandOnPool(*m, rgb, alpha, special, firstLine, rows, colourBand, colourFlag);
  // Quarters of the band: the calling thread takes the first, workers the rest.
  const int q1 = rows / 4, h2 = rows / 2, q3 = (3 * rows) / 4;
  const int bounds[kColourThreads][2] = {{0, q1}, {q1, h2}, {h2, q3}, {q3, rows}};
  for (int slot = 0; slot < kColourThreads; ++slot) {
    ColourTask& t = m->colourTasks[slot];
    t = ColourTask{m,          rgb,        alpha, special, firstLine, bounds[slot][0], bounds[slot][1],
                   colourBand, colourFlag, slot,  0};
  }
  try {
    // Worker 1 takes the last quarter (slot 3), worker 2 slot 2, worker 3 slot
    // 1; an empty quarter is not handed over at all.
    for (int slot = kColourThreads - 1; slot >= 1; --slot) {
      ColourTask& t = m->colourTasks[slot];
      if (t.begin < t.end) postTask(*m, kColourThreads - 1 - slot, colourBody, &t);
    }
  } catch (...) {
    m->workers->wait();
    throw;
  }
  colourBody(&m->colourTasks[0]);
  m->workers->wait();
  for (int slot = 0; slot < kColourThreads; ++slot) {
    if (m->colourTasks[slot].result < 0) return m->colourTasks[slot].result;
  }
  return 0;
}

int ZEMake_N_BlockData_Cut(void* maker, _LINE_ORDERING_DATA* colourBand, _LINE_ORDERING_DATA* chokeBand, int rows) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kBandInvalid;
  int result = 0;
  for (int i = 0; i < rows; ++i) {
    _LINE_ORDERING_DATA* in = &colourBand[i];
    _LINE_ORDERING_DATA* slot = &m->ring[m->writeIndex];
    if (ZEGetNull_LineOrderingData(in)) {
      ZESetNull_LineOrderingData(slot, 1);
      m->choke->AddLine(nullptr);
    } else {
      result = ZECopyLineOrderingData(slot, in);
      ZESetNull_LineOrderingData(slot, 0);
      m->choke->AddLine(slot);
    }
    ++m->rowsIn;
    m->writeIndex = advance(m->writeIndex, m->ringLength);
    m->readIndex = advance(m->readIndex, m->ringLength);
    _LINE_ORDERING_DATA* out = &chokeBand[i];
    if (m->readIndex < 0) {
      ZESetNull_LineOrderingData(out, 1);
      ZESetInvalid_LineOrderingData(out, 1);
      continue;
    }
    _LINE_ORDERING_DATA* held = &m->ring[m->readIndex];
    // A blank line has no white to cut; its cells in the filter are empty.
    if (!ZEGetNull_LineOrderingData(held)) m->choke->Cut(held);
    result = ZECopyLineOrderingData(out, held);
    ZESetInvalid_LineOrderingData(out, 0);
    ++m->rowsOut;
  }
  return result;
}

int ZEMake_N_BlockData_Bin(void* maker, _LINE_ORDERING_DATA* chokeBand, _LINE_ORDERING_DATA* halftoneBand, int rows,
                           RESOLUTION resolution) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kBandInvalid;
  if (rows < 1) return 0;
  const int64_t pageRow = m->pageRow;
  m->pageRow += rows;
  if (m->pool) {
    try {
      return halftoneBandOnPool(*m, chokeBand, halftoneBand, rows, resolution.vertical, pageRow, false);
    } catch (...) {
      return bands::kNoResources;
    }
  }
  auto task = [&](int group, int first, int last) -> HalftoneTask* {
    HalftoneTask& t = m->halftoneTasks[group];
    t = HalftoneTask{m, chokeBand, halftoneBand, rows, resolution.vertical, pageRow, first, last, 0};
    return &t;
  };
  int groups[kHalftoneGroups];
  int posted = 0;
  if (m->colourPlanes) {
    groups[posted++] = 0;
    task(0, 0, 1);
    groups[posted++] = 1;
    task(1, 2, 3);
  }
  if (m->specialPlanes) {
    groups[posted++] = 2;
    task(2, 4, 5);
  }
  try {
    for (int i = 0; i < posted; ++i) postTask(*m, i, halftoneBody, &m->halftoneTasks[groups[i]]);
  } catch (...) {
    m->workers->wait();
    throw;
  }
  int result = 0;
  if (m->whitePlane) {
    HalftoneTask* t = task(3, m->colourCount, m->inkCount - 1);
    halftoneBody(t);
    result = t->result;
  }
  m->workers->wait();
  if (result < 0) return result;
  for (int i = 0; i < posted; ++i) {
    if (m->halftoneTasks[groups[i]].result < 0) return m->halftoneTasks[groups[i]].result;
  }
  return 0;
}

int SetMakeRestDataFlag(void* maker, int8_t* done) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kRestFlagInvalid;
  m->restCount = (m->ringLength - 1) / 2;
  if (done) *done = m->restCount == 0 ? 1 : 0;
  return 0;
}

int MakeRestLine(void* maker, int8_t* done) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kRestInvalid;
  if (m->restCount <= 0) {
    if (done) *done = 1;
    return bands::kNothingToDrain;
  }
  m->choke->AddLine(nullptr);
  m->readIndex = advance(m->readIndex, m->ringLength);
  m->restRowValid = false;
  if (m->readIndex >= 0) {
    _LINE_ORDERING_DATA* held = &m->ring[m->readIndex];
    if (m->rowsOut < m->rowsIn) {
      if (!ZEGetNull_LineOrderingData(held)) m->choke->Cut(held);
      ++m->rowsOut;
      m->restRowValid = true;
      m->restPosition = m->pageRow++;
    }
    if (--m->restCount == 0 && done) *done = 1;
  }
  return 0;
}

int MakeRestLine_Bin(void* maker, int8_t* done) {
  (void)done;
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kRestInvalid;
  _LINE_ORDERING_DATA* out = m->lineBuffer;
  if (m->readIndex < 0 || !m->restRowValid) {
    ZESetNull_LineOrderingData(out, 1);
    ZESetInvalid_LineOrderingData(out, 1);
    return 0;
  }
  _LINE_ORDERING_DATA* in = &m->ring[m->readIndex];
  int r = 0;
  if (m->colourPlanes) {
    r = ZEBinarization_Rest(m->binarization, in, out, 0, 1);
    if (r >= 0) r = ZEBinarization_Rest(m->binarization, in, out, 2, 3);
  }
  if (r >= 0 && m->specialPlanes) r = ZEBinarization_Rest(m->binarization, in, out, 4, 5);
  if (r >= 0 && m->whitePlane) r = ZEBinarization_Rest(m->binarization, in, out, m->colourCount, m->inkCount - 1);
  // The ring line was valid when it entered; the drained line always is.
  ZESetNull_LineOrderingData(out, ZEGetNull_LineOrderingData(in));
  ZESetInvalid_LineOrderingData(out, 0);
  return r < 0 ? r : 0;
}

_LINE_ORDERING_DATA* ZEGetNLineData(void* maker) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  return m ? m->lineBuffer : nullptr;
}

_LINE_ORDERING_DATA* ZEGetRingData(void* maker) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m || m->readIndex < 0) return nullptr;
  return &m->ring[m->readIndex];
}

int ZEMake_N_LineData_CMYKInput(void* maker, const uint8_t* cmyk, int reserved, int length, int8_t* done) {
  (void)reserved;
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m) return bands::kCmykInputInvalid;
  if (length < 0 || length > m->ringWidth) length = std::min(std::max(length, 0), m->ringWidth);
  _LINE_ORDERING_DATA* line = &m->ring[0];
  int r = ZEColorMatch_CMYKInput(m->colourMatch, cmyk, length, line, (m->ringWidth - length) / 2);
  if (r >= 0) r = ZEBinarization_Rest(m->binarization, line, m->lineBuffer, 0, m->inkCount - 1);
  if (done) *done = 1;
  return r < 0 ? r : 0;
}

}  // extern "C"

namespace qvr {

int restLinesDue(void* maker) {
  _MAKE_NLINE_PARAM* m = makerOf(maker);
  if (!m || m->readIndex < 0 || !m->restRowValid) return 0;
  return outputLinesOfRow(m->vertical, m->restPosition);
}

}  // namespace qvr
