/*
 * Takes the first of three environment variables that is set and not empty, cuts the code set out
 * of its value and maps that to a number.
 */
#include "platform/system/code_page.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace sys {
namespace {

// The code set of a locale name "language_TERRITORY.codeset@modifier", in
// upper case without dashes and underscores.
std::string CodeSet(const std::string& locale) {
  const size_t dot = locale.find('.');
  // A name without a dot, such as C, yields an empty set, which DisplayCodePage maps to 437.
  if (dot == std::string::npos) return "";
  std::string set;
  for (size_t i = dot + 1; i < locale.size() && locale[i] != '@'; ++i) {
    const char c = locale[i];
    if (c == '-' || c == '_') continue;
    set += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return set;
}

}  // namespace

int DisplayCodePage() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  const std::string set = CodeSet(locale);
  if (set == "CP850" || set == "IBM850" || set == "850") return 850;
  // en_US.UTF-8 arrives here as UTF8.
  if (set == "UTF8") return 1208;
  return 437;
}

}  // namespace sys
