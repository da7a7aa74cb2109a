// The client's vocabulary: the names of its window classes, the numbers of
// the private messages its windows exchange, and the command ids that its
// menus, accelerators, icon bar and note palette send.
//
// This is the one list for the whole client; every window and dialog takes
// its numbers from here. A private message number names a message only
// together with the class of the window that receives it: some numbers
// serve two classes (4176 shows a hint on the prompt line and sets the range
// of a time ruler), so a number here is never dispatched without knowing the
// receiver. The resource compiler reads this header too (its
// "constexpr TYPE NAME = value;" lines), so menus and accelerator tables use
// the same names.
#ifndef CLIENT_TOOLKIT_CLIENT_VOCABULARY_H_
#define CLIENT_TOOLKIT_CLIENT_VOCABULARY_H_

#include "platform/gui/pm.h"

// ---------------------------------------------------------------------------
// Window classes (each registered once per process by the routine that
// creates its first window).

inline constexpr const char* kClientClass = "Zorvel.Client";                 // client of the main frame (frame id 1000)
inline constexpr const char* kAnalysisClass = "Zorvel.Analysis";             // floating date and time analysis window
inline constexpr const char* kSummaryClass = "Zorvel.ClientSummary";         // summary pane
inline constexpr const char* kSummaryGraphClass = "Zorvel.ClientSummaryGraph";  // busy-time graph of the pane
inline constexpr const char* kSummaryMonthClass = "Zorvel.ClientSummaryMonth";  // month grid of the pane
inline constexpr const char* kClientTimeClass = "Zorvel.ClientTime";         // time line
inline constexpr const char* kClientPromptClass = "Zorvel.ClientPrompt";     // prompt (hint) line
inline constexpr const char* kWidgetClass = "Zorvel.Widget";                 // push-button strip
inline constexpr const char* kIconBarClass = "Zorvel.IconBar";               // command icon bar
inline constexpr const char* kCalendarClass = "Zorvel.Calendar";             // floating calendar (frame id 1025)
inline constexpr const char* kNotePaletteClass = "Zorvel.NotePalette";       // floating note palette (frame id 1061)
inline constexpr const char* kDesktopTimeClass = "Zorvel.DesktopTime";       // desktop clock (frame id 1041)
inline constexpr const char* kTimeRuleClass = "OLM.TimeRule";                // time ruler control of the dialogs

// Frame ids and child window ids of the main window.
inline constexpr ULONG ID_MAINFRAME = 1000;
inline constexpr ULONG ID_CALENDARFRAME = 1025;
inline constexpr ULONG ID_NOTEPALETTEFRAME = 1061;
inline constexpr ULONG ID_DESKTOPTIMEFRAME = 1041;
inline constexpr ULONG ID_CLIENTTIME = 1021;
inline constexpr ULONG ID_CLIENTPROMPT = 1022;
inline constexpr ULONG ID_WIDGET = 1024;
inline constexpr ULONG ID_ICONBAR = 1029;
inline constexpr ULONG ID_SUMMARY = 1100;
inline constexpr ULONG ID_SUMMARYGRAPH = 1202;  // child of the summary pane
inline constexpr ULONG ID_SUMMARYMONTH = 1203;  // child of the summary pane

// Resource ids of the client program.
inline constexpr ULONG ID_MAINMENU = 1000;        // action bar, menu style 1; also icon and accelerators 1000
inline constexpr ULONG ID_DIALOGKEYSMENU = 1004;  // the hidden keys menu of dialogs
inline constexpr ULONG ID_MAINMENU_ALT = 1010;    // action bar, menu style 0
inline constexpr ULONG ID_LISTPOPUP = 1070;            // popup menu of a note's list line
inline constexpr ULONG ID_LISTPOPUP_PHONECALL = 1071;  // ... of a phone call's line
inline constexpr ULONG ID_LISTPOPUP_PHONEBOOK = 1072;  // ... of a phone book entry's line
inline constexpr ULONG ID_DIALOGACCEL = 1003;     // accelerator table of dialogs

// ---------------------------------------------------------------------------
// Private messages, by receiver.


// Client window ("Zorvel.Client").
inline constexpr ULONG UM_SETFOCUS = 4097;
inline constexpr ULONG UM_SCHEMECHANGED = 4098;
inline constexpr ULONG UM_REFRESHLOOK = 4101;
inline constexpr ULONG UM_STARTUPDONE = 4105;
inline constexpr ULONG UM_INITCLIENT = 4106;
inline constexpr ULONG UM_FIELDLEFT = 4107;
inline constexpr ULONG UM_FRAMEMINIMIZED = 4108;
inline constexpr ULONG UM_FRAMERESTORED = 4109;
inline constexpr ULONG UM_RELOADMENU = 4110;
inline constexpr ULONG UM_PRINTCALENDAR = 4111;
inline constexpr ULONG UM_PRINTDAY = 4112;
inline constexpr ULONG UM_PRINTVIEW = 4113;
inline constexpr ULONG UM_ERASENOTE = 4114;
inline constexpr ULONG UM_ADDNOTE = 4115;
inline constexpr ULONG UM_SHOWSCHEDULE = 4116;
inline constexpr ULONG UM_REVISENOTE = 4117;
inline constexpr ULONG UM_REMINDERPOST = 4118;
inline constexpr ULONG UM_REPORTERSTATE = 4119;
inline constexpr ULONG UM_REPORTERMESSAGE = 4120;
inline constexpr ULONG UM_CLIPBOARDTOFILE = 4121;
inline constexpr ULONG UM_FILETOCLIPBOARD = 4122;
inline constexpr ULONG UM_REPORTERRESUME = 4123;
inline constexpr ULONG UM_VIEWTITLE = 4124;
inline constexpr ULONG UM_AFTERREQUEST = 4125;
inline constexpr ULONG UM_DIALOGOPENED = 4126;
inline constexpr ULONG UM_DIALOGCLOSED = 4127;
inline constexpr ULONG UM_SHOWPROMPT = 4128;
inline constexpr ULONG UM_HELPFORID = 4129;
inline constexpr ULONG UM_SHOWMENUPROMPT = 4130;
inline constexpr ULONG UM_QUERYACTIVEDIALOG = 4131;
inline constexpr ULONG UM_REFRESHALLLOOKS = 4132;
inline constexpr ULONG UM_LAYOUTCLIENT = 4133;
inline constexpr ULONG UM_CONTEXTAPPLIED = 4134;  // the context changed: apply it on the window thread
inline constexpr ULONG UM_ASKVIEWAGAIN = 4143;  // the keeper's view of this client is lost or behind: register it anew
inline constexpr ULONG UM_DIALOGCONTROL = 4136;
inline constexpr ULONG UM_FOCUSMOVED = 4137;
inline constexpr ULONG UM_PRESPARAMCHANGED = 4138;
inline constexpr ULONG UM_FINDTEXT = 4140;
inline constexpr ULONG UM_FINDRESULT = 4141;
inline constexpr ULONG UM_CLEARPOPUPTARGET = 4142;
inline constexpr ULONG UM_SUMMARYSHOWN = 4155;
inline constexpr ULONG UM_CALENDARMOVED = 4168;
inline constexpr ULONG UM_LAYOUTPANES = 4169;
inline constexpr ULONG UM_TIMETEXT = 4177;
inline constexpr ULONG UM_TIMERULEPICK = 4195;
inline constexpr ULONG UM_RENDERTOFILE = 5093;
inline constexpr ULONG UM_DEFERREDDROP = 5094;
inline constexpr ULONG UM_DEFERREDRENDER = 5095;

// Parents of subclassed controls.
inline constexpr ULONG UM_CHILDMOUSE = 4139;
inline constexpr ULONG UM_DRAGCHILD = 4191;
inline constexpr ULONG UM_CHILDDRAGBASE = 4312;

// Summary pane.
inline constexpr ULONG UM_POPUPENDED = 4102;
inline constexpr ULONG UM_SUMMARYREFILL = 4146;
inline constexpr ULONG UM_SUMMARYSELECT = 4147;
inline constexpr ULONG UM_SUMMARYQUERYSELECTION = 4148;
inline constexpr ULONG UM_SUMMARYRESETSCROLL = 4149;
inline constexpr ULONG UM_SUMMARYQUERYCURSOR = 4150;
inline constexpr ULONG UM_SUMMARYSCHEME = 4152;
inline constexpr ULONG UM_SUMMARYATTACH = 4153;
inline constexpr ULONG UM_SUMMARYDETACH = 4154;
inline constexpr ULONG UM_SUMMARYQUERYPOPUPITEM = 4156;
inline constexpr ULONG UM_SUMMARYFIND = 4157;
inline constexpr ULONG UM_SUMMARY_LAYOUT = 4397;
inline constexpr ULONG UM_SUMMARY_SETLAYOUT = 4399;

// Floating calendar, palette and month grid.
inline constexpr ULONG UM_TOOL_SETPLACEMENT = 4099;
inline constexpr ULONG UM_CALENDAR_SHOWMONTH = 4166;
inline constexpr ULONG UM_CALENDAR_SHOWIFHIDDEN = 4167;
inline constexpr ULONG UM_MONTH_LAYOUT = 5006;
inline constexpr ULONG UM_TOOL_APPLYPLACEMENT = 5036;
inline constexpr ULONG UM_TOOL_SETOWNER = 5037;
inline constexpr ULONG UM_CALENDAR_SHOWBUTTON = 5038;
inline constexpr ULONG UM_PALETTE_SHOWIFHIDDEN = 5039;
inline constexpr ULONG UM_PALETTE_FOLLOWCLIENT = 5040;
inline constexpr ULONG UM_PALETTE_RUNCELL = 5041;
inline constexpr ULONG UM_PALETTE_POPUP = 5042;

// Icon bar.
inline constexpr ULONG UM_ICONBAR_SHOW = 4103;
inline constexpr ULONG UM_ICONBAR_RESIZE = 4803;
inline constexpr ULONG UM_ICONBAR_SETSLOT = 4804;
inline constexpr ULONG UM_ICONBAR_QUERYPOPUPSLOT = 4805;
inline constexpr ULONG UM_ICONBAR_QUERYPRESSEDSLOT = 4816;
inline constexpr ULONG UM_ICONBAR_QUERYPOPUPCOMMAND = 4817;

// Prompt line.
inline constexpr ULONG UM_PROMPT_SHOWHINT = 4176;
inline constexpr ULONG UM_PROMPT_LAYOUT = 4497;
inline constexpr ULONG UM_PROMPT_SETTEXT = 4498;
inline constexpr ULONG UM_PROMPT_SETLAYOUT = 4499;

// Time line and desktop clock.
//   UM_TIMETEXT 4177 (above)
inline constexpr ULONG UM_TIMELINE_LAYOUT = 4597;
inline constexpr ULONG UM_TIMELINE_SETLAYOUT = 4599;
inline constexpr ULONG UM_CLOCK_RESETPOSITION = 5016;
inline constexpr ULONG UM_CLOCK_SHOWN = 5017;

// Widget strip and analysis window.
inline constexpr ULONG UM_ANALYSIS_SETRECORD = 4796;
inline constexpr ULONG UM_WIDGET_LAYOUT = 4797;
inline constexpr ULONG UM_ANALYSIS_SHOW = 4798;
inline constexpr ULONG UM_WIDGET_SETLAYOUT = 4799;

// Time ruler ("OLM.TimeRule") and the summary graph.
inline constexpr ULONG UM_TR_SETRANGE = 4176;
inline constexpr ULONG UM_TR_SETFORMAT = 4177;
inline constexpr ULONG UM_TR_SETCOLORAREA = 4178;
inline constexpr ULONG UM_TR_SETSTEP = 4179;
inline constexpr ULONG UM_TR_SETOPTIONS = 4180;
inline constexpr ULONG UM_TR_SETMARKFLAGS = 4181;
inline constexpr ULONG UM_TR_QUERYOPTIONS = 4190;
inline constexpr ULONG UM_TR_QUERYMARKFLAGS = 4191;  // also UM_DRAGCHILD to parents of subclassed controls
inline constexpr ULONG UM_TR_SETMARKS = 4296;
inline constexpr ULONG UM_TR_LAYOUT = 4297;
inline constexpr ULONG UM_TR_SETLAYOUT = 4299;
inline constexpr ULONG UM_TR_RESCALE = 4300;

// Dialogs (every dialog of the common frame also takes UM_SETFOCUS 4097:
// the focus to window mp1).
inline constexpr ULONG UM_HIDEDIALOGMENU = 4135;  // hide the dialog's Keys menu (mp1 the menu)
inline constexpr ULONG UM_DIALRESULT = 4186;
inline constexpr ULONG UM_MEMOTEXT = 4187;
// The list chooser, posted to itself once it is filled: scroll the selected
// row into view and bring the list above its frame static.
inline constexpr ULONG UM_CHOOSERREVEAL = 4189;
//   UM_TIMERULEPICK 4195 (above)

// Other programs' windows.
inline constexpr ULONG UM_SSND_PLAY = 20480;

// ---------------------------------------------------------------------------
// Command ids (WM_COMMAND's mp1). 121 to 129, 10122, 10126, 10150, 10179 and
// 10182 name submenus (121 is also a command); 71 to 89 and 260 are the keys
// of the dialogs (84 to 86 also step the schedule view); 240 to 249 are the
// note palette's cells, one per note type.

inline constexpr ULONG IDM_KEY_UNDO = 71;
inline constexpr ULONG IDM_KEY_CUT = 72;
inline constexpr ULONG IDM_KEY_COPY = 73;
inline constexpr ULONG IDM_KEY_PASTE = 74;
inline constexpr ULONG IDM_KEY_DELETE = 75;
inline constexpr ULONG IDM_KEY_ZAP = 76;
inline constexpr ULONG IDM_KEY_HELP = 81;
inline constexpr ULONG IDM_KEY_MENU = 82;
inline constexpr ULONG IDM_KEY_FIND = 83;
inline constexpr ULONG IDM_KEY_DEFAULT = 84;
inline constexpr ULONG IDM_KEY_EARLIER = 85;
inline constexpr ULONG IDM_KEY_LATER = 86;
inline constexpr ULONG IDM_KEY_SMALLER = 87;
inline constexpr ULONG IDM_KEY_BIGGER = 88;
inline constexpr ULONG IDM_KEY_VERIFY = 89;
inline constexpr ULONG IDM_IMPORT = 101;
inline constexpr ULONG IDM_EXPORT = 102;
inline constexpr ULONG IDM_SETUP_TIMEDATE = 105;
inline constexpr ULONG IDM_EXIT = 110;
inline constexpr ULONG IDM_HELP_MENU = 111;
inline constexpr ULONG IDM_PRODUCTINFO = 112;
inline constexpr ULONG IDM_ADD_MENU = 121;
inline constexpr ULONG IDM_CHOOSENOTE = 122;
inline constexpr ULONG IDM_SETUP_MENU = 123;
inline constexpr ULONG IDM_VIEW_MENU = 124;
inline constexpr ULONG IDM_EDIT_MENU = 125;
inline constexpr ULONG IDM_NOTESHEET_MENU = 126;
inline constexpr ULONG IDM_PRINT_MENU = 127;
inline constexpr ULONG IDM_LOOKUP_MENU = 128;
inline constexpr ULONG IDM_CHOOSE_MENU = 129;
inline constexpr ULONG IDM_ADD_NOTATION = 130;
inline constexpr ULONG IDM_ADD_APPOINTMENT = 131;
inline constexpr ULONG IDM_ADD_PHONECALL = 132;
inline constexpr ULONG IDM_ADD_MEETING = 133;
inline constexpr ULONG IDM_ADD_RUNPROGRAM = 134;
inline constexpr ULONG IDM_ADD_TODO = 135;
inline constexpr ULONG IDM_LOOKUP_NOTATION = 140;
inline constexpr ULONG IDM_LOOKUP_APPOINTMENT = 141;
inline constexpr ULONG IDM_LOOKUP_PHONECALL = 142;
inline constexpr ULONG IDM_LOOKUP_MEETING = 143;
inline constexpr ULONG IDM_LOOKUP_RUNPROGRAM = 144;
inline constexpr ULONG IDM_LOOKUP_TODO = 145;
inline constexpr ULONG IDM_LOOKUP_ANY = 149;
inline constexpr ULONG IDM_UNDO = 151;
inline constexpr ULONG IDM_CUT = 152;
inline constexpr ULONG IDM_COPY = 153;
inline constexpr ULONG IDM_PASTE = 154;
inline constexpr ULONG IDM_DELETE = 155;
inline constexpr ULONG IDM_REVISE = 157;
inline constexpr ULONG IDM_VIEW_TODAY = 161;
inline constexpr ULONG IDM_VIEW_PERIOD = 162;
inline constexpr ULONG IDM_VIEW_DAY = 164;
inline constexpr ULONG IDM_VIEW_WEEK = 165;
inline constexpr ULONG IDM_VIEW_MONTH = 166;
inline constexpr ULONG IDM_VIEW_OVERDUE = 167;
inline constexpr ULONG IDM_VIEW_TODO = 168;
inline constexpr ULONG IDM_VIEW_FLOATING = 169;
inline constexpr ULONG IDM_PRINT_TODAY = 171;
inline constexpr ULONG IDM_PRINT_PERIOD = 172;
inline constexpr ULONG IDM_PRINT_DAY = 174;
inline constexpr ULONG IDM_PRINT_WEEK = 175;
inline constexpr ULONG IDM_PRINT_MONTH = 176;
inline constexpr ULONG IDM_PRINT_OVERDUE = 177;
inline constexpr ULONG IDM_PRINT_VIEW = 178;
inline constexpr ULONG IDM_PRINT_TODO = 179;
inline constexpr ULONG IDM_NOTEOPTIONS = 180;
inline constexpr ULONG IDM_SETUP_CHIMES = 181;
inline constexpr ULONG IDM_SETUP_DIALER = 182;
inline constexpr ULONG IDM_CHOOSE_MONTH = 183;
inline constexpr ULONG IDM_SETUP_PRINTER = 184;
inline constexpr ULONG IDM_SETUP_FORMAT = 185;
inline constexpr ULONG IDM_SETUP_ANALYSIS = 186;
inline constexpr ULONG IDM_CHOOSE_GROUP = 187;
inline constexpr ULONG IDM_SETUP_GROUPS = 188;
inline constexpr ULONG IDM_SNOOZE = 190;
inline constexpr ULONG IDM_HELP_GENERAL = 191;
inline constexpr ULONG IDM_HELP_INDEX = 192;
inline constexpr ULONG IDM_HELP_KEYS = 193;
inline constexpr ULONG IDM_USERSGUIDE = 194;
inline constexpr ULONG IDM_HELP_USING = 195;
inline constexpr ULONG IDM_SETUP_DESKTOP = 196;
inline constexpr ULONG IDM_WORKSPACE = 197;
inline constexpr ULONG IDM_SETUP_SCRIBAN = 198;
inline constexpr ULONG IDM_TYPE_NOTATION = 240;
inline constexpr ULONG IDM_TYPE_APPOINTMENT = 241;
inline constexpr ULONG IDM_TYPE_PHONECALL = 242;
inline constexpr ULONG IDM_TYPE_MEETING = 243;
inline constexpr ULONG IDM_TYPE_RUNPROGRAM = 244;
inline constexpr ULONG IDM_TYPE_TODO = 245;
inline constexpr ULONG IDM_TYPE_ANY = 249;
inline constexpr ULONG IDM_KEY_UNLOCK = 260;
inline constexpr ULONG IDM_SETUP_ICONBAR = 10121;
inline constexpr ULONG IDM_PREFERENCES_MENU = 10122;
inline constexpr ULONG IDM_PREFS_DAYWEEKMONTH = 10123;
inline constexpr ULONG IDM_PREFS_PHONEBOOK = 10124;
inline constexpr ULONG IDM_PREFS_TODO = 10125;
inline constexpr ULONG IDM_REMINDERS_MENU = 10126;
inline constexpr ULONG IDM_PREFS_FLOATING = 10129;
inline constexpr ULONG IDM_CREATEANOTHER = 10132;
inline constexpr ULONG IDM_DIAL = 10133;
inline constexpr ULONG IDM_PRINT_ENTRY = 10136;
inline constexpr ULONG IDM_ADD_PHONEBOOK = 10137;
inline constexpr ULONG IDM_FIND = 10141;
inline constexpr ULONG IDM_FINDNEXT = 10142;
inline constexpr ULONG IDM_MARKDONE = 10143;
inline constexpr ULONG IDM_MEMO = 10144;
inline constexpr ULONG IDM_OPENAS_MENU = 10150;
inline constexpr ULONG IDM_OPENAS_PHONEBOOK = 10157;
inline constexpr ULONG IDM_OPENAS_TODAY = 10161;
inline constexpr ULONG IDM_OPENAS_PERIOD = 10162;
inline constexpr ULONG IDM_OPENAS_DAY = 10164;
inline constexpr ULONG IDM_OPENAS_WEEK = 10165;
inline constexpr ULONG IDM_OPENAS_MONTH = 10166;
inline constexpr ULONG IDM_OPENAS_OVERDUE = 10167;
inline constexpr ULONG IDM_OPENAS_TODO = 10168;
inline constexpr ULONG IDM_OPENAS_FLOATING = 10169;
inline constexpr ULONG IDM_INCLUDE_TYPES = 10176;
inline constexpr ULONG IDM_VIEW_PHONEBOOK = 10177;
inline constexpr ULONG IDM_INCLUDE_MENU = 10179;
inline constexpr ULONG IDM_FREETIME = 10180;
inline constexpr ULONG IDM_LOOKUP_PHONEINFO = 10181;
inline constexpr ULONG IDM_CONNECTIONS_MENU = 10182;
inline constexpr ULONG IDM_LOOKUP_PHONEBOOK = 10187;
inline constexpr ULONG IDM_PRINT_CALENDAR = 10190;
inline constexpr ULONG IDM_ICON_INSERT = 10195;
inline constexpr ULONG IDM_ICON_CHANGE = 10196;
inline constexpr ULONG IDM_ICON_DELETE = 10197;
inline constexpr ULONG IDM_ICON_HELP = 10198;
inline constexpr ULONG IDM_ICON_PERFORM = 10199;

#endif  // CLIENT_TOOLKIT_CLIENT_VOCABULARY_H_
