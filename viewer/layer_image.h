// The layer picture as a Qt image.
#pragma once

#include <QColor>
#include <QImage>

#include "viewer/zep_string.h"

namespace qvr::viewer {

// Returns a colour's red, green and blue (0 to 1) in sRGB.
RgbColour rgbOf(const QColor& colour);

// Returns the picture of a layer entry over a garment colour as an RGB888
// image that owns its pixels (null when the entry has no picture).
QImage layerImage(const ZepString& job, const QColor& colour, int layer, bool whiteView, bool special, int threads = 1);

}  // namespace qvr::viewer
