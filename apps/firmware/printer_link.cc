/*
 * Adapts the library's flat printer interface to the updater's PrinterAccess. newWrapper returns
 * an object that forwards each call to its own QvBidiWrap. getList turns the library's queue list
 * into queue names with a network flag. The static_assert ties ReportedVersions to the library's
 * Versions type, so getVersion passes the array straight through.
 */
#include "apps/firmware/printer_link.h"

#include <vector>

#include "apps/wizard/printer/printer_list.h"
#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::firmup {
namespace {

static_assert(std::is_same_v<ReportedVersions, wizard::Versions>);

class FlatPrinterWrapper : public PrinterWrapper {
 public:
  int open(const std::string& queue) override { return wrap_.open(queue.c_str()); }
  void close() override { wrap_.close(); }
  int maintenance() override { return wrap_.maintenance(); }
  int getIdentifiers(std::string& code, std::string& serial, std::string& mac) override {
    return wrap_.getIdentifiers(code, serial, mac);
  }
  int getVersion(uint32_t& count, ReportedVersions& versions) override { return wrap_.getVersion(count, versions); }
  // The parts are split into three parallel arrays (type, size and data pointer) that share an
  // index. The arrays are locals, so their pointers are valid only during this call.
  int setFirmware(std::span<const FirmwareUpload> parts, uint32_t version) override {
    std::vector<uint8_t> types;
    std::vector<uint32_t> sizes;
    std::vector<const uint8_t*> bytes;
    for (const FirmwareUpload& part : parts) {
      types.push_back(part.type);
      sizes.push_back(part.size);
      bytes.push_back(part.data);
    }
    return wrap_.setFirmware(static_cast<uint32_t>(parts.size()), types.data(), sizes.data(), version, bytes.data());
  }

 private:
  wizard::QvBidiWrap wrap_;
};

}  // namespace

uint32_t networkFlag(uint32_t type) {
  return (type & wizard::kTypeNetwork) != 0 ? 1 : 0;
}

std::unique_ptr<PrinterWrapper> FlatPrinterAccess::newWrapper() {
  return std::make_unique<FlatPrinterWrapper>();
}

std::map<std::string, bool> FlatPrinterAccess::getList() {
  std::map<std::string, bool> list;
  // networkFlag is given as the function that yields each queue's value. When a queue name
  // repeats, the first entry stays, because emplace does not overwrite.
  for (const auto& [queue, network] : wizard::QvPrinter::getList(networkFlag)) list.emplace(queue, network != 0);
  return list;
}

}  // namespace qvr::firmup
