// Writes the seed corpus of a fuzz target from the project's own writers:
//   fuzz_seeds raster|spool|trans <folder>
// libcups for raster streams, the printer handle's spool writer for spool
// image files, the trans-file writer for trans files. Seeds of targets that
// pick their reader by a first byte carry that byte.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/printing/spool_file.h"
#include "pipeline/colour/trans_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The file is always closed, even after a short write, and a failed close also counts as failure;
// an empty vector skips fwrite and leaves an empty file.
bool writeFile(const fs::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A pattern of pixels that neither compresses to nothing nor is all noise.
uint8_t patternByte(std::size_t i, int seed) {
  // The cast wraps the sum modulo 256; for example i = 14, seed 1 gives 2*13 + 2*85 + 29 = 225.
  return static_cast<uint8_t>((i / 7) * 13 + (i % 3) * 85 + seed * 29);
}

// --- raster streams --------------------------------------------------------

struct RasterPage {
  // Sizes in pixels; bitsPerColor is 8 or 16 in the seeds below.
  unsigned width, height;
  unsigned bitsPerColor = 8;
  bool floats = false;  // the version 2 page size and box
};

// Writes each page's header and then its rows, and stops at the first failed call. seed grows per
// page so that pages differ.
bool writeRaster(const fs::path& path, cups_mode_t mode, const std::vector<RasterPage>& pages) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  cups_raster_t* raster = cupsRasterOpen(fd, mode);
  bool ok = raster != nullptr;
  int seed = 0;
  for (const RasterPage& page : pages) {
    if (!ok) break;
    cups_page_header2_t h;
    // Zeroing leaves every header field not set below at 0.
    std::memset(&h, 0, sizeof h);
    h.HWResolution[0] = h.HWResolution[1] = 600;
    h.cupsWidth = page.width;
    h.cupsHeight = page.height;
    h.cupsBitsPerColor = page.bitsPerColor;
    h.cupsBitsPerPixel = 3 * page.bitsPerColor;
    // Three chunked colours per pixel: width 40 at 8 bits gives 120 bytes, and width 10 at 16 bits
    // gives 60.
    h.cupsBytesPerLine = 3 * page.width * page.bitsPerColor / 8;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = CUPS_CSPACE_SRGB;
    h.cupsNumColors = 3;
    // Pixels at 600 dpi become points with integer division: 40 x 12 gives 4 x 21, and the box top
    // is then 16.
    h.PageSize[0] = page.width * 72 / 600;
    h.PageSize[1] = page.height * 72 / 600 + 20;
    h.ImagingBoundingBox[0] = 3;
    h.ImagingBoundingBox[3] = h.PageSize[1] - 5;
    // Version 2 sizes hold fractions, half a point taller than the integer page.
    if (page.floats) {
      h.cupsPageSize[0] = static_cast<float>(h.PageSize[0]);
      h.cupsPageSize[1] = static_cast<float>(h.PageSize[1]) + 0.5f;
      h.cupsImagingBBox[0] = 2.5f;
      h.cupsImagingBBox[3] = h.cupsPageSize[1] - 4.25f;
    }
    ok = cupsRasterWriteHeader2(raster, &h) != 0;
    Bytes line(h.cupsBytesPerLine);
    for (unsigned y = 0; ok && y < page.height; ++y) {
      // Every fifth row (y % 5 == 0) is solid 0xFF. The other rows shift the pattern by y so that
      // consecutive rows differ.
      for (std::size_t i = 0; i < line.size(); ++i) line[i] = y % 5 == 0 ? 0xFF : patternByte(i + y, seed);
      ok = cupsRasterWritePixels(raster, line.data(), h.cupsBytesPerLine) == h.cupsBytesPerLine;
    }
    ++seed;
  }
  // The raster is closed before its descriptor. The descriptor is closed even when cupsRasterOpen
  // failed.
  if (raster != nullptr) cupsRasterClose(raster);
  return ::close(fd) == 0 && ok;
}

// && stops at the first seed that fails, so later files are not written.
bool rasterSeeds(const fs::path& out) {
  return writeRaster(out / "one_page.ras", CUPS_RASTER_WRITE_COMPRESSED, {{40, 12}}) &&
         writeRaster(out / "two_bands.ras", CUPS_RASTER_WRITE_COMPRESSED, {{24, 610, 8, true}}) &&
         writeRaster(out / "pages.ras", CUPS_RASTER_WRITE_COMPRESSED, {{30, 5}, {60, 4, 8, true}, {16, 3}}) &&
         writeRaster(out / "plain.ras", CUPS_RASTER_WRITE, {{20, 6}}) &&
         writeRaster(out / "pwg.ras", CUPS_RASTER_WRITE_PWG, {{20, 6}}) &&
         writeRaster(out / "sixteen_bits.ras", CUPS_RASTER_WRITE_COMPRESSED, {{10, 4, 16}});
}

// --- spool image files -----------------------------------------------------

// Writes a spool file through the printer handle's writer in a scratch
// folder and moves it into the corpus.
bool writeSpool(const fs::path& out, const char* name, const std::function<bool(int)>& records) {
  // The scratch subfolder holds only this file and is removed whatever happens.
  const fs::path scratch = out / "scratch/";
  fs::create_directories(scratch);
  qvr::NumberedFile file = qvr::createSpoolFile(scratch.string(), 1);
  if (file.fd < 0) return false;
  const bool ok = records(file.fd);
  ::close(file.fd);
  std::error_code error;
  // The error_code overload reports a failed rename instead of throwing.
  fs::rename(file.path, out / name, error);
  fs::remove_all(scratch);
  return ok && !error;
}

constexpr uint32_t kSpoolWidth = 16;  // the spool target's page width

bool spoolRecord(int fd, uint32_t lines, int32_t firstLine, int seed) {
  // width times lines times kSpoolBytesPerPixel bytes, all filled with the pattern.
  Bytes pixels(std::size_t{kSpoolWidth} * lines * qvr::kSpoolBytesPerPixel);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = patternByte(i, seed);
  return qvr::appendSpoolRecord(fd, kSpoolWidth, lines, firstLine, pixels.data());
}

bool spoolSeeds(const fs::path& out) {
  return writeSpool(out, "one_record.spool",
                    [](int fd) { return spoolRecord(fd, 3, 0, 0) && qvr::appendSpoolEnd(fd); }) &&
         writeSpool(out, "records.spool",
                    [](int fd) {
                      return spoolRecord(fd, 2, 5, 1) && spoolRecord(fd, 601, 10, 2) && spoolRecord(fd, 1, 1499, 3) &&
                             qvr::appendSpoolEnd(fd);
                    }) &&
         writeSpool(out, "no_end_marker.spool", [](int fd) { return spoolRecord(fd, 4, 7, 4); }) &&
         writeSpool(out, "empty_job.spool", [](int fd) { return qvr::appendSpoolEnd(fd); });
}

// --- trans files -----------------------------------------------------------

int collect(const uint8_t* data, int length, void* user, int8_t pad, int, int8_t) {
  // user is the Bytes vector handed to openTransWriter.
  auto* bytes = static_cast<Bytes*>(user);
  bytes->insert(bytes->end(), data, data + length);
  // When pad is set, the size rounds up to a multiple of 4 with zeros: 13 becomes 16, and 16 stays
  // 16.
  if (pad) bytes->resize((bytes->size() + 3) & ~std::size_t{3}, 0);
  return 0;
}

// A trans file of rows x width pixels: white margins, flat runs (PackBits
// coded) and busy stretches (stored raw); the layout header of a trans-mode-1
// page end after the rows when asked.
bool writeTrans(const fs::path& path, uint8_t selector, int width, int rows, bool layoutEnd) {
  // The selector byte comes first, ahead of everything the writer emits.
  Bytes bytes = {selector};
  static int mainWriter;
  int err = 0;
  qvr::TransWriter* writer = qvr::openTransWriter(&mainWriter, {&collect, &bytes}, width, 1, 3, &err);
  // Only err is checked; the writer pointer is not.
  if (err != 0) return false;
  // The image starts all white. Rows with y % 4 == 3 are skipped below and stay white.
  Bytes rgb(std::size_t{3} * width * rows, 0xFF);
  for (int y = 0; y < rows; ++y) {
    if (y % 4 == 3) continue;  // blank rows are not stored
    // Columns run from width/8 to width - width/6: for width 64 that is 8 to 53. The left half is
    // flat per row, the right half busy.
    for (int x = width / 8; x < width - width / 6; ++x) {
      uint8_t* px = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
      const uint8_t v = x < width / 2 ? static_cast<uint8_t>(40 + y) : patternByte(x, y);
      px[0] = v;
      px[1] = static_cast<uint8_t>(v / 2);
      px[2] = static_cast<uint8_t>(255 - v);
    }
  }
  const bool ok = qvr::writeTransRows(writer, rgb.data(), width, rows, std::size_t{3} * width, 3, 2) == 0;
  // The writer is closed even when writing the rows failed.
  qvr::closeTransWriter(writer);
  // The header is appended after the close, so it follows all data the writer emitted.
  if (layoutEnd) {
    const uint8_t header[8] = {'#', '#', 0x00, 0x54, 0, 0, 0, 0};
    bytes.insert(bytes.end(), header, header + sizeof header);
  }
  return ok && writeFile(path, bytes);
}

bool transSeeds(const fs::path& out) {
  return writeTrans(out / "small.trans", 0x02, 64, 12, false) &&
         writeTrans(out / "layout_end.trans", 0x05, 300, 9, true) &&
         writeTrans(out / "one_row.trans", 0x00, 7, 1, false);
}

}  // namespace

// Exits with 2 on a bad command line or unknown kind, 1 when writing fails, and 0 on success.
int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s raster|spool|trans <folder>\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const fs::path out = argv[2];
  // This overload throws if the folder cannot be made.
  fs::create_directories(out);
  bool ok = false;
  if (kind == "raster") {
    ok = rasterSeeds(out);
  } else if (kind == "spool") {
    ok = spoolSeeds(out);
  } else if (kind == "trans") {
    ok = transSeeds(out);
  } else {
    std::fprintf(stderr, "fuzz_seeds: unknown kind %s\n", kind.c_str());
    return 2;
  }
  if (!ok) std::fprintf(stderr, "fuzz_seeds: cannot write the %s seeds into %s\n", kind.c_str(), out.c_str());
  return ok ? 0 : 1;
}
