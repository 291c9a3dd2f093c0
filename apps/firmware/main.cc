// FirmwareUpdater: checks a firmware package against a QVR-7m printer and
// sends the parts that are newer than the printer's.
//
//   FirmwareUpdater
#include <QApplication>

#include "apps/firmware/printer_link.h"
#include "apps/firmware/update_steps.h"
#include "apps/firmware/updater_window.h"
#include "apps/wizard/frame/localisation.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qvr::wizard::useStringTable(&qvrFirmwareStrings);
  QApplication::setApplicationName("FirmwareUpdater");
  QApplication::setApplicationDisplayName(QString::fromStdString(qvr::wizard::localizedString("IDS_APP_NAME")));
  QApplication::setDesktopFileName("com.vantor.qvr7m.firmup");
  qvr::firmup::FlatPrinterAccess printers;
  qvr::firmup::UpdaterWindow updater(printers);
  updater.window().show();
  return app.exec();
}
