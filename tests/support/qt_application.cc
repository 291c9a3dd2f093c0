#include "tests/support/qt_application.h"

#include <stdlib.h>

#include <QApplication>
#include <string>

namespace qvr::test {

void ensureQtApplication() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (getenv("XDG_RUNTIME_DIR") == nullptr) {
    // Qt warns about a missing or foreign runtime folder; a private 0700 one is quiet.
    static std::string runtime = "/tmp/qvr-qt-XXXXXX";
    if (mkdtemp(runtime.data()) != nullptr) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  static int argc = 1;
  static char name[] = "qvr-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

}  // namespace qvr::test
