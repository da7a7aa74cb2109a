/*
 * Holds the words the date parser recognises, each with a token kind and a number that tells apart
 * words of the same kind, such as 1 to 12 for the months. One macro lists the rows and is expanded
 * twice, so a row has the same index in both tables whichever reading of the dash is in force. A
 * caller picks a table by the kind it wants the dash to have. Synonyms share kind and number:
 * "evening" and "night" are both day part 3, and "week" and "wk" are both weekday 9.
 */
#include "client/core/date_keywords.h"

namespace olm {
namespace {

using K = DateTokenKind;

// The order matters: a prefix selects the first row that begins with it.
// The two tables differ only in row 3, the dash.
#define OLM_DATE_KEYWORD_ROWS(DASH_WORD, DASH_KIND) \
  {" ", K::Blank, 0},                               \
  {"/", K::Separator, 0},                           \
  {"\\", K::Separator, 0},                          \
  {DASH_WORD, DASH_KIND, 0},                        \
  {", ", K::Comma, 0},                              \
  {":", K::Colon, 0},                               \
  {"@", K::At, 0},                                  \
  {"am ", K::Meridian, 0},                          \
  {"pm ", K::Meridian, 1},                          \
  {"monday ", K::Weekday, 1},                       \
  {"tuesday ", K::Weekday, 2},                      \
  {"wednesday ", K::Weekday, 3},                    \
  {"thursday ", K::Weekday, 4},                     \
  {"friday ", K::Weekday, 5},                       \
  {"saturday ", K::Weekday, 6},                     \
  {"sunday ", K::Weekday, 7},                       \
  {"january ", K::MonthName, 1},                    \
  {"february ", K::MonthName, 2},                   \
  {"march ", K::MonthName, 3},                      \
  {"april ", K::MonthName, 4},                      \
  {"may ", K::MonthName, 5},                        \
  {"june ", K::MonthName, 6},                       \
  {"july ", K::MonthName, 7},                       \
  {"august ", K::MonthName, 8},                     \
  {"september ", K::MonthName, 9},                  \
  {"october ", K::MonthName, 10},                   \
  {"november ", K::MonthName, 11},                  \
  {"december ", K::MonthName, 12},                  \
  {"after ", K::After, 0},                          \
  {"before ", K::Before, 0},                        \
  {"of ", K::Of, 0},                                \
  {"past ", K::Past, 0},                            \
  {"th ", K::Ordinal, 0},                           \
  {"this ", K::This, 0},                            \
  {"that ", K::That, 0},                            \
  {"next ", K::Next, 0},                            \
  {"prior ", K::Prior, 0},                          \
  {"preceding ", K::Prior, 0},                      \
  {"at ", K::At, 0},                                \
  {"to ", K::Through, 0},                           \
  {"today ", K::Today, 0},                          \
  {"tomorrow ", K::Tomorrow, 0},                    \
  {"tonight ", K::Tonight, 0},                      \
  {"through ", K::Through, 0},                      \
  {"noon ", K::Noon, 0},                            \
  {"midnight ", K::Midnight, 0},                    \
  {"morning ", K::DayPart, 0},                      \
  {"lunch ", K::DayPart, 1},                        \
  {"afternoon ", K::DayPart, 2},                    \
  {"evening ", K::DayPart, 3},                      \
  {"night ", K::DayPart, 3},                        \
  {"wk ", K::Weekday, 9},                           \
  {"week ", K::Weekday, 9},                         \
  {"day ", K::DayWord, 0},                          \
  {"month ", K::MonthWord, 0},                      \
  {"year ", K::YearWord, 0},                        \
  {"yr ", K::YearWord, 0},                          \
  {"half ", K::Half, 0},                            \
  {"quarter ", K::Quarter, 0},                      \
  {"weekend ", K::Weekday, 8},                      \
  {"christmas ", K::Holiday, 1},                    \
  {"xmas ", K::Holiday, 1},                         \
  {"st ", K::Ordinal, 0},                           \
  {"nd ", K::Ordinal, 0},                           \
  {"rd ", K::Ordinal, 0},                           \
  {"the ", K::Blank, 0},                            \
  {"from ", K::Blank, 0},                           \
  {"now ", K::Now, 0},                              \
  {"?", K::Blank, 0}

// Here the dash is the same kind as "to" and "through", so it joins the two ends of a range; in
// the table below it is the same kind as the slash. The rows end in a blank where a whole word is
// meant: "th" selects "thursday ", the first row beginning with it, while "th " with its blank
// passes that row by and selects the ordinal.
constexpr DateKeyword kDashMeansTo[kDateKeywordRows] = {OLM_DATE_KEYWORD_ROWS("- ", K::Through)};
constexpr DateKeyword kDashInDate[kDateKeywordRows] = {OLM_DATE_KEYWORD_ROWS("-", K::Separator)};

#undef OLM_DATE_KEYWORD_ROWS

// A list with too few rows leaves zero-filled ones at the end and fails here; one with too many
// does not fit the array. Either way kDateKeywordRows has to change together with the list.
static_assert(kDashMeansTo[kDateKeywordRows - 1].word[0] == '?', "the table ends with its marker row");
// The fixed indices also catch a row added near the top: one more above row 12 puts "wednesday "
// there, which still passes, but moves "past " to row 32, which does not.
static_assert(kDashMeansTo[12].kind == K::Weekday && kDashMeansTo[32].kind == K::Ordinal,
              "Thursday comes before the ordinal th");

}  // namespace

// Any kind other than Separator gives the table where the dash means a range. The result points at
// static data that the caller does not own, with kDateKeywordRows entries and no null entry after
// them.
const DateKeyword* DateKeywordTable(DateTokenKind dashKind) {
  return dashKind == DateTokenKind::Separator ? kDashInDate : kDashMeansTo;
}

}  // namespace olm
