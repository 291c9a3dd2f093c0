// Picture-area maths in y-up coordinates.
#include "viewer/view_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qvr::viewer {

// Steps i run from -(whole / 2) up to extent / 2 and sit at i * rate + centre. For extent 16, i
// runs from -8 to 8 and 2i % 16 is zero at -8, 0 and 8, which gives three long ticks. For extent
// 15, i runs from -7 to 7 and only i = 0 is long. The !(extent > 0) test also rejects NaN.
std::vector<Tick> rulerTicks(double extent, double rate, double centre, double low, double span) {
  std::vector<Tick> ticks;
  const long long whole = static_cast<long long>(extent);
  if (!(extent > 0) || whole < 1 || !std::isfinite(rate) || !std::isfinite(centre)) return ticks;
  const long long n = whole / 2;
  for (long long i = -n; i <= extent / 2; ++i) {
    const double p = static_cast<double>(i) * rate + centre;
    if (p < low - 1 || p > low + span + 1) continue;
    // Long ticks at the centre and, for an even extent, at both edges.
    ticks.push_back({p, (2 * i) % whole == 0 ? 10 : 5});
  }
  return ticks;
}

RectUp horizontalTickRect(const Tick& tick, const RectUp& area) {
  return {tick.position, area.y + area.height, 1, static_cast<double>(tick.length)};
}

RectUp verticalTickRect(const Tick& tick, const RectUp& area) {
  return {area.x - tick.length, tick.position, static_cast<double>(tick.length), 1};
}

// Each axis scales the centre by its size ratio and then takes off half the visible size. A centre
// x of 200 with visible width 200, in a frame growing from 1000 to 2000, scrolls to 2 * 200 - 100
// = 300. A zero frame side keeps a scale of 1.
PointUp keepCentreScroll(const RectUp& visible, SizeUp frame, SizeUp newSize) {
  const double cx = visible.x + visible.width / 2;
  const double cy = visible.y + visible.height / 2;
  const double sx = frame.width > 0 ? newSize.width / frame.width : 1;
  const double sy = frame.height > 0 ? newSize.height / frame.height : 1;
  return {sx * cx - visible.width / 2, sy * cy - visible.height / 2};
}

// Platens up to 16 x 18 use the 16 x 18 scale; others use the smaller of the two fits. For
// example, w 800, h 720 and a 10 x 12 platen give a scale of min(50, 40) = 40. The result is 400 x
// 480 at x (800 - 400) / 2 + 450 = 650 and y 720 - 480 + 126 = 366, so its top edge sits at h +
// 126.
RectUp platenRect(const RectUp& viewFrame, int platenX, int platenY) {
  // Margins: the status column on the left, the controls below.
  const double w = std::max(0.0, viewFrame.x + viewFrame.width - kPictureMarginX);
  const double h = std::max(0.0, viewFrame.y + viewFrame.height - kPictureMarginY);
  if (platenX <= 0 || platenY <= 0) return {(w * 0.5) + 450, h + 126, 0, 0};
  const double scale = platenX < 17 && platenY < 19 ? std::min(w / 16, h / 18) : std::min(w / platenX, h / platenY);
  const double pw = platenX * scale;
  const double ph = platenY * scale;
  return {(w - pw) * 0.5 + 450, h - ph + 126, pw, ph};
}

// Fixed notation with one decimal, so 3.14159 gives "3.1".
std::string coordinateLabel(double value) {
  if (!std::isfinite(value)) return "-";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
  return std::string(buf, r.ptr);
}

}  // namespace qvr::viewer
