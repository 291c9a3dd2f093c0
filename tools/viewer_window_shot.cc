// Opens a job file in a viewer document window on the display the program
// runs on and saves the window's picture as PNG (the README's screenshot,
// taken under Xvfb by tools/viewer-screenshot.sh).
//
//   viewer_window_shot JOB OUT.png
#include <QApplication>
#include <QTest>
#include <cstdio>

#include "viewer/dialogs.h"
#include "viewer/document_controller.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s JOB OUT.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  qvr::viewer::QtDialogs dialogs;
  qvr::viewer::DocumentController controller(dialogs, "");
  qvr::viewer::Document* d = controller.openTitled(argv[1]);
  if (d == nullptr) return 1;
  d->resize(1280, 860);
  if (!QTest::qWaitForWindowExposed(d)) return 1;
  QTest::qWait(500);
  return d->grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
