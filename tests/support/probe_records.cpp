/*
 * Turns the text files that probes append to into lines, fields and decoded records.
 * NewRecordLines does the reading from disk: WholeRecordLines calls it from offset zero, and the
 * directory searches run each matching file through that. ReadProbeElements picks fields out of a
 * line with RecordField and keeps the payload as hex, which Note, Item and MessageText decode only
 * when called.
 */
#include "tests/support/probe_records.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace olm::testing {

namespace {

// The first `size` bytes of the payload (missing bytes are zero).
void PayloadBytes(const std::string& hex, uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    // Both digits of a byte must be present, so a lone last digit counts as missing: "0A1" gives
    // 10, then 0.
    bytes[i] = 2 * i + 1 < hex.size() ? static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16)) : 0;
  }
}

}  // namespace

NoteRecord ProbeElement::Note() const {
  uint8_t bytes[kNoteRecordSize];
  PayloadBytes(payloadHex, bytes, sizeof bytes);
  return DecodeNoteRecord(bytes);
}

std::string ProbeElement::MessageText() const {
  uint8_t bytes[kNoteRecordSize];
  PayloadBytes(payloadHex, bytes, sizeof bytes);
  constexpr size_t kTextOffset = 144;
  const char* text = reinterpret_cast<const char*>(bytes) + kTextOffset;
  // The bound on the array matters as much as the NUL: a text that fills the record to its end has
  // no terminator.
  size_t length = 0;
  while (kTextOffset + length < sizeof bytes && text[length] != '\0') ++length;
  return std::string(text, length);
}

ItemFixedPart ProbeElement::Item() const {
  uint8_t bytes[kItemFixedPartSize];
  PayloadBytes(payloadHex, bytes, sizeof bytes);
  return DecodeItemFixedPart(bytes);
}

std::vector<std::string> NewRecordLines(const std::string& path, size_t* offset) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  // A file that does not exist yet gives no lines and leaves `*offset` alone, so a caller can poll
  // before the probe has started writing.
  if (!in || !in.seekg(static_cast<std::streamoff>(*offset))) return lines;
  std::ostringstream rest;
  rest << in.rdbuf();
  const std::string text = rest.str();
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // the rest is still being written
    lines.push_back(text.substr(at, end - at));
    // Only finished lines move `at`: "ab\ncd" yields "ab" and advances the offset by 3, so the
    // next call starts again at "cd".
    at = end + 1;
  }
  *offset += at;
  return lines;
}

std::vector<std::string> WholeRecordLines(const std::string& path) {
  size_t offset = 0;
  return NewRecordLines(path, &offset);
}

std::string RecordField(const std::string& line, const std::string& key) {
  // The leading space keeps "id" from matching inside "pid=". In "element id=12 from=3" the match
  // is at 7, the value starts at 7 + 2 + 2 = 11 and ends at the space at 13.
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size() + 2;
  const size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> RecordFilesWithPrefix(const std::string& recordDir, const std::string& prefix) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(recordDir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) files.push_back(entry.path().string());
  }
  return files;
}

std::vector<std::string> RecordLinesWithPrefix(const std::string& recordDir, const std::string& prefix,
                                               const std::vector<std::string>& parts) {
  std::vector<std::string> found;
  for (const std::string& file : RecordFilesWithPrefix(recordDir, prefix)) {
    for (const std::string& line : WholeRecordLines(file)) {
      // With no `parts` every line of the matching files is taken.
      bool all = true;
      for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
      if (all) found.push_back(line);
    }
  }
  return found;
}

std::vector<ProbeElement> ReadProbeElements(const std::string& recordDir, const std::string& program, int id) {
  std::vector<ProbeElement> found;
  for (const auto& entry : std::filesystem::directory_iterator(recordDir)) {
    const std::string name = entry.path().filename().string();
    // The dot ends the program's name, so probes of a program whose name merely begins the same
    // are left out.
    if (name.rfind(program + ".", 0) != 0 || entry.path().extension() != ".rec") continue;
    for (const std::string& line : WholeRecordLines(entry.path().string())) {
      if (line.rfind("element ", 0) != 0) continue;
      ProbeElement e;
      // A missing field comes back empty, which atoi reads as 0.
      e.id = std::atoi(RecordField(line, "id").c_str());
      if (id != 0 && e.id != id) continue;
      e.from = std::atoi(RecordField(line, "from").c_str());
      e.returneePid = std::atoi(RecordField(line, "returneePid").c_str());
      e.count = std::atoi(RecordField(line, "count").c_str());
      e.payloadHex = RecordField(line, "payload");
      found.push_back(e);
    }
  }
  return found;
}

}  // namespace olm::testing
