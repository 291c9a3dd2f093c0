// qvr7m_jobinfo: what a job file holds, as the job-file reader sees it --
// its layers and settings -- and, optionally, a preview PNG of all layers
// together on a white garment.
//
//   qvr7m_jobinfo JOBFILE [PREVIEW.png]
//
// Exit status: 0, 1 for a bad command line, 2 when the job cannot be read
// or the preview cannot be written.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/jobfile/zep_file.h"
#include "pipeline/jobdata/preview_fit.h"

namespace {

const char* kindName(int info) {
  switch (info & 0x0F) {
    case 1:
      return "colour";
    case 2:
      return "white";
    case 3:
      return "white and colour";
    default:
      return "unknown";
  }
}

const char* resolutionName(int index) {
  static const char* const kNames[] = {"600 x 600 dpi", "1200 x 1200 dpi", "1200 x 900 dpi", "1200 x 600 dpi",
                                       "1200 x 1200 dpi high quality"};
  return index >= 0 && index < 5 ? kNames[index] : "unknown";
}

// Writes the picture of the reader's last ReShow as a PNG, top row first.
// Returns false when it cannot be encoded or written.
bool writePreview(const CZepFile& zep, const char* path) {
  const int width = zep.mRowWidth;
  const int height = zep.mRows;
  if (width <= 0 || height <= 0 || !zep.mPicture) return false;
  // The picture is blue, green, red, alpha, bottom row first; composite it
  // on white.
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = zep.mPicture + static_cast<std::size_t>(height - 1 - y) * width * 4;
    uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[2 - c] * in[3] + 255 * (255 - in[3])) / 255);
    }
  }
  std::vector<uint8_t> png;
  if (qvr::encodeRgbPng(rgb.data(), width, height, 6, &png) != 0) return false;
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s JOBFILE [PREVIEW.png]\n", argv[0]);
    return 1;
  }
  const char* path = argv[1];
  struct stat st;
  if (::stat(path, &st) != 0) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], path, std::strerror(errno));
    return 2;
  }
  CZepFile zep(path);
  char message[256] = {};
  uint32_t background = 0;
  const int rc = zep.LoadData(message, 0, &background, 0, 0, 0, 0);
  if (rc < 0) {
    std::fprintf(stderr, "%s: %s is not a readable job (code %d): %s\n", argv[0], path, rc, message);
    return 2;
  }

  std::printf("Job file     : %s\n", path);
  std::printf("Size         : %lld bytes, mode %04o\n", static_cast<long long>(st.st_size),
              static_cast<unsigned>(st.st_mode & 07777));
  std::printf("Job name     : %.128s\n", zep.mJobName);
  std::printf("Platen       : %.8s (%.0f x %.0f in)\n", zep.mPlatenName, zep.mPlatenWidth, zep.mPlatenHeight);
  std::printf("Resolution   : %s\n", resolutionName(zep.mResolutionIndex));
  std::printf("Copies       : %d\n", zep.mCopies);
  std::printf("Highlight    : %d, mask %d, choke %d, minimum white %d\n", zep.mHighlight, zep.mMask, zep.mChoke,
              zep.mMinimumWhite);
  std::printf("Colour       : saturation %d, brightness %d, contrast %d\n", zep.mSaturation, zep.mBrightness,
              zep.mContrast);
  std::printf("Print time   : %d.%02d\n", zep.GetPrintTime() / 100, zep.GetPrintTime() % 100);
  std::printf("Ink          : colour %u.%02u cc, white %u.%02u cc\n", zep.mColourInk / 100, zep.mColourInk % 100,
              zep.mWhiteInk / 100, zep.mWhiteInk % 100);
  const int entries = zep.GetLayerCount();
  std::printf("Layers       : %d\n", entries);
  for (int entry = 0; entry < entries; ++entry)
    std::printf("  layer %d    : %s\n", entry + 1, kindName(zep.GetLayerInfo(entry)));

  if (argc == 3) {
    // All layers together: the total entry follows the layers when there
    // are several.
    const int total = entries >= 2 ? entries : 0;
    if (!zep.ReShow(total, 0, 0, 0, 0x00FFFFFF) || !writePreview(zep, argv[2])) {
      std::fprintf(stderr, "%s: cannot write the preview %s\n", argv[0], argv[2]);
      return 2;
    }
    std::printf("Preview      : %s (%d x %d)\n", argv[2], zep.mRowWidth, zep.mRows);
  }
  return 0;
}
