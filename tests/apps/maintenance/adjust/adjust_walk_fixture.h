// A wizard sheet showing one adjustment page set with its Qt view, for walks
// through the steps: buttons are pressed on the sheet, controls are clicked as
// the operator would, and the reported masks, alerts and page-set ids are
// recorded.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "apps/maintenance/app/wizard_sheet.h"
#include "apps/maintenance/frame/recording_doubles.h"

namespace qvr::test {

// Type masks of a machine with special ink (the virtual printer's) and
// without (the model bit missing).
inline constexpr uint32_t kSpecialMachine = 0x40000100;
inline constexpr uint32_t kPlainMachine = 0x40000000;

class AdjustWalk {
 public:
  // Starts from the state of a fresh program: demonstration mode as given,
  // the machine type, no masks.
  AdjustWalk(bool demo, uint32_t machineType);
  ~AdjustWalk();

  // Shows a new page set of task `pagesId` from the page-set table, as the
  // main page's Next does.
  void open(int pagesId);
  wizard::NSWizardPages& pages() { return *pages_; }
  wizard::Control& control(const std::string& outlet) { return pages_->control(outlet); }
  int step() { return pages_->page(); }

  void next() { sheet_.actionNextButton(); }
  void back() { sheet_.actionBackButton(); }
  // Clicks a button, check box or radio cell as the operator would.
  void click(const std::string& outlet);
  // The operator types `text` into a field (replacing what it holds).
  void type(const std::string& field, const std::string& text);
  QLineEdit* field(const std::string& outlet);

  // The last button mask reported; the last page-set id reported (0 none).
  int mask() const { return mask_; }
  int pagesIdReported() const { return pagesId_; }
  // Codes of the alerts shown, from their informative texts.
  std::vector<int> alertCodes() const;
  void clearAlerts() { services_.alerts.shown.clear(); }

  // The sheet's printer operations and state.
  mainte::NSWizardSheet& printer() { return sheet_; }

 private:
  QWidget* root();

  wizard::RecordingServices services_;
  wizard::RecordingHost host_;
  int mask_ = -1;
  int pagesId_ = 0;
  mainte::WizardSheet sheet_;
  std::shared_ptr<wizard::NSWizardPages> pages_;
};

}  // namespace qvr::test
