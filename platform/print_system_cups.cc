// The print system on libcups: the queue list from one CUPS-Get-Printers
// request (cupsGetDests2 would browse the network and add lpoptions
// instances), state reasons from Get-Printer-Attributes, and raw jobs.
#include <cups/cups.h>

#include <atomic>
#include <memory>

#include "platform/print_system.h"

namespace qvr::platform {
namespace {

// Wraps responses only, because cupsDoRequest frees the request it is given.
struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// Wraps a job's own connection; the shared CUPS_HTTP_DEFAULT one is never put in this wrapper.
struct HttpDeleter {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpDeleter>;

// Returns the first value, or an empty string for a null attribute or a value that gives no
// string.
std::string text(ipp_attribute_t* attr) {
  const char* value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
  return value ? value : "";
}

// Collects every string value in order, skipping values that give none; a null attribute gives an
// empty list.
std::vector<std::string> allTexts(ipp_attribute_t* attr) {
  std::vector<std::string> values;
  const int count = attr ? ippGetCount(attr) : 0;
  for (int i = 0; i < count; ++i) {
    if (const char* value = ippGetString(attr, i, nullptr)) values.emplace_back(value);
  }
  return values;
}

// Returns "ipp://localhost/printers/<identifier>", the URI the scheduler
// knows a local queue by.
std::string printerUri(const std::string& identifier) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   identifier.c_str());
  return uri;
}

class CupsRawJob final : public RawJob {
 public:
  CupsRawJob(HttpPtr http, std::string identifier, int jobId)
      : http_(std::move(http)), identifier_(std::move(identifier)), jobId_(jobId) {}
  // A job still open here is cancelled, so an abandoned job never prints.
  ~CupsRawJob() override {
    if (open_) cancel();
  }

  bool write(const uint8_t* data, std::size_t size) override {
    if (!open_) return false;
    // Any status other than CONTINUE leaves open_ true, so the caller can still cancel the job.
    return cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(data), size) == HTTP_STATUS_CONTINUE;
  }

  bool finish() override {
    if (!open_) return false;
    // Cleared before the call, so the destructor does not cancel a job whose end failed.
    open_ = false;
    const ipp_status_t status = cupsFinishDocument(http_.get(), identifier_.c_str());
    http_.reset();
    // IPP success codes run up to ok-events-complete, so any error status gives false.
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
  }

  void cancel() override {
    if (!open_) return;
    open_ = false;
    // Cancel over the default connection while the document is still
    // incomplete on ours, then drop ours: the job cannot start printing in
    // between, and the scheduler discards the partial document.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, identifier_.c_str(), jobId_, 0);
    http_.reset();
  }

 private:
  // Null once finish or cancel has run.
  HttpPtr http_;
  std::string identifier_;
  int jobId_;
  bool open_ = true;
};

class CupsPrintSystem final : public PrintSystem {
 public:
  std::vector<PrintQueue> queues() override {
    static const char* const kAttributes[] = {"printer-name", "printer-info", "printer-make-and-model",
                                              "device-uri",   "printer-type", "printer-state-reasons"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // Sent over the default connection; no answer gives a null response and so an empty list.
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    std::vector<PrintQueue> list;
    if (!response) return list;

    // The answer is one attribute group per printer, separated by
    // group-tag changes.
    ipp_attribute_t* attr = ippFirstAttribute(response.get());
    while (attr) {
      while (attr && ippGetGroupTag(attr) != IPP_TAG_PRINTER) attr = ippNextAttribute(response.get());
      if (!attr) break;
      PrintQueue queue;
      std::string info;
      int type = 0;
      // Reads one printer's attributes until the group tag changes, leaving attr on the next
      // group's first attribute or null.
      for (; attr && ippGetGroupTag(attr) == IPP_TAG_PRINTER; attr = ippNextAttribute(response.get())) {
        const char* name = ippGetName(attr);
        if (!name) continue;
        const std::string_view key = name;
        if (key == "printer-name") {
          queue.identifier = text(attr);
        } else if (key == "printer-info") {
          info = text(attr);
        } else if (key == "printer-make-and-model") {
          queue.makeAndModel = text(attr);
        } else if (key == "device-uri") {
          queue.deviceUri = text(attr);
        } else if (key == "printer-type") {
          type = ippGetInteger(attr, 0);
        } else if (key == "printer-state-reasons") {
          queue.stateReasons = allTexts(attr);
        }
      }
      // A group without printer-name is dropped; the outer loop goes on from the attribute that
      // ended it.
      if (queue.identifier.empty()) continue;
      // printer-info wins when not empty: info "Office" over printer-name "office_laser" names the
      // queue "Office".
      queue.name = info.empty() ? queue.identifier : info;
      // printer-type is a bit set; when it is missing, type stays 0 and the queue counts as local.
      queue.remote = (type & CUPS_PRINTER_REMOTE) != 0;
      list.push_back(std::move(queue));
    }
    return list;
  }

  std::optional<std::vector<std::string>> stateReasons(const std::string& identifier) override {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(identifier).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-reasons");
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!response) return std::nullopt;
    // IPP_TAG_ZERO matches any value tag, so the keyword values are found whatever tag they carry.
    ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_ZERO);
    if (!attr) return std::nullopt;
    return allTexts(attr);
  }

  std::unique_ptr<RawJob> startRawJob(const std::string& identifier, const std::string& title) override {
    // A connection of our own: a failed job can then be cancelled over the
    // default one while this one is mid-document.
    HttpPtr http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    if (!http) return nullptr;
    const int jobId = cupsCreateJob(http.get(), identifier.c_str(), title.c_str(), 0, nullptr);
    // No job was created, so there is nothing to cancel; the connection closes with http.
    if (jobId <= 0) return nullptr;
    if (cupsStartDocument(http.get(), identifier.c_str(), jobId, title.c_str(), "application/octet-stream", 1) !=
        HTTP_STATUS_CONTINUE) {
      // Our connection is dropped before cancelling, so the half-started document cannot begin
      // printing.
      http.reset();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, identifier.c_str(), jobId, 0);
      return nullptr;
    }
    // The job takes over the connection; its writes go over it until finish or cancel.
    return std::make_unique<CupsRawJob>(std::move(http), identifier, jobId);
  }

  int submitJob(const JobRequest& request) override {
    // Blocking connection with a 30000-millisecond timeout, separate from the default one used for
    // cancelling.
    HttpPtr http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    if (!http) return 0;
    OptionList options;
    // copies is added first, so a "copies" entry in request.options replaces it, since
    // cupsAddOption replaces an option of the same name.
    options.add("copies", std::to_string(request.copies));
    for (const auto& [name, value] : request.options) options.add(name, value);
    const char* queue = request.identifier.c_str();
    const char* title = request.title.c_str();
    const int jobId = cupsCreateJob(http.get(), queue, title, options.count, options.options);
    if (jobId <= 0) return 0;
    bool sent = cupsStartDocument(http.get(), queue, jobId, title, request.format.c_str(), 1) == HTTP_STATUS_CONTINUE;
    // An empty document skips the write and goes straight to finishing.
    if (sent && !request.document.empty()) {
      sent = cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(request.document.data()),
                                  request.document.size()) == HTTP_STATUS_CONTINUE;
    }
    // Each step runs only after the previous one succeeded; the first failure falls through to the
    // cancel below.
    if (sent) sent = cupsFinishDocument(http.get(), queue) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!sent) {
      // Drop our connection first: a half-sent document then cannot start.
      http.reset();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, jobId, 0);
      return 0;
    }
    return jobId;
  }

 private:
  // A cups_option_t array that frees itself.
  struct OptionList {
    int count = 0;
    cups_option_t* options = nullptr;
    OptionList() = default;
    OptionList(const OptionList&) = delete;
    OptionList& operator=(const OptionList&) = delete;
    ~OptionList() { cupsFreeOptions(count, options); }
    // cupsAddOption may reallocate the array and returns the new count, so both fields change
    // together.
    void add(const std::string& name, const std::string& value) {
      count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    }
  };
};

// The test-installed system, null while the CUPS one is in use.
std::atomic<PrintSystem*> installed{nullptr};

}  // namespace

PrintSystem& printSystem() {
  // Built on first call and kept for the process, so the returned reference outlives any fake a
  // test later removes.
  static CupsPrintSystem cups;
  // Acquire pairs with the release store in setPrintSystem, so a fake filled in before
  // installation is seen complete.
  PrintSystem* system = installed.load(std::memory_order_acquire);
  return system ? *system : cups;
}

void setPrintSystem(PrintSystem* system) {
  installed.store(system, std::memory_order_release);
}

}  // namespace qvr::platform
