// Shows the firmware updater's window in demonstration mode on the parts
// step of a package, for the README's screenshot: tools/firmup-screenshot.sh
// runs it under Xvfb, waits for "READY" and takes the window with import.
//
//   firmup_window_shot PACKAGE.qzd
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

#include "apps/firmware/printer_link.h"
#include "apps/firmware/updater_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PACKAGE.qzd\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  qvr::firmup::FlatPrinterAccess printers;
  qvr::firmup::UpdaterWindow updater(printers);
  updater.delegate().updateSheet().setDemo();
  updater.window().findChild<QLineEdit*>("text1File")->setText(QString::fromLocal8Bit(argv[1]));
  updater.window().show();
  if (!QTest::qWaitForWindowExposed(&updater.window())) return 1;
  for (int i = 0; i < 3; ++i) {
    updater.delegate().pushNext();
    QTest::qWait(100);
  }
  std::printf("READY\n");
  std::fflush(stdout);
  return app.exec();
}
