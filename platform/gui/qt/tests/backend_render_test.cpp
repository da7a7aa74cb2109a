// The Qt backend end to end, headless: a frame with a menu and a dialog
// with every kind of control, painted by the layer into their surfaces'
// images, saved as PNG files and checked by sampling pixels; keys and
// clicks arriving as Qt events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/gui/core/backend.h"
#include "platform/gui/controls/button.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/controls/entry_field.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/controls/list_box.h"
#include "platform/gui/controls/static_control.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/qt/backend_qt.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/tests/gui_core_test_ids.h"
#include "platform/gui/core/window.h"

namespace {

constexpr ULONG kClientRed = 0xC00000;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    RECTL rc;
    HPS hps = WinBeginPaint(hwnd, 0, &rc);
    if (hps) {
      GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
      RECTL all;
      WinQueryWindowRect(hwnd, &all);
      WinFillRect(hps, &all, static_cast<LONG>(kClientRed));
      WinEndPaint(hps);
    }
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<std::string> g_keys;
MRESULT KeyClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & 0x0040)) {
    g_keys.push_back("char " + std::to_string(SHORT1FROMMP(mp2)) + " vk " + std::to_string(SHORT2FROMMP(mp2)) +
                     " fs " + std::to_string(SHORT1FROMMP(mp1) & 0x0033));
  }
  if (msg == WM_BUTTON1DOWN) {
    g_keys.push_back("click " + std::to_string(static_cast<SHORT>(SHORT1FROMMP(mp1))) + "," +
                     std::to_string(static_cast<SHORT>(SHORT2FROMMP(mp1))));
  }
  return ClientProc(hwnd, msg, mp1, mp2);
}

std::vector<std::pair<ULONG, ULONG>> g_user_states;  // fsState, fsStateOld

MRESULT EveryControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BN_PAINT) {
    auto* ub = static_cast<PUSERBUTTON>(mp2);
    g_user_states.emplace_back(ub->fsState, ub->fsStateOld);
    RECTL r;
    WinQueryWindowRect(ub->hwnd, &r);
    // A colour index, as the platform's owners paint: the space comes in
    // index mode with the default table.
    WinFillRect(ub->hps, &r, CLR_DARKGREEN);
    return MRFROMSHORT(TRUE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class BackendRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    ASSERT_NE(hmq_, 0u);
    ASSERT_TRUE(WinRegisterClass(hab_, "Render.Client", &ClientProc, CS_SIZEREDRAW, 0));
    ASSERT_TRUE(WinRegisterClass(hab_, "Render.KeyClient", &KeyClientProc, CS_SIZEREDRAW, 0));
    // GUI_RENDER_DIR keeps the images for a look (the directory must exist).
    if (const char* keep = std::getenv("GUI_RENDER_DIR"); keep && *keep) {
      dir_ = keep;
      keep_ = true;
    } else {
      char tmpl[] = "/tmp/gui_render_XXXXXX";
      dir_ = mkdtemp(tmpl);
    }
  }
  void TearDown() override {
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    if (!keep_) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Saves the top-level window's image as a PNG and reads it back.
  QImage Render(HWND top, const std::string& name) {
    gui::PumpUntilIdle();
    const std::string path = dir_ + "/" + name + ".png";
    bool saved = false;
    gui::WithWindowCanvas(top, [&](gui::Canvas* c) {
      if (c) saved = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
    });
    EXPECT_TRUE(saved) << path;
    QImage img(QString::fromStdString(path));
    EXPECT_FALSE(img.isNull());
    return img.convertToFormat(QImage::Format_RGB32);
  }

  // The pixel at a point of `hwnd` (its own coordinates) in the image of its
  // top-level window `top`.
  static ULONG Pixel(const QImage& img, HWND top, HWND hwnd, LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(hwnd, top, &p, 1);
    return img.pixel(p.x, img.height() - 1 - p.y) & 0xFFFFFF;
  }

  // Whether any pixel of the window's rectangle (inset) has another colour
  // than `background`: something was drawn there.
  static bool Drawn(const QImage& img, HWND top, HWND hwnd, ULONG background, LONG inset = 2) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    for (LONG y = r.yBottom + inset; y < r.yTop - inset; ++y) {
      for (LONG x = r.xLeft + inset; x < r.xRight - inset; ++x) {
        if (Pixel(img, top, hwnd, x, y) != background) return true;
      }
    }
    return false;
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  std::string dir_;
  bool keep_ = false;
};

TEST_F(BackendRenderTest, TheQtBackendIsTheProgramsBackend) {
  EXPECT_TRUE(gui::GetBackend().HasEventLoop());
  EXPECT_GT(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 0);
  EXPECT_GT(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME), 0);
}

TEST_F(BackendRenderTest, FrameWithMenuRendersItsControls) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Render.Client", "Render test", 0, 0, IDM_CORE_MAIN,
                                  &client);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 40, 40, 360, 240,
                              SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER));
  ASSERT_NE(gui::qt::SurfaceWidgetOf(frame), nullptr);
  EXPECT_TRUE(gui::qt::SurfaceWidgetOf(frame)->isVisible());
  const QImage img = Render(frame, "frame");
  ASSERT_EQ(img.width(), 360);
  ASSERT_EQ(img.height(), 240);
  // The client's own painting.
  EXPECT_EQ(Pixel(img, frame, client, 20, 20), kClientRed);
  // The title bar of the active frame, left of its centred text.
  const HWND title = WinWindowFromID(frame, FID_TITLEBAR);
  EXPECT_EQ(Pixel(img, frame, title, 3, 3), gui::SystemColorRgb(SYSCLR_ACTIVETITLE));
  EXPECT_TRUE(Drawn(img, frame, title, gui::SystemColorRgb(SYSCLR_ACTIVETITLE)));
  // The action bar: its background after the last item, and the items' text.
  const HWND menu = WinWindowFromID(frame, FID_MENU);
  SWP mp;
  WinQueryWindowPos(menu, &mp);
  EXPECT_EQ(Pixel(img, frame, menu, mp.cx - 5, mp.cy / 2), gui::SystemColorRgb(SYSCLR_MENU));
  RECTL item;
  ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(IDM_FILE, FALSE), &item));
  bool text = false;
  for (LONG x = item.xLeft; x < item.xRight && !text; ++x) {
    for (LONG y = item.yBottom; y < item.yTop && !text; ++y) {
      text = Pixel(img, frame, menu, x, y) != gui::SystemColorRgb(SYSCLR_MENU);
    }
  }
  EXPECT_TRUE(text);
  // The sizing border and the title buttons.
  EXPECT_EQ(Pixel(img, frame, frame, 2, 120), gui::SystemColorRgb(SYSCLR_ACTIVEBORDER));
  const HWND minmax = WinWindowFromID(frame, FID_MINMAX);
  EXPECT_EQ(Pixel(img, frame, minmax, 4, 4), gui::SystemColorRgb(SYSCLR_BUTTONMIDDLE));
  // The pull-down shows as a surface of its own below its item.
  WinSendMsg(menu, MM_STARTMENUMODE, MPFROM2SHORT(TRUE, FALSE), nullptr);
  gui::PumpUntilIdle();
  MENUITEM file{};
  WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_FILE, FALSE), &file);
  ASSERT_NE(gui::qt::SurfaceWidgetOf(file.hwndSubMenu), nullptr);
  EXPECT_TRUE(gui::qt::SurfaceWidgetOf(file.hwndSubMenu)->isVisible());
  const QImage pull = Render(file.hwndSubMenu, "pulldown");
  EXPECT_TRUE(Drawn(pull, file.hwndSubMenu, file.hwndSubMenu, gui::SystemColorRgb(SYSCLR_MENU)));
  WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
  gui::PumpUntilIdle();
  EXPECT_EQ(gui::qt::SurfaceWidgetOf(file.hwndSubMenu), nullptr);
  WinDestroyWindow(frame);
  EXPECT_EQ(gui::qt::SurfaceWidgetOf(frame), nullptr);
}

TEST_F(BackendRenderTest, DialogWithEveryControlRenders) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, &EveryControlProc, 0, IDD_EVERY_CONTROL, nullptr);
  ASSERT_NE(dlg, 0u);
  WinCheckButton(dlg, ID_CHECK_REMIND, 1);
  WinCheckButton(dlg, ID_RADIO_TWO, 1);
  HWND list = WinWindowFromID(dlg, ID_LIST_KIND);
  for (const char* t : {"Appointment", "Meeting", "Phone call"}) {
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(t));
  }
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, DID_CANCEL));
  const QImage img = Render(dlg, "dialog");
  const ULONG dialog_back = gui::SystemColorRgb(SYSCLR_DIALOGBACKGROUND);
  const ULONG field = gui::SystemColorRgb(SYSCLR_ENTRYFIELD);
  // The dialog's background between the controls.
  EXPECT_EQ(Pixel(img, dlg, dlg, 8, 8), dialog_back);
  // Entry field: its background right of the text, and the text itself.
  const HWND entry = WinWindowFromID(dlg, ID_ENTRY_NAME);
  SWP ep;
  WinQueryWindowPos(entry, &ep);
  EXPECT_EQ(Pixel(img, dlg, entry, ep.cx - 6, ep.cy / 2), field);
  EXPECT_TRUE(Drawn(img, dlg, entry, field, 3));
  // Static text, group box line, check box box, radio buttons, MLE text.
  EXPECT_TRUE(Drawn(img, dlg, WinWindowFromID(dlg, ID_STATIC_NAME), dialog_back, 0));
  const HWND group = WinWindowFromID(dlg, ID_GROUP_KIND);
  EXPECT_EQ(Pixel(img, dlg, group, 0, 4), gui::SystemColorRgb(SYSCLR_BUTTONDARK));
  const HWND check = WinWindowFromID(dlg, ID_CHECK_REMIND);
  SWP cp;
  WinQueryWindowPos(check, &cp);
  bool tick = false;
  const LONG by = (cp.cy - 12) / 2;
  for (LONG x = 3; x < 11; ++x) {
    for (LONG y = by + 2; y < by + 10; ++y) tick |= Pixel(img, dlg, check, x, y) != field;
  }
  EXPECT_TRUE(tick);
  EXPECT_TRUE(Drawn(img, dlg, WinWindowFromID(dlg, ID_RADIO_TWO), dialog_back, 0));
  const HWND mle = WinWindowFromID(dlg, ID_MLE_MEMO);
  EXPECT_TRUE(Drawn(img, dlg, mle, field, 4));
  // The list box's selected item is highlighted.
  const ULONG hilite = gui::SystemColorRgb(SYSCLR_HILITEBACKGROUND);
  SWP lp;
  WinQueryWindowPos(list, &lp);
  bool highlighted = false;
  for (LONG y = 2; y < lp.cy - 2 && !highlighted; ++y) highlighted = Pixel(img, dlg, list, lp.cx - 24, y) == hilite;
  EXPECT_TRUE(highlighted);
  // The owner-drawn button was painted by the dialog.
  const HWND user = WinWindowFromID(dlg, ID_USER_BUTTON);
  const HPS fresh = WinGetPS(HWND_DESKTOP);
  EXPECT_EQ(Pixel(img, dlg, user, 5, 5), static_cast<ULONG>(GpiQueryRGBColor(fresh, 0, CLR_DARKGREEN)));
  WinReleasePS(fresh);
  // Push buttons: the default one framed, both with their face colour.
  const HWND ok = WinWindowFromID(dlg, DID_OK);
  EXPECT_EQ(Pixel(img, dlg, ok, 0, 5), gui::SystemColorRgb(SYSCLR_BUTTONDEFAULT));
  EXPECT_EQ(Pixel(img, dlg, ok, 4, 4), gui::SystemColorRgb(SYSCLR_BUTTONMIDDLE));
  EXPECT_TRUE(Drawn(img, dlg, WinWindowFromID(dlg, DID_CANCEL), gui::SystemColorRgb(SYSCLR_BUTTONMIDDLE), 3));
  // The title bar shows the dialog's title.
  const HWND title = WinWindowFromID(dlg, FID_TITLEBAR);
  EXPECT_TRUE(Drawn(img, dlg, title, gui::SystemColorRgb(SYSCLR_ACTIVETITLE)));
  WinDestroyWindow(dlg);
}

// A static text control holds and paints its whole text, however long: a
// message box's report runs past 511 characters, where the text painted
// used to be cut, the last lines left blank.
TEST_F(BackendRenderTest, AStaticTextPaintsEveryLineOfALongText) {
  constexpr int kLines = 12;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "Line " + std::to_string(10 + i) + " " + std::string(45, 'x') + "\n";
  text.pop_back();
  ASSERT_GT(text.size(), 600u);
  ULONG fcf = FCF_TITLEBAR | FCF_DLGBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Render.Client", "Long text", 0, 0, 0, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 20, 20, 520, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER));
  const LONG line = gui::WindowTextMetrics(client).height;
  const LONG tall = (kLines + 2) * line;  // two lines to spare below the text
  HWND label = WinCreateWindow(client, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK,
                               4, 4, 480, tall, client, HWND_TOP, 1, nullptr, nullptr);
  ASSERT_NE(label, 0u);
  // The control keeps it whole.
  EXPECT_EQ(WinQueryWindowTextLength(label), static_cast<LONG>(text.size()));
  std::string held(text.size() + 1, '\0');
  WinQueryWindowText(label, static_cast<LONG>(held.size()), held.data());
  EXPECT_STREQ(held.c_str(), text.c_str());
  const QImage img = Render(frame, "long_text");
  const ULONG back = gui::SystemColorRgb(SYSCLR_DIALOGBACKGROUND);
  // Whether anything is drawn in the band of line `n` (0 the first, from
  // the top).
  auto inked = [&](int n) {
    for (LONG y = tall - (n + 1) * line; y < tall - n * line; ++y) {
      for (LONG x = 0; x < 300; ++x) {
        if (Pixel(img, frame, label, x, y) != back) return true;
      }
    }
    return false;
  };
  for (int n = 0; n < kLines; ++n) EXPECT_TRUE(inked(n)) << "line " << n;
  EXPECT_FALSE(inked(kLines + 1));
  WinDestroyWindow(frame);
}

TEST_F(BackendRenderTest, UserButtonsAskTheirOwnerToPaintWithTheirState) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, &EveryControlProc, 0, IDD_EVERY_CONTROL, nullptr);
  WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  gui::PumpUntilIdle();
  const HWND user = WinWindowFromID(dlg, ID_USER_BUTTON);
  g_user_states.clear();
  WinSendMsg(user, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
  gui::PumpUntilIdle();
  WinSendMsg(user, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
  gui::PumpUntilIdle();
  WinSendMsg(user, BM_SETHILITE, MPFROMSHORT(FALSE), nullptr);
  WinEnableWindow(user, FALSE);
  gui::PumpUntilIdle();
  ASSERT_EQ(g_user_states.size(), 3u);
  EXPECT_EQ(g_user_states[0].first, BDS_HILITED);
  EXPECT_EQ(g_user_states[1].first, BDS_HILITED | BDS_DEFAULT);
  EXPECT_EQ(g_user_states[1].second, BDS_HILITED);
  EXPECT_EQ(g_user_states[2].first, BDS_DEFAULT | BDS_DISABLED);
  WinDestroyWindow(dlg);
}

TEST_F(BackendRenderTest, QtKeysAndClicksArriveAsThePlatformsMessages) {
  ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Render.KeyClient", "Keys", 0, 0, 1, &client);
  ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 100, 100, 200, 150, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
  gui::PumpUntilIdle();
  QWidget* w = gui::qt::SurfaceWidgetOf(frame);
  ASSERT_NE(w, nullptr);
  g_keys.clear();
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(w, &a);
  QKeyEvent ctrl_s(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13)));
  QCoreApplication::sendEvent(w, &ctrl_s);
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &f5);
  QKeyEvent e_acute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
  QCoreApplication::sendEvent(w, &e_acute);
  // A click 10 pixels into the client from its lower-left corner.
  SWP cp;
  WinQueryWindowPos(client, &cp);
  POINTL p{10, 10};
  WinMapWindowPoints(client, frame, &p, 1);
  const QPointF local(p.x, 150 - 1 - p.y);
  QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  gui::PumpUntilIdle();
  // 'a'; Ctrl+S as the letter with KC_CTRL; F5 as a virtual key; é as its
  // code page 437 byte 0x82.
  EXPECT_EQ(g_keys, (std::vector<std::string>{"char 97 vk 0 fs 1", "char 115 vk 0 fs 17", "char 0 vk 36 fs 2",
                                              "char 130 vk 0 fs 1", "click 10,10"}));
  WinDestroyWindow(frame);
}

}  // namespace
