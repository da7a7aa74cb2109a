// Ids shared by the resource test and its resource file.
#ifndef PLATFORM_GUI_TESTS_RESOURCE_TEST_IDS_H_
#define PLATFORM_GUI_TESTS_RESOURCE_TEST_IDS_H_

#define IDD_SAMPLE 2000
#define IDM_KEYS 1004
constexpr int IDA_KEYS = 1003;
inline constexpr unsigned IDS_UNDO_PASTE = 5710;
#define ID_EDIT_BASE 70
#define ID_UNDO (ID_EDIT_BASE + 1)

#endif
