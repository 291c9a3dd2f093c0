// The log download task (page-set id -12): choose a folder, then the
// printer log is downloaded into a named file there with a progress bar.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/maintenance/pages/mainte_pages.h"

namespace qvr::mainte {

// The bar's maximum: the demonstration log's chunk count, less one.
inline constexpr int kLogProgressMax = 42001;

// The download's progress bar. The frame's controls know no bar, so the
// page set's binding provides it.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual int value() const = 0;
  virtual void setValue(int value) = 0;
  virtual int minimum() const = 0;
  virtual int maximum() const = 0;
  virtual void setMaximum(int maximum) = 0;
};

// What the log page set needs beyond the frame.
struct LogPagesEnvironment {
  // The user's desktop folder (it may not exist) and home folder: the
  // folder field offers the first that exists.
  std::string desktop;
  std::string home;
  // Lets the window redraw and take input once; runs once per chunk.
  std::function<void()> pumpEvents;
  // Returns the bar "progress2Log" of the loaded view.
  std::function<std::unique_ptr<ProgressBar>(wizard::PagesView&)> progressBar;
};

class LogPages : public TaskPages {
 public:
  LogPages(LogPagesEnvironment environment, wizard::ViewFactory view)
      : TaskPages(std::move(view)), env_(std::move(environment)) {}

  void viewDidLoad() override;
  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void controlAction(std::string_view outlet) override;

  // Chooses one folder for the folder field.
  void pushBrowse();
  ProgressBar& progress() { return *progress_; }
  // The file of the current download: one per process, replaced by each
  // successful first step.
  static const std::string& logFilePath();

 private:
  void startPage1();
  bool stopPage1();
  void startPage2();

  LogPagesEnvironment env_;
  std::unique_ptr<ProgressBar> progress_;
};

}  // namespace qvr::mainte
