// The maintenance utility's window offscreen: the main page, the walk into a
// task page set and back, and the remote control on a private session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>

#include "apps/maintenance/app/maintenance_window.h"
#include "apps/maintenance/pages/mainte_strings.h"
#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "apps/wizard/frame/sample_pages_fixture.h"
#include "private_bus_fixture.h"
#include "tests/support/qt_application.h"

namespace qvr::mainte {
namespace {

using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonFinish;
using wizard::kButtonNext;

// The window on recording alerts, quitting and modifiers, with the Qt queue
// for button masks; every task id shows a three-step sample page set.
class Utility : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = test::privateSessionBus();  // before Qt reaches the session bus
    test::ensureQtApplication();
    wizard::useStringTable(&qvrMainteStrings);
    NSWizardSheet::resetStateForTest();
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);  // no printers outside demonstration mode
    services_ = recording_.services();
    services_.queue = &queue_;
    utility_ = std::make_unique<MaintenanceWindow>(
        [this](int id) -> PageSetFactory {
          if (id < -12 || id > -2) return {};
          return [this, id](const PageSetContext&) {
            madeIds_.push_back(id);
            return std::make_shared<test::SamplePages>(test::sampleQtView(3), true);
          };
        },
        &services_);
  }
  void TearDown() override {
    utility_.reset();
    unsetenv("CUPS_SERVER");
    NSWizardSheet::resetStateForTest();
    wizard::useStringTable(nullptr);
  }

  template <class T>
  T* find(const char* name) {
    return utility_->window().findChild<T*>(QString::fromLatin1(name));
  }
  int buttons() {
    QApplication::processEvents();
    int mask = 0;
    for (int bit : {kButtonClose, kButtonBack, kButtonNext, kButtonFinish}) {
      if (utility_->window().button(bit)->isEnabled()) mask |= bit;
    }
    return mask;
  }
  void click(const char* name) {
    QApplication::processEvents();
    find<QAbstractButton>(name)->click();
  }
  // Whether the main page's radio is shown and on.
  bool checked(const char* radio) {
    auto* button = find<QRadioButton>(radio);
    return button != nullptr && button->isChecked();
  }
  QString printer() {
    auto* popup = find<QComboBox>("popupPrinter");
    return popup != nullptr ? popup->currentText() : QString();
  }

  std::string bus_;
  wizard::RecordingServices recording_;
  wizard::QueuedMainThread queue_;
  wizard::FrameServices services_;
  std::vector<int> madeIds_;
  std::unique_ptr<MaintenanceWindow> utility_;
};

TEST_F(Utility, EmptyListLeavesOnlyClose) {
  utility_->launch();
  EXPECT_EQ(find<QComboBox>("popupPrinter")->count(), 0);
  EXPECT_EQ(buttons(), kButtonClose);
  EXPECT_TRUE(checked("radioVRate"));
  EXPECT_EQ(find<QLabel>("labelMenu")->text().toStdString(), wizard::localizedString("IDS_MAIN_3"));
  EXPECT_EQ(utility_->window().button(kButtonFinish)->text().toStdString(), wizard::localizedString("IDS_BTN_FINISH"));
}

TEST_F(Utility, DemonstrationWalkIntoATaskAndBack) {
  recording_.modifiers.held = wizard::kModifierShift;
  utility_->launch();
  recording_.modifiers.held = wizard::kModifierShift | wizard::kModifierControl;
  click("buttonSearch");
  EXPECT_EQ(printer(), "Virtual Printer");
  EXPECT_EQ(buttons(), kButtonClose | kButtonNext);

  click("radioFire");
  click("btnNext");
  EXPECT_EQ(madeIds_, std::vector<int>{-4});
  EXPECT_EQ(find<QStackedWidget>("tab")->currentIndex(), 0);
  EXPECT_EQ(buttons(), kButtonClose | kButtonBack | kButtonNext);
  click("btnNext");
  click("btnNext");
  EXPECT_EQ(find<QStackedWidget>("tab")->currentIndex(), 2);
  click("btnNext");  // Ex Next on the last step: back to the main page
  EXPECT_EQ(printer(), "Virtual Printer");
  EXPECT_TRUE(checked("radioFire"));
  EXPECT_EQ(buttons(), kButtonClose | kButtonNext);

  click("btnNext");
  click("btnBack");  // Ex Back on step 0
  EXPECT_TRUE(checked("radioFire"));
  click("btnNext");
  utility_->delegate().pushFinish();  // Ex Finish (the sample never enables the button)
  EXPECT_TRUE(checked("radioFire"));
  EXPECT_EQ(madeIds_, (std::vector<int>{-4, -4, -4}));

  // A network printer takes the IP task away and moves that choice.
  auto* popup = find<QComboBox>("popupPrinter");
  popup->addItem("QVR_net", QVariant::fromValue<qint64>(0x20000100));
  click("radioIp");
  popup->setCurrentIndex(1);
  emit popup->activated(1);
  EXPECT_FALSE(find<QRadioButton>("radioIp")->isEnabled());
  EXPECT_FALSE(find<QLabel>("labelIp")->isEnabled());
  EXPECT_TRUE(checked("radioVRate"));
  popup->setCurrentIndex(0);
  emit popup->activated(0);
  EXPECT_TRUE(find<QRadioButton>("radioIp")->isEnabled());

  // Of two reports, the second wins.
  utility_->delegate().wizardCallback(7);
  utility_->delegate().wizardCallback(9);
  EXPECT_EQ(utility_->window().button(kButtonNext)->isEnabled(), false);
  EXPECT_EQ(buttons(), 9);
}

TEST_F(Utility, RemoteRequestsOnThePrivateBus) {
  if (bus_.empty()) GTEST_SKIP() << "dbus-daemon cannot run here";
  utility_->launch();
  ASSERT_NE(utility_->remote(), nullptr);
  ASSERT_TRUE(utility_->remote()->isListening());
  test::BusMonitor monitor;
  ASSERT_TRUE(monitor.running());

  ASSERT_TRUE(test::sendRemote("printer=Virtual Printer&menu=3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.count("echo") >= 1; }, 5000));
  EXPECT_TRUE(utility_->delegate().sheet().getDemoMode());
  EXPECT_EQ(find<QComboBox>("popupPrinter")->count(), 1);
  EXPECT_EQ(printer(), "Virtual Printer");
  EXPECT_TRUE(checked("radioSame"));
  EXPECT_EQ(buttons(), kButtonClose | kButtonNext);

  ASSERT_TRUE(test::sendRemote("menu"));
  ASSERT_TRUE(test::sendRemote("menu=12"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.count("echo") >= 3; }, 5000));
  EXPECT_TRUE(checked("radioSame"));

  // An echo from anyone is not answered: after it, one more request gives
  // exactly one more echo.
  ASSERT_TRUE(test::sendRemote("echo"));
  ASSERT_TRUE(test::sendRemote("menu=1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.count("menu=1") == 1 && monitor.count("echo") >= 5; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(monitor.count("echo"), 5);  // 3 answers, the sent echo, 1 answer
  EXPECT_TRUE(checked("radioColor"));

  // While a task page set is shown the request is only answered.
  click("btnNext");
  ASSERT_TRUE(test::sendRemote("menu=4"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.count("echo") >= 6; }, 5000));
  click("btnBack");
  EXPECT_TRUE(checked("radioColor"));
  EXPECT_EQ(monitor.count("echo"), 6);
}

TEST_F(Utility, TheProgramAnswersAndEndsOnSigterm) {
  if (bus_.empty()) GTEST_SKIP() << "dbus-daemon cannot run here";
  const std::string program = QVR7M_BINARY_DIR "/apps/maintenance/app/MaintenanceUtility";
  ASSERT_TRUE(std::filesystem::exists(program));
  test::BusMonitor monitor;
  std::string log = std::filesystem::temp_directory_path() / "qvr-mainte-program.log";
  pid_t pid = test::startProcess(program, log);
  ASSERT_GT(pid, 0);
  // The program listens once its window is up; ask until it answers.
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    test::sendRemote("menu=2");
    answered = QTest::qWaitFor([&] { return monitor.count("echo") >= 1; }, 200);
  }
  EXPECT_TRUE(answered);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) QTest::qWait(50);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended);
  std::filesystem::remove(log);
}

TEST_F(Utility, TheProgramRunsWithoutASessionBus) {
  const std::string program = QVR7M_BINARY_DIR "/apps/maintenance/app/MaintenanceUtility";
  std::string saved = getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr ? getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  std::string log = std::filesystem::temp_directory_path() / "qvr-mainte-nobus.log";
  pid_t pid = test::startProcess(program, log);
  setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  ASSERT_GT(pid, 0);
  QTest::qWait(800);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended without a bus";
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace qvr::mainte
