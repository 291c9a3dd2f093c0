// The local print system as the library sees it: the list of print queues
// and raw print jobs. The Linux implementation talks IPP to the CUPS
// scheduler named by CUPS_SERVER; tests swap in the fake beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvr::platform {

// One print queue of the scheduler's list.
struct PrintQueue {
  std::string name;          // display name: printer-info, else printer-name
  std::string identifier;    // the scheduler's own queue name (printer-name)
  std::string makeAndModel;  // printer-make-and-model, the PPD's NickName as written
  std::string deviceUri;
  bool remote = false;  // shared from another machine
  std::vector<std::string> stateReasons;

  bool operator==(const PrintQueue&) const = default;
};

// A raw job whose single document is being sent. Destroying a job that was
// neither finished nor cancelled cancels it: an abandoned job never prints.
class RawJob {
 public:
  virtual ~RawJob() = default;
  // Returns false when the scheduler refused the bytes; the job stays open
  // for cancel().
  virtual bool write(const uint8_t* data, std::size_t size) = 0;
  // Ends the document so the job can print. Returns false when the scheduler
  // did not accept the end; the job is done either way.
  virtual bool finish() = 0;
  // Cancels the job and drops what was sent; nothing of it reaches a printer.
  virtual void cancel() = 0;
};

// A print job whose only document is given whole, with job options that
// reach the queue's filters as they are.
struct JobRequest {
  std::string identifier;  // the scheduler's queue name
  std::string title;       // valid UTF-8 (the scheduler refuses others)
  int copies = 1;
  std::vector<std::pair<std::string, std::string>> options;  // in this order
  std::string format;                                        // MIME type of the document
  std::vector<uint8_t> document;
};

class PrintSystem {
 public:
  virtual ~PrintSystem() = default;
  // Returns every local queue in the scheduler's order; empty when the
  // scheduler cannot be reached.
  virtual std::vector<PrintQueue> queues() = 0;
  // Returns the queue's printer-state-reasons as a fresh query reports them:
  // nullopt when the answer has no such attribute (or no answer came), an
  // empty list when the attribute has no values.
  virtual std::optional<std::vector<std::string>> stateReasons(const std::string& identifier) = 0;
  // Creates a job on the queue and starts its only document as
  // "application/octet-stream". Returns null when either step fails (a
  // created job is cancelled then); the caller owns the job.
  virtual std::unique_ptr<RawJob> startRawJob(const std::string& identifier, const std::string& title) = 0;
  // Creates the job, sends its document and ends it. Returns the scheduler's
  // job id (> 0), or 0 when a step fails (a created job is cancelled then).
  virtual int submitJob(const JobRequest& request) = 0;
};

// Returns the print system in use: the CUPS one unless a test installed
// another. The reference stays valid for the life of the process.
PrintSystem& printSystem();

// Installs a print system for tests (null restores the CUPS one). The caller
// keeps ownership and must outlive its use.
void setPrintSystem(PrintSystem* system);

}  // namespace qvr::platform
