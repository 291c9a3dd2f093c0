// Alerts, file choosers and the printer choice behind small interfaces, so
// tests answer them without blocking; the Qt forms are the real ones.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qvr::viewer {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message with one button, run modally.
  virtual void alert(QWidget* parent, const QString& text) = 0;
  // Returns the job file chosen to open, or an empty text.
  virtual QString chooseFileToOpen(QWidget* parent) = 0;
  // Returns where to save a job (suggested name, the one allowed
  // extension), or an empty text when cancelled.
  virtual QString chooseSavePath(QWidget* parent, const QString& name, const QString& extension) = 0;
  // Returns the index of the queue chosen in the printer choice panel, -1
  // when cancelled, -2 when confirmed without a choice.
  virtual int choosePrinter(QWidget* parent, const QStringList& queues) = 0;
  // Runs a window's own panel (the detail panel) modally.
  virtual void runPanel(QDialog* panel) = 0;
};

// QMessageBox, QFileDialog and a dialog with the one-column table
// `tableSelect` and `buttonSelect`.
class QtDialogs : public Dialogs {
 public:
  void alert(QWidget* parent, const QString& text) override;
  QString chooseFileToOpen(QWidget* parent) override;
  QString chooseSavePath(QWidget* parent, const QString& name, const QString& extension) override;
  int choosePrinter(QWidget* parent, const QStringList& queues) override;
  void runPanel(QDialog* panel) override;
};

// Returns a localised text as a QString.
QString qtText(const char* key);

}  // namespace qvr::viewer
