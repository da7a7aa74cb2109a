// The setup dialogs against a real back end (service, keeper, builder and
// zorvel as the service's reporter): each dialog is driven offscreen
// through the window layer, and what OK sends with SetContext (19) must
// reach the service's live record and the keeper's "OLMSERVE.INI"; Cancel
// and a refused OK send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "client/app/client_context.h"
#include "client/app/dialog_services_setup.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

class SetupDialogsTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    for (const char* program : {"olmserve", "olmkeep", "olmbuild", "zorvel"}) Install(program, program);
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(ConnectAsClient(), 0);
    ASSERT_EQ(RequestContextRecord(), 0);
    hab_ = GetAnchorBlock();
    hmq_ = WinCreateMsgQueue(hab_, 100);
    RegisterClientDialogServices();
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
  }
  void TearDown() override {
    gui::SetModalHook(nullptr);
    gui::PumpUntilIdle(1000);
    WinDestroyMsgQueue(hmq_);
    BackEndRig::TearDown();
  }

  // Runs the dialog; `drive` acts on it once it is up, then the command
  // `finish` (1 OK, 2 Cancel; 0: none) is posted.
  ULONG Run(ULONG id, const std::function<void(HWND)>& drive, ULONG finish) {
    gui::SetModalHook([&, finish](HWND d) {
      dialog_ = d;
      gui::PumpUntilIdle();
      drive(d);
      gui::PumpUntilIdle();
      if (finish) WinPostMsg(d, WM_COMMAND, MPFROMSHORT(finish), nullptr);
    });
    const ULONG result = RunClientDialog(0, id, &state_);
    gui::SetModalHook(nullptr);
    return result;
  }

  static void Type(HWND d, ULONG id, const std::string& text) {
    const HWND field = WinWindowFromID(d, id);
    WinSetFocus(HWND_DESKTOP, field);
    WinSetWindowText(field, "");
    for (char c : text) gui::InjectChar(static_cast<UCHAR>(c));
    gui::PumpUntilIdle();
  }
  static void Click(HWND d, ULONG id) {
    WinSendMsg(WinWindowFromID(d, id), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    gui::PumpUntilIdle();
  }
  static std::string Text(HWND d, ULONG id) {
    char buffer[200] = {};
    WinQueryDlgItemText(d, id, sizeof buffer, buffer);
    return buffer;
  }

  // The record in the keeper's file, once it satisfies `ok`.
  bool StoredContextSatisfies(const std::function<bool(const ContextRecord&)>& ok) {
    return PollUntil([&] {
      std::ifstream in(Db().path() + "/" + kContextFileName, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() != kContextRecordSize) return false;
      return ok(DecodeContextRecord(reinterpret_cast<const uint8_t*>(bytes.data())));
    });
  }
  // The service's live record (GetContext, 18), fetched into the copy.
  ContextRecord ServiceContext() {
    EXPECT_EQ(RequestContextRecord(), 0);
    return ClientContext();
  }
  int SetContextsReceived() {
    int n = 0;
    for (const auto& e : ServiceLog()) n += e.value == kSetContext && e.text == "Request ID: %d";
    return n;
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND dialog_ = 0;
  ClientState state_;
};

struct DialogCase {
  const char* name;
  ULONG id;
  std::function<void(HWND)> drive;
  std::function<bool(const ContextRecord&)> sent;
};

TEST_F(SetupDialogsTest, OkSendsTheEditedRecordToTheServiceAndTheKeeperStoresIt) {
  const std::vector<DialogCase> cases = {
      {"note options", 2603,
       [](HWND d) {
         Type(d, 481, "90");
         Click(d, 593);
       },
       [](const ContextRecord& c) { return c.purgeAge == 90u * 86400 && c.defaultPostType == 2; }},
      {"chime tones", 2701,
       [](HWND d) {
         Type(d, 479, "12");
         Type(d, 474, "T1800<CC");
         Click(d, 478);
       },
       [](const ContextRecord& c) {
         return c.chimeRepeatMinutes == 12 && FieldText(c.errorChime) == "T1800<CC" &&
                (c.flags & kContextNoChimeRepeat) != 0;
       }},
      {"analysis", 2700, [](HWND d) { Click(d, 437); },
       [](const ContextRecord& c) {
         return (c.dateFormat & 0x0008) && (c.timeDisplayFormat & 0x0068) == 0x0068;
       }},
      {"display format", 2600,
       [](HWND d) {
         Type(d, 491, "6:00");
         Type(d, 492, "7:00");
         Click(d, 39);
       },
       [](const ContextRecord& c) {
         return c.workdayStart == 21600 && c.workdayEnd == 25200 && c.timeDisplayUnit == 3 &&
                (c.flags & kContextParserUsesWorkday);
       }},
      {"desktop", 2702, [](HWND d) { Click(d, 694); },
       [](const ContextRecord& c) { return (c.flags2 & kContext2MenuStyle) != 0; }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.id, c.drive, 1), 1u);
    EXPECT_TRUE(c.sent(ClientContext())) << "the client's copy";
    EXPECT_TRUE(StoredContextSatisfies(c.sent)) << "the keeper's file";
    EXPECT_TRUE(c.sent(ServiceContext())) << "the service's record";
  }
  EXPECT_EQ(SetContextsReceived(), static_cast<int>(cases.size()));
}

TEST_F(SetupDialogsTest, CancelAndARefusedOkSendNothing) {
  const ContextRecord before = ClientContext();
  EXPECT_EQ(Run(2603, [](HWND d) { Type(d, 481, "3651"); }, 2), 0u);
  // A value out of range keeps the dialog open on OK; Cancel then ends it.
  const auto okRefused = [](ULONG field, const char* text) {
    return [=](HWND d) {
      Type(d, field, text);
      WinSendMsg(d, WM_COMMAND, MPFROMSHORT(1), nullptr);
      gui::PumpUntilIdle();
      EXPECT_TRUE(WinIsWindowVisible(d)) << field << " " << text;
    };
  };
  EXPECT_EQ(Run(2603, okRefused(481, "0"), 2), 0u);
  EXPECT_EQ(Run(2603, okRefused(481, "3651"), 2), 0u);
  EXPECT_EQ(Run(2701, okRefused(479, "61"), 2), 0u);
  EXPECT_EQ(Run(2600, okRefused(492, "flurbday"), 2), 0u);
  const ContextRecord after = ClientContext();
  EXPECT_EQ(after.purgeAge, before.purgeAge);
  EXPECT_EQ(after.chimeRepeatMinutes, before.chimeRepeatMinutes);
  // The service had a moment to log a stray SetContext: ask it something.
  EXPECT_EQ(ServiceContext().purgeAge, before.purgeAge);
  EXPECT_EQ(SetContextsReceived(), 0);
}

TEST_F(SetupDialogsTest, EachDialogRendersOffscreen) {
  for (ULONG id : {2603u, 2701u, 2700u, 2600u, 2702u}) {
    SCOPED_TRACE(id);
    Run(id,
        [&](HWND d) {
          const std::string path = Logs().path() + "/dialog-" + std::to_string(id) + ".png";
          bool ok = false;
          gui::WithWindowCanvas(d, [&](gui::Canvas* canvas) {
            if (canvas) ok = gui::qt::SaveCanvasPng(canvas, QString::fromStdString(path));
          });
          EXPECT_TRUE(ok);
          if (const char* keep = getenv("OLM_KEEP_PNG")) {
            std::ifstream src(path, std::ios::binary);
            std::ofstream(std::string(keep) + "/dialog-" + std::to_string(id) + ".png", std::ios::binary)
                << src.rdbuf();
          }
        },
        2);
  }
}

}  // namespace
}  // namespace olm
