/*
 * Routes the halftoning entry points to one method chosen by the handle's type. Open checks the
 * arguments, derives the white, colour-layer and hiRes flags and opens the method's state. Close,
 * reset and write each switch on the same type. ZEBinarization checks each line's shape against
 * the handle before writing, and ZEBinarization_Rest keeps colour and white planes in separate
 * calls. The band functions split a run of lines in two steps: prepareBandRange checks the lines
 * and draws every start value in order, then runBandRangeTask halftones groups of planes, or
 * canJoinBandRanges and runJoinedBandRanges pass several error-diffusion ranges to one whole-row
 * kernel call. The fresh flag is set on open and reset and cleared by each write, so a reset with
 * no line written since skips the method's reset.
 */
#include "pipeline/halftone/halftone_dispatcher.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "pipeline/halftone/dither.h"
#include "pipeline/halftone/halftone_methods.h"

namespace qvr {
namespace {

// Negative return codes of the entry points. A failed open returns kFailedHandle rather than null.
constexpr int kOpenFailed = -141;
constexpr int kNoSamples = -142;
constexpr int kLineMismatch = -143;
constexpr int kResetInvalid = -144;
constexpr int kCloseInvalid = -149;
constexpr int kMaxPlanes = 7;  // six colour planes and white

// An all-ones pointer marks a failed open; invalid() treats it like null, so closing, resetting or
// writing with it gives an error code or 0 and never reaches a method.
_BINARIZATION_PARAM* const kFailedHandle = reinterpret_cast<_BINARIZATION_PARAM*>(~uintptr_t{0});

bool invalid(const void* p) {
  return p == nullptr || reinterpret_cast<uintptr_t>(p) == ~uintptr_t{0};
}

// Methods writing four levels (two bits) per dot.
bool twoBitsPerDot(BINARIZATION_TYPE type) {
  // fits counts two bits per dot for these methods when sizing the output.
  return type == BINARIZATION_BH4 || type == BINARIZATION_BH4_SAMPLING || type == BINARIZATION_BH4_COLOR_BH2_WHITE;
}

// Only the two error-diffusion methods get the layer arguments, and they take hiRes narrowed to
// int8_t. An unknown type returns null, which the open then rejects through invalid().
void* openMethod(const _BINARIZATION_PARAM& h, RESOLUTION resolution, signed char fileFlag, const char* filePath,
                 int layerCount, const LAYER_INFO* layers) {
  const auto hiRes = static_cast<int8_t>(h.hiRes);
  switch (h.type) {
    case BINARIZATION_RANDOM_DITHER:
      return OpenZEDitherParam(h.hiRes);
    case BINARIZATION_ED_EQUAL:
      return OpenErrdiff_Halden(h.width, hiRes, h.inkCount, layerCount, layers);
    case BINARIZATION_BH2:
      return OpenErrdiff_BH13v2(fileFlag, filePath, resolution, h.hiRes, h.white, h.width, h.colourCount);
    case BINARIZATION_BH4:
    case BINARIZATION_BH4_COLOR_BH2_WHITE:
      return OpenErrdiff_BH13v4(fileFlag, filePath, resolution, h.hiRes, h.white, h.width, h.colourCount);
    case BINARIZATION_BH4_SAMPLING:
      return OpenCase_BH13v4(h.width, h.hiRes, h.inkCount);
    case BINARIZATION_ED_VARIABLE:
      return OpenErrdiff_Variable(h.width, hiRes, h.inkCount, layerCount, layers);
    default:
      return nullptr;
  }
}

// Returns the random dither's close result for type 0, else 0.
int closeMethod(const _BINARIZATION_PARAM& h) {
  // Each type closes the state opened by the matching case in openMethod.
  void* m = h.halftoner;
  switch (h.type) {
    case BINARIZATION_RANDOM_DITHER:
      return CloseZEDitherParam(m);
    case BINARIZATION_ED_EQUAL:
      CloseErrdiff_Halden(m);
      break;
    case BINARIZATION_BH2:
      CloseErrdiff_BH13v2(m);
      break;
    case BINARIZATION_BH4:
    case BINARIZATION_BH4_COLOR_BH2_WHITE:
      CloseErrdiff_BH13v4(m);
      break;
    case BINARIZATION_BH4_SAMPLING:
      CloseCase_BH13v4(m);
      break;
    case BINARIZATION_ED_VARIABLE:
      CloseErrdiff_Variable(m);
      break;
    default:
      break;
  }
  return 0;
}

void resetMethod(const _BINARIZATION_PARAM& h) {
  void* m = h.halftoner;
  switch (h.type) {
    case BINARIZATION_RANDOM_DITHER:
      ResetZEDither(m);
      break;
    case BINARIZATION_ED_EQUAL:
      ResetErrdiff_Halden(m);
      break;
    case BINARIZATION_BH2:
      ResetErrdiff_BH13v2(m);
      break;
    case BINARIZATION_BH4:
    case BINARIZATION_BH4_COLOR_BH2_WHITE:
      ResetErrdiff_BH13v4(m);
      break;
    case BINARIZATION_BH4_SAMPLING:
      ResetCase_BH13v4(m);
      break;
    case BINARIZATION_ED_VARIABLE:
      ResetErrdiff_Variable(m);
      break;
    default:
      break;
  }
}

// BH4_COLOR_BH2_WHITE opens and resets as BH4 but writes through its own routine. An unknown type
// writes nothing.
void writeMethod(const _BINARIZATION_PARAM& h, uint16_t** in, uint8_t** out, int pixels, int outBytes, int first,
                 int last) {
  void* m = h.halftoner;
  switch (h.type) {
    case BINARIZATION_RANDOM_DITHER:
      ZEDither(m, in, out, pixels, outBytes, first, last);
      break;
    case BINARIZATION_ED_EQUAL:
      WriteErrdiff_From2_Halden_InFF00(m, in, out, pixels, outBytes, first, last);
      break;
    case BINARIZATION_BH2:
      WriteErrdiff_From_BH13v2_InFF00(m, in, out, pixels, outBytes, first, last);
      break;
    case BINARIZATION_BH4:
      WriteErrdiff_From_BH13v4_InFF00(m, in, out, pixels, outBytes, first, last);
      break;
    case BINARIZATION_BH4_SAMPLING:
      WriteCase_BH13v4(m, in, out, pixels, outBytes, first, last);
      break;
    case BINARIZATION_BH4_COLOR_BH2_WHITE:
      WriteErrdiff_From_BH13v4v2_InFF00(m, in, out, pixels, outBytes, first, last);
      break;
    case BINARIZATION_ED_VARIABLE:
      WriteErrdiff_From2_Variable_InFF00(m, in, out, pixels, outBytes, first, last);
      break;
    default:
      break;
  }
}

// Returns true when planes first..last of in can be halftoned into out by h:
// the methods trust these shapes, and their per-plane state and error lines
// are sized at open.
bool fits(const _BINARIZATION_PARAM& h, const _LINE_ORDERING_DATA& in, const _LINE_ORDERING_DATA& out, int first,
          int last) {
  // The methods write bytes, so a 16-bit or missing output is refused.
  if (out.b16bit || !out.byteData) return false;
  // Planes are bounded by the smallest of the input's, the output's and the handle's ink counts.
  const int64_t planes = std::min<int64_t>({in.inkNum, out.inkNum, h.inkCount});
  if (first < 0 || last >= planes) return false;
  // The error lines were sized for h.width at open, so a wider input would overrun them.
  if (in.size > static_cast<uint32_t>(h.width)) return false;
  // Example: 100 pixels with hiRes on and a BH4 method give 100 x 2 x 2 = 400 bits, which needs 50
  // output bytes.
  const int64_t bits = int64_t{in.size} * (h.hiRes ? 2 : 1) * (twoBitsPerDot(h.type) ? 2 : 1);
  return (bits + 7) / 8 <= int64_t{out.size};
}

}  // namespace
}  // namespace qvr

_BINARIZATION_PARAM* OpenZEBinarizationParam(BINARIZATION_TYPE type, RESOLUTION resolution, signed char doubling,
                                             int width, int inkCount, int colourCount, signed char fileFlag,
                                             const char* filePath, int layerCount, const LAYER_INFO* layers, int* err) {
  // Cleared first so a successful open leaves 0 in err.
  if (err) *err = 0;
  // Shapes the methods cannot hold fail here instead of overrunning their state.
  if (type > BINARIZATION_ED_VARIABLE || width <= 0 || inkCount < 1 || inkCount > qvr::kMaxPlanes || colourCount < 1 ||
      colourCount > inkCount || layerCount < 0 || (layerCount > 0 && !layers)) {
    if (err) *err = qvr::kOpenFailed;
    return qvr::kFailedHandle;
  }
  // The handle is value-initialised, so the flags not set below start at 0.
  auto* h = new (std::nothrow) _BINARIZATION_PARAM{};
  if (!h) {
    if (err) *err = qvr::kOpenFailed;
    return qvr::kFailedHandle;
  }
  h->type = type;
  h->inkCount = inkCount;
  h->colourCount = colourCount;
  h->width = width;
  // Any layer with colorFlag sets colourLayer, and any layer with whiteChannel1 >= 0 sets white.
  // With no layers both stay 0.
  for (int i = 0; i < layerCount; ++i) {
    if (layers[i].colorFlag) h->colourLayer = 1;
    if (layers[i].whiteChannel1 >= 0) h->white = 1;
  }
  // hiRes is 1 only for horizontal resolution 3 without doubling; fits then counts two dots per
  // pixel.
  h->hiRes = (resolution.horizontal == 3 && !doubling) ? 1 : 0;
  h->halftoner = qvr::openMethod(*h, resolution, fileFlag, filePath, layerCount, layers);
  // Marked fresh so the first reset needs no method reset. On the failure path below the handle is
  // deleted anyway.
  h->fresh.store(1, std::memory_order_relaxed);
  if (qvr::invalid(h->halftoner)) {
    if (err) *err = qvr::kOpenFailed;
    delete h;
    return qvr::kFailedHandle;
  }
  return h;
}

int CloseZEBinarizationParam(_BINARIZATION_PARAM* handle) {
  // The method is closed before the handle is freed, since closeMethod reads the type and state
  // from it.
  if (qvr::invalid(handle)) return qvr::kCloseInvalid;
  const int rc = qvr::closeMethod(*handle);
  delete handle;
  return rc;
}

int ZEResetBinarizationParam(_BINARIZATION_PARAM* handle) {
  if (qvr::invalid(handle)) return qvr::kResetInvalid;
  // The method is reset only if a line was written since the last open or reset.
  if (!handle->fresh.load(std::memory_order_relaxed)) qvr::resetMethod(*handle);
  handle->fresh.store(1, std::memory_order_relaxed);
  return 0;
}

int ZEBinarization(_BINARIZATION_PARAM* handle, const _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int firstPlane,
                   int lastPlane) {
  // This check comes before the handle check, so a missing line gives 0 even with a failed handle.
  if (!in) {
    // No line at all counts as a blank one.
    if (out) ZESetNull_LineOrderingData(out, 1);
    return 0;
  }
  if (out) {
    // The output takes the input's invalid and null flags before any check, so even a rejected
    // line leaves out marked.
    ZESetInvalid_LineOrderingData(out, ZEGetInvalid_LineOrderingData(in));
    ZESetNull_LineOrderingData(out, ZEGetNull_LineOrderingData(in));
  }
  // A blank line or a failed handle is not an error; out keeps the flags copied above.
  if (ZEGetNull_LineOrderingData(in) || qvr::invalid(handle)) return 0;
  if (!in->b16bit || !in->data16) return qvr::kNoSamples;
  if (!out || !qvr::fits(*handle, *in, *out, firstPlane, lastPlane)) return qvr::kLineMismatch;
  // An empty range passes fits and returns 0 without writing or clearing fresh.
  if (lastPlane < firstPlane) return 0;
  qvr::writeMethod(*handle, in->data16, out->byteData, static_cast<int>(in->size), static_cast<int>(out->size),
                   firstPlane, lastPlane);
  // The line is written, so the next reset must reset the method.
  handle->fresh.store(0, std::memory_order_relaxed);
  return 0;
}

int ZEBinarization_Rest(_BINARIZATION_PARAM* handle, const _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out,
                        int firstPlane, int lastPlane) {
  if (qvr::invalid(handle)) return 0;
  const int colours = handle->colourCount;
  // The methods key per-range state (serpentine counters, generators, the
  // two-level white) on the first plane of a range, so colour and white
  // must not share a call.
  if (firstPlane < colours && colours <= lastPlane) {
    // Example: with 6 colours, planes 0..6 go as 0..5 and then 6..6. If the first call fails, the
    // second is not made.
    if (const int rc = ZEBinarization(handle, in, out, firstPlane, colours - 1); rc < 0) return rc;
    return ZEBinarization(handle, in, out, colours, lastPlane);
  }
  return ZEBinarization(handle, in, out, firstPlane, lastPlane);
}

namespace qvr {

// Applies ZEBinarization's checks to each line. A failing line stops the scan with its code, but
// the lines kept before it are still prepared and the error is returned with them.
int prepareBandRange(_BINARIZATION_PARAM* handle, const BandLinePair* lines, int count, int first, int last,
                     int planesPerTask, BandRange& range) {
  range.handle = handle;
  range.first = first;
  range.last = last;
  // At least 1, so the task count below never divides by zero.
  range.planesPerTask = std::max(planesPerTask, 1);
  range.tasks = 0;
  range.lines.clear();
  // Sized for every line at once: a band whose first lines are blank must not
  // leave the next band to grow the lists.
  const int planeCount = std::max(last - first + 1, 0);
  range.lines.reserve(static_cast<size_t>(count));
  range.offsets.reserve(static_cast<size_t>(count) * static_cast<size_t>(planeCount));
  range.starts.reserve(static_cast<size_t>(count));
  int result = 0;
  for (int i = 0; i < count; ++i) {
    const _LINE_ORDERING_DATA* in = lines[i].in;
    _LINE_ORDERING_DATA* out = lines[i].out;
    if (!in) {
      if (out) ZESetNull_LineOrderingData(out, 1);
      continue;
    }
    if (out) {
      ZESetInvalid_LineOrderingData(out, ZEGetInvalid_LineOrderingData(in));
      ZESetNull_LineOrderingData(out, ZEGetNull_LineOrderingData(in));
    }
    if (ZEGetNull_LineOrderingData(in) || invalid(handle)) continue;
    if (!in->b16bit || !in->data16) {
      result = kNoSamples;
      break;
    }
    if (!out || !fits(*handle, *in, *out, first, last)) {
      result = kLineMismatch;
      break;
    }
    if (last < first) continue;
    range.lines.push_back(
        HalftoneLine{in->data16, out->byteData, static_cast<int>(in->size), static_cast<int>(out->size)});
  }
  // No line to write: tasks stays 0 and fresh is left as it was.
  if (range.lines.empty()) return result;
  handle->fresh.store(0, std::memory_order_relaxed);
  const int n = static_cast<int>(range.lines.size());
  const int planes = last - first + 1;
  const BINARIZATION_TYPE type = handle->type;
  // A BH4 colour/white range that crosses the colour boundary cannot use the file-method split and
  // runs as whole lines.
  const bool crossesWhite =
      type == BINARIZATION_BH4_COLOR_BH2_WHITE && first < handle->colourCount && last >= handle->colourCount;
  if (type == BINARIZATION_ED_EQUAL || type == BINARIZATION_ED_VARIABLE) {
    range.kind = BandRange::Kind::kErrdiff;
    range.offsets.resize(static_cast<size_t>(n) * static_cast<size_t>(planes));
    // The generator is advanced here, in line order, so the plane tasks that follow can run in any
    // order or on any threads.
    errdiffStartLines(static_cast<errdiff_st_tag*>(handle->halftoner), first, last, n, range.offsets.data());
  } else if ((type == BINARIZATION_BH2 || type == BINARIZATION_BH4 || type == BINARIZATION_BH4_COLOR_BH2_WHITE) &&
             !crossesWhite) {
    range.kind = BandRange::Kind::kFile;
    range.starts.resize(static_cast<size_t>(n));
    halftoneStartLines(handle->halftoner, first, range.lines.data(), n, range.starts.data());
  } else {
    // The random dither draws from the process's generator and the sampling
    // quantiser is quick: their lines run as one piece, in order.
    range.kind = BandRange::Kind::kLines;
    range.tasks = 1;
    return result;
  }
  // Ceiling division. Example: 7 planes at 2 per task give 4 tasks, covering planes 0-1, 2-3, 4-5
  // and 6.
  range.tasks = (planes + range.planesPerTask - 1) / range.planesPerTask;
  return result;
}

void runBandRangeTask(BandRange& range, int task) {
  const int n = static_cast<int>(range.lines.size());
  const HalftoneLine* lines = range.lines.data();
  _BINARIZATION_PARAM& h = *range.handle;
  if (range.kind == BandRange::Kind::kLines) {
    for (const HalftoneLine& line : range.lines) {
      // kLines has a single task and writes the whole range line by line, so task is ignored.
      writeMethod(h, line.in, line.out, line.width, line.outBytes, range.first, range.last);
    }
    return;
  }
  // Task k covers planesPerTask planes from first; to is capped at last, so the final task may
  // take fewer.
  const int from = range.first + task * range.planesPerTask;
  const int to = std::min(range.last, from + range.planesPerTask - 1);
  if (range.kind == BandRange::Kind::kErrdiff) {
    const ErrdiffWeights weights = h.type == BINARIZATION_ED_EQUAL ? ErrdiffWeights::Equal : ErrdiffWeights::Variable;
    auto* state = static_cast<errdiff_st_tag*>(h.halftoner);
    errdiffPlaneLines(weights, state, range.first, range.last, from, to, lines, n, range.offsets.data());
    return;
  }
  // The plane group runs with the start values prepareBandRange drew for the whole range.
  halftonePlaneLines(h.halftoner, halftoneFourLevel(h.halftoner, static_cast<int>(h.type), range.first), from, to,
                     lines, n, range.starts.data());
}

bool canJoinBandRanges(BandRange* const* ranges, int count) {
  // Joining needs at least two ranges and a kernel with a whole-row form.
  if (count < 2 || !errdiffRowKernel()) return false;
  int planes = 0;
  for (int g = 0; g < count; ++g) {
    const BandRange& r = *ranges[g];
    // Every range must be error diffusion with work to do, on one handle, over the same number of
    // lines, because the joined run uses the first range's lines for all of them.
    if (r.kind != BandRange::Kind::kErrdiff || r.tasks == 0 || r.handle != ranges[0]->handle ||
        r.lines.size() != ranges[0]->lines.size()) {
      return false;
    }
    planes += r.last - r.first + 1;
  }
  // One whole-row kernel call takes at most kErrdiffRowPlanes planes in total.
  return planes <= kErrdiffRowPlanes;
}

void runJoinedBandRanges(BandRange* const* ranges, int count) {
  ErrdiffRangeLines joined[kMaxPlanes];
  // Each range passes on its own offsets, drawn by its own generator in prepareBandRange.
  for (int g = 0; g < count; ++g) joined[g] = {ranges[g]->first, ranges[g]->last, ranges[g]->offsets.data()};
  const _BINARIZATION_PARAM& h = *ranges[0]->handle;
  const ErrdiffWeights weights = h.type == BINARIZATION_ED_EQUAL ? ErrdiffWeights::Equal : ErrdiffWeights::Variable;
  errdiffRowLines(weights, static_cast<errdiff_st_tag*>(h.halftoner), joined, count, ranges[0]->lines.data(),
                  static_cast<int>(ranges[0]->lines.size()));
}

}  // namespace qvr
