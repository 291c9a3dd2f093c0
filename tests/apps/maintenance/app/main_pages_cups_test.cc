// The main page on the printer list of a private scheduler: a network and a
// USB queue of the driven model, and queues it must leave out.
#include <gtest/gtest.h>

#include "apps/maintenance/app/app_delegate.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "cups/cupsd_fixture.h"
#include "support/loopback.h"

namespace qvr::mainte {
namespace {

using qvr::test::loopback;

TEST(MainPagesOnCups, ListsTheQueuesAndFollowsTheirConnection) {
  test::CupsDaemon daemon;
  if (!daemon.skipReason().empty()) GTEST_SKIP() << daemon.skipReason();
  ASSERT_EQ(daemon.problem(), "");
  ASSERT_TRUE(daemon.addQueue("QVR7m_LAN", "socket://" + loopback(190) + "?snmp=false", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon.addQueue("QVR7m_USB", "usb://Vantor/QVR-7m?serial=33", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon.addQueue("Other", "socket://" + loopback(191) + "?snmp=false", "Vantor QVR-2"));

  NSWizardSheet::resetStateForTest();
  wizard::RecordingServices services;
  wizard::RecordingWindow window;
  wizard::RecordingView* view = nullptr;
  std::vector<int> made;
  AppDelegate app(window, services.services(), wizard::RecordingView::factory(1, &view), [&](int id) -> PageSetFactory {
    return [&made, id](const PageSetContext&) {
      made.push_back(id);
      return std::make_shared<TaskPages>(wizard::RecordingView::factory(2));
    };
  });
  app.applicationDidFinishLaunching();
  services.queue.runPending();
  auto& popup = view->at("popupPrinter");
  ASSERT_EQ(popup.itemCount(), 2);
  EXPECT_EQ(popup.itemTitle(0), "QVR7m_LAN");
  EXPECT_EQ(popup.itemValue(0), 0x20000100);
  EXPECT_EQ(popup.itemTitle(1), "QVR7m_USB");
  EXPECT_EQ(popup.itemValue(1), 0x40000100);
  EXPECT_EQ(popup.selectedIndex(), 0);
  EXPECT_FALSE(view->at("radioIp").enabled_);  // the network printer has no IP task
  EXPECT_EQ(window.enabledMask(), wizard::kButtonClose | wizard::kButtonNext);

  popup.selected_ = 1;
  view->operate("popupPrinter");
  EXPECT_TRUE(view->at("radioIp").enabled_);
  app.mainPages()->selectMenuIndex(kIpTask);
  app.pushNext();  // the IP page set reads the address configuration first
  EXPECT_EQ(app.sheet().getPrinter(), "QVR7m_USB");
  EXPECT_TRUE(made.empty());
  ASSERT_EQ(services.alerts.shown.size(), 1u);  // no printer on that USB port
  EXPECT_EQ(window.host.shown, view);

  // A queue that goes away leaves the list at the next search; the choice
  // falls back to the first item.
  ASSERT_EQ(test::runProgram({"lpadmin", "-x", "QVR7m_USB"}), 0);
  view->operate("buttonSearch");
  ASSERT_EQ(popup.itemCount(), 1);
  EXPECT_EQ(popup.itemTitle(popup.selectedIndex()), "QVR7m_LAN");
  NSWizardSheet::resetStateForTest();
}

}  // namespace
}  // namespace qvr::mainte
