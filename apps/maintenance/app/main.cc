// MaintenanceUtility: the QVR-7m maintenance wizard.
#include <QApplication>

#include "apps/maintenance/app/maintenance_window.h"
#include "apps/maintenance/pages/mainte_strings.h"
#include "apps/wizard/frame/localisation.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MaintenanceUtility"));
  QApplication::setDesktopFileName(QStringLiteral("com.vantor.qvr7m.mainte"));
  // The strings table is installed before the window is built, so any text looked up while it is
  // built comes from this table.
  qvr::wizard::useStringTable(&qvrMainteStrings);
  qvr::mainte::MaintenanceWindow window;
  window.launch();
  // Runs the event loop and returns its exit code when the application quits.
  return QApplication::exec();
}
