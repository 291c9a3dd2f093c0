// The layout's key-to-value store.
#include "dialog/core/layout.h"

namespace qvr::dialog {

const EffectValue* EffectContent::value(std::string_view key) const {
  // The std::less<> comparator lets a string_view key be looked up without building a string.
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void EffectContent::setValue(const std::string& key, EffectValue value) {
  // A key that is set again replaces its value; then every observer is called in the order it was
  // added.
  values_.insert_or_assign(key, std::move(value));
  for (const Observer& observer : observers_) observer(key);
}

void EffectContent::observe(Observer observer) {
  observers_.push_back(std::move(observer));
}

}  // namespace qvr::dialog
