/*
 * Routes the USB layer's time and sleep through function pointers held in atomics, so a test can
 * swap them while other threads read; a null pointer falls back to the steady clock and real
 * sleeping.
 */
#include "bidi/link/usb_clock.h"

#include <atomic>
#include <thread>

namespace QvBidi::communications {

namespace {
std::atomic<UsbClock::Now> installedNow{nullptr};
std::atomic<UsbClock::Sleep> installedSleep{nullptr};
}  // namespace

UsbClock setUsbClock(UsbClock clock) {
  // Hands back the previous pair so the caller can reinstall it.
  return {installedNow.exchange(clock.now), installedSleep.exchange(clock.sleep)};
}

std::chrono::steady_clock::time_point usbNow() {
  const auto now = installedNow.load();
  return now != nullptr ? now() : std::chrono::steady_clock::now();
}

void usbSleep(std::chrono::steady_clock::duration duration) {
  if (duration <= duration.zero()) return;
  const auto sleep = installedSleep.load();
  if (sleep != nullptr) {
    sleep(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

}  // namespace QvBidi::communications
