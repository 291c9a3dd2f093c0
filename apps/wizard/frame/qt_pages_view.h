// The Qt form of a page set's view. A page set's Qt binding builds its
// widget in code: a root QWidget holding a QStackedWidget named "tab" with
// one page per step, and every control named by its outlet:
//   QLabel or QLineEdit (text fields), QPushButton, QCheckBox, QRadioButton,
//   QButtonGroup (radio matrix, ids = rows; its radios report through it),
//   QComboBox (pop-up button, item data = number), QScrollArea (scroll view),
//   QLabel with a picture (image view), QDialog (example panel, a sheet).
// Then it returns std::make_unique<QtPagesView>(root) from its ViewFactory.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "apps/wizard/frame/controls.h"

class QStackedWidget;

namespace qvr::wizard {

class QtPagesView : public PagesView {
 public:
  // Takes `root` (the view owns it from now on; it is deleted later, outside
  // the event that released the page set).
  explicit QtPagesView(QWidget* root);
  ~QtPagesView() override;

  QWidget* widget() const { return root_; }
  Control& control(std::string_view outlet) override;
  bool hasControl(std::string_view outlet) const override;
  int stepCount() const override;
  int step() const override;
  void selectStep(int step) override;
  void setActionHandler(ActionHandler handler) override;

 private:
  QPointer<QWidget> root_;
  QStackedWidget* tab_ = nullptr;
  std::map<std::string, std::unique_ptr<Control>, std::less<>> controls_;
  std::shared_ptr<ActionHandler> handler_;
};

// Returns the picture named `name` from the program's compiled-in
// resources (":/images/<name>"), a null pixmap when there is none. Page
// sets add their pictures under the prefix "/images".
QPixmap bundleImage(const std::string& name);

}  // namespace qvr::wizard
