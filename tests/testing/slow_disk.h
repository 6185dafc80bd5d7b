// A slow, or damaged, disc for a game run in a test program: a file device
// that serves "data://" from the same folder as before, with the game's
// loading watcher on it (the game puts its watcher on the device it reads
// from), and that takes its time over the reads of chosen files or fails one
// of them. What is slow or fails is decided by the file's name and the count
// of reads, never by the machine's load; a slow read's time passes on the
// clock it is given (a play program's game clock), nothing waits for it. Everything it keeps is static: a
// level's application context owns the heap blocks made while it runs.
#pragma once

#include "vix/file/file_dev_std.h"
#include "vix/file/file_env.h"
#include "vix/mem/system_heap.h"

#include <cstdio>
#include <cstring>

namespace gametest {

class SlowDisk final : public vix::CFileDevStd {
public:
  // Called after each read of a slow file (a failed one included).
  using AfterRead = void (*)(const char* file, int bytes);

  // Serves the URL base ("data://" unless named) from its folder through
  // this device, which takes the default device's progress watcher; `Remove`
  // gives the base back as it was.
  void Insert(const char* url = "data://") {
    vix::SystemHeapScope heap;
    std::snprintf(mUrl, sizeof mUrl, "%s", url);
    mSaved = vix::CFileEnv::GetUrlBaseContext(vix::CFileEnv::UrlBaseName(url));
    vix::SFileDevContext served = mSaved;
    served.mpFileDevice = this;
    SetProgressWatcher(vix::CFileEnv::GetRef().GetDefaultDevice()->GetProgressWatcher());
    vix::CFileEnv::RegisterUrlBase(url, served);
  }
  void Remove() {
    vix::SystemHeapScope heap;
    vix::CFileEnv::RegisterUrlBase(mUrl, mSaved);
  }

  // The clock a slow read's time passes on: `pass` is given the seconds.
  using PassTime = void (*)(double seconds);
  void SetClock(PassTime pass) { mpPassTime = pass; }

  // Every read of a file whose name holds `part` takes `millis` longer, on
  // the clock set (none: it takes no time); the count of slow reads starts
  // again. An empty part makes no file slow.
  void SetSlow(const char* part, int millis, AfterRead after = nullptr) {
    std::snprintf(mSlowPart, sizeof mSlowPart, "%s", part);
    miSlowReads = 0;
    miSlowMillis = millis;
    mpAfterRead = after;
  }
  // The `nth` read (from 1) of the slow files after SetSlow fails as a damaged disc fails:
  // it takes its time, the watcher is told of `bytes` (negative), nothing is
  // read into the destination and the reader gets a system error. 0: none.
  void FailRead(int nth, int bytes) {
    miFailAt = nth;
    miFailBytes = bytes;
  }

  int SlowReads() const { return miSlowReads; }
  // The file whose read failed ("" while none did).
  const char* FailedFile() const { return mFailedFile; }

  vix::EFileErrCode DoRead(vix::CFile& file, void* dst, int size, int& count) override {
    const char* name = file.GetFileName().c_str();
    if (mSlowPart[0] == '\0' || name == nullptr || std::strstr(name, mSlowPart) == nullptr)
      return CFileDevStd::DoRead(file, dst, size, count);
    if (mpPassTime != nullptr && miSlowMillis > 0)
      mpPassTime(double(miSlowMillis) / 1000.0);
    ++miSlowReads;
    if (miSlowReads == miFailAt) {
      std::snprintf(mFailedFile, sizeof mFailedFile, "%s", name);
      count = 0;
      if (GetProgressWatcher() != nullptr)
        GetProgressWatcher()->OnFileRead(file, miFailBytes);
      if (mpAfterRead != nullptr)
        mpAfterRead(name, miFailBytes);
      return vix::EFEC_FILE_SYSTEM_ERROR;
    }
    const vix::EFileErrCode code = CFileDevStd::DoRead(file, dst, size, count);
    if (mpAfterRead != nullptr)
      mpAfterRead(name, count);
    return code;
  }

private:
  char mUrl[32] = {};
  vix::SFileDevContext mSaved;
  char mSlowPart[128] = {};
  int miSlowMillis = 0;
  int miSlowReads = 0;
  int miFailAt = 0;
  int miFailBytes = -1;
  char mFailedFile[512] = {};
  AfterRead mpAfterRead = nullptr;
  PassTime mpPassTime = nullptr;
};

} // namespace gametest
