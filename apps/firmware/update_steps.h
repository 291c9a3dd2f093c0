// The six steps of the update wizard as a plain class: what each step shows,
// which buttons it enables and where each press leads. The window binds it to
// its controls; the frame's services come in through WizardHost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/firmware/update_sheet.h"
#include "platform/string_table.h"

// The updater's strings table, compiled in.
extern const qvr::platform::StringTable qvrFirmwareStrings;

namespace qvr::firmup {

// Button mask bits, as the frame's buttons know them.
enum WizardButton : int { kClose = 1, kBack = 2, kNext = 4, kFinish = 8 };

enum Step : int { kStepPackage, kStepPackageVersion, kStepPrinter, kStepParts, kStepConfirm, kStepFinish };
inline constexpr int kStepCount = 6;

// What a stop handler decided: stay (with an alert for `alertCode`), end on
// the finish step with `finishKey` (Next starts over when `next`), or go on.
struct StepDecision {
  enum Kind { kStay, kFinish, kGoOn };
  Kind kind;
  int alertCode = 0;
  std::string_view finishKey;
  bool next = false;

  bool operator==(const StepDecision&) const = default;
};

// After the printer step: `r` from the model check and version read, `newer`
// from the version comparison.
StepDecision decideAfterPrinter(int r, bool newer);
// After the parts step: `r` from the update job.
StepDecision decideAfterTransfer(int r);
// After the confirm step: `r` from the second version read, `newer` from the
// comparison with the versions read then.
StepDecision decideAfterConfirm(int r, bool newer);

// Returns `text` with "%1", "%2", ... replaced by `values` and "%%" by "%";
// a text from the strings table never becomes a printf format.
std::string fillPlaceholders(std::string_view text, const std::vector<std::string>& values);

// What the wizard needs of its frame and window.
class WizardHost {
 public:
  virtual ~WizardHost() = default;
  // Shows the critical alert of `code` (key from getErrorString); returns at once.
  virtual void showAlert(int code) = 0;
  // Applies a button mask; the last report wins.
  virtual void reportButtons(int mask) = 0;
  virtual void quit() = 0;
  // Offers one "*.qzd" file starting at `start`; returns the chosen path or "".
  virtual std::string chooseFile(const std::string& start) = 0;
  // Runs the printer search on the sheet (Shift and Control may turn on
  // demonstration mode) and returns the popup's item titles.
  virtual std::vector<std::string> searchPrinters(UpdateSheet& sheet) = 0;
};

class UpdateWizard {
 public:
  UpdateWizard(UpdateSheet& sheet, WizardHost& host, const platform::StringTable& strings);

  // Shows step 0 and reports its buttons (the page set's first load).
  void start();
  // A press of Close, Back, Next or Finish.
  void pressButton(int button);

  // Step 0's field and browse button.
  void setPackagePath(std::string path) { packagePath_ = std::move(path); }
  const std::string& packagePath() const { return packagePath_; }
  void push1Browse();
  // Step 2's popup and search button.
  void push3Search();
  const std::vector<std::string>& printers() const { return printers_; }
  void selectPrinter(int index) { selected_ = index; }
  int selectedPrinter() const { return selected_; }
  // Step 4's check box.
  void push5Confirm(bool ticked);
  bool confirmTicked() const { return confirmed_; }

  // Reports the buttons of the current step again.
  void adjustWizardButton();

  int step() const { return step_; }
  int buttons() const { return buttons_; }
  const std::string& packageVersionText() const { return packageVersion_; }  // label2A
  const std::string& partListText() const { return partList_; }              // label4List
  const std::string& partVersionsText() const { return partVersions_; }      // label4Vers
  const std::string& resultText() const { return result_; }                  // label6A

 private:
  std::string text(std::string_view key) const;
  void startPage(int step);
  bool stopPage(int step);
  bool apply(const StepDecision& decision);
  void setFinishInfo(std::string_view key, bool next);
  void report(int mask);

  UpdateSheet& sheet_;
  WizardHost& host_;
  const platform::StringTable& strings_;
  int step_ = kStepPackage;
  int buttons_ = 0;
  std::string packagePath_;
  std::vector<std::string> printers_;
  int selected_ = -1;
  bool confirmed_ = false;
  std::string packageVersion_;
  std::string partList_;
  std::string partVersions_;
  std::string result_;
};

}  // namespace qvr::firmup
