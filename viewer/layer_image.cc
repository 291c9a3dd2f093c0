#include "viewer/layer_image.h"

#include <utility>

namespace qvr::viewer {

RgbColour rgbOf(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return {rgb.redF(), rgb.greenF(), rgb.blueF()};
}

QImage layerImage(const ZepString& job, const QColor& colour, int layer, bool whiteView, bool special, int threads) {
  auto* picture = new Picture(job.getImage(rgbOf(colour), layer, whiteView, special, threads));
  if (picture->width <= 0 || picture->height <= 0) {
    delete picture;
    return QImage();
  }
  // The image keeps the picture's pixels and frees them with its last copy.
  return QImage(
      picture->rgb.data(), picture->width, picture->height, static_cast<qsizetype>(picture->width) * 3,
      QImage::Format_RGB888, [](void* p) { delete static_cast<Picture*>(p); }, picture);
}

}  // namespace qvr::viewer
