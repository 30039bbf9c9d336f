/*
 * Runs dialogs of the host without a user. Each test writes layouts as JSON into a temporary
 * folder, creates dialogs from them through the callbacks, and then drives these either by direct
 * calls or by a queued script of actions that a run plays to the dialog's handler. A layout has to
 * be on disk before its dialog is created, and a script has to be queued before the run that takes
 * it. What a finished run did is read from the records of the dialog host, since the run disposes
 * of the dialog itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../fixtures/TestHost.h"
#include "host/CallbackDecls.h"
#include "host/DialogHost.h"

namespace {

using host::DialogAction;

// The folder is declared before the host, so it is made first and destroyed last: the host does
// not outlive its search root.
class DialogHostTest : public ::testing::Test {
 protected:
  void SetUp() override { th.app.resources().AddSearchRoot(dir.path); }
  void Layout(const std::string& file, const std::string& json) {
    std::filesystem::create_directories(dir.path / "R/DialogLayout");
    std::ofstream(dir.path / "R/DialogLayout" / file) << json;
  }
  // A layout is asked for by number: the trailing " *" stands for the rest of the file name, so
  // 200 finds "200 good.json". The result is the dialog's id, or 0 if the layout is refused.
  Sint32 Create(const char* number) {
    return host::cb::CreateLayoutFromResource(th.app.callbackBlock(), (std::string("R/DialogLayout/") + number + " *").c_str());
  }
  host::DialogHost& dialogs() { return host::Dialogs(th.app); }
  testing_support::TempDir dir;
  testing_support::TestHost th;
};

TEST_F(DialogHostTest, DamagedLayoutsAreRefused) {
  struct Case {
    const char* name;
    const char* json;
  } cases[] = {
      {"not a table of texts", R"({"items": 1})"},
      {"no items entry", R"({"1": "button: OK"})"},
      {"item number not a number", R"({"items": "1 x", "1": "button: OK", "x": "button: B"})"},
      {"item number 0", R"({"items": "0", "0": "button: OK"})"},
      {"item listed twice", R"({"items": "1 1", "1": "button: OK"})"},
      {"item without entry", R"({"items": "1 2", "1": "button: OK"})"},
      {"entry without colon", R"({"items": "1", "1": "button OK"})"},
      {"unknown kind", R"({"items": "1", "1": "slider: x"})"},
      {"group on a check box", R"({"items": "1", "1": "checkBox 2: x"})"},
      {"group not a number", R"({"items": "1", "1": "radio a: x"})"},
  };
  // Each case gets a file number of its own, 100 to 109, so no layout is mistaken for that of an
  // earlier case.
  int n = 100;
  for (const Case& c : cases) {
    std::string number = std::to_string(n++);
    Layout(number + " damaged.json", c.json);
    EXPECT_EQ(Create(number.c_str()), 0) << c.name << ": " << c.json;
  }
  // The counterpart that must load: item numbers may leave gaps, and a button may have an empty
  // text.
  Layout("200 good.json", R"({"items": "1 2 5", "1": "button: OK", "2": "button:", "5": "radio 3:  two spaces"})");
  Sint32 id = Create("200");
  ASSERT_NE(id, 0);
  const host::DialogItem* radio = dialogs().Item(id, 5);
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->group, 3);
  EXPECT_EQ(radio->text, " two spaces") << "one space after the colon is dropped";
}

// Records every event and ends with the item a test says.
struct Recorder {
  std::vector<std::vector<Sint32>> events;
  Sint32 endOn = 1;
  // Runs as the dialog's handler: a nonzero return ends the run and becomes its result, 0 keeps it
  // going. Item 2 ends it whatever endOn says, so a cancel is not swallowed.
  static Sint32 Handle(Sint32, Sint32 item, Sint32 code, Sint32 row, void* env) {
    auto* self = static_cast<Recorder*>(env);
    self->events.push_back({item, code, row});
    return item == self->endOn || item == 2 ? item : 0;
  }
};

TEST_F(DialogHostTest, ScriptActionsChangeTheItemsAndSendEvents) {
  Layout("300 all.json", R"({"items": "1 2 3 4 5 6 7 8 9", "1": "button: OK", "2": "button: Cancel",
    "3": "checkBox: c", "4": "radio 1: a", "5": "radio 1: b", "6": "pullDown:", "7": "listBrowser:",
    "8": "colorPopup:", "9": "editText:"})");
  Sint32 id = Create("300");
  CallBackPtr cbp = th.app.callbackBlock();
  host::cb::AddChoice(cbp, id, 6, "one");
  host::cb::AddChoice(cbp, id, 6, "two");
  host::cb::InsertListBrowserItem(cbp, id, 7, 0, "r0");
  // Position 5 is past the end of a list with one row; the row lands at 1, where the list event
  // below selects it.
  host::cb::InsertListBrowserItem(cbp, id, 7, 5, "r1");
  host::cb::EnableItem(cbp, id, 9, false);
  // Button 4 starts switched on, so that the click on 5 has something to switch off.
  host::cb::SetBooleanItem(cbp, id, 4, true);
  // Three of these actions cannot be carried out: the choice "three" was not added, item 9 is
  // disabled and 42 does not exist. They must be skipped with a note in ignored, and the run must
  // go on to OK.
  dialogs().QueueScript({DialogAction::Click(3), DialogAction::Click(5), DialogAction::Choose(6, "two"),
                         DialogAction::Choose(6, "three"), DialogAction::ListEvent(7, -5, 1),
                         DialogAction::SetColor(8, 12), DialogAction::SetText(9, "no"), DialogAction::Click(42),
                         DialogAction::OK()});
  Recorder rec;
  EXPECT_EQ(host::cb::RunLayoutDialog(cbp, id, "Test", &Recorder::Handle, &rec), 1);
  // The first event, for item -1, comes before those of the script. The skipped actions leave no
  // event.
  EXPECT_EQ(rec.events, (std::vector<std::vector<Sint32>>{
                            {-1, 0, 0}, {3, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, -5, 1}, {8, 0, 0}, {1, 0, 0}}));
  // The record keeps the items as they were when the dialog closed.
  const host::DialogRecord& r = *dialogs().last();
  EXPECT_TRUE(r.closed.Find(3)->on);
  EXPECT_FALSE(r.closed.Find(4)->on) << "radio buttons of one group exclude each other";
  EXPECT_TRUE(r.closed.Find(5)->on);
  EXPECT_EQ(r.closed.Find(6)->choice, 1);
  EXPECT_TRUE(r.closed.Find(7)->list.rows.at(1).selected);
  EXPECT_EQ(r.closed.Find(8)->color, 12);
  EXPECT_EQ(r.ignored, (std::vector<std::string>{"choose in 6: no such choice", "type into 9: disabled",
                                                 "click 42: no such item"}));
  EXPECT_EQ(dialogs().Find(id), nullptr) << "a run disposes of its dialog";
  EXPECT_EQ(host::cb::RunLayoutDialog(cbp, id, "Again", &Recorder::Handle, &rec), -1);
}

TEST_F(DialogHostTest, NestedDialogsTakeTheNextScriptAndEndsAreRecordedInnerFirst) {
  Layout("400 a.json", R"({"items": "1 2 3", "1": "button: OK", "2": "button: Cancel", "3": "button: More"})");
  struct Nest {
    host::DialogHost* dialogs;
    CallBackPtr cbp;
    Sint32 inner;
    static Sint32 Handle(Sint32, Sint32 item, Sint32, Sint32, void* env) {
      auto* self = static_cast<Nest*>(env);
      // The inner run starts while the outer script still has its OK to play. It must take the
      // second queued script and leave that OK to the outer dialog.
      if (item == 3) {
        Recorder rec;
        host::cb::RunLayoutDialog(self->cbp, self->inner, "Inner", &Recorder::Handle, &rec);
      }
      return item == 1 || item == 2 ? item : 0;
    }
  } nest{&dialogs(), th.app.callbackBlock(), 0};
  Sint32 outer = Create("400");
  nest.inner = Create("400");
  dialogs().QueueScript({DialogAction::Click(3), DialogAction::OK()});
  dialogs().QueueScript({DialogAction::Cancel()});
  EXPECT_EQ(host::cb::RunLayoutDialog(th.app.callbackBlock(), outer, "Outer", &Nest::Handle, &nest), 1);
  // A record is added as a run ends, so the inner one stands first although the outer one started
  // first.
  ASSERT_EQ(dialogs().records().size(), 2u);
  EXPECT_EQ(dialogs().records()[0].name, "Inner");
  EXPECT_EQ(dialogs().records()[0].result, 2);
  EXPECT_EQ(dialogs().records()[1].name, "Outer");
  EXPECT_EQ(dialogs().records()[1].result, 1);
}

TEST_F(DialogHostTest, ListBrowserRowsColumnsAndSorting) {
  Layout("500 l.json", R"({"items": "3", "3": "listBrowser:"})");
  Sint32 id = Create("500");
  CallBackPtr cbp = th.app.callbackBlock();
  ISDK* sdk = th.app.mainService();
  EXPECT_EQ(sdk->InsertListBrowserColumn(id, 3, 0, "Name", 240), 0);
  // Position 9 is past the end, so the column goes to index 1, which the call returns.
  EXPECT_EQ(sdk->InsertListBrowserColumn(id, 3, 9, "Swatch", 80), 1);
  for (const char* name : {"b", "c", "a"}) {
    // The row's index at insertion is kept as its data: b 0, c 1, a 2. After sorting it shows
    // whether the data moved with the text.
    Sint32 row = host::cb::InsertListBrowserItem(cbp, id, 3, 99, name);
    host::cb::SetListBrowserItemData(cbp, id, 3, row, 0, row);
  }
  EXPECT_FALSE(host::cb::SetListBrowserItemData(cbp, id, 3, 0, 2, 1)) << "no column 2";
  // Here false sorts downwards: b, c, a becomes c, b, a, and the sort state reads -1.
  host::cb::SetListBrowserSortColumn(cbp, id, 3, 0, false);
  EXPECT_EQ(host::cb::GetListBrowserColumnSortState(cbp, id, 3, 0), -1);
  std::vector<std::pair<std::string, Sint32>> rows;
  for (Sint32 r = 0; r < host::cb::GetNumListBrowserItems(cbp, id, 3); ++r) {
    TXString text;
    Sint32 data = -1;
    host::cb::GetListBrowserItemText(cbp, id, 3, r, 0, text);
    host::cb::GetListBrowserItemData(cbp, id, 3, r, 0, data);
    rows.emplace_back(text.ToUTF8(), data);
  }
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, Sint32>>{{"c", 1}, {"b", 0}, {"a", 2}}));
  host::cb::EnableListBrowserSingleLineSelection(cbp, id, 3, true);
  // Rows 0 to 2 are asked for at once, and the last one stays selected.
  host::cb::SetListBrowserSelection(cbp, id, 3, 0, 2, true);
  EXPECT_FALSE(host::cb::IsListBrowserItemSelected(cbp, id, 3, 0)) << "single-line selection keeps one row";
  EXPECT_TRUE(host::cb::IsListBrowserItemSelected(cbp, id, 3, 2));
}

}  // namespace
