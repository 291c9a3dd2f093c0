// qvr7m-print-settings [-d QUEUE] [FILE...]: edits a QVR-7m queue's job
// options with the print-dialog panels, saves them as the user's defaults
// for the queue or prints the files with them.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QInputDialog>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dialog/cups/cups_dest_host.h"
#include "dialog/cups/settings_window.h"
#include "dialog/qt/widget_layout.h"
#include "library/printing/printer_lookup.h"
#include "platform/print_system.h"
#include "qvr7m_printers.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "qvr7m-print-settings: %s\n", message.c_str());
  return 1;
}

bool readableFile(const std::string& path) {
  struct stat info {};
  // Regular files only, readable by the user running the program, checked before any window opens.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// Returns the local QVR-7m queues (file-output queues included).
std::vector<std::string> qvrQueues() {
  std::vector<std::string> names;
  for (const qvr::platform::PrintQueue& queue : qvr::platform::printSystem().queues()) {
    // Remote queues are skipped; a queue counts when its printer type has the QVR-7m bit.
    if (!queue.remote && (qvr::printerTypeOf(queue) & QVR_PRINTER_TYPE_QVR7M)) names.push_back(queue.identifier);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string queue;
  std::vector<std::string> files;
  const QStringList arguments = QApplication::arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    const std::string argument = arguments[i].toStdString();
    // -d takes the next argument as the queue, a later -d winning; every other argument, dashed or
    // not, is taken as a file.
    if (argument == "-d") {
      if (++i >= arguments.size()) return fail("-d needs a queue name");
      queue = arguments[i].toStdString();
    } else if (argument == "-h" || argument == "--help") {
      std::printf("usage: qvr7m-print-settings [-d QUEUE] [FILE...]\n");
      return 0;
    } else {
      files.push_back(argument);
    }
  }
  for (const std::string& file : files) {
    if (!readableFile(file)) return fail("\"" + file + "\" is not a readable file");
  }

  const std::vector<std::string> queues = qvrQueues();
  if (queue.empty()) {
    if (queues.empty()) return fail("no QVR-7m print queue found (is the print system running?)");
    // One queue is taken without asking; with several the user picks from a list that starts on
    // the first.
    if (queues.size() == 1) {
      queue = queues.front();
    } else {
      QStringList items;
      for (const std::string& name : queues) items << QString::fromStdString(name);
      bool chosen = false;
      const QString pick = QInputDialog::getItem(nullptr, "QVR-7m", "Print queue:", items, 0, false, &chosen);
      // Cancelling the picker exits with 1 and no message.
      if (!chosen) return 1;
      queue = pick.toStdString();
    }
  } else if (std::find(queues.begin(), queues.end(), queue) == queues.end()) {
    if (queues.empty()) return fail("\"" + queue + "\": the print system cannot be reached or has no QVR-7m queue");
    return fail("\"" + queue + "\" is not a QVR-7m print queue of this print system");
  }

  std::string error;
  std::unique_ptr<qvr::dialog::CupsDestHost> host = qvr::dialog::CupsDestHost::open(queue, &error);
  if (!host) return fail(error);
  qvr::dialog::MessageBoxAlertSink alerts;
  qvr::dialog::SettingsWindow window(*host, files, qvr::dialog::widgetServices(alerts));
  // The exit status is 0 only when Print or Save succeeded and closed the window.
  return window.exec() == QDialog::Accepted ? 0 : 1;
}
