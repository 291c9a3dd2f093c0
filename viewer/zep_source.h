// The detail table's data: the job's detail rows, column 0 the label and
// every other column the value.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "viewer/job_rows.h"

namespace qvr::viewer {

class ZepSource : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ZepSource(QObject* parent = nullptr);

  // Takes the rows of a job (the job is read now; it need not outlive this).
  void setZep(const ZepString& job);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<DetailRow> mRows;
  int mRowCount = 0;
};

}  // namespace qvr::viewer
