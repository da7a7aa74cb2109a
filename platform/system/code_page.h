// The code page in which text is shown to the user, from the locale of the
// process's environment (LC_ALL, then LC_CTYPE, then LANG): 850 for a
// "CP850" or "IBM850" code set, 1208 for UTF-8, 437 otherwise (the C
// locale and anything unknown).
#ifndef PLATFORM_SYSTEM_CODE_PAGE_H_
#define PLATFORM_SYSTEM_CODE_PAGE_H_

namespace sys {

int DisplayCodePage();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_CODE_PAGE_H_
