// Draws an image scaled into a page rectangle, one band of page lines at a
// time: stands in for the platform's 2-D drawing of an image file onto a
// page.
#pragma once

#include <cstdint>
#include <vector>

namespace qvr::platform {

class BandRasteriser {
 public:
  // image: width x height RGBA pixels, straight alpha, rows top-down, kept by
  // the caller while the rasteriser is used. The rectangle (left, top) to
  // (right, bottom) is in page pixels; pageWidth is the band's width.
  BandRasteriser(const uint8_t* image, uint32_t width, uint32_t height, int64_t left, int64_t top, int64_t right,
                 int64_t bottom, uint32_t pageWidth);

  // Fills band (pageWidth x lines RGBA pixels) with page lines firstLine to
  // firstLine + lines - 1: transparent outside the rectangle, the image
  // bilinearly sampled at pixel centres inside it. Output is straight alpha;
  // opaque pixels are the plain interpolation of their neighbours.
  void drawBand(int64_t firstLine, int lines, uint8_t* band);

 private:
  const uint8_t* mImage;
  uint32_t mWidth;
  uint32_t mHeight;
  int64_t mTop;
  int64_t mBottom;
  int64_t mRectHeight;
  uint32_t mPageWidth;
  int64_t mFirstColumn = 0;  // page columns drawn: [mFirstColumn, mEndColumn)
  int64_t mEndColumn = 0;
  uint32_t mSourceFirst = 0;  // source columns the drawn columns read
  uint32_t mSourceEnd = 0;
  std::vector<uint32_t> mColumn;  // per drawn column: left source column
  std::vector<float> mWeight;     // per drawn column: weight of the right source column
  std::vector<float> mRow;        // premultiplied row blended from two source rows
};

}  // namespace qvr::platform
