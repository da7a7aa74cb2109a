// Tests of drags from other programs as the layer's windows see them: one
// item per file with its directory and name, the answers of the window
// under the pointer, the drop, and the block freed after a leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/services/drag.h"
#include "platform/gui/services/drag_external.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

using gui_test::GuiTest;

// Window procedures are plain functions with no pointer to the fixture, so what they see goes into
// this global. SetUp resets it because it outlives a single test.
struct Log {
  std::vector<std::string> events;
  std::vector<std::string> items;  // "type|rmf|container|source|target|ops" of each item at the drop
  USHORT answer = DOR_DROP;
  USHORT operation = 0;
  // The block as it came with DM_DROP. The target keeps it after the message, so the test has to
  // delete its strings and free it.
  PDRAGINFO dropped = nullptr;
} g_log;

std::string Str(HSTR h) {
  char buf[300];
  DrgQueryStrName(h, sizeof(buf), buf);
  return buf;
}

MRESULT TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* info = static_cast<PDRAGINFO>(mp1);
  switch (msg) {
    case DM_DRAGOVER: {
      g_log.events.push_back("dragover");
      g_log.operation = info->usOperation;
      PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
      if (!DrgVerifyRMF(item, DRM_OS2FILE, DRF_TEXT)) return MRFROM2SHORT(DOR_NEVERDROP, 0);
      return MRFROM2SHORT(g_log.answer, DO_COPY);
    }
    case DM_DRAGLEAVE:
      g_log.events.push_back("dragleave");
      return 0;
    case DM_DROP: {
      g_log.events.push_back("drop");
      g_log.dropped = info;
      for (ULONG i = 0; i < DrgQueryDragitemCount(info); ++i) {
        PDRAGITEM d = DrgQueryDragitemPtr(info, i);
        // Seven fields are joined, the last being hwndItem as a number. "3|0" at the end means
        // copyable plus moveable, and no source window to talk to.
        g_log.items.push_back(Str(d->hstrType) + "|" + Str(d->hstrRMF) + "|" + Str(d->hstrContainerName) + "|" +
                              Str(d->hstrSourceName) + "|" + Str(d->hstrTargetName) + "|" +
                              std::to_string(d->fsSupportedOps) + "|" + std::to_string(d->hwndItem));
      }
      return 0;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

class ExternalDragTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_log = Log();
    ASSERT_TRUE(WinRegisterClass(hab_, "ExtTarget", TargetProc, 0, 0));
    // Covers 100 to 299 on both axes, so the points at 150 to 170 lie inside it and 500,500 lies
    // outside.
    target_ = WinCreateWindow(HWND_DESKTOP, "ExtTarget", "", WS_VISIBLE, 100, 100, 200, 200, 0, HWND_TOP, 1, 0, 0);
    ASSERT_NE(target_, 0u);
    // Taken once the window exists, so the later comparisons count what the drag itself allocated.
    infos_ = gui::LiveDragInfoCount();
    strings_ = gui::LiveStringHandleCount();
  }
  void TearDown() override {
    WinDestroyWindow(target_);
    GuiTest::TearDown();
  }
  HWND target_ = 0;
  size_t infos_ = 0, strings_ = 0;
};

const std::vector<gui::ExternalDragFile> kFiles = {{"/home/u/notes/todo.txt", true}, {"/home/u/pic.png", false}};

TEST_F(ExternalDragTest, FilesDroppedFromAnotherProgram) {
  // The low half of the result is the window's answer, the high half the operation it chose.
  EXPECT_EQ(LOUSHORT(gui::ExternalDragOver(kFiles, DO_COPYABLE | DO_MOVEABLE, POINTL{150, 150}, DO_DEFAULT)), DOR_DROP);
  EXPECT_EQ(HIUSHORT(gui::ExternalDragOver(kFiles, DO_COPYABLE | DO_MOVEABLE, POINTL{160, 150}, DO_COPY)), DO_COPY);
  EXPECT_EQ(g_log.operation, DO_COPY);
  EXPECT_EQ(gui::IncomingDrop(POINTL{160, 150}, DO_COPY), target_);
  // The drop comes at the point and with the operation of the last question, and the target is not
  // asked a third time.
  EXPECT_EQ((std::vector<std::string>{"dragover", "dragover", "drop"}), g_log.events);
  ASSERT_EQ(g_log.items.size(), 2u);
  EXPECT_EQ(g_log.items[0], "Plain Text|<DRM_OS2FILE,DRF_TEXT>|/home/u/notes/|todo.txt|todo.txt|3|0");
  EXPECT_EQ(g_log.items[1], "Unknown|<DRM_OS2FILE,DRF_UNKNOWN>|/home/u/|pic.png|pic.png|3|0");
  // The drop point is in desktop coordinates: relative to the window, which begins at 100, it
  // would be 60.
  EXPECT_EQ(g_log.dropped->xDrop, 160);
  EXPECT_EQ(g_log.dropped->hwndSource, 0u);
  // The target has the block now; it ends the conversation as usual.
  EXPECT_TRUE(DrgAccessDraginfo(g_log.dropped));
  // The strings go first, because their handles are read from the items and a freed block no
  // longer gives those out.
  EXPECT_TRUE(DrgDeleteDraginfoStrHandles(g_log.dropped));
  EXPECT_TRUE(DrgFreeDraginfo(g_log.dropped));
  EXPECT_EQ(gui::LiveDragInfoCount(), infos_);
  EXPECT_EQ(gui::LiveStringHandleCount(), strings_);
}

TEST_F(ExternalDragTest, LeavingOrARefusalDropsNothingAndFreesTheBlock) {
  gui::ExternalDragOver(kFiles, DO_COPYABLE, POINTL{150, 150}, DO_DEFAULT);
  gui::ExternalDragOver(kFiles, DO_COPYABLE, POINTL{500, 500}, DO_DEFAULT);  // off the window
  EXPECT_EQ((std::vector<std::string>{"dragover", "dragleave"}), g_log.events);
  gui::IncomingDragLeave();
  EXPECT_EQ(gui::LiveDragInfoCount(), infos_);
  EXPECT_EQ(gui::LiveStringHandleCount(), strings_);

  g_log.events.clear();
  g_log.answer = DOR_NODROPOP;
  gui::ExternalDragOver(kFiles, DO_COPYABLE, POINTL{150, 150}, DO_MOVE);
  // The last answer was DOR_NODROPOP, so the drop returns no window and the target gets a leave in
  // place of DM_DROP.
  EXPECT_EQ(gui::IncomingDrop(POINTL{150, 150}, DO_MOVE), 0u);
  EXPECT_EQ((std::vector<std::string>{"dragover", "dragleave"}), g_log.events);
  EXPECT_EQ(gui::LiveDragInfoCount(), infos_);

  // Files that are not text: the window never takes them and is not asked
  // again while the pointer stays in it.
  g_log.events.clear();
  const std::vector<gui::ExternalDragFile> pictures = {{"/tmp/a.png", false}};
  EXPECT_EQ(LOUSHORT(gui::ExternalDragOver(pictures, DO_COPYABLE, POINTL{150, 150}, DO_DEFAULT)), DOR_NEVERDROP);
  // Still inside the same window, so DOR_NEVERDROP comes back without a second DM_DRAGOVER; the
  // event list below holds just one.
  EXPECT_EQ(LOUSHORT(gui::ExternalDragOver(pictures, DO_COPYABLE, POINTL{170, 150}, DO_DEFAULT)), DOR_NEVERDROP);
  EXPECT_EQ(gui::IncomingDrop(POINTL{170, 150}, DO_DEFAULT), 0u);
  EXPECT_EQ((std::vector<std::string>{"dragover", "dragleave"}), g_log.events);
  EXPECT_EQ(gui::LiveDragInfoCount(), infos_);
  EXPECT_EQ(gui::LiveStringHandleCount(), strings_);
  // Nothing is dragged: nothing is asked.
  EXPECT_EQ(LOUSHORT(gui::ExternalDragOver({}, DO_COPYABLE, POINTL{150, 150}, DO_DEFAULT)), DOR_NEVERDROP);
  EXPECT_EQ(gui::IncomingDrop(POINTL{150, 150}, DO_DEFAULT), 0u);
}

}  // namespace
