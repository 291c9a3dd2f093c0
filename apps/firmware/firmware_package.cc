#include "apps/firmware/firmware_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "platform/byte_order.h"

namespace qvr::firmup {
namespace {

// Returns true when [start, start + size) lies within `length` bytes; the sum
// is taken in 64 bits so that a crafted start and size cannot wrap past 2^32
// into a small number.
bool liesWithin(uint32_t start, uint32_t size, uint64_t length) {
  return static_cast<uint64_t>(start) + size <= length;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `size` bytes at `offset` into `out`; returns how many arrived
// (fewer only at the end of the file), or -1 on a read error.
ssize_t readAt(int fd, uint8_t* out, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Checks the plain file at `path` and returns its bytes in `bytes`. Its size
// and the header fields in its first bytes are checked before it is read
// whole, so a file that is too large, or no package at all, is refused
// without reading it. O_NONBLOCK keeps a FIFO swapped in after the caller's
// check from blocking the open; the descriptor's own type is checked again.
PackageCheck readPackageFile(const std::string& path, std::vector<uint8_t>& bytes) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return PackageCheck::kUnreadable;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > kMaximumPackageSize) return PackageCheck::kTooLarge;
  uint8_t head[kMinimumPackageSize];
  const ssize_t headSize = readAt(fd.get(), head, sizeof head, 0);
  if (headSize < 0) return PackageCheck::kUnreadable;
  const PackageCheck header = checkPackageHeader({head, static_cast<std::size_t>(headSize)}, size);
  if (header != PackageCheck::kPassed) return header;
  try {
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = readAt(fd.get(), bytes.data(), bytes.size(), 0);
    if (got < 0) return PackageCheck::kUnreadable;
    bytes.resize(static_cast<std::size_t>(got));
  } catch (const std::bad_alloc&) {
    return PackageCheck::kUnreadable;
  } catch (const std::length_error&) {
    return PackageCheck::kUnreadable;
  }
  // The bytes read are what counts (the file may have changed since the
  // header was read): every check runs again over them.
  return checkPackageBytes(bytes);
}

}  // namespace

uint16_t crc16(std::span<const uint8_t> bytes) {
  uint16_t c = 0xFFFF;
  for (const uint8_t b : bytes) {
    c = static_cast<uint16_t>(c >> 8 | c << 8);
    c ^= b;
    c ^= (c & 0xFF) >> 4;
    c ^= static_cast<uint16_t>(c << 12);
    c ^= static_cast<uint16_t>((c & 0xFF) << 5);
  }
  // No bytes leave 0xFFFF, so an empty area comes out as 0.
  return static_cast<uint16_t>(c ^ 0xFFFF);
}

PackageCheck checkPackageHeader(std::span<const uint8_t> head, uint64_t fileSize) {
  if (fileSize < kMinimumPackageSize || head.size() < kMinimumPackageSize) return PackageCheck::kTooShort;
  for (std::size_t i = 0; i < kModelCode.size(); ++i) {
    if (static_cast<uint8_t>(~head[kModelCodeAt + i]) != static_cast<uint8_t>(kModelCode[i])) {
      return PackageCheck::kModelCode;
    }
  }
  if (load_be16(&head[kFormatTagAt]) != kFormatTag) return PackageCheck::kFormatTag;
  const uint32_t crcStart = load_be32(&head[kCrcStartAt]);
  const uint32_t crcSize = load_be32(&head[kCrcSizeAt]);
  if (crcSize >= fileSize || !liesWithin(crcStart, crcSize, fileSize)) return PackageCheck::kCrcArea;
  for (const PackagePart& part : kPackageParts) {
    if (!liesWithin(load_be32(&head[part.offsetAt]), load_be32(&head[part.sizeAt]), fileSize)) {
      return PackageCheck::kPartRange;
    }
  }
  return PackageCheck::kPassed;
}

PackageCheck checkPackageBytes(std::span<const uint8_t> bytes) {
  const PackageCheck header = checkPackageHeader(bytes, bytes.size());
  if (header != PackageCheck::kPassed) return header;
  const uint32_t crcStart = load_be32(&bytes[kCrcStartAt]);
  const uint32_t crcSize = load_be32(&bytes[kCrcSizeAt]);
  if (crc16(bytes.subspan(crcStart, crcSize)) != load_be16(&bytes[kCrcAt])) return PackageCheck::kCrcMismatch;
  return PackageCheck::kPassed;
}

std::string versionText(uint32_t version) {
  char text[16];
  std::snprintf(text, sizeof text, "%01X.%02X.%04X", static_cast<unsigned>(version >> 24 & 0x0F),
                static_cast<unsigned>(version >> 16 & 0xFF), static_cast<unsigned>(version & 0xFFFF));
  return text;
}

bool FirmwarePackage::checkFile() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  versions_ = {};
  struct stat st {};
  if (path_.empty() || ::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    lastCheck_ = PackageCheck::kNoFile;
    return false;
  }
  std::vector<uint8_t> bytes;
  lastCheck_ = readPackageFile(path_, bytes);
  if (lastCheck_ != PackageCheck::kPassed) return false;
  bytes_ = std::move(bytes);
  return true;
}

bool FirmwarePackage::checkBytes(std::vector<uint8_t> bytes) {
  versions_ = {};
  lastCheck_ = checkPackageBytes(bytes);
  if (lastCheck_ == PackageCheck::kPassed) {
    bytes_ = std::move(bytes);
  } else {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }
  return lastCheck_ == PackageCheck::kPassed;
}

uint32_t FirmwarePackage::getFileVersion() {
  for (std::size_t i = 0; i < kPartCount; ++i)
    versions_[i] = getUInt32(static_cast<int>(kPackageParts[i].versionAt / 4));
  return versions_[0];
}

uint16_t FirmwarePackage::getUInt16(int i) const {
  if (i < 0 || static_cast<uint64_t>(i) * 2 + 2 > bytes_.size()) return 0;
  return load_be16(&bytes_[static_cast<std::size_t>(i) * 2]);
}

uint32_t FirmwarePackage::getUInt32(int i) const {
  if (i < 0 || static_cast<uint64_t>(i) * 4 + 4 > bytes_.size()) return 0;
  return load_be32(&bytes_[static_cast<std::size_t>(i) * 4]);
}

std::span<const uint8_t> FirmwarePackage::partData(std::size_t part) const {
  if (part >= kPartCount || bytes_.empty()) return {};
  const uint32_t offset = getUInt32(static_cast<int>(kPackageParts[part].offsetAt / 4));
  const uint32_t size = getUInt32(static_cast<int>(kPackageParts[part].sizeAt / 4));
  if (!liesWithin(offset, size, bytes_.size())) return {};
  return std::span<const uint8_t>(bytes_).subspan(offset, size);
}

}  // namespace qvr::firmup
