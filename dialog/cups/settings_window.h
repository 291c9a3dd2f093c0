// The window of qvr7m-print-settings: the paper size, the four panels as
// tabs, a summary tab, and Print, Save and Cancel, driving the panels as the
// platform's print dialog drives its panes.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "dialog/core/pde_base_view.h"
#include "dialog/cups/settings_host.h"

class QComboBox;
class QTabWidget;
class QTreeWidget;

namespace qvr::dialog {

class SettingsWindow : public QDialog {
 public:
  // Shows the panels of host; files are printed by Print (no Print button
  // without files). services.alerts answers the panels' and the window's
  // alerts. The host and the services outlive the window.
  SettingsWindow(SettingsHost& host, std::vector<std::string> files, const PdeServices& services);
  ~SettingsWindow() override;

  // Save: the shown panel saves, then the options go to lpoptions. Returns
  // whether that worked (an alert says why not; the window stays).
  bool save();
  // Print: the shown panel saves, every panel may veto, the options are
  // checked, then each file is one job. Returns whether all were submitted.
  bool print();
  // Returns the panels in tab order.
  const std::vector<std::unique_ptr<PDEBaseView>>& panels() const { return panels_; }
  QTabWidget* tabs() const { return tabs_; }
  // Fills the summary tab from every panel's summaryInfo.
  void fillSummary();

 private:
  void tabChanged(int index);
  PDEBaseView* shownPanel() const;
  void alert(const std::string& message);

  SettingsHost& host_;
  std::vector<std::string> files_;
  PdeServices services_;
  std::vector<std::unique_ptr<PDEBaseView>> panels_;
  QComboBox* paper_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* summary_ = nullptr;
  int shownTab_ = -1;
};

}  // namespace qvr::dialog
