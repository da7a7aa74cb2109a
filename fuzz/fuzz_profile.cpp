// Profiles: any bytes decode to sound contents or are refused with a reason,
// and what decodes encodes back to bytes that decode to the same contents.
// The first input byte chooses whether the checksum is made right (odd), so
// that the fuzzer reaches the entries behind it.
#include <cstdlib>
#include <string>

#include "platform/gui/services/profile_format.h"
#include "platform/system/byte_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0) {
    sys::ByteWriter(&bytes).WriteU32(gui::Crc32(bytes));
  }
  gui::ProfileContents contents;
  std::string error;
  if (!gui::DecodeProfile(bytes, &contents, &error)) {
    if (!contents.empty() || error.empty()) abort();
    return 0;
  }
  gui::ProfileContents again;
  if (!gui::DecodeProfile(gui::EncodeProfile(contents), &again, &error) || again != contents) abort();
  return 0;
}
