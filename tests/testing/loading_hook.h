// A file-progress watcher that stands in front of the game's loading watcher
// and runs a function once, at the first file read of a loading phase (the
// inner watcher enabled): for tests that act while a level loads.
#pragma once

#include "vix/file/file.h"

namespace gametest {

class FirstLoadingRead final : public vix::FileProgressWatcher {
public:
  FirstLoadingRead(vix::FileProgressWatcher* inner, void (*action)()) : mpInner(inner), mpAction(action) {}
  void Begin() override { mpInner->Begin(); }
  void End() override { mpInner->End(); }
  void OnFileOpened(vix::CFile& file) override { mpInner->OnFileOpened(file); }
  void OnFileClosed(vix::CFile& file) override { mpInner->OnFileClosed(file); }
  // The action runs before the inner watcher sees the read.
  void OnFileRead(vix::CFile& file, int bytes) override {
    if (mpAction != nullptr && mpInner->mbEnable) {
      void (*action)() = mpAction;
      mpAction = nullptr;
      action();
    }
    mpInner->OnFileRead(file, bytes);
  }
  vix::FileProgressWatcher* Inner() const { return mpInner; }

private:
  vix::FileProgressWatcher* mpInner;
  void (*mpAction)();
};

} // namespace gametest
