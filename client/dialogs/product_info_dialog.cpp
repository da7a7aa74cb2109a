// Product Information (2900): the product's title, version and icon.
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/pointer_cache.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/window_relations.h"
#include "platform/system/code_page.h"

namespace olm {

namespace {

constexpr ULONG kTitle = 911, kNotice = 913, kIcon = 1058;
constexpr ULONG kMainIcon = 1000;
constexpr int32_t kNoticeCp850 = 5092, kNoticeOther = 5091;

ClientState* g_state = nullptr;

}  // namespace

// Only code page 850 selects string 5092; any other, 437 for instance, gets 5091.
int32_t ProductNoticeStringId(int codePage) { return codePage == 850 ? kNoticeCp850 : kNoticeOther; }

MRESULT ProductInfoDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      // The creation parameter may be null; strings are then loaded with anchor block 0.
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      const HAB hab = g_state ? g_state->anchorBlock : 0;
      SetDialogItemText(dialog, kNotice, LoadStringById(hab, ProductNoticeStringId(sys::DisplayCodePage())));
      SetDialogItemText(dialog, kTitle, "Zorvel Time and Information Organizer");
      if (HWND icon = WinWindowFromID(dialog, kIcon)) {
        const HPOINTER mainIcon = LoadPointerCached(kMainIcon);
        // A zero handle leaves the icon as the template made it.
        if (mainIcon != 0) {
          const HPOINTER before = static_cast<HPOINTER>(
              LONGFROMMR(WinSendMsg(icon, SM_SETHANDLE, MPFROMLONG(mainIcon), nullptr)));
          // SM_SETHANDLE returns the pointer it replaced, which is freed here. The comparison
          // matters because the cached pointer, if it was already set, would otherwise be
          // destroyed while still on show.
          if (before != 0 && before != mainIcon) WinDestroyPointer(before);
        }
      }
      if (HWND client = GetClientWindow()) PositionWindowNear(dialog, client, 500, 500);
      OpenDialogFrame(dialog, g_state);
      // FALSE tells Presentation Manager that the focus was not moved here, so its default choice
      // stands.
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
        case DID_CANCEL:
        case 11:
        case 12:
          // All four commands dismiss with 1, so the result does not tell the caller OK from
          // Cancel.
          WinDismissDlg(dialog, 1);
          return nullptr;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
