#include "library/printing/send_prn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string_view>

#include "library/printing/printer_lookup.h"
#include "library/printing/spool_file.h"
#include "platform/folders.h"
#include "platform/print_system.h"
#include "platform/process_table.h"
#include "platform/resource_folder.h"

namespace qvr {
namespace {

struct FileTarget {
  uint32_t modelBit;
  const char* viewer;
  const char* folder;  // folder name inside the caches folder
  const char* extension;
};

// Tried from the top; a type without any of these bits has no target.
constexpr std::array<FileTarget, 10> kFileTargets{{
    {QVR_PRINTER_TYPE_QVR150, "QVR150FileViewer", "com.vantor.qvr150", "zeq15"},
    {QVR_PRINTER_TYPE_QVR7MSP, "QVR7mSPFileViewer", "com.vantor.qvr7msp", "zeq7mf"},
    {QVR_PRINTER_TYPE_QVR7M, "QVR7mFileViewer", "com.vantor.qvr7m", "zeq7"},
    {QVR_PRINTER_TYPE_QVR210, "QVR210FileViewer", "com.vantor.qvr210", "zeq21n"},
    {QVR_PRINTER_TYPE_QVR900TR, "QVR900TRFileViewer", "com.vantor.qvr900tr", "zeq90t"},
    {QVR_PRINTER_TYPE_QVR7SP, "QVR7SPFileViewer", "com.vantor.qvr7sp", "zeq7s"},
    {QVR_PRINTER_TYPE_QVR7, "QVR7FileViewer", "com.vantor.qvr7", "zeq7"},
    {QVR_PRINTER_TYPE_QVRMAX, "QVRmaxFileViewer", "com.vantor.qvrmax", "zeqm"},
    {QVR_PRINTER_TYPE_QVR2, "QVR2FileViewer", "com.vantor.qvr2", "zeq2"},
    {QVR_PRINTER_TYPE_QV8, "QV8FileViewer", "com.vantor.qv8", "ze8"},
}};

const FileTarget* fileTargetOf(QVR_PRINTER_TYPE type) {
  for (const auto& target : kFileTargets) {
    if (type & target.modelBit) return &target;
  }
  return nullptr;
}

// Returns the cache folder of a target, ending in '/'. The QVR-7m's is the
// configured cache folder; the other models' sit beside it, as they do in the
// system caches folder.
std::string cacheFolderOf(const FileTarget& target) {
  std::string folder = platform::cacheFolder();
  if (target.modelBit == QVR_PRINTER_TYPE_QVR7M) return folder;
  folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  return folder.substr(0, slash + 1) + target.folder + "/";
}

bool writeAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Plain file names only: a resource name must not reach outside the folder.
bool plainFileName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

struct CSendPrn::Impl {
  // Job file being written, -1 for a print-system job or a closed sink.
  int fd = -1;
  // Path of that job file, or the queue identifier of a print-system job.
  std::string target;
  std::unique_ptr<platform::RawJob> job;

  bool IsFileOutput() const { return fd >= 0; }

  int OpenFileOutput(QVR_PRINTER_TYPE type) {
    const FileTarget* row = fileTargetOf(type);
    if (!row) return kSendNoTarget;
    // Only the sender's own viewer counts; the folder itself is shared.
    if (platform::ownProcessRunning(row->viewer) != true) return kSendNoTarget;
    const std::string folder = cacheFolderOf(*row);
    if (!ensureSharedFolder(folder)) return kSendCannotCreate;
    // Named by the time; two jobs in one second take the next number.
    // Owner-only until complete: the viewer takes a file once it is 0777.
    const std::string extension = std::string(".") + row->extension;
    NumberedFile made =
        createNumberedFile(folder, static_cast<uint32_t>(std::time(nullptr)), extension.c_str(), 0600);
    if (made.fd < 0) return kSendCannotCreate;
    fd = made.fd;
    target = made.path;
    return kSendOk;
  }

  int WriteFileOutput(const uint8_t* bytes, uint32_t count) {
    return writeAll(fd, bytes, count) ? kSendOk : kSendShortWrite;
  }

  // Returns kSendOk, or kSendRefused when the file could not be handed over
  // (it is removed then, so the viewer never takes a partial job).
  int CloseFileOutput(bool deliver) {
    bool delivered = false;
    if (deliver) delivered = ::fsync(fd) == 0 && ::fchmod(fd, 0777) == 0;
    if (!delivered) ::unlink(target.c_str());
    if (::close(fd) != 0 && delivered) {
      ::unlink(target.c_str());
      delivered = false;
    }
    fd = -1;
    target.clear();
    return delivered || !deliver ? kSendOk : kSendRefused;
  }

  int OpenCups(const std::string& identifier, const char* title) {
    job = platform::printSystem().startRawJob(identifier, title ? title : "");
    if (!job) return kSendCannotCreate;
    target = identifier;
    return kSendOk;
  }

  int WriteCups(const uint8_t* bytes, uint32_t count) { return job->write(bytes, count) ? kSendOk : kSendRefused; }

  // Returns kSendOk, or kSendRefused when the scheduler did not accept the
  // finished document.
  int CloseCups(bool deliver) {
    int result = kSendOk;
    if (deliver) {
      if (!job->finish()) result = kSendRefused;
    } else {
      job->cancel();
    }
    job.reset();
    target.clear();
    return result;
  }

  int Close(bool deliver) {
    if (IsFileOutput()) return CloseFileOutput(deliver);
    if (job) return CloseCups(deliver);
    return kSendOk;
  }
};

CSendPrn::CSendPrn() : impl_(std::make_unique<Impl>()) {}

CSendPrn::~CSendPrn() {
  Abort();
}

int CSendPrn::Open(const char* name, const char* title) {
  if (impl_->IsFileOutput() || impl_->job) return kSendCannotCreate;
  const auto queue = findQueue(name);
  const QVR_PRINTER_TYPE type = queue ? printerTypeOf(*queue) : 0;
  if (type & QVR_PRINTER_TYPE_FILEOUTPUT) return impl_->OpenFileOutput(type);
  return impl_->OpenCups(queue ? queue->identifier : std::string(), title);
}

int CSendPrn::Write(const void* bytes, uint32_t count) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (impl_->IsFileOutput()) return impl_->WriteFileOutput(data, count);
  if (impl_->job) return impl_->WriteCups(data, count);
  return kSendRefused;
}

int CSendPrn::Close() {
  return impl_->Close(true);
}

void CSendPrn::Abort() {
  impl_->Close(false);
}

int CResFile::Open(const char* name) {
  data_.clear();
  position_ = 0;
  if (!name || !plainFileName(name)) return kSendCannotRead;
  const std::string path = platform::resourceFolder() + name + ".zeq7";
  std::ifstream in(path, std::ios::binary);
  if (!in) return kSendCannotRead;
  data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    data_.clear();
    return kSendCannotRead;
  }
  return kSendOk;
}

uint32_t CResFile::Read(void* buffer, uint32_t maximum) {
  const std::size_t count = std::min<std::size_t>(maximum, data_.size() - position_);
  if (count) std::memcpy(buffer, data_.data() + position_, count);
  position_ += count;
  return static_cast<uint32_t>(count);
}

}  // namespace qvr
