// The time the USB transport waits by: the busy retry, the read pacing and
// the write retry ask it for the time and sleep through it. Tests install a
// fake clock and check the schedules without waiting.
#pragma once

#include <chrono>

namespace QvBidi::communications {

struct UsbClock {
  using Now = std::chrono::steady_clock::time_point (*)();
  using Sleep = void (*)(std::chrono::steady_clock::duration);
  Now now = nullptr;      // null: the steady clock
  Sleep sleep = nullptr;  // null: std::this_thread::sleep_for
};

// Installs clock and returns the previous one.
UsbClock setUsbClock(UsbClock clock);

std::chrono::steady_clock::time_point usbNow();
// Sleeps for the duration; does nothing for a duration of 0 or less.
void usbSleep(std::chrono::steady_clock::duration duration);

}  // namespace QvBidi::communications
