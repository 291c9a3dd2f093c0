#include "bidi/link/error.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/usb_connector.h"
#include "platform/device_uri.h"
#include "platform/queue_lookup.h"

namespace QvBidi {

SystemPrinter::SystemPrinter(std::string name, Factory factory)
    : name_(std::move(name)), factory_(std::move(factory)) {}
SystemPrinter::SystemPrinter(Factory factory) : factory_(std::move(factory)) {}

std::unique_ptr<Printer> SystemPrinter::FromName(std::string_view name) {
  return std::make_unique<SystemPrinter>(
      std::string(name), [queue = std::string(name)] { return communications::CreateConnector(queue); });
}

std::unique_ptr<Printer> SystemPrinter::FromNetworkAddress(std::string_view address) {
  return std::make_unique<SystemPrinter>(
      [host = std::string(address)] { return communications::CreateConnectorFromNetworkAddress(host); });
}

namespace communications {

std::unique_ptr<Connector> CreateConnector(std::string_view queueName) {
  return pal::CreateConnector(queueName);
}
std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address) {
  return pal::CreateConnectorFromNetworkAddress(address);
}
std::string GetDriverModelCode(std::string_view queueName) {
  return pal::GetDriverModelCode(queueName);
}

namespace pal {

namespace {

// A part that cannot be decoded stays as written, so it matches no device.
std::string decodedOrAsIs(std::string_view text) {
  auto decoded = qvr::platform::percentDecode(text);
  return decoded ? std::move(*decoded) : std::string(text);
}

// usb://VENDOR/MODEL?serial=SERIAL: the query's first 7 characters are the
// serial key and its "=", dropped whatever they are.
std::unique_ptr<Connector> usbConnector(const qvr::platform::DeviceUri& uri) {
  std::string_view resource = uri.resource;
  if (!resource.empty() && resource.front() == '/') resource.remove_prefix(1);
  const auto question = resource.find('?');
  const std::string model = decodedOrAsIs(resource.substr(0, question));
  std::string serial;
  if (question != std::string_view::npos) {
    serial = decodedOrAsIs(resource.substr(question + 1));
    serial.erase(0, 7);
  }
  return std::make_unique<mac::UsbConnector>(uri.host, model, serial, question != std::string_view::npos);
}

}  // namespace

std::unique_ptr<Connector> CreateConnector(std::string_view queueName) {
  const auto queue = qvr::platform::findQueue(queueName);
  if (!queue) throw Error::PrinterNotFound(nullptr);
  const auto uri = qvr::platform::splitDeviceUri(queue->deviceUri);
  if (uri && uri->scheme == "usb") return usbConnector(*uri);
  // The host alone (no user part, port or brackets): the printer's ports are
  // fixed, whatever port the queue prints to.
  return std::make_unique<mac::NetworkConnector>(uri ? uri->host : std::string());
}

std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address) {
  return std::make_unique<mac::NetworkConnector>(std::string(address));
}

std::string GetDriverModelCode(std::string_view) {
  return "QVR2xx";
}

}  // namespace pal
}  // namespace communications
}  // namespace QvBidi
