// Sending job files: unchanged, with the sender's commands inserted after
// the job-name command, or from the resource folder; and the exported
// sending functions.
#include "library/printing/job_sending.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "library/printing/job_frames.h"
#include "library/printing/send_prn.h"
#include "pipeline/options/environment.h"
#include "platform/byte_order.h"
#include "platform/utf8.h"
#include "qvr7m_printers.h"

namespace qvr {
namespace {

constexpr std::size_t kFileNameMax = 128;
constexpr std::size_t kEnvironmentSize = 64;
constexpr std::size_t kEnvironmentSentFlag = 58;
constexpr std::size_t kSenderFlagSize = 8;
constexpr int kNoViewerCode = -1407;
constexpr int kClientCodeOffset = 1800;

class InputFile {
 public:
  explicit InputFile(const char* path) : fd_(path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1) {}
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Returns the file's size, nullopt when it is not open or not a file.
  std::optional<uint64_t> size() const {
    struct stat info;
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
  }
  int fd() const { return fd_; }

  // Returns the bytes read into out (count unless the file ends first), -1
  // on a read error.
  ssize_t readBlock(uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::read(fd_, out + done, count - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
  }

 private:
  int fd_;
};

void appendCommand(std::vector<uint8_t>& out, uint16_t code, const uint8_t* payload, std::size_t size) {
  const std::size_t start = out.size();
  out.resize(start + 8 + ((size + 3) & ~std::size_t{3}), 0);
  out[start] = '#';
  out[start + 1] = '#';
  store_be16(&out[start + 2], code);
  store_be32(&out[start + 4], static_cast<uint32_t>(size));
  std::copy(payload, payload + size, out.begin() + static_cast<std::ptrdiff_t>(start + 8));
}

std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Ends a send: a failed one drops the sink so that nothing half-written is
// delivered; a good one delivers it and returns the sink's result.
int finishSend(CSendPrn& sink, int code) {
  if (code != kSendOk) {
    sink.Abort();
    return code;
  }
  return sink.Close();
}

int clientCode(int code) {
  if (code == kSendNoTarget) return kNoViewerCode;
  return code < 0 ? code - kClientCodeOffset : code;
}

int sendUnchanged(const char* name, const char* path, const char* title) {
  CSendPrn sink;
  if (const int opened = sink.Open(name, title ? validUtf8(title).c_str() : ""); opened != kSendOk) return opened;
  InputFile file(path);
  if (!file.size()) return finishSend(sink, kSendCannotRead);
  std::vector<uint8_t> block(kSendBlockSize);
  for (;;) {
    const ssize_t got = file.readBlock(block.data(), block.size());
    if (got < 0) return finishSend(sink, kSendCannotRead);
    if (got == 0) break;
    if (const int written = sink.Write(block.data(), static_cast<uint32_t>(got)); written != kSendOk) {
      return finishSend(sink, written);
    }
  }
  return finishSend(sink, kSendOk);
}

int sendModified(const char* name, const char* path, uint8_t extra) {
  const std::string pathText = path ? path : "";
  const std::vector<uint8_t> commands = insertedCommands(pathText, extra);
  const std::size_t s = commands.size();

  CSendPrn sink;
  if (const int opened = sink.Open(name, jobTitleOf(pathText).c_str()); opened != kSendOk) return opened;
  InputFile file(path);
  const auto size = file.size();
  if (!size) return finishSend(sink, kSendCannotRead);
  // The insertion point comes from the header's frames, never from a search
  // of the data: raster bytes can look like any command.
  const std::optional<uint64_t> insertAt = findJobNameEnd(file.fd(), *size);

  // The stream from the insertion point on is shifted by s bytes. Each block
  // goes out with the size it was read with; the s bytes it pushes past its
  // end are held back and lead the next block.
  std::vector<uint8_t> block(s + kSendBlockSize + s);
  std::vector<uint8_t> held;
  bool placed = false;
  uint64_t offset = 0;
  for (;;) {
    uint8_t* data = block.data() + s;
    const ssize_t got = file.readBlock(data, kSendBlockSize);
    if (got < 0) return finishSend(sink, kSendCannotRead);
    if (got == 0) break;
    const std::size_t n = static_cast<std::size_t>(got);
    std::size_t length = n;
    if (!placed && insertAt && *insertAt >= offset && *insertAt <= offset + n) {
      const std::size_t at = static_cast<std::size_t>(*insertAt - offset);
      std::copy_backward(data + at, data + n, data + n + s);
      std::copy(commands.begin(), commands.end(), data + at);
      length += s;
      placed = true;
    }
    // Held-back bytes go in front (the room before data is s bytes).
    data -= held.size();
    std::copy(held.begin(), held.end(), data);
    length += held.size();
    if (const int written = sink.Write(data, static_cast<uint32_t>(n)); written != kSendOk) {
      return finishSend(sink, written);
    }
    held.assign(data + n, data + length);
    offset += n;
  }

  // The tail: the held-back bytes (or the commands, when no job-name command
  // was found) in a zero-filled final block that keeps the file's padding.
  const uint64_t pad = (kJobPadUnit - *size % kJobPadUnit) % kJobPadUnit;
  const std::vector<uint8_t>& tail = placed ? held : commands;
  const bool tailMatters = placed && std::any_of(held.begin(), held.end(), [](uint8_t b) { return b != 0; });
  std::size_t finalSize = 0;
  if (tailMatters) {
    finalSize = s > pad ? 2 * kJobPadUnit : static_cast<std::size_t>(pad + kJobPadUnit);
  } else if (pad > 0) {
    finalSize = static_cast<std::size_t>(pad + kJobPadUnit);
  }
  if (finalSize > 0) {
    std::vector<uint8_t> last(finalSize, 0);
    std::copy(tail.begin(), tail.end(), last.begin());
    if (const int written = sink.Write(last.data(), static_cast<uint32_t>(last.size())); written != kSendOk) {
      return finishSend(sink, written);
    }
  }
  return finishSend(sink, kSendOk);
}

int sendResource(const char* name, const char* resource) {
  CSendPrn sink;
  const std::string title = validUtf8(resource ? resource : "");
  if (const int opened = sink.Open(name, title.c_str()); opened != kSendOk) return opened;
  CResFile file;
  if (file.Open(resource) != kSendOk) return finishSend(sink, kSendCannotRead);
  std::vector<uint8_t> data(file.Size());
  file.Read(data.data(), static_cast<uint32_t>(data.size()));
  file.Close();
  return finishSend(sink, sink.Write(data.data(), static_cast<uint32_t>(data.size())));
}

}  // namespace

std::vector<uint8_t> insertedCommands(std::string_view path, uint8_t extra) {
  std::vector<uint8_t> out;
  const std::string_view name = baseName(path).substr(0, kFileNameMax);
  appendCommand(out, kCmdFileName, reinterpret_cast<const uint8_t*>(name.data()), name.size());
  uint8_t environment[kEnvironmentSize] = {};
  QVR_SUB_GetEnvironData(environment);
  environment[kEnvironmentSentFlag] = 1;
  appendCommand(out, kCmdSenderEnvironment, environment, sizeof environment);
  if (extra != 0) {
    uint8_t flag[kSenderFlagSize] = {extra};
    appendCommand(out, kCmdSenderFlag, flag, sizeof flag);
  }
  return out;
}

std::string jobTitleOf(std::string_view path) {
  std::string_view name = baseName(path);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return validUtf8(name);
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t needed = 0;
    if (const std::size_t length = platform::utf8SequenceLength(text, i, needed); length != 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

}  // namespace qvr

extern "C" {

int QVR_SendFileWithName(const char* name, const char* path, const char* title) {
  try {
    return qvr::sendUnchanged(name, path, title);
  } catch (...) {
    return qvr::kSendCannotRead;
  }
}

int QVR_SendFileModified(const char* name, const char* path, uint8_t extra, uint8_t /*flag*/) {
  try {
    return qvr::sendModified(name, path, extra);
  } catch (...) {
    return qvr::kSendCannotRead;
  }
}

int QVR_SendResource(const char* name, const char* resource) {
  try {
    return qvr::sendResource(name, resource);
  } catch (...) {
    return qvr::kSendCannotRead;
  }
}

int QVPrintData(const char* printerName, const char* path, const char* title) {
  return qvr::clientCode(QVR_SendFileWithName(printerName, path, title));
}

int QVPrintData_AJD(const char* printerName, const char* path, uint32_t extra) {
  return qvr::clientCode(QVR_SendFileModified(printerName, path, static_cast<uint8_t>(extra & 0xFF), 0));
}

}  // extern "C"
