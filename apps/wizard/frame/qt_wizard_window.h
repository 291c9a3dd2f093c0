// The Qt wizard window: a host view ("view") above the buttons "btnClose",
// "btnBack", "btnNext" and "btnFinish". Texts come from the application,
// presses go to the application's handler.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>

#include "apps/wizard/frame/controls.h"
#include "apps/wizard/frame/wizard_window.h"

class QVBoxLayout;

namespace qvr::wizard {

// A QWidget that shows one QtPagesView at a time.
class QtHostView : public HostView {
 public:
  explicit QtHostView(QWidget* host);
  void show(PagesView* view) override;
  QWidget* widget() const { return host_; }

 private:
  QWidget* host_;
  QVBoxLayout* layout_;
  QWidget* shown_ = nullptr;
};

class QtWizardWindow : public QWidget, public WizardWindow {
 public:
  // Runs with the ButtonBit of the button pressed.
  using PressHandler = std::function<void(int button)>;

  explicit QtWizardWindow(QWidget* parent = nullptr);
  HostView& hostView() override { return host_; }
  QWidget* hostWidget() const { return host_.widget(); }
  void setButtonEnabled(int button, bool enabled) override;
  bool isButtonEnabled(int button) const override;
  void setButtonVisible(int button, bool visible) override;
  bool isButtonVisible(int button) const override;
  // Sets the four buttons' titles.
  void setButtonTitles(const QString& close, const QString& back, const QString& next, const QString& finish);
  void setPressHandler(PressHandler handler) { press_ = std::move(handler); }
  QPushButton* button(int button) const;

 private:
  QtHostView host_;
  QPushButton* close_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* finish_;
  PressHandler press_;
};

}  // namespace qvr::wizard
