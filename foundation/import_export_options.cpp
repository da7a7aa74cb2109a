/*
 * Moves the options record between its struct and its fixed byte layout, and fills in the starting
 * values. Both directions use the same offsets and must change together.
 */
#include "foundation/import_export_options.h"

#include <cstring>

#include "platform/system/byte_codec.h"

namespace olm {

void EncodeImportExportOptions(const ImportExportOptions& o, uint8_t* out) {
  for (int i = 0; i < 8; ++i) sys::StoreU16(out + kImportExportWordsOffset + 2 * i, o.words[i]);
  // The whole 400-byte field is copied, zero byte or not, so a decoded name need not end inside
  // it.
  std::memcpy(out + kImportExportFileNameOffset, o.fileName, sizeof o.fileName);
}

ImportExportOptions DecodeImportExportOptions(const uint8_t* in) {
  ImportExportOptions o;
  for (int i = 0; i < 8; ++i) o.words[i] = sys::LoadU16(in + kImportExportWordsOffset + 2 * i);
  std::memcpy(o.fileName, in + kImportExportFileNameOffset, sizeof o.fileName);
  return o;
}

int InitImportExportOptions(ImportExportOptions* options) {
  static constexpr uint16_t kInitialWords[8] = {kImportExportOptionsVersion, 0, 2, 11, 4, 1, 0, 1};
  *options = ImportExportOptions();
  std::memcpy(options->words, kInitialWords, sizeof kInitialWords);
  return 0;
}

}  // namespace olm
