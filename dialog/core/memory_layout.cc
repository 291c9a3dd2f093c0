// In-memory controls: state only, values of bound controls in effectContent.
#include "dialog/core/memory_layout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "dialog/core/text_numbers.h"

namespace qvr::dialog {
namespace {

// The state every control has, on top of its kind's interface.
template <typename Base>
class MemoryControl : public Base {
 public:
  // Every control starts enabled and visible; only its outlet name is taken from the spec.
  explicit MemoryControl(const ControlSpec& spec) : outlet_(spec.outlet) {}
  const std::string& outlet() const override { return outlet_; }
  bool isEnabled() const override { return enabled_; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool isHidden() const override { return hidden_; }
  void setHidden(bool hidden) override { hidden_ = hidden; }

 private:
  std::string outlet_;
  bool enabled_ = true;
  bool hidden_ = false;
};

class MemoryMatrix : public MemoryControl<MatrixControl> {
 public:
  // Each spec tag gives one cell with no title and no keyword; initControl later fills cell i from
  // PPD choice i.
  explicit MemoryMatrix(const ControlSpec& spec) : MemoryControl(spec) {
    for (int tag : spec.cellTags) cells_.push_back(Cell{tag, std::string(), std::nullopt, true});
  }
  int cellCount() const override { return static_cast<int>(cells_.size()); }
  // Out-of-range indexes read as -1, an empty title, no keyword or disabled, and writes to them
  // are ignored.
  int cellTag(int cell) const override { return valid(cell) ? cells_[cell].tag : -1; }
  std::string cellTitle(int cell) const override { return valid(cell) ? cells_[cell].title : std::string(); }
  void setCellTitle(int cell, const std::string& title) override {
    if (valid(cell)) cells_[cell].title = title;
  }
  std::optional<std::string> cellKeyword(int cell) const override {
    return valid(cell) ? cells_[cell].keyword : std::nullopt;
  }
  void setCellKeyword(int cell, std::optional<std::string> keyword) override {
    if (valid(cell)) cells_[cell].keyword = std::move(keyword);
  }
  bool isCellEnabled(int cell) const override { return valid(cell) && cells_[cell].enabled; }
  void setCellEnabled(int cell, bool enabled) override {
    if (valid(cell)) cells_[cell].enabled = enabled;
  }
  // The selection starts at cell 0, even for a matrix with no cells. selectCell ignores invalid
  // indexes, so the selection only moves to an existing cell.
  int selectedCell() const override { return selected_; }
  void selectCell(int cell) override {
    if (valid(cell)) selected_ = cell;
  }

 private:
  struct Cell {
    int tag = 0;
    std::string title;
    std::optional<std::string> keyword;
    bool enabled = true;
  };
  bool valid(int cell) const { return cell >= 0 && cell < cellCount(); }
  std::vector<Cell> cells_;
  int selected_ = 0;
};

// -1 means no item is selected. The first addItem after construction or removeAllItems selects
// item 0, and captureControl reads -1 as no value.
class MemoryPopUp : public MemoryControl<PopUpMenuControl> {
 public:
  using MemoryControl::MemoryControl;
  void removeAllItems() override {
    items_.clear();
    selected_ = -1;
  }
  void addItem(const std::string& title, const std::string& keyword) override {
    items_.push_back({title, keyword});
    if (selected_ < 0) selected_ = 0;
  }
  int itemCount() const override { return static_cast<int>(items_.size()); }
  std::string itemTitle(int item) const override { return valid(item) ? items_[item].first : std::string(); }
  std::string itemKeyword(int item) const override { return valid(item) ? items_[item].second : std::string(); }
  int selectedItem() const override { return selected_; }
  void selectItem(int item) override {
    if (valid(item)) selected_ = item;
  }

 private:
  bool valid(int item) const { return item >= 0 && item < itemCount(); }
  std::vector<std::pair<std::string, std::string>> items_;
  int selected_ = -1;
};

class MemoryButton : public MemoryControl<ButtonControl> {
 public:
  using MemoryControl::MemoryControl;
  std::string title() const override { return title_; }
  void setTitle(const std::string& title) override { title_ = title; }
  // A button starts off with an empty title.
  bool isOn() const override { return on_; }
  void setOn(bool on) override { on_ = on; }

 private:
  std::string title_;
  bool on_ = false;
};

// The slider keeps no value of its own: it reads effectContent under its binding key, which
// updateControl writes.
class MemorySlider : public MemoryControl<SliderControl> {
 public:
  MemorySlider(const ControlSpec& spec, const EffectContent& content)
      : MemoryControl(spec),
        content_(content),
        key_(spec.binding),
        minimum_(spec.minimum),
        maximum_(spec.maximum),
        step_(spec.step),
        ticks_(spec.tickMarks) {}
  double minValue() const override { return minimum_; }
  void setMinValue(double value) override { minimum_ = value; }
  double maxValue() const override { return maximum_; }
  void setMaxValue(double value) override { maximum_ = value; }
  int tickMarks() const override { return ticks_; }
  void setTickMarks(int count) override { ticks_ = count; }
  double value() const override {
    const EffectValue* v = content_.value(key_);
    // A missing, non-numeric or non-finite value shows as the minimum.
    double shown = v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : minimum_;
    if (!std::isfinite(shown)) shown = minimum_;
    // A slider stops on its steps and never leaves its range.
    shown = minimum_ + std::round((shown - minimum_) / step_) * step_;
    // The value is snapped to the nearest step counted from the minimum, then clamped. With range
    // 0..12 and step 0.5, a stored 3.3 gives 6.6 steps, rounded to 7, so 3.5; a stored 15 clamps
    // to 12. The max() keeps std::clamp's bounds ordered when maximum is below minimum.
    return std::clamp(shown, minimum_, std::max(minimum_, maximum_));
  }

 private:
  // This refers to the owning layout's content. content_ is declared before controls_ there, so
  // the content is built before any control and destroyed after all of them.
  const EffectContent& content_;
  std::string key_;
  double minimum_;
  double maximum_;
  double step_;
  int ticks_;
};

class MemoryColourWell : public MemoryControl<ColourWellControl> {
 public:
  MemoryColourWell(const ControlSpec& spec, const EffectContent& content)
      : MemoryControl(spec), content_(content), key_(spec.binding) {}
  Colour colour() const override {
    const EffectValue* v = content_.value(key_);
    // Any value that is not a Colour shows as a default Colour.
    return v && std::holds_alternative<Colour>(*v) ? std::get<Colour>(*v) : Colour{};
  }

 private:
  const EffectContent& content_;
  std::string key_;
};

class MemoryTextField : public MemoryControl<TextFieldControl> {
 public:
  MemoryTextField(const ControlSpec& spec, EffectContent& content)
      : MemoryControl(spec), content_(content), key_(spec.binding) {}
  std::string text() const override {
    // Unbound fields, such as labels, keep their own text. Bound fields read the shared content,
    // showing numbers through formatGeneral and any other type as empty.
    if (key_.empty()) return text_;
    const EffectValue* v = content_.value(key_);
    if (!v) return std::string();
    if (const auto* number = std::get_if<double>(v)) return formatGeneral(*number);
    if (const auto* text = std::get_if<std::string>(v)) return *text;
    return std::string();
  }
  void setText(const std::string& text) override {
    if (key_.empty()) {
      text_ = text;
    } else {
      // A bound field writes the text into the shared content under its key, not into text_.
      content_.setValue(key_, text);
    }
  }

 private:
  EffectContent& content_;
  std::string key_;
  std::string text_;
};

class MemoryLayout : public Layout {
 public:
  // One control is built per spec, chosen by kind; sliders, colour wells and text fields share
  // content_. If two specs have the same outlet, emplace keeps the first control and drops the
  // later one.
  explicit MemoryLayout(const PanelDescription& description) {
    for (const ControlSpec& spec : description.controls) {
      std::unique_ptr<Control> control;
      switch (spec.kind) {
        case ControlKind::kMatrix:
          control = std::make_unique<MemoryMatrix>(spec);
          break;
        case ControlKind::kPopUpMenu:
          control = std::make_unique<MemoryPopUp>(spec);
          break;
        case ControlKind::kButton:
          control = std::make_unique<MemoryButton>(spec);
          break;
        case ControlKind::kSlider:
          control = std::make_unique<MemorySlider>(spec, content_);
          break;
        case ControlKind::kColourWell:
          control = std::make_unique<MemoryColourWell>(spec, content_);
          break;
        case ControlKind::kTextField:
          control = std::make_unique<MemoryTextField>(spec, content_);
          break;
      }
      controls_.emplace(std::string(spec.outlet), std::move(control));
    }
  }
  Control* control(std::string_view outlet) const override {
    // The std::less<> comparator lets find take a string_view without building a string. An
    // unknown outlet gives null.
    const auto it = controls_.find(outlet);
    return it == controls_.end() ? nullptr : it->second.get();
  }
  EffectContent& effectContent() override { return content_; }

 private:
  EffectContent content_;
  std::map<std::string, std::unique_ptr<Control>, std::less<>> controls_;
};

}  // namespace

std::unique_ptr<Layout> makeMemoryLayout(const PanelDescription& description) {
  // The caller owns the layout, and with it every control and the content they point into.
  return std::make_unique<MemoryLayout>(description);
}

std::unique_ptr<Layout> MemoryLayoutLoader::loadLayout(std::string_view name) {
  // An unknown panel name gives null, so panelView then has no layout.
  const PanelDescription* description = panelDescription(name);
  return description ? makeMemoryLayout(*description) : nullptr;
}

}  // namespace qvr::dialog
