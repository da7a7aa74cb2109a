// Files dragged from another program onto a surface arrive as Qt drag
// events and reach the window under the pointer as a drop of drag items.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gui/services/drag.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/qt/backend_qt.h"
#include "platform/gui/qt/drag_qt.h"
#include "platform/gui/core/window.h"

namespace {

// Feeds hand-made Qt drag events to the widget behind a window and watches what its window
// procedure is asked. An enter event becomes DM_DRAGOVER, whose answer decides whether Qt sees the
// event accepted; a drop becomes DM_DROP, where DropProc notes the file's path and frees the drag
// structures. A PNG is tried first and refused, then a text file is taken. These globals carry the
// results back to the test.
std::string g_dropped;
int g_dragovers = 0;

std::string Str(HSTR h) {
  char buf[300];
  DrgQueryStrName(h, sizeof(buf), buf);
  return buf;
}

MRESULT DropProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == DM_DRAGOVER) {
    ++g_dragovers;
    PDRAGITEM item = DrgQueryDragitemPtr(static_cast<PDRAGINFO>(mp1), 0);
    // Decides by the item's type alone: text may be dropped as a copy, and anything else is
    // refused.
    return DrgVerifyType(item, DRT_TEXT) ? MRFROM2SHORT(DOR_DROP, DO_COPY) : MRFROM2SHORT(DOR_NEVERDROP, 0);
  }
  if (msg == DM_DROP) {
    auto* info = static_cast<PDRAGINFO>(mp1);
    PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
    // The names are read before their handles are deleted. They are joined without a separator, so
    // the container name has to end in a slash for the path to match.
    g_dropped = Str(item->hstrContainerName) + Str(item->hstrSourceName);
    // The strings go first, since their handles are found through info. The test expects no live
    // drag info afterwards.
    DrgDeleteDraginfoStrHandles(info);
    DrgFreeDraginfo(info);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(DragQtTest, FilesFromAnotherProgramAreDroppedOnTheWindowUnderThePointer) {
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 100);
  ASSERT_TRUE(WinRegisterClass(hab, "QtDropTarget", DropProc, 0, 0));
  const HWND w = WinCreateWindow(HWND_DESKTOP, "QtDropTarget", "", WS_VISIBLE, 40, 40, 200, 150, 0, HWND_TOP, 1, 0, 0);
  gui::PumpUntilIdle();
  QWidget* surface = gui::qt::SurfaceWidgetOf(w);
  ASSERT_NE(surface, nullptr);

  char tmpl[] = "/tmp/guidnd-qtdrag-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::ofstream(dir + "/memo.txt") << "dropped text\n";
  std::ofstream(dir + "/image.png") << "\x89PNG\r\n\x1a\n";

  QMimeData text_mime;
  text_mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/memo.txt"))});
  const std::vector<gui::ExternalDragFile> files = gui::qt::FilesOfDrag(&text_mime);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].text);
  QMimeData png_mime;
  png_mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/image.png")), QUrl("https://example.org/x")});
  ASSERT_EQ(gui::qt::FilesOfDrag(&png_mime).size(), 1u);  // only local files
  EXPECT_FALSE(gui::qt::FilesOfDrag(&png_mime)[0].text);

  // Relative to the widget, and well inside the 200 x 150 window.
  const QPoint at(50, 40);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &png_mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface, &enter);
  EXPECT_FALSE(enter.isAccepted());  // the window takes text only
  // Ends the refused drag before the next one enters.
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(surface, &leave);

  QDragEnterEvent enter2(at, Qt::CopyAction | Qt::MoveAction, &text_mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface, &enter2);
  EXPECT_TRUE(enter2.isAccepted());
  EXPECT_EQ(enter2.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &text_mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(g_dropped, dir + "/memo.txt");
  // At least one from each enter event, the refused one included.
  EXPECT_GE(g_dragovers, 2);
  EXPECT_EQ(gui::LiveDragInfoCount(), 0u);

  std::filesystem::remove_all(dir);
  WinDestroyWindow(w);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

}  // namespace
