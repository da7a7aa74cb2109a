/*
 * Turns resource source text into a ResourceFile in two passes that share one Context. Tokenizer
 * first reads the whole input, follows includes, records defines and leaves one flat token list;
 * Parser then walks that list statement by statement and evaluates numbers through Expression.
 * Since parsing starts after the last directive, a name has its final value wherever a statement
 * uses it, even above its #define. Errors are thrown as Failure, and those not swallowed while
 * scanning headers become the message of the ParseResult in Run. Headers add symbols but no
 * tokens.
 */
#include "platform/gui/rc/rc_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/gui/core/codepage437.h"

namespace rc {
namespace {

// Internal failure, caught at the entry points and turned into ParseResult.
struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw Failure{file + ":" + std::to_string(line) + ": " + message};
}

enum class Tok { kEnd, kIdent, kNumber, kString, kPunct };

// Tokens from included files end up in one list, so each carries its own file and line for
// messages. They own their text, because TokenizeFile frees the source buffer when it returns.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;   // identifier or punctuation
  int64_t number = 0;
  bool is_long = false;  // number written with an L suffix
  std::string bytes;     // string literal, code page 437
  std::string file;
  int line = 0;
};

constexpr int kMaxIncludeDepth = 32;
constexpr uint32_t kTypeRcData = 9;

// Bits of the style words the parser itself needs.
constexpr uint32_t kWsVisible = 0x80000000u, kWsGroup = 0x00010000u, kWsTabstop = 0x00020000u;
constexpr uint32_t kWsClipSiblings = 0x10000000u, kWsSaveBits = 0x04000000u;
constexpr uint32_t kFsNoByteAlign = 0x0010, kFsDlgBorder = 0x0080;
constexpr uint16_t kMisText = 0x0001, kMisBitmap = 0x0002, kMisSeparator = 0x0004, kMisOwnerDraw = 0x0008,
                   kMisSubmenu = 0x0010;
constexpr uint16_t kAfChar = 0x0001, kAfVirtualKey = 0x0002, kAfScanCode = 0x0004;

// Binary mode keeps the bytes unchanged, which matters to RESOURCE statements that embed a file as
// it is. `text` is untouched when the file cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

// "a/b.rc" gives "a", "b.rc" gives "." and "/b.rc" gives "/", so that adding "/" and a name to the
// result forms a usable path.
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Decides how TokenizeFile treats a file. The comparison is case-sensitive, and a name that is
// nothing but the extension does not count.
bool IsHeaderFile(const std::string& path) {
  for (const char* ext : {".h", ".hpp", ".hh", ".hxx"}) {
    const std::string e(ext);
    if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

struct Context {
  // Names with a number. They are filled from the builtin set, then the options, then the
  // directives; a later value replaces an earlier one.
  SymbolTable symbols;
  std::vector<std::string> include_dirs;
  // In the order the files were read. A file that is included twice is listed twice.
  std::vector<std::string> dependencies;
  std::set<std::string> valueless;  // defined without a usable value: only for #ifdef
};

// ---------------------------------------------------------------------------
// Tokens

class Tokenizer {
 public:
  // `preprocess`: handle # lines (resource files); otherwise # is an error
  // (used for the rest of a #define line, which has no directives).
  Tokenizer(Context* context, const std::string& file, std::string_view text, int first_line, int depth,
            bool preprocess)
      : context_(context), file_(file), text_(text), line_(first_line), depth_(depth), preprocess_(preprocess) {}

  // Appends to `out`, which already holds the tokens of the including file when this one is an
  // include, so included statements land exactly where the #include stood.
  void Run(std::vector<Token>* out) {
    bool line_start = true;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
        line_start = true;
        joinable_ = false;  // literals join only on one line: rows of pixels stay rows
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
        continue;
      }
      if (c == '/' && Peek(1) == '/') {
        SkipToEndOfLine();
        continue;
      }
      if (c == '/' && Peek(1) == '*') {
        SkipBlockComment();
        continue;
      }
      // Blanks and block comments before the # leave line_start true. The test comes before
      // Active(), because a switched-off branch must still see the #else or #endif that ends it.
      if (c == '#' && line_start && preprocess_) {
        Directive(out);
        continue;
      }
      line_start = false;
      // In a switched-off branch the line is dropped from its first token on without being read,
      // so an unmatched quote or odd character there is no error.
      if (!Active()) {
        SkipToEndOfLine();
        continue;
      }
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        Token t = Make(Tok::kIdent);
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
          t.text.push_back(text_[pos_++]);
        out->push_back(std::move(t));
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        out->push_back(Number());
      } else if (c == '"') {
        Token t = String();
        // Adjacent literals join, as in C.
        if (!out->empty() && out->back().kind == Tok::kString && joinable_) {
          // "AB" "CD" on one line becomes a single token with the bytes ABCD, placed where the
          // first literal stood.
          out->back().bytes += t.bytes;
        } else {
          out->push_back(std::move(t));
        }
        // The `continue` after this skips the reset at the bottom of the loop; any other token
        // between two literals keeps them apart.
        joinable_ = true;
        continue;
      } else if (c == '\'') {
        out->push_back(CharLiteral());
      } else {
        out->push_back(Punctuation());
      }
      joinable_ = false;
    }
    // Each file has its own condition stack, so a condition must be closed in the file that opened
    // it.
    if (preprocess_ && conditions_.size() != 0) Fail(file_, line_, "#if without #endif");
  }

 private:
  char Peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  Token Make(Tok kind) const {
    Token t;
    t.kind = kind;
    t.file = file_;
    t.line = line_;
    return t;
  }

  // Every enclosing condition must hold: an #ifdef that is true inside a false one still yields
  // nothing.
  bool Active() const {
    for (bool b : conditions_)
      if (!b) return false;
    return true;
  }

  void SkipToEndOfLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  void SkipBlockComment() {
    // The opening line is kept because line_ moves on through the comment; an unterminated one is
    // reported where it starts.
    const int start = line_;
    pos_ += 2;
    while (pos_ + 1 < text_.size() && !(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ + 1 >= text_.size()) Fail(file_, start, "unterminated comment");
    pos_ += 2;
  }

  // Reads decimal or 0x digits. A leading zero does not mean octal here: 010 is ten.
  Token Number() {
    Token t = Make(Tok::kNumber);
    const size_t start = pos_;
    int base = 10;
    if (text_[pos_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
      base = 16;
      pos_ += 2;
    }
    uint64_t value = 0;
    size_t digits = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      value = value * base + d;
      // Testing at each digit keeps `value` within 32 bits before the next multiplication, so the
      // 64-bit arithmetic cannot wrap. 4294967295 passes, 4294967296 fails at its last digit.
      if (value > 0xFFFFFFFFull) Fail(file_, line_, "number too large: " + std::string(text_.substr(start, pos_ + 1 - start)));
      ++digits;
      ++pos_;
    }
    if (digits == 0) Fail(file_, line_, "malformed number");
    // The letters are taken in any mix, but L alone has an effect: it makes the data statements
    // write four bytes instead of two.
    while (pos_ < text_.size() && std::strchr("uUlL", text_[pos_]) != nullptr) {
      if (text_[pos_] == 'l' || text_[pos_] == 'L') t.is_long = true;
      ++pos_;
    }
    if (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      Fail(file_, line_, "malformed number");
    t.number = static_cast<int64_t>(value);
    return t;
  }

  // One escape after a backslash; appends code page 437 bytes. The text
  // may end right after the backslash.
  void Escape(std::string* bytes) {
    if (pos_ >= text_.size()) Fail(file_, line_, "escape at the end of the input");
    const char c = text_[pos_++];
    switch (c) {
      case 'n': bytes->push_back('\n'); return;
      case 'r': bytes->push_back('\r'); return;
      case 't': bytes->push_back('\t'); return;
      case 'a': bytes->push_back('\a'); return;
      case '\\': bytes->push_back('\\'); return;
      case '"': bytes->push_back('"'); return;
      case '\'': bytes->push_back('\''); return;
      case 'x': {
        int value = 0, digits = 0;
        // At most two digits are taken, so \x41B is the byte 0x41 followed by the letter B.
        while (digits < 2 && pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
          const char h = text_[pos_++];
          value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
          ++digits;
        }
        if (digits == 0) Fail(file_, line_, "\\x needs hexadecimal digits");
        bytes->push_back(static_cast<char>(value));
        return;
      }
      default:
        if (c >= '0' && c <= '7') {
          int value = c - '0', digits = 1;
          // \101 gives 1, then 1 * 8 + 0 = 8, then 8 * 8 + 1 = 65. Three digits can reach 511,
          // hence the check that follows.
          while (digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7') {
            value = value * 8 + (text_[pos_++] - '0');
            ++digits;
          }
          if (value > 255) Fail(file_, line_, "octal escape above 255");
          bytes->push_back(static_cast<char>(value));
          return;
        }
        Fail(file_, line_, std::string("unknown escape \\") + c);
    }
  }

  // Appends UTF-8 source text converted to code page 437.
  void AppendConverted(std::string_view utf8, std::string* bytes) {
    if (utf8.empty()) return;
    // NUL serves as the mark for a character without a code, which the next test looks for. A NUL
    // that is wanted in the data has to be written as an escape, since escapes do not pass through
    // here.
    const std::string converted = gui::Utf8ToCp437(utf8, '\0');
    if (converted.find('\0') != std::string::npos)
      Fail(file_, line_, "text has a character outside code page 437 (use \\xNN for a byte)");
    *bytes += converted;
  }

  // Plain text is converted in runs between escapes, so a multi-byte UTF-8 character stays whole,
  // while bytes from escapes go in unconverted: \x82 stays 0x82.
  Token String() {
    Token t = Make(Tok::kString);
    ++pos_;
    size_t run = pos_;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') Fail(file_, t.line, "unterminated string");
      const char c = text_[pos_];
      if (c == '"') {
        AppendConverted(text_.substr(run, pos_ - run), &t.bytes);
        ++pos_;
        break;
      }
      if (c == '\\') {
        AppendConverted(text_.substr(run, pos_ - run), &t.bytes);
        ++pos_;
        if (pos_ >= text_.size()) Fail(file_, t.line, "unterminated string");
        Escape(&t.bytes);
        run = pos_;
        continue;
      }
      ++pos_;
    }
    return t;
  }

  // Yields a number token, so 'A' can stand wherever 65 can.
  Token CharLiteral() {
    Token t = Make(Tok::kNumber);
    ++pos_;
    std::string bytes;
    size_t run = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\'' && text_[pos_] != '\n') {
      if (text_[pos_] == '\\') {
        AppendConverted(text_.substr(run, pos_ - run), &bytes);
        ++pos_;
        if (pos_ >= text_.size()) Fail(file_, t.line, "unterminated character literal");
        Escape(&bytes);
        run = pos_;
      } else {
        ++pos_;
      }
    }
    if (pos_ >= text_.size() || text_[pos_] != '\'') Fail(file_, t.line, "unterminated character literal");
    AppendConverted(text_.substr(run, pos_ - run), &bytes);
    ++pos_;
    // The length is tested after conversion: an é written in UTF-8 is two bytes in the source but
    // the single byte 0x82 in code page 437, so it is accepted and gives 130.
    if (bytes.size() != 1) Fail(file_, t.line, "character literal must be one character");
    t.number = static_cast<uint8_t>(bytes[0]);
    return t;
  }

  Token Punctuation() {
    Token t = Make(Tok::kPunct);
    const char c = text_[pos_];
    // The shift operators must be one token, because Expression compares the whole text of a
    // punctuator.
    if ((c == '<' || c == '>') && Peek(1) == c) {
      t.text = std::string(2, c);
      pos_ += 2;
      return t;
    }
    if (std::strchr(",|&^+-*/%~!(){};=<>:.[]", c) == nullptr)
      Fail(file_, line_, std::string("unexpected character '") + c + "'");
    t.text = std::string(1, c);
    ++pos_;
    return t;
  }

  // The rest of the current line (joined across backslash-newlines).
  std::string RestOfLine() {
    std::string line;
    // Stops in front of the newline and leaves it to Run, which counts the line and sets
    // line_start again.
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      if (text_[pos_] == '\\' && Peek(1) == '\n') {
        pos_ += 2;
        // Joined lines are counted here, since Run never sees their newlines; without this, later
        // messages would name too low a line.
        ++line_;
        continue;
      }
      line.push_back(text_[pos_++]);
    }
    return line;
  }

  void Directive(std::vector<Token>* out);

  Context* context_;
  std::string file_;
  // A view only: the caller's text has to live until Run returns.
  std::string_view text_;
  size_t pos_ = 0;
  int line_;
  int depth_;
  bool preprocess_;
  // True while the last token is a literal that a further one on the same line may extend.
  bool joinable_ = false;
  // One entry for each #ifdef or #ifndef still open, innermost last.
  std::vector<bool> conditions_;
};

// ---------------------------------------------------------------------------
// Expressions over a token vector

class Expression {
 public:
  // `pos` is the caller's own position and moves past whatever is read. Reading stops at the first
  // token that cannot continue the expression, which is left for the caller.
  Expression(const std::vector<Token>& tokens, size_t* pos, const SymbolTable& symbols)
      : t_(tokens), pos_(*pos), symbols_(symbols) {}

  int64_t Parse() { return Or(); }
  // Stops in front of a top-level |, so that Parser::Style can take the terms one at a time and
  // see a NOT before each. A | inside parentheses still belongs to the term.
  int64_t ParseXor() { return Xor(); }

 private:
  bool AcceptPunct(const char* p) {
    if (pos_ < t_.size() && t_[pos_].kind == Tok::kPunct && t_[pos_].text == p) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Past the end the last token stands in, so that a message about missing input still names a
  // file and line.
  const Token& Current() const {
    static const Token kEnd;
    return pos_ < t_.size() ? t_[pos_] : (t_.empty() ? kEnd : t_.back());
  }
  [[noreturn]] void Error(const std::string& m) const { Fail(Current().file, Current().line, m); }

  // Values are 64-bit; an expression whose result does not fit is an error,
  // never a wrapped (or, for the smallest value divided by -1, trapping)
  // result.
  void Check(bool overflowed) const {
    if (overflowed) Error("value out of range in expression");
  }

  // Each level takes its operands from the next tighter one, which gives the precedence of C: 1 |
  // 2 + 3 * 4 is 1 | 14, that is 15.
  int64_t Or() {
    int64_t v = Xor();
    while (AcceptPunct("|")) v |= Xor();
    return v;
  }
  int64_t Xor() {
    int64_t v = And();
    while (AcceptPunct("^")) v ^= And();
    return v;
  }
  int64_t And() {
    int64_t v = Shift();
    while (AcceptPunct("&")) v &= Shift();
    return v;
  }
  int64_t Shift() {
    int64_t v = Add();
    for (;;) {
      // The mask keeps the count within 0..63, because C++ leaves shifts by 64 or more undefined;
      // the left shift goes through an unsigned value so that a negative operand is no special
      // case.
      if (AcceptPunct("<<")) v = static_cast<int64_t>(static_cast<uint64_t>(v) << (Add() & 63));
      else if (AcceptPunct(">>")) v >>= (Add() & 63);
      else return v;
    }
  }
  int64_t Add() {
    // The running result is the left operand of the next step, so 10 - 4 - 3 is 3.
    int64_t v = Mul();
    for (;;) {
      if (AcceptPunct("+")) Check(__builtin_add_overflow(v, Mul(), &v));
      else if (AcceptPunct("-")) Check(__builtin_sub_overflow(v, Mul(), &v));
      else return v;
    }
  }
  int64_t Mul() {
    int64_t v = Unary();
    for (;;) {
      if (AcceptPunct("*")) {
        Check(__builtin_mul_overflow(v, Unary(), &v));
      } else if (AcceptPunct("/") || AcceptPunct("%")) {
        // AcceptPunct has already moved on, so the operator is the token just behind. It must be
        // looked at before Unary() moves the position further.
        const bool divide = t_[pos_ - 1].text == "/";
        const int64_t d = Unary();
        if (d == 0) Error("division by zero");
        // The quotient would be 2^63, one more than fits. The remainder is refused as well, since
        // the same operands are undefined for % in C++.
        Check(v == INT64_MIN && d == -1);
        v = divide ? v / d : v % d;
      } else {
        return v;
      }
    }
  }
  int64_t Unary() {
    if (AcceptPunct("-")) {
      const int64_t v = Unary();
      Check(v == INT64_MIN);
      return -v;
    }
    if (AcceptPunct("+")) return Unary();
    // The complement is cut to 32 bits, the width of the style words: ~1 is 0xFFFFFFFE instead of
    // -2, so it passes the range check of Word32.
    if (AcceptPunct("~")) return ~Unary() & 0xFFFFFFFFLL;
    if (AcceptPunct("!")) return !Unary();
    return Primary();
  }
  int64_t Primary() {
    if (AcceptPunct("(")) {
      const int64_t v = Or();
      if (!AcceptPunct(")")) Error("')' expected");
      return v;
    }
    if (pos_ >= t_.size()) Error("value expected at end of input");
    const Token& t = t_[pos_];
    if (t.kind == Tok::kNumber) {
      ++pos_;
      return t.number;
    }
    if (t.kind == Tok::kIdent) {
      // Only names with a number are found. One that is merely listed in `valueless` satisfies
      // #ifdef but is unknown here.
      auto it = symbols_.find(t.text);
      if (it == symbols_.end()) Error("unknown name " + t.text);
      ++pos_;
      return it->second;
    }
    Error("value expected");
  }

  const std::vector<Token>& t_;
  // A reference into the caller, as are the tokens and symbols: an Expression must not outlive
  // them.
  size_t& pos_;
  const SymbolTable& symbols_;
};

// Defines from a C or C++ header: "#define NAME value" and
// "constexpr TYPE NAME = value;" lines whose value is a plain expression.
// Everything else in the header is ignored.
void ScanHeader(Context* context, const std::string& file, const std::string& text, int depth);

// Computes a define's value at once instead of keeping its text. After "#define A 2+3", A * 2 is
// 10, where C's substitution would give 8; and a define that names a symbol not yet known gets no
// value. `value` may be written even when the result is false, so callers must test the result
// first.
bool TryEvaluate(Context* context, const std::string& file, int line, const std::string& source, int64_t* value) {
  std::vector<Token> tokens;
  try {
    Tokenizer(context, file, source, line, 0, false).Run(&tokens);
    if (tokens.empty()) return false;
    size_t pos = 0;
    Expression e(tokens, &pos, context->symbols);
    *value = e.Parse();
    // Tokens left over mean the text is more than an expression, as in "5 abc", and so not a
    // value.
    return pos == tokens.size();
  } catch (const Failure&) {
    return false;
  }
}

// Looks in the including file's directory first, then in the -I directories in their order; the
// first file that opens wins. An absolute name is returned without a test, so a missing one shows
// when it is read. An empty result means not found.
std::string FindInclude(Context* context, const std::string& including_file, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::vector<std::string> dirs{DirectoryOf(including_file)};
  dirs.insert(dirs.end(), context->include_dirs.begin(), context->include_dirs.end());
  for (const auto& d : dirs) {
    const std::string candidate = d + "/" + name;
    std::ifstream probe(candidate);
    if (probe) return candidate;
  }
  return "";
}

void TokenizeFile(Context* context, const std::string& path, int depth, std::vector<Token>* out);

void Tokenizer::Directive(std::vector<Token>* out) {
  // Kept because RestOfLine advances line_ over joined lines; errors name the line of the #
  // itself.
  const int line = line_;
  ++pos_;  // '#'
  std::string rest = RestOfLine();
  // Comments on directive lines.
  if (auto c = rest.find("//"); c != std::string::npos) rest.erase(c);
  size_t i = 0;
  auto skip_space = [&] {
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
  };
  // Returns an empty string when no name follows, and leaves `i` on the character right after the
  // name, which the #define branch relies on.
  auto word = [&] {
    skip_space();
    std::string w;
    while (i < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[i])) || rest[i] == '_')) w.push_back(rest[i++]);
    return w;
  };
  const std::string name = word();
  if (name == "ifdef" || name == "ifndef") {
    const std::string symbol = word();
    const bool defined = context_->symbols.count(symbol) != 0 || context_->valueless.count(symbol) != 0;
    // Pushed even inside a switched-off branch, so that the #endif belonging to it removes this
    // entry and not the enclosing one.
    conditions_.push_back(name == "ifdef" ? defined : !defined);
    return;
  }
  if (name == "else") {
    if (conditions_.empty()) Fail(file_, line, "#else without #if");
    // Flips the innermost condition only. In a switched-off outer branch the result stays
    // inactive, because Active() looks at them all.
    conditions_.back() = !conditions_.back();
    return;
  }
  if (name == "endif") {
    if (conditions_.empty()) Fail(file_, line, "#endif without #if");
    conditions_.pop_back();
    return;
  }
  // The conditionals above must be followed everywhere to keep the nesting right; the directives
  // below have effects and count only in an active branch.
  if (!Active()) return;
  if (name == "include") {
    skip_space();
    if (i >= rest.size() || (rest[i] != '"' && rest[i] != '<')) Fail(file_, line, "#include needs a file name");
    const char close = rest[i] == '"' ? '"' : '>';
    const auto end = rest.find(close, i + 1);
    if (end == std::string::npos) Fail(file_, line, "#include: unterminated file name");
    const std::string target = rest.substr(i + 1, end - i - 1);
    const std::string found = FindInclude(context_, file_, target);
    if (found.empty()) {
      if (close == '>') return;  // system headers hold nothing for resources
      Fail(file_, line, "cannot find include file " + target);
    }
    // This is what ends a file that includes itself. The main file has depth 0, so 32 nested
    // levels pass and the 33rd fails.
    if (depth_ + 1 > kMaxIncludeDepth) Fail(file_, line, "includes nested too deeply");
    TokenizeFile(context_, found, depth_ + 1, out);
    return;
  }
  if (name == "define") {
    const std::string symbol = word();
    if (symbol.empty()) Fail(file_, line, "#define needs a name");
    // As in C, the parenthesis must touch the name: "#define X(a) a" is passed over, while
    // "#define X (5)" has a blank first and gives 5.
    if (i < rest.size() && rest[i] == '(') return;  // function-like macros are not resource values
    int64_t value;
    if (TryEvaluate(context_, file_, line, rest.substr(i), &value)) {
      context_->symbols[symbol] = value;
      context_->valueless.erase(symbol);
    } else {
      // A redefinition without a usable value also removes the old number, so that no statement
      // goes on using it.
      context_->symbols.erase(symbol);
      context_->valueless.insert(symbol);
    }
    return;
  }
  if (name == "undef") {
    const std::string symbol = word();
    context_->symbols.erase(symbol);
    context_->valueless.erase(symbol);
    return;
  }
  if (name == "pragma") return;
  Fail(file_, line, "unsupported directive #" + name);
}

// Works line by line and does not follow #ifdef or #ifndef: both sides of a condition are read, in
// file order. An include guard simply becomes a name without a value.
void ScanHeader(Context* context, const std::string& file, const std::string& text, int depth) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto c = line.find("//"); c != std::string::npos) line.erase(c);
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "#include" || first == "#define") {
      std::vector<Token> ignored;
      try {
        // Reuses Directive for one line. Nested headers add their symbols through the shared
        // context; tokens of any other included file go into `ignored` and are dropped.
        Tokenizer(context, file, line, number, depth, true).Run(&ignored);
      } catch (const Failure&) {
        // A header line the resource compiler does not understand is not an error.
      }
      continue;
    }
    // constexpr [type words] NAME = value;
    const auto eq = line.find('=');
    // The keyword may stand anywhere before the '=', so "inline constexpr" is found too.
    const auto kw = line.find("constexpr ");
    if (kw == std::string::npos || eq == std::string::npos || eq < kw) continue;
    if (line.find("==") == eq) continue;
    std::string left = line.substr(0, eq);
    while (!left.empty() && std::isspace(static_cast<unsigned char>(left.back()))) left.pop_back();
    // Walks back from the '=' over the name: "constexpr uint32_t kLimit = 40;" gives the symbol
    // kLimit and the source " 40", whatever the type in front.
    size_t start = left.size();
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(left[start - 1])) || left[start - 1] == '_')) --start;
    const std::string symbol = left.substr(start);
    std::string right = line.substr(eq + 1);
    const auto semicolon = right.find(';');
    // An array such as "kTable[] = ..." has ']' before the '=', which leaves the name empty; a
    // value that runs on to another line has no semicolon. Both are passed over.
    if (symbol.empty() || semicolon == std::string::npos) continue;
    right.erase(semicolon);
    int64_t value;
    // On failure an earlier value of the name stays, unlike in the #define branch of Directive.
    if (TryEvaluate(context, file, number, right, &value)) context->symbols[symbol] = value;
  }
}

void TokenizeFile(Context* context, const std::string& path, int depth, std::vector<Token>* out) {
  std::string text;
  // There is no line to name here: the path alone identifies the file that could not be read.
  if (!ReadWholeFile(path, &text)) throw Failure{path + ": cannot read file"};
  // Recorded before the contents are looked at, so a file with an error in it is still among the
  // dependencies.
  context->dependencies.push_back(path);
  if (IsHeaderFile(path)) {
    ScanHeader(context, path, text, depth);
    return;
  }
  // Any file without a header's extension is read as resource text, and its statements take part
  // in the result.
  Tokenizer(context, path, text, 1, depth, true).Run(out);
}

// ---------------------------------------------------------------------------
// Statements

class Parser {
 public:
  Parser(Context* context, std::vector<Token> tokens, ResourceFile* out)
      : context_(context), t_(std::move(tokens)), out_(out) {}

  void Run() {
    while (!AtEnd()) Statement();
    // Reached once every statement has parsed; after an error the lists in `out` keep whatever
    // order and content they had.
    Finish();
  }

 private:
  bool AtEnd() const { return pos_ >= t_.size(); }
  const Token& Current() const {
    static const Token kEnd;
    if (!AtEnd()) return t_[pos_];
    return t_.empty() ? kEnd : t_.back();
  }
  [[noreturn]] void Error(const std::string& m) const { Fail(Current().file, Current().line, m); }

  // Values are 64-bit; an expression whose result does not fit is an error,
  // never a wrapped (or, for the smallest value divided by -1, trapping)
  // result.
  void Check(bool overflowed) const {
    if (overflowed) Error("value out of range in expression");
  }

  bool IsIdent(const char* word) const {
    return !AtEnd() && t_[pos_].kind == Tok::kIdent && t_[pos_].text == word;
  }
  bool IsPunct(const char* p) const { return !AtEnd() && t_[pos_].kind == Tok::kPunct && t_[pos_].text == p; }
  bool AcceptIdent(const char* word) {
    if (!IsIdent(word)) return false;
    ++pos_;
    return true;
  }
  bool AcceptPunct(const char* p) {
    if (!IsPunct(p)) return false;
    ++pos_;
    return true;
  }
  void ExpectComma() {
    if (!AcceptPunct(",")) Error("',' expected");
  }
  // The two spellings are equal and nothing records which one opened a block, so BEGIN may be
  // closed by a brace.
  bool AcceptBegin() { return AcceptIdent("BEGIN") || AcceptPunct("{"); }
  void ExpectBegin() {
    if (!AcceptBegin()) Error("BEGIN expected");
  }
  bool AcceptEnd() { return AcceptIdent("END") || AcceptPunct("}"); }
  bool IsEnd() const { return IsIdent("END") || IsPunct("}"); }

  int64_t Value() {
    Expression e(t_, &pos_, context_->symbols);
    return e.Parse();
  }
  // The position is taken before evaluating, so that a range error points at the start of the
  // expression and not at the token after it.
  int64_t Value(int64_t min, int64_t max, const char* what) {
    const Token& at = Current();
    const int64_t v = Value();
    if (v < min || v > max)
      Fail(at.file, at.line, std::string(what) + " " + std::to_string(v) + " out of range " + std::to_string(min) +
                                 ".." + std::to_string(max));
    return v;
  }
  // Negative ids are refused here: the 16 bits of -1 have to be written as 65535 or 0xFFFF. String
  // tables have their own rule.
  uint32_t Id(const char* what) { return static_cast<uint32_t>(Value(0, 65535, what)); }
  int16_t Coordinate() { return static_cast<int16_t>(Value(-32768, 32767, "coordinate")); }
  // Accepts signed and unsigned spellings of the same 32 bits: -1 and 0xFFFFFFFF give one result.
  uint32_t Word32() { return static_cast<uint32_t>(Value(-0x80000000LL, 0xFFFFFFFFLL, "value")); }

  std::string StringLiteral() {
    if (AtEnd() || t_[pos_].kind != Tok::kString) Error("text in double quotes expected");
    return t_[pos_++].bytes;
  }
  bool IsString() const { return !AtEnd() && t_[pos_].kind == Tok::kString; }

  // Style: terms joined by '|', a term preceded by NOT clears its bits. An
  // empty field (", ,") keeps `base`.
  uint32_t Style(uint32_t base) {
    if (IsPunct(",")) return base;
    // Bits to set and to clear are gathered apart, so the order of the terms makes no difference.
    uint32_t set = 0, clear = 0;
    do {
      const bool negate = AcceptIdent("NOT");
      Expression e(t_, &pos_, context_->symbols);
      const auto v = static_cast<uint32_t>(e.ParseXor());
      (negate ? clear : set) |= v;
    } while (AcceptPunct("|"));
    // Clearing comes last and wins. With the PUSHBUTTON base 0x80020000, "NOT 0x00020000 | 0x0400"
    // gives set 0x0400 and clear 0x00020000, hence 0x80000400.
    return (base | set) & ~clear;
  }

  // Accepted in any order and number so that sources containing them parse; nothing about them is
  // stored.
  void SkipLoadOptions() {
    while (IsIdent("LOADONCALL") || IsIdent("PRELOAD") || IsIdent("MOVEABLE") || IsIdent("FIXED") ||
           IsIdent("DISCARDABLE") || IsIdent("SEGALIGN") || IsIdent("IMPURE") || IsIdent("PURE"))
      ++pos_;
  }

  // Chooses by the first word, which must match exactly, case included. ICON at this level defines
  // an image; inside a dialog the same word is a control that refers to one.
  void Statement() {
    if (AcceptIdent("STRINGTABLE") || AcceptIdent("MESSAGETABLE")) return StringTable();
    if (AcceptIdent("ACCELTABLE")) return AccelTableStatement();
    if (AcceptIdent("MENU")) return MenuStatement();
    if (AcceptIdent("DLGTEMPLATE") || AcceptIdent("WINDOWTEMPLATE")) return DialogStatement();
    if (AcceptIdent("POINTER")) return PointerStatement(PointerKind::kPointer);
    if (AcceptIdent("ICON")) return PointerStatement(PointerKind::kIcon);
    if (AcceptIdent("RESOURCE")) return ResourceStatement();
    if (AcceptIdent("RCDATA")) {
      Data d;
      d.type = kTypeRcData;
      d.id = Id("resource id");
      SkipLoadOptions();
      DataBlock(&d.bytes);
      AddData(std::move(d));
      return;
    }
    if (Current().kind == Tok::kIdent) Error("unknown statement " + Current().text);
    Error("statement expected");
  }

  // ---- string tables
  void StringTable() {
    SkipLoadOptions();
    ExpectBegin();
    while (!AcceptEnd()) {
      if (AtEnd()) Error("END expected");
      const Token& at = Current();
      const int64_t raw = Value(-65535, 65535, "string id");
      // A negative id counts down from 65536: -1 becomes 65535 and -65535 becomes 1. The two
      // spellings therefore collide as duplicates.
      const auto id = static_cast<uint32_t>(raw < 0 ? 65536 + raw : raw);
      AcceptPunct(",");
      std::string text = StringLiteral();
      // STRINGTABLE and MESSAGETABLE fill the same map, so an id may occur once across all of
      // them. emplace keeps the first text and reports the second.
      if (!out_->strings.emplace(id, std::move(text)).second)
        Fail(at.file, at.line, "string " + std::to_string(id) + " defined twice");
    }
  }

  // ---- accelerator tables
  void AccelTableStatement() {
    rc::AccelTable table;
    const Token& at = Current();
    table.id = Id("accelerator table id");
    SkipLoadOptions();
    ExpectBegin();
    while (!AcceptEnd()) {
      if (AtEnd()) Error("END expected");
      Accel a;
      bool key_is_text = false;
      if (IsString()) {
        const std::string key = StringLiteral();
        if (key.size() != 1) Error("an accelerator key text is one character");
        a.key = static_cast<uint8_t>(key[0]);
        key_is_text = true;
      } else {
        // A character literal arrives here too, because the tokenizer made it a number: 'a' is a
        // numeric key, "a" a text key, and their default flags differ.
        a.key = static_cast<uint16_t>(Value(0, 0xFFFF, "key"));
      }
      ExpectComma();
      a.command = static_cast<uint16_t>(Value(0, 0xFFFF, "command"));
      while (AcceptPunct(",")) {
        // Flags may be given as words, as numbers or mixed; each comma adds one more, and a number
        // may itself be an expression with |.
        if (AcceptIdent("CHAR")) a.flags |= kAfChar;
        else if (AcceptIdent("VIRTUALKEY")) a.flags |= kAfVirtualKey;
        else if (AcceptIdent("SCANCODE")) a.flags |= kAfScanCode;
        else if (AcceptIdent("SHIFT")) a.flags |= 0x0008;
        else if (AcceptIdent("CONTROL")) a.flags |= 0x0010;
        else if (AcceptIdent("ALT")) a.flags |= 0x0020;
        else if (AcceptIdent("LONEKEY")) a.flags |= 0x0040;
        else if (AcceptIdent("SYSCOMMAND")) a.flags |= 0x0100;
        else if (AcceptIdent("HELP")) a.flags |= 0x0200;
        else a.flags |= static_cast<uint16_t>(Value(0, 0xFFFF, "accelerator flags"));
      }
      // An entry that names no kind of key gets one from how the key was written. For "x", 10,
      // CONTROL the flags are 0x0010 here and become 0x0011.
      if ((a.flags & (kAfChar | kAfVirtualKey | kAfScanCode)) == 0) a.flags |= key_is_text ? kAfChar : kAfVirtualKey;
      table.entries.push_back(a);
    }
    for (const auto& t : out_->accel_tables)
      if (t.id == table.id) Fail(at.file, at.line, "accelerator table " + std::to_string(table.id) + " defined twice");
    out_->accel_tables.push_back(std::move(table));
  }

  // ---- menus
  std::vector<PresParam> PresParams() {
    std::vector<PresParam> list;
    // Reads any number of consecutive PRESPARAMS statements; an empty list is normal, so callers
    // can ask without looking first.
    while (AcceptIdent("PRESPARAMS")) {
      PresParam p;
      p.id = Word32();
      while (AcceptPunct(",")) {
        if (IsString()) {
          p.value += StringLiteral();
          // Every string gets its own terminating NUL, and every number takes four bytes, low byte
          // first. "Ab", 1 becomes 41 62 00 01 00 00 00.
          p.value.push_back('\0');
        } else {
          const uint32_t v = Word32();
          for (int b = 0; b < 4; ++b) p.value.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
        }
      }
      // An empty string in quotes still counts as a value, since its NUL is already in the buffer.
      if (p.value.empty()) Error("PRESPARAMS needs a value");
      list.push_back(std::move(p));
    }
    return list;
  }

  // Reads one menu level and calls itself for each SUBMENU. Parameters may stand before BEGIN and
  // also between the items; both end in `pres`, in source order.
  void MenuItems(std::vector<MenuItem>* items, std::vector<PresParam>* pres) {
    *pres = PresParams();
    ExpectBegin();
    while (!AcceptEnd()) {
      if (AtEnd()) Error("END expected");
      if (IsIdent("PRESPARAMS")) {
        auto more = PresParams();
        pres->insert(pres->end(), more.begin(), more.end());
        continue;
      }
      MenuItem item;
      if (AcceptIdent("MENUITEM")) {
        if (AcceptIdent("SEPARATOR")) {
          // A separator written this way has no text and keeps id 0, so ItemHead is not called for
          // it.
          item.style = kMisSeparator;
          items->push_back(std::move(item));
          continue;
        }
        ItemHead(&item);
      } else if (AcceptIdent("SUBMENU")) {
        ItemHead(&item);
        // Added after ItemHead, which may have replaced the style, so a submenu has this bit
        // whatever its source says.
        item.style |= kMisSubmenu;
        // `item` is still a local here and enters the list once it is complete; a pointer into
        // `items` could be left dangling when that vector grows.
        MenuItems(&item.submenu_items, &item.submenu_pres_params);
      } else {
        Error("MENUITEM or SUBMENU expected");
      }
      items->push_back(std::move(item));
    }
  }

  void ItemHead(MenuItem* item) {
    item->text = StringLiteral();
    ExpectComma();
    item->id = static_cast<uint16_t>(Id("menu item id"));
    item->style = kMisText;
    if (AcceptPunct(",")) {
      if (!IsPunct(",")) {  // an empty style keeps the default
        item->style = static_cast<uint16_t>(Style(0));
        // A style that names no kind of item is taken as text: 0x0100 becomes 0x0101.
        if ((item->style & (kMisText | kMisBitmap | kMisSeparator | kMisOwnerDraw)) == 0) item->style |= kMisText;
      }
      // Reached for an empty style as well: "Open", 101, , 0x2000 keeps the text style and sets
      // the attribute to 0x2000.
      if (AcceptPunct(",")) item->attribute = static_cast<uint16_t>(Style(0));
    }
  }

  void MenuStatement() {
    Menu menu;
    const Token& at = Current();
    menu.id = Id("menu id");
    SkipLoadOptions();
    MenuItems(&menu.items, &menu.pres_params);
    // Ids are compared after the whole block is read, but the message points at the id, whose
    // position was saved at the start.
    for (const auto& m : out_->menus)
      if (m.id == menu.id) Fail(at.file, at.line, "menu " + std::to_string(menu.id) + " defined twice");
    out_->menus.push_back(std::move(menu));
  }

  // ---- dialogs
  struct Shorthand {
    const char* keyword;
    // Becomes the class name "#3", "#5" and so on, the form ClassName also produces for numeric
    // classes.
    int class_number;
    uint32_t style;
  };

  static const Shorthand* FindShorthand(const std::string& word) {
    // Static, so the pointer handed out stays valid. The styles are starting values: those in the
    // source are added to them, and NOT takes bits away.
    static const Shorthand kShorthands[] = {
        {"PUSHBUTTON", 3, 0x0000 | kWsTabstop | kWsVisible},
        {"DEFPUSHBUTTON", 3, 0x0400 | kWsTabstop | kWsVisible},
        {"CHECKBOX", 3, 0x0001 | kWsTabstop | kWsVisible},
        {"AUTOCHECKBOX", 3, 0x0002 | kWsTabstop | kWsVisible},
        {"RADIOBUTTON", 3, 0x0003 | kWsTabstop | kWsVisible},
        {"AUTORADIOBUTTON", 3, 0x0004 | kWsTabstop | kWsVisible},
        {"LTEXT", 5, 0x0001 | 0x0000 | kWsGroup | kWsVisible},
        {"CTEXT", 5, 0x0001 | 0x0100 | kWsGroup | kWsVisible},
        {"RTEXT", 5, 0x0001 | 0x0200 | kWsGroup | kWsVisible},
        {"GROUPBOX", 5, 0x0002 | kWsGroup | kWsVisible},
        {"ICON", 5, 0x0003 | kWsVisible},
        {"ENTRYFIELD", 6, 0x0004 | 0x0008 | kWsTabstop | kWsVisible},
        {"LISTBOX", 7, 0x0004 | kWsTabstop | kWsVisible},
        {"MLE", 10, 0x0002 | kWsTabstop | kWsVisible},
        {"COMBOBOX", 2, 0x0001 | kWsTabstop | kWsVisible},
        {"SPINBUTTON", 32, kWsTabstop | kWsVisible},
        {"CONTAINER", 37, kWsTabstop | kWsVisible},
        {"VALUESET", 39, kWsTabstop | kWsVisible},
    };
    for (const auto& s : kShorthands)
      if (word == s.keyword) return &s;
    return nullptr;
  }

  std::string ClassName() {
    if (IsString()) {
      std::string name = StringLiteral();
      if (name.empty()) Error("empty class name");
      return name;
    }
    const int64_t v = Value();
    // A numeric class is an offset above kPublicClassBase: base + 3 becomes "#3". The base itself
    // and plain small numbers are refused, which catches a number put in the class position by
    // mistake.
    if (v > kPublicClassBase && v <= kPublicClassBase + 0xFFFF) return "#" + std::to_string(v - kPublicClassBase);
    Error("window class expected (WC_* or a class name in quotes)");
  }

  void Geometry(DialogItem* item) {
    item->x = Coordinate();
    ExpectComma();
    item->y = Coordinate();
    ExpectComma();
    item->cx = Coordinate();
    ExpectComma();
    item->cy = Coordinate();
  }

  // After the head of a window: CTLDATA, PRESPARAMS and the children.
  void WindowTail(DialogItem* item) {
    // CTLDATA and PRESPARAMS may come in any order and repeat; their contents add up. Both must
    // stand before the block of children.
    for (;;) {
      if (AcceptIdent("CTLDATA")) {
        do {
          if (IsString()) {
            item->control_data += StringLiteral();
            // Strings are terminated here, unlike in a data block, where the bytes stand as
            // written.
            item->control_data.push_back('\0');
          } else {
            const Token& at = Current();
            const bool is_long = !AtEnd() && t_[pos_].is_long;
            const int64_t v = Value();
            // 1, 2L is written as 01 00 02 00 00 00: two bytes for the plain number, four for the
            // long, low byte first.
            const int width = is_long ? 4 : 2;
            // The range covers both readings of a 16-bit word, so -1 and 0xFFFF are accepted and
            // give the same bytes.
            if (!is_long && (v < -32768 || v > 0xFFFF))
              Fail(at.file, at.line, "CTLDATA word out of range (write a long as 123L)");
            for (int b = 0; b < width; ++b) item->control_data.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
          }
        } while (AcceptPunct(","));
        // The limit applies to the sum of all CTLDATA statements of this window, not to one alone.
        if (item->control_data.size() > 0xFFFF) Error("control data too long");
        continue;
      }
      if (IsIdent("PRESPARAMS")) {
        auto list = PresParams();
        item->pres_params.insert(item->pres_params.end(), list.begin(), list.end());
        continue;
      }
      break;
    }
    // The block is optional. Children are read by Window(), which comes back here for their own
    // children, so windows nest freely and keep their source order.
    if (AcceptBegin()) {
      while (!AcceptEnd()) {
        if (AtEnd()) Error("END expected");
        item->children.push_back(Window());
      }
    }
  }

  DialogItem Window() {
    DialogItem item;
    if (AcceptIdent("DIALOG") || AcceptIdent("FRAME")) {
      item.class_name = "#1";
      item.text = StringLiteral();
      ExpectComma();
      item.id = static_cast<uint16_t>(Id("window id"));
      ExpectComma();
      Geometry(&item);
      // The starting style is 0x14000090 and lacks the visible bit. Styles in the source are added
      // to it, so removing one of these bits takes a NOT.
      item.style = kFsNoByteAlign | kFsDlgBorder | kWsClipSiblings | kWsSaveBits;
      if (AcceptPunct(",")) {
        item.style = Style(item.style);
        if (AcceptPunct(",")) item.frame_flags = Style(0);
      }
    } else if (AcceptIdent("CONTROL") || AcceptIdent("WINDOW")) {
      item.text = StringLiteral();
      ExpectComma();
      item.id = static_cast<uint16_t>(Id("window id"));
      ExpectComma();
      Geometry(&item);
      ExpectComma();
      item.class_name = ClassName();
      // There is no starting style here, not even the visible bit, in contrast to the shorthand
      // keywords.
      if (AcceptPunct(",")) item.style = Style(0);
      // Frame flags belong to class "#1" alone; for any other class a further comma is left unread
      // and ends in an error.
      if (item.class_name == "#1" && AcceptPunct(",")) item.frame_flags = Style(0);
    } else if (!AtEnd() && t_[pos_].kind == Tok::kIdent && FindShorthand(t_[pos_].text) != nullptr) {
      const Shorthand* s = FindShorthand(t_[pos_++].text);
      item.class_name = "#" + std::to_string(s->class_number);
      if (std::string(s->keyword) == "ICON") {
        // The image is named by number in the text field: icon id 5 gives the text "#5".
        item.text = "#" + std::to_string(Id("icon id"));
        ExpectComma();
      } else if (IsString()) {  // LISTBOX, CONTAINER and the like are written without a text
        item.text = StringLiteral();
        ExpectComma();
      }
      item.id = static_cast<uint16_t>(Id("window id"));
      ExpectComma();
      Geometry(&item);
      item.style = s->style;
      // LTEXT followed by a style keeps its group and visible bits unless NOT removes them; an
      // empty field leaves the starting style as it is.
      if (AcceptPunct(",")) item.style = Style(item.style);
    } else {
      Error("window statement expected (DIALOG, CONTROL, PUSHBUTTON, ...)");
    }
    WindowTail(&item);
    return item;
  }

  void DialogStatement() {
    Dialog dialog;
    const Token& at = Current();
    dialog.id = Id("dialog id");
    SkipLoadOptions();
    ExpectBegin();
    // Tested first so that an empty template gets its own message instead of the general one from
    // Window().
    if (IsEnd()) Error("a dialog template needs its DIALOG");
    dialog.frame = Window();
    // Further windows have to be children of the first one, because Dialog has room for a single
    // frame.
    if (!AcceptEnd()) Error("END expected: a template holds one dialog window");
    for (const auto& d : out_->dialogs)
      if (d.id == dialog.id) Fail(at.file, at.line, "dialog " + std::to_string(dialog.id) + " defined twice");
    out_->dialogs.push_back(std::move(dialog));
  }

  // ---- pointers and icons
  struct PixelKind {
    uint32_t argb;
    bool invert;
  };

  void PointerStatement(PointerKind kind) {
    Pointer p;
    p.kind = kind;
    const Token& at = Current();
    p.id = Id("pointer id");
    SkipLoadOptions();
    // Pixel characters known from the start: '.' and blank are transparent, '#' is black, 'o'
    // white and '^' inverts the screen. COLOR can add to them or replace them.
    std::map<char, PixelKind> colours{{'.', {0, false}}, {' ', {0, false}}, {'#', {0xFF000000u, false}},
                                      {'o', {0xFFFFFFFFu, false}}, {'^', {0, true}}};
    bool hot_given = false;
    std::vector<std::string> rows;
    std::vector<int> row_lines;
    ExpectBegin();
    while (!AcceptEnd()) {
      if (AtEnd()) Error("END expected");
      if (AcceptIdent("HOTSPOT")) {
        // The range is wide at first because HOTSPOT may come before the rows; it is held against
        // the real size once that is known.
        p.hot_x = static_cast<int>(Value(-32768, 32767, "hot spot"));
        ExpectComma();
        p.hot_y = static_cast<int>(Value(-32768, 32767, "hot spot"));
        hot_given = true;
      } else if (AcceptIdent("COLOR") || AcceptIdent("COLOUR")) {
        const std::string c = StringLiteral();
        if (c.size() != 1) Error("COLOR names one character");
        AcceptPunct(",");
        // An RGB value gets full alpha: 0xFF0000 is stored as 0xFFFF0000. Transparent and
        // inverting pixels both have the colour 0 and differ in the flag.
        if (AcceptIdent("TRANSPARENT")) colours[c[0]] = {0, false};
        else if (AcceptIdent("INVERT")) colours[c[0]] = {0, true};
        else colours[c[0]] = {0xFF000000u | (static_cast<uint32_t>(Value(0, 0xFFFFFF, "RGB colour"))), false};
      } else if (IsString()) {
        // One literal is one row; the tokenizer does not join literals across lines, which is what
        // keeps rows separate. The line is saved because rows are checked after the block.
        row_lines.push_back(Current().line);
        rows.push_back(StringLiteral());
      } else {
        Error("HOTSPOT, COLOR or a row of pixels expected");
      }
    }
    if (rows.empty()) Fail(at.file, at.line, "a pointer needs rows of pixels");
    p.height = static_cast<int>(rows.size());
    p.width = static_cast<int>(rows[0].size());
    // The first row sets the width that the others must have. A row's bytes are in code page 437,
    // so one character is one pixel.
    if (p.width == 0 || p.width > 256 || p.height > 256) Fail(at.file, at.line, "pointer size must be 1..256");
    bool any_invert = false;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (static_cast<int>(rows[r].size()) != p.width)
        Fail(at.file, row_lines[r], "every row of a pointer has the same length");
      for (char c : rows[r]) {
        // Looked up after the whole block has been read, so a COLOR line may follow the rows that
        // use it.
        auto it = colours.find(c);
        if (it == colours.end()) Fail(at.file, row_lines[r], std::string("no COLOR for pixel '") + c + "'");
        p.pixels.push_back(it->second.argb);
        p.invert.push_back(it->second.invert ? 1 : 0);
        any_invert |= it->second.invert;
      }
    }
    // An empty vector tells the users of the model that no pixel inverts; otherwise it has one
    // entry for each pixel.
    if (!any_invert) p.invert.clear();
    if (!hot_given) {
      if (kind == PointerKind::kPointer) {
        // Without HOTSPOT a 32 x 32 pointer gets (0, 31), and an icon of that size gets its
        // middle, (16, 16).
        p.hot_x = 0;
        p.hot_y = p.height - 1;
      } else {
        p.hot_x = p.width / 2;
        p.hot_y = p.height / 2;
      }
    }
    if (p.hot_x < 0 || p.hot_x >= p.width || p.hot_y < 0 || p.hot_y >= p.height)
      Fail(at.file, at.line, "hot spot outside the pointer");
    // The kind is not compared: pointers and icons share one set of ids.
    for (const auto& q : out_->pointers)
      if (q.id == p.id) Fail(at.file, at.line, "pointer or icon " + std::to_string(p.id) + " defined twice");
    out_->pointers.push_back(std::move(p));
  }

  // ---- data blocks
  void DataBlock(std::string* bytes) {
    // Strings go in without a terminating NUL. "AB", 1, 2L becomes 41 42 01 00 02 00 00 00.
    ExpectBegin();
    while (!AcceptEnd()) {
      if (AtEnd()) Error("END expected");
      if (IsString()) {
        *bytes += StringLiteral();
      } else {
        const Token& at = Current();
        const bool is_long = t_[pos_].is_long;
        const int64_t v = Value();
        if (!is_long && (v < -32768 || v > 0xFFFF)) Fail(at.file, at.line, "word out of range (write a long as 123L)");
        for (int b = 0; b < (is_long ? 4 : 2); ++b) bytes->push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
      }
      // Commas are optional, but an expression reads on as far as it can: 1 -2 without one is the
      // single value -1.
      AcceptPunct(",");
    }
  }

  void ResourceStatement() {
    Data d;
    const Token& at = Current();
    d.type = static_cast<uint32_t>(Value(1, 65535, "resource type"));
    ExpectComma();
    d.id = Id("resource id");
    SkipLoadOptions();
    // A comma announces a file, anything else the data block in place.
    if (AcceptPunct(",")) {
      bool text = false;
      if (AcceptIdent("TEXT")) {
        text = true;
        AcceptPunct(",");
      }
      const std::string name = StringLiteral();
      // Found by the same search as an #include, starting in the directory of the file that holds
      // the statement.
      const std::string path = FindInclude(context_, at.file, name);
      std::string raw;
      if (path.empty() || !ReadWholeFile(path, &raw)) Fail(at.file, at.line, "cannot read resource file " + name);
      // Embedded files are dependencies as well, so that a change in one of them can cause a
      // rebuild.
      context_->dependencies.push_back(path);
      d.bytes = text ? TextFileBytes(raw, at) : raw;
    } else {
      DataBlock(&d.bytes);
    }
    AddData(std::move(d));
  }

  // A text file as the programs read it: code page 437, CR LF line ends and
  // Ctrl+Z at the end.
  std::string TextFileBytes(const std::string& utf8, const Token& at) {
    const std::string cp437 = gui::Utf8ToCp437(utf8, '\0');
    if (cp437.find('\0') != std::string::npos) Fail(at.file, at.line, "text file has characters outside code page 437");
    std::string out;
    for (size_t i = 0; i < cp437.size(); ++i) {
      // A newline already preceded by CR is left alone: LF becomes CR LF, and CR LF stays as it
      // is.
      if (cp437[i] == '\n' && (i == 0 || cp437[i - 1] != '\r')) out.push_back('\r');
      out.push_back(cp437[i]);
    }
    // Added in every case, so an empty file still yields this one byte.
    out.push_back('\x1A');
    return out;
  }

  // Type and id together identify an entry. RCDATA uses the same list under its fixed type, so it
  // can collide with a RESOURCE statement of that type.
  void AddData(Data d) {
    for (const auto& e : out_->data)
      if (e.type == d.type && e.id == d.id)
        Error("resource " + std::to_string(d.type) + "," + std::to_string(d.id) + " defined twice");
    out_->data.push_back(std::move(d));
  }

  // Puts the tables in an order that does not depend on the source. std::sort may swap equal
  // elements, but duplicates were refused earlier, so the order is fully determined. Strings need
  // no step here, since their map is sorted by id.
  void Finish() {
    auto by_id = [](const auto& a, const auto& b) { return a.id < b.id; };
    std::sort(out_->dialogs.begin(), out_->dialogs.end(), by_id);
    std::sort(out_->menus.begin(), out_->menus.end(), by_id);
    std::sort(out_->accel_tables.begin(), out_->accel_tables.end(), by_id);
    std::sort(out_->pointers.begin(), out_->pointers.end(), by_id);
    std::sort(out_->data.begin(), out_->data.end(),
              [](const Data& a, const Data& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
  }

  Context* context_;
  // Not changed after construction, which keeps the `const Token&` positions held across parsing
  // calls valid.
  std::vector<Token> t_;
  size_t pos_ = 0;
  ResourceFile* out_;
};

ParseResult Run(const ParseOptions& options, ResourceFile* out,
                const std::function<void(Context*, std::vector<Token>*)>& tokenize) {
  ParseResult result;
  Context context;
  context.symbols = BuiltinSymbols();
  // The options come after the builtin names and replace them on a clash; directives in the source
  // can in turn replace both.
  for (const auto& [name, value] : options.defines) context.symbols[name] = value;
  context.include_dirs = options.include_dirs;
  try {
    std::vector<Token> tokens;
    tokenize(&context, &tokens);
    Parser(&context, std::move(tokens), out).Run();
    result.ok = true;
  } catch (const Failure& f) {
    // `out` may by now hold the statements before the error, so a caller should not use it after a
    // failure.
    result.error = f.message;
  }
  // Handed over after a failure too, listing what had been read up to then.
  result.dependencies = std::move(context.dependencies);
  return result;
}

}  // namespace

ParseResult ParseResourceFile(const std::string& path, const ParseOptions& options, ResourceFile* out) {
  return Run(options, out, [&](Context* c, std::vector<Token>* tokens) { TokenizeFile(c, path, 0, tokens); });
}

// `name` need not exist as a file: it appears in messages, and its directory is the first one
// searched for includes. It is not added to the dependencies.
ParseResult ParseResourceText(std::string_view text, const std::string& name, const ParseOptions& options,
                              ResourceFile* out) {
  return Run(options, out, [&](Context* c, std::vector<Token>* tokens) {
    Tokenizer(c, name, text, 1, 0, true).Run(tokens);
  });
}

}  // namespace rc
