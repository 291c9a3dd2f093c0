/*
 * Drives the six-step update wizard as plain logic. Button presses move step_; startPage fills the
 * texts a step shows, and stopPage runs the sheet's printer operations before a step is left. The
 * printer step, the parts step and the confirm step pass their result codes through the
 * decideAfter functions, which sort them into stay (alert, same step), finish (jump to the last
 * step with a result text) or go on, and apply carries that out. After every change of step or
 * step data, adjustWizardButton reports the buttons again, and report keeps the last mask in
 * buttons_.
 */
#include "apps/firmware/update_steps.h"

#include <algorithm>
#include <cstdio>

#include "apps/firmware/message_keys.h"
#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::firmup {
namespace {

// Upper-case hexadecimal padded with zeros to `digits` places: hex(0x1A, 2) gives "1A" and hex(5,
// 4) gives "0005".
std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

StepDecision stay(int alertCode) {
  return {StepDecision::kStay, alertCode, {}, false};
}
StepDecision finish(std::string_view key, bool next) {
  return {StepDecision::kFinish, 0, key, next};
}
StepDecision goOn() {
  return {StepDecision::kGoOn, 0, {}, false};
}

}  // namespace

// The operation-error check comes first, so a code with an operation text, or the not-supported
// code, keeps the operator on the printer step. A communication error ends the run with Next
// offered. A clean read with no newer part ends with the "already" text and only Finish.
StepDecision decideAfterPrinter(int r, bool newer) {
  if (!getOperationErrorString(r).empty() || r == kCodeNotSupported) return stay(r);
  if (std::string_view key = getCommunicationErrorString(r); !key.empty()) {
    return finish(key, true);
  }
  if (newer) return goOn();
  return finish("IDS_ALREADY400", false);
}

// This is the printer step's sorting without the not-supported case. Any code without an error
// text, 0 included, goes on to the confirm step.
StepDecision decideAfterTransfer(int r) {
  if (!getOperationErrorString(r).empty()) return stay(r);
  if (std::string_view key = getCommunicationErrorString(r); !key.empty()) {
    return finish(key, true);
  }
  return goOn();
}

// Success needs both a clean second read and no part still newer than the printer's. Every other
// code without an operation text ends with the failure text and Next offered.
StepDecision decideAfterConfirm(int r, bool newer) {
  if (!getOperationErrorString(r).empty()) return stay(r);
  if (r == 0 && !newer) return goOn();
  return finish("IDS_FAILED", true);
}

// Walks the text once. A '%' that is last, or that is followed by a digit with no matching value,
// is copied as it is. Example: "v%1.%2 100%%" with {"1", "02"} gives "v1.02 100%", while "%3" with
// those two values stays "%3".
std::string fillPlaceholders(std::string_view text, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < values.size()) {
        out += values[static_cast<std::size_t>(next - '1')];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

UpdateWizard::UpdateWizard(UpdateSheet& sheet, WizardHost& host, const platform::StringTable& strings)
    : sheet_(sheet), host_(host), strings_(strings) {}

std::string UpdateWizard::text(std::string_view key) const {
  return platform::localisedString(strings_, key);
}

// startPage has no case for the package step, so only the buttons are reported here.
void UpdateWizard::start() {
  step_ = kStepPackage;
  startPage(step_);
  adjustWizardButton();
}

void UpdateWizard::pressButton(int button) {
  switch (button) {
    case kClose:
    case kFinish:
      host_.quit();
      return;
    case kBack:
      // Going back runs no start handler, so the printer list is refreshed here.
      if (step_ == kStepParts) push3Search();
      if (step_ > 0) --step_;
      adjustWizardButton();
      return;
    case kNext:
      if (step_ == kStepFinish) {
        // A new update starts; the package and printer stay until replaced.
        step_ = kStepPackage;
        adjustWizardButton();
        return;
      }
      // A jump to the finish step also returns false, so ++step_ is skipped and step_ stays on
      // kStepFinish.
      if (!stopPage(step_)) return;
      ++step_;
      startPage(step_);
      adjustWizardButton();
      return;
    default:
      return;
  }
}

// A cancelled chooser returns "", which keeps the previous path.
void UpdateWizard::push1Browse() {
  std::string chosen = host_.chooseFile(packagePath_);
  if (!chosen.empty()) packagePath_ = std::move(chosen);
}

void UpdateWizard::push3Search() {
  // The printer chosen before the search stays chosen while it is listed.
  const std::string remembered =
      selected_ >= 0 && selected_ < static_cast<int>(printers_.size()) ? printers_[selected_] : "";
  printers_ = host_.searchPrinters(sheet_);
  const auto found = std::find(printers_.begin(), printers_.end(), remembered);
  if (found != printers_.end()) {
    selected_ = static_cast<int>(found - printers_.begin());
  } else {
    // With no printers the selection becomes -1. The printer step then offers no Next, and
    // stopPage stores an empty printer name.
    selected_ = printers_.empty() ? -1 : 0;
  }
  adjustWizardButton();
}

void UpdateWizard::push5Confirm(bool ticked) {
  confirmed_ = ticked;
  adjustWizardButton();
}

void UpdateWizard::startPage(int step) {
  switch (step) {
    // Example: a file version of 0x01020304 shows as "1", "02" and "0304", because the shifts bind
    // tighter than the masks.
    case kStepPackageVersion: {
      const uint32_t v = sheet_.package().getFileVersion();
      packageVersion_ =
          fillPlaceholders(text("IDS_FIRST_1"), {hex(v >> 24 & 0x0F, 1), hex(v >> 16 & 0xFF, 2), hex(v & 0xFFFF, 4)});
      return;
    }
    case kStepPrinter:
      push3Search();
      return;
    case kStepParts: {
      // Both texts are rebuilt from empty. Each part adds one line to each text, and the gap is
      // added to both, so the names and the versions stay row for row.
      partList_.clear();
      partVersions_.clear();
      // The version text's first line stays empty beside the list's heading.
      const auto addLines = [&](std::string_view heading, const std::vector<PartLine>& lines) {
        partList_ += text(heading);
        for (const PartLine& line : lines) {
          partList_ += "\n    " + text(line.nameKey);
          partVersions_ += "\n" + line.versions;
        }
      };
      if (const std::vector<PartLine> update = sheet_.getUpdateFirm(); !update.empty()) addLines("IDS_1TIME_2", update);
      if (const std::vector<PartLine> reserve = sheet_.getReserveFirm(); !reserve.empty()) {
        partList_ += "\n\n";
        partVersions_ += "\n\n";
        addLines("IDS_1TIME_3", reserve);
      }
      return;
    }
    case kStepConfirm:
      // The box starts unticked on each entry, so every button stays off until the operator ticks
      // it.
      confirmed_ = false;
      return;
    case kStepFinish:
      result_ = text("IDS_SUCCESS");
      return;
    default:
      return;
  }
}

bool UpdateWizard::stopPage(int step) {
  switch (step) {
    case kStepPackage:
      sheet_.package().setFirmFile(packagePath_);
      if (sheet_.package().checkFile()) return true;
      host_.showAlert(kCodeNotPackage);
      return false;
    case kStepPrinter: {
      sheet_.setPrinter(selected_ >= 0 && selected_ < static_cast<int>(printers_.size()) ? printers_[selected_] : "");
      int r = sheet_.checkQvrSuppert();
      // The versions are read only for a supported printer, and `newer` is asked only when both
      // calls returned 0.
      if (r == 0) r = sheet_.getFirmVersion();
      return apply(decideAfterPrinter(r, r == 0 && sheet_.checkFirmVersion()));
    }
    case kStepParts:
      return apply(decideAfterTransfer(sheet_.updateFirm()));
    case kStepConfirm: {
      // Demonstration mode skips the second read, so its confirm step always reaches the success
      // text.
      if (sheet_.demo()) return true;
      const int r = sheet_.getFirmVersion();
      return apply(decideAfterConfirm(r, sheet_.checkFirmVersion()));
    }
    default:
      return true;
  }
}

// Only "go on" lets pressButton advance. A finish decision returns false because setFinishInfo has
// already moved step_. The final return covers a kind outside the enum.
bool UpdateWizard::apply(const StepDecision& decision) {
  switch (decision.kind) {
    case StepDecision::kStay:
      host_.showAlert(decision.alertCode);
      return false;
    case StepDecision::kFinish:
      setFinishInfo(decision.finishKey, decision.next);
      return false;
    case StepDecision::kGoOn:
      return true;
  }
  return false;
}

void UpdateWizard::setFinishInfo(std::string_view key, bool next) {
  result_ = text(key);
  // The jump runs no handlers, so the text stays.
  step_ = kStepFinish;
  adjustWizardButton();
  // This second report replaces the Finish mask, so the finish step offers Close and Next, and
  // Next starts over from the package step.
  if (next) report(kClose | kNext);
}

void UpdateWizard::adjustWizardButton() {
  switch (step_) {
    case kStepPrinter:
      report(printers_.empty() ? kClose | kBack : kClose | kBack | kNext);
      return;
    case kStepConfirm:
      // On the confirm step Back is never offered, and all buttons are off until the box is
      // ticked.
      report(confirmed_ ? kClose | kNext : 0);
      return;
    case kStepFinish:
      report(kFinish);
      return;
    default:
      report(wizard::baseButtonMask(step_, kStepCount));
      return;
  }
}

void UpdateWizard::report(int mask) {
  buttons_ = mask;
  host_.reportButtons(mask);
}

}  // namespace qvr::firmup
