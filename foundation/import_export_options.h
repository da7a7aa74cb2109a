// The client's import and export options record (416 bytes, version 120):
// eight 16-bit words and a file name. The import and export options dialog
// gives the words their meaning; this module fixes their place and the
// initial values.
#ifndef FOUNDATION_IMPORT_EXPORT_OPTIONS_H_
#define FOUNDATION_IMPORT_EXPORT_OPTIONS_H_

#include <cstddef>
#include <cstdint>

namespace olm {

constexpr size_t kImportExportOptionsSize = 416;
constexpr uint16_t kImportExportOptionsVersion = 120;

struct ImportExportOptions {
  uint16_t words[8] = {};  // words[0] is the version
  char fileName[400] = {};
};

constexpr size_t kImportExportWordsOffset = 0;
constexpr size_t kImportExportFileNameOffset = 16;
static_assert(kImportExportFileNameOffset == kImportExportWordsOffset + 8 * 2);
static_assert(kImportExportFileNameOffset + sizeof(ImportExportOptions::fileName) == kImportExportOptionsSize);

void EncodeImportExportOptions(const ImportExportOptions& options, uint8_t* out);
ImportExportOptions DecodeImportExportOptions(const uint8_t* in);

// Words 120, 0, 2, 11, 4, 1, 0, 1 and an empty file name. Result 0.
int InitImportExportOptions(ImportExportOptions* options);

}  // namespace olm

#endif  // FOUNDATION_IMPORT_EXPORT_OPTIONS_H_
