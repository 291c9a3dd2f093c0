#include "pipeline/options/environment.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/byte_order.h"
#include "platform/elf_version_note.h"
#include "platform/folders.h"
#include "platform/plist_reader.h"
#include "platform/system_info.h"

namespace qvr {
namespace {

// The per-model files of the driver folder. The model libraries are ELF
// shared objects here, so their names end in ".so".
struct ModelFiles {
  int modelBit;
  const char* propertyList;
  const char* library;  // null: the model has no library
};

constexpr ModelFiles kModelFiles[] = {
    {0x1, "QV8.plist", "libQV8Api.so"},
    {0x2, "QVR2.plist", "libQVR2Api.so"},
    {0x4, "QVRmax.plist", "libQVRmaxApi.so"},
    {0x8, "QVR7.plist", "libQVR7Api.so"},
    {0x10, "QVR7SP.plist", "libQVR7SPApi.so"},
    {0x20, "QVR7IS.plist", nullptr},
    {0x40, "QVR900TR.plist", "libQVR900TRApi.so"},
    {0x80, "QVR210.plist", "libQVR210Api.so"},
    {0x100, "QVR7m.plist", "libQVR7mApi.so"},
    {0x200, "QVR7mSP.plist", "libQVR7mSPApi.so"},
    {0x400, "QVR150.plist", "libQVR150Api.so"},
};

const ModelFiles* modelFiles(int modelBit) {
  for (const ModelFiles& files : kModelFiles) {
    if (files.modelBit == modelBit) return &files;
  }
  return nullptr;
}

constexpr uint32_t kUnfilled = 0xFFFFFFFF;

// Offsets of the 76-byte job environment record and the 64-byte short one.
constexpr std::size_t kJobVersions = 4;
constexpr std::size_t kJobOs = 16;
constexpr std::size_t kJobCpu = 20;
constexpr std::size_t kJobMemory = 68;
constexpr std::size_t kShortOs = 0;
constexpr std::size_t kShortCpu = 4;
constexpr std::size_t kShortMemory = 52;

// Writes the system data into a record: OS version, the 48-byte processor
// name (bytes the lookup does not know keep their value) and the memory
// figures as host-order u16.
void storeSystemData(uint8_t* record, std::size_t os, std::size_t cpu, std::size_t memory) {
  uint8_t version[4];
  GetOSVersion(version);
  std::memcpy(record + os, version, 4);
  uint32_t name[12];
  for (int i = 0; i < 12; ++i) name[i] = load_le32(record + cpu + 4 * i);
  GetCpuID(name);
  for (int i = 0; i < 12; ++i) store_le32(record + cpu + 4 * i, name[i]);
  uint16_t figures[3];
  GetMemory(figures);
  for (int i = 0; i < 3; ++i) store_le16(record + memory + 2 * i, figures[i]);
}

}  // namespace
}  // namespace qvr

extern "C" {

// Copies the driver folder path and its NUL into path (260 bytes); the
// caller owns the buffer.
void QVR_GetDriverPath(char* path) {
  try {
    if (!path) return;
    const std::string folder = qvr::platform::driverFolder();
    std::memcpy(path, folder.c_str(), folder.size() + 1);
  } catch (...) {
    if (path) path[0] = '\0';
  }
}

// Returns the model's "SetupMode", 0 when the list, the key or the model is
// unknown; nothing is owned by the caller.
int QVR_GetCustomMode(int modelBit) {
  try {
    const qvr::ModelFiles* files = qvr::modelFiles(modelBit);
    if (!files) return 0;
    const std::optional<qvr::platform::PlistDict> list =
        qvr::platform::PlistDict::load(qvr::platform::driverFolder() + files->propertyList);
    if (!list) return 0;
    return list->integer("SetupMode").value_or(0);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"

// Forwards to QVR_GetDriverPath; the caller owns the 260-byte buffer.
void ZEGetDriverPath(char* path) {
  QVR_GetDriverPath(path);
}

// Returns the QVR-7m's "SetupMode" (0 when unknown).
int GetCustomMode() {
  return QVR_GetCustomMode(QVR7M_MODEL_BIT);
}

// Returns the program's version word. Linux programs have no main bundle; the
// word comes from the project version every program is built with.
uint32_t GetBundleVersion() {
  return qvr::platform::versionWord();
}

// Returns the version word in the version note of the model's library in the
// driver folder; 0 for a model without library, a missing file or no note.
uint32_t GetDylibVersion(int modelBit) {
  try {
    const qvr::ModelFiles* files = qvr::modelFiles(modelBit);
    if (!files || !files->library) return 0;
    return qvr::platform::elfVersionNote(qvr::platform::driverFolder() + files->library);
  } catch (...) {
    return 0;
  }
}

// Fills the words still marked 0xFFFFFFFF; the caller owns words.
void GetAppVersion(uint32_t words[3], int modelBit) {
  if (words[0] == qvr::kUnfilled) words[0] = GetBundleVersion();
  if (words[1] == qvr::kUnfilled) words[1] = GetDylibVersion(modelBit);
  if (words[2] == qvr::kUnfilled) words[2] = GetBundleVersion();
}

// Writes 1, major, minor, patch of the running system into out.
void GetOSVersion(uint8_t out[4]) {
  const std::array<uint8_t, 4> version = qvr::platform::osVersion();
  std::memcpy(out, version.data(), 4);
}

// Writes the processor name into out as 48 bytes in memory order; words the
// lookup does not reach keep their value.
void GetCpuID(uint32_t out[12]) {
  char name[48];
  for (int i = 0; i < 12; ++i) qvr::store_le32(reinterpret_cast<uint8_t*>(name) + 4 * i, out[i]);
  qvr::platform::cpuName(name);
  for (int i = 0; i < 12; ++i) out[i] = qvr::load_le32(reinterpret_cast<const uint8_t*>(name) + 4 * i);
}

// Writes physical, free and all-pages memory in MB (saturated) into out.
void GetMemory(uint16_t out[3]) {
  const qvr::platform::MemoryFigures figures = qvr::platform::memoryFigures();
  out[0] = figures.physicalMb;
  out[1] = figures.freeMb;
  out[2] = figures.allPagesMb;
}

// Completes the 76-byte job environment record in place; the origin code and
// the version words were set by the caller.
void QVR_SUB_OptionToEnvironData(uint8_t record[76], int modelBit) {
  try {
    uint32_t words[3];
    for (int i = 0; i < 3; ++i) words[i] = qvr::load_le32(record + qvr::kJobVersions + 4 * i);
    GetAppVersion(words, modelBit);
    for (int i = 0; i < 3; ++i) qvr::store_le32(record + qvr::kJobVersions + 4 * i, words[i]);
    qvr::storeSystemData(record, qvr::kJobOs, qvr::kJobCpu, qvr::kJobMemory);
  } catch (...) {
  }
}

// Fills the system data of the 64-byte short record; bytes 58 to 63 stay.
void QVR_SUB_GetEnvironData(uint8_t record[64]) {
  try {
    qvr::storeSystemData(record, qvr::kShortOs, qvr::kShortCpu, qvr::kShortMemory);
  } catch (...) {
  }
}
