// The main page set (page-set id -1): the printer choice, the eleven tasks,
// demonstration mode, and the remote-control request. One instance lives for
// the whole run; every task page set returns to it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "apps/maintenance/pages/mainte_pages.h"

namespace qvr::mainte {

// One task of the menu, by menu index.
struct MainTask {
  const char* radio;
  const char* radioKey;
  const char* label;
  const char* labelKey;
  int pageSetId;
};

inline constexpr int kTaskCount = 11;
extern const std::array<MainTask, kTaskCount> kMainTasks;
inline constexpr int kIpTask = 6;

class MainPages : public MaintePages {
 public:
  explicit MainPages(wizard::ViewFactory view);

  // The base set-up, then the V-rating task chosen.
  void viewDidLoad() override;
  void setLanguage() override;
  // Searches the printers again and scrolls the task list.
  void viewWillAppear() override;
  // Shift and Control held: demonstration mode on. Then rebuilds the printer
  // list, keeping the selected printer when it is still listed.
  void pushSearch();
  // The page-set id of the chosen task, 0 when none is chosen.
  int getWizPage();
  // Chooses task `index` (0 to 10); other values do nothing.
  void selectMenuIndex(int index);
  // The IP task follows the printer's connection; Close and Next with a
  // printer, Close alone without.
  void adjustWizardButton() override;
  // Next stores a newly chosen printer in the sheet and shows the task.
  void actionWizardButton(int button, int step) override;
  void controlAction(std::string_view outlet) override;
  // A remote-control notification with `object`: applied when the main page
  // is on screen. Returns whether to answer it with "echo" (every object
  // but "echo").
  bool notified(std::string_view object);
  // Whether the main page is the page set shown.
  bool isShown() const;
};

}  // namespace qvr::mainte
