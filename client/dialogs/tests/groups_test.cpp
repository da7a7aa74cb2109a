// The group chooser, the Include Group command and the group setup dialog
// against the real service and keeper, driven the way a user drives them:
// names typed into the entry field as key presses, buttons pressed as
// commands, message boxes answered by a script.
#include "client/dialogs/groups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/note_options.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "client/toolkit/typed_items.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"

namespace olm {
namespace {

// The summary request the views would hold, and what was asked of them.
NoteRecord g_request;
// The group of each summary request in call order, refused ones included, because the number is
// noted before the result is looked at.
std::vector<uint32_t> g_requestedGroups;
int g_requestResult = 0;

// Each test fills `script_` with what the user does in a dialog, then opens the dialog with a call
// that returns only once it has closed. The modal hook finds the script by the dialog's id and
// runs it while the dialog is up. A script must see to it that its dialog closes, since the hook
// itself closes nothing.
class GroupsTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    LoadStringById(hab_, 1000);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    // The current group is not part of `state_` and outlives a test, so it is put back to all
    // notes here and again in TearDown.
    SetCurrentGroup(0, "");
    InitNoteRecord(&g_request);
    g_requestedGroups.clear();
    g_requestResult = 0;
    StateServices s;
    s.getSummaryRequest = [](NoteRecord* r, uint8_t* kind) {
      *r = g_request;
      *kind = 3;
      return 0;
    };
    s.requestSummary = [](const NoteRecord& r, uint8_t) {
      g_requestedGroups.push_back(r.groupId);
      // Only an accepted request becomes the one the views hold, so after a refusal
      // `getSummaryRequest` still answers with the old group.
      if (g_requestResult == 0) g_request = r;
      return g_requestResult;
    };
    // This sets the whole table, in which `s` leaves `setViewGroup` empty. RegisterGroupServices
    // has to follow it, because a test below calls that entry through the table.
    SetStateServices(s);
    RegisterGroupServices();
    // `answer_` is read when a box appears, so a test may change it between two dialogs.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return answer_;
    });
    // Scripts nest: a button pressed by one script can open a second dialog, whose script runs
    // before the first goes on. The script is called in place in the map, so it must not replace
    // its own entry while it runs.
    gui::SetModalHook([this](HWND window) {
      const ULONG id = WinQueryWindowUShort(window, QWS_ID);
      auto it = script_.find(id);
      if (it != script_.end()) it->second(window);
    });
  }
  void TearDown() override {
    // Both hooks hold `this` and have to be gone before the fixture is destroyed.
    gui::SetModalHook({});
    gui::SetMessageBoxHook(nullptr);
    SetStateServices(StateServices{});
    SetCurrentGroup(0, "");
    ToolkitBackEndTest::TearDown();
  }

  // Adds a group straight through the keeper's items, without a dialog. Its number must not be 0,
  // since 0 stands for all notes.
  uint32_t Add(const std::string& name) {
    uint32_t number = 0;
    EXPECT_EQ(AddTypedItem(kTypedItemGroup, 0, 0, name, &number), 0);
    EXPECT_NE(number, 0u);
    return number;
  }
  // The lookup's result is not checked; tests take an empty name to mean that no such group is
  // left.
  std::string NameOf(uint32_t id) {
    std::string name;
    GetTypedItemName(kTypedItemGroup, id, &name);
    return name;
  }

  // Types `text` into entry field `id` as key presses, after clearing it.
  static void Type(HWND dialog, ULONG id, const std::string& text) {
    const HWND field = WinWindowFromID(dialog, id);
    // InjectChar names no window: the keys go wherever the focus is, so the field must have it
    // first.
    WinSetFocus(HWND_DESKTOP, field);
    WinSetWindowText(field, "");
    gui::PumpUntilIdle();
    for (char c : text) {
      gui::InjectChar(static_cast<UCHAR>(c));
      gui::PumpUntilIdle();
    }
  }
  // The command is sent, not posted, so this returns after the dialog has dealt with it, including
  // any dialog or message box the command opened. Tests rely on this when they read a field right
  // after a press.
  static void Press(HWND dialog, USHORT command) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(command), nullptr);
    gui::PumpUntilIdle();
  }
  static std::string Text(HWND dialog, ULONG id) {
    char text[100] = {};
    WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
    return text;
  }
  // The list's texts, top to bottom.
  static std::vector<std::string> ListTexts(HWND dialog) {
    const HWND list = WinWindowFromID(dialog, 209);
    const LONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    std::vector<std::string> texts;
    for (LONG i = 0; i < n; ++i) {
      char text[80] = {};
      // The second number is the room in `text` with its closing zero, so at most 79 characters of
      // a line come back.
      WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
      texts.push_back(text);
    }
    return texts;
  }

  // Runs the chooser with the record as the caller filled it: types
  // `typed`, presses OK, and presses Cancel when OK left it open.
  ULONG Choose(const std::string& typed, uint32_t flags, uint32_t incoming = 0) {
    state_.chooserFlags = flags;
    state_.chosenId = incoming;
    // `typed` is captured by value because the script stays in `script_` after this call has
    // returned.
    script_[kGroupChooserDialogId] = [typed](HWND dialog) {
      Type(dialog, 201, typed);
      Press(dialog, DID_OK);
      // An accepted OK may already have destroyed the window, hence the check. Cancel is posted so
      // that the dialog's own loop takes it after the script has returned.
      if (WinIsWindow(WinQueryAnchorBlock(dialog), dialog)) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    };
    return WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, &GroupDialogProc, 0, kGroupChooserDialogId, &state_);
  }

  // Does nothing and returns an empty path unless the environment variable names a directory. A
  // returned path does not prove that a picture was written, as the window may have had no canvas.
  std::string RenderPng(HWND window, const std::string& name) {
    const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
    if (!dir || !*dir) return "";
    const std::string path = std::string(dir) + "/" + name + ".png";
    gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
      if (c) gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
    });
    return path;
  }

  ClientState state_;
  std::vector<std::string> boxes_;
  // No is the default, so a test that wants something created or eliminated has to set Yes itself.
  ULONG answer_ = MBID_NO;
  std::map<ULONG, std::function<void(HWND)>> script_;
  // The name the rename script types; it is read when that script runs, so it must be set before
  // the button that opens the dialog is pressed.
  std::string rename_;
};

// "Work" is taken as an exact match although it also begins "Workshop"; "Works" begins only
// "Workshop"; "Wor" begins both and is refused, even though new groups may be created.
TEST_F(GroupsTest, TypedNamesResolveByExactMatchOrUniquePrefix) {
  const uint32_t work = Add("Work");
  const uint32_t workshop = Add("Workshop");
  struct Case {
    const char* typed;
    ULONG result;
    uint32_t id;
    const char* name;
    const char* box;
  } cases[] = {
      {"Work", 1, work, "Work", nullptr},
      {"Works", 1, workshop, "Workshop", nullptr},
      {"Wor", 0, 7, "", "Sorry, the name doesn't uniquely identify a group."},
      {"[All Notes]", 1, 0, "", nullptr},
      {"", 1, 0, "", nullptr},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    // A marker that an accepted choice must overwrite. Without it, the cases that expect an empty
    // name would pass even if the chooser never wrote one.
    std::snprintf(state_.chosenText, sizeof state_.chosenText, "%s", "before");
    // The 7 shows what happened to the incoming group: it survives the refused and cancelled
    // "Wor", while "[All Notes]" and an empty field turn it into 0.
    const ULONG result = Choose(c.typed, kGroupMayCreate, 7);
    EXPECT_EQ(result, c.result) << c.typed;
    EXPECT_EQ(state_.chosenId, c.id) << c.typed;
    if (c.result == 1) {
      EXPECT_STREQ(state_.chosenText, c.name) << c.typed;
    }
    if (c.box) {
      ASSERT_EQ(boxes_.size(), 1u) << c.typed;
      EXPECT_EQ(boxes_[0], c.box);
    } else {
      EXPECT_TRUE(boxes_.empty()) << c.typed << ": " << (boxes_.empty() ? "" : boxes_[0]);
    }
  }
  // A name is required: "[All Notes]" is no name.
  boxes_.clear();
  EXPECT_EQ(Choose("[All Notes]", kGroupNameRequired), 0u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, group name must be specified.");
}

TEST_F(GroupsTest, TheListOffersAllNotesFirstAndAPickFillsTheEntry) {
  const uint32_t home = Add("Home");
  Add("Work");
  std::vector<std::string> shown;
  state_.chosenId = home;
  state_.chooserFlags = kGroupMayCreate;
  script_[kGroupChooserDialogId] = [&](HWND dialog) {
    shown = ListTexts(dialog);
    // List positions count from 0 and "[All Notes]" holds the first, so Home is at 1 and Work at
    // 2.
    const HWND list = WinWindowFromID(dialog, 209);
    // The incoming group is selected; Enter on another line takes it.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr)), 1);
    gui::PumpUntilIdle();
    RenderPng(dialog, "group_chooser");
    // Selecting alone must fill the entry field, which is why the text is read before Enter is
    // reported.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    gui::PumpUntilIdle();
    EXPECT_EQ(Text(dialog, 201), "Work");
    WinSendMsg(dialog, WM_CONTROL, MPFROM2SHORT(209, LN_ENTER), MPFROMHWND(list));
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, &GroupDialogProc, 0, kGroupChooserDialogId, &state_), 1u);
  EXPECT_EQ(shown, (std::vector<std::string>{"[All Notes]", "Home", "Work"}));
  EXPECT_STREQ(state_.chosenText, "Work");
}

// After No the chooser stays open and Choose cancels it, so the result is 0 and the keeper has no
// such group. The same name with Yes is then stored, and its new number comes back in the record.
TEST_F(GroupsTest, AnUnknownNameIsCreatedOnlyAfterYes) {
  boxes_.clear();
  answer_ = MBID_NO;
  EXPECT_EQ(Choose("Garden", kGroupMayCreate), 0u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "No such group -- create new group?");
  std::string name = "Garden";
  uint32_t id = 0;
  LookUpTypedItem(kTypedItemGroup, &name, &id, nullptr, nullptr);
  EXPECT_EQ(id, 0u);

  answer_ = MBID_YES;
  EXPECT_EQ(Choose("Garden", kGroupMayCreate), 1u);
  EXPECT_NE(state_.chosenId, 0u);
  EXPECT_EQ(NameOf(state_.chosenId), "Garden");
  EXPECT_STREQ(state_.chosenText, "Garden");
}

// Lower-case "wor" finds "Work", so case does not count, and with a single group the beginning is
// unique.
TEST_F(GroupsTest, IncludeGroupSetsTheViewsGroupThroughTheSummary) {
  const uint32_t work = Add("Work");
  script_[kGroupChooserDialogId] = [](HWND dialog) {
    Type(dialog, 201, "wor");
    Press(dialog, DID_OK);
  };
  ChooseGroupOfNotes(HWND_DESKTOP, &state_);
  EXPECT_STREQ(state_.dialogTitle, "Choose Group of Notes");
  EXPECT_EQ(state_.assistFieldId, 201u);
  EXPECT_EQ(GetCurrentGroupId(), work);
  EXPECT_EQ(GetCurrentGroupName(), "Work");
  EXPECT_EQ(g_requestedGroups, std::vector<uint32_t>{work});

  // The same group again changes nothing; a failing summary keeps the group.
  script_[kGroupChooserDialogId] = [](HWND dialog) { Press(dialog, DID_OK); };
  ChooseGroupOfNotes(HWND_DESKTOP, &state_);
  EXPECT_EQ(g_requestedGroups.size(), 1u);
  // The failure code must come back to the caller as it is, with the current group still Work and
  // the refused number 0 in the log.
  g_requestResult = -5;
  EXPECT_EQ(SetViewGroup("", 0), -5);
  EXPECT_EQ(GetCurrentGroupId(), work);
  EXPECT_TRUE(testing::HasLogEntry(ClientLog(), "Can't update summary for new GroupID: %d", 0));
  // A summary already on the group: only the name is taken.
  g_requestResult = 0;
  // Set by hand so that the summary already stands on group 0 while the current group is still
  // Work. SetViewGroup then has nothing to request, yet must still move the current group to 0.
  g_request.groupId = 0;
  g_requestedGroups.clear();
  EXPECT_EQ(GetStateServices().setViewGroup("", 0), 0);
  EXPECT_TRUE(g_requestedGroups.empty());
  EXPECT_EQ(GetCurrentGroupId(), 0u);
}

TEST_F(GroupsTest, SetupAddsRenamesAndEliminatesGroups) {
  const uint32_t home = Add("Home");
  uint32_t work = 0;
  std::vector<std::string> afterAdd;
  answer_ = MBID_YES;
  // Serves both renames. The title says "Work" each time because the first rename is refused and
  // leaves the name alone.
  script_[kGroupRenameDialogId] = [&](HWND dialog) {
    EXPECT_EQ(std::string(state_.dialogTitle), "Rename Group: Work");
    Type(dialog, 201, rename_);
    Press(dialog, DID_OK);
    if (WinIsWindow(WinQueryAnchorBlock(dialog), dialog)) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  // In this dialog 203 is the name field, and 212, 213 and 214 are the buttons that add, rename
  // and eliminate the group named there.
  script_[kGroupOptionsDialogId] = [&](HWND dialog) {
    Type(dialog, 203, "Work");
    Press(dialog, 212);
    // Unlike the chooser's list, this one has no "[All Notes]" line.
    afterAdd = ListTexts(dialog);
    std::string name = "Work";
    LookUpTypedItem(kTypedItemGroup, &name, &work, nullptr, nullptr);
    // A name that begins an existing group's name is taken.
    Type(dialog, 203, "Wor");
    Press(dialog, 212);
    Type(dialog, 203, "");
    Press(dialog, 212);
    RenderPng(dialog, "group_setup");
    // Renamed to a name that matches only the group itself, then to one of
    // another group's.
    SetViewGroup("Work", work);
    // "Ho" begins "Home", another group's name, so the rename is refused and the script has to
    // cancel the dialog.
    rename_ = "Ho";
    Type(dialog, 203, "Work");
    Press(dialog, 213);
    // "Wo" begins only the name of the group being renamed, which is no clash, so this rename goes
    // through.
    rename_ = "Wo";
    Type(dialog, 203, "Work");
    Press(dialog, 213);
    Type(dialog, 203, "Nowhere");
    Press(dialog, 214);
    // Eliminating the current group returns the views to all notes.
    Type(dialog, 203, "Wo");
    Press(dialog, 214);
    Press(dialog, DID_CANCEL);
  };
  // The result is 1 although the script closes the dialog with Cancel; the changes were made as
  // each button was pressed and are not taken back.
  EXPECT_EQ(RunClientDialog(HWND_DESKTOP, kGroupOptionsDialogId, &state_), 1u);
  EXPECT_EQ(afterAdd, (std::vector<std::string>{"Home", "Work"}));
  ASSERT_NE(work, 0u);
  // In order: adding "Wor", adding an empty name, renaming to "Ho", eliminating "Nowhere", and the
  // question before "Wo" is eliminated.
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Sorry, group already exists.", "Sorry, group name must be specified.",
                                              "Sorry, group already exists.", "Sorry, no such group exists.",
                                              "Eliminate group completely?"}));
  EXPECT_EQ(NameOf(work), "");
  EXPECT_EQ(NameOf(home), "Home");
  EXPECT_EQ(GetCurrentGroupId(), 0u);
  EXPECT_EQ(GetCurrentGroupName(), "");
}

// The chooser's name field answers the assist keys as the caller's field:
// Default offers "New Group" when renaming (204) and nothing for the
// group of a note (202).
TEST_F(GroupsTest, TheNameFieldTakesTheAssistIdOfItsCaller) {
  const uint32_t work = Add("Work");
  std::map<uint32_t, std::pair<ULONG, std::string>> seen;  // assist id: logical id, Default's text
  auto pressDefault = [&](HWND dialog) {
    const HWND field = WinWindowFromID(dialog, 201);
    WinSetFocus(HWND_DESKTOP, field);
    // The field starts with a text so that an empty result proves that Default cleared it.
    WinSetWindowText(field, "Something");
    gui::PumpUntilIdle();
    Press(dialog, IDM_KEY_DEFAULT);
    // Recorded under the assist id the caller set, and before Cancel, while the field still
    // exists.
    seen[state_.assistFieldId] = {GetLogicalControlId(field), Text(dialog, 201)};
    Press(dialog, DID_CANCEL);
  };
  // One script serves both dialogs: the name field is window 201 in each, and only its logical id
  // differs with the caller.
  script_[kGroupChooserDialogId] = pressDefault;
  script_[kGroupRenameDialogId] = pressDefault;
  script_[kGroupOptionsDialogId] = [](HWND dialog) {
    Type(dialog, 203, "Work");
    Press(dialog, 213);
    Press(dialog, DID_OK);
  };
  ChooseGroupOfNotes(HWND_DESKTOP, &state_);
  NoteRecord note;
  InitNoteRecord(&note);
  note.groupId = work;
  // ChooseGroupForNote takes its note from the state, so this has to be set before the call.
  state_.editNote = &note;
  ChooseGroupForNote(HWND_DESKTOP, &state_);
  EXPECT_EQ(note.groupId, work);  // Cancel keeps the note's group
  RunClientDialog(HWND_DESKTOP, kGroupOptionsDialogId, &state_);
  EXPECT_EQ(seen, (std::map<uint32_t, std::pair<ULONG, std::string>>{
                      {201, {201, ""}}, {202, {202, ""}}, {204, {204, "New Group"}}}));
  EXPECT_EQ(NameOf(work), "Work");  // the rename was cancelled
}

// The group keeps its number through a rename, so the views stay on it and only the current
// group's name has to follow.
TEST_F(GroupsTest, RenamingTheCurrentGroupRenamesTheViewsGroup) {
  const uint32_t work = Add("Work");
  SetViewGroup("Work", work);
  script_[kGroupRenameDialogId] = [](HWND dialog) {
    Type(dialog, 201, "Office");
    Press(dialog, DID_OK);
  };
  script_[kGroupOptionsDialogId] = [](HWND dialog) {
    Type(dialog, 203, "work");
    Press(dialog, 213);
    // The rename dialog has closed by now, and the setup dialog's field must show the new name in
    // place of the typed "work".
    EXPECT_EQ(Text(dialog, 203), "Office");
    Press(dialog, DID_OK);
  };
  EXPECT_EQ(RunClientDialog(HWND_DESKTOP, kGroupOptionsDialogId, &state_), 1u);
  EXPECT_EQ(NameOf(work), "Office");
  EXPECT_EQ(GetCurrentGroupName(), "Office");
  EXPECT_EQ(GetCurrentGroupId(), work);
}

}  // namespace
}  // namespace olm
