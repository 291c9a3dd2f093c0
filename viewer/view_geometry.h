// The maths of the picture area: platen rulers, the centre kept through a
// zoom, the layout of the platen rectangle and the coordinate labels. All in
// a view's own coordinates with y upwards; the Qt views convert once.
#pragma once

#include <string>
#include <vector>

#include "viewer/job_rows.h"

namespace qvr::viewer {

struct PointUp {
  double x = 0;
  double y = 0;
};

struct SizeUp {
  double width = 0;
  double height = 0;
};

// One ruler tick: its place along the ruler and its length (10 for the
// centre and whole-platen edges, 5 otherwise).
struct Tick {
  double position = 0;
  int length = 0;
};

// Returns the ticks of a ruler over a platen extent (platen units) drawn at
// `rate` points per unit around `centre`, keeping those within one point of
// [low, low + span]. An extent below 1 gives none.
std::vector<Tick> rulerTicks(double extent, double rate, double centre, double low, double span);

// The tick rectangles of the horizontal ruler (above the picture area) and
// of the vertical ruler (left of it).
RectUp horizontalTickRect(const Tick& tick, const RectUp& area);
RectUp verticalTickRect(const Tick& tick, const RectUp& area);

// Returns where to scroll so that the point at the centre of the visible
// rectangle stays there when the frame grows from `frame` to `newSize`.
PointUp keepCentreScroll(const RectUp& visible, SizeUp frame, SizeUp newSize);

// The parts of a document view's width and height outside its preview area.
inline constexpr double kPictureMarginX = 495;
inline constexpr double kPictureMarginY = 158;

// The platen rectangle in a document view of the given frame (the preview
// area is the frame less fixed margins; a window smaller than them gives an
// empty rectangle). Platens up to 16 x 18 share that platen's scale.
RectUp platenRect(const RectUp& viewFrame, int platenX, int platenY);

// Returns a coordinate label: one decimal; "-" when the value is not finite
// (a platen of height 0 has no scale).
std::string coordinateLabel(double value);

// Converts a rectangle from y-up coordinates of a view viewHeight high to
// top-down coordinates (Qt's): only y changes.
inline RectUp toTopDown(const RectUp& r, double viewHeight) {
  return {r.x, viewHeight - r.y - r.height, r.width, r.height};
}

}  // namespace qvr::viewer
