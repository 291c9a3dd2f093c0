// Saves a picture of the print-settings window of a queue: the README's
// screenshot, retaken by tools/screenshot-print-settings.sh.
//
//   qvr7m_grab_print_settings QUEUE OUT.png
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "dialog/cups/cups_dest_host.h"
#include "dialog/cups/settings_window.h"
#include "dialog/qt/widget_layout.h"

int main(int argc, char** argv) {
  // QApplication removes the Qt options it knows from argc and argv, so the count check below sees
  // only the program's own arguments.
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: qvr7m_grab_print_settings QUEUE OUT.png\n");
    return 1;
  }
  std::string error;
  auto host = qvr::dialog::CupsDestHost::open(argv[1], &error);
  if (!host) {
    std::fprintf(stderr, "qvr7m_grab_print_settings: %s\n", error.c_str());
    return 1;
  }
  qvr::dialog::MessageBoxAlertSink alerts;
  qvr::dialog::SettingsWindow window(*host, {"sample.pdf"}, qvr::dialog::widgetServices(alerts));
  window.tabs()->setCurrentIndex(1);
  window.show();
  bool saved = false;
  // The grab waits half a second so the window is laid out and painted; the exit status says
  // whether the PNG was written.
  QTimer::singleShot(500, [&] {
    saved = window.grab().save(QString::fromLocal8Bit(argv[2]));
    app.quit();
  });
  app.exec();
  return saved ? 0 : 1;
}
