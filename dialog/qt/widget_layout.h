// The panels' layouts as Qt widgets: every control of a panel description
// made in code, its objectName the outlet name, bound to the core's control
// interfaces. Only a user's change runs a control's action; what the core
// sets never re-enters it.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "dialog/core/layout.h"
#include "dialog/core/pde_base_view.h"
#include "dialog/core/pde_services.h"

namespace qvr::dialog {

// A loaded widget layout: the panel's widget and its controls.
class WidgetLayout : public Layout {
 public:
  using Action = std::function<void(Control*)>;
  // The panel's widget; a window may show it, the layout deletes it.
  virtual QWidget* widget() const = 0;
  // Sets what a user's change of a control runs.
  virtual void setAction(Action action) = 0;
};

class WidgetLayoutLoader : public LayoutLoader {
 public:
  std::unique_ptr<Layout> loadLayout(std::string_view name) override;
};

// Loads the panel's layout and routes its controls' user changes to the
// panel's actions (the minimum-white matrix to selectMinWhite, every other
// control to PPDOptionKeyValueDidChange). Returns the panel's widget, null
// when it has no widget layout.
QWidget* bindPanelWidget(PDEBaseView& panel);

// Alerts as a modal QMessageBox: the title, the message, OK only.
class MessageBoxAlertSink : public AlertSink {
 public:
  explicit MessageBoxAlertSink(QWidget* parent = nullptr) : parent_(parent) {}
  void showAlert(const std::string& title, const std::string& message) override;

 private:
  QWidget* parent_;
};

// Alert flags kept with QSettings under the plug-in's bundle identifier.
class SettingsAlertFlagStore : public AlertFlagStore {
 public:
  std::optional<bool> flag(std::string_view key) const override;
  void setFlag(const std::string& key, bool value) override;
};

// Closes the one shared colour dialog of the colour wells, when it is open.
void closeSharedColourPanel();

// Returns services for widget panels: widget layouts, the given alerts, the
// system process table, flags in QSettings and the shared colour panel.
PdeServices widgetServices(AlertSink& alerts);

}  // namespace qvr::dialog
