// The remote control on the session bus: another program of the user sends
// the signal /com/vantor/qvrmax com.vantor.qvrmax.mainte with one string,
// and the utility answers every request with the same signal carrying
// "echo". Only the session bus, which admits the user's own processes.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace qvr::mainte {

class RemoteControl : public QObject {
  Q_OBJECT

 public:
  // Returns whether to answer the object with "echo".
  using Handler = std::function<bool(const std::string& object)>;

  // Listens on the session bus; without one, does nothing.
  explicit RemoteControl(Handler handler, QObject* parent = nullptr);
  bool isListening() const { return listening_; }

 private slots:
  void received(const QString& object);

 private:
  Handler handler_;
  bool listening_ = false;
};

}  // namespace qvr::mainte
