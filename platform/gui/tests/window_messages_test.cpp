// Windows and messages of the core: the order of messages at creation,
// showing, focus changes and destruction; sending and posting across
// threads; subclassing; timers; closing the main window.
#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

using gui_test::NameWindow;
using gui_test::Recorder;
using gui_test::RecordingProc;

// The base fixture's SetUp has to run first, because it provides the hab_ that the class
// registration needs.
class WindowMessagesTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Eight bytes of window words hold one pointer at offset 0, or two ULONGs at 0 and 4. The
    // window words test depends on exactly this size, including its failing write at offset 6.
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Rec", &RecordingProc, CS_SIZEREDRAW, 8));
  }

  // The new window goes to HWND_TOP, so a later sibling lies above an earlier one; the Z-order and
  // destruction tests count on that. The id is 0, so a test that looks a window up by id must set
  // one itself.
  HWND Make(HWND parent, const char* name, ULONG style = WS_VISIBLE, LONG cx = 50, LONG cy = 40, HWND owner = 0) {
    HWND h = WinCreateWindow(parent, "Test.Rec", name, style, 0, 0, cx, cy, owner, HWND_TOP, 0, nullptr, nullptr);
    EXPECT_NE(h, 0u);
    NameWindow(h, name);
    return h;
  }
};

// The recorder learns the name only after WinCreateWindow returns, so
// creation messages of a window are recorded through its parent's name map
// entry made up front.
MRESULT NamingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The name is set before the message is passed on, so that WM_CREATE itself is already recorded
  // as "new".
  if (msg == WM_CREATE) NameWindow(hwnd, "new");
  return RecordingProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowMessagesTest, CreateSendsCreateSizeThenShow) {
  // CS_MOVENOTIFY is what puts WM_MOVE into the sequence expected below.
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Naming", &NamingProc, CS_MOVENOTIFY, 0));
  HWND parent = Make(HWND_OBJECT, "parent", 0, 100, 100);
  Recorder::Get().Clear();
  HWND child = WinCreateWindow(parent, "Test.Naming", "", WS_VISIBLE, 5, 6, 30, 20, parent, HWND_TOP, 7, nullptr,
                               nullptr);
  ASSERT_NE(child, 0u);
  // WM_ADJUSTWINDOWPOS is in the filter but not in the expected list: creating a window at a given
  // place and size must not send it.
  EXPECT_EQ(Recorder::Get().Only({WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOW, WM_ADJUSTWINDOWPOS}),
            (std::vector<std::string>{"new:WM_CREATE", "new:WM_SIZE", "new:WM_MOVE", "new:WM_SHOW"}));
  EXPECT_EQ(WinQueryWindow(child, QW_PARENT), parent);
  EXPECT_EQ(WinQueryWindow(child, QW_OWNER), parent);
  EXPECT_EQ(WinWindowFromID(parent, 7), child);
  SWP pos;
  ASSERT_TRUE(WinQueryWindowPos(child, &pos));
  EXPECT_EQ(pos.x, 5);
  EXPECT_EQ(pos.y, 6);
  EXPECT_EQ(pos.cx, 30);
  EXPECT_EQ(pos.cy, 20);
}

MRESULT RefusingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // TRUE in answer to WM_CREATE refuses the creation, and WinCreateWindow then returns 0.
  if (msg == WM_CREATE) return MRFROMSHORT(TRUE);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowMessagesTest, CreateRefusedByTheProcedureFails) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Refuse", &RefusingProc, 0, 0));
  EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "Test.Refuse", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr), 0u);
  EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "No.Such.Class", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr), 0u);
  // The low 16 bits hold the error code and the high ones the severity, so the mask keeps a bare
  // severity from passing as an error.
  EXPECT_NE(WinGetLastError(hab_) & 0xFFFF, 0u);
}

TEST_F(WindowMessagesTest, StandardFrameShowAndActivateInPlatformOrder) {
  // The frame is created without WS_VISIBLE, so that sizing, showing and activating happen
  // together in the one WinSetWindowPos call being recorded.
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.Rec", "Title", 0, 0, 1000, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_NE(client, 0u);
  NameWindow(client, "client");
  NameWindow(frame, "frame");
  // Static, because a lambda converts to a plain window procedure only without captures and so
  // cannot reach an ordinary local. The lambda calls through this pointer, so it must be set
  // before a message reaches the frame.
  static PFNWP frame_proc = nullptr;
  frame_proc = WinSubclassWindow(frame, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
    // The frame has its own class and not the recording one, so its messages are added by hand
    // here; the client, of class Test.Rec, records its own.
    Recorder::Get().Add("frame:" + gui_test::MessageName(m));
    return frame_proc(h, m, a, b);
  });
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
  Recorder::Get().Clear();
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 10, 20, 300, 200,
                              SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE));
  // The position is adjusted before anything changes, then the frame is sized ahead of its client,
  // then shown, and activated last. WM_FOCUSCHANGE appears at the client first and then at the
  // frame, and the client gets WM_SETFOCUS after both activations.
  EXPECT_EQ(Recorder::Get().Only({WM_ADJUSTWINDOWPOS, WM_SIZE, WM_SHOW, WM_ACTIVATE, WM_FOCUSCHANGE, WM_SETFOCUS}),
            (std::vector<std::string>{"frame:WM_ADJUSTWINDOWPOS", "frame:WM_SIZE", "client:WM_SIZE",
                                      "frame:WM_SHOW", "client:WM_FOCUSCHANGE", "frame:WM_FOCUSCHANGE",
                                      "frame:WM_ACTIVATE", "client:WM_ACTIVATE", "client:WM_SETFOCUS"}));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
  WinDestroyWindow(frame);
}

TEST_F(WindowMessagesTest, FocusChangeLosesBeforeItGainsAndActivationFollowsTheTopLevel) {
  HWND top1 = Make(HWND_DESKTOP, "top1", WS_VISIBLE, 200, 100);
  HWND a = Make(top1, "a");
  HWND b = Make(top1, "b");
  HWND top2 = Make(HWND_DESKTOP, "top2", WS_VISIBLE, 200, 100);
  HWND c = Make(top2, "c");
  // The focus is placed on a before recording starts, so that the next change has a window to take
  // it from.
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
  Recorder::Get().Clear();
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b));
  // Both windows lie in top1, so no WM_ACTIVATE may appear. The loser's three messages are
  // complete before the gainer's first.
  EXPECT_EQ(Recorder::Get().Only({WM_FOCUSCHANGE, WM_SETFOCUS, WM_ACTIVATE}),
            (std::vector<std::string>{"a:WM_FOCUSCHANGE", "top1:WM_FOCUSCHANGE", "a:WM_SETFOCUS",
                                      "b:WM_FOCUSCHANGE", "top1:WM_FOCUSCHANGE", "b:WM_SETFOCUS"}));
  Recorder::Get().Clear();
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, c));
  // Between two top-level windows the activation is woven in: top1 hears WM_ACTIVATE after b has
  // lost the focus, and top2 hears it before c gets WM_SETFOCUS.
  EXPECT_EQ(Recorder::Get().Only({WM_FOCUSCHANGE, WM_SETFOCUS, WM_ACTIVATE}),
            (std::vector<std::string>{"b:WM_FOCUSCHANGE", "top1:WM_FOCUSCHANGE", "b:WM_SETFOCUS",
                                      "top1:WM_ACTIVATE", "c:WM_FOCUSCHANGE", "top2:WM_FOCUSCHANGE",
                                      "top2:WM_ACTIVATE", "c:WM_SETFOCUS"}));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top2);
  // Activating the first window again gives the focus back to where it was.
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, top1));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
  WinDestroyWindow(top1);
  WinDestroyWindow(top2);
}

TEST_F(WindowMessagesTest, DestroyGoesParentFirstAndTakesOwnedWindowsAndFocus) {
  HWND top = Make(HWND_DESKTOP, "top", WS_VISIBLE, 200, 100);
  HWND c1 = Make(top, "c1");
  HWND c2 = Make(top, "c2");
  HWND g = Make(c2, "g");
  // This window's parent is the desktop and only its owner, c1, lies inside top. It therefore goes
  // down through ownership, not as a descendant.
  HWND owned = Make(HWND_DESKTOP, "owned", WS_VISIBLE, 50, 50, c1);
  HWND other = Make(HWND_DESKTOP, "other", WS_VISIBLE, 50, 50);
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, g));
  Recorder::Get().Clear();
  ASSERT_TRUE(WinDestroyWindow(top));
  // The owned window goes first, although its owner c1 is the last to go. After that a parent
  // precedes its children, and c2, made later and so higher, is finished with its child g before
  // c1 begins.
  EXPECT_EQ(Recorder::Get().Only({WM_DESTROY}),
            (std::vector<std::string>{"owned:WM_DESTROY", "top:WM_DESTROY", "c2:WM_DESTROY", "g:WM_DESTROY",
                                      "c1:WM_DESTROY"}));
  for (HWND h : {top, c1, c2, g, owned}) EXPECT_FALSE(WinIsWindow(hab_, h));
  EXPECT_TRUE(WinIsWindow(hab_, other));
  EXPECT_NE(WinQueryFocus(HWND_DESKTOP), g);
  // A stale handle stays invalid: posting to it fails.
  EXPECT_FALSE(WinPostMsg(top, WM_USER, nullptr, nullptr));
  WinDestroyWindow(other);
}

TEST_F(WindowMessagesTest, ZOrderRelationsAndEnumeration) {
  HWND p = Make(HWND_OBJECT, "p", 0, 100, 100);
  HWND a = Make(p, "a");
  HWND b = Make(p, "b");
  HWND c = Make(p, "c");
  // Three windows made in turn at the top stand as c, b, a from top to bottom. QW_NEXT steps down
  // this order and QW_PREV steps up.
  EXPECT_EQ(WinQueryWindow(p, QW_TOP), c);
  EXPECT_EQ(WinQueryWindow(p, QW_BOTTOM), a);
  EXPECT_EQ(WinQueryWindow(c, QW_NEXT), b);
  EXPECT_EQ(WinQueryWindow(a, QW_PREV), b);
  // With SWP_ZORDER alone the zero position and size are ignored; a moves from the bottom to the
  // top, giving a, c, b.
  ASSERT_TRUE(WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  std::vector<HWND> order;
  HENUM e = WinBeginEnumWindows(p);
  for (HWND h; (h = WinGetNextWindow(e)) != 0;) order.push_back(h);
  WinEndEnumWindows(e);
  EXPECT_EQ(order, (std::vector<HWND>{a, c, b}));
  // A sibling in place of HWND_TOP means directly beneath that sibling: a, c, b becomes c, b, a.
  ASSERT_TRUE(WinSetWindowPos(a, b, 0, 0, 0, 0, SWP_ZORDER));
  EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
}

TEST_F(WindowMessagesTest, TopLevelWindowsAreEnumeratedWithTheirTitles) {
  // Both windows are created without WS_VISIBLE, so this also shows that the enumeration includes
  // hidden windows.
  HWND one = WinCreateWindow(HWND_DESKTOP, "Test.Rec", "First title", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr,
                             nullptr);
  HWND two = WinCreateWindow(HWND_DESKTOP, "Test.Rec", "Second", 0, 0, 0, 10, 10, 0, HWND_TOP, 2, nullptr, nullptr);
  std::vector<std::string> titles;
  HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
  for (HWND h; (h = WinGetNextWindow(e)) != 0;) {
    char t[64];
    WinQueryWindowText(h, sizeof(t), t);
    titles.push_back(t);
  }
  WinEndEnumWindows(e);
  // The titles are searched for, not compared as a whole list, because the desktop may have other
  // children.
  EXPECT_NE(std::find(titles.begin(), titles.end(), "First title"), titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Second"), titles.end());
  EXPECT_EQ(WinQueryWindowTextLength(one), 11);
  char small[6];
  // The count leaves out the terminating zero: a buffer of 6 takes 5 characters of the 11 and the
  // zero, which leaves "First".
  EXPECT_EQ(WinQueryWindowText(one, sizeof(small), small), 5);
  EXPECT_STREQ(small, "First");
  WinDestroyWindow(one);
  WinDestroyWindow(two);
}

TEST_F(WindowMessagesTest, WindowWordsAndPointersKeepTheirWidth) {
  HWND w = Make(HWND_OBJECT, "w", 0);
  int object = 0;
  ASSERT_TRUE(WinSetWindowPtr(w, 0, &object));
  EXPECT_EQ(WinQueryWindowPtr(w, 0), &object);
  // With 8-byte pointers this overwrites the upper half of the pointer stored at offset 0, so the
  // pointer has to be read back before this step.
  ASSERT_TRUE(WinSetWindowULong(w, 4, 0x12345678));
  EXPECT_EQ(WinQueryWindowULong(w, 4), 0x12345678u);
  // Offset 6 is the second half of the ULONG at 4. In little-endian order the bytes from 4 on are
  // 78 56 34 12, so the USHORT at 6 reads 0x1234.
  EXPECT_EQ(WinQueryWindowUShort(w, 6), 0x1234);
  EXPECT_FALSE(WinSetWindowULong(w, 6, 1));  // past the 8 bytes of the class
  // QWS_ID addresses the window's own id, outside the 8 class bytes. The lookup at the end shows
  // that WinWindowFromID goes by the changed id.
  WinSetWindowUShort(w, QWS_ID, 77);
  EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 77);
  EXPECT_EQ(WinWindowFromID(WinQueryObjectWindow(HWND_DESKTOP), 77), w);
}

std::vector<std::string> g_chain;
// A window procedure carries no state of its own, so the procedure that each subclass calls next
// is kept in a global. It must be set before the window receives its next message.
PFNWP g_prev_a = nullptr;
PFNWP g_prev_b = nullptr;

MRESULT BaseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) {
    g_chain.push_back("base");
    // Multiplying here while ProcB adds 1 makes the result depend on the order of the calls, not
    // just on which procedures ran.
    return MRFROMLONG(LONGFROMMP(mp1) * 10);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT ProcA(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) g_chain.push_back("A");
  return g_prev_a(hwnd, msg, mp1, mp2);
}

MRESULT ProcB(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) {
    g_chain.push_back("B");
    return g_prev_b(hwnd, msg, MPFROMLONG(LONGFROMMP(mp1) + 1), mp2);
  }
  return g_prev_b(hwnd, msg, mp1, mp2);
}

TEST_F(WindowMessagesTest, SubclassingChainsReturnThePreviousProcedure) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Base", &BaseProc, 0, 0));
  HWND w = WinCreateWindow(HWND_OBJECT, "Test.Base", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
  g_chain.clear();
  g_prev_a = WinSubclassWindow(w, &ProcA);
  EXPECT_EQ(g_prev_a, &BaseProc);
  g_prev_b = WinSubclassWindow(w, &ProcB);
  EXPECT_EQ(g_prev_b, &ProcA);
  // B runs first and turns 4 into 5, A passes it on unchanged, and the base returns 5 x 10 = 50.
  // Had the 1 been added after the multiplication, the result would be 41.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(w, WM_USER, MPFROMLONG(4), nullptr)), 50u);
  EXPECT_EQ(g_chain, (std::vector<std::string>{"B", "A", "base"}));
  EXPECT_EQ(WinQueryWindowPtr(w, QWP_PFNWP), reinterpret_cast<PVOID>(&ProcB));
  // Taking B out restores the chain below it.
  EXPECT_EQ(WinSubclassWindow(w, &ProcA), &ProcB);
  g_chain.clear();
  // g_prev_a still points to BaseProc, so putting A back on the window is enough to rebuild the
  // lower chain. Without B's addition the result is 4 x 10 = 40.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(w, WM_USER, MPFROMLONG(4), nullptr)), 40u);
  EXPECT_EQ(g_chain, (std::vector<std::string>{"A", "base"}));
  WinDestroyWindow(w);
}

// ---- threads ----

std::atomic<std::thread::id> g_proc_thread;
// Not atomic, because the main thread sets it before it starts the worker, and starting a thread
// makes earlier writes visible to it.
HWND g_main_window = 0;

MRESULT WorkerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) {
    g_proc_thread = std::this_thread::get_id();
    return MRFROMLONG(LONGFROMMP(mp1) + 1);
  }
  // Handling this message needs the main thread to serve a send while it is itself blocked in
  // WinSendMsg. If a waiting sender took no incoming sends, the two threads would wait for each
  // other forever.
  if (msg == WM_USER + 1) {
    // Sends back to the main thread while the main thread waits on us.
    const ULONG r = LONGFROMMR(WinSendMsg(g_main_window, WM_USER + 2, nullptr, nullptr));
    return MRFROMLONG(r + 1);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 2) return MRFROMLONG(7);
  // The number recorded is the offset from WM_USER + 100, so WM_USER + 100 gives "0" and WM_USER +
  // 249 gives "149". WM_USER + 2, answered above, lies outside the range.
  if (msg >= WM_USER + 100 && msg < WM_USER + 300) {
    Recorder::Get().Add(std::to_string(msg - WM_USER - 100));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowMessagesTest, SendAcrossThreadsBlocksUntilHandledOnTheWindowThread) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Worker", &WorkerProc, 0, 0));
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Main", &MainProc, 0, 0));
  g_main_window = WinCreateWindow(HWND_OBJECT, "Test.Main", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
  std::mutex mu;
  std::condition_variable cv;
  HWND worker_window = 0;
  std::thread::id worker_id;
  std::thread worker([&] {
    HAB hab = WinInitialize(0);
    // A window belongs to the thread that creates it and gets its messages through that thread's
    // queue, so the queue must exist before the window.
    HMQ hmq = WinCreateMsgQueue(hab, 50);
    HWND w = WinCreateWindow(HWND_OBJECT, "Test.Worker", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 2, nullptr, nullptr);
    {
      // The handle and the thread id are stored under one lock, so once the main thread sees the
      // handle, the id is valid too.
      std::lock_guard<std::mutex> lk(mu);
      worker_window = w;
      worker_id = std::this_thread::get_id();
    }
    cv.notify_all();
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  {
    std::unique_lock<std::mutex> lk(mu);
    // The predicate covers a notification sent before the wait began as well as a spurious wakeup.
    cv.wait(lk, [&] { return worker_window != 0; });
  }
  EXPECT_EQ(LONGFROMMR(WinSendMsg(worker_window, WM_USER, MPFROMLONG(41), nullptr)), 42u);
  EXPECT_EQ(g_proc_thread.load(), worker_id);
  // The worker asks the main window, gets 7 and returns 7 + 1 = 8, so the answer proves that the
  // nested send made the round trip.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(worker_window, WM_USER + 1, nullptr, nullptr)), 8u);
  // WM_QUIT makes the worker's WinGetMsg return FALSE, which ends its loop; without it the join
  // below would not return.
  ASSERT_TRUE(WinPostMsg(worker_window, WM_QUIT, nullptr, nullptr));
  worker.join();
  // The worker's queue and window are gone: a send answers 0 at once.
  EXPECT_EQ(WinSendMsg(worker_window, WM_USER, MPFROMLONG(1), nullptr), nullptr);
  WinDestroyWindow(g_main_window);
}

TEST_F(WindowMessagesTest, PostsFromAWorkerThreadArriveInOrderAndWakeTheLoop) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Main", &MainProc, 0, 0));
  g_main_window = WinCreateWindow(HWND_OBJECT, "Test.Main", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
  // The worker has no message queue of its own: posting needs none.
  std::thread worker([&] {
    // The worker may post faster than the loop reads, so the queue must be able to hold a large
    // backlog. A lost post would show up in the count below.
    for (ULONG i = 0; i < 150; ++i) WinPostMsg(g_main_window, WM_USER + 100 + i, nullptr, nullptr);
    // Posted last, so the loop ends only after the 150 numbered messages. WinGetMsg returns FALSE
    // for it, which is why it is not counted in n.
    WinPostMsg(g_main_window, WM_QUIT, nullptr, nullptr);
  });
  QMSG q;
  int n = 0;
  while (WinGetMsg(hab_, &q, 0, 0, 0)) {
    WinDispatchMsg(hab_, &q);
    ++n;
  }
  worker.join();
  EXPECT_EQ(n, 150);
  const auto lines = Recorder::Get().Lines();
  ASSERT_EQ(lines.size(), 150u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], std::to_string(i));
  WinDestroyWindow(g_main_window);
}

TEST_F(WindowMessagesTest, TimersFollowTheMessageClockWithoutPilingUp) {
  HWND w = Make(HWND_OBJECT, "w", 0);
  // With a manual clock the test decides when time passes, so it neither sleeps nor depends on the
  // speed of the machine.
  gui::SetManualMessageClock(1000);
  ASSERT_EQ(WinStartTimer(hab_, w, 5, 100), 5u);
  gui::PumpUntilIdle();
  EXPECT_TRUE(Recorder::Get().Only({WM_TIMER}).empty());
  // The clock moves from 1000 to 1100, exactly one interval, so a timer is due at its interval and
  // not just after it.
  gui::AdvanceMessageClock(100);
  gui::PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Only({WM_TIMER}).size(), 1u);
  gui::AdvanceMessageClock(350);  // three intervals missed: one WM_TIMER
  gui::PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Only({WM_TIMER}).size(), 2u);
  ASSERT_TRUE(WinStopTimer(hab_, w, 5));
  // Ten more intervals pass, and the count must stay at 2 because the timer is stopped.
  gui::AdvanceMessageClock(1000);
  gui::PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Only({WM_TIMER}).size(), 2u);
  EXPECT_FALSE(WinStopTimer(hab_, w, 5));
}

TEST_F(WindowMessagesTest, ClosingTheMainWindowSavesTheApplicationAndEndsTheLoop) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "Test.Rec", "Main", 0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  NameWindow(client, "client");
  Recorder::Get().Clear();
  ASSERT_TRUE(WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE)));
  QMSG q;
  // Limits the loop to fewer than 1000 dispatches, so that a WM_QUIT that does not come fails the
  // test instead of hanging it.
  int guard = 0;
  while (WinGetMsg(hab_, &q, 0, 0, 0) && ++guard < 1000) WinDispatchMsg(hab_, &q);
  // WinGetMsg fills in q even when it returns FALSE, so q shows whether WM_QUIT ended the loop or
  // the guard did.
  EXPECT_EQ(q.msg, WM_QUIT);
  // The close command is posted to the frame, yet it is the client that hears WM_CLOSE, and after
  // it WM_SAVEAPPLICATION.
  EXPECT_EQ(Recorder::Get().Only({WM_CLOSE, WM_SAVEAPPLICATION}),
            (std::vector<std::string>{"client:WM_CLOSE", "client:WM_SAVEAPPLICATION"}));
  WinDestroyWindow(frame);
}

TEST_F(WindowMessagesTest, PeekWithFiltersAndQueueMessages) {
  HWND a = Make(HWND_OBJECT, "a", 0);
  HWND b = Make(HWND_OBJECT, "b", 0);
  WinPostMsg(a, WM_USER + 1, nullptr, nullptr);
  WinPostMsg(b, WM_USER + 2, nullptr, nullptr);
  WinPostQueueMsg(hmq_, WM_USER + 3, nullptr, nullptr);
  QMSG q;
  // The window filter passes over the message for a, although that one was posted first.
  ASSERT_TRUE(WinPeekMsg(hab_, &q, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.msg, WM_USER + 2u);
  // PM_NOREMOVE leaves the message queued, to be fetched again below. It was posted to the queue
  // and not to a window, hence the window handle of 0.
  ASSERT_TRUE(WinPeekMsg(hab_, &q, 0, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(q.hwnd, 0u);
  ASSERT_TRUE(WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.msg, WM_USER + 1u);
  ASSERT_TRUE(WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.msg, WM_USER + 3u);
  // The range keeps the check to the messages posted here; an unrelated one in the queue does not
  // affect it.
  EXPECT_FALSE(WinPeekMsg(hab_, &q, 0, WM_USER, WM_USER + 10, PM_REMOVE));
}

}  // namespace

namespace {

int g_moves = 0;
MRESULT MoveNotifyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_MOVE) ++g_moves;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The client keeps its place within the frame when the frame moves, so its own position does not
// change; CS_MOVENOTIFY is what brings it WM_MOVE all the same.
TEST_F(WindowMessagesTest, MoveNotificationReachesClientsWhenTheirFrameMoves) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.MoveNotify", &MoveNotifyProc, CS_MOVENOTIFY, 0));
  ULONG fcf = FCF_TITLEBAR | FCF_BORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Test.MoveNotify", "Clock", 0, 0, 1041, &client);
  WinSetWindowPos(frame, 0, 0, 0, 100, 30, SWP_SIZE);
  // Reset after the sizing, so that messages from creation and layout do not count towards the one
  // move under test.
  g_moves = 0;
  WinSetWindowPos(frame, 0, 50, 60, 0, 0, SWP_MOVE);
  EXPECT_EQ(g_moves, 1);
  WinSetWindowPos(frame, 0, 50, 60, 0, 0, SWP_MOVE);  // no change, no message
  EXPECT_EQ(g_moves, 1);
  WinDestroyWindow(frame);
}

}  // namespace
