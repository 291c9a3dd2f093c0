// The wizard applications' printer list and test-print sender.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qvr::wizard {

// Type-mask bits of a print queue that the wizards rely on.
inline constexpr uint32_t kTypeModel = 0x00000100;  // the driven model
inline constexpr uint32_t kTypeUsb = 0x40000000;
inline constexpr uint32_t kTypeNetwork = 0x20000000;
// The queues the wizards list: the driven model, on USB or the network.
inline constexpr uint32_t kListMask = kTypeModel | kTypeUsb | kTypeNetwork;

// Queue name -> stored value, names in ascending byte order.
using PrinterList = std::map<std::string, uint32_t>;
// Turns a listed queue's full type mask into the value the list stores.
using PrinterValue = std::function<uint32_t(uint32_t type)>;

// sendData's code for a job file that is not in the resource folder: the
// sender's -1 minus 1000.
inline constexpr int kMissingJobFile = -1001;

class QvPrinter {
 public:
  QvPrinter() = delete;

  // The reachable queues of the driven model, each with its full type mask
  // (or, when value is given, with what value makes of it); empty when none.
  // A name listed twice keeps its last value.
  static PrinterList getList(const PrinterValue& value = {});
  // Sends the resource job file "<zep>.zeq7" of the resource folder to the
  // queue. Returns 0, or the sender's negative code minus 1000 (-1001 for a
  // missing job file, which creates no print job).
  static int sendData(const std::string& name, const std::string& zep);
};

}  // namespace qvr::wizard
