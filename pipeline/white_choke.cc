// White underbase choke: the filter factory, the ellipse, the cell ring and
// the column-distance filter.
#include "pipeline/white_choke.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr uint16_t kNoneBelow = 0xFFFF;
constexpr int32_t kFullDot = 65280;

// A line whose white plane can be read and written: 16-bit, with planes.
bool usableLine(const _LINE_ORDERING_DATA* line) {
  return line && !ZEGetNull_LineOrderingData(line) && line->b16bit && line->inkNum > 0 && line->data16;
}

// The radius of an option field; anything beyond int32 is out of range anyway.
int32_t radiusOf(uint32_t value) {
  return value > static_cast<uint32_t>(kMaxRadius) ? kMaxRadius + 1 : value;
}

}  // namespace

CutWhite::~CutWhite() = default;

CutWhite* CutWhite::Create(WHITEDATA_TYPE const& white, int length) {
  if (length < 0) return nullptr;
  const bool any = white.chokeX != 0 || white.chokeY != 0 || white.antiBlurX != 0 || white.antiBlurY != 0;
  if (!white.whiteUsed || !any) return new (std::nothrow) CutWhiteNull;
  if (!ellipseRadiiSupported(radiusOf(white.chokeX), radiusOf(white.chokeY)) ||
      !ellipseRadiiSupported(radiusOf(white.antiBlurX), radiusOf(white.antiBlurY))) {
    return nullptr;
  }
  try {
    return new CutWhiteImpl(white, length);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool ellipseRadiiSupported(int32_t rx, int32_t ry) {
  if (rx < 0 || ry < 0 || rx > kMaxRadius || ry > kMaxRadius) return false;
  // The test adds two products of up to rx^2 ry^2 each; both must fit in 32 bits.
  const uint64_t product = static_cast<uint64_t>(rx) * rx * ry * ry;
  return 2 * product <= UINT32_MAX;
}

EllipseBitmap::EllipseBitmap(int32_t rx, int32_t ry)
    : rx_(rx), ry_(ry), stride_((2 * rx & ~7) + 8), bits_(static_cast<size_t>(2 * ry + 1) * stride_) {
  const uint32_t rx2 = static_cast<uint32_t>(rx) * rx;
  const uint32_t ry2 = static_cast<uint32_t>(ry) * ry;
  for (int32_t dy = -ry; dy <= ry; ++dy) {
    uint8_t* row = bits_.data() + static_cast<size_t>(dy + ry) * stride_;
    for (int32_t dx = -rx; dx <= rx; ++dx) {
      const uint32_t ux = static_cast<uint32_t>(dx * dx);
      const uint32_t uy = static_cast<uint32_t>(dy * dy);
      row[dx + rx] = ux * ry2 + uy * rx2 <= rx2 * ry2 ? 1 : 0;
    }
  }
}

bool EllipseBitmap::Inside(int32_t dx, int32_t dy) const {
  if (dx < -rx_ || dx > rx_ || dy < -ry_ || dy > ry_) return false;
  return bits_[static_cast<size_t>(dy + ry_) * stride_ + (dx + rx_)] != 0;
}

int32_t EllipseBitmap::Reach(int32_t dy) const {
  int32_t reach = -1;
  while (reach < rx_ && Inside(reach + 1, dy)) ++reach;
  return reach;
}

std::vector<std::pair<int32_t, int32_t>> EllipseBitmap::PointsOfAll() const {
  std::vector<std::pair<int32_t, int32_t>> points;
  for (int32_t dy = -ry_; dy <= ry_; ++dy) {
    for (int32_t dx = -rx_; dx <= rx_; ++dx) {
      if ((dx != 0 || dy != 0) && Inside(dx, dy)) points.emplace_back(dx, dy);
    }
  }
  return points;
}

std::vector<std::pair<int32_t, int32_t>> EllipseBitmap::PointsOfArch() const {
  std::vector<std::pair<int32_t, int32_t>> points;
  for (int32_t dy = -ry_; dy <= ry_; ++dy) {
    for (int32_t dx = -rx_; dx <= rx_; ++dx) {
      if ((dx != 0 || dy != 0) && Inside(dx, dy) && (dx == rx_ || !Inside(dx + 1, dy))) points.emplace_back(dx, dy);
    }
  }
  return points;
}

CutFlags::CutFlags(int32_t rows, int32_t width)
    : rows_(rows), stride_((width + 3) & ~3), cells_(static_cast<size_t>(rows) * stride_, 0) {}

void CutFlags::Rotate() {
  first_ = first_ + 1 == rows_ ? 0 : first_ + 1;
}

void CutFlags::ClearValue(uint8_t c) {
  std::fill(cells_.begin(), cells_.end(), c);
}

void CutFlags::CopyToBack(uint8_t c) {
  std::fill_n(Row(rows_ - 1), stride_, c);
}

CutWhiteImpl::CutWhiteImpl(WHITEDATA_TYPE const& white, int32_t length)
    : length_(length),
      mx_(std::max<int32_t>(white.chokeX, white.antiBlurX)),
      my_(std::max<int32_t>(white.chokeY, white.antiBlurY)),
      width_(length + 2 * mx_),
      antiBlurWhite_(static_cast<int32_t>(white.secondWhiteness)),
      flags_(2 * my_ + 1, width_),
      colourOr_(static_cast<size_t>(length)),
      noHit_(static_cast<size_t>(length), 0) {
  if (white.whiteCorrection) antiBlurWhite_ = static_cast<int32_t>(static_cast<float>(antiBlurWhite_) * 0.95f);

  const auto setUp = [this](Rule& rule, int32_t rx, int32_t ry, bool startsTriggered) {
    // A radius-0 ellipse holds only its centre, which never triggers its own rule.
    rule.active = rx > 0 || ry > 0;
    if (!rule.active) return;
    rule.ry = ry;
    const EllipseBitmap ellipse(rx, ry);
    rule.reachOf.resize(ry + 2);
    for (int32_t v = 0; v <= ry; ++v) rule.reachOf[v] = ellipse.Reach(v);
    rule.reachOf[ry + 1] = -1;
    // The rows before the page hold no white: the choke sees them as
    // triggers from the start.
    const auto cap = static_cast<uint16_t>(ry + 1);
    rule.up.assign(flags_.stride(), startsTriggered ? 0 : cap);
    rule.down.assign(flags_.stride(), startsTriggered ? 0 : kNoneBelow);
    rule.reach.resize(flags_.stride());
    rule.hit.resize(flags_.stride());
  };
  setUp(choke_, white.chokeX, white.chokeY, true);
  setUp(antiBlur_, white.antiBlurX, white.antiBlurY, false);
}

void CutWhiteImpl::AddLine(_LINE_ORDERING_DATA* line) {
  flags_.Rotate();
  flags_.CopyToBack(kCutCellNoWhite);
  if (usableLine(line)) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(line->size), length_);
    const uint32_t planes = line->inkNum;
    const uint16_t* white = line->data16[planes - 1];
    uint16_t* any = colourOr_.data();
    std::fill_n(any, n, 0);
    for (uint32_t p = 0; p + 1 < planes; ++p) {
      const uint16_t* plane = line->data16[p];
      for (int32_t x = 0; x < n; ++x) any[x] |= plane[x];
    }
    uint8_t* cells = flags_.Row(flags_.rows() - 1) + mx_;
    for (int32_t x = 0; x < n; ++x) {
      cells[x] = white[x] == 0 ? kCutCellNoWhite : any[x] != 0 ? kCutCellColour : kCutCellWhite;
    }
  }
  if (choke_.active) advance<false>(choke_);
  if (antiBlur_.active) advance<true>(antiBlur_);
}

// Moves a rule's distances from the previous row being cut to the new one
// (logical row my), the newest row being logical row rows - 1.
template <bool kColourRule>
void CutWhiteImpl::advance(Rule& rule) {
  const auto triggers = [](uint8_t cell) { return kColourRule ? (cell & kCutCellColour) != 0 : cell == 0; };
  const uint8_t* cut = flags_.Row(my_);
  const uint8_t* newest = flags_.Row(flags_.rows() - 1);
  const auto cap = static_cast<uint16_t>(rule.ry + 1);
  const auto newestDistance = static_cast<uint16_t>(my_);
  uint16_t* up = rule.up.data();
  uint16_t* down = rule.down.data();
  for (int32_t c = 0; c < width_; ++c) {
    const uint16_t u = up[c] + 1;
    up[c] = triggers(cut[c]) ? 0 : std::min(u, cap);
    const uint16_t d = down[c];
    if (d == kNoneBelow) {
      down[c] = triggers(newest[c]) ? newestDistance : kNoneBelow;
    } else if (d != 0) {
      down[c] = d - 1;
    } else {
      // The nearest trigger below was the row just left behind: look again
      // from the row being cut down to the newest. Every cell is looked at
      // by this search at most once per column, so it costs little overall.
      uint16_t found = kNoneBelow;
      for (int32_t k = my_; k < flags_.rows(); ++k) {
        if (triggers(flags_.Row(k)[c])) {
          found = static_cast<uint16_t>(k - my_);
          break;
        }
      }
      down[c] = found;
    }
  }
}

// Marks in rule.hit every ring column that some trigger cell of the rule
// reaches within its ellipse.
template <bool kColourRule>
void CutWhiteImpl::sweep(Rule& rule) {
  const uint16_t cap = static_cast<uint16_t>(rule.ry + 1);
  const int32_t* reachOf = rule.reachOf.data();
  const uint16_t* up = rule.up.data();
  const uint16_t* down = rule.down.data();
  int32_t* reach = rule.reach.data();
  uint8_t* hit = rule.hit.data();
  for (int32_t c = 0; c < width_; ++c) reach[c] = reachOf[std::min(std::min(up[c], down[c]), cap)];
  // Columns to the left reach rightwards, columns to the right leftwards.
  int32_t right = INT32_MIN / 2;
  for (int32_t c = 0; c < width_; ++c) {
    right = std::max(right, c + reach[c]);
    hit[c] = right >= c;
  }
  int32_t left = INT32_MAX / 2;
  for (int32_t c = width_ - 1; c >= 0; --c) {
    left = std::min(left, c - reach[c]);
    hit[c] |= left <= c;
  }
}

void CutWhiteImpl::Cut(_LINE_ORDERING_DATA* line) {
  if (!usableLine(line)) return;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(line->size), length_);
  uint16_t* white = line->data16[line->inkNum - 1];
  uint8_t* cells = flags_.Row(my_) + mx_;
  bool anyColour = false;
  bool anyWhiteOnly = false;
  for (int32_t x = 0; x < n; ++x) {
    anyColour |= cells[x] == kCutCellColour;
    anyWhiteOnly |= cells[x] == kCutCellWhite;
  }
  const uint8_t* chokeHit = noHit_.data();
  const uint8_t* antiBlurHit = noHit_.data();
  if (choke_.active && anyColour) {
    sweep<false>(choke_);
    chokeHit = choke_.hit.data() + mx_;
  }
  if (antiBlur_.active && anyWhiteOnly) {
    sweep<true>(antiBlur_);
    antiBlurHit = antiBlur_.hit.data() + mx_;
  }
  // Every sample is limited, to a full dot where no rule applies.
  const int32_t cap = std::clamp<int32_t>(antiBlurWhite_, 0, UINT16_MAX);
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t c = cells[x];
    const bool removed = c == kCutCellColour && chokeHit[x];
    const bool capped = c == kCutCellWhite && antiBlurHit[x];
    const int32_t limit = removed ? 0 : capped ? cap : kFullDot;
    cells[x] = removed ? uint8_t{kCutCellRemoved} : capped ? uint8_t{kCutCellCapped} : c;
    if (white[x] > limit) white[x] = static_cast<uint16_t>(limit);
  }
}
