// Ids of the installer's wizard dialog, its controls and its page texts,
// shared by the code and the resource file.
#ifndef INSTALLER_WIZARD_IDS_H_
#define INSTALLER_WIZARD_IDS_H_

#define ID_WIZARD_DIALOG 1

// The main window's icon (the frame's resource id) and the wait pointer
// used when the system has none.
#define ID_INSTALL_ICON 1
#define ID_WAIT_POINTER 2
#define ID_WIZARD_LABEL 32
#define ID_WIZARD_LINE1 61
#define ID_WIZARD_LINE_LAST 67
#define ID_WIZARD_OK 871
#define ID_WIZARD_CANCEL 872
#define ID_WIZARD_TARGET 882
#define ID_WIZARD_COMPLETION_PATH 889
#define ID_WIZARD_YES 891
#define ID_WIZARD_NO 892

#define RT_PAGE_TEXT 1024
#define ID_TEXT_INTRODUCTION 1
#define ID_TEXT_DIRECTORY 2
#define ID_TEXT_STARTUP 3
#define ID_TEXT_COMPLETE 4
#define ID_TEXT_COMPLETE_ICON 5
#define ID_TEXT_UPDATE_INTRODUCTION 201
#define ID_TEXT_UPDATE_DIRECTORY 202
#define ID_TEXT_UPDATE_COMPLETE 204

#endif  // INSTALLER_WIZARD_IDS_H_
