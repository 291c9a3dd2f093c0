/*
 * Carries out the printer steps of the update. Each printer request opens a fresh wrapper on the
 * chosen queue, runs one call and closes it, so no connection is held between steps. In demo mode
 * the printer is never contacted: the list holds only the virtual printer, the checks and the
 * transfer return 0, and every part reads kDemoPrinterVersion. getFirmVersion folds the printer's
 * report into one version per package part. isNewer then chooses, part by part, what enters the
 * update list, the kept list and the transfer, always in kPackageParts order.
 */
#include "apps/firmware/update_sheet.h"

#include <algorithm>
#include <cctype>

namespace qvr::firmup {
namespace {

// Opens a wrapper on `queue`, runs `call` and closes it; returns the first
// failing code.
template <typename Call>
int withPrinter(PrinterAccess& access, const std::string& queue, Call call) {
  std::unique_ptr<PrinterWrapper> wrapper = access.newWrapper();
  int code = wrapper->open(queue);
  // close runs even when open failed. The call's own code is returned only when open succeeded.
  if (code == 0) code = call(*wrapper);
  wrapper->close();
  return code;
}

PartLine partLine(std::size_t part, uint32_t printer, uint32_t package) {
  return {kPackageParts[part].nameKey, versionText(printer) + " -> " + versionText(package)};
}

}  // namespace

PartVersions foldPrinterVersions(const ReportedVersions& r) {
  const auto allEqual = [&](std::size_t first, std::size_t count) {
    return std::all_of(r.begin() + first, r.begin() + first + count, [&](uint32_t v) { return v == r[first]; });
  };
  // Reads slots 0 to 12. Main is slot 0; actuator is slots 1-3 only when all three agree, else 0;
  // message and test are slots 4 and 5; head is slots 6-11 only when all six agree, else 0; LCD is
  // slot 12. For example, slots 1-3 of 0x01020003, 0x01020003 and 0x01020004 give an actuator
  // version of 0.
  return {r[0], allEqual(1, 3) ? r[1] : 0, r[4], r[5], allEqual(6, 6) ? r[6] : 0, r[12]};
}

bool isSupportedIdentification(std::string_view code) {
  if (code.size() < kSupportedCodePrefix.size()) return false;
  for (std::size_t i = 0; i < kSupportedCodePrefix.size(); ++i) {
    // Only the code is upper-cased, so the comparison ignores the code's case. Anything after the
    // prefix is accepted.
    if (std::toupper(static_cast<unsigned char>(code[i])) != kSupportedCodePrefix[i]) return false;
  }
  return true;
}

std::map<std::string, bool> UpdateSheet::getPrinterList() {
  if (demo_) return {{std::string(kVirtualPrinter), false}};
  return access_.getList();
}

int UpdateSheet::checkQvrSuppert() {
  if (demo_) return 0;
  std::string code, serial, mac;
  const int r = withPrinter(access_, printer_, [&](PrinterWrapper& w) { return w.getIdentifiers(code, serial, mac); });
  if (r != 0) return r;
  return isSupportedIdentification(code) ? 0 : kCodeNotSupported;
}

int UpdateSheet::getFirmVersion() {
  if (demo_) {
    printerVersions_.fill(kDemoPrinterVersion);
    return 0;
  }
  uint32_t count = 0;
  ReportedVersions reported{};
  const int r = withPrinter(access_, printer_, [&](PrinterWrapper& w) { return w.getVersion(count, reported); });
  // When the read fails, printerVersions_ keeps its earlier values.
  if (r == 0) printerVersions_ = foldPrinterVersions(reported);
  return r;
}

bool UpdateSheet::checkFirmVersion() const {
  for (std::size_t i = 0; i < kPartCount; ++i) {
    if (isNewer(i)) return true;
  }
  return false;
}

std::vector<PartLine> UpdateSheet::getUpdateFirm() const {
  std::vector<PartLine> lines;
  for (std::size_t i = 0; i < kPartCount; ++i) {
    if (isNewer(i)) lines.push_back(partLine(i, printerVersions_[i], package_.versions()[i]));
  }
  return lines;
}

std::vector<PartLine> UpdateSheet::getReserveFirm() const {
  std::vector<PartLine> lines;
  for (std::size_t i = 0; i < kPartCount; ++i) {
    // The kept list leaves out parts for which the printer holds no version.
    if (!isNewer(i) && printerVersions_[i] != kNoVersion) {
      lines.push_back(partLine(i, printerVersions_[i], package_.versions()[i]));
    }
  }
  return lines;
}

int UpdateSheet::updateFirm() {
  if (demo_) return 0;
  // Maintenance runs on its own open and close; the transfer then opens the queue again.
  const int r = withPrinter(access_, printer_, [](PrinterWrapper& w) { return w.maintenance(); });
  if (r != 0) return r;
  std::vector<FirmwareUpload> parts;
  for (std::size_t i = 0; i < kPartCount; ++i) {
    if (!isNewer(i)) continue;
    const std::span<const uint8_t> data = package_.partData(i);
    // Parts go in table order with their printer type code. For example, if only message and LCD
    // are newer, the types sent are 3 and 7.
    parts.push_back({kPackageParts[i].type, static_cast<uint32_t>(data.size()), data.data()});
  }
  // The transfer's result is not returned: the confirm step reads the
  // versions again and tells success from failure there.
  withPrinter(access_, printer_, [&](PrinterWrapper& w) { return w.setFirmware(parts, package_.versions()[0]); });
  return 0;
}

}  // namespace qvr::firmup
