/*
 * Carries out the assist commands (Default, Find, Verify, Earlier, Later, Smaller, Bigger) for the
 * control that has the focus in a dialog. HandleAssistButton takes the control's id, picks a group
 * of controls by the id tables, and lets that group's function work out a new text or button
 * state. The outcome goes back in the DateParseStatus: a changed mark, the button clicked, or the
 * code and message of a date that could not be read. The same tables choose the key states for the
 * menu, so a control moved between tables changes in both places. Find keeps its position in
 * g_lookUpTemplate from one call to the next until ResetLookUpTemplate clears it.
 */
#include "client/toolkit/assist_keys.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "client/core/date_time_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_services.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/menu_item_states.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/typed_items.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

// Control ids as ranges (a single id is a range of one).
struct IdRange {
  // Both ends belong to the range, so {341, 345} covers five ids.
  ULONG low, high;
  constexpr IdRange(ULONG id) : low(id), high(id) {}  // NOLINT: ids read as ranges of one
  constexpr IdRange(ULONG l, ULONG h) : low(l), high(h) {}
};

bool InRanges(ULONG id, std::initializer_list<IdRange> ranges) {
  for (const IdRange& r : ranges) {
    if (id >= r.low && id <= r.high) return true;
  }
  return false;
}

bool IsOneOf(ULONG id, std::initializer_list<ULONG> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// --- the control groups ----------------------------------------------------------

constexpr std::initializer_list<IdRange> kNoteDateFields = {301, 302, 303, 304, 305, 306, 502, 503,
                                                            523, 524, 533, 534, 581, 582};
constexpr std::initializer_list<IdRange> kOtherDateFields = {491, 492, 501, {525, 527}, {535, 537},
                                                             566, 567, 10401, 10402};
constexpr std::initializer_list<IdRange> kNumberFields = {316, 319, 479, 481, 540, 556, 561, 562, 968, 10251, 10420};
constexpr std::initializer_list<IdRange> kTuneFields = {346, {470, 475}};
constexpr std::initializer_list<IdRange> kFindTextFields = {{201, 203}, 205, {271, 273}, {275, 277}, 280, 311,
                                                            312, 314, 315, {583, 586}, {10711, 10713}, 10715,
                                                            10720, {10731, 10733}, 10735, 10740};
constexpr std::initializer_list<IdRange> kEditOnlyFields = {10252, {10300, 10303}};
constexpr std::initializer_list<IdRange> kDefaultTextFields = {204, 274, 310, 318, 458, 464, 468, 530, 550,
                                                               {574, 576}, 650, 669, 10269, 10714, 10734,
                                                               12201, 12633};
constexpr std::initializer_list<IdRange> kRadioButtons = {
    38, 39, {240, 245}, {290, 293}, {341, 345}, 416, 418, 419, {431, 439}, {455, 457}, {461, 463},
    {465, 467}, 489, {541, 543}, {551, 553}, 571, 572, {591, 595}, {645, 647}, {651, 653}, {661, 664},
    {670, 673}, 694, 695, {901, 905}, 951, 953, 954, 956, 958, 959, {961, 964}, 10261, 10264,
    {10311, 10313}, {10321, 10323}, {10411, 10417}, 10419, {10520, 10522}, {10651, 10653},
    {10661, 10663}, {10811, 10814}, {10821, 10824}, 10881, 10882, 10891, 10892, 10910, 10912, 10913,
    10920, 10922, 10923, 10930, 10932, 10933, 10940, 10942, 10943, {11511, 11514}, {11520, 11522},
    {11530, 11532}, 12621, 12622, 12671, 12672, {12681, 12683}};
constexpr std::initializer_list<IdRange> kCheckBoxesOn = {
    229, 414, 441, 443, 529, 547, 558, 648, 684, 686, 687, 688, 690, 693, 960, 10529, 10559, 10914,
    10924, 10934, 10944, 11412, 11414, 11501, 11529, {11591, 11593}, {11811, 11814}, {11821, 11824},
    11881, 11882};
// 424 has no settled state; Default clears it.
constexpr std::initializer_list<IdRange> kCheckBoxesOff = {
    230, {411, 413}, 415, 424, {426, 428}, 442, 478, 544, 546, 577, 649, 681, 683, 689, 691, 692,
    {971, 977}, {981, 985}, 989, 10671, 10672, 10911, 10921, 10931, 10941, 11415, 11421, 11424, 11507,
    12121, 12122, 12128, 12129, 12202, 12203, 12510, {12661, 12663}};
// Check boxes that offer Default but have no standard state.
constexpr std::initializer_list<IdRange> kCheckBoxesWithoutDefault = {278, 423, 429, 685, 10271};

// The three tables together decide what counts as a check box; an id left out of all of them gets
// neither the check box keys nor a Default.
bool IsCheckBox(ULONG id) {
  return InRanges(id, kCheckBoxesOn) || InRanges(id, kCheckBoxesOff) || InRanges(id, kCheckBoxesWithoutDefault);
}

// --- key states ---------------------------------------------------------------------

constexpr const char* kNoteDateKeys = "111111pppp1w0111110000";
constexpr const char* kOtherDateKeys = "111111pppp1w0111000000";
constexpr const char* kNumberKeys = "111111pppp1w0100110000";
constexpr const char* kTuneKeys = "111111pppp1w0100001000";
constexpr const char* kDialKeys = "111111pppp1w1100001000";
constexpr const char* kFindTextKeys = "111111pppp1w1100000000";
constexpr const char* kEditKeys = "111111pppp1w0000000000";
constexpr const char* kDefaultTextKeys = "111111pppp1w0100000000";
constexpr const char* kRadioKeys = "000000pppp1w0100000000";
constexpr const char* kCheckBoxKeys = "1000000ppp1w0100000000";
constexpr const char* kOtherKeys = "000000pppp1w0000000000";

constexpr int kPhoneCall = 4;

bool DiallingAvailable() { return ClientContext().flags & kContextDialerAvailable; }

// --- the focused control and its note --------------------------------------------

ULONG FocusedControlId(HWND* focus) {
  *focus = WinQueryFocus(HWND_DESKTOP);
  if (!*focus) return 0;
  const ULONG own = WinQueryWindowUShort(*focus, QWS_ID);
  const ULONG logical = GetLogicalControlId(*focus);
  // A logical id that differs from the window's own id wins, so the tables are searched with the
  // logical one, while *focus still names the real window whose text is read and set.
  return logical != 0 && logical != own ? logical : own;
}

uint32_t Now() { return static_cast<uint32_t>(sys::Now()); }

std::string TimeText(int unit, uint32_t time, uint16_t format) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, time, format, out);
  return out;
}

// Marks the status as changed even when the new text equals the old one; the copy into a string
// supplies the terminating zero that a string_view does not promise.
void Show(HWND field, std::string_view text, DateParseStatus* status) {
  WinSetWindowText(field, std::string(text).c_str());
  status->changed = 1;
}

// Holds the field's text in a fixed array for ParseDateTime. The array is zeroed before the
// constructor body runs, so the text is copied into a cleared buffer.
struct ParseBuffer {
  explicit ParseBuffer(const std::string& text) { SetFieldText(buffer, text); }
  char buffer[kDateMessageSize] = {};
};

// --- the note's texts -----------------------------------------------------------------

char* NoteFieldFor(NoteRecord* note, ULONG fieldId) {
  // Two sets of control ids lead to the same four texts. The pointer returned points into the note
  // itself, so writing through it changes the note; nullptr means that the id has no text in the
  // note.
  if (IsOneOf(fieldId, {311, 583})) return note->who;
  if (IsOneOf(fieldId, {312, 585})) return note->what;
  if (IsOneOf(fieldId, {314, 584})) return note->where;
  if (IsOneOf(fieldId, {310, 315, 586})) return note->comment;
  return nullptr;
}

const char* LastNoteText(NoteTextField which) {
  const DialogServices& s = GetDialogServices();
  const char* text = s.lastNoteText ? s.lastNoteText(which) : nullptr;
  // A null pointer becomes an empty text because the callers assign the result to a std::string,
  // which must not be given null.
  return text ? text : "";
}

// --- the groups of keys ------------------------------------------------------------------

void TuneField(HWND field, ULONG id, ULONG command, DateParseStatus* status) {
  if (command == IDM_KEY_DEFAULT) {
    const char* preset = nullptr;
    switch (id) {
      case 346: preset = "T1500>>FFGGCCFFPP<<FFGGCCFFP>FFGGCCFF"; break;
      case 471: preset = "T1500<FGGPGABPPFGGPGBA"; break;
      case 472: preset = "T3000EEEPPEEEPPEEEPPPPPPEEEPPEEEPPEEE"; break;
      case 473: preset = "T1500<<<FGGPGABPPFGGPGBA"; break;
      case 474: preset = "T1800<CAB"; break;
      case 475: preset = "T1800<A.A."; break;
      default: break;
    }
    if (preset) {
      Show(field, preset, status);
      return;
    }
  } else if (command == IDM_KEY_VERIFY) {
    char tune[101] = {};
    // Verify plays the text as it stands in the field, up to 100 characters, and leaves the status
    // unchanged since the field is not altered.
    WinQueryWindowText(field, sizeof tune, tune);
    if (const DialogServices& s = GetDialogServices(); s.playTune) s.playTune(tune);
    return;
  }
  PlayWarningTune();
}

// The cursor in the ClientState remembers the group shown last. Without a state there is nothing
// to remember it in, so each Find asks for number 1 again.
void GroupNameField(HWND field, ULONG id, ULONG command, ClientState* state, DateParseStatus* status) {
  if (command == IDM_KEY_FIND && id != 204) {
    // The group after the one shown last; after the last group the field
    // is emptied and the next Find starts from the first again.
    uint32_t number = (state ? state->groupCursor : 0) + 1;
    std::string name;
    LookUpTypedItem(kTypedItemGroup, &name, &number, nullptr, nullptr);
    // LookUpTypedItem hands back the number in place, and 0 means that no group was left; storing
    // that 0 in the cursor makes the next Find ask for 1.
    if (number == 0) name.clear();
    if (state) state->groupCursor = number;
    Show(field, name, status);
    return;
  }
  if (command == IDM_KEY_DEFAULT) {
    // For ids other than 203 and 204, Default empties the field.
    Show(field, (id == 203 || id == 204) ? "New Group" : "", status);
    return;
  }
  PlayWarningTune();
}

void TextField(HWND dialog, HWND field, ULONG id, ULONG command, ClientState* state, NoteRecord* note,
               DateParseStatus* status) {
  const bool phoneCall = note->type == kPhoneCall;
  if (command == IDM_KEY_FIND) {
    if (const char* text = NoteFieldFor(note, id)) {
      // The look-up writes its match into the note's own field, which text already points to, so
      // the line after it shows the new content. If nothing matches, the field has been emptied
      // and an empty text is shown; after a failed request it holds its former text.
      LookUpFieldMatch(note, id);
      Show(field, FieldText(text, 80), status);
    } else {
      Show(field, "", status);
    }
    return;
  }
  if (command == IDM_KEY_VERIFY) {
    char number[81] = {};
    WinQueryWindowText(field, sizeof number, number);
    const DialogServices& s = GetDialogServices();
    // Verify dials only if all of these hold: the where field is not empty, the note is a phone
    // call, a dialer is available and the dialog service is set. Otherwise the warning tune
    // sounds.
    if (id == 314 && number[0] && phoneCall && DiallingAvailable() && s.openDialDialog) {
      // The number as the field shows it: the user may have changed it.
      s.openDialDialog(dialog, number, state);
    } else {
      PlayWarningTune();
    }
    return;
  }
  if (command != IDM_KEY_DEFAULT) {
    PlayWarningTune();
    return;
  }
  // For a phone call, Default on the where field searches the notes instead of repeating the last
  // text.
  if (IsOneOf(id, {314, 584}) && phoneCall) {
    const ULONG who = id == 584 ? 583 : 311;
    const ULONG what = id == 584 ? 585 : 312;
    // Who and what are read from the dialog into the note first, because LookUpFieldMatch takes
    // its search conditions from the note. Without this the search would use the texts from before
    // the user's latest typing.
    WinQueryDlgItemText(dialog, who, sizeof note->who, note->who);
    WinQueryDlgItemText(dialog, what, sizeof note->what, note->what);
    LookUpFieldMatch(note, id);
    Show(field, FieldText(note->where), status);
    return;
  }
  // Ids that none of the tests below name, such as 318 or 458, leave the text empty, so Default
  // clears those fields.
  std::string text;
  if (IsOneOf(id, {311, 583})) text = LastNoteText(NoteTextField::kWho);
  if (IsOneOf(id, {312, 585})) text = LastNoteText(NoteTextField::kWhat);
  if (IsOneOf(id, {314, 584})) text = LastNoteText(NoteTextField::kWhere);
  if (IsOneOf(id, {315, 586})) text = LastNoteText(NoteTextField::kComment);
  if (id == 530) text = "Zorvel Time and Information Organizer";
  if (id == 550) text = "NOTES.LST";
  if (id == 650) text = "NOTES.TXT";
  Show(field, text, status);
}

void CheckBox(HWND dialog, ULONG id, ULONG command, DateParseStatus* status) {
  if (command != IDM_KEY_DEFAULT || InRanges(id, kCheckBoxesWithoutDefault)) {
    PlayWarningTune();
    return;
  }
  // Only the table of boxes that are on is asked: any other check box reaching this line is
  // cleared.
  WinCheckButton(dialog, id, InRanges(id, kCheckBoxesOn) ? 1 : 0);
  status->changed = 1;
}

// The default button of the radio group holding `id`; 0 when none.
ULONG DefaultRadioButton(HWND dialog, ULONG id) {
  auto has = [dialog](ULONG button) { return WinWindowFromID(dialog, button) != 0; };
  const ContextRecord context = ClientContext();
  struct Group {
    std::initializer_list<IdRange> buttons;
    ULONG button;
  };
  // The groups from here to the table depend on the user's settings or on which buttons the dialog
  // contains, so they cannot be rows of the fixed table.
  if (InRanges(id, {{551, 553}})) return (context.flags & kContextPrinterAvailable) ? 552 : 551;
  if (InRanges(id, {{341, 345}})) {
    switch (context.defaultPostType) {
      case 1: return 342;
      case 2: return 343;
      case 3: return 344;
      case 4: return 345;
      case 5: return 341;
      // With no known post type the focused button itself is the answer, so Default clicks the
      // button the user is already on.
      default: return id;
    }
  }
  if (InRanges(id, {{670, 673}})) return has(670) ? 670 : 673;
  if (id == 959) return has(958) ? 958 : 959;
  // These buttons have two possible defaults: 961 if the dialog contains 958, otherwise 959.
  if (InRanges(id, {951, 953, 954, {961, 964}})) return has(958) ? 961 : 959;
  // Each row gives the ids of one group and then its default button. The first row holding the id
  // wins: for 462 the row {461, 463} gives 461.
  static const Group kGroups[] = {
      {{{541, 543}}, 542},          {{{591, 595}}, 592},          {{{455, 457}}, 455},
      {{{461, 463}}, 461},          {{{465, 467}}, 465},          {{571, 572}, 572},
      {{416, 489}, 489},            {{418, 419}, 418},            {{431, 432}, 432},
      {{433, 434}, 433},            {{435, 436}, 436},            {{{437, 439}}, 438},
      {{38, 39}, 38},               {{{645, 647}}, 647},          {{{651, 653}}, 651},
      {{{661, 664}}, 661},          {{{240, 245}}, 240},          {{956, 958}, 958},
      {{{10411, 10417}, 10419}, 10415},                           {{{10520, 10522}}, 10520},
      {{10891, 10892}, 10891},      {{{10811, 10814}}, 10811},    {{{10821, 10824}, 10881, 10882}, 10821},
      {{10910, 10912, 10913}, 10910}, {{10920, 10922, 10923}, 10920}, {{10930, 10932, 10933}, 10930},
      {{10940, 10942, 10943}, 10940}, {{694, 695}, 695},          {{{10651, 10653}}, 10651},
      {{{10661, 10663}}, 10661},    {{{11511, 11514}}, 11511},    {{{11520, 11522}}, 11520},
      {{{11530, 11532}}, 11532},    {{12621, 12622}, 12622},      {{12671, 12672}, 12672},
      {{{12681, 12683}}, 12683},
  };
  for (const Group& g : kGroups) {
    if (InRanges(id, g.buttons)) return g.button;
  }
  return 0;
}

void RadioButton(HWND dialog, ULONG id, ULONG command, DateParseStatus* status) {
  // Commands other than Default give 0 here and so end in the warning tune, as does a default
  // button that the dialog does not contain.
  const ULONG button = command == IDM_KEY_DEFAULT ? DefaultRadioButton(dialog, id) : 0;
  if (!button || !WinWindowFromID(dialog, button)) {
    PlayWarningTune();
    return;
  }
  // BM_CLICK makes the button act as if it had been clicked, so the dialog is notified too;
  // setting the check mark alone would not tell it.
  WinSendDlgItemMsg(dialog, button, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
  status->changed = 1;
  status->buttonId = static_cast<uint16_t>(button);
}

// Each row holds the id, the default value and the lowest and highest value that stepping may
// reach. An id without a row gets the warning tune.
void NumberField(HWND field, ULONG id, ULONG command, DateParseStatus* status) {
  struct Row {
    ULONG id;
    int32_t value, low, high;
  };
  static constexpr Row kRows[] = {{316, 5, 1, 100},  {319, 4, 0, 60},     {479, 5, 1, 60},   {481, 60, 1, 3650},
                                  {540, 15, 5, 1440}, {556, 1, 1, 15},    {561, 60, 10, 1000}, {562, 80, 40, 400},
                                  {968, 1, 0, 12},   {10420, 5, 5, 1440}};
  const Row* row = nullptr;
  for (const Row& r : kRows) {
    if (r.id == id) row = &r;
  }
  if (!row || command == IDM_KEY_FIND || command == IDM_KEY_VERIFY) {
    PlayWarningTune();
    return;
  }
  int32_t value = row->value;
  if (command != IDM_KEY_DEFAULT) {
    // The text read as the number checks read it (saturating, no range).
    int error = 0;
    CheckNumberField(0, field, FieldWindowText(field), id, kCheckOnly, &value, &error);
    // Earlier and Smaller count down by one, the other commands that get here count up.
    const int64_t step = (command == IDM_KEY_EARLIER || command == IDM_KEY_SMALLER) ? -1 : 1;
    // The sum is formed in 64 bits, since a saturated value plus one would overflow 32. The clamp
    // also pulls in text that was out of range: in field 316, 500 with Earlier becomes 499 and is
    // shown as 100.
    value = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + step, row->low, row->high));
  }
  Show(field, std::to_string(value), status);
}

void NoteDateField(HWND field, ULONG id, ULONG command, NoteRecord* note, DateParseStatus* status) {
  const uint16_t fmt = ClientContext().dateFormat;
  // A note without a granularity is treated as exact to the minute.
  const int g = note->granularity > 0 ? int{note->granularity} : int{kUnitMinute};
  const uint32_t now = Now();
  const uint32_t start = note->startTime;
  if (command == IDM_KEY_DEFAULT) {
    uint32_t value = 0;
    int unit = g;
    switch (id) {
      case 301: value = StepTimeForward(g, now, now + 600); break;
      case 502: value = StepTimeForward(g, now, now + 300); break;
      case 523: case 533: case 581: value = now; break;
      case 302: value = StepTimeForward(g, start, start + 600); break;
      case 524: case 534: value = StepTimeForward(g, start, start + 86400); break;
      case 582:
        if (g == kUnitDay) {
          // At day granularity the default is one week step forward and then one day step back, so
          // the week's last step is not counted in.
          const uint32_t week = StepTimeForward(kUnitWeek, start, start);
          value = StepTimeBack(kUnitDay, week, week);
        } else {
          value = StepTimeForward(g, start, start + 86400);
        }
        break;
      case 303: value = StepTimeBack(g, start, start - 300); break;
      case 304: value = NextStepTime(*note); break;
      case 305:
        value = SuggestStepTime(*note);
        // The unit is taken from the suggested time itself, up to the note's granularity, because
        // SuggestStepTime may settle on a finer unit; truncating to the note's own unit could then
        // move the time.
        unit = GetTimeGranularityUpTo(g, value);
        break;
      case 306: value = 0; break;
      case 503: value = now; unit = kUnitMinute; break;
      default: break;
    }
    // Zero stands for no date: it is neither truncated nor formatted but empties the field, which
    // is how Default clears 306.
    if (value != 0) value = TruncateToUnit(unit, value);
    Show(field, value != 0 ? TimeText(unit, value, fmt) : std::string(), status);
    return;
  }
  if (command == IDM_KEY_FIND || command == IDM_KEY_VERIFY) {
    PlayWarningTune();
    return;
  }
  const std::string text = FieldWindowText(field);
  // An empty field has no date to step from, so the command ends quietly, with no warning tune and
  // no change.
  if (text.empty()) return;
  // The base is the time the text is read against: the note's start, or the present for the fields
  // whose default also starts from now. Field 303, whose default lies before the start, and field
  // 503 are read without the forward flag.
  uint32_t base = start;
  uint16_t flags = fmt | kDateFlagForward;
  if (IsOneOf(id, {301, 502, 523, 533, 581})) base = now;
  if (id == 303) flags = fmt;
  if (id == 503) base = now, flags = fmt;
  ParseBuffer buffer(text);
  DateParseStatus parse{};
  uint32_t t = 0;
  uint8_t parsed = 0;
  ParseDateTime(&parse, base, g, flags, buffer.buffer, &t, &parsed);
  if (parse.code != 0) {
    // A text that cannot be read stays in the field as typed; the caller learns of it through the
    // code and message.
    status->code = parse.code;
    std::memcpy(status->message, parse.message, sizeof status->message);
    return;
  }
  // The step size is the unit found in the text, not the note's granularity. Smaller and Bigger
  // keep the time and change only the unit it is written in.
  int u = parsed;
  switch (command) {
    case IDM_KEY_EARLIER: t = StepTimeBack(u, t, t); break;
    case IDM_KEY_LATER: t = StepTimeForward(u, t, t); break;
    case IDM_KEY_SMALLER: u = NextSmallerUnit(u); break;
    case IDM_KEY_BIGGER: u = NextLargerUnit(u); break;
    default: break;
  }
  Show(field, TimeText(u, t, fmt), status);
}

bool IsTimeOfDayField(ULONG id) { return IsOneOf(id, {491, 492, 566, 567, 10401, 10402}); }

void OtherDateField(HWND field, ULONG id, ULONG command, NoteRecord* note, DateParseStatus* status) {
  const ContextRecord context = ClientContext();
  const uint16_t fmt = context.dateFormat;
  const int g = note->granularity > 0 ? int{note->granularity} : int{kUnitMinute};
  const DialogServices& s = GetDialogServices();
  // The calendar services are optional: without them a fixed format and the current month are
  // used.
  const uint16_t calendarFormat = s.calendarFormat ? s.calendarFormat() : 66;
  const uint32_t calendarMonth = s.calendarMonth ? s.calendarMonth() : TruncateToUnit(kUnitMonth, Now());
  if (command == IDM_KEY_DEFAULT) {
    if (IsTimeOfDayField(id)) {
      uint32_t seconds = 0;
      if (id == 491) seconds = 28800;
      if (id == 492) seconds = 61200;
      if (id == 566 || id == 10401) seconds = context.workdayStart;
      if (id == 567 || id == 10402) seconds = context.workdayEnd;
      // A time of day is carried as seconds after kFirstValidTime because the formatter takes a
      // full time; 28800 seconds are eight hours. Stepping below reads the text against the same
      // base and shows it with the same 0x0800 flag, so these places must change together.
      Show(field, TimeText(kUnitMinute, kFirstValidTime + seconds, fmt | 0x0800), status);
    } else if (id == 501) {
      Show(field, TimeText(kUnitMonth, TruncateToUnit(kUnitMonth, Now()), calendarFormat), status);
    } else {
      Show(field, TimeText(g, TruncateToUnit(g, Now()), fmt), status);
    }
    return;
  }
  // Smaller and Bigger are turned away here as well, unlike in NoteDateField.
  if (command != IDM_KEY_EARLIER && command != IDM_KEY_LATER) {
    PlayWarningTune();
    return;
  }
  const std::string text = FieldWindowText(field);
  if (text.empty()) return;
  uint32_t base = note->startTime;
  int unit = g;
  uint16_t readFormat = fmt | kDateFlagForward;
  uint16_t showFormat = fmt;
  if (IsTimeOfDayField(id)) {
    base = kFirstValidTime;
    unit = kUnitMinute;
    readFormat = fmt | 0x0802;
    showFormat = fmt | 0x0800;
  } else if (id == 501) {
    base = calendarMonth;
    unit = kUnitMonth;
    readFormat = showFormat = calendarFormat;
  }
  ParseBuffer buffer(text);
  DateParseStatus parse{};
  uint32_t t = 0;
  uint8_t parsed = 0;
  ParseDateTime(&parse, base, unit, readFormat, buffer.buffer, &t, &parsed);
  if (parse.code != 0) {
    status->code = parse.code;
    std::memcpy(status->message, parse.message, sizeof status->message);
    return;
  }
  int u = parsed;
  // A time of day moves by minutes or hours only. Stepping 9:00 by a whole day would show 9:00
  // again, so any other unit becomes the minute.
  if (IsTimeOfDayField(id) && u != kUnitMinute && u != kUnitHour) u = kUnitMinute;
  if (id == 501) u = kUnitMonth;
  t = command == IDM_KEY_EARLIER ? StepTimeBack(u, t, t) : StepTimeForward(u, t, t);
  Show(field, TimeText(u, t, showFormat), status);
}

// The note found last by Find; the next Find continues after it.
NoteRecord g_lookUpTemplate{};

}  // namespace

const char* GetDialogKeyStates(HWND, ULONG id, const NoteRecord* note) {
  // A null note gets type 9, the type HandleAssistButton also gives its scratch note; it is not a
  // phone call, so no dial keys are offered.
  const int type = note ? note->type : 9;
  if (InRanges(id, kNoteDateFields)) return kNoteDateKeys;
  if (InRanges(id, kOtherDateFields)) return kOtherDateKeys;
  if (InRanges(id, kNumberFields)) return kNumberKeys;
  if (InRanges(id, kTuneFields)) return kTuneKeys;
  // This test must come before the find-text group, which also contains 314 and would otherwise
  // hide the dial keys.
  if (id == 314 && type == kPhoneCall && DiallingAvailable()) return kDialKeys;
  if (InRanges(id, kFindTextFields)) return kFindTextKeys;
  if (InRanges(id, kEditOnlyFields)) return kEditKeys;
  if (InRanges(id, kDefaultTextFields)) return kDefaultTextKeys;
  if (InRanges(id, kRadioButtons)) return kRadioKeys;
  if (IsCheckBox(id)) return kCheckBoxKeys;
  return kOtherKeys;
}

void SetDialogKeyStates(HWND dialog, ULONG id, const NoteRecord* note) {
  SetMenuItemStates(WinQueryAnchorBlock(dialog), dialog, IDM_KEY_UNDO, GetDialogKeyStates(dialog, id, note));
}

// Errors from -205 to -201 let the command through, as does 0: with -203 Find still works, with
// -200 it is blocked. The range test on commands relies on the ids from IDM_KEY_EARLIER to
// IDM_KEY_VERIFY lying in order.
bool AssistBlockedByError(int error, ULONG command) {
  const bool blockable = command == IDM_KEY_FIND || (command >= IDM_KEY_EARLIER && command <= IDM_KEY_VERIFY);
  return blockable && error != 0 && (error < -205 || error > -201);
}

// The return value is 0 in every case; what happened is told by the status, which is cleared first
// so that nothing from an earlier command remains.
int HandleAssistButton(HWND dialog, ULONG command, ClientState* state, DateParseStatus* status) {
  *status = DateParseStatus{};
  HWND field = 0;
  const ULONG id = FocusedControlId(&field);
  NoteRecord scratch{};
  scratch.type = 9;
  // Without a note being edited the functions work on a scratch note. A text found by Find still
  // reaches the field, but the note holding it is dropped on return.
  NoteRecord* note = state && state->editNote ? state->editNote : &scratch;
  if (!field) {
    PlayWarningTune();
    return 0;
  }
  // Ids 201 to 205 must be caught before the later tests, as they have their own Find through the
  // group list and not through the notes.
  if (InRanges(id, {346, {471, 475}})) {
    TuneField(field, id, command, status);
  } else if (InRanges(id, {{201, 205}})) {
    GroupNameField(field, id, command, state, status);
  } else if (IsOneOf(id, {310, 311, 312, 314, 315, 318, 458, 464, 468, 530, 550, 574, 575, 576, 583, 584, 585, 586,
                          650, 669, 12201, 12633})) {
    TextField(dialog, field, id, command, state, note, status);
  } else if (IsCheckBox(id)) {
    CheckBox(dialog, id, command, status);
  } else if (InRanges(id, kRadioButtons)) {
    RadioButton(dialog, id, command, status);
  } else if (InRanges(id, kNumberFields)) {
    NumberField(field, id, command, status);
  } else if (InRanges(id, kNoteDateFields)) {
    NoteDateField(field, id, command, note, status);
  } else if (InRanges(id, kOtherDateFields)) {
    OtherDateField(field, id, command, note, status);
  } else {
    PlayWarningTune();
  }
  return 0;
}

// Searches for the next note that agrees with this one and copies the chosen field from it. The
// result is nonzero only when a request fails; no match also returns 0, but with the field
// emptied.
int LookUpFieldMatch(NoteRecord* note, ULONG fieldId) {
  char* field = NoteFieldFor(note, fieldId);
  if (!field) return 0;
  char original[80];
  std::memcpy(original, field, sizeof original);
  // The marker 7 makes the looked-up field match any non-empty text.
  std::memset(field, 0, 80);
  field[0] = 7;
  // Of the note found last only its control number (where the walk goes
  // on) and its type are kept: its status, length and repeat period would
  // be read by the keeper as conditions that no other note meets.
  const NoteRecord last = g_lookUpTemplate;
  // This refers to the shared template itself, so the next line wipes it; the values still needed
  // were copied to last beforehand.
  NoteRecord& t = g_lookUpTemplate;
  t = NoteRecord{};
  t.version = last.version;
  t.controlNumber = last.controlNumber;
  // The flag 0x0002 is set for the first pass only if the type is the same as in the last search,
  // as the position kept belongs to a walk over that type.
  const bool sameType = last.type == note->type;
  t.generalFlags = static_cast<uint16_t>(0x2840 | (sameType ? 0x0002 : 0));
  t.specialFlags = 1;
  t.startTime = 0;
  t.endTime = 0xFFFFFFFFu;
  t.type = note->type;
  // The texts are copied after the marker was put in the field, so the marker travels with them,
  // while the other three texts act as conditions as they stand in the note.
  std::memcpy(t.who, note->who, sizeof t.who);
  std::memcpy(t.what, note->what, sizeof t.what);
  std::memcpy(t.where, note->where, sizeof t.where);
  std::memcpy(t.comment, note->comment, sizeof t.comment);
  // The distance of the field from the start of its record finds the same field in any other
  // NoteRecord, whichever text was asked for.
  const size_t offset = static_cast<size_t>(field - reinterpret_cast<char*>(note));
  auto fieldOf = [offset](NoteRecord* n) { return reinterpret_cast<char*>(n) + offset; };
  NoteRecord request = t;  // the first pass continues after the note found last
  bool wrapped = false;
  auto restore = [&](int rc) {
    LogMessage("MatchNote error for Find: %d\n", rc);
    // The marker never stays in the field: its text goes back as it was.
    std::memcpy(field, original, sizeof original);
    return rc;
  };
  // Each pass finds the next match or wraps round once. A match whose field
  // is empty (the marker should exclude it) is passed over, within bounds.
  for (int pass = 0; pass < 1000; ++pass) {
    const uint32_t last = request.controlNumber;
    // The request is rebuilt for each pass because RequestNote overwrites it with the note found;
    // only the control number is carried over, as the place to go on from.
    request = t;
    request.controlNumber = last;
    // Set after the copy, so it takes effect from the second pass on; the first pass keeps the
    // flags chosen above.
    t.generalFlags |= 0x0002;
    int found = 0;
    if (const int rc = RequestNote(kRetrieveNotes, &found, &request); rc != 0) return restore(rc);
    if (!found) {
      if (wrapped) break;
      wrapped = true;
      request = t;
      // The search from the beginning goes without 0x0002 and with control number 0, so it does
      // not continue from any note.
      request.generalFlags = 0x2840;
      request.controlNumber = 0;
      if (const int rc = RequestNote(kRetrieveNotes, &found, &request); rc != 0) return restore(rc);
      if (!found) break;
    }
    // Going on from here continues after the note just passed over, whose control number is now in
    // the request. After the wrap the match is taken as it is.
    if (fieldOf(&request)[0] == '\0' && !wrapped) continue;
    // Storing the note found moves the walk on: the next Find starts after its control number.
    g_lookUpTemplate = request;
    std::memcpy(field, fieldOf(&request), 80);
    return 0;
  }
  // With no match the field ends up empty, which removes the marker too; the former text comes
  // back only after an error.
  std::memset(field, 0, 80);
  return 0;
}

void ResetLookUpTemplate() { g_lookUpTemplate = NoteRecord{}; }

uint32_t NextStepTime(const NoteRecord& note) {
  // A repeating note simply moves on by its period: start 1000 and period 3600 give 4600.
  if (note.period != 0) return note.startTime + note.period;
  int unit = note.granularity;
  const uint32_t limit = note.startTime + 300;
  uint32_t r = StepTimeForward(unit, note.startTime, limit);
  // The next step must lie after the end of the note. If a step in minutes still falls within a
  // two-hour note, the next larger unit is tried, and so on; the year is the last unit, which
  // guarantees an end.
  while (r <= note.startTime + note.duration && unit < kUnitYear) {
    unit = NextLargerUnit(unit);
    r = StepTimeForward(unit, note.startTime, limit);
  }
  return r;
}

uint32_t SuggestStepTime(const NoteRecord& note) {
  const uint32_t now = Now();
  uint32_t a = IsValidTime(note.absolute) ? note.absolute : note.startTime;
  int u = GetTimeGranularityUpTo(note.granularity, a);
  const uint32_t n = TruncateToUnit(u, now);
  // A time more than 200 units in the past is replaced by the present, so that stepping does not
  // start from far back: at day units, 201 days. The product is formed in 64 bits because 200
  // years in seconds exceed 32.
  if (n > a && uint64_t{n} - a > uint64_t{GetUnitSeconds(u, a)} * 200) a = n;
  uint32_t r = StepTimeForward(u, a, n + 300);
  // If the note starts in the future but no later than the suggestion, the step would come too
  // late to precede the start, so a time between now and the start is sought instead.
  if (note.startTime > a && note.startTime <= r && note.startTime > now) {
    // Adding half the difference, rather than halving the sum, avoids a 32-bit overflow; the test
    // above ensures that the start is later than now.
    const uint32_t m = now + (note.startTime - now) / 2;
    int used = u;
    // Truncation may fall before now, and then a smaller unit is tried. At 10:10 with a start at
    // 10:50 the middle is 10:30: the hour gives 10:00, which is past, while the minute gives
    // 10:30. The second is the last unit tried.
    do {
      used = u;
      r = TruncateToUnit(used, m);
      u = NextSmallerUnit(u);
    } while (r < now && used > kUnitSecond);
  }
  return r;
}

}  // namespace olm
