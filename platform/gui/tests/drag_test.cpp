// Tests of the drag calls: string handles, type and mechanism lists, the
// life of drag blocks, and modal drags between windows of one process with
// the rendering conversation that writes a dropped item to a file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/core/backend_events.h"
#include "platform/gui/services/drag.h"
#include "platform/gui/services/drag_desktop_objects.h"
#include "platform/gui/services/drag_rmf.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/tests/gui_test_support.h"
#include "platform/gui/core/window.h"

namespace {

using gui_test::GuiTest;

// ---------------------------------------------------------------------------
// Lists and handles

TEST(DragRmfTest, ParsesPairsAndCrossProducts) {
  struct Case {
    const char* list;
    std::vector<gui::RenderPair> want;
  };
  // A cross product expands with the mechanism as the outer loop: (A,B)x(C,D) gives AC, AD, BC,
  // BD. Blanks around brackets and names are dropped, and pairs and products may be mixed in one
  // list.
  const Case cases[] = {
      {"<DRM_OS2FILE,DRF_TEXT>", {{"DRM_OS2FILE", "DRF_TEXT"}}},
      {"<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>,<DRM_DISCARD,DRF_TEXT>",
       {{"DRM_OS2FILE", "DRF_TEXT"}, {"DRM_PRINT", "DRF_TEXT"}, {"DRM_DISCARD", "DRF_TEXT"}}},
      {" < DRM_OS2FILE , DRF_ZORVELVIEW > ", {{"DRM_OS2FILE", "DRF_ZORVELVIEW"}}},
      {"(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT,DRF_UNKNOWN)",
       {{"DRM_OS2FILE", "DRF_TEXT"}, {"DRM_OS2FILE", "DRF_UNKNOWN"}, {"DRM_PRINT", "DRF_TEXT"},
        {"DRM_PRINT", "DRF_UNKNOWN"}}},
      {"<DRM_DISCARD,DRF_TEXT>,(DRM_OS2FILE)x(DRF_TEXT)", {{"DRM_DISCARD", "DRF_TEXT"}, {"DRM_OS2FILE", "DRF_TEXT"}}},
  };
  for (const Case& c : cases) {
    std::vector<gui::RenderPair> got;
    EXPECT_TRUE(gui::ParseRenderList(c.list, &got)) << c.list;
    EXPECT_EQ(got, c.want) << c.list;
  }
  for (const char* bad : {"", "<DRM_OS2FILE>", "<DRM_OS2FILE,DRF_TEXT", "DRM_OS2FILE,DRF_TEXT", "<,DRF_TEXT>",
                          "(DRM_OS2FILE)(DRF_TEXT)", "<a,b>,", "(a,b)x()"}) {
    // A list is taken whole or not at all: "<a,b>," starts with a good pair, yet the trailing
    // comma fails it and the output stays empty.
    std::vector<gui::RenderPair> got;
    EXPECT_FALSE(gui::ParseRenderList(bad, &got)) << bad;
    EXPECT_TRUE(got.empty()) << bad;
  }
}

TEST(DragStringTest, HandlesHoldStringsUntilDeleted) {
  const size_t before = gui::LiveStringHandleCount();
  const HSTR a = DrgAddStrHandle("ZORVEL.TXT");
  const HSTR b = DrgAddStrHandle("ZORVEL.TXT");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // Equal strings are not shared: each call gives its own handle, which needs its own delete.
  // Further down, b still reads correctly after a is gone.
  EXPECT_NE(a, b);
  char buf[64];
  EXPECT_EQ(DrgQueryStrName(a, sizeof(buf), buf), 10u);
  EXPECT_STREQ(buf, "ZORVEL.TXT");
  EXPECT_EQ(DrgQueryStrNameLen(a), 10u);
  // A short buffer gets the start of the string, zero-terminated.
  char small[5];
  // Five bytes hold four characters and the closing zero. The return value counts the characters
  // copied, not the ten of the full string.
  EXPECT_EQ(DrgQueryStrName(a, sizeof(small), small), 4u);
  EXPECT_STREQ(small, "ZORV");
  EXPECT_TRUE(DrgDeleteStrHandle(a));
  EXPECT_FALSE(DrgDeleteStrHandle(a));
  // Dirties the buffer, so the empty string expected next must have been written by the failing
  // query.
  buf[0] = 'x';
  EXPECT_EQ(DrgQueryStrName(a, sizeof(buf), buf), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_STREQ((DrgQueryStrName(b, sizeof(buf), buf), buf), "ZORVEL.TXT");
  EXPECT_TRUE(DrgDeleteStrHandle(b));
  EXPECT_EQ(DrgAddStrHandle(nullptr), 0u);
  EXPECT_EQ(gui::LiveStringHandleCount(), before);
}

// The client's drag types as a source builds them, and what the checks of
// a target see in them.
TEST(DragTypeTest, TrueTypeAndOtherTypesOfTheClientsItems) {
  struct Case {
    const char* type_list;
    const char* true_type;
    bool plain_text;
  };
  // The true type is the first name in the list. Names such as "Zorvel Time" and "Zorvel Time and
  // Date" share a beginning, so a comparison by prefix would fail these rows.
  const Case cases[] = {
      {"Zorvel Note,Plain Text", "Zorvel Note", true},
      {"Zorvel Note Summary,Plain Text", "Zorvel Note Summary", true},
      {"Zorvel Book Entry,Plain Text", "Zorvel Book Entry", true},
      {"Zorvel Date", "Zorvel Date", false},
      {"Zorvel Time,Plain Text", "Zorvel Time", true},
      {"Zorvel Time and Date,Plain Text", "Zorvel Time and Date", true},
      {"Zorvel View,Plain Text", "Zorvel View", true},
      {"Zorvel Note Type,Plain Text", "Zorvel Note Type", true},
      {"Zorvel Command", "Zorvel Command", false},
      {"Plain Text", "Plain Text", true},
  };
  // "Plain Text" is left out, so for the last case all of these must be refused.
  const char* all[] = {"Zorvel Note", "Zorvel Note Summary", "Zorvel Book Entry", "Zorvel Date",
                       "Zorvel Time", "Zorvel Time and Date", "Zorvel View", "Zorvel Note Type",
                       "Zorvel Command"};
  for (const Case& c : cases) {
    DRAGITEM item{};
    item.hstrType = DrgAddStrHandle(c.type_list);
    for (const char* t : all) {
      EXPECT_EQ(DrgVerifyTrueType(&item, t), std::strcmp(t, c.true_type) == 0 ? TRUE : FALSE)
          << c.type_list << " / " << t;
    }
    // Unlike the check of the true type, this one looks at the whole list, so it finds the text
    // type in second place as well.
    EXPECT_EQ(DrgVerifyType(&item, DRT_TEXT), c.plain_text ? TRUE : FALSE) << c.type_list;
    EXPECT_TRUE(DrgVerifyType(&item, c.true_type));
    // "Zorvel Note" is not a prefix match of "Zorvel Note Summary".
    if (std::strcmp(c.true_type, "Zorvel Note Summary") == 0) {
      EXPECT_FALSE(DrgVerifyType(&item, "Zorvel Note"));
    }
    char buf[64];
    ASSERT_TRUE(DrgQueryTrueType(&item, sizeof(buf), buf));
    EXPECT_STREQ(buf, c.true_type);
    EXPECT_EQ(DrgQueryTrueTypeLen(&item), std::strlen(c.true_type));
    char match[64] = "";
    // For an item with two types both names occur in this set, and the one copied to match is the
    // true type. "Unknown" leads the set and belongs to no item, so a result that merely took the
    // set's first name would show.
    EXPECT_TRUE(DrgVerifyTypeSet(&item, "Unknown,Zorvel Date,Zorvel Note Type,Zorvel Command,Zorvel Time,Zorvel Note,"
                                        "Zorvel Note Summary,Zorvel Book Entry,Zorvel View,Zorvel Time and Date,Plain Text",
                                 sizeof(match), match));
    EXPECT_STREQ(match, c.true_type);
    DrgDeleteStrHandle(item.hstrType);
  }
}

TEST(DragTypeTest, MechanismChecks) {
  DRAGITEM item{};
  item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>,<DRM_OS2FILE,DRF_ZORVELVIEW>,<DRM_PRINT,DRF_TEXT>");
  EXPECT_TRUE(DrgVerifyRMF(&item, DRM_OS2FILE, DRF_TEXT));
  EXPECT_TRUE(DrgVerifyRMF(&item, DRM_OS2FILE, "DRF_ZORVELVIEW"));
  // A null mechanism or format matches anything, so one half of a pair can be asked for alone.
  EXPECT_TRUE(DrgVerifyRMF(&item, DRM_PRINT, nullptr));
  EXPECT_TRUE(DrgVerifyRMF(&item, nullptr, "DRF_ZORVELVIEW"));
  EXPECT_FALSE(DrgVerifyRMF(&item, DRM_DISCARD, nullptr));
  // Both names occur in the list, but not in the same pair, so the check fails.
  EXPECT_FALSE(DrgVerifyRMF(&item, DRM_PRINT, "DRF_ZORVELVIEW"));
  EXPECT_FALSE(DrgVerifyRMF(&item, DRM_OS2FILE, DRF_UNKNOWN));
  // The native pair is the first of the list; the later ones do not count here even though the
  // item offers them.
  EXPECT_TRUE(DrgVerifyNativeRMF(&item, "<DRM_OS2FILE,DRF_TEXT>"));
  EXPECT_FALSE(DrgVerifyNativeRMF(&item, "<DRM_PRINT,DRF_TEXT>"));
  char buf[64];
  ASSERT_TRUE(DrgQueryNativeRMF(&item, sizeof(buf), buf));
  EXPECT_STREQ(buf, "<DRM_OS2FILE,DRF_TEXT>");
  EXPECT_EQ(DrgQueryNativeRMFLen(&item), std::strlen("<DRM_OS2FILE,DRF_TEXT>"));
  // The 22 characters do not fit in 5 bytes, and here that fails outright, unlike DrgQueryStrName,
  // which copies the start.
  EXPECT_FALSE(DrgQueryNativeRMF(&item, 5, buf));
  DrgDeleteStrHandle(item.hstrRMF);
  // A list that does not parse offers nothing; a deleted handle neither.
  item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT");
  // With two nulls any pair would match, so FALSE means that the broken list yielded no pair at
  // all.
  EXPECT_FALSE(DrgVerifyRMF(&item, nullptr, nullptr));
  DrgDeleteStrHandle(item.hstrRMF);
  EXPECT_FALSE(DrgVerifyRMF(&item, DRM_OS2FILE, DRF_TEXT));
  EXPECT_FALSE(DrgVerifyRMF(nullptr, DRM_OS2FILE, DRF_TEXT));
}

// ---------------------------------------------------------------------------
// Blocks

TEST(DragBlockTest, InfoBlockItemsAndFreeing) {
  const size_t before = gui::LiveDragInfoCount();
  EXPECT_EQ(DrgAllocDraginfo(0), nullptr);
  PDRAGINFO info = DrgAllocDraginfo(3);
  ASSERT_NE(info, nullptr);
  // One allocation: a 20-byte header and three 36-byte items make 128 bytes. The checks below work
  // out item addresses from these sizes, item 2 at 20 + 2 * 36 = 92.
  EXPECT_EQ(info->cbDraginfo, 20u + 3u * 36u);
  EXPECT_EQ(info->cbDragitem, 36u);
  EXPECT_EQ(info->cditem, 3u);
  EXPECT_EQ(DrgQueryDragitemCount(info), 3u);
  // The items follow the header in the same block.
  EXPECT_EQ(reinterpret_cast<char*>(DrgQueryDragitemPtr(info, 0)), reinterpret_cast<char*>(info) + 20);
  EXPECT_EQ(reinterpret_cast<char*>(DrgQueryDragitemPtr(info, 2)), reinterpret_cast<char*>(info) + 20 + 72);
  EXPECT_EQ(DrgQueryDragitemPtr(info, 3), nullptr);
  DRAGITEM item{};
  item.ulItemID = 77;
  item.hstrType = DrgAddStrHandle("Zorvel Note,Plain Text");
  item.hstrTargetName = DrgAddStrHandle("ZORVEL.TXT");
  EXPECT_TRUE(DrgSetDragitem(info, &item, sizeof(item), 1));
  EXPECT_FALSE(DrgSetDragitem(info, &item, sizeof(item), 3));
  // Index 0 is valid; the call fails because 10 bytes are not a whole DRAGITEM.
  EXPECT_FALSE(DrgSetDragitem(info, &item, 10, 0));
  DRAGITEM back{};
  EXPECT_TRUE(DrgQueryDragitem(info, sizeof(back), &back, 1));
  EXPECT_EQ(back.ulItemID, 77u);
  EXPECT_EQ(gui::LiveDragInfoCount(), before + 1);
  const size_t handles = gui::LiveStringHandleCount();
  EXPECT_TRUE(DrgDeleteDraginfoStrHandles(info));
  // Item 1 holds two handles, its type and its target name; the zero fields of the items count for
  // nothing. The block itself stays usable until DrgFreeDraginfo.
  EXPECT_EQ(gui::LiveStringHandleCount(), handles - 2);
  EXPECT_TRUE(DrgAccessDraginfo(info));
  EXPECT_TRUE(DrgFreeDraginfo(info));
  EXPECT_EQ(gui::LiveDragInfoCount(), before);
  // A freed block is refused everywhere; a second free says that source and
  // target (one process) freed it already.
  EXPECT_FALSE(DrgAccessDraginfo(info));
  EXPECT_EQ(DrgQueryDragitemPtr(info, 0), nullptr);
  EXPECT_EQ(DrgQueryDragitemCount(info), 0u);
  // Reading the error also clears it, so whatever the calls above left cannot be mistaken for the
  // error of the second free.
  WinGetLastError(0);
  EXPECT_FALSE(DrgFreeDraginfo(info));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_SOURCE_SAME_AS_TARGET);
  // A pointer that was never a block.
  DRAGINFO fake{};
  EXPECT_FALSE(DrgAccessDraginfo(&fake));
  EXPECT_FALSE(DrgFreeDraginfo(&fake));
  // A pointer that is no block gets its own code, which tells this case apart from a block freed
  // twice.
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_PARAMETER_OUT_OF_RANGE);
}

TEST(DragBlockTest, TransferBlockLivesUntilEveryHolderFreedIt) {
  const size_t before = gui::LiveDragTransferCount();
  PDRAGTRANSFER x = DrgAllocDragtransfer(2);
  ASSERT_NE(x, nullptr);
  // Both records lie in one allocation, each with its own size filled in. The live count therefore
  // rises by one, not two.
  EXPECT_EQ(x[0].cb, sizeof(DRAGTRANSFER));
  EXPECT_EQ(x[1].cb, sizeof(DRAGTRANSFER));
  EXPECT_EQ(gui::LiveDragTransferCount(), before + 1);
  EXPECT_TRUE(DrgFreeDragtransfer(&x[1]));  // any record of the block frees it
  EXPECT_EQ(gui::LiveDragTransferCount(), before);
  // x and &x[1] belong to the same block, so freeing it through the second record makes the first
  // one stale too.
  EXPECT_FALSE(DrgFreeDragtransfer(x));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_SOURCE_SAME_AS_TARGET);
}

// ---------------------------------------------------------------------------
// Modal drags between windows of one process

constexpr ULONG UM_DEFERREDDROP = WM_USER + 1;
// Both private messages are posted by a window to itself, to carry on with the work after the
// current drag message has returned.
constexpr ULONG UM_DEFERREDRENDER = WM_USER + 2;

// What the windows of the drag tests saw, in order.
struct DragLog {
  std::vector<std::string> events;
  // Has no closing slash; the code that builds a path from it adds one.
  std::string dir;
  HWND source = 0;
  HWND target = 0;
  // Starts non-zero, so a test that expects 0 for "no drop" fails if DrgDrag never returned.
  HWND last_drop_target = 99;
  // Set for as long as the source still has to free the block: until a drag ends without a drop,
  // or until DM_ENDCONVERSATION.
  PDRAGINFO source_info = nullptr;
  PDRAGINFO target_info = nullptr;
  PDRAGTRANSFER transfer = nullptr;
  HSTR selected_rmf = 0;
  HSTR render_to = 0;
  USHORT answer = DOR_DROP;  // what the target answers to DM_DRAGOVER
  // The mechanisms the source offers (a note's by default).
  std::string rmf = "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>,<DRM_DISCARD,DRF_TEXT>";
  USHORT last_operation = 0;
  SHORT drop_x = 0, drop_y = 0;
  // Stays 0 when the source's free succeeds; an error is stored on failure alone.
  ULONG source_free_error = 0;
  BOOL target_free_result = TRUE;
  ULONG target_free_error = 0;
  HPOINTER pointer_during_drag = 0;

  void Add(const std::string& e) { events.push_back(e); }
  bool Has(const std::string& e) const {
    for (const auto& x : events) {
      if (x == e) return true;
    }
    return false;
  }
  int Count(const std::string& e) const {
    int n = 0;
    for (const auto& x : events) n += x == e;
    return n;
  }
};

// Points at the running fixture's log. Both procedures dereference it for whatever message comes
// in, so it must be set before the windows are created and cleared after they are destroyed.
DragLog* g_log = nullptr;

std::string Str(HSTR h) {
  char buf[300];
  DrgQueryStrName(h, sizeof(buf), buf);
  return buf;
}

// The source: on WM_BEGINDRAG drags one note line, as the client does.
MRESULT SourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  DragLog& log = *g_log;
  switch (msg) {
    // DrgDrag is modal and returns when the drag is dropped or cancelled. Without a drop the block
    // is still the source's, so strings and block are freed right here. After a drop the target
    // goes on using them, and the block has to stay until DM_ENDCONVERSATION.
    case WM_BEGINDRAG: {
      PDRAGINFO info = DrgAllocDraginfo(1);
      DRAGITEM item{};
      item.hwndItem = hwnd;
      item.ulItemID = 42;
      item.hstrType = DrgAddStrHandle("Zorvel Note,Plain Text");
      item.hstrRMF = DrgAddStrHandle(log.rmf.c_str());
      item.hstrContainerName = DrgAddStrHandle((log.dir + "/").c_str());
      item.hstrTargetName = DrgAddStrHandle("ZORVEL.TXT");
      // Makes the target send DM_RENDERPREPARE before DM_RENDER. hstrSourceName stays 0 until
      // DM_RENDER fills it in.
      item.fsControl = DC_PREPARE;
      item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
      DrgSetDragitem(info, &item, sizeof(item), 0);
      log.source_info = info;
      DRAGIMAGE image{};
      image.cb = sizeof(image);
      image.hImage = WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
      image.fl = DRG_ICON;
      log.Add("source:drag");
      const HWND target = DrgDrag(hwnd, info, &image, 1, VK_ENDDRAG, nullptr);
      log.last_drop_target = target;
      log.Add(target ? "source:dropped" : "source:no drop");
      if (!target) {
        DrgDeleteDraginfoStrHandles(info);
        DrgFreeDraginfo(info);
        log.source_info = nullptr;
      }
      return MRFROMLONG(TRUE);
    }
    case DM_RENDERPREPARE:
      log.Add("source:renderprepare");
      return MRFROMLONG(TRUE);
    case DM_RENDER: {
      auto* x = static_cast<PDRAGTRANSFER>(mp1);
      log.Add("source:render " + Str(x->hstrSelectedRMF));
      x->fsReply = 0;
      // pditem points into the drag block, so this handle becomes one of the block's strings and
      // goes when the target deletes them all.
      x->pditem->hstrSourceName = DrgAddStrHandle("ZORVEL.TXT");
      // The reply TRUE says that the source accepts the rendering, not that the file exists.
      // Writing waits for the posted message, after this one has returned to the target.
      WinPostMsg(hwnd, UM_DEFERREDRENDER, mp1, 0);
      return MRFROMLONG(TRUE);
    }
    case UM_DEFERREDRENDER: {
      auto* x = static_cast<PDRAGTRANSFER>(mp1);
      const std::string file = Str(x->hstrRenderToName);
      // The stream is a temporary and closes at the end of this statement, so the file is complete
      // before DM_RENDERCOMPLETE is posted.
      std::ofstream(file) << "10:00 Meeting with the printer\n";
      log.Add("source:rendered");
      DrgPostTransferMsg(x->hwndClient, DM_RENDERCOMPLETE, x, DMFL_RENDEROK, 0, FALSE);
      // The source lets go right after posting, while the target still has to read the same record
      // in DM_RENDERCOMPLETE. The block must therefore outlive this free and last until the
      // target's own.
      DrgFreeDragtransfer(x);
      return 0;
    }
    case DM_DISCARDOBJECT: {
      PDRAGITEM item = DrgQueryDragitemPtr(static_cast<PDRAGINFO>(mp1), 0);
      log.Add("source:discard " + std::to_string(item ? item->ulItemID : 0));
      // DRR_SOURCE tells the sender that the source takes on the job itself. Here it just logs the
      // item's id, with 0 for an item that could not be read.
      return MRFROMLONG(DRR_SOURCE);
    }
    case DM_PRINTOBJECT: {
      PDRAGITEM item = DrgQueryDragitemPtr(static_cast<PDRAGINFO>(mp1), 0);
      log.Add("source:print " + std::to_string(item ? item->ulItemID : 0) + " on " +
              static_cast<PPRINTDEST>(mp2)->pszPrinter);
      return MRFROMLONG(DRR_SOURCE);
    }
    case DM_ENDCONVERSATION: {
      // For item 42 and DMFL_TARGETSUCCESSFUL this logs "source:end 42 1", the entry the tests
      // look for.
      log.Add("source:end " + std::to_string(LONGFROMMP(mp1)) + " " + std::to_string(LONGFROMMP(mp2)));
      // When TargetProc ends the conversation, this runs inside its WinSendMsg, so the block is
      // already freed when that call returns.
      if (!DrgFreeDraginfo(log.source_info)) log.source_free_error = WinGetLastError(0) & 0xFFFF;
      log.source_info = nullptr;
      return 0;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// The target: takes files of text, asks the source to render the item into
// its directory, then ends the conversation.
MRESULT TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  DragLog& log = *g_log;
  switch (msg) {
    case DM_DRAGOVER: {
      auto* info = static_cast<PDRAGINFO>(mp1);
      if (!DrgAccessDraginfo(info)) return MRFROM2SHORT(DOR_NODROPOP, 0);
      log.last_operation = info->usOperation;
      // Read while the question is being asked, so it shows the pointer as it was before this
      // answer. Later questions overwrite earlier readings.
      log.pointer_during_drag = WinQueryPointer(HWND_DESKTOP);
      log.Add("target:dragover");
      PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
      // The item needs both a text file pair and the text type. When either is absent, log.answer
      // has no say.
      if (!item || !DrgVerifyRMF(item, DRM_OS2FILE, DRF_TEXT) || !DrgVerifyType(item, DRT_TEXT)) {
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
      }
      return MRFROM2SHORT(log.answer, DO_COPY);
    }
    case DM_DRAGLEAVE:
      log.Add("target:dragleave");
      return 0;
    case DM_DROPHELP:
      log.Add("target:drophelp");
      return 0;
    case DM_DROP: {
      auto* info = static_cast<PDRAGINFO>(mp1);
      DrgAccessDraginfo(info);
      log.drop_x = info->xDrop;
      log.drop_y = info->yDrop;
      log.target_info = info;
      log.Add("target:drop");
      // DrgDrag is still running in the source at this point. Posting puts off the rendering until
      // it has returned, which is why "source:dropped" comes before "source:renderprepare" in the
      // log.
      WinPostMsg(hwnd, UM_DEFERREDDROP, mp1, 0);
      return 0;
    }
    case UM_DEFERREDDROP: {
      auto* info = static_cast<PDRAGINFO>(mp1);
      EXPECT_TRUE(DrgAccessDraginfo(info));  // still alive after DrgDrag returned
      PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
      PDRAGTRANSFER x = DrgAllocDragtransfer(1);
      x->hwndClient = hwnd;
      // Points into the drag block and is no copy, so the block must live for as long as the
      // transfer is in use.
      x->pditem = item;
      log.selected_rmf = x->hstrSelectedRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>");
      const std::string to = log.dir + "/" + Str(item->hstrTargetName);
      log.render_to = x->hstrRenderToName = DrgAddStrHandle(to.c_str());
      x->usOperation = DO_COPY;
      log.transfer = x;
      if (item->fsControl & DC_PREPARE) DrgSendTransferMsg(item->hwndItem, DM_RENDERPREPARE, MPFROMP(x), 0);
      // TRUE means that the source has taken the request; the outcome arrives later as
      // DM_RENDERCOMPLETE.
      if (!DrgSendTransferMsg(item->hwndItem, DM_RENDER, MPFROMP(x), 0)) log.Add("target:render refused");
      return 0;
    }
    case DM_RENDERCOMPLETE: {
      auto* x = static_cast<PDRAGTRANSFER>(mp1);
      log.Add("target:rendercomplete " + std::to_string(LONGFROMMP(mp2)));
      EXPECT_EQ(x, log.transfer);
      PDRAGINFO info = log.target_info;
      PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
      DrgDeleteStrHandle(x->hstrSelectedRMF);
      DrgDeleteStrHandle(x->hstrRenderToName);
      DrgFreeDragtransfer(x);
      // Window and id are copied now because the source frees the block while it handles
      // DM_ENDCONVERSATION, after which item points into a freed block. The strings are deleted
      // before the send for the same reason.
      const HWND item_window = item->hwndItem;
      const ULONG id = item->ulItemID;
      DrgDeleteDraginfoStrHandles(info);
      WinSendMsg(item_window, DM_ENDCONVERSATION, MPFROMLONG(id), MPFROMLONG(DMFL_TARGETSUCCESSFUL));
      log.target_free_result = DrgFreeDraginfo(info);
      if (!log.target_free_result) log.target_free_error = WinGetLastError(0) & 0xFFFF;
      return 0;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

class DragDropTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // mkdtemp replaces the X's in place, so it needs a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/guidnd-drag-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    log_.dir = tmpl;
    g_log = &log_;
    ASSERT_TRUE(WinRegisterClass(hab_, "DndSource", SourceProc, 0, 0));
    ASSERT_TRUE(WinRegisterClass(hab_, "DndTarget", TargetProc, 0, 0));
    // The source covers x 0 to 199 and the target 300 to 499, both with y 0 to 199. So 50,50 is on
    // the source and 350,50 on the target, with bare desktop between them.
    source_ = WinCreateWindow(HWND_DESKTOP, "DndSource", "", WS_VISIBLE, 0, 0, 200, 200, 0, HWND_TOP, 1, 0, 0);
    target_ = WinCreateWindow(HWND_DESKTOP, "DndTarget", "", WS_VISIBLE, 300, 0, 200, 200, 0, HWND_TOP, 2, 0, 0);
    ASSERT_NE(source_, 0u);
    ASSERT_NE(target_, 0u);
    log_.source = source_;
    log_.target = target_;
    WinSetFocus(HWND_DESKTOP, source_);  // keys (Esc, F1) need a window to go to
    // The baselines come last, so anything the set-up itself allocated is not taken for a leak of
    // the drag.
    strings_before_ = gui::LiveStringHandleCount();
    infos_before_ = gui::LiveDragInfoCount();
    transfers_before_ = gui::LiveDragTransferCount();
  }

  void TearDown() override {
    // The windows go before g_log is cleared, since messages sent while they are destroyed still
    // reach the procedures that use it.
    WinDestroyWindow(source_);
    WinDestroyWindow(target_);
    g_log = nullptr;
    std::filesystem::remove_all(log_.dir);
    GuiTest::TearDown();
  }

  // Tests lay out a whole gesture with this first. PumpUntilIdle then works through it, including
  // the modal loop inside DrgDrag.
  static void Mouse(gui::MouseAction action, LONG x, LONG y, int button = 0, bool ctrl = false) {
    gui::MouseEvent e;
    e.action = action;
    e.pos = POINTL{x, y};
    e.button = button;
    e.ctrl = ctrl;
    gui::InjectMouse(e);
  }

  // Button 2 down on the source and moved far enough to start a drag.
  static void StartDragGesture() {
    Mouse(gui::MouseAction::kMove, 50, 50);
    Mouse(gui::MouseAction::kPress, 50, 50, 2);
    Mouse(gui::MouseAction::kMove, 60, 60);
  }

  void ExpectNothingLeft() {
    // Strings, blocks and transfers are compared with the counts from SetUp, so a forgotten free
    // on either side shows. The last two checks make sure that the modal loop has given back the
    // drag state and the mouse capture.
    EXPECT_EQ(gui::LiveDragInfoCount(), infos_before_);
    EXPECT_EQ(gui::LiveDragTransferCount(), transfers_before_);
    EXPECT_EQ(gui::LiveStringHandleCount(), strings_before_);
    EXPECT_FALSE(gui::DragInProgress());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
  }

  DragLog log_;
  HWND source_ = 0, target_ = 0;
  size_t strings_before_ = 0, infos_before_ = 0, transfers_before_ = 0;
};

TEST_F(DragDropTest, DropOnAnotherWindowRendersTheItemToAFile) {
  StartDragGesture();
  Mouse(gui::MouseAction::kMove, 350, 50);
  // A second move asks again after the target's first answer, so pointer_during_drag records the
  // image shown for an accepted drop.
  Mouse(gui::MouseAction::kMove, 360, 70);
  Mouse(gui::MouseAction::kRelease, 360, 70, 2);
  gui::PumpUntilIdle();

  EXPECT_EQ(log_.last_drop_target, target_);
  EXPECT_EQ(log_.drop_x, 360);
  EXPECT_EQ(log_.drop_y, 70);
  EXPECT_EQ(log_.last_operation, DO_DEFAULT);
  // While over the target that takes the drop, the drag's image is shown.
  EXPECT_EQ(log_.pointer_during_drag, WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE));
  // Of the numbers in these entries, 16 is DMFL_RENDEROK, 42 the item's id and 1
  // DMFL_TARGETSUCCESSFUL.
  const std::vector<std::string> order = {"source:drag",
                                          "target:drop",
                                          "source:dropped",
                                          "source:renderprepare",
                                          "source:render <DRM_OS2FILE,DRF_TEXT>",
                                          "source:rendered",
                                          "target:rendercomplete 16",
                                          "source:end 42 1"};
  std::vector<std::string> seen;
  // How many questions there are depends on the mouse moves, so they are left out and the order of
  // the remaining events is compared.
  for (const auto& e : log_.events) {
    if (e != "target:dragover" && e != "target:dragleave") seen.push_back(e);
  }
  EXPECT_EQ(seen, order);
  EXPECT_FALSE(log_.Has("target:dragleave"));  // a drop replaces the leave
  std::ifstream in(log_.dir + "/ZORVEL.TXT");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "10:00 Meeting with the printer\n");
  // The source freed the block at the end of the conversation; the target's
  // free then finds it freed, as with source and target in one process.
  EXPECT_EQ(log_.source_free_error, 0u);
  EXPECT_FALSE(log_.target_free_result);
  EXPECT_EQ(log_.target_free_error, PMERR_SOURCE_SAME_AS_TARGET);
  ExpectNothingLeft();
}

TEST_F(DragDropTest, EscapeCancelsAndTheTargetIsLeft) {
  StartDragGesture();
  Mouse(gui::MouseAction::kMove, 350, 50);
  gui::InjectVirtualKey(VK_ESC);
  gui::PumpUntilIdle();
  EXPECT_EQ(log_.last_drop_target, 0u);
  EXPECT_TRUE(log_.Has("target:dragover"));
  // Cancelling while over the target sends it the leave it would otherwise miss, and sends it
  // once.
  EXPECT_EQ(log_.Count("target:dragleave"), 1);
  EXPECT_FALSE(log_.Has("target:drop"));
  // The release that follows reaches the windows again as an ordinary click.
  Mouse(gui::MouseAction::kRelease, 350, 50, 2);
  gui::PumpUntilIdle();
  EXPECT_FALSE(log_.Has("target:drop"));
  ExpectNothingLeft();
}

TEST_F(DragDropTest, F1AsksTheTargetForHelpAndEndsTheDrag) {
  StartDragGesture();
  Mouse(gui::MouseAction::kMove, 350, 50);
  // DM_DROPHELP takes the place of both the drop and the leave. The release queued after F1 finds
  // no drag left to finish.
  gui::InjectVirtualKey(VK_F1);
  Mouse(gui::MouseAction::kRelease, 350, 50, 2);
  gui::PumpUntilIdle();
  EXPECT_EQ(log_.last_drop_target, 0u);
  EXPECT_EQ(log_.Count("target:drophelp"), 1);
  EXPECT_FALSE(log_.Has("target:drop"));
  EXPECT_FALSE(log_.Has("target:dragleave"));
  ExpectNothingLeft();
}

TEST_F(DragDropTest, ReleaseOverARefusingTargetDropsNothing) {
  for (USHORT answer : {DOR_NODROP, DOR_NODROPOP, DOR_NEVERDROP}) {
    // One fixture serves all three rounds, so the events must be emptied or the counts below would
    // add up.
    log_.events.clear();
    log_.answer = answer;
    StartDragGesture();
    Mouse(gui::MouseAction::kMove, 350, 50);
    Mouse(gui::MouseAction::kMove, 355, 55);
    Mouse(gui::MouseAction::kMove, 360, 60);
    // Three moves and the release fall on the target, which makes four questions for DOR_NODROP
    // and DOR_NODROPOP. After DOR_NEVERDROP the first answer stands for the rest, yet the leave is
    // still sent.
    Mouse(gui::MouseAction::kRelease, 360, 60, 2);
    gui::PumpUntilIdle();
    EXPECT_EQ(log_.last_drop_target, 0u) << answer;
    EXPECT_FALSE(log_.Has("target:drop")) << answer;
    EXPECT_EQ(log_.Count("target:dragleave"), 1) << answer;
    // DOR_NEVERDROP stops the questions until the pointer leaves the window.
    EXPECT_EQ(log_.Count("target:dragover"), answer == DOR_NEVERDROP ? 1 : 4) << answer;
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), 0u) << "the pointer before the drag comes back";
    ExpectNothingLeft();
  }
}

TEST_F(DragDropTest, ControlKeyChoosesCopyAndDisabledWindowsGetNoMessages) {
  // (The input layer drops a release over a disabled window when nothing
  // has the capture yet, so this drag ends with Esc.)
  WinEnableWindow(target_, FALSE);
  StartDragGesture();
  // The pointer is over the target's area, but a disabled window is not asked, so no
  // "target:dragover" may appear.
  Mouse(gui::MouseAction::kMove, 350, 50);
  gui::InjectVirtualKey(VK_ESC);
  gui::PumpUntilIdle();
  EXPECT_FALSE(log_.Has("target:dragover"));
  EXPECT_EQ(log_.last_drop_target, 0u);

  WinEnableWindow(target_, TRUE);
  log_.events.clear();
  StartDragGesture();
  // The Ctrl state travels with the mouse event and sets usOperation to DO_COPY, where a plain
  // drag has DO_DEFAULT.
  Mouse(gui::MouseAction::kMove, 350, 50, 0, true);
  Mouse(gui::MouseAction::kRelease, 350, 50, 2, true);
  gui::PumpUntilIdle();
  EXPECT_EQ(log_.last_operation, DO_COPY);
  EXPECT_EQ(log_.last_drop_target, target_);
  EXPECT_TRUE(log_.Has("source:end 42 1"));
  ExpectNothingLeft();
}

TEST_F(DragDropTest, ShredderAndPrinterAskTheSource) {
  ASSERT_TRUE(gui::RegisterDesktopObjectClasses(hab_));
  // The shredder covers x 600 to 699 and the printer 750 to 849, so the moves to 650 and 800 hit
  // them. The printer's window title, "Laser 1", comes back as the printer name in DM_PRINTOBJECT.
  const HWND shredder =
      WinCreateWindow(HWND_DESKTOP, WC_SHREDDEROBJECT, "Shredder", WS_VISIBLE, 600, 0, 100, 100, 0, HWND_TOP, 3, 0, 0);
  const HWND printer =
      WinCreateWindow(HWND_DESKTOP, WC_PRINTEROBJECT, "Laser 1", WS_VISIBLE, 750, 0, 100, 100, 0, HWND_TOP, 4, 0, 0);
  StartDragGesture();
  Mouse(gui::MouseAction::kMove, 650, 50);
  Mouse(gui::MouseAction::kRelease, 650, 50, 2);
  gui::PumpUntilIdle();
  EXPECT_EQ(log_.last_drop_target, shredder);
  EXPECT_TRUE(log_.Has("source:discard 42"));
  // The desktop objects end the conversation too. The source frees its block in that message, so
  // ExpectNothingLeft would fail without it.
  EXPECT_TRUE(log_.Has("source:end 42 1"));
  ExpectNothingLeft();

  log_.events.clear();
  StartDragGesture();
  Mouse(gui::MouseAction::kMove, 800, 50, 0, true);  // Ctrl: copy
  Mouse(gui::MouseAction::kRelease, 800, 50, 2, true);
  gui::PumpUntilIdle();
  EXPECT_EQ(log_.last_drop_target, printer);
  EXPECT_TRUE(log_.Has("source:print 42 on Laser 1"));
  EXPECT_TRUE(log_.Has("source:end 42 1"));
  ExpectNothingLeft();

  // A date offers no discarding: the shredder refuses it; a copy is no
  // operation for the shredder either.
  for (bool date : {true, false}) {
    log_.events.clear();
    log_.rmf = date ? "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>" : log_.rmf;
    StartDragGesture();
    Mouse(gui::MouseAction::kMove, 650, 50, 0, !date);
    Mouse(gui::MouseAction::kRelease, 650, 50, 2, !date);
    gui::PumpUntilIdle();
    EXPECT_EQ(log_.last_drop_target, 0u);
    EXPECT_FALSE(log_.Has("source:discard 42"));
    ExpectNothingLeft();
  }
  WinDestroyWindow(shredder);
  WinDestroyWindow(printer);
}

TEST_F(DragDropTest, BlockFreedByATargetDuringTheDragLivesUntilTheDragEnds) {
  PDRAGINFO info = DrgAllocDraginfo(1);
  ASSERT_NE(info, nullptr);
  // A target frees the block while the drag runs (as the client does for an
  // operation it refuses): the drag goes on with it, and it is gone after.
  struct Freer {
    // A member of a local struct cannot reach the test's variables or the fixture, so it logs
    // through g_log.
    static MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
      if (msg == DM_DRAGOVER) {
        auto* i = static_cast<PDRAGINFO>(mp1);
        // During the drag the free reports success, but the drag keeps the block, so
        // DrgAccessDraginfo still succeeds right after. At the second question the block counts as
        // freed already and the free fails.
        g_log->Add(DrgFreeDraginfo(i) ? "freed" : "free failed");
        g_log->Add(DrgAccessDraginfo(i) ? "usable" : "gone");
        return MRFROM2SHORT(DOR_NODROPOP, 0);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
  };
  ASSERT_TRUE(WinRegisterClass(hab_, "DndFreer", Freer::Proc, 0, 0));
  HWND freer = WinCreateWindow(HWND_DESKTOP, "DndFreer", "", WS_VISIBLE, 600, 0, 100, 100, 0, HWND_TOP, 3, 0, 0);
  Mouse(gui::MouseAction::kMove, 655, 55);  // queued: a second DM_DRAGOVER
  WinSetPointerPos(HWND_DESKTOP, 650, 50);  // where the drag starts
  // Queued before the call, because DrgDrag blocks until the drag ends and nothing after it in
  // this function could stop it.
  gui::InjectVirtualKey(VK_ESC);
  EXPECT_EQ(DrgDrag(source_, info, nullptr, 0, VK_ENDDRAG, nullptr), 0u);
  EXPECT_EQ(log_.events[0], "freed");
  EXPECT_EQ(log_.events[1], "usable");
  EXPECT_EQ(log_.Count("free failed"), 1);  // the second DM_DRAGOVER: freed already
  EXPECT_FALSE(DrgAccessDraginfo(info));
  // The target's free counts for the source as well: once the drag is over, the source's own free
  // is refused as a second one.
  EXPECT_FALSE(DrgFreeDraginfo(info));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_SOURCE_SAME_AS_TARGET);
  WinDestroyWindow(freer);
  ExpectNothingLeft();
}

TEST_F(DragDropTest, OneDragAtATime) {
  PDRAGINFO outer = DrgAllocDraginfo(1);
  PDRAGINFO inner = DrgAllocDraginfo(1);
  struct Nester {
    static MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
      // The guard lets the first question alone start a nested drag; later ones go straight to the
      // default procedure.
      if (msg == DM_DRAGOVER && g_log->Count("nested") == 0) {
        g_log->Add("nested");
        // The nested call takes the second block, so it is refused because of the running drag and
        // not because its block is in use. Its result replaces the initial 99, which shows that
        // the call was made.
        g_log->last_drop_target = DrgDrag(hwnd, g_log->target_info, nullptr, 0, VK_ENDDRAG, nullptr);
        // Read at once, since a later call in the outer drag could replace the error.
        g_log->target_free_error = WinGetLastError(0) & 0xFFFF;
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
  };
  ASSERT_TRUE(WinRegisterClass(hab_, "DndNester", Nester::Proc, 0, 0));
  HWND nester = WinCreateWindow(HWND_DESKTOP, "DndNester", "", WS_VISIBLE, 600, 0, 100, 100, 0, HWND_TOP, 3, 0, 0);
  log_.target_info = inner;
  WinSetPointerPos(HWND_DESKTOP, 650, 50);
  gui::InjectVirtualKey(VK_ESC);
  EXPECT_EQ(DrgDrag(source_, outer, nullptr, 0, VK_ENDDRAG, nullptr), 0u);
  EXPECT_EQ(log_.last_drop_target, 0u);
  EXPECT_EQ(log_.target_free_error, PMERR_DRAG_IN_PROGRESS);
  // A drag without a drop leaves its block with the caller, and the refused one never took its
  // block over, so both frees must succeed.
  EXPECT_TRUE(DrgFreeDraginfo(outer));
  EXPECT_TRUE(DrgFreeDraginfo(inner));
  WinDestroyWindow(nester);
  ExpectNothingLeft();
}

}  // namespace
