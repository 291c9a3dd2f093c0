/*
 * Defines the feed task's ten-step layout and handlers, dispatched through kSteps by step index 0
 * to 9. Steps 0 to 5 cover the round trip: precheck, reset and first check print, reading, forward
 * and reverse values, then the Yes/No result. Steps 6 to 8 print a second check, read it and send
 * four belt values together, and step 9 ends the task. Handler names carry their step's outlet
 * number, one above its index: stopPage2 runs on leaving step 1, stopPage9 on leaving step 8.
 */
#include "apps/maintenance/pages/adjust/feed_pages.h"

#include <array>

namespace qvr::mainte {
namespace {

constexpr PatternSteps kPattern{0, "check1Finish", 3, 4, 5, "matrix6Result", "button6Readjust", "label6Note"};

// Kept in argument order for setBeltAndHead2: A, B, C, D.
constexpr std::array<std::string_view, 4> kBeltPopups{"popup9A", "popup9B", "popup9C", "popup9D"};

}  // namespace

const PagesLayout& FeedPages::layout() {
  // Built once on first call; step 6 repeats step 1's print texts for the second check print, and
  // each example button opens its own panel.
  static const PagesLayout kLayout{
      {
          {label("label1Step", "IDS_STEP1"), label("label1Title", "IDS_IMPACT_PRECHECK1"),
           label("label1Message", "IDS_IMPACT_PRECHECK2"), checkBox("check1Finish", "IDS_IMPACT_PRECHECK3")},
          {label("label2Step", "IDS_STEP2"), label("label2Title", "IDS_FIRE2_1"),
           label("label2Message", "IDS_IMPACT1_2"), label("label2Note", "IDS_FIRE2_4", "IDS_IMPACT1_4"),
           label("label2Caution", "IDS_CAUTION")},
          {label("label3Step", "IDS_STEP3"), label("label3Title", "IDS_FIRE3_1"),
           label("label3Message", "IDS_IMPACT2_2"), label("label3Note", "IDS_FIRE3_3")},
          {label("label4Step", "IDS_STEP4"), label("label4Title", "IDS_IMPACT3_2"),
           label("label4Message", "IDS_FIRE4_2"),
           captionedPopup("popup4Forward", numberedItems(kFeedRule.items), "label4Forward", "IDS_IMPACT3_FORWARD"),
           captionedPopup("popup4Reverse", numberedItems(kFeedRule.items), "label4Reverse", "IDS_IMPACT3_REVERSE"),
           button("button4Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel4Example"),
           label("label4Note", "IDS_NEXT")},
          {label("label5Step", "IDS_STEP5"), label("label5Title", "IDS_FIRE5_1"),
           label("label5Message", "IDS_IMPACT4_2"), label("label5Note", "IDS_FIRE3_3")},
          {label("label6Step", "IDS_STEP6"), label("label6Title", "IDS_FIRE6_1"),
           label("label6Message", "IDS_IMPACT5_1"),
           matrix("matrix6Result", {"radio6Yes", "radio6No"}, {"IDS_YES", "IDS_NO"}, {}, ControlAction::kResult),
           button("button6Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel6Example"),
           label("label6Note", "IDS_NEXT"), button("button6Readjust", "IDS_FIRE6_READJUST", ControlAction::kReadjust),
           label("label6ReturnTitle", "IDS_IMPACT5_2"),
           button("button6Return", "IDS_IMPACT5_RETURN", ControlAction::kReturn)},
          {label("label7Step", "IDS_STEP7"), label("label7Title", "IDS_FIRE2_1"),
           label("label7Message", "IDS_IMPACT1_2"), label("label7Note", "IDS_FIRE2_4", "IDS_IMPACT1_4"),
           label("label7Caution", "IDS_CAUTION")},
          {label("label8Step", "IDS_STEP8"), label("label8Title", "IDS_FIRE3_1"),
           label("label8Message", "IDS_IMPACT7_1"), label("label8Note", "IDS_FIRE3_3")},
          {label("label9Step", "IDS_STEP9"), label("label9Title", "IDS_IMPACT8_1"),
           label("label9Message", "IDS_FIRE4_2"),
           captionedPopup("popup9A", numberedItems(kFeedRule.items), "label9A", "IDS_IMPACT8_A"),
           captionedPopup("popup9B", numberedItems(kFeedRule.items), "label9B", "IDS_IMPACT8_B"),
           captionedPopup("popup9C", numberedItems(kFeedRule.items), "label9C", "IDS_IMPACT8_C"),
           captionedPopup("popup9D", numberedItems(kFeedRule.items), "label9D", "IDS_IMPACT8_D"),
           button("button9Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel9Example")},
          {label("label10Step", "IDS_STEP10"), label("label10Title", "IDS_RADIO_IMPACT"),
           label("label10Message", "IDS_IMPACT_TO_MAIN")},
      },
      {{"panel4Example",
        {label("label4Print", "IDS_IMPACT_EXAM1_1"),
         button("label4Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel4Example")}},
       {"panel6Example",
        {label("label6GoodTitle", "IDS_FIRE_EXAM2_GOOD"), label("label6GoodMessage", "IDS_IMPACT_EXAM2_1"),
         label("label6BadTitle", "IDS_FIRE_EXAM2_BAD"), label("label6BadMessage", "IDS_IMPACT_EXAM2_2"),
         button("button6Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel6Example")}},
       {"panel9Example",
        {label("label9Example", "IDS_IMPACT_EXAM3_1"),
         button("button9Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel9Example")}}}};
  return kLayout;
}

// The static table is built by layout() before the base class receives it.
FeedPages::FeedPages(wizard::ViewFactory view) : AdjustPages(layout(), kPattern, std::move(view)) {}

void FeedPages::viewDidLoad() {
  AdjustPages::viewDidLoad();
  // No handler sets the belt pop-ups; they start on the item standing for 0.
  for (std::string_view popup : kBeltPopups) control(popup).setSelectedIndex(kFeedRule.defaultItem);
}

bool FeedPages::stopPage2() {
  // Resets the feed and sends the first check print; true only for code 0, with every code handed
  // to showAlertIf.
  const int code = printer().resetFeedAndSendCheckFeed1();
  showAlertIf(code);
  return code == 0;
}

void FeedPages::startPage4() {
  // Both pop-ups return to the default item on every entry to step 3.
  control("popup4Forward").setSelectedIndex(kFeedRule.defaultItem);
  control("popup4Reverse").setSelectedIndex(kFeedRule.defaultItem);
}

bool FeedPages::stopPage4() {
  // Forward value first, reverse second, each turned from its pop-up index by kFeedRule.
  const int code = printer().adjustFeed(kFeedRule.value(control("popup4Forward").selectedIndex()),
                                        kFeedRule.value(control("popup4Reverse").selectedIndex()));
  showAlertIf(code);
  return code == 0;
}

void FeedPages::startPage6() {
  // Runs on entry to step 5, the step holding matrix6Result.
  clearResult();
}

bool FeedPages::stopPage7() {
  // The second check print has no reset before it, unlike the one on step 1.
  const int code = printer().sendCheckFeed2();
  showAlertIf(code);
  return code == 0;
}

bool FeedPages::stopPage9() {
  // values[i] comes from kBeltPopups[i], so popup9C supplies the third argument.
  std::array<int, 4> values{};
  for (std::size_t i = 0; i < kBeltPopups.size(); ++i) {
    values[i] = kFeedRule.value(control(kBeltPopups[i]).selectedIndex());
  }
  const int code = printer().setBeltAndHead2(values[0], values[1], values[2], values[3]);
  showAlertIf(code);
  return code == 0;
}

void FeedPages::actionWizardButton(int button, int step) {
  if (backToResultWhileNo(button, step)) return;
  // There are no step-specific jumps: every button backToResultWhileNo leaves goes to the shared
  // handler.
  actionWizardButtonEx(button, step);
}

void FeedPages::pushReturn() {
  // Return goes back to step 1, the reset and first check print; this set passes false where the
  // colour and firing sets pass true.
  selectPage(1, false);
}

}  // namespace qvr::mainte
