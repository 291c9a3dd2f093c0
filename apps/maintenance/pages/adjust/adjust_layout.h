// The controls of an adjustment page set as data: per step the outlets, the
// kind of control, its fixed text key(s) or picture, and what pressing it
// does. The page logic sets the fixed texts from it; the Qt binding builds
// and wires the widgets from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvr::mainte {

enum class ControlKind { kLabel, kCheck, kImage, kMatrix, kPopup, kButton, kTextField };

// What a button or a matrix reports to the page set.
enum class ControlAction { kNone, kCheck, kResult, kReadjust, kReturn, kShowPanel, kEndPanel, kTextEdit };

struct ControlLayout {
  ControlKind kind;
  std::string_view outlet;
  // Fixed texts: a key, or two keys joined by a blank line; empty when the
  // text depends on the head or is set by the page set.
  std::string_view key = {};
  std::string_view key2 = {};
  // Fixed picture of an image control.
  std::string_view image = {};
  ControlAction action = ControlAction::kNone;
  // The example panel a button shows or ends.
  std::string_view panel = {};
  // A matrix: its cells by row (with their text keys) and the done indicator
  // beside each ("" for none). A result matrix has one row of two columns.
  std::vector<std::string_view> cells = {};
  std::vector<std::string_view> cellKeys = {};
  std::vector<std::string_view> indicators = {};
  // A pop-up's item titles.
  std::vector<std::string> items = {};
  // A pop-up's caption beside it: the label's outlet and its text key.
  std::string_view caption = {};
  std::string_view captionKey = {};
};

struct PanelLayout {
  std::string_view outlet;
  std::vector<ControlLayout> controls;
};

struct PagesLayout {
  std::vector<std::vector<ControlLayout>> steps;
  std::vector<PanelLayout> panels;
};

// Builders that keep the tables short.
inline ControlLayout label(std::string_view outlet, std::string_view key = {}, std::string_view key2 = {}) {
  return {ControlKind::kLabel, outlet, key, key2};
}
inline ControlLayout checkBox(std::string_view outlet, std::string_view key) {
  return {ControlKind::kCheck, outlet, key, {}, {}, ControlAction::kCheck};
}
inline ControlLayout image(std::string_view outlet, std::string_view picture = {}) {
  return {ControlKind::kImage, outlet, {}, {}, picture};
}
inline ControlLayout button(std::string_view outlet, std::string_view key, ControlAction action,
                            std::string_view panel = {}) {
  return {ControlKind::kButton, outlet, key, {}, {}, action, panel};
}
inline ControlLayout textField(std::string_view outlet) {
  return {ControlKind::kTextField, outlet, {}, {}, {}, ControlAction::kTextEdit};
}
inline ControlLayout matrix(std::string_view outlet, std::vector<std::string_view> cells,
                            std::vector<std::string_view> cellKeys, std::vector<std::string_view> indicators = {},
                            ControlAction action = ControlAction::kNone) {
  ControlLayout c{ControlKind::kMatrix, outlet};
  c.action = action;
  c.cells = std::move(cells);
  c.cellKeys = std::move(cellKeys);
  c.indicators = std::move(indicators);
  return c;
}
inline ControlLayout popup(std::string_view outlet, std::vector<std::string> items) {
  ControlLayout c{ControlKind::kPopup, outlet};
  c.items = std::move(items);
  return c;
}
// A pop-up with a caption label beside it, where a step shows several
// pop-ups of the same items.
inline ControlLayout captionedPopup(std::string_view outlet, std::vector<std::string> items, std::string_view caption,
                                    std::string_view captionKey) {
  ControlLayout c = popup(outlet, std::move(items));
  c.caption = caption;
  c.captionKey = captionKey;
  return c;
}

// Item titles "1" to "count": the numbers printed beside the check patterns.
std::vector<std::string> numberedItems(int count);

}  // namespace qvr::mainte
