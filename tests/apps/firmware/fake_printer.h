// A scripted printer for the updater's tests: each wrapper call answers the
// code the test set, the identification and versions it holds, and a firmware
// job is recorded and, unless refused, installs the sent parts' versions.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/firmware/update_sheet.h"

namespace qvr::firmup::test {

struct SentPart {
  uint8_t type;
  std::vector<uint8_t> data;
};

struct FakePrinterState {
  std::string identification = "KQV7MPDL8135570123";
  qvr::firmup::ReportedVersions reported{};
  int openResult = 0;
  int identifiersResult = 0;
  int versionResult = 0;
  int maintenanceResult = 0;
  int firmwareResult = 0;
  // Failing opens after this many successful ones (-1: never).
  int opensBeforeFailure = -1;
  // What the printer reports for each part type after an accepted job.
  std::map<uint8_t, uint32_t> installs;
  std::vector<std::pair<std::string, uint32_t>> queues;

  int opens = 0;
  int closes = 0;
  int jobs = 0;
  std::vector<std::string> openedQueues;
  std::vector<SentPart> sent;
  uint32_t sentVersion = 0;
};

class FakeWrapper : public qvr::firmup::PrinterWrapper {
 public:
  explicit FakeWrapper(FakePrinterState& s) : s_(s) {}
  int open(const std::string& queue) override {
    ++s_.opens;
    s_.openedQueues.push_back(queue);
    if (s_.opensBeforeFailure == 0) return 1000;
    if (s_.opensBeforeFailure > 0) --s_.opensBeforeFailure;
    return s_.openResult;
  }
  void close() override { ++s_.closes; }
  int maintenance() override { return s_.maintenanceResult; }
  int getIdentifiers(std::string& code, std::string& serial, std::string& mac) override {
    if (s_.identifiersResult != 0) return s_.identifiersResult;
    code = s_.identification;
    serial = "S1";
    mac = "00:11:22:33:44:55";
    return 0;
  }
  int getVersion(uint32_t& count, qvr::firmup::ReportedVersions& versions) override {
    if (s_.versionResult != 0) return s_.versionResult;
    count = 13;
    versions = s_.reported;
    return 0;
  }
  int setFirmware(std::span<const qvr::firmup::FirmwareUpload> parts, uint32_t version) override {
    ++s_.jobs;
    s_.sentVersion = version;
    for (const auto& p : parts) s_.sent.push_back({p.type, std::vector<uint8_t>(p.data, p.data + p.size)});
    if (s_.firmwareResult != 0) return s_.firmwareResult;
    for (const auto& p : parts) install(p.type);
    return 0;
  }

 private:
  void install(uint8_t type) {
    const auto found = s_.installs.find(type);
    if (found == s_.installs.end()) return;
    const uint32_t v = found->second;
    switch (type) {
      case 1:
        s_.reported[0] = v;
        break;
      case 2:
        s_.reported[1] = s_.reported[2] = s_.reported[3] = v;
        break;
      case 3:
        s_.reported[4] = v;
        break;
      case 5:
        s_.reported[5] = v;
        break;
      case 6:
        for (int i = 6; i < 12; ++i) s_.reported[i] = v;
        break;
      case 7:
        s_.reported[12] = v;
        break;
      default:
        break;
    }
  }
  FakePrinterState& s_;
};

class FakeAccess : public qvr::firmup::PrinterAccess {
 public:
  FakePrinterState state;
  std::unique_ptr<qvr::firmup::PrinterWrapper> newWrapper() override { return std::make_unique<FakeWrapper>(state); }
  // The updater's list: each queue's network bit (bit 29) of its type mask.
  std::map<std::string, bool> getList() override {
    std::map<std::string, bool> list;
    for (const auto& [queue, mask] : state.queues) list[queue] = (mask & 0x20000000) != 0;
    return list;
  }
};

// Reported versions with every component at `v`.
inline qvr::firmup::ReportedVersions allComponents(uint32_t v) {
  qvr::firmup::ReportedVersions r;
  r.fill(v);
  return r;
}

// Returns the bytes of a file (none when it cannot be read).
inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The generated packages, written by the build.
inline std::string packagePath(const std::string& name) {
  return std::string(QVR7M_FIRMWARE_PACKAGES) + "/" + name;
}

}  // namespace qvr::firmup::test
