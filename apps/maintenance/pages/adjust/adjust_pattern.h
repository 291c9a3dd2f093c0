// The pattern every adjustment page set follows: a confirmation step, a head
// choice, a test print after an optional reset, an adjustment whose pop-up
// items become a correction, the operator's verdict on the new print, and a
// completion step once every head of the machine is done. AdjustPages holds
// what the six sets share; each set adds its step table, texts, values and
// navigation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "apps/maintenance/pages/adjust/adjust_layout.h"
#include "apps/maintenance/pages/adjust/adjust_rules.h"
#include "apps/maintenance/pages/mainte_pages.h"

namespace qvr::mainte {

// The pattern's steps of one page set (-1 where a set has none) and the
// outlets its button rules read.
struct PatternSteps {
  int confirm = -1;  // Close and Back only until confirmBox is ticked
  std::string_view confirmBox;
  int adjust = -1;       // where Readjust leads
  int afterAdjust = -1;  // Close and Next only
  int result = -1;       // Close and Back until Yes is chosen
  std::string_view resultMatrix;
  std::string_view readjustButton;
  std::string_view yesNote;
};

// Columns of a result matrix.
inline constexpr int kResultYes = 0;
inline constexpr int kResultNo = 1;

class AdjustPages : public TaskPages {
 public:
  AdjustPages(const PagesLayout& layout, const PatternSteps& steps, wizard::ViewFactory view);

  // The fixed texts and pictures of the layout.
  void setLanguage() override;
  // The pattern's button rules; every other step reports Close, Back, Next.
  void adjustWizardButton() override;
  // Runs the control action the layout names for `outlet`.
  void controlAction(std::string_view outlet) override;

  void pushCheck();
  void selectResult();
  // Readjust: back to the adjustment step with its start handler.
  virtual void pushReadjust();
  virtual void pushReturn() = 0;
  // Example panels are shown over the wizard window and ended by their own
  // close buttons.
  void pushExample(std::string_view panel);
  void pushClose(std::string_view panel);
  // An operator's edit of a text field.
  virtual void textDidChange() {}

 protected:
  // The sheet's printer operations and the state kept for the whole run.
  NSWizardSheet& printer() { return sheet(); }
  bool isMachineSpecial() { return sheet().isMachineSpecial(); }
  void showAlert(int code);
  void showAlertIf(int code);

  // Writes a done indicator per head cell and selects the chosen row.
  void showHeadChoice(std::string_view matrix, std::span<const std::string_view> indicators, const HeadChoice& choice);
  // Offers or hides each head cell by `offeredRows` (bit r for row r).
  void offerHeads(std::span<const std::string_view> cells, std::span<const std::string_view> indicators,
                  std::uint32_t offeredRows);
  // The result step as it is entered: no answer, no Readjust, no Yes note.
  void clearResult();
  int resultChoice();
  // Back on the adjustment step while No is the chosen result: to the result
  // step without handlers, then its start handler. Returns whether it applied.
  bool backToResultWhileNo(int button, int step);
  // After the result step's stop handler (or the V-rating's writes) set the
  // row's bit: the completion step when every head of the machine is done,
  // else the head-choice step, both with their start handlers.
  void goOnAfterDone(std::uint32_t doneMask, DoneTask task, int headStep);
  // Returns the done mask with bit `row` set or cleared (unchanged for a
  // row outside the mask, such as none chosen).
  static std::uint32_t withBit(std::uint32_t mask, int row) { return mask | rowBit(row); }
  static std::uint32_t withoutBit(std::uint32_t mask, int row) { return mask & ~rowBit(row); }
  static std::uint32_t rowBit(int row) { return row >= 0 && row < 32 ? 1u << row : 0; }

  const PatternSteps& pattern() const { return steps_; }

 private:
  const ControlLayout* find(std::string_view outlet) const;

  const PagesLayout& layout_;
  PatternSteps steps_;
};

// The done indicators' texts.
inline constexpr std::string_view kDoneKey = "IDS_DONE";
inline constexpr std::string_view kNotDoneKey = "IDS_NOT_DONE";

}  // namespace qvr::mainte
