// Sending from a document window to queues of a private cupsd: the queues a
// job file's kind allows, the printer choice, the job as the printer gets
// it, and the alerts.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cups/cupsd_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "library/printing/job_sending.h"
#include "support/loopback.h"
#include "support/qt_application.h"
#include "viewer/dialogs.h"
#include "viewer/document_controller.h"
#include "viewer/viewer_strings.h"

namespace {

using qvr::test::loopback;

namespace fs = std::filesystem;
using namespace qvr::viewer;

class RecordingDialogs : public Dialogs {
 public:
  void alert(QWidget*, const QString& text) override { alerts.push_back(text.toStdString()); }
  QString chooseFileToOpen(QWidget*) override { return {}; }
  QString chooseSavePath(QWidget*, const QString&, const QString&) override { return {}; }
  int choosePrinter(QWidget*, const QStringList& queues) override {
    offered = queues;
    return answer;
  }
  void runPanel(QDialog*) override {}
  std::vector<std::string> alerts;
  QStringList offered;
  int answer = -1;
};

// Runs each test against the private cupsd that CupsTest provides; the controller has no trace
// file.
class DocumentSendCupsTest : public qvr::test::CupsTest {
 protected:
  void SetUp() override {
    qvr::test::CupsTest::SetUp();
    // If the base skipped the test or failed, the temporary folder and the controller are not
    // made; TearDown checks for both.
    if (IsSkipped() || HasFatalFailure()) return;
    qvr::test::ensureQtApplication();
    char pattern[] = "/tmp/qvr-send-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    controller_ = std::make_unique<DocumentController>(dialogs_, "");
  }
  // Documents and the controller go before the folder, and the base TearDown comes last.
  void TearDown() override {
    if (controller_) {
      for (Document* d : controller_->documents()) d->close();
      controller_.reset();
    }
    if (!dir_.empty()) fs::remove_all(dir_);
    qvr::test::CupsTest::TearDown();
  }
  // Opens a job file of that name as a titled document and presses Send.
  std::string send(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    // Every sent file holds the same plan; only the name, and so its extension, changes from test
    // to test.
    const std::vector<uint8_t> bytes = qvr::test::writeJob(qvr::test::makePlan(0)).bytes;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Document* d = controller_->openTitled(path);
    EXPECT_NE(d, nullptr);
    // With no document, the failure is already recorded and nothing is pressed.
    if (d == nullptr) return path;
    auto* button = d->findChild<QPushButton*>("buttonSend");
    // The plan has ink, so Send must be enabled.
    EXPECT_TRUE(button->isEnabled());
    button->click();
    return path;
  }
  RecordingDialogs dialogs_;
  std::string dir_;
  std::unique_ptr<DocumentController> controller_;
};

TEST_F(DocumentSendCupsTest, QueuesByKindOneSendsAtOnceAndTheJobArrives) {
  // Only D_QVR7m points at the sink's address; the other socket queues point at addresses nothing
  // listens on.
  qvr::test::LoopbackSink sink(loopback(71));
  ASSERT_TRUE(sink.listening());
  ASSERT_TRUE(daemon_->addQueue("A_QVR2", "socket://" + loopback(72) + "?snmp=false", "Vantor QVR-2"));
  ASSERT_TRUE(daemon_->addQueue("B_QVRmax", "socket://" + loopback(73) + "?snmp=false", "Vantor QVR max"));
  ASSERT_TRUE(daemon_->addQueue("C_QVR7", "socket://" + loopback(74) + "?snmp=false", "Vantor QVR-7"));
  ASSERT_TRUE(daemon_->addQueue("D_QVR7m", "socket://" + loopback(71) + "?snmp=false", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon_->addQueue("E_QV8", "socket://" + loopback(75) + "?snmp=false", "Vantor QV-8"));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_FileOutput", "file:///dev/null", "Vantor QVR-7m"));

  // zeq2: every model that prints it; cancelled: nothing is sent.
  send("all.zeq2");
  // Sorted, since the order the queues are offered in is not fixed.
  QStringList offered = dialogs_.offered;
  offered.sort();
  // zeq2 is offered to four of the six queues; E_QV8 and the file-output queue are left out.
  EXPECT_EQ(offered, (QStringList{"A_QVR2", "B_QVRmax", "C_QVR7", "D_QVR7m"}));
  EXPECT_TRUE(dialogs_.alerts.empty());
  // OK without a row.
  dialogs_.answer = -2;
  send("none.zeq2");
  EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{text("IDS_NOT_SELECTED")}));

  // zeq7f: the QVR-7m queue alone, sent without the panel.
  dialogs_.offered.clear();
  const std::string path = send("only.zeq7f");
  EXPECT_TRUE(dialogs_.offered.isEmpty());
  ASSERT_TRUE(daemon_->waitForJobs());
  ASSERT_TRUE(sink.waitFor(1));
  std::vector<uint8_t> received = sink.received()[0];
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> job{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The sender's commands follow the job name; the memory figures of its
  // environment command differ by machine.
  std::vector<uint8_t> inserted = qvr::insertedCommands(path, 0);
  // The environment command is the last one: an 8-byte head and 64 bytes of data. Out of 100
  // inserted bytes, for example, the first 28 are searched for in what was received.
  const std::size_t environmentAt = inserted.size() - 8 - 64;  // the last command: 0x75 with 64 bytes
  const auto found = std::search(received.begin(), received.end(), inserted.begin(),
                                 inserted.begin() + static_cast<std::ptrdiff_t>(environmentAt));
  ASSERT_NE(found, received.end());
  const auto at = static_cast<std::size_t>(found - received.begin());
  // Up to there the job is as written, and it ends with the job name.
  ASSERT_LT(at, job.size());
  // Everything the printer received before the inserted commands matches the job file byte for
  // byte.
  EXPECT_TRUE(std::equal(job.begin(), job.begin() + static_cast<std::ptrdiff_t>(at), received.begin()));
  const std::string name = "Garment front";
  EXPECT_NE(std::search(job.begin(), job.begin() + static_cast<std::ptrdiff_t>(at), name.begin(), name.end()),
            job.begin() + static_cast<std::ptrdiff_t>(at));
  // The received bytes from the insertion point, the same length as the expected commands.
  std::vector<uint8_t> got(received.begin() + static_cast<std::ptrdiff_t>(at),
                           received.begin() + static_cast<std::ptrdiff_t>(at + inserted.size()));
  for (std::vector<uint8_t>* v : {&inserted, &got}) {
    // Bytes 52 to 57 of the environment command's data hold figures that vary by machine; they are
    // zeroed in both copies before comparing.
    std::fill(v->begin() + static_cast<std::ptrdiff_t>(environmentAt + 8 + 52),
              v->begin() + static_cast<std::ptrdiff_t>(environmentAt + 8 + 58), 0);
  }
  EXPECT_EQ(got, inserted);
  // The printer gets a job the reader takes.
  const std::string copy = dir_ + "/received.zeq7";
  std::ofstream(copy, std::ios::binary)
      .write(reinterpret_cast<const char*>(received.data()), static_cast<std::streamsize>(received.size()));
  ZepString check(copy);
  // loadData returning 0 or more means the reader accepts the received job.
  EXPECT_GE(check.loadData(), 0);
}

// Ten queues of the same model still fit the printer panel; an eleventh gives the too-many alert
// and no panel.
TEST_F(DocumentSendCupsTest, TenQueuesShowThePanelElevenTooMany) {
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(
        daemon_->addQueue("Q" + std::to_string(i), "socket://" + loopback(240 + i) + "?snmp=false", "Vantor QVR-7m"));
  }
  send("ten.zeq7");
  // The default answer of -1 cancels, so no address here needs a listener.
  EXPECT_EQ(dialogs_.offered.size(), 10);
  EXPECT_TRUE(dialogs_.alerts.empty());
  ASSERT_TRUE(daemon_->addQueue("Q10", "socket://" + loopback(250) + "?snmp=false", "Vantor QVR-7m"));
  dialogs_.offered.clear();
  send("eleven.zeq7");
  EXPECT_TRUE(dialogs_.offered.isEmpty());
  EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{text("IDS_ERR_TOOMANY")}));
}

TEST_F(DocumentSendCupsTest, RefusedJobsAndNoQueueGiveAlerts) {
  send("nowhere.zeq7");
  // With no queue at all, the offline alert.
  EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{text("IDS_ERR_OFFLINE")}));
  ASSERT_TRUE(daemon_->addQueue("Refusing", "socket://" + loopback(251) + "?snmp=false", "Vantor QVR-7m"));
  // cupsreject makes the queue refuse new jobs.
  ASSERT_EQ(qvr::test::runProgram({"cupsreject", "Refusing"}), 0);
  dialogs_.alerts.clear();
  send("refused.zeq7");
  ASSERT_EQ(dialogs_.alerts.size(), 1u);
  // The text before the first '%' of the send-error format is compared, since the rest is filled
  // in at run time.
  const std::string prefix = text("IDS_ERR_SEND").substr(0, text("IDS_ERR_SEND").find('%'));
  EXPECT_EQ(dialogs_.alerts[0].rfind(prefix, 0), 0u) << dialogs_.alerts[0];
  EXPECT_NE(dialogs_.alerts[0].find("-2"), std::string::npos) << dialogs_.alerts[0];
}

}  // namespace
