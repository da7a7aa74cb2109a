// The texts of a summary: its title by kind, the print title by print
// kind, the count text ("No ", "One ", "12 ", "Too Many ") and the words
// that name the note types of the request's type filter.
#ifndef CLIENT_VIEWS_SUMMARY_TEXTS_H_
#define CLIENT_VIEWS_SUMMARY_TEXTS_H_

#include <cstdint>
#include <string>

#include "client/views/client_views.h"

namespace olm {

// The title of a summary; kind 0 means the current kind, a null spec the
// current request.
std::string GetSummaryTitle(const NoteRecord* spec, SummaryKind kind);
// GetPrintViewTitle is declared in client_views.h.
// The count text of the published list with the request's type words.
std::string GetSummaryCountText();
// The type bits of a type filter (notation 1, appointment 2, meeting 4,
// phone call 8, program 0x10, to do 0x40).
int SummaryTypeBits(int typeFilter);
// The type words for `count` notes of the current request.
std::string GetSummaryTypeWords(int count);
// The same for a given filter and kind (pure but for the string table).
std::string SummaryTypeWordsFor(int typeFilter, SummaryKind kind, uint32_t start, int count);
std::string SummaryCountPrefix(int count);

// Hands the toolkit the summary's request, title and count text (its
// view-period texts and saved view use them).
void RegisterSummaryServices();

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_TEXTS_H_
