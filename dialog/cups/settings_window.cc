// The print-settings window over a CUPS destination.
#include "dialog/cups/settings_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialog/core/pde_plugin.h"
#include "dialog/qt/widget_layout.h"

namespace qvr::dialog {
namespace {

QString qText(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsHost& host, std::vector<std::string> files, const PdeServices& services)
    : host_(host), files_(std::move(files)), services_(services) {
  setObjectName("printSettingsWindow");
  setWindowTitle(qText(host.printerIdentifier()));
  auto* column = new QVBoxLayout(this);

  // The page format: the PPD's platens, plus the destination's own value
  // when the PPD lacks it.
  auto* paperRow = new QHBoxLayout();
  const PpdModel::Option* pageSize = host.ppdFile()->find("PageSize");
  // Without a PageSize option in the PPD the label falls back to the keyword.
  paperRow->addWidget(new QLabel(qText(pageSize ? pageSize->text + ":" : std::string("PageSize:")), this));
  paper_ = new QComboBox(this);
  paper_->setObjectName("popupPaper");
  // The destination's PageSize or the PPD default; empty when there is neither.
  const std::string current = host.pageFormatPaperName().value_or("");
  bool listed = false;
  if (pageSize) {
    for (const PpdModel::Choice& choice : pageSize->choices) {
      // Each item shows the PPD's text and carries the choice keyword as its data.
      paper_->addItem(qText(choice.text), qText(choice.keyword));
      listed = listed || choice.keyword == current;
    }
  }
  // A current value the PPD does not list is added as its own item, so it is shown and kept.
  if (!listed && !current.empty()) paper_->addItem(qText(current), qText(current));
  // findData gives -1 when current is empty, leaving no item selected.
  paper_->setCurrentIndex(paper_->findData(qText(current)));
  // activated fires only on a user's choice, so the selection made above does not write to the
  // host.
  connect(paper_, &QComboBox::activated, this,
          [this](int index) { host_.setPaperName(paper_->itemData(index).toString().toStdString()); });
  paperRow->addWidget(paper_, 1);
  column->addLayout(paperRow);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("panelTabs");
  // The panels live in panels_ in order; tabChanged and shownPanel read a tab index as a position
  // in that vector, and an index with no panel there counts as the summary tab.
  panels_ = QVR7m_PDEPlugin(services_).PDEPanelsForType(kPanelTypeGeneral, &host_);
  for (auto& panel : panels_) {
    if (QWidget* widget = bindPanelWidget(*panel)) tabs_->addTab(widget, qText(panel->panelName()));
  }
  summary_ = new QTreeWidget(this);
  summary_->setObjectName("summary");
  summary_->setColumnCount(2);
  summary_->header()->hide();
  tabs_->addTab(summary_, tr("Summary"));
  column->addWidget(tabs_, 1);

  auto* buttons = new QDialogButtonBox(this);
  if (!files_.empty()) {
    QPushButton* printButton = buttons->addButton(tr("Print"), QDialogButtonBox::AcceptRole);
    printButton->setObjectName("buttonPrint");
    connect(printButton, &QPushButton::clicked, this, [this] {
      // The window closes only when printing succeeded; otherwise it stays open.
      if (print()) accept();
    });
  }
  QPushButton* saveButton = buttons->addButton(QDialogButtonBox::Save);
  saveButton->setObjectName("buttonSave");
  connect(saveButton, &QPushButton::clicked, this, [this] {
    if (save()) accept();
  });
  QPushButton* cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
  cancelButton->setObjectName("buttonCancel");
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  column->addWidget(buttons);

  // The first tab is shown with willShow; later changes hide the one left.
  tabChanged(tabs_->currentIndex());
  connect(tabs_, &QTabWidget::currentChanged, this, &SettingsWindow::tabChanged);
  resize(560, 640);
}

SettingsWindow::~SettingsWindow() {
  // The panels go first and take their tabs along: no tab change may reach
  // them on the way.
  disconnect(tabs_, nullptr, this, nullptr);
  panels_.clear();
  // The shared colour dialog has no parent window, so it is closed here rather than going with the
  // window.
  closeSharedColourPanel();
}

PDEBaseView* SettingsWindow::shownPanel() const {
  // An index outside panels_, as -1 before any tab shows, gives null.
  return shownTab_ >= 0 && shownTab_ < static_cast<int>(panels_.size()) ? panels_[shownTab_].get() : nullptr;
}

void SettingsWindow::tabChanged(int index) {
  // The panel left is told before shownTab_ moves on, so it finishes before the next panel's
  // willShow.
  if (PDEBaseView* left = shownPanel()) left->shouldHide();
  shownTab_ = index;
  if (PDEBaseView* shown = shownPanel()) {
    shown->willShow();
  } else if (index >= 0) {
    fillSummary();
  }
}

void SettingsWindow::fillSummary() {
  // Rebuilt on each visit, so it shows what the panels hold at that moment.
  summary_->clear();
  for (auto& panel : panels_) {
    auto* top = new QTreeWidgetItem(summary_, QStringList{qText(panel->panelName())});
    const SummaryInfo info = panel->summaryInfo();
    // Entries follow summaryDisplayOrder; a title without an entry is skipped, and entries not
    // named in the order are not shown.
    for (const std::string& title : info.summaryDisplayOrder) {
      const auto it = info.entries.find(title);
      if (it != info.entries.end()) new QTreeWidgetItem(top, QStringList{qText(title), qText(it->second)});
    }
  }
  summary_->expandAll();
  summary_->resizeColumnToContents(0);
}

void SettingsWindow::alert(const std::string& message) {
  if (services_.alerts) {
    // The title comes from the first panel's texts; with no panels it is the plain word.
    const std::string title = panels_.empty() ? "Error" : panels_.front()->localizedString("Error");
    services_.alerts->showAlert(title, message);
  }
}

bool SettingsWindow::save() {
  // Only the shown panel saves: the others saved when hidden, and saving one
  // again would write its stale values over what another panel stored since.
  if (PDEBaseView* shown = shownPanel()) shown->saveValuesAndReturnError();
  if (const auto error = host_.save()) {
    alert(*error);
    return false;
  }
  return true;
}

bool SettingsWindow::print() {
  if (PDEBaseView* shown = shownPanel()) shown->saveValuesAndReturnError();
  for (auto& panel : panels_) {
    // A veto stops printing without an alert from the window.
    if (!panel->shouldPrint()) return false;
  }
  if (const int code = host_.checkOptions(); code != 0) {
    // The option the driver refuses, by the title the panels show it under.
    const std::optional<std::string> title = panels_.empty() ? std::nullopt : panels_.front()->refusedOptionTitle(code);
    if (title) {
      alert("The printer's driver does not accept the value of " + *title + " (error " + std::to_string(code) + ").");
    } else {
      alert("The settings are not accepted by the printer's driver (error " + std::to_string(code) + ").");
    }
    return false;
  }
  std::vector<std::string> submitted;
  // Files go one job each, in order; the first failure stops the rest, and the alert lists the
  // files already sent, since those jobs stay submitted: b.pdf failing after a.pdf names a.pdf.
  for (const std::string& file : files_) {
    std::string error;
    if (host_.printFile(file, &error) == 0) {
      std::string message = "\"" + file + "\" was not printed: " + error;
      if (!submitted.empty()) {
        message += "\nAlready sent:";
        for (const std::string& done : submitted) message += "\n" + done;
      }
      alert(message);
      return false;
    }
    submitted.push_back(file);
  }
  return true;
}

}  // namespace qvr::dialog
