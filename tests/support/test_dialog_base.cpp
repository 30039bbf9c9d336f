/*
 * Runs dialogs built on the layout base class with scripted user actions in place of a user. A
 * test sets the hooks of a small dialog class, queues a script and calls DoDialog; the preparation
 * hook fills the items, the actions then arrive as item events, and OK asks the bad-value hook
 * whether the dialog may close. The host records the items as first shown and as they were at the
 * end, and the tests compare those records. Field values can be read only while the dialog runs,
 * so the reading calls are made inside the bad-value hook.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "../fixtures/ScopedEnvironment.h"
#include "../fixtures/TestHost.h"
#include "host/DialogHost.h"
#include "platform/Sound.h"
#include "support/LayoutManagerUI.h"

namespace {

using host::DialogAction;
using host::DialogScript;

constexpr short kTestLayout = 900;  // tests/fixtures/resources

// A dialog whose hooks the test sets; it records what the base made of the
// events.
class TestDialog : public LayoutManagerUI {
 public:
  explicit TestDialog(short layout = kTestLayout) : LayoutManagerUI(layout, nullptr) {}
  std::function<void(TestDialog&)> prep;
  std::function<bool(TestDialog&)> bad;
  std::vector<int> hits, leaves;
  // The test's values are put in before the base class does its own preparation.
  int Prep() override {
    if (prep) prep(*this);
    return LayoutManagerUI::Prep();
  }
  // With no hook set nothing is bad, so OK closes the dialog.
  bool AnyBadValues() override { return bad ? bad(*this) : false; }
  void ItemHit(int& item) override {
    hits.push_back(item);
    item = 999;  // must not reach anything
  }
  void LeaveField(int item) override { leaves.push_back(item); }
};

class DialogBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lets the dialog find the layout file of kTestLayout among the test resources.
    th.app.resources().AddSearchRoot(testing_support::SourceDir() / "tests/fixtures/resources");
  }
  host::DialogHost& dialogs() { return host::Dialogs(th.app); }
  // Runs the dialog with the script; true when it ended with OK.
  bool Run(TestDialog& dlg, DialogScript script) {
    // The script must be in the queue before DoDialog starts, since DoDialog returns only when the
    // dialog has ended.
    dialogs().QueueScript(std::move(script));
    return dlg.DoDialog("DV_Test");
  }
  // Needs a dialog that has run and an item that the layout contains, as both pointers are
  // dereferenced unchecked.
  const host::DialogItem& Shown(Sint32 item) { return *dialogs().last()->shown.Find(item); }
  const host::DialogItem& Closed(Sint32 item) { return *dialogs().last()->closed.Find(item); }
  testing_support::TestHost th;
};

TEST_F(DialogBase, OkRunsPrepAndEndsTrueWithTheItemsShown) {
  TestDialog dlg;
  dlg.prep = [](TestDialog& d) {
    d.PutDlgString(3, "typed", 0);
    d.PutDlgString(9, "label", 0);
    d.PutDlgLong(10, 42, 0, 0);
    // The second write to item 9 replaces "label", which is why the shown text is -7. The last
    // argument 1 writes the number as plain text.
    d.PutDlgLong(9, -7, 0, 1);
    d.PutDlgChkRadio(11, 1);
    d.GrayItem(4, 1);
    d.ShowItem(15, 0);
    d.PutDlgImageSpecifier(15, "Solvane_Export_EN/Images/logo.png");
    d.PutDlgString(77, "nowhere", 0);  // no such item: nothing happens
  };
  EXPECT_TRUE(Run(dlg, {DialogAction::OK()}));
  const host::DialogRecord& r = *dialogs().last();
  EXPECT_EQ(r.name, "DV_Test");
  EXPECT_EQ(r.shown.number, kTestLayout);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(Shown(3).text, "typed");
  EXPECT_EQ(Shown(9).text, "-7");
  EXPECT_EQ(Shown(10).text, "42");
  EXPECT_TRUE(Shown(11).on);
  EXPECT_FALSE(Shown(4).enabled);
  EXPECT_FALSE(Shown(15).shown);
  EXPECT_EQ(Shown(15).image, "Solvane_Export_EN/Images/logo.png");
  // OK is item 1 and passes through ItemHit like other items.
  EXPECT_EQ(dlg.hits, std::vector<int>{1});
}

TEST_F(DialogBase, CancelAndAMissingScriptEndFalseWithoutTheOkCheck) {
  for (bool scripted : {true, false}) {
    SCOPED_TRACE(scripted ? "Cancel pressed" : "no script");
    TestDialog dlg;
    int checks = 0;
    // The comma operator counts the call and then answers that no value is bad.
    dlg.bad = [&](TestDialog&) { return ++checks, false; };
    if (scripted) dialogs().QueueScript({DialogAction::Cancel()});
    EXPECT_FALSE(dlg.DoDialog("DV_Test"));
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(dialogs().last()->result, 2);
    // With no script the dialog ends like Cancel, with result 2; this flag is what tells the two
    // apart.
    EXPECT_EQ(dialogs().last()->scriptRanOut, !scripted);
  }
}

TEST_F(DialogBase, NoLayoutMeansNoDialog) {
  struct Case {
    const char* name;
    short layout;
  } cases[] = {{"layout 0 without BuildLayout", 0}, {"no such layout file", 901}};
  for (const Case& c : cases) {
    TestDialog dlg(c.layout);
    dialogs().QueueScript({DialogAction::OK()});
    EXPECT_FALSE(dlg.DoDialog("DV_Test")) << c.name;
    EXPECT_TRUE(dialogs().records().empty()) << c.name;
    // A dialog that cannot be built must not use up a script, or a later dialog would run with the
    // wrong one.
    EXPECT_EQ(dialogs().scripts().size(), 1u) << c.name << ": the script waits for a dialog that runs";
    // Removes the unused script, so the next case starts with an empty queue.
    dialogs().scripts().clear();
  }
}

TEST_F(DialogBase, OkIsRefusedWhileAValueIsBad) {
  TestDialog dlg;
  double value = -1;
  // The first OK reads 20*10 as 200, over the limit of 100, and is refused; the second reads "50
  // mm" as 50 and closes the dialog.
  dlg.bad = [&](TestDialog& d) {
    d.GetDlgDouble(3, value);
    if (value <= 100) return false;
    d.BadValue(3);
    return true;
  };
  EXPECT_TRUE(Run(dlg, {DialogAction::SetText(3, "20*10"), DialogAction::OK(), DialogAction::SetText(3, "50 mm"),
                        DialogAction::OK()}));
  EXPECT_EQ(dialogs().last()->refusedOKs, 1);
  EXPECT_EQ(value, 50);
  // BadValue made the field the current one, so the user is put back where the wrong value is.
  EXPECT_EQ(dlg.currentField(), 3);

  // A value that stays bad keeps the dialog open until the user cancels.
  TestDialog stuck;
  stuck.bad = [](TestDialog& d) { return d.BadValue(4), true; };
  // Both OKs are refused and the script is then used up, which ends the dialog as cancelled.
  EXPECT_FALSE(Run(stuck, {DialogAction::OK(), DialogAction::OK()}));
  EXPECT_EQ(dialogs().last()->refusedOKs, 2);
  EXPECT_EQ(dialogs().last()->closed.selectedItem, 4);
}

TEST_F(DialogBase, ExpressionFieldsReadTheirValue) {
  // A comma works as a decimal sign, so "1,5+1" is 2.5. Reading stops at what it does not
  // understand: "5+x" gives 5, and text with no number at all gives 0.
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"12 mm", 12}, {"2*(3+4)", 14}, {"1,5+1", 2.5}, {"", 0}, {"abc", 0}, {"7.25", 7.25}, {"5+x", 5},
  };
  for (const Case& c : cases) {
    TestDialog dlg;
    // None of the cases expects -99, so a result of 0 proves that the value was written and not
    // just left alone.
    double value = -99;
    dlg.bad = [&](TestDialog& d) { return d.GetDlgDouble(3, value), false; };
    ASSERT_TRUE(Run(dlg, {DialogAction::SetText(3, c.text), DialogAction::OK()}));
    EXPECT_EQ(value, c.expected) << "text \"" << c.text << "\"";
  }
}

TEST_F(DialogBase, RealsAreShownWithADecimalComma) {
  struct Case {
    const char* name;
    double value;
    short decimals;
    const char* expected;
  } cases[] = {
      {"two decimals", 1234.5, 2, "1234,50"},
      {"no decimals", 3, 0, "3"},
      {"negative", -0.125, 3, "-0,125"},
      {"too long for the field", 1e300, 2, "untouched"},
      {"not finite", INFINITY, 2, "untouched"},
  };
  for (const Case& c : cases) {
    TestDialog dlg;
    dlg.prep = [&](TestDialog& d) {
      // The known text shows whether the next call wrote anything: a value that is refused leaves
      // it standing.
      d.PutDlgString(3, "untouched", 0);
      d.PutDlgDouble(3, c.value, c.decimals, 0);
    };
    // An empty script is enough, because the items are recorded as shown before the first action.
    Run(dlg, {});
    EXPECT_EQ(Shown(3).text, c.expected) << c.name;
  }
}

TEST_F(DialogBase, TextLengthLimits) {
  struct Case {
    const char* name;
    size_t length;
    bool accepted;
  } cases[] = {{"2 of 3..63", 2, false}, {"3", 3, true}, {"63", 63, true}, {"64", 64, false}};
  for (const Case& c : cases) {
    for (bool pascal : {false, true}) {
      TestDialog dlg;
      // Starts as the opposite of the expected answer, so a hook that was not called fails the
      // test.
      bool ok = !c.accepted;
      std::string got = "before";
      unsigned beeps = platform::BeepCount();
      dlg.bad = [&](TestDialog& d) {
        if (pascal) {
          // Pascal form: the first byte is the length 6, followed by the characters of "before".
          unsigned char p[255] = {6, 'b', 'e', 'f', 'o', 'r', 'e'};
          ok = d.GetDlgStringMax(4, p, 3, 63);
          got.assign(reinterpret_cast<char*>(p + 1), p[0]);
        } else {
          TXString t("before");
          ok = d.GetDlgStringMax(4, t, 3, 63);
          got = t.ToUTF8();
        }
        // The length check is judged by its own result, so OK goes through even after a refused
        // text.
        return false;
      };
      std::string text(c.length, 'm');
      Run(dlg, {DialogAction::SetText(4, text), DialogAction::OK()});
      SCOPED_TRACE(std::string(c.name) + (pascal ? " (Pascal form)" : ""));
      EXPECT_EQ(ok, c.accepted);
      EXPECT_EQ(got, c.accepted ? text : "before");
      // The counter runs on over the whole program, so the difference is compared. A refused text
      // gives one beep and selects its field; an accepted one does neither.
      EXPECT_EQ(platform::BeepCount() - beeps, c.accepted ? 0u : 1u);
      EXPECT_EQ(dialogs().last()->closed.selectedItem, c.accepted ? -1 : 4);
    }
  }
}

TEST_F(DialogBase, PascalTextIsCutAtACharacterBoundary) {
  TestDialog dlg;
  unsigned char p[255];
  // The buffer of 255 holds the length byte and 254 characters. A cut at 254 would split the last
  // two-byte character, so the text ends at 253.
  std::string text = std::string(253, 'a') + "\xC3\xA9";  // 255 bytes, the last character two bytes
  dlg.bad = [&](TestDialog& d) { return d.GetDlgString(3, p), false; };
  Run(dlg, {DialogAction::SetText(3, text), DialogAction::OK()});
  EXPECT_EQ(p[0], 253);
}

TEST_F(DialogBase, RadioGroups) {
  TestDialog dlg;
  // Five groups are accepted, in slots 0 to 4. The two refused calls return -1, and the first of
  // them uses up no slot, as the next group still gets 0.
  short slots[7] = {};
  int selected[4] = {};
  dlg.prep = [&](TestDialog& d) {
    slots[0] = d.AddRadioGroup(5, 5, 5);  // one button: refused
    slots[1] = d.AddRadioGroup(5, 7, 6);
    slots[2] = d.AddRadioGroup(17, 18, 18);
    slots[3] = d.AddRadioGroup(19, 20, 19);
    slots[4] = d.AddRadioGroup(17, 20, 20);
    slots[5] = d.AddRadioGroup(5, 6, 5);
    slots[6] = d.AddRadioGroup(5, 7, 7);  // a sixth group: refused
  };
  dlg.bad = [&](TestDialog& d) {
    selected[0] = d.SelectedRadioButton(slots[1]);
    selected[1] = d.SelectedRadioButton(-1);
    // Slot 5 is one past the last group, and the answer is the same -1 as for a negative slot.
    selected[2] = d.SelectedRadioButton(5);
    selected[3] = d.SelectedRadioButton(slots[2]);
    return false;
  };
  ASSERT_TRUE(Run(dlg, {DialogAction::Click(7), DialogAction::OK()}));
  EXPECT_EQ(slots[0], -1);
  EXPECT_EQ(slots[1], 0);
  EXPECT_EQ(slots[5], 4);
  EXPECT_EQ(slots[6], -1);
  // Groups set up one after another over the same buttons: the last word counts.
  EXPECT_TRUE(Shown(5).on);
  // The group 5 to 6 with choice 5 switched 6 off, although the first group had chosen it.
  EXPECT_FALSE(Shown(6).on);
  EXPECT_TRUE(Shown(20).on);
  EXPECT_FALSE(Shown(18).on);
  EXPECT_EQ(selected[0], 7) << "the user's click on 7 turns 5 off in the layout's group";
  EXPECT_EQ(selected[1], -1);
  EXPECT_EQ(selected[2], -1);
  EXPECT_EQ(selected[3], -1) << "the later group 17..20 switched 17 and 18 off";
}

TEST_F(DialogBase, FreshGroupSwitchesItsRangeOffAndTheChoiceOn) {
  TestDialog dlg;
  dlg.prep = [](TestDialog& d) {
    // The three buttons are on beforehand, so the test shows that adding a group also clears the
    // ones not chosen.
    for (int item = 5; item <= 7; ++item) d.PutDlgChkRadio(item, 1);
    d.AddRadioGroup(5, 7, 6);
  };
  Run(dlg, {});
  EXPECT_FALSE(Shown(5).on);
  EXPECT_TRUE(Shown(6).on);
  EXPECT_FALSE(Shown(7).on);
}

TEST_F(DialogBase, LeavingTheCurrentField) {
  TestDialog dlg;
  dlg.prep = [](TestDialog& d) { d.SelField(4); };
  // The first event is in field 4 itself and leaves nothing. Moving to 3 leaves 4, the second
  // event in 3 leaves nothing, and the click on 11 leaves 3.
  ASSERT_TRUE(Run(dlg, {DialogAction::SetText(4, "x"), DialogAction::SetText(3, "a"), DialogAction::SetText(3, "b"),
                        DialogAction::Click(11), DialogAction::OK()}));
  EXPECT_EQ(dlg.leaves, (std::vector<int>{4, 3})) << "an event of the current field itself leaves nothing";
  EXPECT_EQ(dlg.currentField(), 11) << "OK does not change the current field";
  EXPECT_EQ(dlg.hits, (std::vector<int>{4, 3, 3, 11, 1})) << "ItemHit sees every event";

  TestDialog none;  // no current field: events make none
  Run(none, {DialogAction::SetText(3, "a"), DialogAction::OK()});
  EXPECT_TRUE(none.leaves.empty());
  EXPECT_EQ(none.currentField(), -1);
}

class MillimetreFields : public DialogBase {
 protected:
  // Sets the two factors that the millimetre calls convert with; the shown number is mm / 25.4 *
  // unitsPerInch * scale.
  void Units(double unitsPerInch, double scale) {
    th.doc().units().unitsPerInch = unitsPerInch;
    th.doc().units().scaleFactor = scale;
  }
  // What GetDlgLongMM reads from the text; `mm` starts at 12345.
  std::pair<bool, int> Read(const std::string& text) {
    TestDialog dlg;
    std::pair<bool, int> got{false, 12345};
    // The hook answers false even when the reading fails, so OK still closes the dialog and the
    // result can be looked at.
    dlg.bad = [&](TestDialog& d) { return got.first = d.GetDlgLongMM(8, got.second), false; };
    Run(dlg, {DialogAction::SetText(8, text), DialogAction::OK()});
    return got;
  }
};

TEST_F(MillimetreFields, ReadingRoundsHalfAwayFromZeroAndClamps) {
  Units(25.4, 1);  // millimetre document: one coordinate unit per mm
  // A length beyond the int range is accepted and clamped to the nearest bound. The lowest int is
  // written as -2147483647 - 1 because 2147483648 does not fit an int.
  struct Case {
    const char* text;
    bool ok;
    int mm;
  } cases[] = {
      {"2.5", true, 3},          {"-2.5", true, -3},        {"2.4999", true, 2},         {"0", true, 0},
      {"-0.4", true, 0},         {"1e12", true, 2147483647}, {"-1e12", true, -2147483647 - 1},
      {"abc", false, 12345},
  };
  for (const Case& c : cases) {
    auto [ok, mm] = Read(c.text);
    EXPECT_EQ(ok, c.ok) << "text " << c.text;
    EXPECT_EQ(mm, c.mm) << "text " << c.text;
  }
}

// A units record without a factor would turn any length into a bound.
TEST_F(MillimetreFields, AUnitsFactorOfZeroGivesABadValue) {
  struct Case {
    const char* name;
    double unitsPerInch, scale;
    const char* text;
  } cases[] = {
      {"no coordinates per inch", 0, 1, "10"},
      {"scale 0", 25.4, 0, "-10"},
      {"scale 0, text 0", 25.4, 0, "0"},
      {"an endless scale", 25.4, INFINITY, "10"},
  };
  for (const Case& c : cases) {
    Units(c.unitsPerInch, c.scale);
    auto [ok, mm] = Read(c.text);
    EXPECT_FALSE(ok) << c.name;
    // The caller's variable still holds its starting value, so a failed reading cannot pass for a
    // length.
    EXPECT_EQ(mm, 12345) << c.name << ": the value is left as it was";
  }
}

TEST_F(MillimetreFields, UnitsScaleTheCoordinates) {
  // 254 mm are 10 inches, and 25 mm at scale 2 show as 50. Reading the field back must give the
  // millimetres that were put in.
  struct Case {
    const char* name;
    double unitsPerInch, scale;
    int mm;
    const char* shown;
  } cases[] = {
      {"millimetres", 25.4, 1, 25, "25"},
      {"inches", 1, 1, 254, "10"},
      {"millimetres at scale 2", 25.4, 2, 25, "50"},
  };
  for (const Case& c : cases) {
    Units(c.unitsPerInch, c.scale);
    TestDialog dlg;
    int back = 0;
    dlg.prep = [&](TestDialog& d) {
      d.PutDlgLongMM(8, c.mm, 0, 0);
      // The same value written as plain text to item 9 must go through the same conversion as the
      // edit field.
      d.PutDlgLongMM(9, c.mm, 0, 1);
    };
    dlg.bad = [&](TestDialog& d) { return d.GetDlgLongMM(8, back), false; };
    Run(dlg, {DialogAction::OK()});
    EXPECT_EQ(Shown(8).text, c.shown) << c.name;
    EXPECT_EQ(Shown(9).text, c.shown) << c.name << " (as text)";
    EXPECT_EQ(back, c.mm) << c.name;
  }
}

TEST_F(DialogBase, IntegerFieldsAndRanges) {
  // A number out of range is refused but still stored: "11" gives false and the value 11. Text
  // that is no number leaves the variable at -1. Callers must go by the result and not by the
  // value.
  struct Case {
    const char* text;
    int min, max;
    bool ok;
    int value;
  } cases[] = {
      {"5", 1, 10, true, 5}, {"10", 1, 10, true, 10}, {"11", 1, 10, false, 11}, {"x", 1, 10, false, -1},
  };
  for (const Case& c : cases) {
    TestDialog dlg;
    int value = -1;
    bool ok = !c.ok;
    unsigned beeps = platform::BeepCount();
    dlg.bad = [&](TestDialog& d) { return ok = d.GetDlgLongMax(10, value, c.min, c.max), false; };
    Run(dlg, {DialogAction::SetText(10, c.text), DialogAction::OK()});
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(platform::BeepCount() - beeps, c.ok ? 0u : 1u) << c.text;
  }
  TestDialog words;
  short word = 7;
  bool wordOk = false;
  words.bad = [&](TestDialog& d) { return wordOk = d.GetDlgWord(10, word), false; };
  // 65537 is 65536 + 1. The call reports success although the upper bits are lost.
  Run(words, {DialogAction::SetText(10, "65537"), DialogAction::OK()});
  EXPECT_TRUE(wordOk);
  EXPECT_EQ(word, 1) << "the low 16 bits";
}

// The date is the local one: the zone is pinned, on both sides of the day's end.
TEST_F(DialogBase, DatesAndAngles) {
  // In a TZ string the sign is reversed: "<-11>11" is 11 hours behind UTC and "<+14>-14" is 14
  // ahead. Noon UTC on 5 March is therefore 01:00 on the same day in the first zone and 02:00 on 6
  // March in the second.
  struct Case {
    const char* zone;
    const char* date;
  } cases[] = {{"UTC0", "3/5/24"}, {"<-11>11", "3/5/24"}, {"<+14>-14", "3/6/24"}};
  for (const Case& c : cases) {
    testing_support::ScopedEnvironment env;
    env.Set("TZ", c.zone);
    TestDialog dlg;
    double angle = 0;
    dlg.prep = [](TestDialog& d) {
      d.PutDlgString(9, "old", 0);
      // A date of 0 stands for no date and clears the text put in just before.
      d.PutDlgDateN(9, 0, 0);
      d.PutDlgDateN(3, 1709640000, 1);  // 2024-03-05 12:00 UTC
      d.PutDlgAngle(8, 45.5, 0);
    };
    dlg.bad = [&](TestDialog& d) { return d.GetDlgAngle(8, angle), false; };
    Run(dlg, {DialogAction::OK()});
    EXPECT_EQ(Shown(9).text, "") << c.zone;
    EXPECT_EQ(Shown(3).text, c.date) << c.zone;
    // The last argument 1 of the second date call selects its field.
    EXPECT_EQ(dialogs().last()->shown.selectedItem, 3) << c.zone;
    // 45.5 is exact in binary and its text loses nothing, so the angle can be compared for
    // equality.
    EXPECT_EQ(angle, 45.5) << c.zone;
  }
}

}  // namespace
