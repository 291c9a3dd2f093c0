// FirmwareUpdater: checks a firmware package against a QVR-7m printer and
// sends the parts that are newer than the printer's.
//
//   FirmwareUpdater
#include <QApplication>

#include "apps/firmware/app_delegate.h"
#include "apps/firmware/main_pages_view.h"
#include "apps/firmware/printer_link.h"
#include "apps/firmware/update_steps.h"
#include "apps/maintenance/frame/localisation.h"
#include "apps/maintenance/frame/qt_services.h"
#include "apps/maintenance/frame/qt_wizard_window.h"

namespace {

QString text(const char* key) {
  return QString::fromStdString(qvr::wizard::localizedString(key));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qvr;
  QApplication app(argc, argv);
  wizard::useStringTable(&qvrFirmwareStrings);
  QApplication::setApplicationName("FirmwareUpdater");
  QApplication::setApplicationDisplayName(text("IDS_APP_NAME"));
  QApplication::setDesktopFileName("com.vantor.qvr7m.firmup");

  wizard::QtWizardWindow window;
  window.setObjectName("window");
  window.setWindowTitle(text("IDS_APP_NAME"));
  window.resize(620, 420);
  window.setButtonTitles(text("IDS_BTN_CLOSE"), text("IDS_BTN_BACK"), text("IDS_BTN_NEXT"), text("IDS_BTN_FINISH"));
  wizard::MessageBoxAlerts alerts(&window);
  wizard::ApplicationQuitter quitter;
  wizard::KeyboardModifiers modifiers;
  wizard::DialogFileChooser files(&window);
  wizard::SystemClock clock;
  wizard::QueuedMainThread queue;
  firmup::FlatPrinterAccess printers;
  firmup::AppDelegate delegate(window, {&alerts, &quitter, &modifiers, &files, &clock, &queue, {}}, printers,
                               firmup::mainPagesView());
  window.setPressHandler([&delegate](int button) { firmup::pressWindowButton(delegate, button); });
  delegate.applicationDidFinishLaunching();
  window.show();
  return app.exec();
}
