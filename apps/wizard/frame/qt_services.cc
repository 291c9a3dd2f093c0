/*
 * Implements the Qt forms of the frame's services over Qt's application, dialog and timer classes.
 * The alert box and file panels take the window held in a QPointer as parent. The alert opens
 * window-modal and returns at once, while the file panels return only after the operator closes
 * them. Timers wrap a QTimer that lives as long as the returned Timer object. Posted work goes
 * through queued invocations on the application object.
 */
#include "apps/wizard/frame/qt_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <ctime>

namespace qvr::wizard {
namespace {

class QtTimer : public Timer {
 public:
  QtTimer(double seconds, std::function<void()> tick) {
    // The interval is whole milliseconds, truncated: 0.0015 s gives 1 ms, and anything under 0.001
    // s gives 0.
    timer_.setInterval(static_cast<int>(seconds * 1000));
    // Destroying the QtTimer destroys timer_, which drops this connection, so ticks stop as Timer
    // requires.
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
    timer_.start();
  }

 private:
  QTimer timer_;
};

QString startFolder(const std::string& start) {
  QFileInfo info(QString::fromStdString(start));
  // An empty start gives a null string, leaving the folder to the dialog. A directory is used as
  // it is; a file path gives its folder, so /a/b.txt gives /a.
  if (start.empty()) return {};
  return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

}  // namespace

void MessageBoxAlerts::showCritical(const std::string& message, const std::string& informative) {
  // The box deletes itself on close, so nothing here keeps it. Its parent is null once the window
  // is gone.
  auto* box = new QMessageBox(window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("alert"));
  box->setIcon(QMessageBox::Critical);
  box->setText(QString::fromStdString(message));
  box->setInformativeText(QString::fromStdString(informative));
  box->setStandardButtons(QMessageBox::Ok);
  box->setWindowModality(Qt::WindowModal);
  // open() returns at once, unlike exec(), as AlertSink's contract asks.
  box->open();
}

void ApplicationQuitter::quit() {
  QCoreApplication::quit();
}

int KeyboardModifiers::modifiers() const {
  Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
  // Only Shift and Control are mapped: both held give 1|2 = 3, and other modifiers are dropped.
  return (held.testFlag(Qt::ShiftModifier) ? kModifierShift : 0) |
         (held.testFlag(Qt::ControlModifier) ? kModifierControl : 0);
}

std::optional<std::string> DialogFileChooser::chooseFile(const std::string& start,
                                                         const std::vector<std::string>& extensions) {
  QStringList patterns;
  // Each extension becomes a glob: {"png", "jpg"} gives "*.png *.jpg". An empty list gives a null
  // filter, so any file shows.
  for (const auto& extension : extensions) patterns << QStringLiteral("*.") + QString::fromStdString(extension);
  QString filter = patterns.isEmpty() ? QString() : patterns.join(QLatin1Char(' '));
  QString chosen = QFileDialog::getOpenFileName(window_, QString(), startFolder(start), filter);
  // A cancelled panel returns an empty string, mapped to nothing.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

std::optional<std::string> DialogFileChooser::chooseFolder(const std::string& start) {
  QString chosen = QFileDialog::getExistingDirectory(window_, QString(), startFolder(start));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

std::time_t SystemClock::now() const {
  return std::time(nullptr);
}

std::unique_ptr<Timer> SystemClock::every(double seconds, std::function<void()> tick) {
  return std::make_unique<QtTimer>(seconds, std::move(tick));
}

void QueuedMainThread::post(std::function<void()> work) {
  // Queued on the application object, the functor runs from the event loop after the current
  // event, in posting order.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace qvr::wizard
