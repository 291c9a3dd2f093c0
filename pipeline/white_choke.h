// White underbase choke: shrinks the 16-bit white plane under colour edges
// (choke) and thins white that lies next to colour (anti-blur), each within an
// elliptical neighbourhood of the pixel. The band stages create one filter per
// job, feed it every line of the page in order and cut each line once the
// lines below it within reach have been seen.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/base/line_ordering.h"
#include "qvr7m_option.h"

// The choke filter. Lines enter with AddLine and are cut my lines later, where
// my is the larger vertical radius of the two ellipses.
class CutWhite {
 public:
  virtual ~CutWhite();
  // Enters the next line of the page (null, or a line with its null flag set,
  // for a blank line). The filter keeps no pointer to the line.
  virtual void AddLine(_LINE_ORDERING_DATA* line) = 0;
  // Caps the white plane (the last plane) of the line that entered my lines
  // before the newest; the caller keeps the line.
  virtual void Cut(_LINE_ORDERING_DATA* line) = 0;

  // Returns a filter owned by the caller (delete it), or null when memory is
  // short or a radius is too large for the ellipse test (see kMaxRadius).
  static CutWhite* Create(WHITEDATA_TYPE const& white, int length);

 protected:
  CutWhite() = default;
  CutWhite(const CutWhite&) = delete;
  CutWhite& operator=(const CutWhite&) = delete;
};

// The filter for jobs without white or without any radius: leaves lines alone.
class CutWhiteNull final : public CutWhite {
 public:
  void AddLine(_LINE_ORDERING_DATA*) override {}
  void Cut(_LINE_ORDERING_DATA*) override {}
};

// Cell values of the flag ring.
enum : uint8_t {
  kCutCellNoWhite = 0,
  kCutCellWhite = 1,       // white without colour
  kCutCellColour = 2,      // white with colour
  kCutCellCapped = 0x81,   // white-only pixel capped by the anti-blur rule
  kCutCellRemoved = 0x82,  // colour pixel whose white the choke removed
};

// The elliptical neighbourhood over dx in -rx..rx and dy in -ry..ry; a point
// is inside when dx^2 ry^2 + dy^2 rx^2 <= rx^2 ry^2.
class EllipseBitmap {
 public:
  // Builds the bitmap; the radii must pass ellipseRadiiSupported.
  EllipseBitmap(int32_t rx, int32_t ry);
  // Returns whether (dx, dy) lies inside (false outside the bitmap).
  bool Inside(int32_t dx, int32_t dy) const;
  // Returns the largest |dx| inside on row dy, or -1 when the row is empty or
  // outside the bitmap. Each row of the ellipse is the run -reach..reach.
  int32_t Reach(int32_t dy) const;
  // Returns every inside point except (0, 0), by dy then dx ascending.
  std::vector<std::pair<int32_t, int32_t>> PointsOfAll() const;
  // Returns the inside points except (0, 0) whose right neighbour is outside
  // (or at dx = rx), in the same order: what a window gains moving right.
  std::vector<std::pair<int32_t, int32_t>> PointsOfArch() const;

 private:
  int32_t rx_;
  int32_t ry_;
  int32_t stride_;             // (2 rx rounded down to a multiple of 8) + 8
  std::vector<uint8_t> bits_;  // one byte per point, rows dy = -ry..ry
};

// Largest radius the filter accepts (the options give at most 14 and 100).
// Beyond it, or when the ellipse test would overflow its 32-bit products,
// Create fails instead of cutting with a wrapped ellipse; within it the
// filter keeps its row distances in bytes.
inline constexpr int32_t kMaxRadius = 250;
bool ellipseRadiiSupported(int32_t rx, int32_t ry);

// The cell flags of the window: rows x stride bytes (stride = width rounded up
// to a multiple of 4) reached through a ring of row indices. Logical row
// rows - 1 is the newest line.
class CutFlags {
 public:
  CutFlags(int32_t rows, int32_t width);
  // Moves every logical row one up; the oldest physical row becomes the newest.
  void Rotate();
  // Fills every cell with c.
  void ClearValue(uint8_t c);
  // Fills the newest row with c.
  void CopyToBack(uint8_t c);
  // Returns the cells of logical row k (owned by the ring).
  uint8_t* Row(int32_t k) { return cells_.data() + static_cast<size_t>(physical(k)) * stride_; }
  const uint8_t* Row(int32_t k) const { return cells_.data() + static_cast<size_t>(physical(k)) * stride_; }
  int32_t rows() const { return rows_; }
  int32_t stride() const { return stride_; }
  // Returns the physical row of logical row k.
  int32_t physical(int32_t k) const {
    const int32_t p = k + first_;
    return p >= rows_ ? p - rows_ : p;
  }

 private:
  // Zero bytes after the last row, so that a block-wise reader may run past
  // the end of a row.
  static constexpr size_t kRowOverrun = 64;
  int32_t rows_;
  int32_t stride_;
  int32_t first_ = 0;  // physical row of logical row 0
  std::vector<uint8_t> cells_;
};

// The working filter. Instead of walking the ellipse points around every
// pixel it keeps, per column and per rule, the vertical distance from the row
// being cut to the nearest cell that triggers the rule; a column at distance
// v reaches the pixels within the ellipse's half-width at v. Columns are
// grouped in blocks of kCutBlock: a block whose nearest trigger reaches across
// the whole block is hit throughout, a block with no trigger within reach is
// not hit at all, and only the blocks in between are swept column by column.
// The cells end up exactly as the point walk leaves them.
inline constexpr int32_t kCutBlock = 32;
// Rules whose horizontal radius is at most kNarrow test a block's columns side
// by side against every offset instead of sweeping; their distances carry
// kDistancePad columns of "no trigger" on either side.
inline constexpr int32_t kNarrow = 16;
inline constexpr int32_t kDistancePad = 32;

class CutWhiteImpl final : public CutWhite {
 public:
  // Builds the filter for the white block's radii over lines of `length`
  // pixels; throws std::bad_alloc when memory is short.
  CutWhiteImpl(WHITEDATA_TYPE const& white, int32_t length);
  void AddLine(_LINE_ORDERING_DATA* line) override;
  void Cut(_LINE_ORDERING_DATA* line) override;

  // Returns the cell ring (for inspection; owned by the filter).
  const CutFlags& flags() const { return flags_; }
  int32_t marginX() const { return mx_; }
  int32_t marginY() const { return my_; }
  int32_t antiBlurWhite() const { return antiBlurWhite_; }

 private:
  // One rule's column state: its ellipse and, per ring column, the distances
  // in rows from the row being cut to the nearest trigger cell above
  // (including that row) and below, and their minimum.
  struct Rule {
    bool active = false;  // the ellipse holds a point besides its centre
    int32_t rx = 0;
    uint8_t cap = 0;                // ry + 1: no trigger within reach
    int32_t blockCover = -1;        // largest distance whose half-width spans a block
    std::vector<int16_t> reachOf;   // distance 0..cap -> half-width, -1 at cap
    std::vector<int16_t> heightOf;  // half-width 0..rx -> largest distance reaching it, -1 for none
    std::vector<uint8_t> up;        // saturates at cap
    std::vector<uint8_t> down;      // kNoneBelow when none down to the newest row
    std::vector<uint8_t> newestUp;  // newest row to the trigger above, saturating
    // Per physical ring row and column: how many rows further down the next
    // trigger lies, recorded when it arrives within my + 1 rows of a trigger
    // that ends a run; 0 when none is known.
    std::vector<uint8_t> gapBelow;
    std::vector<uint8_t> distance;  // min(up, down, cap) for the row being cut
    std::vector<uint8_t> blockMin;  // least distance per block
    std::vector<uint8_t> hit;       // scratch of Cut: pixel reached
    std::vector<int32_t> swept;     // scratch of Cut: blocks to sweep, ascending
    std::vector<uint8_t> covered;   // scratch of Cut: per swept block, reached whole from the left
  };
  template <bool kColourRule>
  void advance(Rule& rule);
  template <bool kColourRule>
  void recordGaps(Rule& rule);
  void markHits(Rule& rule, const uint8_t* blockHasPixels);
  void sweepBlocks(Rule& rule, int32_t count);
  void sweepNarrow(Rule& rule, int32_t count);

  int32_t length_;
  int32_t mx_;
  int32_t my_;
  int32_t width_;   // ring columns: length + 2 mx
  int32_t blocks_;  // column blocks, the last one padded
  int32_t antiBlurWhite_;
  CutFlags flags_;
  Rule choke_;                              // triggered by cells without white
  Rule antiBlur_;                           // triggered by cells with colour
  std::vector<uint8_t> blockHasColour_;     // per block of the row being cut
  std::vector<uint8_t> blockHasWhiteOnly_;  // per block of the row being cut
  std::vector<uint16_t> colourOr_;          // scratch of AddLine: OR of the colour planes
};
