// What a page set's logic sees of its view: controls found by outlet name,
// the steps of its borderless tab view, and the host view of the window that
// shows one page set at a time. The Qt binding (qt_pages_view.h) implements
// these over widgets; recording_doubles.h implements them in memory for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qvr::wizard {

enum class ScrollEnd { kTop, kBottom };

// One control of a page set's view. Every kind answers every call; a call
// that means nothing for the kind (items of a check box) does nothing and
// reads as empty, so page-set logic never needs to know the widget class.
class Control {
 public:
  virtual ~Control() = default;

  // Text field: its text; button, radio button, check box: its title.
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual bool isEnabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  // A hidden control keeps its place in the layout. Example panels are
  // controls too: showing one opens it as a window-modal sheet.
  virtual bool isVisible() const = 0;
  virtual void setVisible(bool visible) = 0;
  // Check box or radio button: on or off.
  virtual bool isChecked() const = 0;
  virtual void setChecked(bool checked) = 0;
  // Radio matrix: the chosen row; pop-up button: the chosen item; -1 none.
  // Setting -1 leaves no row or item chosen.
  virtual int selectedIndex() const = 0;
  virtual void setSelectedIndex(int index) = 0;
  // Pop-up button items: a title and a number (the represented object).
  virtual int itemCount() const = 0;
  virtual void removeAllItems() = 0;
  virtual void addItem(const std::string& title, int64_t value) = 0;
  virtual std::string itemTitle(int index) const = 0;
  virtual int64_t itemValue(int index) const = 0;
  // Image view: the compiled-in picture of that name; a name without a
  // picture leaves the control empty.
  virtual void setImage(const std::string& name) = 0;
  // Scroll view: scrolls its document to one end.
  virtual void scrollTo(ScrollEnd end) = 0;
};

// Returns the index of the first item titled `title`, -1 when none is.
int indexOfItem(const Control& popup, std::string_view title);

// The view of one page set: its controls and its steps (the tab items of a
// tab view without tabs; a step is the index of a tab item, from 0).
class PagesView {
 public:
  // Runs with a control's outlet name after the operator changed it: a
  // button or check box was clicked, a matrix row or pop-up item chosen, a
  // text edited. Changes made through Control never run it.
  using ActionHandler = std::function<void(std::string_view outlet)>;

  virtual ~PagesView() = default;
  // Returns the control named `outlet`; a name the view lacks gives a
  // control that does nothing, so a missing outlet never crashes the page.
  virtual Control& control(std::string_view outlet) = 0;
  virtual bool hasControl(std::string_view outlet) const = 0;
  virtual int stepCount() const = 0;
  virtual int step() const = 0;
  // Shows step `step`; a step outside 0 .. stepCount()-1 changes nothing.
  virtual void selectStep(int step) = 0;
  virtual void setActionHandler(ActionHandler handler) = 0;
};

using ViewFactory = std::function<std::unique_ptr<PagesView>()>;

// The window's host view: shows one page set's view, or nothing.
class HostView {
 public:
  virtual ~HostView() = default;
  // Shows `view` in place of the one shown; null empties the host view.
  virtual void show(PagesView* view) = 0;
};

}  // namespace qvr::wizard
