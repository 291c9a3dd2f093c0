// libFuzzer target: the readers of the driver folder's resource files. The
// first input byte picks the reader (byte % 9) and its parameters (byte / 9);
// the rest is the file. A table that opens is put to work on a row of
// colours, since its values drive the arithmetic of the stage it feeds.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/colour/calibration.h"
#include "pipeline/colour/colour_adjust.h"
#include "pipeline/colour/lut_rgb_to_ink.h"
#include "pipeline/colour/white_amount.h"
#include "pipeline/halftone/halftone_file_diffusion.h"
#include "pipeline/jobdata/line_sender.h"
#include "pipeline/options/resource_selection.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using qvr::fuzz::expectCode;

constexpr int kRow = 256;  // pixels put through an opened table

// A row of colours over the whole cube: greys, primaries and a spread.
const std::vector<uint8_t>& colourRow() {
  static const std::vector<uint8_t> row = [] {
    std::vector<uint8_t> rgb(3 * kRow);
    for (int x = 0; x < kRow; ++x) {
      rgb[3 * x] = static_cast<uint8_t>(x);
      rgb[3 * x + 1] = static_cast<uint8_t>(x * 37);
      rgb[3 * x + 2] = static_cast<uint8_t>(x < 16 ? x * 17 : 255 - x);
    }
    return rgb;
  }();
  return row;
}

// Planes of 16-bit samples for up to seven inks.
struct Planes {
  std::array<std::vector<uint16_t>, 7> samples;
  std::array<uint16_t*, 7> pointers{};
  explicit Planes(int width, uint16_t fill) {
    for (int p = 0; p < 7; ++p) {
      samples[p].assign(width, fill);
      pointers[p] = samples[p].data();
    }
  }
};

void lookupTable(const std::string& path, unsigned flags) {
  const bool special = flags & 1, white = flags & 2, whiteOnly = flags & 4;
  const int inks = 4 + (white ? 1 : 0) + (special ? 2 : 0);
  int32_t err = 1;
  ZE_LUT_PARAM* lut = OpenZELutParam_OutCMYKW(path.c_str(), special, white, whiteOnly, inks, &err);
  expectCode("OpenZELutParam_OutCMYKW", err, {0, -701, -703, -704});
  if (err != 0) return;
  Planes planes(kRow, 0);
  const int rc = white ? ZELutRGB8toCMYKW16(lut, colourRow().data(), planes.pointers.data(), kRow, 0)
                       : ZELutRGB8toCMYK16(lut, colourRow().data(), planes.pointers.data(), kRow, 0);
  expectCode("the lookup", rc, {0});
  for (const auto& plane : planes.samples)
    for (uint16_t v : plane)
      if (v > 4080) qvr::fuzz::fail("lookup value %u above 4080", v);
  CloseZELutParam(lut);
}

// The calibration reads the balance file of the driver folder as well: the
// project's own one, when the run was given it.
void calibration(const std::string& path, unsigned flags) {
  const int colours = 1 + static_cast<int>(flags % 6);
  const bool white = flags & 8;
  const int balance = static_cast<int>(flags % 11) - 5;
  int32_t err = 1;
  ZE_CALIBRATION_PARAM* cal =
      OpenZECalibration12Param(path.c_str(), colours, balance, -balance, balance, 0, 1, -1, white,
                               static_cast<int32_t>(flags % 41), 300, 0, flags & 16, flags & 4, &err, 1);
  expectCode("OpenZECalibration12Param", err, {0, -102, -103, -104});
  if (err != 0) return;
  Planes planes(kRow, 0);
  for (int x = 0; x < kRow; ++x)
    for (auto& plane : planes.samples) plane[x] = static_cast<uint16_t>(x * 16);
  const int rc = white ? ZECalibration12_16_W(cal, planes.pointers.data(), kRow, 0)
                       : ZECalibration12_16(cal, planes.pointers.data(), kRow, 0);
  expectCode("the calibration", rc, {0});
  CloseZECalibration12Param(cal);
}

void balance(const std::string& path) {
  double gammas[11];
  expectCode("readBalanceFile", qvr::readBalanceFile(path.c_str(), gammas), {0, -102, -104});
}

// The white table is found by name in the driver folder.
void whiteTable(const uint8_t* data, std::size_t size, unsigned flags) {
  const int highlight = 1 + static_cast<int>(flags % 13);
  const RESOLUTION resolution{(flags & 2) ? 3u : 1u, 1u};
  const bool eco = flags & 4;
  const std::string name = qvr::whiteAmountFileName(highlight, resolution.horizontal, eco);
  const std::string path = qvr::fuzz::writeInput(name, data, size);
  int32_t err = 1;
  ZE_W400_PARAM* table = OpenZEW400Param(kRow, 0, highlight, resolution, eco, &err);
  ::unlink(path.c_str());
  expectCode("OpenZEW400Param", err, {0, -553});
  if (err != 0) return;
  expectCode("ModifyZEW400ToWhiteEnhance", ModifyZEW400ToWhiteEnhance(table, static_cast<int>(flags % 7), 96), {0});
  Planes plane(kRow, 65280);
  expectCode("ZEW400", ZEW400(table, colourRow().data(), plane.pointers[0]), {0});
  CloseZEW400Param(table);
}

void autoSetting(const std::string& path) {
  qvr::AutoSettingFile file;
  expectCode("readAutoSettingFile", qvr::readAutoSettingFile(path.c_str(), &file), {0, -521, -522});
}

// A halftone parameter file drives the error-diffusion kernel: one line of
// every plane goes through it. The two-level open reads the file it is
// given, the four-level one its own file of the driver folder.
void halftoneFile(const uint8_t* data, std::size_t size, unsigned flags) {
  const bool fourLevel = flags & 1, hiRes = flags & 2, white = flags & 4;
  const char* name =
      fourLevel ? qvr::halftoneFileName(white ? kHalftoneHiResWhiteColour : kHalftoneHiResColour) : "halftone.zebh";
  const std::string path = qvr::fuzz::writeInput(name, data, size);
  const int colours = (flags & 8) ? 6 : 4;
  void* handle = fourLevel ? OpenErrdiff_BH13v4(1, path.c_str(), RESOLUTION{}, hiRes, white, kRow, colours)
                           : OpenErrdiff_BH13v2(1, path.c_str(), RESOLUTION{}, hiRes, white, kRow, colours);
  if (handle == nullptr) {
    ::unlink(path.c_str());
    return;
  }
  Planes in(2 * kRow, 0);
  for (int x = 0; x < 2 * kRow; ++x)
    for (auto& plane : in.samples) plane[x] = static_cast<uint16_t>(x * 255);
  std::array<std::vector<uint8_t>, 7> bytes;
  std::array<uint8_t*, 7> out{};
  for (int p = 0; p < 7; ++p) {
    bytes[p].assign(kRow, 0);
    out[p] = bytes[p].data();
  }
  for (int line = 0; line < 3; ++line) {
    const int rc = fourLevel
                       ? WriteErrdiff_From_BH13v4_InFF00(handle, in.pointers.data(), out.data(), kRow, kRow, 0, 6)
                       : WriteErrdiff_From_BH13v2_InFF00(handle, in.pointers.data(), out.data(), kRow, kRow, 0, 6);
    expectCode("the halftone kernel", rc, {0});
  }
  if (fourLevel) {
    CloseErrdiff_BH13v4(handle);
  } else {
    CloseErrdiff_BH13v2(handle);
  }
  ::unlink(path.c_str());
}

void finishingCurve(const std::string& path, unsigned flags) {
  int32_t curve[qvr::kCurvePoints] = {};
  expectCode("ReadZEFFile", ReadZEFFile(path.c_str(), static_cast<int>(flags % 5), curve),
             {0, qvr::kSenderCurveOpen, qvr::kSenderCurveMissing});
}

void contrastCurves(const std::string& path, unsigned flags) {
  int32_t err = 1;
  ZE_IMPROVE_COLOR_PARAM* handle = OpenZEImproveColorParam(path.c_str(), static_cast<int32_t>(flags % 41), &err);
  expectCode("OpenZEImproveColorParam", err, {0, -501, -502, -503});
  if (err == 0) CloseZEImproveColorParam(handle);
}

// The chroma curves are found by name in the driver folder.
void chromaCurves(const uint8_t* data, std::size_t size, unsigned flags) {
  const std::string path = qvr::fuzz::writeInput("QVR7m.zecp", data, size);
  uint16_t curve[256];
  expectCode("OpenZecpFile", OpenZecpFile(curve, static_cast<int32_t>(flags % 41)), {0, -712, -713, -714});
  ::unlink(path.c_str());
}

// The project's balance file, copied into the work folder once.
void installBalanceFile() {
  static const bool done = [] {
    const char* seedDriver = std::getenv("QVR7M_FUZZ_DRIVER");
    if (seedDriver == nullptr) return true;
    std::error_code ignored;
    std::filesystem::copy_file(std::string(seedDriver) + "/QVR7m.zecb", qvr::fuzz::workFolder() + "QVR7m.zecb",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  installBalanceFile();
  const qvr::fuzz::Selected in = qvr::fuzz::select(input, inputSize);
  const unsigned reader = in.selector % 9, flags = in.selector / 9;
  // Fixed-size tables (the largest under 100 KiB: 4913 nodes x 7 inks, the
  // white amount's resolved rows) well within a 16 MiB allowance, or what the
  // text lines hold.
  qvr::fuzz::AllocationWatch watch((std::size_t{1} << 24) + 4 * inputSize + 4096);
  switch (reader) {
    case 0:
      lookupTable(qvr::fuzz::writeInput("table.zel", in.data, in.size), flags);
      break;
    case 1:
      calibration(qvr::fuzz::writeInput("curves.zec", in.data, in.size), flags);
      break;
    case 2:
      balance(qvr::fuzz::writeInput("balance.zecb", in.data, in.size));
      break;
    case 3:
      whiteTable(in.data, in.size, flags);
      break;
    case 4:
      autoSetting(qvr::fuzz::writeInput("auto.zea", in.data, in.size));
      break;
    case 5:
      halftoneFile(in.data, in.size, flags);
      break;
    case 6:
      finishingCurve(qvr::fuzz::writeInput("curve.zef", in.data, in.size), flags);
      break;
    case 7:
      contrastCurves(qvr::fuzz::writeInput("contrast.zeia", in.data, in.size), flags);
      break;
    default:
      chromaCurves(in.data, in.size, flags);
      break;
  }
  return 0;
}
