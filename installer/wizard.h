// The installer's wizard: one dialog (template 1) whose pages are set up in
// turn (introduction, directory, start-up options), the reading of its
// values for the run, and the completion page shown after a run. Page
// texts are resources of type 1024: lines ended by a carriage return and a
// line feed, the whole ended by Ctrl+Z; "1.5M", "v.vv" and "o.oo" in them
// are replaced from the configuration.
#ifndef INSTALLER_WIZARD_H_
#define INSTALLER_WIZARD_H_

#include <string>
#include <vector>

#include "platform/gui/pm.h"

namespace olm {

// One page line with the configuration's texts put in: `spaceText` takes
// the place of "1.5M" (whatever its length), every "v.vv" becomes
// `newVersion` and every "o.oo" `oldestVersion`; the result is cut to 80.
std::string SubstitutePageLine(const std::string& line, const std::string& spaceText,
                               const std::string& newVersion, const std::string& oldestVersion);
// The lines of a page text.
std::vector<std::string> SplitPageText(const char* data, size_t size);

// Sets up the page `*counter` names in `dialog` and adds 1 to it.
int SetUpWizardPage(HWND dialog, int* counter);
int WizardPageCounter();

MRESULT DialogProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT CompleteDialogProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Proposes the source and target directories at start.
void SetDefaultTargetPath();
// Takes the target and the start-up choice from the dialog, or in
// unattended mode from the response values.
void ReadWizardValues(HWND dialog);

}  // namespace olm

#endif  // INSTALLER_WIZARD_H_
