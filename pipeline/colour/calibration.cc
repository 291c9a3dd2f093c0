/*
 * Turns a calibration file and a balance file into per-plane 4081-entry tables, and applies them
 * in place to 12-bit pixel rows. OpenZECalibration12Param reads the colour curves, and when asked
 * five white curves, into 256-point curves in plane order. It bends each colour curve by the gamma
 * that its balance step picks from the balance file, then expands every curve into a table. For
 * white it blends the two curves around the mask percent and builds a floored table and a plain
 * one. After open the handle is only read: the mapping calls look up each sample, and the getters
 * hand out the white tables until the handle is closed.
 */
#include "pipeline/colour/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pipeline/colour/colour_handles.h"
#include "platform/byte_order.h"
#include "platform/folders.h"

namespace qvr {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Curves start right after this fixed header; only the magic and the words at offsets 32 and 36
// are checked.
constexpr int kHeaderBytes = 116;
// Compared with its terminating zero included, so the first 24 header bytes must match exactly.
constexpr char kCalMagic[24] = "Zentar Calibration File";

// File order of the colour curves to their planes: cyan, magenta, yellow,
// black, special 1, special 2.
constexpr int kFileToPlane[6] = {2, 3, 1, 0, 4, 5};

// Accepts magnitudes from 0.1 to 10 of either sign; the caller checks the sign separately.
bool gammaInRange(double v) {
  const double m = std::fabs(v);
  return m >= 0.1 && m <= 10;
}

// Maps one plane's samples in place; samples above 4080 are read as 4080 so
// that a stray value can never index past the table.
inline void mapPlane(const CalTable& table, uint16_t* p, int32_t width) {
  const uint16_t* t = table.data();
  for (int32_t x = 0; x < width; ++x) p[x] = t[std::min<uint16_t>(p[x], 4080)];
}

}  // namespace

CalTable expandCurve(const CalCurve& s) {
  CalTable t{};
  // Entry c blends point c/16 with the next one by c's low four bits. Example: c = 4079 gives i =
  // 254 and f = 15, so the entry is (s[254] + 15 s[255]) / 16. The sum is at most 16 x 65535,
  // which fits in int.
  for (int c = 0; c < 4080; ++c) {
    const int i = c >> 4, f = c & 15;
    t[c] = static_cast<uint16_t>((s[i] * (16 - f) + s[i + 1] * f) >> 4);
  }
  // Entry 4080 is the only one with i = 255, which has no next point, so it is set directly.
  t[4080] = s[255];
  return t;
}

void balanceCurve(CalCurve& curve, double g) {
  if (g == 1.0) return;
  const double e = 1.0 / g;
  CalCurve tmp{};
  tmp[0] = curve[0];
  tmp[255] = curve[255];
  // Example: g = 2 gives e = 0.5, and k = 64 reads 255 x sqrt(64/255) = 127.7, truncated to 127,
  // so tmp[64] = curve[127]. The end points 0 and 255 are copied so the curve keeps its range.
  for (int k = 1; k < 255; ++k) {
    const int at = static_cast<int>(255 * std::pow(k / 255.0, e));
    tmp[k] = curve[std::clamp(at, 0, 255)];
  }
  // Each inner point becomes the mean of its two resampled neighbours, not of itself; reading from
  // tmp keeps an updated point from feeding the next one.
  for (int k = 1; k < 255; ++k) curve[k] = static_cast<uint16_t>((tmp[k - 1] + tmp[k + 1]) >> 1);
}

void rescaleTable(CalTable& t) {
  // Example: with t[4064] = 60000, an entry of 30000 becomes 30000 x 65280 / 60000 = 32640. The
  // product is at most 65535 x 65280, which fits in 32 bits.
  const uint32_t d = t[4064];
  if (d == 0) return;
  for (int i = 0; i < 4064; ++i) t[i] = static_cast<uint16_t>(std::min<uint32_t>(t[i] * 65280u / d, 65535u));
  // Entries 4064 to 4079 all become full ink; entry 4080 is left as it was.
  for (int i = 4064; i < 4080; ++i) t[i] = 65280;
}

int32_t readBalanceFile(const char* path, double gammas[11]) {
  File f{std::fopen(path, "r")};
  if (!f) return -102;
  char line[32];
  // Exactly 11 lines are read, one per step from -5 to +5. Each needs a comma, a first number, one
  // separator character and a second number; only the first number is kept.
  for (int step = 0; step < 11; ++step) {
    if (!std::fgets(line, sizeof line, f.get())) return -104;
    const char* comma = std::strchr(line, ',');
    if (!comma) return -104;
    char* end = nullptr;
    const double g = std::strtod(comma + 1, &end);
    // A line that ends right after the first number is refused, since the second number is read
    // one character further on.
    if (end == comma + 1 || *end == '\0') return -104;
    const char* second = end + 1;  // one separator character
    char* end2 = nullptr;
    const double h = std::strtod(second, &end2);
    if (end2 == second) return -104;
    // A negative gamma passes the magnitude test but would index past the
    // curve: refused like an out-of-range value.
    if (!gammaInRange(g) || !gammaInRange(h) || g < 0) return -104;
    // Step s lands at index s, so balance -5 reads gammas[0] and +5 reads gammas[10].
    gammas[step] = g;
  }
  return 0;
}

}  // namespace qvr

namespace {

// Reads the calibration file's curves into their slots: colour curves by
// plane, the five white curves W0 to W40 after them. Returns 0 or the code.
int32_t readCalibrationFile(const char* path, int colourCount, bool white, qvr::CalCurve* colour,
                            qvr::CalCurve* whiteCurves) {
  using namespace qvr;
  // A null path fails like an unopenable one, with -102.
  File f{path ? std::fopen(path, "rb") : nullptr};
  if (!f) return -102;
  uint8_t header[kHeaderBytes];
  // Offset 32 must hold 10 when white curves are wanted and 6 otherwise; offset 36 must hold 16.
  if (std::fread(header, 1, sizeof header, f.get()) != sizeof header ||
      std::memcmp(header, kCalMagic, sizeof kCalMagic) != 0 || load_le32(header + 32) != (white ? 10u : 6u) ||
      load_le32(header + 36) != 16) {
    return -103;
  }
  // Curves follow the header back to back at 512 bytes each; the white curves are read straight
  // after the first colourCount curves.
  const int n = colourCount + (white ? 5 : 0);
  uint8_t raw[512];
  for (int c = 0; c < n; ++c) {
    if (std::fread(raw, 1, sizeof raw, f.get()) != sizeof raw) return -104;
    // Example: the first file curve (cyan) lands in colour[2], and the fourth (black) lands in
    // colour[0].
    CalCurve& dst = c < colourCount ? colour[kFileToPlane[c]] : whiteCurves[c - colourCount];
    for (int i = 0; i < 256; ++i) dst[i] = load_le16(raw + 2 * i);
  }
  return 0;
}

// White curve for mask percent m (0 to 40) between its two neighbouring curves.
qvr::CalCurve whiteCurveFor(const qvr::CalCurve w[5], int m) {
  // q picks the pair W(10q) and W(10q + 10), and the two weights always sum to 10. Example: m = 25
  // gives q = 2 with weights 5 and 5, the mean of W20 and W30; m = 0 gives W0 alone.
  const int q = m <= 10 ? 0 : m <= 20 ? 1 : m <= 30 ? 2 : 3;
  qvr::CalCurve out{};
  for (int i = 0; i < 256; ++i) {
    out[i] = static_cast<uint16_t>((w[q][i] * (10 * (q + 1) - m) + w[q + 1][i] * (m - 10 * q)) / 10);
  }
  return out;
}

int32_t openCalibration(ZE_CALIBRATION_PARAM& h, const char* path, int32_t colourCount, const int32_t balance[6],
                        bool white, int32_t maskPercent, uint16_t minWhite, bool materialBlack, bool plainWhite,
                        bool rescale) {
  using namespace qvr;
  // Counts outside 1 to 6 are refused before any file is opened.
  if (colourCount < 1 || colourCount > 6) return -103;
  h.colourCount = colourCount;
  CalCurve colour[6]{};
  CalCurve whiteCurves[5]{};
  if (const int32_t code = readCalibrationFile(path, colourCount, white, colour, whiteCurves); code != 0) return code;

  // The balance file comes from the driver folder, not from the path argument, and is read again
  // on every open.
  const std::string balancePath = platform::driverFolder() + "QVR7m.zecb";
  double gammas[11];
  if (const int32_t code = readBalanceFile(balancePath.c_str(), gammas); code != 0) return code;
  for (int p = 0; p < colourCount; ++p) {
    // The option check keeps balances within -5 .. +5; anything else
    // addresses no line of the balance file and leaves the curve alone.
    if (balance[p] >= -5 && balance[p] <= 5) balanceCurve(colour[p], gammas[balance[p] + 5]);
    h.colour[p] = expandCurve(colour[p]);
  }
  // Without white, both white tables stay zero-filled.
  if (!white) return 0;

  const CalCurve w = whiteCurveFor(whiteCurves, std::clamp(maskPercent, 0, 40));
  h.white = expandCurve(w);
  h.plainWhite = h.white;
  // On the material-black path neither table gets the minimum white, and only white is rescaled.
  if (materialBlack) {
    if (rescale) rescaleTable(h.white);
    return 0;
  }
  if (!plainWhite) {
    // Each entry is floored at minWhite; entry 4080 is floored from the curve's last point, the
    // same value expandCurve put there.
    for (int i = 0; i < 4080; ++i) h.white[i] = std::max(h.white[i], minWhite);
    h.white[4080] = std::max(w[255], minWhite);
  }
  // Rescaling comes after the floor, so the floor is stretched along with the rest of the table.
  if (rescale) {
    rescaleTable(h.white);
    rescaleTable(h.plainWhite);
  }
  return 0;
}

}  // namespace

extern "C" {

ZE_CALIBRATION_PARAM* OpenZECalibration12Param(const char* path, int32_t colourCount, int32_t cyan, int32_t magenta,
                                               int32_t yellow, int32_t black, int32_t special1, int32_t special2,
                                               int8_t white, int32_t maskPercent, uint16_t minWhite,
                                               int32_t /*whiteLevel*/, int8_t materialBlack, int8_t plainWhite,
                                               int32_t* err, int8_t rescale) {
  int32_t code = 0;
  ZE_CALIBRATION_PARAM* handle = nullptr;
  // make_unique and the path string can throw; any exception reports -102. On failure the
  // unique_ptr frees the half-built handle.
  try {
    auto h = std::make_unique<ZE_CALIBRATION_PARAM>();
    // Reordered to plane order K, Y, C, M, S1, S2 so that balance[p] goes with colour[p].
    const int32_t balance[6] = {black, yellow, cyan, magenta, special1, special2};
    code = openCalibration(*h, path, colourCount, balance, white != 0, maskPercent, minWhite, materialBlack != 0,
                           plainWhite != 0, rescale != 0);
    if (code == 0) handle = h.release();
  } catch (...) {
    code = -102;
  }
  if (err) *err = code;
  // Failure returns failedHandle rather than null, so callers tell failure by *err or by comparing
  // against that value.
  return code == 0 ? handle : qvr::failedHandle<ZE_CALIBRATION_PARAM>();
}

int32_t CloseZECalibration12Param(ZE_CALIBRATION_PARAM* handle) {
  if (!qvr::liveHandle(handle)) return -100;
  delete handle;
  return 0;
}

int32_t ZECalibration12_16(ZE_CALIBRATION_PARAM* handle, uint16_t** planes, int32_t width, int32_t x0) {
  if (!qvr::liveHandle(handle)) return -101;
  // A zero or negative width returns 0 before any plane is touched.
  if (width <= 0) return 0;
  // planes must hold colourCount rows in plane order; each row is mapped from column x0 on.
  for (int p = 0; p < handle->colourCount; ++p) qvr::mapPlane(handle->colour[p], planes[p] + x0, width);
  return 0;
}

int32_t ZECalibration12_16_W(ZE_CALIBRATION_PARAM* handle, uint16_t** planes, int32_t width, int32_t x0) {
  if (!qvr::liveHandle(handle)) return -106;
  if (width <= 0) return 0;
  for (int p = 0; p < handle->colourCount; ++p) qvr::mapPlane(handle->colour[p], planes[p] + x0, width);
  // The white plane is the row right after the colour planes, and it is mapped through the floored
  // white table.
  qvr::mapPlane(handle->white, planes[handle->colourCount] + x0, width);
  return 0;
}

const uint16_t* ZEGetForTransTable(ZE_CALIBRATION_PARAM* handle) {
  // The table stays owned by the handle and is valid until CloseZECalibration12Param.
  return qvr::liveHandle(handle) ? handle->plainWhite.data() : nullptr;
}

const uint16_t* ZEGetForNoTransTable(ZE_CALIBRATION_PARAM* handle) {
  return qvr::liveHandle(handle) ? handle->white.data() : nullptr;
}

}  // extern "C"
