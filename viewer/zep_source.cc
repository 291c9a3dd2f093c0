/*
 * Presents a job's detail rows to a Qt view as a two-column table. setZep copies the rows and a
 * separate row count inside a model reset, so attached views reload. data gives column 0 the
 * looked-up label text and any other column the row's value, and headerData names the columns from
 * the string table.
 */
#include "viewer/zep_source.h"

#include "viewer/viewer_strings.h"

namespace qvr::viewer {

ZepSource::ZepSource(QObject* parent) : QAbstractTableModel(parent) {}

void ZepSource::setZep(const ZepString& job) {
  beginResetModel();
  mRows = detailRows(job);
  // The reported count comes from detailRowCount, not mRows.size(), so views may ask for rows past
  // the list; data answers those with an empty text.
  mRowCount = detailRowCount(job);
  endResetModel();
}

int ZepSource::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : mRowCount;
}

int ZepSource::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant ZepSource::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const std::size_t row = static_cast<std::size_t>(index.row());
  // Rows beyond the list are empty.
  if (index.row() < 0 || row >= mRows.size()) return QString();
  const DetailRow& r = mRows[row];
  if (index.column() == 0) {
    return r.labelKey.empty() ? QString() : QString::fromStdString(text(r.labelKey));
  }
  return QString::fromStdString(r.value);
}

QVariant ZepSource::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return QString::fromStdString(text(section == 0 ? "IDS_LIST_ITEM" : "IDS_LIST_VAULE"));
}

}  // namespace qvr::viewer
