// The white choke written point by point, walking the ellipse around every
// pixel with the arch shortcut: the slow, obviously faithful filter that the
// working one must match cell for cell.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pipeline/white_choke.h"

namespace qvr::test {

class ReferenceCutWhite final : public CutWhite {
 public:
  // Builds the filter for the white block's radii over lines of `length`
  // pixels (the same guards on odd lines as the working filter).
  ReferenceCutWhite(WHITEDATA_TYPE const& white, int32_t length);
  void AddLine(_LINE_ORDERING_DATA* line) override;
  void Cut(_LINE_ORDERING_DATA* line) override;

  // Returns the cell at column `column` of logical row `row`.
  uint8_t cell(int32_t row, int32_t column) const { return flags_[index_[row]][column]; }
  int32_t rows() const { return static_cast<int32_t>(index_.size()); }
  int32_t width() const { return width_; }
  int32_t marginX() const { return mx_; }
  int32_t marginY() const { return my_; }
  int32_t antiBlurWhite() const { return antiBlurWhite_; }
  const std::vector<std::pair<int32_t, int32_t>>& chokePoints() const { return chokePoints_; }
  const std::vector<std::pair<int32_t, int32_t>>& chokeArch() const { return chokeArch_; }
  const std::vector<std::pair<int32_t, int32_t>>& antiBlurPoints() const { return antiBlurPoints_; }
  const std::vector<std::pair<int32_t, int32_t>>& antiBlurArch() const { return antiBlurArch_; }

 private:
  int32_t GetWhiteLimit(int32_t x);
  uint8_t& at(int32_t x, int32_t dx, int32_t dy) { return flags_[index_[my_ + dy]][mx_ + x + dx]; }

  int32_t length_;
  int32_t chokeRx_, chokeRy_;
  int32_t antiBlurRx_, antiBlurRy_;
  int32_t antiBlurWhite_;
  int32_t mx_, my_;
  int32_t width_;
  std::vector<std::pair<int32_t, int32_t>> chokePoints_, chokeArch_;
  std::vector<std::pair<int32_t, int32_t>> antiBlurPoints_, antiBlurArch_;
  std::vector<std::vector<uint8_t>> flags_;  // physical rows
  std::vector<int32_t> index_;               // logical row -> physical row
};

}  // namespace qvr::test
