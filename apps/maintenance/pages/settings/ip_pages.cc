/*
 * Drives the four IP steps: step 0 picks manual or automatic assignment, step 1 edits the address,
 * mask and gateway, step 2 edits the host name, and step 3 closes. The members hold the last
 * values read from or sent to the printer. startPage copies them into the controls, and stopPage
 * reads the controls back and sends them. actionWizardButton routes around whichever of steps 1
 * and 2 does not belong to the chosen method, re-reading the printer's settings each time it
 * enters a method step.
 */
#include "apps/maintenance/pages/settings/ip_pages.h"

#include "apps/maintenance/pages/settings/ip_address.h"
#include "apps/maintenance/pages/settings/page_texts.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {

namespace {

// The fixed texts of the steps.
constexpr OutletText kTexts[] = {
    {"label1Step", "IDS_STEP1"},      {"label1Title", "IDS_IP3_1"},    {"radio1Manual", "IDS_IP3_RADIO1"},
    {"radio1Auto", "IDS_IP3_RADIO2"}, {"label2Step", "IDS_STEP2"},     {"label2Title", "IDS_IP1_1"},
    {"label2Message", "IDS_IP1_2"},   {"label2Address", "IDS_IP1_3"},  {"label2Mask", "IDS_IP1_4"},
    {"label2Gateway", "IDS_IP1_5"},   {"label3Step", "IDS_STEP2"},     {"label3Title", "IDS_IP4_1"},
    {"label3Message", "IDS_IP4_2"},   {"label3Note", "IDS_IP4_4"},     {"label3Hostname", "IDS_IP4_3"},
    {"label4Step", "IDS_STEP3"},      {"label4Title", "IDS_RADIO_IP"}, {"label4Message", "IDS_IP_TO_MAIN"},
};

// Matches the row of radio1Auto in matrix1Select; row 0 is manual.
constexpr uint8_t kAssignAuto = 1;
// The closing step's index, reached from either method step.
constexpr int kStepDone = 3;
}  // namespace

void IpPages::setLanguage() {
  setLocalizedTexts(*this, kTexts);
}

void IpPages::startPage(int step) {
  switch (step) {
    case 0:
      control("matrix1Select").setSelectedIndex(m_assign);
      return;
    case 1:
      control("text2Address").setText(addressString(m_address));
      control("text2Mask").setText(addressString(m_mask));
      control("text2Gateway").setText(addressString(m_gateway));
      return;
    case 2:
      control("text3Hostname").setText(m_hostname);
      return;
    default:
      return;
  }
}

bool IpPages::stopPage(int step) {
  int r = 0;
  switch (step) {
    case 0: {
      // The method goes to the printer before its settings are entered.
      const int row = control("matrix1Select").selectedIndex();
      // With no row selected, the previous method is kept and sent again.
      if (row >= 0) m_assign = static_cast<uint8_t>(row);
      r = sheet().setAssign(m_assign);
      break;
    }
    case 1: {
      // Bitwise & rather than && parses all three fields even after an earlier failure; a failed
      // field leaves its member 0.
      const bool ok = addressUInt(control("text2Address").text(), m_address) &
                      addressUInt(control("text2Mask").text(), m_mask) &
                      addressUInt(control("text2Gateway").text(), m_gateway);
      if (!ok) {
        sheet().showAlert(kCodeBadAddress);
        return false;
      }
      r = sheet().setAddress(m_address, m_mask, m_gateway);
      break;
    }
    case 2:
      m_hostname = control("text3Hostname").text();
      r = sheet().setHostname(m_hostname);
      break;
    default:
      return true;
  }
  // Any nonzero code from the printer is shown, and the operator stays on the step.
  sheet().showAlertIf(r);
  return r == 0;
}

void IpPages::actionWizardButton(int button, int step) {
  const bool next = button == wizard::kButtonNext;
  const bool back = button == wizard::kButtonBack;
  if ((next && step == 0) || (back && step == kStepDone)) {
    // Only the forward move sends the method; coming back from the closing step reuses the stored
    // one.
    if (next && !stopPage(0)) return;
    if (const int r = readSettings(); r != 0) return sheet().showAlert(r);
    return showMethodStep();
  }
  if (back && (step == 1 || step == 2)) {
    // Going back re-reads the method from the printer so that step 0 shows its current value.
    if (const int r = sheet().getAssign(m_assign); r != 0) return sheet().showAlert(r);
    selectPage(0, false);
    return startPage(0);
  }
  // Either method step leads straight to the closing step, passing over the other method's step.
  if (next && (step == 1 || step == 2)) return selectPage(kStepDone, true);
  actionWizardButtonEx(button, step);
}

void IpPages::controlAction(std::string_view outlet) {
  if (outlet != "text3Hostname") return;
  wizard::Control& field = control(outlet);
  const std::string text = field.text();
  const std::string kept = filterHostname(text);
  // The text is rewritten only when the filter removed something; for example, "my host!" becomes
  // "myhost".
  if (kept != text) field.setText(kept);
}

int IpPages::readSettings() {
  if (m_assign == kAssignAuto) {
    int code = 0;
    std::optional<std::string> name = sheet().getHostname(code);
    // m_hostname changes only on success, and a successful read that returns no name gives the
    // empty string.
    if (code == 0) m_hostname = name.value_or(std::string());
    return code;
  }
  return sheet().getAddress(m_address, m_mask, m_gateway);
}

void IpPages::showMethodStep() {
  const int step = m_assign == kAssignAuto ? 2 : 1;
  selectPage(step, false);
  startPage(step);
}

}  // namespace qvr::mainte
