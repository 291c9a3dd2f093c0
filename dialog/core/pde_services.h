// The services the panels call besides their host: layouts, alerts, the
// process table, texts, SetupMode, alert flags, help and the colour panel.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/core/layout.h"
#include "platform/string_table.h"

namespace qvr::dialog {

// Shows a modal alert with a title, a message and an OK button.
class AlertSink {
 public:
  virtual ~AlertSink() = default;
  virtual void showAlert(const std::string& title, const std::string& message) = 0;
};

// Keeps every alert instead of showing it, so tests never block.
class RecordingAlertSink : public AlertSink {
 public:
  struct Alert {
    std::string title;
    std::string message;
  };
  void showAlert(const std::string& title, const std::string& message) override { alerts.push_back({title, message}); }
  std::vector<Alert> alerts;
};

// Whether a process of a program name runs.
class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // Returns whether it runs; nullopt when the table cannot be read.
  virtual std::optional<bool> running(std::string_view name) const = 0;
};

// The running system's process table (/proc), processes of the calling user
// only: another user's viewer does not take this user's jobs.
class SystemProcessTable : public ProcessTable {
 public:
  std::optional<bool> running(std::string_view name) const override;
};

// Per-key flags whether an alert is to be shown again.
class AlertFlagStore {
 public:
  virtual ~AlertFlagStore() = default;
  virtual std::optional<bool> flag(std::string_view key) const = 0;
  virtual void setFlag(const std::string& key, bool value) = 0;
};

class MemoryAlertFlagStore : public AlertFlagStore {
 public:
  std::optional<bool> flag(std::string_view key) const override;
  void setFlag(const std::string& key, bool value) override { flags_[key] = value; }

 private:
  std::map<std::string, bool, std::less<>> flags_;
};

// Opens an anchor of a help book.
class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  virtual void openAnchor(const std::string& book, const std::string& anchor) = 0;
};

struct PdeServices {
  LayoutLoader* layouts = nullptr;
  AlertSink* alerts = nullptr;
  const ProcessTable* processes = nullptr;
  // The dialog's texts; null uses the compiled-in table.
  const platform::StringTable* strings = nullptr;
  // The model's "SetupMode"; empty reads it from the driver folder.
  std::function<int()> setupMode;
  AlertFlagStore* alertFlags = nullptr;
  // The help book's name (none ships: empty) and its viewer.
  std::string helpBook;
  HelpViewer* help = nullptr;
  // Orders the shared colour panel out; empty when there is none.
  std::function<void()> closeColourPanel;
};

// Returns services over the running system: the process table, the
// compiled-in texts, SetupMode from the driver folder, alert flags in memory
// (one store for the process), no help book; with the given layouts and
// alerts (both kept by the caller).
PdeServices standardServices(LayoutLoader& layouts, AlertSink& alerts);

}  // namespace qvr::dialog
