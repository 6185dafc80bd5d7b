// The named log files of the system object, kept open through the file layer.
#include "vix/kernel/system.h"

#include "vix/file/file.h"
#include "vix/file/path.h"
#include "vix/kernel/debug.h"

#include "platform/win32/files.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace vix {
namespace {

// Each file is closed through its device when the table goes.
class CFileLogTable final : public CSystemLogTable {
public:
  std::map<std::string, std::unique_ptr<CFile>> mFiles;
};

CFileLogTable& LogFiles() {
  std::unique_ptr<CSystemLogTable>& table = CSystem::GetRef().LogTable();
  if (!table)
    table = std::make_unique<CFileLogTable>();
  return static_cast<CFileLogTable&>(*table);
}

std::string LogFileName(const char* name) { return std::string(name) + ".Log"; }

// A log whose file name cannot be a path has no file.
bool LogFileFits(const char* name) {
  if (file::Path::Fits(LogFileName(name).c_str()))
    return true;
  vixprintf("ERROR: the log name <%.48s...> can not be a path\n", name);
  return false;
}

} // namespace

void CSystem::Log(const char* name, const char* format, ...) {
  char buffer[kSharedMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);

  CFileLogTable& logs = LogFiles();
  auto it = logs.mFiles.find(name);
  if (it == logs.mFiles.end()) {
    if (!LogFileFits(name))
      return;
    // Appended lines are written, so the log is opened for writing as well.
    auto file = std::make_unique<CFile>(LogFileName(name).c_str(), EFM_WRITE | EFM_APPEND);
    if (!file->IsOpen())
      vixprintf("ERROR: log file \"%s\" cannot be opened\n", LogFileName(name).c_str());
    it = logs.mFiles.emplace(name, std::move(file)).first;
  }
  const EFileErrCode code = it->second->Write(buffer, int(std::strlen(buffer)));
  if (code != EFEC_FILE_OK)
    vixprintf("ERROR: log \"%s\" not written (file error %d)\n", name, int(code));
}

void CSystem::LogClear(const char* name) {
  CFileLogTable& logs = LogFiles();
  logs.mFiles.erase(name); // closes the file
  if (!LogFileFits(name))
    return;

  // The file the log writes to, as the file layer resolves it.
  file::Path resolved;
  file::Path(LogFileName(name).c_str()).ToAbsolute(resolved, file::Path::EPATHTYPE_NATIVE);
  std::error_code error;
  std::filesystem::remove(plat::ResolveFileName(resolved.c_str()), error);
  if (error)
    vixprintf("ERROR: log file \"%s\" cannot be removed: %s\n", LogFileName(name).c_str(),
              error.message().c_str());
}

} // namespace vix
