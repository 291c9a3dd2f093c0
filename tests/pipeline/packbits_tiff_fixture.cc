#include "pipeline/packbits_tiff_fixture.h"

#include <tiffio.h>

namespace qvr::test {

// Decodes one PackBits payload of m bytes with libtiff's codec: a one-strip
// 8-bit TIFF whose strip is the payload as it stands.
std::vector<uint8_t> libtiffDecode(const std::string& dir, const std::vector<uint8_t>& coded, uint32_t m) {
  const std::string path = dir + "/strip.tif";
  TIFF* out = TIFFOpen(path.c_str(), "w");
  if (out == nullptr) return {};
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, m);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1u);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(coded.data()), static_cast<tmsize_t>(coded.size()));
  TIFFClose(out);
  TIFF* in = TIFFOpen(path.c_str(), "r");
  if (in == nullptr) return {};
  std::vector<uint8_t> decoded(m);
  const tmsize_t got = TIFFReadEncodedStrip(in, 0, decoded.data(), m);
  TIFFClose(in);
  if (got != static_cast<tmsize_t>(m)) return {};
  return decoded;
}

}  // namespace qvr::test
