/*
 * Checks CFile and the devices behind it, mostly with real files in a temporary folder. CFile
 * looks at open state, mode and size before the device does the work, and the tests follow both
 * the position the user sees and the physical one. Errors come in three strengths: a returned
 * code, a code with a printed line, and a stop, which is checked as a death test. Only three CFile
 * objects may be alive at once, so the tests use inner blocks to end files early.
 */
#include "vix/file/file.h"

#include "vix/file/file_dev_std.h"
#include "vix/file/file_env.h"
#include "vix/file/format_file.h"
#include "file_fixture.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using vix::CFile;
using vix::CFileDev;
using vix::CFileEnv;
using vix::EFileErrCode;
using vix::file::Path;
using vixtest::AssertCondition;
using vixtest::AssertMessage;
using namespace vix; // the EFM_ and EFEC_ constants

class FileDevice : public vixtest::InTempFolder {
protected:
  // Reads with the standard library and not with CFile, so it is an independent check and takes
  // none of the three file slots. A file that cannot be opened gives an empty text.
  std::string Contents(const std::string& name) {
    std::ifstream in(mTemp / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

int OpenDescriptors() {
  int n = 0;
  // Linux only: the folder lists this process's open descriptors. The one used for the listing is
  // counted too, so only the difference between two calls has a meaning.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

TEST_F(FileDevice, ReadsAndSeeks) {
  mTemp.Write("Levels/a.bin", "0123456789");
  // The file was written as Levels/a.bin; it is found although the case of the name differs.
  CFile f("data://levels/A.BIN", EFM_READ);
  ASSERT_TRUE(f.IsOpen());
  int length = 0;
  EXPECT_EQ(f.GetLength(length), EFEC_FILE_OK);
  EXPECT_EQ(length, 10);
  char buffer[16] = {};
  EXPECT_EQ(f.Read(buffer, 4), EFEC_FILE_OK);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(f.GetUserPos(), 4);
  EXPECT_EQ(f.GetPhysicalPos(), 4);
  EXPECT_EQ(f.Read(buffer, 6), EFEC_FILE_OK); // exactly up to the end
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(f.SeekFromStart(2), EFEC_FILE_OK);
  EXPECT_EQ(f.Read(buffer, 3), EFEC_FILE_OK);
  EXPECT_EQ(std::string(buffer, 3), "234");
  // The read before left the position at 5, so going back 2 gives 3, and the next two bytes are
  // "34".
  EXPECT_EQ(f.SeekFromCurrent(-2), EFEC_FILE_OK);
  EXPECT_EQ(f.GetUserPos(), 3);
  EXPECT_EQ(f.Read(buffer, 2), EFEC_FILE_OK);
  EXPECT_EQ(std::string(buffer, 2), "34");
  EXPECT_EQ(f.Close(), EFEC_FILE_OK);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Close(), EFEC_FILE_NOT_OPEN);
  EXPECT_EQ(f.SeekFromStart(0), EFEC_FILE_NOT_OPEN);
  EXPECT_EQ(f.SeekFromCurrent(0), EFEC_FILE_NOT_OPEN);
}

TEST_F(FileDevice, GuardedReadErrors) {
  mTemp.Write("a.bin", "0123");
  CFile f("a.bin", EFM_READ);
  char buffer[8];
  struct Case {
    void* dst;
    int size;
    EFileErrCode code;
    const char* text;
  } const cases[] = {
      {buffer, 0, EFEC_FILE_INVALID_SIZE, "FileError: EFEC_FILE_INVALID_SIZE\n"},
      {buffer, -1, EFEC_FILE_INVALID_SIZE, "FileError: EFEC_FILE_INVALID_SIZE\n"},
      {nullptr, 2, EFEC_FILE_INVALID_ADDRESS, "FileError: EFEC_FILE_INVALID_ADDRESS\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.Read(c.dst, c.size), c.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    EXPECT_EQ(f.GetUserPos(), 0);
    EXPECT_EQ(f.GetPhysicalPos(), 0);
  }
  f.Close();
  testing::internal::CaptureStdout();
  EXPECT_EQ(f.Read(buffer, 2), EFEC_FILE_NOT_OPEN);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FileError: EFEC_FILE_NOT_OPEN\n");

  CFile w("out.bin", EFM_WRITE);
  testing::internal::CaptureStdout();
  EXPECT_EQ(w.Read(buffer, 2), EFEC_FILE_INVALID_MODE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(FileDevice, LengthOfAnOpenAndAClosedFile) {
  mTemp.Write("a.bin", "0123");
  CFile f("a.bin", EFM_READ);
  char c;
  f.Read(&c, 1);
  int length = 0;
  EXPECT_EQ(f.GetLength(length), EFEC_FILE_OK);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(f.GetUserPos(), 1); // untouched
  f.Close();
  // Starting from 7 shows that a failed GetLength writes 0 and does not leave the old value.
  length = 7;
  EXPECT_EQ(f.GetLength(length), EFEC_FILE_NOT_OPEN);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(f.GetUserPos(), 0);
}

TEST_F(FileDevice, DeviceReadPastTheEndFillsWithZeros) {
  mTemp.Write("a.bin", "wxyz");
  CFile f("a.bin", EFM_READ);
  unsigned char buffer[10];
  std::memset(buffer, 0xAA, sizeof(buffer));
  int count = -1;
  // Calls the device directly, since CFile::Read stops the program for a size beyond the end. The
  // count is the 4 bytes really read; the other 6 are zeroed, and the position moves by 4, not 10.
  EXPECT_EQ(f.GetDevice()->DoRead(f, buffer, 10, count), EFEC_FILE_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::memcmp(buffer, "wxyz", 4), 0);
  for (int i = 4; i < 10; ++i)
    EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(f.GetPhysicalPos(), 4);
}

TEST_F(FileDevice, OpenFailures) {
  mTemp.MakeFolder("folder");
  CFile missing("data://missing.bin", EFM_READ);
  EXPECT_FALSE(missing.IsOpen());
  // A constructor has no result, so a failed open shows in IsOpen; Open tries again and returns
  // the code.
  EXPECT_EQ(missing.Open(), EFEC_FILE_OPEN_FAILED);
  CFile folder("folder", EFM_READ);
  EXPECT_FALSE(folder.IsOpen());
  mTemp.Write("a.bin", "x");
  CFile noMode("a.bin", static_cast<vix::EFileMode>(0));
  EXPECT_FALSE(noMode.IsOpen());
  EXPECT_EQ(noMode.Open(), EFEC_FILE_OPEN_FAILED);
}

TEST_F(FileDevice, DefaultFile) {
  CFile f;
  EXPECT_STREQ(f.GetFileName().c_str(), "NoFile");
  EXPECT_TRUE(f.Reading());
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetDevice(), CFileEnv::GetRef().GetDefaultDevice());
  mTemp.Write("a.bin", "x");
  EXPECT_EQ(f.OpenFile(Path("a.bin"), EFM_READ | EFM_FAST), EFEC_FILE_OK);
  EXPECT_TRUE(f.Fast() && f.Binary() && !f.Writing() && !f.Appending());
}

TEST_F(FileDevice, WritesAndAppends) {
  {
    // The inner block destroys the file, and so closes it, before its contents are read back.
    CFile w("data://out.txt", EFM_WRITE);
    ASSERT_TRUE(w.IsOpen());
    EXPECT_EQ(w.Write("abc", 3), EFEC_FILE_OK);
    EXPECT_EQ(w.GetPhysicalPos(), 3);
    EXPECT_EQ(w.GetUserPos(), 3);
  }
  EXPECT_EQ(Contents("out.txt"), "abc");
  {
    CFile a("data://out.txt", EFM_APPEND);
    ASSERT_TRUE(a.IsOpen());
    EXPECT_EQ(a.Write("d", 1), EFEC_FILE_INVALID_MODE); // append alone may not write
    CFile aw("data://out.txt", EFM_APPEND | EFM_WRITE);
    EXPECT_EQ(aw.Write("de", 2), EFEC_FILE_OK);
  }
  EXPECT_EQ(Contents("out.txt"), "abcde");
  CFile r("data://out.txt", EFM_READ);
  EXPECT_EQ(r.Write("x", 1), EFEC_FILE_INVALID_MODE);
  r.Close();
  EXPECT_EQ(r.Write("x", 1), EFEC_FILE_NOT_OPEN);
}

TEST_F(FileDevice, FailedWriteIsReported) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  CFile w("/dev/full", EFM_WRITE);
  ASSERT_TRUE(w.IsOpen());
  // Linux's /dev/full opens normally and fails each write for lack of space. Three bytes would fit
  // in a stream buffer, so Write can report this only if the bytes reach the system before it
  // returns.
  EXPECT_EQ(w.Write("abc", 3), EFEC_FILE_SYSTEM_ERROR);
}

TEST_F(FileDevice, LoadIntoFreshBlockAndCallerBuffer) {
  mTemp.Write("a.bin", "0123456789");
  {
    CFile f("a.bin", EFM_READ);
    char c;
    f.Read(&c, 1); // Load starts from the beginning whatever was read before
    // A null pointer asks Load to allocate; the caller then owns the block and frees it with
    // delete[] as char. Load also closes the file, so each request further down opens a new one.
    void* block = nullptr;
    int length = 0;
    EXPECT_EQ(f.Load(&block, length), EFEC_FILE_OK);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(static_cast<char*>(block), 10), "0123456789");
    EXPECT_FALSE(f.IsOpen());
    delete[] static_cast<char*>(block);
  }
  // Into a caller's buffer: at most the requested length, at most the file.
  const std::pair<int, std::string> requests[] = {{32, "0123456789"}, {3, "012"}, {0, ""}};
  for (const auto& [requested, expected] : requests) {
    CFile f("a.bin", EFM_READ);
    // The zeroed buffer ends the text after whatever was loaded: a request for 32 gives all 10
    // bytes, 3 gives "012", and 0 leaves it empty.
    char buffer[32] = {};
    void* target = buffer;
    int length = requested;
    EXPECT_EQ(f.Load(&target, length), EFEC_FILE_OK);
    EXPECT_EQ(length, int(expected.size()));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_FALSE(f.IsOpen());
  }
}

TEST_F(FileDevice, LoadOfAnEmptyFile) {
  mTemp.Write("empty.bin", "");
  CFile f("empty.bin", EFM_READ);
  ASSERT_TRUE(f.IsOpen());
  void* block = nullptr;
  int length = 5;
  testing::internal::CaptureStdout();
  EXPECT_EQ(f.Load(&block, length), EFEC_FILE_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(length, 0);
  // Even for no bytes a block is handed over and must be freed. The empty output above also shows
  // that the size of 0 is not passed to the guarded Read, which would print
  // EFEC_FILE_INVALID_SIZE.
  EXPECT_NE(block, nullptr);
  delete[] static_cast<char*>(block);
}

TEST_F(FileDevice, RepeatedLoadsLeaveNoDescriptorBehind) {
  mTemp.Write("a.bin", "payload");
  const int before = OpenDescriptors();
  for (int i = 0; i < 50; ++i) {
    CFile f("a.bin", EFM_READ);
    void* block = nullptr;
    int length = 0;
    ASSERT_EQ(f.Load(&block, length), EFEC_FILE_OK);
    delete[] static_cast<char*>(block);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(FileDevice, OpeningAnOpenFileAgainKeepsOneHandle) {
  mTemp.Write("a.bin", "payload");
  CFile f("a.bin", EFM_READ);
  // Counted with the file already open, so equal counts mean that reopening left no extra handle
  // behind. The read at the end starts at the first byte.
  const int before = OpenDescriptors();
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(f.Open(), EFEC_FILE_OK);
  EXPECT_EQ(OpenDescriptors(), before);
  char buffer[7];
  EXPECT_EQ(f.Read(buffer, 7), EFEC_FILE_OK);
  EXPECT_EQ(std::string(buffer, 7), "payload");
}

TEST_F(FileDevice, FormatToFile) {
  {
    CFile w("log.txt", EFM_WRITE);
    // The result is the number of characters written: "value=" has 6, "0042" has 4, "|" 1, "ff" 2
    // and the newline 1.
    EXPECT_EQ(vix::FormatToFile(w, "%s=%04d|%x\n", "value", 42, 255), 14);
  }
  EXPECT_EQ(Contents("log.txt"), "value=0042|ff\n");
  CFile r("log.txt", EFM_READ);
  EXPECT_EQ(vix::FormatToFile(r, "abc"), 0);
}

// Records what the device tells it.
class RecordingWatcher : public vix::FileProgressWatcher {
public:
  void Begin() override {}
  void End() override {}
  void OnFileOpened(CFile& f) override { mLog += std::string("open ") + f.GetFileName().c_str() + ";"; }
  void OnFileClosed(CFile& f) override { mLog += std::string("close ") + f.GetFileName().c_str() + ";"; }
  void OnFileRead(CFile&, int bytes) override { mLog += "read " + std::to_string(bytes) + ";"; }
  std::string mLog;
};

TEST_F(FileDevice, ProgressWatcherSeesOpensClosesAndReads) {
  mTemp.Write("a.bin", "0123");
  RecordingWatcher watcher;
  EXPECT_FALSE(watcher.mbEnable);
  CFileDev* dev = CFileEnv::GetRef().GetDefaultDevice();
  dev->SetProgressWatcher(&watcher);
  {
    // The device reports a file on opening and on closing even when the open fails, so "none.bin"
    // appears in the log with both.
    CFile missing("none.bin", EFM_READ);
    CFile f("a.bin", EFM_READ);
    char buffer[4];
    f.Read(buffer, 3);
    f.Close();
    missing.Close();
  }
  // The default device outlives this test but the watcher does not, so it is taken out before the
  // watcher goes out of scope.
  dev->SetProgressWatcher(nullptr);
  EXPECT_EQ(watcher.mLog, "open none.bin;open a.bin;read 3;close a.bin;close none.bin;");
}

// A device that can only read, to show the access check.
class ReadOnlyDevice : public CFileDev {
public:
  // Declares only the ability to read. The methods below are just enough to make the class
  // concrete; opening fails, so no file on this device is ever open.
  ReadOnlyDevice() : CFileDev("ReadOnly", Path("./"), vix::EFDC_CAN_READ) {}
  EFileErrCode DoRead(CFile&, void*, int, int& count) override { return count = 0, EFEC_FILE_OK; }
  EFileErrCode DoOpenFile(CFile&) override { return EFEC_FILE_OPEN_FAILED; }
  EFileErrCode DoCloseFile(CFile&) override { return EFEC_FILE_OK; }
  EFileErrCode DoSeekFromStart(CFile&, int) override { return EFEC_FILE_OK; }
  EFileErrCode DoSeekFromCurrent(CFile&, int) override { return EFEC_FILE_OK; }
  EFileErrCode DoGetLength(CFile&, int& length) override { return length = 0, EFEC_FILE_NOT_OPEN; }
  EFileErrCode DoWrite(CFile&, const void*, int) override { return EFEC_FILE_INVALID_MODE; }
  EFileErrCode GetCurrentDirectory(std::string&) override { return EFEC_FILE_OK; }
  EFileErrCode SetCurrentDirectory(const std::string&) override { return EFEC_FILE_OK; }
  bool DoesFileExist(const Path&) override { return false; }
  bool DoesDirectoryExist(const Path&) override { return false; }
  bool IsFileWritable(const Path&) override { return false; }
};

TEST_F(FileDevice, AccessBeyondTheDeviceStops) {
  ReadOnlyDevice dev;
  CFile r("a.bin", EFM_READ, &dev);
  EXPECT_FALSE(r.IsOpen());
  // Asking for more than the device can do is a stop during construction, while the failed open
  // for reading above is an ordinary result. Appending needs the same ability as writing.
  EXPECT_DEATH(CFile("a.bin", EFM_WRITE, &dev), AssertCondition("canw"));
  EXPECT_DEATH(CFile("a.bin", EFM_APPEND, &dev), AssertCondition("canw"));
}

TEST_F(FileDevice, ReadPastTheEndStops) {
  mTemp.Write("a.bin", "0123");
  CFile f("a.bin", EFM_READ);
  char buffer[8];
  EXPECT_DEATH(f.Read(buffer, 5), AssertCondition("(rFile.GetUserPos() + iSize) <= rFile.miFileLen"));
}

TEST_F(FileDevice, LoadNeedsAnOpenReadableFile) {
  mTemp.Write("a.bin", "0123");
  void* block = nullptr;
  int length = 0;
  CFile closed;
  EXPECT_DEATH(closed.Load(&block, length), AssertCondition("IsOpen()"));
  // This file is open, so the first check passes and the one for the mode is reached.
  CFile w("b.bin", EFM_WRITE);
  EXPECT_DEATH(w.Load(&block, length), AssertCondition("meFileMode & EFM_READ"));
}

TEST_F(FileDevice, AtMostThreeLiveFiles) {
  const int base = CFile::LiveFileCount();
  ASSERT_EQ(base, 0);
  {
    CFile a, b, c;
    EXPECT_EQ(CFile::LiveFileCount(), 3);
    EXPECT_DEATH(CFile d, AssertCondition("iqbidx<3"));
  }
  EXPECT_EQ(CFile::LiveFileCount(), 0);
  // Two files stay while c comes and goes, so d finds the third slot free only if c's destructor
  // returned it.
  CFile a, b;
  { CFile c; }
  CFile d; // a slot was given back
  EXPECT_EQ(CFile::LiveFileCount(), 3);
}

} // namespace
