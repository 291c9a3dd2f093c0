// Dialogs that answer at once and record what they were asked, so viewer
// tests never block on a modal window.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "viewer/dialogs.h"

namespace qvr::test {

class RecordingDialogs : public qvr::viewer::Dialogs {
 public:
  void alert(QWidget*, const QString& text) override { alerts.push_back(text.toStdString()); }
  QString chooseFileToOpen(QWidget*) override {
    ++openPanels;
    return openPath;
  }
  QString chooseSavePath(QWidget*, const QString& name, const QString& extension) override {
    ++savePanels;
    suggested = name.toStdString() + "." + extension.toStdString();
    return savePath;
  }
  int choosePrinter(QWidget*, const QStringList& queues) override {
    offered = queues;
    return printer;
  }
  void runPanel(QDialog* panel) override {
    panel->show();
    panels.push_back(panel);
  }
  std::vector<QDialog*> panels;
  std::vector<std::string> alerts;
  int openPanels = 0;
  int savePanels = 0;
  QString openPath;
  QString savePath;
  std::string suggested;
  QStringList offered;
  int printer = -1;
};

}  // namespace qvr::test
