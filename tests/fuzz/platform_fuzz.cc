// libFuzzer target: the readers of files that describe other files: the
// model property lists (byte 0 % 3 == 0), a Mach-O library's identification
// command through read_dylib_info on a file (1) and the ELF version note of
// a model library (2).
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pipeline/options/dylib_info.h"
#include "platform/elf_version_note.h"
#include "platform/plist_reader.h"
#include "qvr7m_environment.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void propertyList(const uint8_t* data, std::size_t size) {
  const auto dict = qvr::platform::PlistDict::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (dict) {
    // The keys the library reads.
    (void)dict->integer("SetupMode");
    (void)dict->integer("");
  }
}

void dylibInfo(const uint8_t* data, std::size_t size) {
  const std::string path = qvr::fuzz::writeInput("model.dylib", data, size);
  char name[QVR7M_DYLIB_NAME_MAX];
  std::memset(name, 0x5A, sizeof name);
  uint32_t timestamp = 0, compatibility = 0, current = 0;
  const int rc = read_dylib_info(path.c_str(), name, &timestamp, &compatibility, &current);
  qvr::fuzz::expectCode("read_dylib_info", rc, {0, -1, -2, -3});
  if (rc == 0 && std::memchr(name, 0, sizeof name) == nullptr) qvr::fuzz::fail("name not terminated");
  // The reader on memory says the same.
  qvr::DylibInfo info;
  const int memory = qvr::readDylibImage(data, size, info);
  if (size > 0 && memory != rc) qvr::fuzz::fail("readDylibImage gave %d, read_dylib_info %d", memory, rc);
  if (rc == 0 && (info.timestamp != timestamp || info.current != current || info.compatibility != compatibility))
    qvr::fuzz::fail("the two readers disagree on the fields");
  ::unlink(path.c_str());
}

void elfNote(const uint8_t* data, std::size_t size) {
  (void)qvr::platform::elfVersionNote(data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  const qvr::fuzz::Selected in = qvr::fuzz::select(input, inputSize);
  // The property list copies its text into entries; the Mach-O file is mapped,
  // not allocated; the ELF image is read where it lies.
  qvr::fuzz::AllocationWatch watch(16 * inputSize + 4096);
  switch (in.selector % 3) {
    case 0:
      propertyList(in.data, in.size);
      break;
    case 1:
      dylibInfo(in.data, in.size);
      break;
    default:
      elfNote(in.data, in.size);
      break;
  }
  return 0;
}
