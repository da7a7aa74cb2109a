#include "client/core/date_machine_forms.h"

#include <cstring>

namespace olm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(const char* text, int from, int to) {  // inclusive
  for (int i = from; i <= to; ++i)
    if (!IsDigit(text[i])) return false;
  return true;
}

// 19.. or 20.. to 23..: the text starts with the first two digits of a year.
bool HasLeadingYearPair(const char* text) {
  return (text[0] == '1' && text[1] == '9') || (text[0] == '2' && text[1] >= '0' && text[1] <= '3');
}

bool IsTimeLetter(char c) { return c == ' ' || c == 'T' || c == 't'; }

// Appends the time "hh:mm:ss" (or shorter, see below) to `out` at `*length`:
// seconds of "00" are left off with their colon, and a time of "00:00" is
// left off entirely (the whole day is meant).
void AppendTime(const char* hh, const char* mm, const char* ss, char* out, int* length) {
  if (hh[0] == '0' && hh[1] == '0' && mm[0] == '0' && mm[1] == '0') return;
  int n = *length;
  out[n++] = ' ';
  out[n++] = hh[0];
  out[n++] = hh[1];
  out[n++] = ':';
  out[n++] = mm[0];
  out[n++] = mm[1];
  if (!(ss[0] == '0' && ss[1] == '0')) {
    out[n++] = ':';
    out[n++] = ss[0];
    out[n++] = ss[1];
  }
  *length = n;
}

}  // namespace

const char* RewriteMachineDateForms(char* text, DateParseOptions* options, char (&rewrite)[kDateRewriteSize]) {
  int length = static_cast<int>(std::strlen(text));
  const char* analysed = text;

  // 1. A date ending in a two-digit year 00..39: "12/05/24" reads 2024. A
  //    year 40..99 stays as typed (80..99 read as 19xx, 40..79 as no year).
  if (length >= 8 && length <= 49) {
    const char* tail = text + length - 8;
    if (IsDigit(tail[0]) && IsDigit(tail[1]) && tail[2] == '/' && IsDigit(tail[3]) && IsDigit(tail[4]) &&
        tail[5] == '/' && IsDigit(tail[6]) && IsDigit(tail[7]) && tail[6] <= '3') {
      std::memcpy(rewrite, text, static_cast<size_t>(length - 2));
      rewrite[length - 2] = '2';
      rewrite[length - 1] = '0';
      rewrite[length] = tail[6];
      rewrite[length + 1] = tail[7];
      rewrite[length + 2] = '\0';
      analysed = rewrite;
    }
  }

  // 2. Eight digits year first: yyyymmdd is read as mmddyyyy, month first.
  if (length == 8 && HasLeadingYearPair(analysed) && AllDigits(analysed, 0, 7)) {
    char copy[8];
    std::memcpy(copy, analysed, 8);
    std::memcpy(rewrite, copy + 4, 4);
    std::memcpy(rewrite + 4, copy, 4);
    rewrite[8] = '\0';
    analysed = rewrite;
    options->dateOrder = 1;
  }

  // 3. A fraction of a second after an extended date-time is dropped.
  if (length == 29 && text[19] == '.' && AllDigits(text, 20, 28)) {
    text[19] = '\0';
    length = 19;
  }

  // 4. The marker that stands for no date: an empty text.
  if (length == 19 && std::strcmp(text, "0002-02-02 02:02:02") == 0) {
    text[0] = '\0';
    length = 0;
    analysed = text;
  }

  // 5. Extended date-time yyyy-mm-dd hh:mm:ss becomes mm-dd-yyyy hh:mm:ss.
  if ((length == 19 || length == 20) && HasLeadingYearPair(text) && AllDigits(text, 1, 3) && text[4] == '-' &&
      AllDigits(text, 5, 6) && text[7] == '-' && AllDigits(text, 8, 9) && IsTimeLetter(text[10]) &&
      AllDigits(text, 11, 12) && text[13] == ':' && AllDigits(text, 14, 15) && text[16] == ':' &&
      AllDigits(text, 17, 18)) {
    text[10] = ' ';
    text[19] = '\0';
    length = 19;
    int n = 0;
    rewrite[n++] = text[5];
    rewrite[n++] = text[6];
    rewrite[n++] = '-';
    rewrite[n++] = text[8];
    rewrite[n++] = text[9];
    rewrite[n++] = '-';
    std::memcpy(rewrite + n, text, 4);
    n += 4;
    AppendTime(text + 11, text + 14, text + 17, rewrite, &n);
    rewrite[n] = '\0';
    analysed = rewrite;
    options->dashKind = DateTokenKind::Separator;
    options->dateOrder = 1;
    options->inferMeridian = 0;
  }

  // 6. Compact date-time yyyymmddThhmmss becomes mmddyyyy hh:mm:ss.
  if ((length == 15 || length == 16) && HasLeadingYearPair(text) && AllDigits(text, 1, 7) && IsTimeLetter(text[8]) &&
      AllDigits(text, 9, 14)) {
    text[8] = ' ';
    text[15] = '\0';
    length = 15;
    int n = 0;
    std::memcpy(rewrite, text + 4, 4);
    std::memcpy(rewrite + 4, text, 4);
    n = 8;
    AppendTime(text + 9, text + 11, text + 13, rewrite, &n);
    rewrite[n] = '\0';
    analysed = rewrite;
    options->dateOrder = 1;
    options->inferMeridian = 0;
  }
  return analysed;
}

}  // namespace olm
