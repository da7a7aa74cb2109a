/*
 * Turns a text description of a database into a started engine with its files open, and shuts that
 * engine down again. The text is loaded whole and cut into items, which are consumed strictly in
 * order: header counts start the engine, then come the data files, each followed by its indexes
 * and their members. A line is checked and its number claimed before tables are written at that
 * number, and then a visitor gets it; the opening visitor opens files and compares their headers
 * with the lines. The engine is shared global state, so a failure after its start closes the
 * claimed files and frees it.
 */
#include "notedb/isam/parameter_file.h"

#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/file_definition.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"

namespace isam {
namespace {

constexpr size_t kLongestName = 63;
constexpr size_t kLargestParameterFile = 1 << 20;

// The items of the parameter file, in order. A missing, short or
// unreadable item reads as missing.
class ItemReader {
 public:
  // Reads the text in chunks until a short one marks the end. An open error, a read error and too
  // large a file all give false, which Read reports as one error, kNoParameterFile.
  bool Load(const std::string& path) {
    FileLayer* layer = GetIsamFileLayer();
    sys::FileHandle handle = sys::kNoFile;
    if (layer->Open(path, sys::kOpenRead, &handle) != 0) return false;
    bool ok = true;
    char chunk[4096];
    for (uint64_t offset = 0;;) {
      size_t done = 0;
      if (layer->ReadAt(handle, offset, chunk, sizeof chunk, &done) != 0) {
        ok = false;
        break;
      }
      text_.append(chunk, done);
      offset += done;
      if (done < sizeof chunk) break;
      // Tested only after a full chunk, so a last short chunk can take the text up to 4095 bytes
      // past the limit. The test is there to stop an endless read from filling memory.
      if (text_.size() > kLargestParameterFile) {
        ok = false;
        break;
      }
    }
    layer->Close(handle);
    // A Ctrl+Z ends the text.
    const size_t end = text_.find('\x1A');
    if (end != std::string::npos) text_.resize(end);
    return ok;
  }

  bool Number(int* out) {
    std::string_view item;
    if (!Next(&item)) return false;
    size_t i = 0;
    bool negative = false;
    if (i < item.size() && (item[i] == '-' || item[i] == '+')) negative = item[i++] == '-';
    if (i == item.size()) return false;
    long value = 0;
    for (; i < item.size(); ++i) {
      if (item[i] < '0' || item[i] > '9') return false;
      value = value * 10 + (item[i] - '0');
      // Stops before a long run of digits can overflow `value`. 32768 itself must pass here
      // because the sign is applied later: "-32768" becomes -32768 and is accepted, "32768" fails
      // the range test below, and "32769" ends here.
      if (value > 32768) return false;
    }
    if (negative) value = -value;
    if (value < INT16_MIN || value > INT16_MAX) return false;
    *out = static_cast<int>(value);
    return true;
  }

  bool Name(std::string* out) {
    std::string_view item;
    if (!Next(&item) || item.size() > kLongestName) return false;
    out->assign(item);
    return true;
  }

 private:
  static bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  }
  // The view points into text_, so text_ must not change once items are being read; Name copies
  // its item out for that reason. At the end of the text there is no item, and an item is never
  // empty.
  bool Next(std::string_view* item) {
    while (at_ < text_.size() && IsSeparator(text_[at_])) ++at_;
    if (at_ >= text_.size()) return false;
    const size_t start = at_;
    while (at_ < text_.size() && !IsSeparator(text_[at_])) ++at_;
    *item = std::string_view(text_).substr(start, at_ - start);
    return true;
  }

  std::string text_;
  size_t at_ = 0;
};

// A name that stays in the parameter file's directory, and is the name of
// one file there: a zero byte would end it early, so that two names that
// differ behind it name one file.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the zero byte in the set; without it the literal would end there.
  // Such a byte can reach this test because IsSeparator does not split items at it.
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Good for one Read: the item position, the names and the member slots build up during the pass
// and are not reset. The visitor is borrowed and must outlive the reader.
class ParameterFileReader {
 public:
  ParameterFileReader(const std::string& path, DatabaseFileVisitor* visitor, int nodeBuffers)
      : path_(path), visitor_(visitor), directory_(sys::DirectoryOf(path)), nodeBuffers_(nodeBuffers) {}

  int Read() {
    ClearIsamError();
    if (!items_.Load(path_)) return SetIsamError(kNoParameterFile, 0);
    int buffers, indexNumbers, sectors, dataFiles;
    if (!items_.Number(&buffers) || !items_.Number(&indexNumbers) || !items_.Number(&sectors) ||
        !items_.Number(&dataFiles)) {
      return SetIsamError(kShortHeaderLine, 0);
    }
    if (indexNumbers + dataFiles > kMaxFileSlots) return SetIsamError(kTooManyFileSlots, 0);
    if (nodeBuffers_ > 0) buffers = nodeBuffers_;
    // The engine gets one slot for each index and data file. A header of "10 5 4 2" means 10
    // buffers, 5 index numbers, 4 sectors and 2 data files, so it asks for 7 slots, and file
    // numbers 0 to 6 are valid.
    if (INMORVANE(buffers, indexNumbers + dataFiles, sectors) != 0) return SetIsamError(EngineError(), 0);
    for (int d = 0; d < dataFiles; ++d) {
      if (const int rc = ReadDataFile()) return Abandon(rc);
    }
    for (auto& slot : TheEngine().locks) slot = LockSlot{};
    return 0;
  }

 private:
  // Closes what was opened, frees the engine and returns the error.
  int Abandon(int rc) {
    // Fetched before anything is closed, so that the closing calls cannot replace the number of
    // the file that caused the failure.
    const int file = IsamErrorFile();
    Engine& e = TheEngine();
    for (int n = 0; n < e.fileSlotCount; ++n) {
      // Member slots carry no reserved mark, so they are passed over here; only the numbers of
      // data file and index lines are closed. Close errors are ignored in favour of the error that
      // led here.
      if (e.reserved[n] == 0) continue;
      CloseIsamFile(n, 0);
      e.reserved[n] = 0;
    }
    FreeEngine();
    return SetIsamError(rc, file);
  }

  int Reserve(int number) {
    Engine& e = TheEngine();
    // The range test must come first, since Taken uses the number as an array index.
    if (number < 0 || number >= e.fileSlotCount) return SetIsamError(kBadFileNumber, number);
    if (Taken(number)) return SetIsamError(kSlotInUse, number);
    e.reserved[number] = 1;
    return 0;
  }

  // A number is taken by a data file or index line (its reserved mark) or
  // as the slot of a member, which the engine does not mark: creating or
  // opening the host takes it, and it can serve no other file.
  bool Taken(int number) const {
    return TheEngine().reserved[number] != 0 || (static_cast<size_t>(number) < memberSlots_.size() &&
                                                 memberSlots_[static_cast<size_t>(number)]);
  }
  // Needs no test for negative numbers: the number is a host's, already accepted by Reserve, plus
  // at least 1.
  int ReserveMemberSlot(int number) {
    if (number >= TheEngine().fileSlotCount) return SetIsamError(kBadFileNumber, number);
    if (Taken(number)) return SetIsamError(kSlotInUse, number);
    if (memberSlots_.size() <= static_cast<size_t>(number)) memberSlots_.resize(static_cast<size_t>(number) + 1);
    memberSlots_[static_cast<size_t>(number)] = true;
    return 0;
  }

  int ReadDataFile() {
    DataFileLine line;
    line.number = 0;
    int extension = 0;
    const bool complete = items_.Number(&line.number) && items_.Name(&line.name) &&
                          items_.Number(&line.recordLength) && items_.Number(&extension) &&
                          items_.Number(&line.mode) && items_.Number(&line.indexNumbers);
    // Number leaves its output alone on failure, so a line without even a file number is reported
    // for file 0.
    if (!complete) return SetIsamError(kShortDataFileLine, line.number);
    // Items are signed 16-bit, so sizes above 32767 are written as negative numbers: -1 becomes
    // 65535 and -32768 becomes 32768.
    line.extensionSize = static_cast<uint16_t>(extension);
    if (line.indexNumbers > kIndexListSize) return SetIsamError(kTooManyIndexNumbers, line.number);
    if (const int rc = Reserve(line.number)) return rc;
    if (!IsPlainFileName(line.name)) return SetIsamError(kCannotOpenFile, line.number);
    if (!names_.insert(line.name).second) return SetIsamError(kNameGivenTwice, line.number);
    if (const int rc = CheckDataFileDefinition(line.recordLength, line.mode, NodeSectors() * 128)) {
      return SetIsamError(rc, line.number);
    }
    line.path = sys::JoinPath(directory_, line.name);
    if (const int rc = visitor_->DataFile(line)) return SetIsamError(rc, line.number);

    int16_t* list = TheEngine().dataFiles[line.number].indexList;
    int slot = 0;
    // One pass takes a host and its members, which fill consecutive list slots. With a count of 4,
    // index 5 with 2 members and then index 8 with none, `slot` goes 0, 3, 4 and the list reads 5,
    // 6, 7, 8, -1.
    while (slot < line.indexNumbers) {
      IndexLine index;
      int extensionSize = 0, nullKeyFlag = 0, emptyCharacter = 0, segments = 0;
      const bool full = items_.Number(&index.number) && items_.Name(&index.name) &&
                        items_.Number(&index.keyLength) && items_.Number(&index.keyType) &&
                        items_.Number(&index.duplicates) && items_.Number(&index.members) &&
                        items_.Number(&extensionSize) && items_.Number(&index.mode) &&
                        items_.Number(&nullKeyFlag) && items_.Number(&emptyCharacter) && items_.Number(&segments);
      // Reports the list slot, not a file number, because the index's number may itself be
      // missing.
      if (!full) return SetIsamError(kShortIndexLine, slot);
      index.extensionSize = static_cast<uint16_t>(extensionSize);
      // ReadSegments stores by segment position without a bound of its own, so the count must be
      // limited before it runs.
      if (segments > kMaxSegments) return SetIsamError(kTooManySegments, index.number);
      if (const int rc = CheckKeyDefinition(index.keyLength, index.keyType, index.duplicates, NodeSectors() * 128)) {
        return SetIsamError(rc, index.number);
      }
      if (const int rc = CheckMemberCount(index.members)) return SetIsamError(rc, index.number);
      if (const int rc = Reserve(index.number)) return rc;
      if (!IsPlainFileName(index.name)) return SetIsamError(kCannotOpenFile, index.number);
      if (!names_.insert(index.name).second) return SetIsamError(kNameGivenTwice, index.number);
      const int members = index.members;
      // Members take the list slots after their host: they must fit the
      // data file's count and the list.
      if (slot + 1 + members > line.indexNumbers) return SetIsamError(kTooManyIndexNumbers, line.number);
      index.path = sys::JoinPath(directory_, index.name);
      list[slot] = static_cast<int16_t>(index.number);
      Describe(index.number, line.number, nullKeyFlag, emptyCharacter);
      if (const int rc = ReadSegments(index.number, segments, index.keyLength, index.duplicates, line.recordLength)) {
        return rc;
      }
      // Comes after the key description and segments are checked, and before the member lines:
      // OpeningVisitor::Member expects the host to be open already.
      if (const int rc = visitor_->Index(index)) return SetIsamError(rc, index.number);

      for (int j = 1; j <= members; ++j) {
        const int expected = index.number + j;
        int number = 0, memberSegments = 0;
        MemberLine member;
        member.hostNumber = index.number;
        member.memberNumber = j;
        const bool memberFull = items_.Number(&number) && items_.Number(&member.keyLength) &&
                                items_.Number(&member.keyType) && items_.Number(&member.duplicates) &&
                                items_.Number(&nullKeyFlag) && items_.Number(&emptyCharacter) &&
                                items_.Number(&memberSegments);
        if (!memberFull) return SetIsamError(kShortMemberLine, expected);
        // Members must follow their host's number without gaps: host 5 with 2 members accepts only
        // 6 and then 7.
        if (number != expected) return SetIsamError(kUnexpectedMemberNumber, expected);
        if (memberSegments > kMaxSegments) return SetIsamError(kTooManySegments, expected);
        if (const int rc =
                CheckKeyDefinition(member.keyLength, member.keyType, member.duplicates, NodeSectors() * 128)) {
          return SetIsamError(rc, expected);
        }
        if (const int rc = ReserveMemberSlot(expected)) return rc;
        list[slot + j] = static_cast<int16_t>(expected);
        Describe(expected, line.number, nullKeyFlag, emptyCharacter);
        if (const int rc =
                ReadSegments(expected, memberSegments, member.keyLength, member.duplicates, line.recordLength)) {
          return rc;
        }
        if (const int rc = visitor_->Member(member)) return SetIsamError(rc, expected);
      }
      slot += 1 + members;
    }
    // The end mark is written only if there is room. A completely full list has none, so code
    // walking it must also stop at kIndexListSize, as BuildRecordKeys does.
    if (slot < kIndexListSize) list[slot] = -1;
    return 0;
  }

  void Describe(int number, int dataFile, int nullKeyFlag, int emptyCharacter) {
    KeyDescription& key = TheEngine().keys[number];
    key.dataFile = static_cast<int16_t>(dataFile);
    key.nullKeyFlag = static_cast<int16_t>(nullKeyFlag);
    key.emptyCharacter = static_cast<uint8_t>(emptyCharacter);
  }

  // Reads the segment lines of an index or member and checks that the key
  // they make fits: the key length is their sum (+ 4 with duplicates), and
  // every segment is one key building can make from the record.
  int ReadSegments(int number, int count, int keyLength, int duplicates, int recordLength) {
    KeyDescription& key = TheEngine().keys[number];
    // Clears all segments first, so those beyond `count` hold defaults.
    for (auto& segment : key.segments) segment = KeySegment{};
    int sum = 0;
    for (int s = 0; s < count; ++s) {
      int offset, length, mode;
      if (!items_.Number(&offset) || !items_.Number(&length) || !items_.Number(&mode)) {
        return SetIsamError(kShortSegmentLine, number);
      }
      key.segments[s] = KeySegment{static_cast<int16_t>(offset), static_cast<int16_t>(length),
                                   static_cast<int16_t>(mode)};
      sum += length;
    }
    // Segments of 10 and 6 bytes need a key length of 16, or 20 when `duplicates` is 1; any other
    // flag value adds nothing.
    if (keyLength - sum != (duplicates == 1 ? 4 : 0)) return SetIsamError(kKeyLengthMismatch, number);
    for (int s = 0; s < count; ++s) {
      const KeySegment& segment = key.segments[s];
      if (const int rc = CheckKeySegment(segment.offset, segment.length, segment.mode, recordLength)) {
        return SetIsamError(rc, number);
      }
    }
    return 0;
  }

  std::string path_;
  DatabaseFileVisitor* visitor_;
  std::string directory_;
  int nodeBuffers_;  // above 0: replaces the header's count
  ItemReader items_;
  std::vector<bool> memberSlots_;  // by file number: the slot of a member read so far
  std::set<std::string> names_;    // the names of the files read so far: one file each
};

// Opens each file and checks that its header agrees with the parameter
// file where a disagreement would lead reads or keys astray.
class OpeningVisitor : public DatabaseFileVisitor {
 public:
  explicit OpeningVisitor(FileAccess access) : access_(access) {}
  int DataFile(const DataFileLine& line) override {
    // On a later mismatch the file is left open here; its number is reserved, so Abandon closes
    // it.
    if (const int rc = OpenIsamFile(line.number, line.path, line.mode, access_)) return rc;
    const FileHeader& header = FileSlot(line.number)->header;
    if (header.RecordLength != line.recordLength) return kRecordLengthMismatch;
    // Records of one kind are never read as the other's.
    if (((line.mode & kModeVariable) != 0) != (header.FileType == kVariableDataFile)) return kWrongFileKind;
    return 0;
  }
  int Index(const IndexLine& line) override {
    if (const int rc = OpenIsamFile(line.number, line.path, line.mode, access_)) return rc;
    return CheckKeyHeader(*FileSlot(line.number), line.keyLength, line.duplicates);
  }
  int Member(const MemberLine& line) override {
    // A member has no file to open: its block must have become open along with its host. If the
    // line asks for member 3 but the host's file has only 2, the answer is kBadMember.
    const FileControlBlock* member = FileSlot(line.hostNumber + line.memberNumber);
    const FileControlBlock* host = FileSlot(line.hostNumber);
    if (member == nullptr || host == nullptr || line.memberNumber > MembersOf(*host) ||
        member->state != FileState::kOpen) {
      return kBadMember;
    }
    return CheckKeyHeader(*member, line.keyLength, line.duplicates);
  }

 private:
  static int CheckKeyHeader(const FileControlBlock& block, int keyLength, int duplicates) {
    if (block.header.KeyLength != keyLength || block.header.DuplicateFlag != (duplicates == 1 ? 1 : 0)) {
      return kKeyLengthMismatch;
    }
    return 0;
  }

  FileAccess access_;
};

}  // namespace

int ReadParameterFile(const std::string& parameterFile, DatabaseFileVisitor* visitor, int nodeBuffers) {
  ParameterFileReader reader(parameterFile, visitor, nodeBuffers);
  return reader.Read();
}

int OpenIsamDatabase(const std::string& parameterFile, FileAccess access) {
  OpeningVisitor visitor(access);
  return ReadParameterFile(parameterFile, &visitor);
}

int CloseAllIsamFiles() {
  ClearIsamError();
  Engine& e = TheEngine();
  if (!e.initialised) return 0;
  int first = 0;
  auto close = [&](int n) {
    // Closing goes on after a failure, but only the first error and its file number are kept.
    if (CloseIsamFile(n, e.blocks[n].header.FileMode) != 0 && first == 0) first = SetIsamError(EngineError(), n);
  };
  for (int n = 0; n < e.fileSlotCount; ++n) {
    if (e.reserved[n] == 0) continue;
    e.reserved[n] = 0;
    const FileState state = e.blocks[n].state;
    if (state == FileState::kOpen || state == FileState::kTemporarilyClosed) close(n);
  }
  // Files opened one by one (not named by the parameter file) close too.
  for (int n = 0; n < e.fileSlotCount; ++n) {
    const FileControlBlock& block = e.blocks[n];
    // A member is not closed on its own, as it belongs to its host's file; the host's close is the
    // one made.
    const bool member = block.header.FileType == kIndexFile && block.header.MemberNumber > 0;
    if (!member && (block.state == FileState::kOpen || block.state == FileState::kTemporarilyClosed)) close(n);
  }
  // Runs even when a close failed, so the engine is freed whatever the result.
  FreeEngine();
  return first;
}

}  // namespace isam
