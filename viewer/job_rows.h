// The two listings of a job's settings: the status column on the left of the
// document window and the rows of the detail table. Both are data here; the
// Qt layer places them.
#pragma once

#include <string>
#include <vector>

#include "viewer/zep_string.h"

namespace qvr::viewer {

// A rectangle in a view's own coordinates, y upwards from its bottom edge.
struct RectUp {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const RectUp&) const = default;
};

// One entry of the status column. `offset` is the running offset from the
// top after the entry's advance.
struct StatusItem {
  enum class Kind { Row, Separator, DetailButton };
  Kind kind = Kind::Row;
  std::string labelKey;  // rows only
  std::string value;
  int offset = 0;
};

// Returns the status column of a job, top down.
std::vector<StatusItem> statusColumn(const ZepString& job);

// Places of an item in a view of height viewHeight (y upwards): the label and
// the value of a row, the line of a separator, and for the detail button its
// origin (width and height 0).
RectUp statusLabelRect(const StatusItem& item, double viewHeight);
RectUp statusValueRect(const StatusItem& item, double viewHeight);
RectUp statusSeparatorRect(const StatusItem& item, double viewHeight);
RectUp statusButtonOrigin(const StatusItem& item, double viewHeight);

// One row of the detail table: a label key and its value; both empty for an
// empty row.
struct DetailRow {
  std::string labelKey;
  std::string value;
  bool operator==(const DetailRow&) const = default;
};

// Returns the rows of the detail table in order (the rows whose condition
// holds).
std::vector<DetailRow> detailRows(const ZepString& job);
// Returns the number of rows the table shows: it depends on the ink kinds
// only, so a shorter list ends in empty rows and a longer one is cut.
int detailRowCount(const ZepString& job);

}  // namespace qvr::viewer
