// The one QApplication of a test program, made headless.
#pragma once

namespace qvr::test {

// Sets QT_QPA_PLATFORM=offscreen and a private XDG_RUNTIME_DIR (unless the
// caller set them), then creates the program's QApplication on first call.
// Call it at the start of every test that makes widgets.
void ensureQtApplication();

}  // namespace qvr::test
