#include "pipeline/options/dylib_info.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "qvr7m_environment.h"

namespace qvr {
namespace {

// The magics as a little-endian host reads the file's first four bytes.
constexpr uint32_t kFatMagic = 0xCAFEBABE;
constexpr uint32_t kFatCigam = 0xBEBAFECA;
constexpr uint32_t kMagic32 = 0xFEEDFACE;
constexpr uint32_t kMagic64 = 0xFEEDFACF;
constexpr uint32_t kCigam32 = 0xCEFAEDFE;
constexpr uint32_t kCigam64 = 0xCFFAEDFE;

constexpr std::size_t kHeader32 = 28;
constexpr std::size_t kHeader64 = 32;
constexpr std::size_t kFatFirstOffset = 16;  // offset field of the first architecture entry
constexpr std::size_t kCommandHeader = 8;    // type and size
constexpr std::size_t kDylibCommand = 24;    // type, size, name offset, time stamp, two versions
constexpr uint32_t kIdDylib = 13;

uint32_t field(const uint8_t* p, bool swapped) {
  return swapped ? load_be32(p) : load_le32(p);
}

}  // namespace

int readDylibImage(const uint8_t* image, std::size_t size, DylibInfo& info) {
  const void* first = nullptr;
  uint32_t count = 0;
  std::size_t available = 0;
  int swapped = 0;
  if (get_load_commands(image, size, &first, &count, &available, &swapped) != 0) return -2;
  const auto* command = static_cast<const uint8_t*>(get_dylib_info(first, count, available, swapped));
  if (!command) return -3;
  const uint32_t commandSize = field(command + 4, swapped);
  const uint32_t nameOffset = field(command + 8, swapped);
  // The name follows the fixed fields and ends with its command at the latest.
  if (nameOffset < kDylibCommand || nameOffset > commandSize) return -3;
  const char* name = reinterpret_cast<const char*>(command + nameOffset);
  const std::size_t room = commandSize - nameOffset;
  info.name.assign(name, strnlen(name, room));
  info.timestamp = field(command + 12, swapped);
  info.current = field(command + 16, swapped);
  info.compatibility = field(command + 20, swapped);
  return 0;
}

void releaseFileMapping(void* address, std::size_t size) {
  if (address) munmap(address, size);
}

}  // namespace qvr

extern "C" {

// Returns the address of a private read-write mapping of the whole file and
// its length in *size, or null; the caller unmaps it.
void* file_mmap(const char* path, size_t* size) {
  try {
    if (!path) return nullptr;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* address = nullptr;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<uint64_t>(info.st_size) <= SIZE_MAX) {
      const auto length = static_cast<size_t>(info.st_size);
      address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
      if (address == MAP_FAILED) {
        address = nullptr;
      } else if (size) {
        *size = length;
      }
    }
    close(fd);
    return address;
  } catch (...) {
    return nullptr;
  }
}

// Returns 0 with the image's load commands, or -1; outputs point into the
// caller's mapping.
int get_load_commands(const void* image, size_t size, const void** first, uint32_t* count, size_t* available,
                      int* swapped) {
  try {
    if (!image || size < 4) return -1;
    const auto* bytes = static_cast<const uint8_t*>(image);
    std::size_t offset = 0;
    const uint32_t fileMagic = qvr::load_le32(bytes);
    if (fileMagic == qvr::kFatMagic || fileMagic == qvr::kFatCigam) {
      // A universal file: read the first slice. Its offset is big-endian
      // whatever the magic's order, and must leave room for a header.
      if (size < qvr::kFatFirstOffset + 4) return -1;
      offset = qvr::load_be32(bytes + qvr::kFatFirstOffset);
      if (offset > size - 4) return -1;
    }
    const uint8_t* header = bytes + offset;
    const uint32_t magic = qvr::load_le32(header);
    std::size_t headerSize;
    bool isSwapped;
    switch (magic) {
      case qvr::kMagic32:
        headerSize = qvr::kHeader32, isSwapped = false;
        break;
      case qvr::kMagic64:
        headerSize = qvr::kHeader64, isSwapped = false;
        break;
      case qvr::kCigam32:
        headerSize = qvr::kHeader32, isSwapped = true;
        break;
      case qvr::kCigam64:
        headerSize = qvr::kHeader64, isSwapped = true;
        break;
      default:
        return -1;
    }
    if (headerSize > size - offset) return -1;
    const std::size_t rest = size - offset - headerSize;
    // Every command takes at least 8 bytes: a larger count cannot be true.
    const uint32_t commands =
        static_cast<uint32_t>(std::min<uint64_t>(qvr::field(header + 16, isSwapped), rest / qvr::kCommandHeader));
    if (first) *first = header + headerSize;
    if (count) *count = commands;
    if (available) *available = rest;
    if (swapped) *swapped = isSwapped ? 1 : 0;
    return 0;
  } catch (...) {
    return -1;
  }
}

// Returns the first identification command within the bounds, or null.
const void* get_dylib_info(const void* first, uint32_t count, size_t available, int swapped) {
  try {
    if (!first) return nullptr;
    const auto* command = static_cast<const uint8_t*>(first);
    for (uint32_t i = 0; i < count && available >= qvr::kCommandHeader; ++i) {
      const uint32_t type = qvr::field(command, swapped != 0);
      const uint32_t commandSize = qvr::field(command + 4, swapped != 0);
      // A size below the command header would never advance; one past the end
      // would leave the mapping.
      if (commandSize < qvr::kCommandHeader || commandSize > available) return nullptr;
      if (type == qvr::kIdDylib && commandSize >= qvr::kDylibCommand) return command;
      command += commandSize;
      available -= commandSize;
    }
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Returns 0 and the library's identification, or -1 (not mappable), -2 (not
// Mach-O), -3 (no identification command); the caller owns the outputs.
int read_dylib_info(const char* path, char* name, uint32_t* timestamp, uint32_t* compatibility, uint32_t* current) {
  try {
    size_t size = 0;
    void* image = file_mmap(path, &size);
    if (!image) return -1;
    // The mapping goes before any return, also when reading throws.
    struct Unmap {
      void* address;
      size_t size;
      ~Unmap() { qvr::releaseFileMapping(address, size); }
    } unmap{image, size};
    qvr::DylibInfo info;
    const int rc = qvr::readDylibImage(static_cast<const uint8_t*>(image), size, info);
    if (rc != 0) return rc;
    if (name) {
      const std::size_t length = std::min<std::size_t>(info.name.size(), QVR7M_DYLIB_NAME_MAX - 1);
      std::memcpy(name, info.name.data(), length);
      name[length] = '\0';
    }
    if (timestamp) *timestamp = info.timestamp;
    if (compatibility) *compatibility = info.compatibility;
    if (current) *current = info.current;
    return 0;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
