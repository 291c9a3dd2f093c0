#include "apps/maintenance/app/page_set_table.h"

#include <map>

#include "apps/maintenance/pages/adjust/adjust_view_qt.h"
#include "apps/maintenance/pages/settings/qt_settings_pages.h"

// Page-set folders add their factory's header here, and one line per id to
// the table below: {kColorPagesId, &makeColorPages}, where
//   std::shared_ptr<wizard::NSWizardPages> makeColorPages(const PageSetContext&);
// makes the page set with its Qt view.

namespace qvr::mainte {

PageSetFactory pageSetFactory(int id) {
  static const std::map<int, PageSetFactory> table = {
      // One line per page-set id, kept in id order.
      {kVRatePagesId, &makeVRatePages}, {kColorPagesId, &makeColorPages}, {kFirePagesId, &makeFirePages},
      {kSamePagesId, &makeSamePages},   {kFeedPagesId, &makeFeedPages},   {kPosPagesId, &makePosPages},
      {kLogPagesId, &makeLogPages},   {kIpPagesId, &makeIpPages},     {kHumidPagesId, &makeHumidPages},
      {kCircPagesId, &makeCircPages}, {kTimePagesId, &makeTimePages},
  };
  auto it = table.find(id);
  return it != table.end() ? it->second : PageSetFactory();
}

}  // namespace qvr::mainte
