// The resource compiler's reading of resource text (and the writing of what
// it read): any text ends in a model or a compile error.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/gui/rc/rc_emitter.h"
#include "platform/gui/rc/rc_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDirectory();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Includes and resource files are read from wherever the text says; keep
  // the reads to ordinary files (a device would never end).
  for (const char* special : {"/dev", "/proc", "/sys"}) {
    if (text.find(special) != std::string_view::npos) return -1;
  }
  rc::ResourceFile file;
  const rc::ParseResult r = rc::ParseResourceText(text, "fuzz.rc", rc::ParseOptions{}, &file);
  if (r.ok) (void)rc::EmitCpp(file, "fuzz", "fuzz.rc");
  return 0;
}
