// Layer pictures of the viewer: the reader's builder with the viewer's
// members, into a picture of the caller's, turned top-down and red first.
#include <utility>

#include "viewer/viewer_colours.h"
#include "viewer/zep_string.h"

namespace qvr::viewer {

void convertBitmap(uint8_t* bitmap, int width, int height) {
  if (bitmap == nullptr || width <= 0 || height <= 0) return;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int i = 0; i < height / 2; ++i) {
    uint8_t* top = bitmap + static_cast<std::size_t>(i) * stride;
    uint8_t* bottom = bitmap + static_cast<std::size_t>(height - 1 - i) * stride;
    for (std::size_t x = 0; x < stride; x += 3) {
      const uint8_t t0 = top[x];
      const uint8_t t1 = top[x + 1];
      const uint8_t t2 = top[x + 2];
      top[x] = bottom[x + 2];
      top[x + 1] = bottom[x + 1];
      top[x + 2] = bottom[x];
      bottom[x] = t2;
      bottom[x + 1] = t1;
      bottom[x + 2] = t0;
    }
  }
  if (height % 2 != 0) {
    uint8_t* middle = bitmap + static_cast<std::size_t>(height / 2) * stride;
    for (std::size_t x = 0; x < stride; x += 3) std::swap(middle[x], middle[x + 2]);
  }
}

Picture ZepString::getImage(const RgbColour& colour, int layer, bool whiteView, bool special, int threads) const {
  const int info = zep().GetLayerInfo(layer);
  const uint32_t under = underColourOf(colour);
  // Finishing fluid alone: the extra-ink kind 1 with no other flag bit.
  const bool finishingOnly = (info & 31) == 16;
  Picture picture;
  const std::size_t bytes = zep().renderBytes(kViewerColours);
  if (bytes == 0) return picture;
  picture.rgb.resize(bytes);
  if (!zep().RenderEntry(picture.rgb.data(), bytes, layer, whiteView ? 1 : 0, special ? 1 : 0, finishingOnly ? 1 : 0,
                         under, kViewerColours, threads)) {
    return Picture{};
  }
  picture.width = zep().mRowWidth;
  picture.height = zep().mRows;
  convertBitmap(picture.rgb.data(), picture.width, picture.height);
  return picture;
}

}  // namespace qvr::viewer
