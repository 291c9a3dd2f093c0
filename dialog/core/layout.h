// What the panels need of their layout: controls found by outlet name, and
// the key-to-value store (`effectContent`) that sliders, colour wells and
// value fields show. The core has an in-memory layout (memory_layout.h); the
// widget layout binds the same interfaces to Qt controls.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvr::dialog {

// An opaque colour, components 0..1.
struct Colour {
  double red = 1.0;
  double green = 1.0;
  double blue = 1.0;
  bool operator==(const Colour&) const = default;
};

// A value of `effectContent`: a number (sliders), a colour (colour wells) or
// a text (text fields).
using EffectValue = std::variant<double, Colour, std::string>;

// The layout's key-to-value store. A value set here is shown by the controls
// bound to its key before anything reads them again: observers run at once.
class EffectContent {
 public:
  using Observer = std::function<void(const std::string& key)>;

  // Returns the value under key, null when there is none.
  const EffectValue* value(std::string_view key) const;
  void setValue(const std::string& key, EffectValue value);
  // Adds an observer called after every setValue with the key.
  void observe(Observer observer);

 private:
  std::map<std::string, EffectValue, std::less<>> values_;
  std::vector<Observer> observers_;
};

enum class ControlKind { kMatrix, kPopUpMenu, kButton, kSlider, kColourWell, kTextField };

// Common part of every control.
class Control {
 public:
  virtual ~Control() = default;
  virtual ControlKind kind() const = 0;
  virtual const std::string& outlet() const = 0;
  virtual bool isEnabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isHidden() const = 0;
  virtual void setHidden(bool hidden) = 0;
};

// Radio cells, row by row; each cell has a title, a tag and the choice
// keyword it represents (none for cells beyond the option's choices).
class MatrixControl : public Control {
 public:
  ControlKind kind() const override { return ControlKind::kMatrix; }
  virtual int cellCount() const = 0;
  virtual int cellTag(int cell) const = 0;
  virtual std::string cellTitle(int cell) const = 0;
  virtual void setCellTitle(int cell, const std::string& title) = 0;
  virtual std::optional<std::string> cellKeyword(int cell) const = 0;
  virtual void setCellKeyword(int cell, std::optional<std::string> keyword) = 0;
  virtual bool isCellEnabled(int cell) const = 0;
  virtual void setCellEnabled(int cell, bool enabled) = 0;
  // Returns the selected cell, -1 when none is.
  virtual int selectedCell() const = 0;
  virtual void selectCell(int cell) = 0;
};

// A pop-up menu of items, each with a title and a choice keyword.
class PopUpMenuControl : public Control {
 public:
  ControlKind kind() const override { return ControlKind::kPopUpMenu; }
  virtual void removeAllItems() = 0;
  virtual void addItem(const std::string& title, const std::string& keyword) = 0;
  virtual int itemCount() const = 0;
  virtual std::string itemTitle(int item) const = 0;
  virtual std::string itemKeyword(int item) const = 0;
  // Returns the selected item, -1 when none is.
  virtual int selectedItem() const = 0;
  virtual void selectItem(int item) = 0;
};

// A push button or a check box (with a state).
class ButtonControl : public Control {
 public:
  ControlKind kind() const override { return ControlKind::kButton; }
  virtual std::string title() const = 0;
  virtual void setTitle(const std::string& title) = 0;
  virtual bool isOn() const = 0;
  virtual void setOn(bool on) = 0;
};

// A slider showing the number under its key in `effectContent`.
class SliderControl : public Control {
 public:
  ControlKind kind() const override { return ControlKind::kSlider; }
  virtual double minValue() const = 0;
  virtual void setMinValue(double value) = 0;
  virtual double maxValue() const = 0;
  virtual void setMaxValue(double value) = 0;
  virtual int tickMarks() const = 0;
  virtual void setTickMarks(int count) = 0;
  // Returns the shown value: within minValue..maxValue, on the slider's step.
  virtual double value() const = 0;
};

// A colour well showing the colour under its key in `effectContent`.
class ColourWellControl : public Control {
 public:
  ControlKind kind() const override { return ControlKind::kColourWell; }
  virtual Colour colour() const = 0;
};

// A text field: a label with its own text, or a value field showing the value
// under its key in `effectContent`.
class TextFieldControl : public Control {
 public:
  ControlKind kind() const override { return ControlKind::kTextField; }
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
};

// A panel's loaded layout.
class Layout {
 public:
  virtual ~Layout() = default;
  // Returns the control of that outlet name, null when the layout has none.
  virtual Control* control(std::string_view outlet) const = 0;
  virtual EffectContent& effectContent() = 0;
  // Commits a text edit in progress before the values are saved.
  virtual void endEditing() {}
};

// Builds layouts by panel name.
class LayoutLoader {
 public:
  virtual ~LayoutLoader() = default;
  // Returns the layout of the panel named name (owned by the caller), null
  // when there is none of that name.
  virtual std::unique_ptr<Layout> loadLayout(std::string_view name) = 0;
};

}  // namespace qvr::dialog
