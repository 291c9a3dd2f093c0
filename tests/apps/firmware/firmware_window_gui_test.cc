// The updater's window offscreen: the demonstration walk through the six
// steps on the real widgets with the frame's recording services, the alert
// of a bad package, and the built program's start and end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <chrono>
#include <string>
#include <thread>

#include "apps/firmware/app_delegate.h"
#include "apps/firmware/main_pages_view.h"
#include "apps/firmware/update_steps.h"
#include "apps/firmware/updater_window.h"
#include "apps/wizard/frame/qt_wizard_window.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "tests/apps/firmware/fake_printer.h"
#include "tests/support/qt_application.h"

namespace qvr::firmup {
namespace {

using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonFinish;
using wizard::kButtonNext;

// Looks a key up in the updater's string table through the platform's localisation, so expected
// texts follow the table instead of being spelled out in the test.
std::string tr(std::string_view key) {
  return platform::localisedString(qvrFirmwareStrings, key);
}

class FirmwareWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake access offers one queue, "QVR7m", with type mask 0x20000100;
    // OneModifierIsNoDemonstration expects this queue's popup item to carry network flag 1.
    access.state.queues = {{"QVR7m", 0x20000100}};
    // Every frame button the operator presses is passed, with its mask bit, to the delegate
    // through pressWindowButton.
    window.setPressHandler([this](int button) { pressWindowButton(delegate, button); });
    delegate.applicationDidFinishLaunching();
    // Showing the window matters for click(): it clicks only visible buttons, and no child is
    // visible while its window is hidden.
    window.show();
    // Flushes the masks queued by launching, so each test's first buttons() check sees the package
    // step's real mask.
    settle();
  }
  // Applies the deferred button masks, as the event loop would.
  void settle() { services.queue.runPending(); }
  template <class W>
  W* find(const char* outlet) {
    // Widgets are found by object name; on a miss the failure message names the outlet and the
    // null pointer is still returned to the caller.
    W* widget = window.findChild<W*>(outlet);
    EXPECT_NE(widget, nullptr) << outlet;
    return widget;
  }
  QString text(const char* outlet) { return find<QLabel>(outlet)->text(); }
  // A click as the operator makes it; a disabled or hidden button ignores it.
  void click(QAbstractButton* button) {
    // Only a visible, enabled button is clicked, so pressing a step's hidden or disabled button
    // changes nothing, as for the operator; settle() then applies any mask the click deferred.
    if (button->isVisible() && button->isEnabled()) button->click();
    settle();
  }
  // The frame's button is looked up by its mask bit, then clicked under the same visibility and
  // enabled rules.
  void press(int button) { click(window.button(button)); }
  // Enabled buttons as a mask, a hidden button counting as off.
  int buttons() {
    // Example: on the package step Close and Next are shown and enabled, giving kButtonClose |
    // kButtonNext, while Finish is hidden and adds nothing.
    int mask = 0;
    for (int bit : {kButtonClose, kButtonBack, kButtonNext, kButtonFinish}) {
      if (window.isButtonVisible(bit) && window.isButtonEnabled(bit)) mask |= bit;
    }
    return mask;
  }
  // The step the view shows.
  int step() { return find<QStackedWidget>("tab")->currentIndex(); }

  // The application comes before any widget.
  struct QtApplication {
    // Members are built in declaration order, so this one is built before window; it makes sure a
    // Qt application exists before any widget is created.
    QtApplication() { qvr::test::ensureQtApplication(); }
  } application;
  wizard::QtWizardWindow window;
  wizard::RecordingServices services;
  test::FakeAccess access;
  // Declared last, so the window, services and access it refers to are already built when it is
  // constructed.
  AppDelegate delegate{window, services.services(), access, mainPagesView()};
};

TEST_F(FirmwareWindowTest, DemonstrationWalk) {
  EXPECT_EQ(step(), kStepPackage);
  EXPECT_EQ(buttons(), kButtonClose | kButtonNext);
  EXPECT_FALSE(window.isButtonVisible(kButtonFinish));

  // Pre-filling the field lets the test check that the chooser opens at the path already typed.
  find<QLineEdit>("text1File")->setText("/somewhere/old.qzd");
  // The recording file service hands this path to the next chooser request.
  services.files.answers.push_back(test::packagePath("intact.qzd"));
  click(find<QPushButton>("button1Browse"));
  // Exactly one chooser request is expected, starting at the field's text and filtered to the
  // "qzd" extension.
  ASSERT_EQ(services.files.requests.size(), 1u);
  EXPECT_EQ(services.files.requests[0].start, "/somewhere/old.qzd");
  EXPECT_EQ(services.files.requests[0].extensions, std::vector<std::string>{"qzd"});
  EXPECT_EQ(find<QLineEdit>("text1File")->text().toStdString(), test::packagePath("intact.qzd"));

  press(kButtonNext);
  EXPECT_EQ(step(), kStepPackageVersion);
  // The intact package's main version 0x01020003 is shown as 1.02.0003.
  EXPECT_EQ(text("label2A").toStdString(), "Firmware package version: 1.02.0003");
  // The page's explanation is three localised texts separated by blank lines.
  EXPECT_EQ(text("label2D").toStdString(), tr("IDS_FIRST_5") + "\n\n" + tr("IDS_FIRST_6") + "\n\n" + tr("IDS_FIRST_8"));

  // Shift and Control held while the printer step searches: demonstration.
  services.modifiers.held = wizard::kModifierShift | wizard::kModifierControl;
  press(kButtonNext);
  // Cleared right after the press, so no later Next is read as another demonstration request.
  services.modifiers.held = 0;
  EXPECT_EQ(step(), kStepPrinter);
  auto* popup = find<QComboBox>("popup3Printer");
  // In demonstration the list holds only the virtual printer, not the fake access's "QVR7m" queue.
  ASSERT_EQ(popup->count(), 1);
  EXPECT_EQ(popup->itemText(0).toStdString(), "Virtual Printer");
  EXPECT_EQ(buttons(), kButtonClose | kButtonBack | kButtonNext);

  press(kButtonNext);
  EXPECT_EQ(step(), kStepParts);
  // Every part of the package is newer than the virtual printer's 0.01.0000.
  EXPECT_EQ(text("label4Vers").toStdString(),
            "\n0.01.0000 -> 1.02.0003\n0.01.0000 -> 1.01.0000\n0.01.0000 -> 0.03.0004\n0.01.0000 -> 0.01.0001"
            "\n0.01.0000 -> 2.00.0010\n0.01.0000 -> 1.00.0000");
  // Only the opening is compared, since the part names follow the heading.
  EXPECT_TRUE(text("label4List").startsWith(QString::fromStdString(tr("IDS_1TIME_2"))));

  press(kButtonNext);
  EXPECT_EQ(step(), kStepConfirm);
  // On the confirm step the mask is 0 until the operator ticks the box.
  EXPECT_EQ(buttons(), 0) << "no button until the box is ticked";
  click(find<QCheckBox>("check5Confirm"));
  EXPECT_EQ(buttons(), kButtonClose | kButtonNext);

  press(kButtonNext);
  EXPECT_EQ(step(), kStepFinish);
  EXPECT_EQ(text("label6A").toStdString(), tr("IDS_SUCCESS"));
  // After success only Finish remains; Next is hidden, not merely disabled.
  EXPECT_EQ(buttons(), kButtonFinish);
  EXPECT_FALSE(window.isButtonVisible(kButtonNext));
  EXPECT_TRUE(services.alerts.shown.empty());
  // The fake access counts every open, so 0 shows the whole walk stayed off the printer.
  EXPECT_EQ(access.state.opens, 0) << "demonstration mode reaches no printer";

  press(kButtonFinish);
  // Finish ends the program through the recording quitter, which counts one quit.
  EXPECT_EQ(services.quitter.quits, 1);
}

TEST_F(FirmwareWindowTest, BadPackageAlertsAndStays) {
  // A package whose checksum does not match is refused when Next is pressed on the first step.
  find<QLineEdit>("text1File")->setText(QString::fromStdString(test::packagePath("crc_mismatch.qzd")));
  press(kButtonNext);
  EXPECT_EQ(step(), kStepPackage);
  ASSERT_EQ(services.alerts.shown.size(), 1u);
  EXPECT_EQ(services.alerts.shown[0].message, tr("IDS_ERR_NOTQZD"));
  // The informative text carries the code -211, which the message keys map to IDS_ERR_NOTQZD for
  // alerts.
  EXPECT_EQ(services.alerts.shown[0].informative, "Error code : -211");
  // The mask is unchanged, so the operator can pick another file and press Next again.
  EXPECT_EQ(buttons(), kButtonClose | kButtonNext);
}

TEST_F(FirmwareWindowTest, TypingInsideThePathKeepsTheCursor) {
  // Each keystroke goes through the step logic; the field must not be set
  // back to its own text, which would move the cursor to the end.
  auto* field = find<QLineEdit>("text1File");
  field->setText("/tmp/pkg.qzd");
  field->setFocus();
  // Position 5 is just after "/tmp/"; typing "new" there gives "/tmp/newpkg.qzd" and leaves the
  // cursor at 5 + 3 = 8.
  field->setCursorPosition(5);
  QTest::keyClicks(field, "new");
  settle();
  EXPECT_EQ(field->text().toStdString(), "/tmp/newpkg.qzd");
  EXPECT_EQ(field->cursorPosition(), 8);
}

TEST_F(FirmwareWindowTest, OneModifierIsNoDemonstration) {
  find<QLineEdit>("text1File")->setText(QString::fromStdString(test::packagePath("intact.qzd")));
  press(kButtonNext);
  // Shift without Control is not the demonstration chord, so the real search runs against the fake
  // queues.
  services.modifiers.held = wizard::kModifierShift;
  press(kButtonNext);
  auto* popup = find<QComboBox>("popup3Printer");
  ASSERT_EQ(popup->count(), 1);
  EXPECT_EQ(popup->itemText(0).toStdString(), "QVR7m");
  EXPECT_EQ(popup->itemData(0).toLongLong(), 1) << "the item carries the network flag";
}

// Builds the program's own window around the fake access, without the fixture's recording
// services.
TEST(FirmwareUpdaterProgram, ProgramWindowOpensOnThePackageStep) {
  qvr::test::ensureQtApplication();
  test::FakeAccess access;
  UpdaterWindow updater(access);
  wizard::QtWizardWindow& window = updater.window();
  EXPECT_EQ(window.windowTitle().toStdString(), tr("IDS_APP_NAME"));
  EXPECT_EQ(window.findChild<QStackedWidget*>("tab")->currentIndex(), kStepPackage);
  EXPECT_EQ(window.findChild<QLabel*>("label1A")->text().toStdString(), tr("IDS_FSEL_1"));
  // With no recording queue here, the deferred mask can only be applied by letting Qt process its
  // pending events.
  QCoreApplication::processEvents();  // the deferred button mask
  EXPECT_TRUE(window.button(kButtonNext)->isEnabled());
  EXPECT_EQ(window.button(kButtonNext)->text().toStdString(), tr("IDS_BTN_NEXT"));
  EXPECT_FALSE(window.button(kButtonBack)->isEnabled());
  EXPECT_TRUE(window.isButtonVisible(kButtonNext));
  EXPECT_FALSE(window.isButtonVisible(kButtonFinish));
}

TEST(FirmwareUpdaterProgram, StartsOffscreenAndEndsOnSigterm) {
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
  // string literal.
  char runtime[] = "/tmp/qvr-firmup-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set in the child before exec, so the program runs without a display and with its own runtime
    // directory.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    // On success execl does not return; the child becomes the program at QVR7M_FIRMWARE_UPDATER,
    // with argv[0] "FirmwareUpdater".
    execl(QVR7M_FIRMWARE_UPDATER, "FirmwareUpdater", static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers and test-framework teardown of
    // the forked copy.
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running; a returned pid means it had
  // already ended during the 1.5 s wait.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the updater ended by itself";
  kill(pid, SIGTERM);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The child must have been killed by SIGTERM itself, not have caught the signal and exited with
  // a status.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // rmdir removes the directory only if it is empty, which holds when the program left nothing in
  // it.
  rmdir(runtime);
}

}  // namespace
}  // namespace qvr::firmup
