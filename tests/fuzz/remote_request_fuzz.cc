// libFuzzer target: any text as the remote-control request that any process
// of the session can send the maintenance utility. The items must be pieces
// of the text in order, and the menu number must equal the saturated decimal
// value of the value's leading blanks, sign and digits.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/maintenance/app/remote_request.h"
#include "fuzz_support.h"

namespace {

// The reference reading: blanks, a sign, digits, saturated to int.
long long referenceInteger(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\n");
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using qvr::fuzz::fail;
  // An exact-size copy, so that a read past the text is a read past the heap
  // block.
  char* copy = new char[size];
  std::copy(data, data + size, copy);
  const std::string_view text(copy, size);
  {
    // Each item costs one pair of strings (64 bytes) and the vector at most
    // doubles: nothing may grow with anything but the text itself.
    qvr::fuzz::AllocationWatch watch(4096 + 256 * size);
    const auto items = qvr::mainte::remoteItems(text);
    if (items.size() > size / 2 + 1) fail("%zu items from %zu bytes", items.size(), size);
    // Rebuilding: each item is "key=value" at the place where the text holds
    // it, after any items without "=".
    std::size_t at = 0;
    for (const auto& [key, value] : items) {
      if (key.find('&') != std::string::npos || key.find('=') != std::string::npos ||
          value.find('&') != std::string::npos) {
        fail("an item's key or value holds a separator");
      }
      const std::string item = key + "=" + value;
      const std::size_t found = text.find(item, at);
      if (found == std::string_view::npos || (found != 0 && text[found - 1] != '&') ||
          (found + item.size() != size && text[found + item.size()] != '&')) {
        fail("item \"%.40s\" is not one of the text's items", item.c_str());
      }
      at = found + item.size();
      if (key == "menu" && qvr::mainte::leadingInteger(value) != referenceInteger(value)) {
        fail("menu value \"%.40s\" read as %d", value.c_str(), qvr::mainte::leadingInteger(value));
      }
    }
    if (qvr::mainte::leadingInteger(text) != referenceInteger(text)) fail("the leading integer of the text is wrong");
  }
  delete[] copy;
  return 0;
}
