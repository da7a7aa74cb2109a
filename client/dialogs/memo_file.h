// The memo text file of an external editor session: its private name, and
// the text written to it and read back.
//
// The file lives in the runtime directory (the user's own, mode 0700), is
// made exclusively with mode 0600 under a name no other process uses, and
// is reused only by the process that made it. It holds plain text with
// CR LF line ends; reading back takes CR LF, CR or LF line ends and drops
// trailing Ctrl+Z characters.
#ifndef CLIENT_DIALOGS_MEMO_FILE_H_
#define CLIENT_DIALOGS_MEMO_FILE_H_

#include <cstddef>
#include <string>

namespace olm {

// Warnings of ReadMemoFile.
inline constexpr int kMemoFileTooBig = -1;    // 65535 bytes or more: the first 65534 were read
inline constexpr int kMemoFileTextCut = -2;   // the text did not fit the buffer and was cut
inline constexpr size_t kMemoFileLargest = 65534;

// Makes a new, empty memo file; 0 and its path, or the error.
int CreateMemoTempFile(std::string* path);

// Writes `text` (every LF as CR LF, CRs dropped), replacing the file.
// 0, or the error (also in *openError when the file could not be made).
int WriteMemoFile(const std::string& file, const char* text, int* openError);

// Reads the file into `buffer` (`size` bytes, terminated). When the text
// does not fit and `largerAllowed`, the whole text also goes into a new
// block (*newBlock, to be freed with FreeMemory). *warning gets an error of
// the open, kMemoFileTooBig or kMemoFileTextCut (0 otherwise). 0 or the
// error.
int ReadMemoFile(const std::string& file, char* buffer, size_t size, bool largerAllowed, char** newBlock,
                 int* warning);

// The line-end conversion of ReadMemoFile on a text: with a line feed in
// it every CR goes, else every CR becomes a line feed; trailing Ctrl+Z
// characters go.
void ConvertMemoFileText(std::string* text);

}  // namespace olm

#endif  // CLIENT_DIALOGS_MEMO_FILE_H_
