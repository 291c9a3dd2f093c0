/*
 * Implements the Qt forms of the Dialogs interface. Each method builds a dialog on the stack, runs
 * it modally with exec() and turns its outcome into a plain value: a path, a queue index, or
 * nothing. Callers never keep a widget. Visible texts come from the localised table through
 * qtText.
 */
#include "viewer/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/viewer_strings.h"

namespace qvr::viewer {

QString qtText(const char* key) {
  return QString::fromStdString(text(key));
}

void QtDialogs::alert(QWidget* parent, const QString& message) {
  // No icon and no title, only the message and one OK button; exec blocks until it is dismissed.
  QMessageBox box(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok, parent);
  box.exec();
}

QString QtDialogs::chooseFileToOpen(QWidget* parent) {
  // Name filters match in any case: job files copied from other systems
  // often carry upper-case extensions.
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter("Job files (*.zeq7 *.zeq7f *.zeqm *.zeqmr *.zeq2)");
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtDialogs::chooseSavePath(QWidget* parent, const QString& name, const QString& extension) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QString("*.%1").arg(extension));
  // The filter offers only the one extension, and the default suffix is appended when the typed
  // name carries none.
  dialog.setDefaultSuffix(extension);
  if (!name.isEmpty()) dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void QtDialogs::runPanel(QDialog* panel) {
  panel->exec();
}

int QtDialogs::choosePrinter(QWidget* parent, const QStringList& queues) {
  QDialog panel(parent);
  panel.setObjectName("panelSelect");
  panel.setWindowTitle(qtText("IDS_SELECTPRINTER"));
  auto* table = new QListWidget(&panel);
  table->setObjectName("tableSelect");
  table->addItems(queues);
  // No row starts selected, so OK pressed without a pick yields -2 below rather than the first
  // queue.
  table->clearSelection();
  table->setCurrentRow(-1);
  table->scrollToTop();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &panel);
  QPushButton* ok = buttons->addButton(qtText("IDS_BUTTON_OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("buttonSelect");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &panel, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &panel, &QDialog::reject);
  auto* layout = new QVBoxLayout(&panel);
  layout->addWidget(table);
  layout->addWidget(buttons);
  if (parent != nullptr) {
    // adjustSize first, so width and height are the panel's real size when it is centred on the
    // parent's whole window frame.
    panel.adjustSize();
    const QRect w = parent->window()->frameGeometry();
    panel.move(w.center() - QPoint(panel.width() / 2, panel.height() / 2));
  }
  if (panel.exec() != QDialog::Accepted) return -1;
  const QList<QListWidgetItem*> chosen = table->selectedItems();
  // Items were added in the order of queues, so the selected row is directly the index the caller
  // looks up.
  return chosen.isEmpty() ? -2 : table->row(chosen.first());
}

}  // namespace qvr::viewer
