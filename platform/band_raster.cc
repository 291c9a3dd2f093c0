// Separable bilinear drawing of an image into page bands. Interpolation runs
// on premultiplied samples, so transparent pixels lend no colour to their
// neighbours, and the result goes back to straight alpha.
#include "platform/band_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qvr::platform {
namespace {

// Source position of a destination pixel centre, clamped to the image.
double sourceAt(int64_t index, int64_t destination, uint32_t source) {
  // Maps the centre of destination pixel index into source coordinates, clamped to the first and
  // last sample: with destination 4 and source 2, index 0 gives 0.5 * 2 / 4 - 0.5 = -0.25, clamped
  // to 0, and index 3 gives 1.25, clamped to 1.
  const double s = (static_cast<double>(index) + 0.5) * source / static_cast<double>(destination) - 0.5;
  return std::clamp(s, 0.0, static_cast<double>(source - 1));
}

}  // namespace

BandRasteriser::BandRasteriser(const uint8_t* image, uint32_t width, uint32_t height, int64_t left, int64_t top,
                               int64_t right, int64_t bottom, uint32_t pageWidth)
    : mImage(image),
      mWidth(width),
      mHeight(height),
      mTop(top),
      mBottom(bottom),
      mRectHeight(bottom - top),
      mPageWidth(pageWidth) {
  // An empty image or rectangle leaves mColumn empty, so drawBand only clears the band.
  if (image == nullptr || width == 0 || height == 0 || right <= left || bottom <= top) return;
  // Only the part of the rectangle on the page is drawn, but columns are sampled relative to left,
  // so a rectangle hanging off the page keeps its scale.
  mFirstColumn = std::max<int64_t>(left, 0);
  mEndColumn = std::min<int64_t>(right, pageWidth);
  if (mEndColumn <= mFirstColumn) return;
  const int64_t rectWidth = right - left;
  const std::size_t n = static_cast<std::size_t>(mEndColumn - mFirstColumn);
  mColumn.resize(n);
  mWeight.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double s = sourceAt(mFirstColumn + static_cast<int64_t>(i) - left, rectWidth, width);
    // Since s is clamped to width - 1, c is its floor and the weight lies in [0, 1), reaching 0 at
    // the last source column.
    const uint32_t c = std::min(static_cast<uint32_t>(s), width - 1);
    mColumn[i] = c;
    mWeight[i] = static_cast<float>(s - c);
  }
  mSourceFirst = mColumn.front();
  // The columns ascend with i, so the drawn columns read from the first left column up to the
  // right neighbour of the last one, capped at width.
  mSourceEnd = std::min(mColumn.back() + 2, width);
  // One spare pixel, so the copy of the last column at mSourceEnd, at most width, stays inside the
  // row.
  mRow.resize(static_cast<std::size_t>(width + 1) * 4);
}

void BandRasteriser::drawBand(int64_t firstLine, int lines, uint8_t* band) {
  if (band == nullptr || lines <= 0) return;
  // Clears the whole band first: pixels outside the rectangle, and those skipped below, stay
  // transparent zero.
  std::memset(band, 0, static_cast<std::size_t>(mPageWidth) * static_cast<std::size_t>(lines) * 4);
  if (mColumn.empty()) return;
  const int64_t from = std::max(firstLine, mTop);
  const int64_t to = std::min(firstLine + lines, mBottom);
  const std::size_t stride = static_cast<std::size_t>(mWidth) * 4;
  float* row = mRow.data();
  for (int64_t y = from; y < to; ++y) {
    const double s = sourceAt(y - mTop, mRectHeight, mHeight);
    const uint32_t r0 = std::min(static_cast<uint32_t>(s), mHeight - 1);
    const uint32_t r1 = std::min(r0 + 1, mHeight - 1);
    const float b = static_cast<float>(s - r0);
    const float a = 1.0f - b;
    const uint8_t* p0 = mImage + r0 * stride;
    const uint8_t* p1 = mImage + r1 * stride;
    // Vertical pass over the source columns this rectangle reads.
    for (uint32_t c = mSourceFirst; c < mSourceEnd; ++c) {
      const uint8_t* q0 = p0 + 4 * c;
      const uint8_t* q1 = p1 + 4 * c;
      // Weights each sample by its alpha, so o holds premultiplied colour and o[3] the blended
      // alpha on the 0..255 scale.
      const float w0 = a * q0[3];
      const float w1 = b * q1[3];
      float* o = row + 4 * c;
      o[0] = w0 * q0[0] + w1 * q1[0];
      o[1] = w0 * q0[1] + w1 * q1[1];
      o[2] = w0 * q0[2] + w1 * q1[2];
      o[3] = w0 + w1;
    }
    // The right neighbour of the last column is the last column itself.
    std::memcpy(row + 4 * mSourceEnd, row + 4 * (mSourceEnd - 1), 4 * sizeof(float));
    uint8_t* out = band + (static_cast<std::size_t>(y - firstLine) * mPageWidth + mFirstColumn) * 4;
    const std::size_t n = mColumn.size();
    for (std::size_t i = 0; i < n; ++i, out += 4) {
      const float* l = row + 4 * mColumn[i];
      const float q = mWeight[i];
      const float p = 1.0f - q;
      const float alpha = p * l[3] + q * l[7];
      if (alpha < 0.5f) continue;  // stays transparent
      // Divides back to straight alpha, rounding and clamping at 255: opaque neighbours at weights
      // 0.5 with red 100 and 200 give (0.5 * 25500 + 0.5 * 51000) / 255 = 150.
      const float scale = 1.0f / alpha;
      out[0] = static_cast<uint8_t>(std::min((p * l[0] + q * l[4]) * scale + 0.5f, 255.0f));
      out[1] = static_cast<uint8_t>(std::min((p * l[1] + q * l[5]) * scale + 0.5f, 255.0f));
      out[2] = static_cast<uint8_t>(std::min((p * l[2] + q * l[6]) * scale + 0.5f, 255.0f));
      out[3] = static_cast<uint8_t>(std::min(alpha + 0.5f, 255.0f));
    }
  }
}

}  // namespace qvr::platform
