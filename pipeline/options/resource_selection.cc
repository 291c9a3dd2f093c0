/*
 * Builds one job's resources from the output and print records. jobOf reduces the two records to a
 * few facts, and the name pickers choose the colour table, calibration, contrast and auto-setting
 * files from those facts. ZEAutoSetting joins each name to the driver folder, then writes the
 * halftoning method and three paths into output. Only after that does it read the auto-setting
 * file for the ink limit and black factor, so a failed read still leaves the paths and
 * binarization set.
 */
#include "pipeline/options/resource_selection.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pipeline/options/environment.h"
#include "pipeline/options/print_submode.h"
#include "platform/byte_order.h"

namespace qvr {
namespace {

constexpr char kAutoMagic[] = "Zentar AutoSetting File";  // compared with its zero byte
constexpr size_t kAutoBytes = 160;
constexpr uint32_t kAutoFormat = 5;
constexpr int kAutoUnreadable = -522;
constexpr int kAutoInvalid = -521;
constexpr size_t kPathBytes = 260;

// The job facts every choice below depends on.
struct Job {
  // Only horizontal code 3 counts as high resolution. vc is tested against 0 and 4 only by
  // calibrationName.
  bool hr;               // 1200 dpi across
  uint32_t vc;           // vertical resolution code
  bool white;            // white ink printed
  bool underColour;      // white layering 2: white under colour with black ink
  bool whiteOnlyTables;  // grey-LUT flag or white-only layering
  bool natural, nonbleed, film, sp, fl;
};

// film is true for any non-zero mediaKind. printInfo sets mediaKind to 0 only for garment jobs, so
// film means every non-garment job.
Job jobOf(const OUTPUT_INFO& output, const PRINT_INFO& print) {
  Job j{};
  j.hr = output.resolution.horizontal == 3;
  j.vc = output.resolution.vertical;
  j.white = output.white.whiteUsed != 0;
  j.underColour = output.white.whiteIn == WHITE_IN_UNDER_COLOR;
  j.whiteOnlyTables = output.greyLut != 0 || output.white.whiteIn == WHITE_IN_WHITE_ONLY;
  j.natural = output.naturalColor != 0;
  j.nonbleed = output.white.nonBleed != 0;
  j.film = print.mediaKind != 0;
  j.sp = IsSpecialPrintMode(print.subMode);
  j.fl = IsFluorPrintMode(print.subMode);
  return j;
}

// There are three families: white with no under-colour layering (CMY tables), white under colour
// (CMYK tables), and no white (CO tables). For example, a high-resolution, under-colour,
// special-colour, film, natural job gets "QVR7mN_HR_WSPCMYK_NATURAL_DTF.zel".
const char* lutName(const Job& j) {
  if (j.white && !j.underColour) {
    if (j.whiteOnlyTables) return j.hr ? "QVR7mN_HR_WCMY_OFF.zel" : "QVR7mN_WCMY_OFF.zel";
    if (j.hr && j.sp && !j.fl) {
      if (j.natural) return j.nonbleed ? "QVR7mN_HR_WSPCMY_NATURAL_NONBLEED.zel" : "QVR7mN_HR_WSPCMY_NATURAL.zel";
      return j.nonbleed ? "QVR7mN_HR_WSPCMY_NONBLEED.zel" : "QVR7mN_HR_WSPCMY.zel";
    }
    if (j.hr) return j.fl ? "QVR7mN_HR_WFLCMY.zel" : "QVR7mN_HR_WCMY.zel";
    return "QVR7mN_WCMY.zel";
  }
  if (j.white) {
    if (j.hr && j.sp && !j.fl) {
      // Film prints carry their own special-colour tables; they have no non-bleed form.
      if (j.film) return j.natural ? "QVR7mN_HR_WSPCMYK_NATURAL_DTF.zel" : "QVR7mN_HR_WSPCMYK_DTF.zel";
      if (j.natural) return j.nonbleed ? "QVR7mN_HR_WSPCMYK_NATURAL_NONBLEED.zel" : "QVR7mN_HR_WSPCMYK_NATURAL.zel";
      return j.nonbleed ? "QVR7mN_HR_WSPCMYK_NONBLEED.zel" : "QVR7mN_HR_WSPCMYK.zel";
    }
    if (j.hr) return j.fl ? "QVR7mN_HR_WFLCMYK.zel" : "QVR7mN_HR_WCMYK.zel";
    return "QVR7mN_WCMYK.zel";
  }
  if (j.hr && !j.fl) {
    if (j.sp) return j.natural ? "QVR7mN_HR_SPCO_NATURAL.zel" : "QVR7mN_HR_SPCO.zel";
    return "QVR7mN_HR_CO.zel";
  }
  // A high-resolution fluorescent job without white falls through to here, and gets the FLCO
  // table.
  return j.hr ? "QVR7mN_HR_FLCO.zel" : "QVR7mN_CO.zel";
}

// Picks by extra ink: fluorescent, special, plain.
const char* byInk(const Job& j, const char* fl, const char* sp, const char* plain) {
  return j.fl ? fl : j.sp ? sp : plain;
}

// Calibration also splits high-resolution jobs by vertical code. Resolution index 2 gives
// horizontal 3 and vertical 4, which picks the HR09 files. Vertical 3 picks the plain HR files.
const char* calibrationName(const Job& j) {
  if (!j.white) {
    if (!j.hr) return "QVR7mC_SP.zec";
    if (j.vc == 0) return byInk(j, "QVR7mC_HR06_FLSP.zec", "QVR7mC_HR06_SPSP.zec", "QVR7mC_HR06_SP.zec");
    if (j.vc == 4) return byInk(j, "QVR7mC_HR09_FLSP.zec", "QVR7mC_HR09_SPSP.zec", "QVR7mC_HR09_SP.zec");
    return byInk(j, "QVR7mC_HR_FLSP.zec", "QVR7mC_HR_SPSP.zec", "QVR7mC_HR_SP.zec");
  }
  if (!j.underColour) {
    if (j.whiteOnlyTables) return j.hr ? "QVR7mN_HR_WCMY_OFF.zec" : "QVR7mN_WCMY_OFF.zec";
    if (!j.hr) return "QVR7mN_WCMY.zec";
    if (j.vc == 0) return byInk(j, "QVR7mN_HR06_WFLCMY.zec", "QVR7mN_HR06_WSPCMY.zec", "QVR7mN_HR06_WCMY.zec");
    if (j.vc == 4) return byInk(j, "QVR7mN_HR09_WFLCMY.zec", "QVR7mN_HR09_WSPCMY.zec", "QVR7mN_HR09_WCMY.zec");
    return byInk(j, "QVR7mN_HR_WFLCMY.zec", "QVR7mN_HR_WSPCMY.zec", "QVR7mN_HR_WCMY.zec");
  }
  if (!j.hr) return "QVR7mN_WCMYK.zec";
  if (j.vc == 0) return byInk(j, "QVR7mN_HR06_WFLCMYK.zec", "QVR7mN_HR06_WSPCMYK.zec", "QVR7mN_HR06_WCMYK.zec");
  if (j.vc == 4) return byInk(j, "QVR7mN_HR09_WFLCMYK.zec", "QVR7mN_HR09_WSPCMYK.zec", "QVR7mN_HR09_WCMYK.zec");
  // Fluorescent is tested before film, so a fluorescent film job takes the non-film fluorescent
  // calibration.
  if (j.fl) return "QVR7mN_HR_WFLCMYK.zec";
  if (j.film) return j.sp ? "QVR7mN_HR_WSPCMYK_DTF.zec" : "QVR7mN_HR_WCMYK_DTF.zec";
  return j.sp ? "QVR7mN_HR_WSPCMYK.zec" : "QVR7mN_HR_WCMYK.zec";
}

// The auto-setting file depends only on horizontal resolution, white use and under-colour
// layering.
const char* autoSettingName(const Job& j) {
  if (!j.hr) return "QVR7m.zea";
  if (!j.white) return "QVR7m_HR.zea";
  return j.underColour ? "QVR7m_HR_WCMYK.zea" : "QVR7m_HR_W.zea";
}

// Returns false when folder + name does not fit a 260-byte path field; a cut
// path would quietly name another file.
bool joinPath(char (&out)[kPathBytes], const char* folder, const char* name) {
  // snprintf returns the length the full text would have had. For example, a 250-byte folder and a
  // 15-byte name give 265, which is not below 260, so the join fails.
  const int n = std::snprintf(out, kPathBytes, "%s%s", folder, name);
  return n >= 0 && static_cast<size_t>(n) < kPathBytes;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

ResourceNames selectResourceNames(const OUTPUT_INFO& output, const PRINT_INFO& print) {
  const Job j = jobOf(output, print);
  return {lutName(j), calibrationName(j), "QVR7mN.zeia", autoSettingName(j)};
}

// Only the first 160 bytes are read. The format word sits at 32, the ink limits at 108 and 112,
// and the fixed black factor at 116. The ten black factors fill 120 up to 160 exactly, and each
// float is the bit pattern of a little-endian word.
int readAutoSettingFile(const char* path, AutoSettingFile* file) {
  if (!path || !file) return kAutoUnreadable;
  // The deleter closes the file on every return path once fopen has succeeded.
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path, "rb"));
  if (!f) return kAutoUnreadable;
  uint8_t data[kAutoBytes];
  const size_t got = std::fread(data, 1, kAutoBytes, f.get());
  if (got < kAutoBytes || std::memcmp(data, kAutoMagic, sizeof kAutoMagic) != 0 || load_le32(data + 32) != kAutoFormat)
    return kAutoInvalid;
  file->inkLimit = load_le32(data + 108);
  file->fixedInkLimit = load_le32(data + 112);
  file->fixedBlackFactor = std::bit_cast<float>(load_le32(data + 116));
  for (int i = 0; i < 10; ++i) file->blackFactors[i] = std::bit_cast<float>(load_le32(data + 120 + 4 * i));
  return 0;
}

}  // namespace qvr

int ZEAutoSetting(OUTPUT_INFO* output, PRINT_INFO* print) {
  if (!output || !print) return qvr::kAutoInvalid;
  // When the auto-setting flag is clear, output is left untouched and the call still succeeds.
  if (!output->autoSetting) return 0;
  const qvr::ResourceNames names = qvr::selectResourceNames(*output, *print);
  char folder[qvr::kPathBytes] = {};
  ZEGetDriverPath(folder);
  char lut[qvr::kPathBytes], calibration[qvr::kPathBytes], contrast[qvr::kPathBytes], autoFile[qvr::kPathBytes];
  if (!qvr::joinPath(lut, folder, names.lut) || !qvr::joinPath(calibration, folder, names.calibration) ||
      !qvr::joinPath(contrast, folder, names.contrast) || !qvr::joinPath(autoFile, folder, names.autoSetting))
    return qvr::kAutoUnreadable;

  // Non-garment media get the BH4/BH2 binarization and garments get the variable error diffusion.
  output->binarization = print->mediaKind != 0 ? BINARIZATION_BH4_COLOR_BH2_WHITE : BINARIZATION_ED_VARIABLE;
  output->reserved972 = 0;
  std::memcpy(output->contrastPath, contrast, sizeof contrast);
  std::memcpy(output->lutPath, lut, sizeof lut);
  std::memcpy(output->calibrationPath, calibration, sizeof calibration);

  qvr::AutoSettingFile file{};
  if (const int rc = qvr::readAutoSettingFile(autoFile, &file); rc != 0) return rc;
  // A fixed ink limit ignores the job's ink reduction completely.
  if (output->fixedInkLimit == 1) {
    output->inkLimit = static_cast<int32_t>(file.fixedInkLimit);
    output->blackFactor = file.fixedBlackFactor;
    return 0;
  }
  // An ink reduction past 10 (no ink volume below 0 exists) is taken as 10
  // rather than turned into a negative limit.
  const int64_t v = output->inkReduction > 10 ? 10 : output->inkReduction;
  // The limit is scaled by the volume left, using 64-bit arithmetic and truncating. For example,
  // reduction 3 (ink volume 7) with a file limit of 185 gives 7 × 185 / 10 = 129.
  output->inkLimit = static_cast<int32_t>((10 - v) * static_cast<int64_t>(file.inkLimit) / 10);
  // Reduction 10 (ink volume 0) gives limit 0. In that case the black factor keeps its earlier
  // value, because the table has only entries 0 to 9.
  if (v <= 9) output->blackFactor = file.blackFactors[v];
  return 0;
}
