#include "client/core/date_tokenizer.h"

#include <array>
#include <cstring>

namespace olm {
namespace {

constexpr int kOrdinalThRow = 32;
constexpr int kThursdayRow = 12;

// Rows of one table grouped by their first character, in table order, so
// that a prefix search looks only at the rows that can match. The search
// result is the same as a linear scan of the whole table.
struct KeywordIndex {
  std::array<std::array<int8_t, kDateKeywordRows>, 128> rows{};
  std::array<int8_t, 128> count{};

  explicit KeywordIndex(const DateKeyword* table) {
    for (int r = 0; r < kDateKeywordRows - 1; ++r) {  // the "?" row ends the table
      const unsigned char first = static_cast<unsigned char>(table[r].word[0]);
      if (first < 128) rows[first][count[first]++] = static_cast<int8_t>(r);
    }
  }
};

const KeywordIndex& IndexFor(DateTokenKind dashKind) {
  static const KeywordIndex dashMeansTo(DateKeywordTable(DateTokenKind::Through));
  static const KeywordIndex dashInDate(DateKeywordTable(DateTokenKind::Separator));
  return dashKind == DateTokenKind::Separator ? dashInDate : dashMeansTo;
}

class Tokenizer {
 public:
  Tokenizer(DateTokenKind dashKind, DateParseState* state)
      : table_(DateKeywordTable(dashKind)), index_(IndexFor(dashKind)), s_(*state) {}

  void Run() {
    for (int i = 0; i < s_.textLength && s_.text[i] != '\0'; ++i) {
      char c = s_.text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c >= '0' && c <= '9') {
        if (pendingRow_ >= 0) {
          EmitKeyword();
        } else if (wordLength_ == kDateWordMax) {
          EmitDigits();
        }
        if (wordLength_ == 0) wordStart_ = i;
        word_[wordLength_++] = c;
        wordLast_ = i;
        continue;
      }
      if (wordLength_ > 0 && pendingRow_ < 0) EmitDigits();
      int row = wordLength_ < kDateWordMax ? FirstRowExtendedBy(c) : -1;
      if (row < 0 && pendingRow_ >= 0) {
        EmitKeyword();
        row = FirstRowExtendedBy(c);
      }
      if (row < 0) continue;  // begins no keyword: not recognised
      if (wordLength_ == 0) wordStart_ = i;
      pendingRow_ = row;
      word_[wordLength_++] = c;
      wordLast_ = i;
    }
    if (pendingRow_ >= 0) {
      EmitKeyword();
    } else if (wordLength_ > 0) {
      EmitDigits();
    }
  }

 private:
  // The first row (in table order) whose word begins with the pending word
  // followed by `c`, or -1. Such a row also begins with the pending word, so
  // it lies at or after the pending row.
  int FirstRowExtendedBy(char c) const {
    const unsigned char first = static_cast<unsigned char>(wordLength_ > 0 ? word_[0] : c);
    if (first >= 128) return -1;
    const int from = pendingRow_ < 0 ? 0 : pendingRow_;
    for (int b = 0; b < index_.count[first]; ++b) {
      const int r = index_.rows[first][b];
      if (r < from) continue;
      const char* w = table_[r].word;
      if (w[wordLength_] != c) continue;
      int k = 1;  // the first character is the bucket's
      while (k < wordLength_ && w[k] == word_[k]) ++k;
      if (k >= wordLength_) return r;
    }
    return -1;
  }

  bool PreviousIsNumber() const {
    return s_.tokenCount > 0 && s_.tokens[s_.tokenCount - 1].kind == DateTokenKind::Number;
  }

  // Appends `text` of `length` characters to the normalised text when it
  // fits; returns the token's normalised span (normEnd below normStart when
  // it did not fit).
  void AppendNormalised(const char* text, int length, int32_t* normStart, int32_t* normEnd) {
    *normStart = s_.normalisedLength;
    if (length < kNormalisedTextMax - s_.normalisedLength) {
      std::memcpy(s_.normalised + s_.normalisedLength, text, static_cast<size_t>(length));
      s_.normalisedLength += length;
      s_.normalised[s_.normalisedLength] = '\0';
    }
    *normEnd = s_.normalisedLength - 1;
  }

  void Store(DateTokenKind kind, int32_t value, int32_t start, int32_t end, int32_t normStart, int32_t normEnd) {
    if (s_.tokenCount >= kDateTokenSlots) return;
    s_.droppedNormEnd[s_.tokenCount] = -1;
    DateToken& t = s_.tokens[s_.tokenCount++];
    t.savedKind = kind;
    t.kind = kind;
    t.value = value;
    t.start = start;
    t.end = end;
    t.normStart = normStart;
    t.normEnd = normEnd;
  }

  void EmitKeyword() {
    int row = pendingRow_;
    const bool afterNumber = PreviousIsNumber();
    // A bare "th" glued to the digits before it is their ordinal suffix
    // ("the 9th" at the end of a text, "5th,"): read as Thursday it would
    // turn a day into a weekday without any error.
    if (row == kThursdayRow && wordLength_ == 2 && afterNumber && s_.tokens[s_.tokenCount - 1].end == wordStart_ - 1) {
      row = kOrdinalThRow;
    }
    const DateKeyword& k = table_[row];
    const bool separator = IsSeparatorKind(k.kind);
    int32_t normStart = 0;
    int32_t normEnd = -1;
    if (k.kind != DateTokenKind::Blank || afterNumber) {
      // A separator replaces the blank that ends the text so far.
      if (separator && s_.normalisedLength > 0 && s_.normalised[s_.normalisedLength - 1] == ' ') {
        s_.normalised[--s_.normalisedLength] = '\0';
      }
      AppendNormalised(k.word, static_cast<int>(std::strlen(k.word)), &normStart, &normEnd);
    }
    const bool punctuation = separator && k.kind != DateTokenKind::Blank;
    if (!punctuation || afterNumber) {
      for (int p = wordStart_; p <= wordLast_; ++p) s_.inputUse[p] = '1';
    }
    const bool stored =
        !(k.kind == DateTokenKind::Blank || k.kind == DateTokenKind::Comma) && (!punctuation || afterNumber);
    if (stored) Store(k.kind, k.value, wordStart_, wordLast_, normStart, normEnd);
    ClearWord();
  }

  void EmitDigits() {
    for (int p = wordStart_; p <= wordLast_; ++p) s_.inputUse[p] = '1';
    const int n = wordLength_;
    int32_t normStart = 0;
    int32_t normEnd = 0;
    if (n == 4 && word_[0] == '1' && word_[1] == '9' && word_[2] >= '7') {
      AppendNormalised(word_, 4, &normStart, &normEnd);
      Store(DateTokenKind::Number, (word_[2] - '0') * 10 + (word_[3] - '0'), wordStart_, wordLast_, normStart, normEnd);
    } else {
      int at = 0;
      int piece = n % 2 == 1 ? 1 : 2;
      while (at < n) {
        int32_t value = 0;
        for (int k = 0; k < piece; ++k) value = value * 10 + (word_[at + k] - '0');
        AppendNormalised(word_ + at, piece, &normStart, &normEnd);
        Store(DateTokenKind::Number, value, wordStart_ + at, wordStart_ + at + piece - 1, normStart, normEnd);
        at += piece;
        piece = 2;
      }
    }
    ClearWord();
  }

  void ClearWord() {
    wordLength_ = 0;
    pendingRow_ = -1;
  }

  const DateKeyword* table_;
  const KeywordIndex& index_;
  DateParseState& s_;
  char word_[kDateWordMax + 1] = {};
  int wordLength_ = 0;
  int pendingRow_ = -1;  // the row the keyword word matches, -1 for none or a digit run
  int wordStart_ = 0;
  int wordLast_ = 0;
};

}  // namespace

void TokenizeDateText(DateTokenKind dashKind, DateParseState* state) {
  Tokenizer(dashKind, state).Run();
  state->lastToken = state->tokenCount - 1;
}

}  // namespace olm
