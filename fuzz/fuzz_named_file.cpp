// The file named on the memo editor's command line ("scriban FILE"): any
// bytes, of any length, are either refused with a message or read whole
// into the memo buffer, which they fit with its line feed and zero; the
// title taken from the name is a part of it. The first input byte decides
// whether the file is read (odd) or its bytes are a name.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/dialogs/memo_dde_block.h"
#include "editor/named_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/system/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ScratchDirectory();
  if (size == 0) return -1;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0) {
    const std::string path = dir + "/memo.txt";
    fuzz::WriteWholeFile(path, bytes);
    std::string text;
    const int rc = sys::ReadRegularFile(path, olm::kMemoEditorTextLimit, &text);
    if (olm::NamedFileMessage(rc, text) == 0) {
      if (text.size() > olm::kMemoEditorTextLimit) abort();
      std::vector<char> memo(olm::kMemoEditorTextLimit + 2);
      std::memcpy(memo.data(), text.data(), text.size());
      memo[text.size()] = 0;
    }
  } else {
    const std::string title = olm::NamedFileTitle(bytes);
    if (title.size() > bytes.size() || (!title.empty() && bytes.find(title) == std::string::npos)) abort();
  }
  return 0;
}
