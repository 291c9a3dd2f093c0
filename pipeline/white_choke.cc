// White underbase choke: the filter factory, the ellipse, the cell ring and
// the column-distance filter.
#include "pipeline/white_choke.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr uint8_t kNoneBelow = 0xFF;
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
    : rows_(rows), stride_((width + 3) & ~3), cells_(static_cast<size_t>(rows) * stride_ + kRowOverrun, 0) {}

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
      blocks_((width_ + kCutBlock - 1) / kCutBlock),
      antiBlurWhite_(static_cast<int32_t>(white.secondWhiteness)),
      flags_(2 * my_ + 1, width_),
      blockHasColour_(blocks_),
      blockHasWhiteOnly_(blocks_),
      colourOr_(static_cast<size_t>(length)) {
  if (white.whiteCorrection) antiBlurWhite_ = static_cast<int32_t>(static_cast<float>(antiBlurWhite_) * 0.95f);

  const size_t columns = static_cast<size_t>(blocks_) * kCutBlock;
  const auto setUp = [&](Rule& rule, int32_t rx, int32_t ry, bool startsTriggered) {
    rule.hit.assign(columns, 0);
    rule.swept.assign(blocks_, 0);
    rule.covered.assign(blocks_, 0);
    // A radius-0 ellipse holds only its centre, which never triggers its own rule.
    rule.active = rx > 0 || ry > 0;
    if (!rule.active) return;
    rule.rx = rx;
    rule.cap = static_cast<uint8_t>(ry + 1);
    const EllipseBitmap ellipse(rx, ry);
    rule.reachOf.resize(ry + 2);
    for (int32_t v = 0; v <= ry; ++v) {
      rule.reachOf[v] = static_cast<int16_t>(ellipse.Reach(v));
      if (rule.reachOf[v] >= kCutBlock - 1) rule.blockCover = v;
    }
    rule.reachOf[ry + 1] = -1;
    // The rows of the ellipse shrink from the middle out, so the distances
    // whose half-width reaches d columns are those up to heightOf[d].
    rule.heightOf.assign(rx + 1, -1);
    for (int32_t d = 0; d <= rx; ++d) {
      while (rule.heightOf[d] < ry && rule.reachOf[rule.heightOf[d] + 1] >= d) ++rule.heightOf[d];
    }
    // The rows before the page hold no white: the choke sees them as
    // triggers from the start. Padding columns past the ring never trigger.
    const uint8_t start = startsTriggered ? 0 : rule.cap;
    rule.up.assign(columns, rule.cap);
    rule.down.assign(columns, kNoneBelow);
    rule.newestUp.assign(columns, startsTriggered ? 0 : static_cast<uint8_t>(my_ + 2));
    rule.gapBelow.assign(static_cast<size_t>(flags_.rows()) * flags_.stride(), 0);
    // Padded on both sides with "no trigger" for the window test of sweepNarrow.
    rule.distance.assign(columns + 2 * kDistancePad, rule.cap);
    std::fill_n(rule.up.begin(), width_, start);
    std::fill_n(rule.down.begin(), width_, startsTriggered ? 0 : kNoneBelow);
    std::fill_n(rule.distance.begin() + kDistancePad, width_, start);
    rule.blockMin.resize(blocks_);
    for (int32_t k = 0; k < blocks_; ++k) {
      rule.blockMin[k] = *std::min_element(rule.distance.begin() + kDistancePad + k * kCutBlock,
                                           rule.distance.begin() + kDistancePad + (k + 1) * kCutBlock);
    }
  };
  setUp(choke_, white.chokeX, white.chokeY, true);
  setUp(antiBlur_, white.antiBlurX, white.antiBlurY, false);
}

namespace {

// Returns the cell of a pixel: kCutCellNoWhite, kCutCellColour or
// kCutCellWhite, computed without branches.
inline uint8_t cellOf(uint16_t white, uint16_t colour) {
  const auto withWhite = static_cast<uint8_t>(white != 0);
  return static_cast<uint8_t>(withWhite + (withWhite & static_cast<uint8_t>(colour != 0)));
}

// Cells of one line: 0 without white, 2 with white and any colour, else 1.
// The plane count is a template argument for the usual layouts so that the
// loop runs over all planes at once.
template <int kColourPlanes>
void classify(const _LINE_ORDERING_DATA& line, int32_t n, uint8_t* cells) {
  const uint16_t* white = line.data16[kColourPlanes];
  const uint16_t* planes[kColourPlanes > 0 ? kColourPlanes : 1] = {};
  for (int p = 0; p < kColourPlanes; ++p) planes[p] = line.data16[p];
  for (int32_t x = 0; x < n; ++x) {
    uint16_t any = 0;
    for (int p = 0; p < kColourPlanes; ++p) any |= planes[p][x];
    cells[x] = cellOf(white[x], any);
  }
}

void classifyAny(const _LINE_ORDERING_DATA& line, int32_t n, uint8_t* cells, uint16_t* any) {
  const uint32_t colourPlanes = line.inkNum - 1;
  std::fill_n(any, n, 0);
  for (uint32_t p = 0; p < colourPlanes; ++p) {
    const uint16_t* plane = line.data16[p];
    for (int32_t x = 0; x < n; ++x) any[x] |= plane[x];
  }
  const uint16_t* white = line.data16[colourPlanes];
  for (int32_t x = 0; x < n; ++x) cells[x] = cellOf(white[x], any[x]);
}

}  // namespace

void CutWhiteImpl::AddLine(_LINE_ORDERING_DATA* line) {
  flags_.Rotate();
  flags_.CopyToBack(kCutCellNoWhite);
  if (usableLine(line)) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(line->size), length_);
    uint8_t* cells = flags_.Row(flags_.rows() - 1) + mx_;
    switch (line->inkNum - 1) {
      case 0:
        classify<0>(*line, n, cells);
        break;
      case 4:
        classify<4>(*line, n, cells);
        break;
      case 6:
        classify<6>(*line, n, cells);
        break;
      default:
        classifyAny(*line, n, cells, colourOr_.data());
        break;
    }
  }
  if (choke_.active) advance<false>(choke_);
  if (antiBlur_.active) advance<true>(antiBlur_);
}

namespace {
template <bool kColourRule>
inline bool triggers(uint8_t cell) {
  return kColourRule ? (cell & kCutCellColour) != 0 : cell == kCutCellNoWhite;
}
}  // namespace

namespace {
// The column loop of advance: moves each column's distances one row down.
// Written with masks so that it runs on vectors: 0xFF where a condition holds.
template <bool kColourRule>
void advanceColumns(const uint8_t* __restrict cut, const uint8_t* __restrict newest, const uint8_t* __restrict gapAbove,
                    uint8_t* __restrict up, uint8_t* __restrict down, uint8_t* __restrict newestUp,
                    uint8_t* __restrict distance, int32_t width, uint8_t cap, uint8_t newestDistance, uint8_t far) {
  for (int32_t c = 0; c < width; ++c) {
    const auto atCut = static_cast<uint8_t>(-static_cast<int>(triggers<kColourRule>(cut[c])));
    const auto atNewest = static_cast<uint8_t>(-static_cast<int>(triggers<kColourRule>(newest[c])));
    const auto u1 = static_cast<uint8_t>(up[c] + 1);
    const auto u = static_cast<uint8_t>((u1 < cap ? u1 : cap) & ~atCut);
    // None below stays none unless the newest row triggers; after the row
    // just left behind ended a run, the next trigger is the recorded gap
    // (none when no gap is recorded: 0 - 1 wraps to kNoneBelow).
    const uint8_t d = down[c];
    const auto afterRun = static_cast<uint8_t>((gapAbove[c] - 1) & ~atCut);
    const auto fromNone = static_cast<uint8_t>((newestDistance & atNewest) | ~atNewest);
    const auto isNone = static_cast<uint8_t>(-static_cast<int>(d == kNoneBelow));
    const auto isZero = static_cast<uint8_t>(-static_cast<int>(d == 0));
    const auto nd = static_cast<uint8_t>((fromNone & isNone) | (afterRun & isZero) |
                                         (static_cast<uint8_t>(d - 1) & ~(isNone | isZero)));
    up[c] = u;
    down[c] = nd;
    const uint8_t m = u < nd ? u : nd;
    distance[c] = m < cap ? m : cap;
    const auto w1 = static_cast<uint8_t>(newestUp[c] + 1);
    newestUp[c] = static_cast<uint8_t>((w1 < far ? w1 : far) & ~atNewest);
  }
}

}  // namespace

// Notes, for each trigger on the newest row that ends a gap of 2 to my + 1
// rows, the gap on the row of the trigger above it: when the row being cut
// passes that trigger, the next one is known without looking down the ring.
template <bool kColourRule>
void CutWhiteImpl::recordGaps(Rule& rule) {
  const uint8_t* newest = flags_.Row(flags_.rows() - 1);
  const uint8_t* newestUp = rule.newestUp.data();
  const int32_t stride = flags_.stride();
  const auto longest = static_cast<uint8_t>(my_);  // newestUp of a gap of my + 1 rows
  const int32_t width = width_;
  for (int32_t b = 0; b < width; b += kCutBlock) {
    // Whole blocks, even past the ring's width: a false claim there only
    // costs the column loop below, which stops at the width.
    const int32_t e = std::min(b + kCutBlock, width);
    uint8_t any = 0;
    for (int32_t i = 0; i < kCutBlock; ++i) {
      const uint8_t w = newestUp[b + i];
      any |= static_cast<uint8_t>(triggers<kColourRule>(newest[b + i]) & (w >= 1) & (w <= longest));
    }
    if (!any) continue;
    for (int32_t c = b; c < e; ++c) {
      if (!triggers<kColourRule>(newest[c]) || newestUp[c] < 1 || newestUp[c] > longest) continue;
      const int32_t gap = newestUp[c] + 1;
      const int32_t above = flags_.physical(flags_.rows() - 1 - gap);
      rule.gapBelow[static_cast<size_t>(above) * stride + c] = static_cast<uint8_t>(gap);
    }
  }
}

// Moves a rule's distances from the previous row being cut to the new one
// (logical row my), the newest row being logical row rows - 1, and gathers
// the least distance of each block.
template <bool kColourRule>
void CutWhiteImpl::advance(Rule& rule) {
  const int32_t stride = flags_.stride();
  const int32_t rows = flags_.rows();
  std::fill_n(rule.gapBelow.begin() + static_cast<size_t>(flags_.physical(rows - 1)) * stride, stride, 0);
  if (my_ > 0) recordGaps<kColourRule>(rule);

  const uint8_t* __restrict cut = flags_.Row(my_);
  const uint8_t* __restrict newest = flags_.Row(rows - 1);
  // The gaps below the row just left behind. A one-row ring has no such row
  // and nothing below the row being cut: its only gap row was just cleared.
  const uint8_t* __restrict gapAbove =
      rule.gapBelow.data() + static_cast<size_t>(flags_.physical(my_ > 0 ? my_ - 1 : 0)) * stride;
  const uint8_t cap = rule.cap;
  advanceColumns<kColourRule>(cut, newest, gapAbove, rule.up.data(), rule.down.data(), rule.newestUp.data(),
                              rule.distance.data() + kDistancePad, width_, cap, static_cast<uint8_t>(my_),
                              static_cast<uint8_t>(my_ + 2));
  const uint8_t* distance = rule.distance.data() + kDistancePad;
  const int32_t blocks = blocks_;
  for (int32_t k = 0; k < blocks; ++k) {
    const uint8_t* block = distance + k * kCutBlock;
    uint8_t least = cap;
    for (int32_t i = 0; i < kCutBlock; ++i) least = std::min(least, block[i]);
    rule.blockMin[k] = least;
  }
}

// Marks in rule.hit the columns of the blocks holding pixels of the rule's
// kind that a trigger cell reaches within its ellipse.
void CutWhiteImpl::markHits(Rule& rule, const uint8_t* blockHasPixels) {
  const int32_t first = mx_ / kCutBlock;
  const int32_t last = (mx_ + length_ - 1) / kCutBlock;
  int32_t* swept = rule.swept.data();
  int32_t count = 0;
  for (int32_t k = first; k <= last; ++k) {
    if (!blockHasPixels[k]) continue;
    uint8_t* hit = rule.hit.data() + k * kCutBlock;
    if (rule.blockMin[k] <= rule.blockCover) {
      std::fill_n(hit, kCutBlock, 1);  // its nearest trigger spans the block
      continue;
    }
    const int32_t lo = std::max(0, (k * kCutBlock - rule.rx) / kCutBlock);
    const int32_t hi = std::min(blocks_ - 1, ((k + 1) * kCutBlock - 1 + rule.rx) / kCutBlock);
    bool near = false;
    for (int32_t j = lo; j <= hi; ++j) near |= rule.blockMin[j] < rule.cap;
    if (near) {
      swept[count++] = k;
    } else {
      std::fill_n(hit, kCutBlock, 0);
    }
  }
  if (count == 0) return;
  if (rule.rx <= kNarrow) {
    sweepNarrow(rule, count);
  } else {
    sweepBlocks(rule, count);
  }
}

// Sweeps the blocks listed in rule.swept for a narrow ellipse: a column is
// hit when, for some offset d within rx, a column d away on either side has
// its trigger within the ellipse's height at d. The columns of a block are
// tested side by side, which the compiler turns into vector operations.
void CutWhiteImpl::sweepNarrow(Rule& rule, int32_t count) {
  const uint8_t* distance = rule.distance.data() + kDistancePad;
  const int16_t* heightOf = rule.heightOf.data();
  const int32_t* swept = rule.swept.data();
  uint8_t* hit = rule.hit.data();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t b = swept[i] * kCutBlock;
    const uint8_t* at = distance + b;
    uint8_t reached[kCutBlock];
    // Every column of a rule's ellipse reaches its own column (height ry).
    const auto h0 = static_cast<uint8_t>(heightOf[0]);
    for (int32_t c = 0; c < kCutBlock; ++c) reached[c] = std::min(at[c], h0) == at[c];
    for (int32_t d = 1; d <= rule.rx; ++d) {
      if (heightOf[d] < 0) break;
      const auto h = static_cast<uint8_t>(heightOf[d]);
      for (int32_t c = 0; c < kCutBlock; ++c) {
        const uint8_t m = std::min(at[c - d], at[c + d]);
        reached[c] |= std::min(m, h) == m;
      }
    }
    std::copy_n(reached, kCutBlock, hit + b);
  }
}

// Sweeps the blocks listed in rule.swept column by column: a column reaches
// rightwards and leftwards by its half-width. A block needs the columns
// within rx of it; the running extremes carry on from one listed block to the
// next, since a column further away than rx reaches no column of the block
// and so cannot change them there. Blocks without a trigger within reach add
// nothing and are skipped.
void CutWhiteImpl::sweepBlocks(Rule& rule, int32_t count) {
  const int16_t* reachOf = rule.reachOf.data();
  const uint8_t* distance = rule.distance.data() + kDistancePad;
  const uint8_t* blockMin = rule.blockMin.data();
  const int32_t* swept = rule.swept.data();
  uint8_t* hit = rule.hit.data();
  uint8_t* covered = rule.covered.data();
  const int32_t columns = blocks_ * kCutBlock;
  // Adds columns from..to-1 (within one block) to the running extremes.
  const auto widenRight = [&](int32_t& right, int32_t from, int32_t to) {
    for (int32_t c = from; c < to; ++c) right = std::max(right, c + reachOf[distance[c]]);
  };
  const auto widenLeft = [&](int32_t& left, int32_t from, int32_t to) {
    for (int32_t c = to - 1; c >= from; --c) left = std::min(left, c - reachOf[distance[c]]);
  };

  // Rightwards: the columns to the left of each block and the block itself.
  int32_t right = INT32_MIN / 2;
  int32_t done = 0;  // columns below this are in `right` (or out of reach)
  for (int32_t i = 0; i < count; ++i) {
    const int32_t b = swept[i] * kCutBlock;
    const int32_t e = b + kCutBlock - 1;
    const int32_t lo = std::max(0, b - rule.rx);
    if (done < lo) {
      right = INT32_MIN / 2;
      done = lo;
    }
    for (int32_t j = done / kCutBlock; j < swept[i]; ++j) {
      if (blockMin[j] != rule.cap) widenRight(right, std::max(done, j * kCutBlock), (j + 1) * kCutBlock);
    }
    done = b;
    covered[i] = right >= e;
    if (covered[i]) {
      std::fill_n(hit + b, kCutBlock, 1);  // the columns to the left reach across
      continue;
    }
    for (int32_t c = b; c <= e; ++c) {
      right = std::max(right, c + reachOf[distance[c]]);
      hit[c] = right >= c;
    }
    done = e + 1;
  }

  // Leftwards: the columns to the right of each block and the block itself.
  int32_t left = INT32_MAX / 2;
  int32_t from = columns;  // columns from this on are in `left` (or out of reach)
  for (int32_t i = count - 1; i >= 0; --i) {
    const int32_t b = swept[i] * kCutBlock;
    const int32_t e = b + kCutBlock - 1;
    const int32_t hi = std::min(columns - 1, e + rule.rx);
    if (from > hi + 1) {
      left = INT32_MAX / 2;
      from = hi + 1;
    }
    for (int32_t j = (from - 1) / kCutBlock; j > swept[i]; --j) {
      if (blockMin[j] != rule.cap) widenLeft(left, j * kCutBlock, std::min(from, (j + 1) * kCutBlock));
    }
    from = e + 1;
    if (covered[i]) continue;
    for (int32_t c = e; c >= b; --c) {
      left = std::min(left, c - reachOf[distance[c]]);
      hit[c] |= left <= c;
    }
    from = b;
  }
}

void CutWhiteImpl::Cut(_LINE_ORDERING_DATA* line) {
  if (!usableLine(line)) return;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(line->size), length_);
  uint16_t* __restrict white = line->data16[line->inkNum - 1];
  uint8_t* __restrict cells = flags_.Row(my_) + mx_;

  // Which blocks hold pixels each rule can change.
  const uint8_t* row = flags_.Row(my_);
  // Reading whole blocks may run past the row into the next one (or the
  // ring's padding): that can only claim pixels that are not there.
  const int32_t blocks = blocks_;
  uint8_t anyColour = 0, anyWhiteOnly = 0;
  for (int32_t k = 0; k < blocks; ++k) {
    const uint8_t* block = row + k * kCutBlock;
    uint8_t colour = 0, whiteOnly = 0;
    for (int32_t i = 0; i < kCutBlock; ++i) {
      colour |= block[i] == kCutCellColour;
      whiteOnly |= block[i] == kCutCellWhite;
    }
    blockHasColour_[k] = colour;
    blockHasWhiteOnly_[k] = whiteOnly;
    anyColour |= colour;
    anyWhiteOnly |= whiteOnly;
  }
  if (choke_.active && anyColour) markHits(choke_, blockHasColour_.data());
  if (antiBlur_.active && anyWhiteOnly) markHits(antiBlur_, blockHasWhiteOnly_.data());

  // Every sample is limited, to a full dot where no rule applies. Hits of
  // blocks that were not marked belong to no pixel of the rule's kind.
  const uint8_t* chokeHit = choke_.hit.data() + mx_;
  const uint8_t* antiBlurHit = antiBlur_.hit.data() + mx_;
  const auto cap = static_cast<uint16_t>(std::clamp<int32_t>(antiBlurWhite_, 0, UINT16_MAX));
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t c = cells[x];
    const auto removed = static_cast<uint8_t>(-static_cast<int>((c == kCutCellColour) & (chokeHit[x] != 0)));
    const auto capped = static_cast<uint8_t>(-static_cast<int>((c == kCutCellWhite) & (antiBlurHit[x] != 0)));
    cells[x] =
        static_cast<uint8_t>((c & ~(removed | capped)) | (kCutCellRemoved & removed) | (kCutCellCapped & capped));
    const auto removedWide = static_cast<uint16_t>(static_cast<int8_t>(removed));
    const auto cappedWide = static_cast<uint16_t>(static_cast<int8_t>(capped));
    const auto limit = static_cast<uint16_t>((cap & cappedWide) | (kFullDot & ~(cappedWide | removedWide)));
    white[x] = white[x] < limit ? white[x] : limit;
  }
}
