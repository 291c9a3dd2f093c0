/*
 * Connects to the session bus signal named by kRemotePath, kRemoteInterface and kRemoteMember,
 * accepted from any sender. Each string that arrives is passed to the handler. When the handler
 * returns true, the same signal is sent back carrying kRemoteEcho. Without a session bus the
 * constructor returns early and listening_ stays false.
 */
#include "apps/maintenance/app/remote_control.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "apps/maintenance/app/remote_request.h"

namespace qvr::mainte {

RemoteControl::RemoteControl(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Any sender on the session bus. QtDBus offers only the slot-name form
  // of connect for bus signals.
  listening_ = bus.connect(QString(), QString::fromLatin1(kRemotePath), QString::fromLatin1(kRemoteInterface),
                           QString::fromLatin1(kRemoteMember), this, SLOT(received(QString)));
}

void RemoteControl::received(const QString& object) {
  // An empty handler, or a handler returning false, sends no reply.
  if (!handler_ || !handler_(object.toStdString())) return;
  QDBusMessage echo = QDBusMessage::createSignal(
      QString::fromLatin1(kRemotePath), QString::fromLatin1(kRemoteInterface), QString::fromLatin1(kRemoteMember));
  echo << QString::fromLatin1(kRemoteEcho);
  QDBusConnection::sessionBus().send(echo);
}

}  // namespace qvr::mainte
