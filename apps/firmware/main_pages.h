// The updater's one page set: the six steps of the update wizard on the
// shared wizard frame. The step logic is UpdateWizard's; this class binds it
// to the outlets of the page set's view and to the frame's services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/firmware/update_steps.h"
#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::firmup {

// Sets the texts of three keys joined by blank lines as the control's text.
void setLocalizedText3(wizard::Control& control, std::string_view key1, std::string_view key2, std::string_view key3);

class MainPages : public wizard::NSWizardPages, private WizardHost {
 public:
  // `sheet` is the application-wide update state; it outlives the page set.
  MainPages(UpdateSheet& sheet, wizard::ViewFactory view);

  void viewDidLoad() override;
  void setLanguage() override;
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;
  void controlAction(std::string_view outlet) override;

  const UpdateWizard& wizard() const { return wizard_; }

 private:
  // The frame's services, as the step logic asks for them.
  void showAlert(int code) override;
  void reportButtons(int mask) override;
  void quit() override;
  std::string chooseFile(const std::string& start) override;
  std::vector<std::string> searchPrinters(UpdateSheet& update) override;

  // Takes the operator's field and popup choice into the step logic.
  void readControls();
  // Shows the step logic's step, texts and choices in the view.
  void showState();

  UpdateWizard wizard_;
};

}  // namespace qvr::firmup
