// Import Text (2000) and Export Text (2001): one procedure that edits the
// client's import and export options. The options live as long as the
// client process (they are not kept in the profile); the dialog works on a
// copy and writes it back on OK.
#include <algorithm>

#include "client/core/path_parts.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "foundation/directories.h"
#include "foundation/field_text.h"
#include "foundation/port_paths.h"

namespace olm {

namespace {

constexpr ULONG kStyleGroup = 657, kPlaceGroup = 658, kRevise = 648, kWithMemos = 649;
constexpr ULONG kFileName = 650, kFile = 651, kClipboard = 653, kFileLabel = 655;
constexpr ULONG kCsv = 645, kSummary = 646, kDetailed = 647;
// Used twice: as the ceiling for the entry field, and in place of the path limit when
// GetMaxPathLength gives no positive number.
constexpr size_t kFileNameLimit = 398;

// One pair of globals serves both dialogs, so just one Import or Export dialog can be open at a
// time; WM_INITDLG overwrites both.
ClientState* g_state = nullptr;
ImportExportOptions g_copy;

bool IsExport(const ImportExportOptions& o) { return o.words[kImportExportDirection] == kDirectionExport; }

}  // namespace

// Built with the defaults on the first call and handed out by reference, so that OK can assign to
// it and the next dialog starts from the last accepted options.
ImportExportOptions& ClientImportExportOptions() {
  static ImportExportOptions options = [] {
    ImportExportOptions o;
    InitImportExportOptions(&o);
    return o;
  }();
  return options;
}

void FillImportExportTitles(HWND dialog, const ImportExportOptions& options) {
  const bool exporting = IsExport(options);
  WinSetWindowText(dialog, exporting ? "Export Text" : "Import Text");
  SetDialogItemText(dialog, kPlaceGroup, exporting ? "Destination" : "Source");
  SetDialogItemText(dialog, kStyleGroup, exporting ? "Export Style" : "Import Style");
  // The direction decides which of the two boxes gets state 2 and which 0. FillImportExport and
  // ReadImportExport follow the same split, so each touches just the box that belongs to the
  // direction.
  SetControlState(dialog, exporting ? 0 : 2, kRevise);
  SetControlState(dialog, exporting ? 2 : 0, kWithMemos);
  const int pathLimit = GetMaxPathLength();
  // A path limit of 260 gives 260 and one of 1024 gives 398. Zero must be caught before the
  // minimum, else the field would be limited to no characters.
  SetDialogItemLimit(dialog, kFileName, std::min<size_t>(pathLimit > 0 ? pathLimit : kFileNameLimit, kFileNameLimit));
}

void FillImportExport(HWND dialog, const ImportExportOptions& options) {
  const uint16_t style = options.words[kImportExportStyle];
  SetChecked(dialog, kCsv, style == kStyleCsv);
  SetChecked(dialog, kDetailed, style == kStyleDetailed);
  SetChecked(dialog, kSummary, style == kStyleSummary);
  if (IsExport(options)) {
    SetChecked(dialog, kWithMemos, options.words[kImportExportWithMemos] != 0);
  } else {
    SetChecked(dialog, kRevise, options.words[kImportExportRevise] != 0);
  }
  const bool file = options.words[kImportExportPlace] == kPlaceFile;
  SetChecked(dialog, file ? kFile : kClipboard, true);
  SetDialogItemText(dialog, kFileName, std::string(FieldText(options.fileName)));
  MarkFileNameField(dialog, kFileName);
}

// Works from the buttons as they stand, not from the option words, so it must run after
// FillImportExport and again after a click that changes style or place. The memo box gets state 2
// just for a detailed export.
void EnableImportExportControls(HWND dialog, const ImportExportOptions& options) {
  const int fileState = IsChecked(dialog, kFile) ? 2 : 1;
  SetControlPairState(dialog, fileState, kFileName, kFileLabel);
  if (IsExport(options)) SetControlState(dialog, IsChecked(dialog, kDetailed) ? 2 : 1, kWithMemos);
}

// Overwrites just what the dialog shows. The direction word must already be set, since it picks
// the box to read, and the word of the other direction keeps its value. With no style button
// checked the former style stays.
void ReadImportExport(HWND dialog, int, ImportExportOptions* options, int* error) {
  *error = 0;
  SetFieldText(options->fileName, DialogItemText(dialog, kFileName, sizeof options->fileName - 1));
  if (IsChecked(dialog, kCsv)) options->words[kImportExportStyle] = kStyleCsv;
  if (IsChecked(dialog, kDetailed)) options->words[kImportExportStyle] = kStyleDetailed;
  if (IsChecked(dialog, kSummary)) options->words[kImportExportStyle] = kStyleSummary;
  if (IsExport(*options)) {
    options->words[kImportExportWithMemos] = IsChecked(dialog, kWithMemos) ? 1 : 0;
  } else {
    options->words[kImportExportRevise] = IsChecked(dialog, kRevise) ? 1 : 0;
  }
  options->words[kImportExportPlace] = IsChecked(dialog, kFile) ? kPlaceFile : kPlaceClipboard;
}

// "/home/a" becomes "/home/a/NOTES.TXT"; a directory that already ends in a slash gets no second
// one, and an empty one gives "/NOTES.TXT".
std::string DefaultImportExportFile(const std::string& directory) {
  std::string name = directory;
  if (name.empty() || name.back() != '/') name += '/';
  return name + "NOTES.TXT";
}

MRESULT ImportExportDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      g_copy = ClientImportExportOptions();
      // Without a state record the dialog works as Import.
      const bool exporting = g_state && g_state->entryMode == kDirectionExport;
      g_copy.words[kImportExportDirection] = exporting ? kDirectionExport : kDirectionImport;
      if (g_state) g_state->assistFieldId = exporting ? 2051 : 2050;
      // The file the user exchanges notes through lies in the user's own
      // home, not beside the programs.
      if (FieldText(g_copy.fileName).empty()) {
        std::string directory = HomeDirectoryPath();
        // The current directory is asked for only when the home directory is empty; if that call
        // fails too, the field stays blank.
        if (!directory.empty() || GetCurrentDirectory(&directory, static_cast<int>(sizeof g_copy.fileName)) == 0) {
          SetFieldText(g_copy.fileName, DefaultImportExportFile(directory));
        }
      }
      FillImportExportTitles(dialog, g_copy);
      FillImportExport(dialog, g_copy);
      EnableImportExportControls(dialog, g_copy);
      DialogFrameOptions options;
      OpenDialogFrame(dialog, g_state, options);
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if ((id == kCsv || id == kSummary || id == kDetailed || id == kFile || id == kClipboard) &&
          (code == BN_CLICKED || code == BN_DBLCLICKED)) {
        EnableImportExportControls(dialog, g_copy);
      }
      break;
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
        case 11: {
          int error = 0;
          ReadImportExport(dialog, 1, &g_copy, &error);
          ClientImportExportOptions() = g_copy;
          WinDismissDlg(dialog, 1);
          return nullptr;
        }
        // The edits are left behind in g_copy, which the next WM_INITDLG overwrites, so the stored
        // options stay as they were.
        case DID_CANCEL:
        case 12:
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
