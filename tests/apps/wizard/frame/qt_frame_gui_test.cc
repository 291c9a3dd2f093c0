// The frame's Qt binding offscreen: page-set views in the window's host
// view, controls by outlet name, the alert box, the queued main thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/frame/qt_pages_view.h"
#include "apps/wizard/frame/qt_services.h"
#include "apps/wizard/frame/qt_wizard_window.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "apps/wizard/frame/wizard_sheet.h"
#include "sample_pages_fixture.h"
#include "tests/support/qt_application.h"

namespace qvr::wizard {
namespace {

using test::SamplePages;

// A sheet in a Qt window whose buttons follow the reported masks one
// main-thread hop later, as the applications do.
struct QtFrame {
  // Members are built in the order they are declared, so services, queue and window must come
  // before sheet, whose initialiser uses all three. quitter counts quit requests.
  RecordingServices services;
  QueuedMainThread queue;
  QtWizardWindow window;
  NSWizardSheet sheet{window.hostView(),
                      [this](int mask) {
                        // Negative masks are dropped. Any other mask is posted, so the buttons
                        // change only after the queue runs.
                        if (mask >= 0) queue.post([this, mask] { applyButtonMask(window, mask); });
                      },
                      services.services()};

  QtFrame() {
    // Each bit is tested on its own, so a press runs the sheet action of that one button.
    window.setPressHandler([this](int button) {
      if (button == kButtonNext) sheet.actionNextButton();
      if (button == kButtonBack) sheet.actionBackButton();
      if (button == kButtonFinish) sheet.actionFinishButton();
      if (button == kButtonClose) sheet.actionCloseButton();
    });
    window.show();
  }
  // Runs pending events first so that posted mask changes are applied. It then rebuilds the mask
  // from which of the four buttons are enabled, finding each button by its object name.
  int mask() {
    QApplication::processEvents();
    int enabled = 0;
    for (int bit : {kButtonClose, kButtonBack, kButtonNext, kButtonFinish}) {
      if (window.findChild<QPushButton*>(objectName(bit))->isEnabled()) enabled |= bit;
    }
    return enabled;
  }
  // Every bit other than Close, Back and Next maps to btnFinish.
  static QString objectName(int bit) {
    switch (bit) {
      case kButtonClose:
        return "btnClose";
      case kButtonBack:
        return "btnBack";
      case kButtonNext:
        return "btnNext";
      default:
        return "btnFinish";
    }
  }
  template <class T>
  T* find(const char* name) {
    // Gives null when no child has that name.
    return window.findChild<T*>(QString::fromLatin1(name));
  }
};

TEST(QtFrame, PageSetViewsSwapInTheHostView) {
  test::ensureQtApplication();
  QtFrame frame;
  auto one = std::make_shared<SamplePages>(test::sampleQtView(1), false);
  frame.sheet.setPages(one);
  // A one-step set offers only Close and Finish.
  EXPECT_EQ(frame.mask(), kButtonClose | kButtonFinish);
  auto* title = frame.find<QLabel>("label0Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "IDS_SAMPLE_TITLE");  // a missing key shows the key
  EXPECT_TRUE(title->isVisible());

  auto three = std::make_shared<SamplePages>(test::sampleQtView(3), false);
  frame.sheet.setPages(three);
  // On the first of three steps, Next replaces Finish.
  EXPECT_EQ(frame.mask(), kButtonClose | kButtonNext);
  QPointer<QWidget> gone = title;
  one.reset();  // the old view's widgets go after the current event
  // The released view deletes its widgets through deferred delete, so those events are flushed
  // before checking the pointer.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());

  frame.sheet.setPages(three);  // already shown: nothing is reported
  QApplication::processEvents();
  // Clearing the buttons here shows that setting the same pages again queued no mask, because the
  // mask stays 0.
  applyButtonMask(frame.window, 0);
  EXPECT_EQ(frame.mask(), 0);

  three->stopAnswer = false;  // a refusing stop handler keeps step, buttons and page set
  // Step 0's stop handler returns false, so the stack stays on page 0 and no mask is reported.
  frame.sheet.selectPage(2, true);
  EXPECT_EQ(frame.mask(), 0);
  EXPECT_EQ(frame.find<QStackedWidget>("tab")->currentIndex(), 0);
  EXPECT_EQ(frame.sheet.pages(), three.get());
  frame.sheet.actionFinishButton();  // base Finish: the stop handler and nothing else
  EXPECT_EQ(three->log.back(), "stop0");
  EXPECT_EQ(frame.mask(), 0);
  three->stopAnswer = true;
  // Once the handler agrees, adjusting again reports the step-0 mask.
  three->adjustWizardButton();
  EXPECT_EQ(frame.mask(), kButtonClose | kButtonNext);

  // Next runs step 0's stop handler, which now returns true, then moves to page 1 and runs its
  // start handler.
  QTest::mouseClick(frame.find<QPushButton>("btnNext"), Qt::LeftButton);
  auto* tab = frame.find<QStackedWidget>("tab");
  EXPECT_EQ(tab->currentIndex(), 1);
  EXPECT_EQ(three->log.back(), "start1");
  EXPECT_EQ(frame.mask(), kButtonClose | kButtonBack | kButtonNext);
  QTest::mouseClick(frame.find<QPushButton>("btnNext"), Qt::LeftButton);
  // On the last step, Finish takes the place of Next in the enabled set.
  EXPECT_EQ(frame.mask(), kButtonClose | kButtonBack | kButtonFinish);
  EXPECT_TRUE(frame.find<QPushButton>("btnNext")->isVisible());  // all four stay visible
  // Close reaches the quit service exactly once.
  QTest::mouseClick(frame.find<QPushButton>("btnClose"), Qt::LeftButton);
  EXPECT_EQ(frame.services.quitter.quits, 1);
}

TEST(QtFrame, ControlsAnswerByOutletName) {
  test::ensureQtApplication();
  QtFrame frame;
  // true makes SamplePages use the Ex variants of button adjustment and button action.
  auto pages = std::make_shared<SamplePages>(test::sampleQtView(2), true);
  frame.sheet.setPages(pages);
  EXPECT_EQ(frame.mask(), kButtonClose | kButtonBack | kButtonNext);  // laid out too
  frame.find<QCheckBox>("check0Finish")->click();                     // as the operator does
  EXPECT_EQ(pages->log.back(), "action:check0Finish");
  pages->control("check0Finish").setChecked(false);  // the page's own change runs no action
  EXPECT_EQ(pages->log.back(), "action:check0Finish");
  // There are two log entries: the click's action and the one logged before it.
  EXPECT_EQ(pages->log.size(), 2u);

  Control& popup = pages->control("popup1Number");
  // The items are labelled and valued -1, 0 and 1, so index 2 holds value 1 and the label "0" is
  // at index 1.
  for (int i = 0; i < 3; ++i) popup.addItem(std::to_string(i - 1), i - 1);
  popup.setSelectedIndex(2);
  EXPECT_EQ(frame.find<QComboBox>("popup1Number")->currentIndex(), 2);
  EXPECT_EQ(popup.itemValue(2), 1);
  EXPECT_EQ(indexOfItem(popup, "0"), 1);
  popup.setSelectedIndex(7);  // no such item: the choice stays
  EXPECT_EQ(popup.selectedIndex(), 2);

  setBundleImage(pages->control("image1"), "NoSuchPicture.png");
  // A picture that does not exist leaves the label with an empty pixmap.
  EXPECT_TRUE(frame.find<QLabel>("image1")->pixmap().isNull());

  EXPECT_FALSE(pages->view().hasControl("label9Missing"));
  // A missing outlet still gives a Control, but writes to it are dropped and it reads back as
  // empty.
  pages->control("label9Missing").setText("nothing happens");
  EXPECT_EQ(pages->control("label9Missing").text(), "");
}

// Builds the view by hand: a button group named as the matrix, whose two radios take ids 0 and 1
// as their rows.
TEST(QtFrame, RadioMatrixCanHaveNoRowChosen) {
  test::ensureQtApplication();
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  auto* tab = new QStackedWidget(root);
  tab->setObjectName("tab");
  layout->addWidget(tab);
  auto* page = new QWidget(tab);
  tab->addWidget(page);
  auto* group = new QButtonGroup(page);
  group->setObjectName("matrix6Result");
  for (int row = 0; row < 2; ++row) {
    auto* radio = new QRadioButton(page);
    radio->setObjectName(row == 0 ? "radio6Yes" : "radio6No");
    group->addButton(radio, row);
  }
  root->show();
  QtPagesView view(root);
  std::vector<std::string> actions;
  view.setActionHandler([&](std::string_view outlet) { actions.emplace_back(outlet); });
  Control& matrix = view.control("matrix6Result");
  // No radio is checked at first, so the matrix reports -1.
  EXPECT_EQ(matrix.selectedIndex(), -1);
  QTest::mouseClick(root->findChild<QRadioButton*>("radio6No"), Qt::LeftButton);
  EXPECT_EQ(matrix.selectedIndex(), 1);
  EXPECT_EQ(actions, std::vector<std::string>{"matrix6Result"});  // the radio reports through its matrix
  matrix.setSelectedIndex(-1);
  EXPECT_EQ(matrix.selectedIndex(), -1);
  matrix.setSelectedIndex(0);
  EXPECT_TRUE(view.control("radio6Yes").isChecked());
  view.control("radio6Yes").setChecked(false);
  // Unchecking the chosen radio leaves the matrix with no row.
  EXPECT_EQ(matrix.selectedIndex(), -1);
}

TEST(QtFrame, AlertIsACriticalWindowModalBoxThatDoesNotWait) {
  test::ensureQtApplication();
  static const platform::StringTable table{"IDS_EER_COMMUNICATION=Communication failed.\n"};
  useStringTable(&table);
  QWidget window;
  window.show();
  MessageBoxAlerts alerts(&window);
  RecordingServices services;
  RecordingHost host;
  FrameServices frame = services.services();
  frame.alerts = &alerts;
  // Every code maps to the same key here. The key's text becomes the box text, and the code
  // appears in the informative text.
  frame.alertKey = [](int) { return std::string("IDS_EER_COMMUNICATION"); };
  NSWizardSheet sheet(host, {}, frame);
  sheet.showAlert(1006);  // returns at once
  // The text was looked up during showAlert, so clearing the table afterwards does not change the
  // box.
  useStringTable(nullptr);
  auto* box = window.findChild<QMessageBox*>("alert");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Communication failed.");
  EXPECT_EQ(box->informativeText(), "Error code : 1006");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(box->isVisible());
  box->close();
}

TEST(QtFrame, QueuedWorkRunsInOrderAfterTheCurrentEvent) {
  test::ensureQtApplication();
  QueuedMainThread queue;
  std::vector<int> ran;
  // post does not run work straight away. The next pass of the event loop runs it in the order it
  // was posted.
  for (int i = 0; i < 3; ++i) queue.post([&ran, i] { ran.push_back(i); });
  EXPECT_TRUE(ran.empty());
  QApplication::processEvents();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(QtFrame, ClockTimersStopWhenReleased) {
  test::ensureQtApplication();
  SystemClock clock;
  // now() must be within one second of the C library's time().
  EXPECT_NEAR(static_cast<double>(clock.now()), static_cast<double>(std::time(nullptr)), 1.0);
  int ticks = 0;
  // The returned handle owns the timer. After it is reset, 50 ms pass with no new ticks.
  auto timer = clock.every(0.01, [&] { ++ticks; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
  timer.reset();
  int stopped = ticks;
  QTest::qWait(50);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace qvr::wizard
