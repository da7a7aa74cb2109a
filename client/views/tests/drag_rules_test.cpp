// The drop rules: every kind the client's windows drag, from a real drag
// block as the source builds it, over every kind of target, answered as
// DM_DRAGOVER is; what a drop turns into; the type strings, mechanisms and
// help panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/views/drag_and_drop.h"
#include "client/views/drag_kind.h"
#include "client/views/tests/desktop_window_fixture.h"

namespace olm::testing {
namespace {

class DragRulesTest : public DesktopWindowTest {
 protected:
  // The DM_DRAGOVER answer for an item of `kinds` with `itemId`, dragged
  // with `operation`, over a target of `target` kinds and id `targetId`.
  ULONG Answer(DragKind kinds, uint32_t itemId, USHORT operation, DragKind target, uint32_t targetId) {
    PDRAGINFO info = MakeDragInfo(0, kinds, itemId);
    EXPECT_NE(info, nullptr);
    if (!info) return 0xFFFFFFFF;
    info->usOperation = operation;
    const ULONG answer = LONGFROMMR(EvaluateDragOver(hab_, 0, target, info, targetId));
    DrgDeleteDraginfoStrHandles(info);
    DrgFreeDraginfo(info);
    return answer;
  }
};

// Sources as the windows drag them, and targets as the windows take them.
struct Source {
  const char* name;
  DragKind kinds;
  uint32_t id;
};
const Source kSources[] = {
    {"note line", kDragNote, 7},
    {"summary line", kDragNote | kDragSummaryLine, 7},
    {"phone book line", kDragNote | kDragBookEntry, 7},
    {"calendar day", kDragDate, 1000000000},
    {"time of day", kDragTime, 36000},
    {"time line", kDragTimeAndDate, 1000036000},
    {"client window", kDragView, static_cast<uint32_t>(-1)},
    {"palette cell", kDragNoteType | kDragFromPalette, 2},
    {"icon bar button", kDragCommand, 161},
};
struct Target {
  const char* name;
  DragKind kinds;
  uint32_t id;
};
const Target kTargets[] = {
    {"note line", kDragNote, 9},
    {"phone book line", kDragNote | kDragBookEntry, 9},
    {"between lines", kDragNote | kDragBetween, 9},
    {"day", kDragDate, 1000086400},
    {"time and date", kDragTimeAndDate, 1000090000},
    {"palette", kDragNoteType, 3},
    {"icon bar", kDragCommand, 164},
    {"view", kDragView, static_cast<uint32_t>(-1)},
    {"time of day", kDragTime, 40000},
};

// Indicators (DOR_*) with the default operation, one row per source, one
// column per target, in the orders above. Summary lines may only be
// copied, so the default move is refused everywhere; a phone book entry
// is never dropped on a note line; a bare time of day fits no date
// target; a view never drops inside the client; commands go only to the
// icon bar and the icon bar takes only commands.
const USHORT kExpected[9][9] = {
    // note  book  betw  day   t+d   pal   bar   view  time
    {1, 1, 1, 1, 1, 1, 0, 1, 1},  // note line
    {2, 2, 2, 2, 2, 2, 2, 2, 2},  // summary line
    {0, 0, 0, 1, 1, 1, 0, 1, 1},  // phone book line
    {1, 1, 0, 3, 1, 1, 0, 1, 3},  // calendar day
    {1, 1, 0, 3, 3, 1, 0, 1, 3},  // time of day
    {1, 1, 0, 1, 3, 1, 0, 1, 3},  // time line
    {3, 3, 3, 3, 3, 3, 0, 3, 3},  // client window (a view)
    {1, 1, 1, 1, 1, 0, 0, 1, 1},  // palette cell
    {0, 0, 0, 0, 0, 0, 1, 0, 0},  // icon bar button
};

TEST_F(DragRulesTest, EachKindOverEachTargetWithTheDefaultOperation) {
  for (size_t s = 0; s < std::size(kSources); ++s) {
    for (size_t t = 0; t < std::size(kTargets); ++t) {
      const Source& src = kSources[s];
      const Target& tgt = kTargets[t];
      const ULONG answer = Answer(src.kinds, src.id, DO_DEFAULT, tgt.kinds, tgt.id);
      EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(answer)), kExpected[s][t]) << src.name << " over " << tgt.name;
      // A note moves (a phone book entry only onto a view); all else is copied.
      const bool note = (src.kinds & kDragNote) != 0;
      const bool book = (src.kinds & kDragBookEntry) != 0;
      const USHORT op = note && (!book || (tgt.kinds & kDragView)) ? DO_MOVE : DO_COPY;
      EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(answer)), op) << src.name << " over " << tgt.name;
    }
  }
}

TEST_F(DragRulesTest, ChosenOperationsAndTheItemItself) {
  struct Case {
    const char* what;
    DragKind kinds;
    uint32_t id;
    USHORT op;
    DragKind target;
    uint32_t targetId;
    USHORT indicator;
  };
  const Case cases[] = {
      {"a note on its own line", kDragNote, 9, DO_DEFAULT, kDragNote, 9, DOR_NODROP},
      {"a note copied on its own line", kDragNote, 9, DO_COPY, kDragNote, 9, DOR_NODROP},
      {"a command on its own button", kDragCommand, 164, DO_DEFAULT, kDragCommand, 164, DOR_DROP},
      {"a note copied onto a day", kDragNote, 7, DO_COPY, kDragDate, 1000086400, DOR_DROP},
      {"a phone book entry moved onto a day", kDragNote | kDragBookEntry, 7, DO_MOVE, kDragDate, 1000086400,
       DOR_NODROPOP},
      {"a phone book entry moved onto the palette", kDragNote | kDragBookEntry, 7, DO_MOVE, kDragNoteType, 3,
       DOR_NODROPOP},
      {"a date moved anywhere (dates are only copied)", kDragDate, 1000000000, DO_MOVE, kDragNote, 9, DOR_NODROPOP},
      {"a note linked", kDragNote, 7, DO_LINK, kDragNote, 9, DOR_NODROPOP},
  };
  for (const Case& c : cases) {
    const ULONG answer = Answer(c.kinds, c.id, c.op, c.target, c.targetId);
    EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(answer)), c.indicator) << c.what;
  }
}

TEST_F(DragRulesTest, AnUnreadableBlockIsNoDropOperation) {
  PDRAGINFO info = MakeDragInfo(0, kDragNote, 7);
  ASSERT_NE(info, nullptr);
  DrgDeleteDraginfoStrHandles(info);
  DrgFreeDraginfo(info);
  // The freed block: the layer knows it is gone.
  const ULONG answer = LONGFROMMR(EvaluateDragOver(hab_, 0, kDragNote, info, 9));
  EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(answer)), DOR_NODROPOP);
  EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(answer)), 0);
}

TEST(DragKindTest, TypeStringsMechanismsAndOperations) {
  struct Case {
    DragKind kinds;
    const char* type;
    const char* rmf;
    USHORT ops;
  };
  const std::string note = "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>,<DRM_DISCARD,DRF_TEXT>";
  const Case cases[] = {
      {0, "Zorvel Note,Plain Text", note.c_str(), DO_COPYABLE | DO_MOVEABLE},
      {kDragNote, "Zorvel Note,Plain Text", note.c_str(), DO_COPYABLE | DO_MOVEABLE},
      {kDragNote | kDragSummaryLine, "Zorvel Note Summary,Plain Text", note.c_str(), DO_COPYABLE},
      {kDragNote | kDragBookEntry, "Zorvel Book Entry,Plain Text", note.c_str(), DO_COPYABLE | DO_MOVEABLE},
      {kDragDate, "Zorvel Date", "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>", DO_COPYABLE},
      {kDragTime, "Zorvel Time,Plain Text", "<DRM_OS2FILE,DRF_TEXT>", DO_COPYABLE},
      {kDragTimeAndDate, "Zorvel Time and Date,Plain Text", "<DRM_OS2FILE,DRF_TEXT>", DO_COPYABLE},
      {kDragView, "Zorvel View,Plain Text",
       "<DRM_OS2FILE,DRF_TEXT>,<DRM_OS2FILE,DRF_ZORVELVIEW>,<DRM_PRINT,DRF_TEXT>", DO_COPYABLE},
      {kDragNoteType | kDragFromPalette, "Zorvel Note Type,Plain Text", "<DRM_OS2FILE,DRF_TEXT>", DO_COPYABLE},
      {kDragCommand, "Zorvel Command", "<DRM_OS2FILE,DRF_UNKNOWN>", DO_COPYABLE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DragTypeString(c.kinds), c.type) << c.kinds;
    EXPECT_EQ(DragRenderList(c.kinds), c.rmf) << c.kinds;
    EXPECT_EQ(DragSupportedOps(c.kinds), c.ops) << c.kinds;
  }
  EXPECT_EQ(DragPointerId(kDragNote, 7), 1959u);
  EXPECT_EQ(DragPointerId(kDragTimeAndDate, 7), 1960u);
  EXPECT_EQ(DragPointerId(kDragView, static_cast<uint32_t>(-1)), 1000u);
  EXPECT_EQ(DragPointerId(kDragNoteType | kDragFromPalette, 2), 1951u);  // the appointment's pointer
  EXPECT_EQ(DragPointerId(kDragCommand, 165), 1985u);                      // View Week's icon
}

TEST(DragKindTest, WhatADropTurnsInto) {
  struct Case {
    const char* what;
    DragKind target;
    uint32_t targetId;
    const char* type;
    uint32_t itemId;
    USHORT op;
    DropRequest want;  // action, itemKinds, ontoKinds, targetId, itemId, ontoValue
  };
  const Case cases[] = {
      {"a note moved onto a day", kDragDate, 500, kTypeNote, 7, DO_MOVE, {1, 0x0001, 0x0002, 500, 7, 500}},
      {"a note copied onto a day", kDragDate, 500, kTypeNote, 7, DO_COPY, {1, 0x0001, 0x1002, 500, 7, 500}},
      {"a phone book entry copied onto a day", kDragDate, 500, kTypeBookEntry, 7, DO_COPY,
       {1, 0x0601, 0x1002, 500, 7, 500}},
      {"a date onto a note line changes that note", kDragNote, 9, kTypeDate, 500, DO_COPY,
       {1, 0x0001, 0x0002, 9, 9, 500}},
      {"a date onto a phone book line copies it", kDragNote | kDragBookEntry, 9, kTypeDate, 500, DO_COPY,
       {1, 0x0601, 0x1002, 9, 9, 500}},
      {"a time and date onto a day makes a new note", kDragDate, 500, kTypeTimeAndDate, 600, DO_COPY,
       {4, 0x0008, 0x0002, 500, 600, 500}},
      {"a date onto the icon bar does nothing", kDragCommand, 164, kTypeDate, 500, DO_COPY,
       {0, 0x0002, 0x0040, 164, 500, 164}},
      {"a date is never moved", kDragTimeAndDate, 600, kTypeDate, 500, DO_MOVE, {0, 0x0002, 0x0008, 600, 500, 600}},
      {"a type onto a note line changes its type", kDragNote, 9, kTypeNoteType, 3, DO_COPY,
       {1, 0x0001, 0x0080, 9, 9, 3}},
      {"a type between lines makes a new note", kDragNote | kDragBetween, 9, kTypeNoteType, 3, DO_COPY,
       {4, 0x0080, 0x4001, 9, 3, 9}},
      {"a type onto a day makes a new note", kDragDate, 500, kTypeNoteType, 3, DO_COPY,
       {4, 0x0080, 0x0002, 500, 3, 500}},
      {"a command onto the icon bar", kDragCommand, 164, kTypeCommand, 161, DO_COPY,
       {8, 0x0040, 0x1040, 164, 161, 164}},
      {"another program's file", kDragNote, 9, "Plain Text", 77, DO_COPY, {2, 0, 0x1001, 9, 0, 9}},
      {"another program's file linked", kDragNote, 9, "Plain Text", 77, DO_LINK, {0, 0, 0x0001, 9, 0, 9}},
  };
  for (const Case& c : cases) {
    const DropRequest r = ClassifyDrop(c.target, c.targetId, c.type, c.itemId, c.op);
    EXPECT_EQ(r.action, c.want.action) << c.what;
    EXPECT_EQ(r.itemKinds, c.want.itemKinds) << c.what;
    EXPECT_EQ(r.ontoKinds, c.want.ontoKinds) << c.what;
    EXPECT_EQ(r.targetId, c.want.targetId) << c.what;
    EXPECT_EQ(r.itemId, c.want.itemId) << c.what;
    EXPECT_EQ(r.ontoValue, c.want.ontoValue) << c.what;
  }
}

TEST(DragKindTest, HelpPanelsByTargetAndDraggedKind) {
  EXPECT_EQ(DropHelpPanelId(kDragNote, kTypeNote), 7111u);
  EXPECT_EQ(DropHelpPanelId(kDragNote, kTypeNoteSummary), 7111u);
  EXPECT_EQ(DropHelpPanelId(kDragDate, kTypeDate), 7122u);
  EXPECT_EQ(DropHelpPanelId(kDragTime, kTypeTime), 7133u);
  EXPECT_EQ(DropHelpPanelId(kDragTimeAndDate, kTypeTimeAndDate), 7144u);
  EXPECT_EQ(DropHelpPanelId(kDragView, kTypeNoteType), 7156u);
  EXPECT_EQ(DropHelpPanelId(kDragNoteType, kTypeBookEntry), 7160u);  // a phone book entry counts as none
  EXPECT_EQ(DropHelpPanelId(kDragNoteType, "Plain Text"), 7160u);
  EXPECT_EQ(DropHelpPanelId(kDragNote | kDragBookEntry, kTypeNote), 7000u);  // combined bits
  EXPECT_EQ(DropHelpPanelId(kDragCommand, kTypeCommand), 7000u);
}

TEST(DragKindTest, TrailingSeparator) {
  EXPECT_EQ(StripTrailingBackslash("/tmp/x/"), "/tmp/x");
  EXPECT_EQ(StripTrailingBackslash("/tmp/x//"), "/tmp/x/");
  EXPECT_EQ(StripTrailingBackslash("C:\\"), "C:");
  EXPECT_EQ(StripTrailingBackslash(""), "");
}

}  // namespace
}  // namespace olm::testing
