// The point-walking white choke used as the reference in tests.
#include "tests/pipeline/white_choke_reference_fixture.h"

#include <algorithm>

namespace qvr::test {
namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Tests whether (dx, dy) lies in the closed ellipse as dx²·ry² + dy²·rx² ≤ rx²·ry², after a box
// check. For example, with radius 2 the point (2, 1) gives 16 + 4 = 20 > 16, so it is outside,
// while (1, 1) gives 8 and is inside. With rx = 0, only dx = 0 passes the box check, which turns
// the ellipse into a segment.
bool inside(int32_t rx, int32_t ry, int32_t dx, int32_t dy) {
  if (dx < -rx || dx > rx || dy < -ry || dy > ry) return false;
  const uint32_t rx2 = static_cast<uint32_t>(rx * rx), ry2 = static_cast<uint32_t>(ry * ry);
  return static_cast<uint32_t>(dx * dx) * ry2 + static_cast<uint32_t>(dy * dy) * rx2 <= rx2 * ry2;
}

// Every inside point but the centre, by dy then dx; `arch` keeps only those
// whose right neighbour is outside or which lie at dx = rx.
Points points(int32_t rx, int32_t ry, bool arch) {
  Points out;
  for (int32_t dy = -ry; dy <= ry; ++dy) {
    for (int32_t dx = -rx; dx <= rx; ++dx) {
      if (dx == 0 && dy == 0) continue;
      if (!inside(rx, ry, dx, dy)) continue;
      // A left neighbour of the same kind that was not marked had every point of its own ellipse
      // pass, so only the points whose right step leaves the ellipse are new to this pixel.
      if (arch && !(dx == rx || !inside(rx, ry, dx + 1, dy))) continue;
      out.emplace_back(dx, dy);
    }
  }
  return out;
}

bool usable(const _LINE_ORDERING_DATA* line) {
  return line && !line->bNull && line->b16bit && line->inkNum > 0 && line->data16;
}

}  // namespace

ReferenceCutWhite::ReferenceCutWhite(WHITEDATA_TYPE const& white, int32_t length)
    : length_(length),
      chokeRx_(static_cast<int32_t>(white.chokeX)),
      chokeRy_(static_cast<int32_t>(white.chokeY)),
      antiBlurRx_(static_cast<int32_t>(white.antiBlurX)),
      antiBlurRy_(static_cast<int32_t>(white.antiBlurY)),
      antiBlurWhite_(static_cast<int32_t>(white.secondWhiteness)),
      mx_(std::max(chokeRx_, antiBlurRx_)),
      my_(std::max(chokeRy_, antiBlurRy_)) {
  // The white correction scales the cap by 0.95, so 30000 becomes 28500.
  if (white.whiteCorrection) antiBlurWhite_ = static_cast<int32_t>(static_cast<float>(antiBlurWhite_) * 0.95f);
  chokePoints_ = points(chokeRx_, chokeRy_, false);
  chokeArch_ = points(chokeRx_, chokeRy_, true);
  antiBlurPoints_ = points(antiBlurRx_, antiBlurRy_, false);
  antiBlurArch_ = points(antiBlurRx_, antiBlurRy_, true);
  // Rounds the line plus both margins up to a multiple of 4. For example, length 21 with mx_ 2
  // gives (25 + 3) / 4 * 4 = 28.
  width_ = (length + 2 * mx_ + 3) / 4 * 4;
  // The ring holds 2·my_ + 1 rows. index_ starts as the identity, so logical row my_ is the
  // centre.
  const int32_t rows = 2 * my_ + 1;
  flags_.assign(rows, std::vector<uint8_t>(width_, 0));
  for (int32_t k = 0; k < rows; ++k) index_.push_back(k);
}

void ReferenceCutWhite::AddLine(_LINE_ORDERING_DATA* line) {
  const int32_t rows = static_cast<int32_t>(index_.size());
  // Rotates by one, so each logical row now names the physical row one newer. The oldest row
  // becomes the newest and is cleared for reuse.
  for (int32_t& i : index_) i = (i + 1) % rows;
  std::vector<uint8_t>& newest = flags_[index_[rows - 1]];
  std::fill(newest.begin(), newest.end(), 0);
  // A null, blank or non-16-bit line leaves the newest row all zero, which counts as pixels
  // without white.
  if (!usable(line)) return;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(line->size), length_);
  const uint32_t planes = line->inkNum;
  for (int32_t x = 0; x < n; ++x) {
    // Cell 1 means white only, and 2 means white with ink on any other plane. With one plane,
    // every white pixel is 1. Cells are stored at mx_ + x, so the margins stay 0.
    if (line->data16[planes - 1][x] == 0) continue;
    bool colour = false;
    for (uint32_t p = 0; p + 1 < planes; ++p) colour = colour || line->data16[p][x] != 0;
    newest[mx_ + x] = colour ? 2 : 1;
  }
}

void ReferenceCutWhite::Cut(_LINE_ORDERING_DATA* line) {
  if (!usable(line)) return;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(line->size), length_);
  uint16_t* white = line->data16[line->inkNum - 1];
  for (int32_t x = 0; x < n; ++x) {
    // std::min only ever lowers the white sample, never raises it.
    const int32_t limit = GetWhiteLimit(x);
    white[x] = static_cast<uint16_t>(std::min<int32_t>(white[x], limit));
  }
}

int32_t ReferenceCutWhite::GetWhiteLimit(int32_t x) {
  const uint8_t c = at(x, 0, 0);
  // With both x radii 0 there is no margin column left of the first pixel;
  // the left neighbour then counts as empty (its arch is the whole ellipse
  // anyway).
  const uint8_t left = mx_ + x > 0 ? at(x, -1, 0) : 0;
  if (c == 2) {
    const Points& look = left == 2 ? chokeArch_ : chokePoints_;
    for (const auto& [dx, dy] : look) {
      if (at(x, dx, dy) == 0) {
        // Marking the pixel 0x82 stops it from equalling 2, so the next pixel to the right walks
        // the full list and not the arch. The mark is nonzero, so it still counts as white for
        // later pixels.
        at(x, 0, 0) = 0x82;
        return 0;
      }
    }
    return 65280;
  }
  if (c == 1) {
    const Points& look = left == 1 ? antiBlurArch_ : antiBlurPoints_;
    for (const auto& [dx, dy] : look) {
      // Tests bit 2, so a colour pixel already marked 0x82 still caps its white-only neighbours.
      if (at(x, dx, dy) & 2) {
        at(x, 0, 0) = 0x81;
        return antiBlurWhite_;
      }
    }
    return 65280;
  }
  // Pixels with no white, and colour or white-only pixels that had no hit, are only clipped to
  // 65280, the full-dot cap.
  return 65280;
}

}  // namespace qvr::test
