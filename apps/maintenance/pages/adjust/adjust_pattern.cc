/*
 * Implements what every adjustment page set shares, driven by a PagesLayout table and a
 * PatternSteps record. setLanguage walks every control of every step and panel to set texts,
 * pictures and pop-up items. controlAction finds an outlet's entry in the table and dispatches on
 * its ControlAction. adjustWizardButton applies the pattern's button rules and passes every other
 * step to adjustWizardButtonEx. layout_ is held by reference, so the table must outlive the page
 * set; the steps are copied.
 */
#include "apps/maintenance/pages/adjust/adjust_pattern.h"

#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {

using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonNext;

// For example, count 3 gives "1", "2", "3"; a count of zero or less gives an empty list.
std::vector<std::string> numberedItems(int count) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back(std::to_string(i));
  return items;
}

AdjustPages::AdjustPages(const PagesLayout& layout, const PatternSteps& steps, wizard::ViewFactory view)
    : TaskPages(std::move(view)), layout_(layout), steps_(steps) {}

void AdjustPages::setLanguage() {
  // key2 takes precedence and shows both keys; a lone key is used otherwise. Cells are paired with
  // cellKeys up to the shorter of the two lists.
  const auto apply = [this](const ControlLayout& c) {
    if (!c.key2.empty()) {
      wizard::setLocalizedText2(control(c.outlet), c.key, c.key2);
    } else if (!c.key.empty()) {
      wizard::setLocalizedText(control(c.outlet), c.key);
    }
    if (!c.image.empty()) wizard::setBundleImage(control(c.outlet), std::string(c.image));
    for (std::size_t i = 0; i < c.cells.size() && i < c.cellKeys.size(); ++i) {
      wizard::setLocalizedText(control(c.cells[i]), c.cellKeys[i]);
    }
    if (!c.caption.empty()) wizard::setLocalizedText(control(c.caption), c.captionKey);
    if (c.kind == ControlKind::kPopup) {
      wizard::Control& popup = control(c.outlet);
      // The pop-up is emptied before filling, so running setLanguage again does not duplicate
      // items. Each item's tag is its index.
      popup.removeAllItems();
      for (std::size_t i = 0; i < c.items.size(); ++i) popup.addItem(c.items[i], static_cast<int64_t>(i));
    }
  };
  for (const auto& step : layout_.steps) {
    for (const ControlLayout& c : step) apply(c);
  }
  for (const PanelLayout& panel : layout_.panels) {
    for (const ControlLayout& c : panel.controls) apply(c);
  }
}

// The first matching rule wins. On the confirmation step, the box must be ticked before Next
// appears. On the result step, any choice other than Yes, including none, leaves only Close and
// Back.
void AdjustPages::adjustWizardButton() {
  const int step = page();
  if (step == steps_.confirm && !control(steps_.confirmBox).isChecked()) {
    sheet().runCallback(kButtonClose | kButtonBack);
  } else if (step == steps_.afterAdjust) {
    // No way back past a correction that was sent.
    sheet().runCallback(kButtonClose | kButtonNext);
  } else if (step == steps_.result && resultChoice() != kResultYes) {
    sheet().runCallback(kButtonClose | kButtonBack);
  } else {
    adjustWizardButtonEx();
  }
}

// Searches linearly, steps before panels, and returns the first match, so an outlet listed twice
// resolves to its step entry.
const ControlLayout* AdjustPages::find(std::string_view outlet) const {
  for (const auto& step : layout_.steps) {
    for (const ControlLayout& c : step) {
      if (c.outlet == outlet) return &c;
    }
  }
  for (const PanelLayout& panel : layout_.panels) {
    for (const ControlLayout& c : panel.controls) {
      if (c.outlet == outlet) return &c;
    }
  }
  return nullptr;
}

void AdjustPages::controlAction(std::string_view outlet) {
  const ControlLayout* c = find(outlet);
  // An outlet that is not in the layout does nothing.
  if (c == nullptr) return;
  switch (c->action) {
    case ControlAction::kCheck:
      pushCheck();
      break;
    case ControlAction::kResult:
      selectResult();
      break;
    case ControlAction::kReadjust:
      pushReadjust();
      break;
    case ControlAction::kReturn:
      pushReturn();
      break;
    case ControlAction::kShowPanel:
      pushExample(c->panel);
      break;
    case ControlAction::kEndPanel:
      pushClose(c->panel);
      break;
    case ControlAction::kTextEdit:
      textDidChange();
      break;
    case ControlAction::kNone:
      break;
  }
}

void AdjustPages::pushCheck() {
  adjustWizardButton();
}

// The buttons are updated first. Readjust then shows only for No and the note only for Yes, so
// with no choice both stay hidden.
void AdjustPages::selectResult() {
  adjustWizardButton();
  const int choice = resultChoice();
  control(steps_.readjustButton).setVisible(choice == kResultNo);
  control(steps_.yesNote).setVisible(choice == kResultYes);
}

void AdjustPages::pushReadjust() {
  selectPage(steps_.adjust, true);
}

void AdjustPages::pushExample(std::string_view panel) {
  control(panel).setVisible(true);
}

void AdjustPages::pushClose(std::string_view panel) {
  control(panel).setVisible(false);
}

void AdjustPages::showAlert(int code) {
  sheet().showAlert(code);
}

void AdjustPages::showAlertIf(int code) {
  sheet().showAlertIf(code);
}

void AdjustPages::showHeadChoice(std::string_view matrix, std::span<const std::string_view> indicators,
                                 const HeadChoice& choice) {
  // Rows are bounded by both the indicator list and the six done flags, and rows whose indicator
  // outlet is empty are skipped.
  for (std::size_t row = 0; row < indicators.size() && row < choice.done.size(); ++row) {
    if (indicators[row].empty()) continue;
    wizard::setLocalizedText(control(indicators[row]), choice.done[row] ? kDoneKey : kNotDoneKey);
  }
  control(matrix).setSelectedIndex(choice.selected);
}

void AdjustPages::offerHeads(std::span<const std::string_view> cells, std::span<const std::string_view> indicators,
                             std::uint32_t offeredRows) {
  for (std::size_t row = 0; row < cells.size(); ++row) {
    // Bit r of the mask decides row r; 0b101 shows and enables rows 0 and 2 and hides row 1 along
    // with its indicator.
    const bool offered = (offeredRows >> row) & 1u;
    wizard::Control& cell = control(cells[row]);
    cell.setVisible(offered);
    cell.setEnabled(offered);
    if (row < indicators.size() && !indicators[row].empty()) control(indicators[row]).setVisible(offered);
  }
}

// The -1 index clears any earlier Yes or No before the step is shown again.
void AdjustPages::clearResult() {
  control(steps_.resultMatrix).setSelectedIndex(-1);
  control(steps_.readjustButton).setVisible(false);
  control(steps_.yesNote).setVisible(false);
}

void AdjustPages::goOnAfterDone(std::uint32_t doneMask, DoneTask task, int headStep) {
  // For example, the colour task on a machine without special ink is complete at mask 1; with
  // special ink it needs mask 5.
  selectPage(doneMask == fullDoneMask(task, isMachineSpecial()) ? pageMax() : headStep, true);
}

int AdjustPages::resultChoice() {
  return control(steps_.resultMatrix).selectedIndex();
}

bool AdjustPages::backToResultWhileNo(int button, int step) {
  // Returns false without changing anything unless all three conditions hold.
  if (button != kButtonBack || step != steps_.adjust || resultChoice() != kResultNo) return false;
  selectPage(steps_.result, false);
  startPage(steps_.result);
  return true;
}

}  // namespace qvr::mainte
