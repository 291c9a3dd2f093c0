// Picture-area maths: ruler ticks, the centre kept through a zoom, the
// platen rectangle and coordinate labels.
#include "viewer/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace qvr::viewer;

TEST(ViewGeometry, RulerTicksOnePerPlatenUnit) {
  struct Case {
    double extent;
    size_t ticks;
    std::vector<int> longAt;  // platen units from the centre
  } cases[] = {{16, 17, {-8, 0, 8}}, {15, 15, {0}}, {21, 21, {0}}, {1, 1, {0}}, {0, 0, {}}, {-3, 0, {}}, {0.5, 0, {}}};
  for (const Case& c : cases) {
    // 10 points per unit around 500, all inside a wide area.
    const std::vector<Tick> ticks = rulerTicks(c.extent, 10, 500, 0, 1000);
    ASSERT_EQ(ticks.size(), c.ticks) << c.extent;
    std::vector<int> longAt;
    for (const Tick& t : ticks) {
      EXPECT_TRUE(t.length == 5 || t.length == 10);
      if (t.length == 10) longAt.push_back(static_cast<int>(std::lround((t.position - 500) / 10)));
    }
    EXPECT_EQ(longAt, c.longAt) << c.extent;
  }
  // Ticks outside the area (beyond one point) are left out.
  EXPECT_EQ(rulerTicks(16, 10, 500, 459, 82).size(), 9u);  // 460..540 with 459 - 1 and 541 + 1
  // A platen without a scale (rate from a zero height) draws nothing.
  EXPECT_TRUE(rulerTicks(16, std::numeric_limits<double>::infinity(), 500, 0, 1000).empty());
  EXPECT_TRUE(rulerTicks(16, std::nan(""), 500, 0, 1000).empty());

  const RectUp area{100, 50, 200, 300};
  EXPECT_EQ(horizontalTickRect({150, 10}, area), (RectUp{150, 350, 1, 10}));
  EXPECT_EQ(verticalTickRect({80, 5}, area), (RectUp{95, 80, 5, 1}));
}

TEST(ViewGeometry, ZoomKeepsTheCentredPoint) {
  // Visible 200 x 150 at (100, 75) of a 400 x 300 frame: centre (200, 150).
  const PointUp p = keepCentreScroll({100, 75, 200, 150}, {400, 300}, {800, 600});
  EXPECT_DOUBLE_EQ(p.x, 300);  // centre (400, 300) less half the visible size
  EXPECT_DOUBLE_EQ(p.y, 225);
  // An empty frame scales nothing rather than dividing by zero.
  const PointUp q = keepCentreScroll({0, 0, 0, 0}, {0, 0}, {800, 600});
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(ViewGeometry, PlatenRectangleScalesSmallPlatensAlike) {
  const RectUp frame{0, 0, 1295, 1058};  // a preview area of 800 x 900
  const RectUp p1418 = platenRect(frame, 14, 16);
  const RectUp p1618 = platenRect(frame, 16, 18);
  const RectUp p1621 = platenRect(frame, 16, 21);
  // 14 x 16 at the 16 x 18 scale (50 points per unit); 16 x 21 fits.
  EXPECT_DOUBLE_EQ(p1418.width, 14 * 50);
  EXPECT_DOUBLE_EQ(p1618.height, 18 * 50);
  EXPECT_DOUBLE_EQ(p1621.height, 900);
  EXPECT_DOUBLE_EQ(p1618.x, (800 - 800) * 0.5 + 450);
  EXPECT_DOUBLE_EQ(p1418.y, 900 - 800 + 126);  // top-aligned
  // A window smaller than the margins, or a platen of 0: an empty area.
  for (const RectUp& r : {platenRect({0, 0, 300, 100}, 16, 18), platenRect(frame, 0, 18), platenRect(frame, 16, 0)}) {
    EXPECT_GE(r.width, 0);
    EXPECT_GE(r.height, 0);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
  }
  EXPECT_EQ(platenRect({0, 0, 300, 100}, 16, 18).width, 0);
}

TEST(ViewGeometry, CoordinateLabels) {
  EXPECT_EQ(coordinateLabel(1.25), "1.2");
  EXPECT_EQ(coordinateLabel(-8), "-8.0");
  EXPECT_EQ(coordinateLabel(std::nan("")), "-");
  EXPECT_EQ(coordinateLabel(std::numeric_limits<double>::infinity()), "-");
  EXPECT_EQ(toTopDown({10, 20, 30, 40}, 100), (RectUp{10, 40, 30, 40}));
}

}  // namespace
