// Ids shared by the window core's tests and their resource file.
#ifndef PLATFORM_GUI_TESTS_GUI_CORE_TEST_IDS_H_
#define PLATFORM_GUI_TESTS_GUI_CORE_TEST_IDS_H_

#define IDD_EVERY_CONTROL 5000
#define IDM_CORE_MAIN 5001
// Shares 5001 with IDM_CORE_MAIN without a clash, since menus and accelerator tables are loaded by
// separate calls.
#define IDA_CORE_MAIN 5001
#define IDM_CORE_POPUP 5004
#define IDS_CORE_GREETING 5003
#define IDD_SMALL 5005

#define ID_STATIC_NAME 5101
#define ID_ENTRY_NAME 5102
#define ID_CHECK_REMIND 5103
#define ID_RADIO_ONE 5104
#define ID_RADIO_TWO 5105
#define ID_LIST_KIND 5106
#define ID_MLE_MEMO 5107
#define ID_GROUP_KIND 5108
#define ID_USER_BUTTON 5109
#define ID_STATIC_SUBST 5110

// A dialog test compares received command ids with these, so IDM_OPEN and IDM_UNDO must differ
// from DID_OK and DID_CANCEL.
#define IDM_FILE 10
#define IDM_OPEN 11
#define IDM_SAVE 12
#define IDM_MORE 20
#define IDM_DEEP 21
#define IDM_EDIT 30
#define IDM_UNDO 31
#define IDM_SHOWHELP 41

#endif
