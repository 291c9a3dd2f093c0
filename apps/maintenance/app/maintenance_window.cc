/*
 * Builds the maintenance wizard window, sends its four buttons to the AppDelegate and starts the
 * remote control once the window is launched. window_ is declared first, so it exists before
 * alerts_ and files_, which are built with it. The delegate receives either the caller's services
 * or a set built from this object's own service members. launch shows the window, runs the
 * delegate's launch step, and only then creates the RemoteControl, whose handler reaches into the
 * delegate's main pages.
 */
#include "apps/maintenance/app/maintenance_window.h"

#include "apps/maintenance/app/main_pages_view.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {
namespace {

QString text(const char* key) {
  return QString::fromStdString(wizard::localizedString(key));
}

}  // namespace

MaintenanceWindow::MaintenanceWindow(AppDelegate::FactoryLookup factories, const wizard::FrameServices* services)
    : window_(std::make_unique<wizard::QtWizardWindow>()), alerts_(window_.get()), files_(window_.get()) {
  window_->setObjectName(QStringLiteral("window"));
  window_->setWindowTitle(text("IDS_APP_TITLE"));
  window_->setButtonTitles(text("IDS_BTN_CLOSE"), text("IDS_BTN_BACK"), text("IDS_BTN_NEXT"), text("IDS_BTN_FINISH"));
  window_->resize(640, 520);
  // This set points at this object's own members and is used only when the caller passes no
  // services.
  wizard::FrameServices own{&alerts_, &quitter_, &modifiers_, &files_, &clock_, &queue_, {}};
  delegate_ = std::make_unique<AppDelegate>(*window_, services != nullptr ? *services : own, mainPagesView(),
                                            std::move(factories));
  // Each wizard button id goes to the delegate method of the same name; any other id is ignored.
  window_->setPressHandler([this](int button) {
    switch (button) {
      case wizard::kButtonClose:
        delegate_->pushClose();
        break;
      case wizard::kButtonBack:
        delegate_->pushBack();
        break;
      case wizard::kButtonNext:
        delegate_->pushNext();
        break;
      case wizard::kButtonFinish:
        delegate_->pushFinish();
        break;
      default:
        break;
    }
  });
}

// The remote control is dropped before the delegate because its handler calls the delegate.
MaintenanceWindow::~MaintenanceWindow() {
  remote_.reset();
  delegate_.reset();
}

void MaintenanceWindow::launch() {
  window_->show();
  delegate_->applicationDidFinishLaunching();
  // A request is answered with the echo when there are no main pages yet, or when the main pages
  // report that they took the object.
  remote_ = std::make_unique<RemoteControl>([this](const std::string& object) {
    MainPages* main = delegate_->mainPages();
    return main == nullptr || main->notified(object);
  });
}

}  // namespace qvr::mainte
