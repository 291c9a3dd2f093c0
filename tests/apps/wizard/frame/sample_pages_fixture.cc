/*
 * Provides a three-step page set and a Qt view builder for the frame tests. SamplePages runs start
 * and stop through the kSteps table. It records each handler, button press and control action as a
 * string in log, and the ex flag picks either the base or the Ex button handling. sampleQtView
 * gives a factory that builds a new widget tree on each call: a stacked widget named tab with one
 * page per step, and named controls on steps 0 and 1.
 */
#include "sample_pages_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/frame/qt_pages_view.h"

namespace qvr::test {

// Step 0 has a stop handler, steps 1 and 2 start handlers.
const wizard::StepTable<SamplePages, 3> SamplePages::kSteps{
    {nullptr, &SamplePages::startPage1, &SamplePages::startPage2},
    {&SamplePages::stopPage0, nullptr, nullptr},
};

SamplePages::SamplePages(wizard::ViewFactory view, bool ex) : NSWizardPages(std::move(view)), ex_(ex) {}

void SamplePages::setLanguage() {
  log.push_back("setLanguage");
  wizard::setLocalizedText(control("label0Title"), "IDS_SAMPLE_TITLE");
}

// stopPage0 logs step 0 itself, so only other steps are logged here. The result is whatever
// runStop gives.
bool SamplePages::stopPage(int step) {
  bool answer = kSteps.runStop(*this, step);
  if (step != 0) log.push_back("stop" + std::to_string(step));
  return answer;
}

void SamplePages::startPage1() {
  log.push_back("start1");
}

void SamplePages::startPage2() {
  log.push_back("start2");
}

// stopAnswer lets a test make step 0 refuse to move on.
bool SamplePages::stopPage0() {
  log.push_back("stop0");
  return stopAnswer;
}

void SamplePages::adjustWizardButton() {
  if (ex_) {
    adjustWizardButtonEx();
  } else {
    NSWizardPages::adjustWizardButton();
  }
}

// The press is logged before it is handed on, so tests see it even when the handler changes the
// step.
void SamplePages::actionWizardButton(int button, int step) {
  log.push_back("button" + std::to_string(button) + "@" + std::to_string(step));
  if (ex_) {
    actionWizardButtonEx(button, step);
  } else {
    NSWizardPages::actionWizardButton(button, step);
  }
}

// Only records the outlet name, which is how tests see which control fired.
void SamplePages::controlAction(std::string_view outlet) {
  log.push_back("action:" + std::string(outlet));
}

wizard::ViewFactory sampleQtView(int steps) {
  // Each call builds a new tree, so two page sets never share widgets.
  return [steps] {
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    auto* tab = new QStackedWidget(root);
    // Tests find the stacked widget by this name.
    tab->setObjectName(QStringLiteral("tab"));
    layout->addWidget(tab);
    for (int step = 0; step < steps; ++step) {
      auto* page = new QWidget(tab);
      auto* column = new QVBoxLayout(page);
      // Only steps 0 and 1 get controls. Any later step is an empty page.
      if (step == 0) {
        auto* title = new QLabel(page);
        title->setObjectName(QStringLiteral("label0Title"));
        auto* finish = new QCheckBox(page);
        finish->setObjectName(QStringLiteral("check0Finish"));
        column->addWidget(title);
        column->addWidget(finish);
      } else if (step == 1) {
        auto* image = new QLabel(page);
        image->setObjectName(QStringLiteral("image1"));
        auto* number = new QComboBox(page);
        number->setObjectName(QStringLiteral("popup1Number"));
        column->addWidget(image);
        column->addWidget(number);
      }
      tab->addWidget(page);
    }
    return std::make_unique<wizard::QtPagesView>(root);
  };
}

}  // namespace qvr::test
