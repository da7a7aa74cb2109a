/*
 * Tests the file layer on real files: sharing modes, open flags, transfers, atomic replacement and
 * path handling, and then the mapping from errno to result codes. Tests that create files do so in
 * a ScratchDirectory of their own and look at the outcome through plain streams and stat(), so
 * that the layer is not judged by its own answers. Where a lock holder has to die or a write has
 * to hit a limit, a forked child takes that part and reports through a pipe or its exit status.
 * The signal handler, the current directory and the program directory belong to the whole process,
 * so the tests that change them put them back at their end.
 */
#include "platform/system/file.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/system/result_codes.h"
#include "platform/system/sound_file.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/polling.h"

namespace sys {
namespace {

using testing::ScratchDirectory;

// Reads through a stream that asks for no lock, so it works while a handle holds the file
// exclusively. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Sorted because directory iteration has no fixed order; the entries for the directory itself and
// its parent are not listed. Comparing the whole list shows up any temporary file left behind.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileTest, ExclusiveOpenRefusesASecondOpenUntilClosed) {
  ScratchDirectory dir;
  const std::string path = dir / "NOTE.OLM";
  FileHandle a = kNoFile;
  ASSERT_EQ(OpenFile(path, kOpenReadWrite | kOpenCreate | kOpenExclusive, &a), kOk);
  ASSERT_EQ(WriteAt(a, 0, "keep", 4), kOk);

  // A second exclusive open, even one asking to truncate, is refused and
  // must not cut the holder's file.
  FileHandle b = 123;
  EXPECT_EQ(OpenFile(path, kOpenReadWrite | kOpenExclusive | kOpenTruncate, &b), kErrorSharingViolation);
  // b held 123 before the call, so this shows that a refused open stores kNoFile and does not
  // leave the old value.
  EXPECT_EQ(b, kNoFile);
  EXPECT_EQ(OpenFile(path, kOpenRead | kOpenDenyWrite, &b), kErrorSharingViolation);
  // Had the refused open truncated before it asked for the lock, the file would be empty now.
  EXPECT_EQ(ReadAll(path), "keep");

  // Handles are never inherited by children.
  EXPECT_TRUE(fcntl(a, F_GETFD) & FD_CLOEXEC);

  // The same flags that were refused above now succeed, and this time the truncation takes effect,
  // so the size drops from 4 to 0.
  ASSERT_EQ(CloseFile(a), kOk);
  ASSERT_EQ(OpenFile(path, kOpenReadWrite | kOpenExclusive | kOpenTruncate, &b), kOk);
  uint64_t size = 99;
  EXPECT_EQ(GetFileSize(b, &size), kOk);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(CloseFile(b), kOk);
}

TEST(FileTest, ExclusiveLockOfAKilledHolderIsFree) {
  ScratchDirectory dir;
  const std::string path = dir / "held";
  // The pipe tells the parent that the child has finished its open; without it the parent could
  // try the file before the lock is held.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child takes the lock, reports y or n and then sleeps with the file open. It leaves by
  // _exit so that it neither returns into the test runner nor flushes output buffers copied from
  // the parent.
  if (child == 0) {
    FileHandle h = kNoFile;
    const int rc = OpenFile(path, kOpenReadWrite | kOpenCreate | kOpenExclusive, &h);
    const char c = rc == kOk ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that dies before reporting makes the
  // read return 0 instead of blocking.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_EQ(c, 'y');
  FileHandle h = kNoFile;
  EXPECT_EQ(OpenFile(path, kOpenReadWrite | kOpenExclusive, &h), kErrorSharingViolation);
  // SIGKILL gives the child no chance to close its file, so the lock has to go with the process.
  // waitpid returns once the child has ended, and only then is a free lock certain.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(OpenFile(path, kOpenReadWrite | kOpenExclusive, &h), kOk);
  CloseFile(h);
}

TEST(FileTest, DenyWriteLetsReadersShareAndKeepsWritersOut) {
  ScratchDirectory dir;
  const std::string path = dir / "OLMSERVE.INI";
  WriteAll(path, "x");
  FileHandle r1 = kNoFile, r2 = kNoFile, w = kNoFile, plain = kNoFile;
  ASSERT_EQ(OpenFile(path, kOpenRead | kOpenDenyWrite, &r1), kOk);
  ASSERT_EQ(OpenFile(path, kOpenRead | kOpenDenyWrite, &r2), kOk);
  // A writer cannot join readers that deny writing, and its truncate flag must not touch the
  // contents either.
  EXPECT_EQ(OpenFile(path, kOpenReadWrite | kOpenDenyWrite | kOpenTruncate, &w), kErrorSharingViolation);
  EXPECT_EQ(ReadAll(path), "x");
  // An open that allows all sharing ignores the locks.
  ASSERT_EQ(OpenFile(path, kOpenRead, &plain), kOk);
  CloseFile(plain);
  CloseFile(r1);
  CloseFile(r2);
  ASSERT_EQ(OpenFile(path, kOpenReadWrite | kOpenDenyWrite, &w), kOk);
  // The conflict holds the other way round too: a reader that denies writing is refused while a
  // writer has the file.
  EXPECT_EQ(OpenFile(path, kOpenRead | kOpenDenyWrite, &r1), kErrorSharingViolation);
  CloseFile(w);
}

TEST(FileTest, OpenFlagsAndTheirErrors) {
  ScratchDirectory dir;
  // Fixes the mask so that the modes checked below do not depend on the caller's; 022 takes
  // nothing away from 0600 or 0644.
  umask(022);
  FileHandle h = kNoFile;
  EXPECT_EQ(OpenFile(dir / "missing", kOpenRead, &h), kErrorFileNotFound);
  // A missing directory on the way reports file not found even with the create flag, while an
  // ordinary file used as a directory, as in plain/below, reports path not found.
  EXPECT_EQ(OpenFile(dir / "no/such/dir", kOpenReadWrite | kOpenCreate, &h), kErrorFileNotFound);
  WriteAll(dir / "plain", "data");
  EXPECT_EQ(OpenFile(dir / "plain/below", kOpenRead, &h), kErrorPathNotFound);
  EXPECT_EQ(OpenFile(dir / "plain", kOpenReadWrite | kOpenMustCreate, &h), kErrorFileExists);
  // Truncating needs write access. The refusal must come before any change, and the contents are
  // checked at the end of this group.
  EXPECT_EQ(OpenFile(dir / "plain", kOpenRead | kOpenTruncate, &h), kErrorInvalidParameter);
  EXPECT_EQ(OpenFile("", kOpenRead, &h), kErrorFileNotFound);
  EXPECT_EQ(OpenFile(dir.path(), kOpenReadWrite, &h), kErrorAccessDenied);  // a directory
  EXPECT_EQ(OpenFile(dir.path(), kOpenRead, &h), kErrorOpenFailed);
  EXPECT_EQ(h, kNoFile);
  EXPECT_EQ(ReadAll(dir / "plain"), "data");

  struct stat st;
  ASSERT_EQ(OpenFile(dir / "private", kOpenReadWrite | kOpenCreate, &h), kOk);
  CloseFile(h);
  ASSERT_EQ(stat((dir / "private").c_str(), &st), 0);
  // Without kOpenPublic a new file is for its owner alone; with it, group and others may read.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(OpenFile(dir / "public", kOpenReadWrite | kOpenMustCreate | kOpenPublic, &h), kOk);
  CloseFile(h);
  ASSERT_EQ(stat((dir / "public").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  EXPECT_EQ(CloseFile(kNoFile), kErrorInvalidHandle);
  // Starts at 7 to show that a failed read sets the count to 0, so a caller cannot take stale
  // bytes for data.
  size_t done = 7;
  char byte;
  EXPECT_EQ(ReadAt(kNoFile, 0, &byte, 1, &done), kErrorInvalidHandle);
  EXPECT_EQ(done, 0u);
}

// Where a file is read, anything but a regular file is refused at once.
// Before, a named pipe without a writer held the open for good.
TEST(FileTest, WhatIsNoRegularFileIsRefusedAtOnce) {
  ScratchDirectory dir;
  const std::string fifo = dir / "pipe";
  // Nobody opens this pipe for writing, so an ordinary blocking open for reading would not return.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir / "socket";
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // Strictly less, because strcpy also copies the terminating zero into the fixed array.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding is what creates the socket's entry in the directory.
  ASSERT_EQ(bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);

  // Brings calls with different parameters to one shape, path in and result code out, so that a
  // single loop can run each of them on each path.
  struct Reader {
    const char* what;
    std::function<int(const std::string&)> read;
  };
  const std::vector<Reader> readers = {
      {"OpenFile to read",
       [](const std::string& path) {
         FileHandle h = kNoFile;
         const int rc = OpenFile(path, kOpenRead | kOpenDenyWrite, &h);
         if (h != kNoFile) CloseFile(h);
         return rc;
       }},
      {"OpenFile to write",
       [](const std::string& path) {
         FileHandle h = kNoFile;
         const int rc = OpenFile(path, kOpenReadWrite | kOpenCreate, &h);
         if (h != kNoFile) CloseFile(h);
         return rc;
       }},
      {"ReadRegularFile",
       [](const std::string& path) {
         std::string contents;
         return ReadRegularFile(path, 100, &contents);
       }},
      {"PlaySoundFile", [](const std::string& path) { return PlaySoundFile(path, 100, nullptr); }},
      {"ReadWaveFile",
       [](const std::string& path) {
         unsigned rate = 0, channels = 0;
         std::vector<int16_t> samples;
         return ReadWaveFile(path, 100, &rate, &channels, &samples);
       }},
  };
  for (const std::string& path : {fifo, socketPath, std::string("/dev/null")}) {
    for (const Reader& reader : readers) {
      SCOPED_TRACE(path + ", " + reader.what);
      // Runs on a thread of its own so that a call that blocks can be noticed and does not hang
      // the test.
      auto result = std::async(std::launch::async, reader.read, path);
      // The failure is recorded without leaving the loop, because get() below and the destructor
      // of a future from std::async both wait for the thread. Opening the pipe's other end
      // releases a reader stuck in its open.
      if (result.wait_for(std::chrono::seconds(olm::testing::kWaitSeconds)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting";
        // A writer lets the reader go.
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      }
      EXPECT_EQ(result.get(), kErrorOpenFailed);
    }
  }
  close(s);
}

TEST(FileTest, PositionedAndSequentialTransfers) {
  ScratchDirectory dir;
  FileHandle h = kNoFile;
  ASSERT_EQ(OpenFile(dir / "f", kOpenReadWrite | kOpenCreate | kOpenWriteThrough, &h), kOk);
  // Written past the end first: the file then reaches from 0 to 15, with bytes 5 to 9 left as a
  // gap after the second write.
  ASSERT_EQ(WriteAt(h, 10, "world", 5), kOk);
  ASSERT_EQ(WriteAt(h, 0, "hello", 5), kOk);
  uint64_t size = 0;
  ASSERT_EQ(GetFileSize(h, &size), kOk);
  EXPECT_EQ(size, 15u);

  char buffer[32] = {};
  size_t done = 0;
  ASSERT_EQ(ReadAt(h, 10, buffer, sizeof buffer, &done), kOk);  // short at the end
  EXPECT_EQ(std::string(buffer, done), "world");
  // Reading wholly beyond the end is a success with 0 bytes, not an error.
  ASSERT_EQ(ReadAt(h, 100, buffer, sizeof buffer, &done), kOk);
  EXPECT_EQ(done, 0u);

  uint64_t position = 0;
  // The sequential calls share one position: the end is 15, writing one byte moves it to 16, and
  // going back 6 gives 10, from where 6 bytes read "world!".
  ASSERT_EQ(Seek(h, 0, kSeekEnd, &position), kOk);
  EXPECT_EQ(position, 15u);
  ASSERT_EQ(Write(h, "!", 1), kOk);
  ASSERT_EQ(Seek(h, -6, kSeekCurrent, &position), kOk);
  EXPECT_EQ(position, 10u);
  ASSERT_EQ(Read(h, buffer, 6, &done), kOk);
  EXPECT_EQ(std::string(buffer, done), "world!");
  // 7 is none of the seek origins, and a target before the start of the file is refused in the
  // same way.
  EXPECT_EQ(Seek(h, 0, 7, nullptr), kErrorInvalidParameter);
  EXPECT_EQ(Seek(h, -1, kSeekBegin, nullptr), kErrorInvalidParameter);

  ASSERT_EQ(SetFileSize(h, 5), kOk);
  ASSERT_EQ(GetFileSize(h, &size), kOk);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(SetFileSize(h, 4096), kOk);  // grows with zeros
  // buffer still holds text from the read before, so the zeros found here must have come from the
  // file.
  ASSERT_EQ(ReadAt(h, 4000, buffer, 4, &done), kOk);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  EXPECT_EQ(FlushFile(h), kOk);
  EXPECT_EQ(FlushAllFiles(), kOk);
  // Flushing contents: a grown file, then one written in place, then a
  // shrunk one; every flush reaches the disk whichever call it takes.
  EXPECT_EQ(FlushFileContents(h), kOk);
  // Offset 100 lies inside the 4096 bytes, so this write changes contents but not the size.
  ASSERT_EQ(WriteAt(h, 100, "in place", 8), kOk);
  EXPECT_EQ(FlushFileContents(h), kOk);
  ASSERT_EQ(SetFileSize(h, 200), kOk);
  EXPECT_EQ(FlushFileContents(h), kOk);
  EXPECT_EQ(CloseFile(h), kOk);
  // h keeps its number after the close, and both kinds of flush must refuse it.
  EXPECT_EQ(FlushFile(h), kErrorInvalidHandle);
  EXPECT_EQ(FlushFileContents(h), kErrorInvalidHandle);
}

TEST(FileTest, FullDiskIsReportedAsDiskFull) {
  // A device is no file OpenFile opens; the handle is the descriptor.
  const FileHandle h = open("/dev/full", O_RDWR | O_CLOEXEC);
  if (h < 0) GTEST_SKIP() << "no /dev/full";
  // Writes to this device fail with ENOSPC, which gives the disk-full result without filling a
  // real disk.
  EXPECT_EQ(Write(h, "x", 1), kErrorDiskFull);
  close(h);
}

// Set in the handler and polled by the test. volatile sig_atomic_t is a type the language lets a
// signal handler write.
volatile sig_atomic_t g_interrupted = 0;
void NoteInterrupt(int) { g_interrupted = 1; }

// A read that arrives in pieces, and is interrupted by a signal before the
// first piece, still comes back whole.
TEST(FileTest, SequentialReadFinishesPartialAndInterruptedTransfers) {
  struct sigaction action = {};
  action.sa_handler = NoteInterrupt;  // no SA_RESTART: read() gives EINTR
  struct sigaction old;
  // The old action is kept in old and put back at the end, because handlers are shared by the
  // whole process.
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  int rc = -1;
  std::atomic<bool> started{false};
  std::thread reader([&] {
    char buffer[12];
    size_t done = 0;
    started = true;
    rc = Read(fds[0], buffer, sizeof buffer, &done);
    got.assign(buffer, done);
  });
  while (!started) std::this_thread::yield();
  // Signalled until the handler ran (the poll paces the signals).
  EXPECT_TRUE(olm::testing::PollUntil([&] {
    pthread_kill(reader.native_handle(), SIGUSR1);
    return g_interrupted != 0;
  }));
  // The pieces add up to the 12 bytes asked for, 6 + 3 + 3. Read has to go on after each short
  // transfer and return once the buffer is full, since the write end stays open and no end of file
  // comes.
  ASSERT_EQ(write(fds[1], "hello ", 6), 6);
  ASSERT_EQ(write(fds[1], "wor", 3), 3);
  ASSERT_EQ(write(fds[1], "ld!", 3), 3);
  // rc and got are plain variables written by the reader thread, so they may be looked at only
  // after the join.
  reader.join();
  EXPECT_EQ(rc, kOk);
  EXPECT_EQ(got, "hello world!");
  close(fds[0]);
  close(fds[1]);
  sigaction(SIGUSR1, &old, nullptr);
}

TEST(FileTest, ReplaceFileAtomicallyWritesNewAndReplacesOld) {
  ScratchDirectory dir;
  const std::string path = dir / "OLMSERVE.INI";
  // There is no file yet, so replacing also serves to create.
  ASSERT_EQ(ReplaceFileAtomically(path, "first", 5), kOk);
  EXPECT_EQ(ReadAll(path), "first");
  // A reader holding the old file keeps its contents.
  FileHandle old = kNoFile;
  ASSERT_EQ(OpenFile(path, kOpenRead, &old), kOk);
  ASSERT_EQ(ReplaceFileAtomically(path, "second!", 7, 0644), kOk);
  EXPECT_EQ(ReadAll(path), "second!");
  char buffer[8];
  size_t done = 0;
  // The new contents arrive as another file that takes over the name, so a handle opened earlier
  // still reads the 5 old bytes. Overwriting in place would show "second!" here.
  ASSERT_EQ(ReadAt(old, 0, buffer, sizeof buffer, &done), kOk);
  EXPECT_EQ(std::string(buffer, done), "first");
  CloseFile(old);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"OLMSERVE.INI"});  // no temporary left
  // A path that ends in a slash has no file name to write under.
  EXPECT_EQ(ReplaceFileAtomically(path + "/", "x", 1), kErrorInvalidName);
}

TEST(FileTest, FailedReplaceLeavesTheOldFileAndNoTemporary) {
  ScratchDirectory dir;
  const std::string path = dir / "NOTE.OLM";
  WriteAll(path, "old contents");

  // The write fails half-way: the file-size limit stops it in a child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Passing the file-size limit raises SIGXFSZ, which by default would kill the child. Ignored,
    // it lets the write fail with EFBIG instead, which is reported as disk full.
    signal(SIGXFSZ, SIG_IGN);
    // Only 4096 of the 100000 bytes fit, so the write fails with part of the data already out. The
    // limit is set in the child so that the rest of the tests keep theirs.
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(100000, 'n');
    _exit(ReplaceFileAtomically(path, big.data(), big.size()) == kErrorDiskFull ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked on its own because WEXITSTATUS means nothing for a child that a signal ended.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(path), "old contents");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"NOTE.OLM"});

  // The rename fails: the target is a directory.
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  // Here the contents can be written and the last step fails, so the temporary must be removed on
  // this path as well; the name list below confirms it.
  EXPECT_EQ(ReplaceFileAtomically(dir / "sub", "x", 1), kErrorAccessDenied);
  EXPECT_TRUE(IsDirectory(dir / "sub"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"NOTE.OLM", "sub"}));

  // No directory to write in.
  EXPECT_EQ(ReplaceFileAtomically(dir / "none/file", "x", 1), kErrorFileNotFound);
}

TEST(FileTest, PathOperations) {
  ScratchDirectory dir;
  EXPECT_TRUE(PathExists(dir.path()));
  EXPECT_TRUE(IsDirectory(dir.path()));
  EXPECT_FALSE(PathExists(""));
  WriteAll(dir / "a", "12345");
  uint64_t size = 0;
  EXPECT_EQ(GetPathSize(dir / "a", &size), kOk);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(GetPathSize(dir / "b", &size), kErrorFileNotFound);
  EXPECT_FALSE(IsDirectory(dir / "a"));

  WriteAll(dir / "b", "other");
  EXPECT_EQ(RenameFile(dir / "a", dir / "b"), kOk);  // replaces b
  EXPECT_FALSE(PathExists(dir / "a"));
  EXPECT_EQ(ReadAll(dir / "b"), "12345");
  EXPECT_EQ(RenameFile(dir / "a", dir / "c"), kErrorFileNotFound);

  EXPECT_EQ(MakeDirectory(dir / "d"), kOk);
  EXPECT_EQ(MakeDirectory(dir / "d"), kErrorFileExists);
  // Only the last component is created; missing parents are an error.
  EXPECT_EQ(MakeDirectory(dir / "x/y"), kErrorFileNotFound);
  struct stat st;
  ASSERT_EQ(stat((dir / "d").c_str(), &st), 0);
  // New directories are private to their owner, like new files.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RenameFile(dir / "b", dir / "d/b"), kOk);  // across directories
  EXPECT_EQ(RemoveDirectory(dir / "d"), kErrorAccessDenied);  // not empty
  EXPECT_EQ(DeleteFile(dir / "d/b"), kOk);
  EXPECT_EQ(DeleteFile(dir / "d/b"), kErrorFileNotFound);
  // Each removal call keeps to its own kind: DeleteFile refuses a directory even when it is empty,
  // and RemoveDirectory then takes it away.
  EXPECT_EQ(DeleteFile(dir / "d"), kErrorAccessDenied);  // a directory is not a file
  EXPECT_EQ(RemoveDirectory(dir / "d"), kOk);
  EXPECT_EQ(FlushDirectory(dir.path()), kOk);
  EXPECT_EQ(FlushDirectory(dir / "none"), kErrorFileNotFound);
}

TEST(FileTest, DirectoryOfAndJoinPath) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"},  {"/", "/"},    {"a/b", "a"},
      {"a", "."},         {"", "."},       {"a//b", "a"}, {"//a", "/"}, {"/x/y.CMD", "/x"},
  };
  // A trailing slash does not count as a component, so /a/b/ gives /a, and a run of slashes acts
  // as one. A path without a slash lies in ".", and the root is its own directory.
  for (const auto& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
  // A slash is added only where the directory does not end in one, and an empty directory leaves
  // the name as it is.
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/", "b"), "/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(FileTest, ChangeAndGetCurrentDirectory) {
  ScratchDirectory dir;
  std::string before;
  // Remembered first because the current directory belongs to the whole process; the last line
  // goes back to it so that later tests find their relative paths unchanged.
  ASSERT_EQ(GetCurrentDirectory(&before), kOk);
  ASSERT_EQ(ChangeDirectory(dir.path()), kOk);
  std::string now;
  ASSERT_EQ(GetCurrentDirectory(&now), kOk);
  // Both sides are made canonical because the scratch path may lead through a symbolic link, which
  // the reported directory has resolved.
  EXPECT_EQ(std::filesystem::canonical(now), std::filesystem::canonical(dir.path()));
  EXPECT_EQ(ChangeDirectory(dir / "missing"), kErrorFileNotFound);
  WriteAll(dir / "f", "");
  EXPECT_EQ(ChangeDirectory(dir / "f"), kErrorPathNotFound);
  ASSERT_EQ(ChangeDirectory(before), kOk);
}

TEST(FileTest, LocalFileSystemsAreNotRemote) {
  ScratchDirectory dir;
  EXPECT_FALSE(IsOnRemoteFileSystem(dir.path()));
  // Paths that do not exist get an answer too, and it is false.
  EXPECT_FALSE(IsOnRemoteFileSystem(dir / "not-yet-there"));
  EXPECT_FALSE(IsOnRemoteFileSystem("/proc/self"));
  EXPECT_FALSE(IsOnRemoteFileSystem("/no/such/place/at/all"));
}

TEST(FileTest, ProgramPathAndDirectory) {
  const std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // This is the name of the test program itself, so the line has to follow if the program is
  // renamed.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_system_tests");
  EXPECT_EQ(ProgramDirectory(), DirectoryOf(path));
  // The override replaces the derived directory until the next call; the second call has to bring
  // back the one taken from ProgramPath, or later tests would look in the wrong place.
  SetProgramDirectoryForTesting("/somewhere/else");
  EXPECT_EQ(ProgramDirectory(), "/somewhere/else");
  SetProgramDirectoryForTesting("");
  EXPECT_EQ(ProgramDirectory(), DirectoryOf(path));
}

TEST(ResultCodesTest, ErrnoMapping) {
  // Several errno values may share one result, as EACCES and EROFS do. EWOULDBLOCK, which a lock
  // attempt that does not wait gives on a conflict, becomes the sharing violation expected in the
  // tests above.
  const struct {
    int err;
    int code;
  } cases[] = {
      {0, kOk},
      {ENOENT, kErrorFileNotFound},
      {ENOTDIR, kErrorPathNotFound},
      {EMFILE, kErrorTooManyOpenFiles},
      {EACCES, kErrorAccessDenied},
      {EROFS, kErrorAccessDenied},
      {EBADF, kErrorInvalidHandle},
      {ENOMEM, kErrorNotEnoughMemory},
      {EWOULDBLOCK, kErrorSharingViolation},
      {EEXIST, kErrorFileExists},
      {EINVAL, kErrorInvalidParameter},
      {ENOSPC, kErrorDiskFull},
      {EFBIG, kErrorDiskFull},
      {ENAMETOOLONG, kErrorFilenameExceedRange},
      {ENOEXEC, kErrorFileNotExecutable},
      {EIO, kErrorReadFault},  // the fallback
  };
  for (const auto& c : cases) EXPECT_EQ(ResultFromErrno(c.err, kErrorReadFault), c.code) << c.err;
  // EIO has no result of its own. Asking again with another fallback shows that the caller's value
  // is handed back and not a fixed one.
  EXPECT_EQ(ResultFromErrno(EIO, kErrorWriteFault), kErrorWriteFault);
}

}  // namespace
}  // namespace sys
