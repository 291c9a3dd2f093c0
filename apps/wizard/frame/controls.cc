/*
 * Finds a pop-up item by its title, scanning the items in order.
 */
#include "apps/wizard/frame/controls.h"

namespace qvr::wizard {

int indexOfItem(const Control& popup, std::string_view title) {
  for (int i = 0; i < popup.itemCount(); ++i) {
    if (popup.itemTitle(i) == title) return i;
  }
  return -1;
}

}  // namespace qvr::wizard
