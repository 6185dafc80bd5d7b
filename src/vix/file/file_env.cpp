/*
 * Maps paths to devices and folders for the whole program. One environment holds the registered
 * URL bases, the bases made for folders and the default device, and the static functions look a
 * path's base up there before passing the question on. The functions for the parameter context act
 * on the top of the default device's context stack. Whatever is stored in these lasting tables is
 * allocated under a SystemHeapScope, since it must outlive the memory that happens to be current.
 */
#include "vix/file/file_env.h"

#include "vix/file/file_dev_std.h"
#include "platform/win32/files.h"
#include "vix/mem/system_heap.h"

namespace vix {

CFileEnv::CFileEnv() : mpDefaultDevice(new CFileDevStd) {}

CFileEnv& CFileEnv::GetRef() {
  // Built on first use and never destroyed: files may be used until exit. The
  // environment, its devices and its tables are program memory, whichever
  // level's memory is current when it is first used or a base is registered.
  static CFileEnv* env = [] {
    SystemHeapScope programMemory;
    return new CFileEnv;
  }();
  return *env;
}

void CFileEnv::RegisterUrlBase(const std::string& url, const SFileDevContext& ctx) {
  CFileEnv& env = GetRef();
  SystemHeapScope programMemory;
  env.mUrlBases[UrlBaseName(url)] = ctx;
}

bool CFileEnv::IsUrlBaseRegistered(const std::string& name) {
  const auto& bases = GetRef().mUrlBases;
  return bases.find(name) != bases.end();
}

std::string CFileEnv::UrlBaseForFolder(const std::string& folder) {
  if (folder.empty())
    return std::string();
  const bool closed = folder.back() == '/' || folder.back() == '\\';
  const std::string text = closed ? folder : folder + "/";
  // The folder, relative or absolute, must leave room for a file name.
  if (!file::Path::Fits((text + "x").c_str()))
    return std::string();
  SFileDevContext context;
  context.SetFilesystemBase(text);
  context.mbPrependFilesystemBase = true;
  if (!file::Path::Fits((context.mAbsBase + "x").c_str()))
    return std::string();
  CFileEnv& env = GetRef();
  // Looked up by absolute folder, so a relative and an absolute spelling that lead to the same
  // text share one base.
  auto known = env.mFolderBases.find(context.mAbsBase);
  if (known != env.mFolderBases.end())
    return known->second;
  // "folder<n>", skipping a name some caller registered itself.
  size_t n = env.mFolderBases.size() + 1;
  while (IsUrlBaseRegistered("folder" + std::to_string(n)))
    ++n;
  const std::string base = "folder" + std::to_string(n) + "://";
  RegisterUrlBase(base, context);
  // Opened only here, so the temporary texts above use the current memory and just the table's
  // entry is program memory.
  SystemHeapScope programMemory;
  env.mFolderBases.emplace(context.mAbsBase, base);
  return base;
}

SFileDevContext CFileEnv::GetUrlBaseContext(const std::string& name) {
  const auto& bases = GetRef().mUrlBases;
  auto it = bases.find(name);
  return it == bases.end() ? SFileDevContext() : it->second;
}

std::string CFileEnv::UrlBaseName(const std::string& text) {
  const size_t p = text.find(':');
  if (p != std::string::npos && text.size() > p + 2 && (text[p + 1] == '/' || text[p + 2] == '/'))
    return text.substr(0, p);
  return std::string();
}

std::string CFileEnv::StripUrlBase(const std::string& text) {
  const size_t p = text.find(':');
  if (p != std::string::npos && text.size() > p + 3 && (text[p + 1] == '/' || text[p + 2] == '/') &&
      IsUrlBaseRegistered(UrlBaseName(text)))
    return text.substr(p + 3);
  return text;
}

file::Path CFileEnv::GetPathFromUrlExt(const std::string& url, const std::string& pre,
                                       const std::string& post) {
  const std::string name = UrlBaseName(url);
  std::string rest = StripUrlBase(url);
  // A bare registered base resolves to its folder; an unregistered one stays
  // as it is.
  if (!name.empty() && rest == name + "://" && IsUrlBaseRegistered(name))
    rest.clear();
  // The base's context is looked at where it is kept: every path made
  // absolute comes here, and a copy of the context would cost its texts.
  const auto& bases = GetRef().mUrlBases;
  const auto it = bases.find(name);
  std::string text;
  if (it != bases.end() && it->second.mbPrependFilesystemBase)
    text = it->second.mAbsBase;
  text += pre;
  text += rest;
  text += post;
  return file::Path(text.c_str());
}

CFileDev* CFileEnv::GetDeviceForPath(const file::Path& path) {
  char urlbase[file::Path::NameString::kmaxlen];
  const auto& bases = GetRef().mUrlBases;
  auto it = bases.find(UrlBaseName(path.GetUrlBase(urlbase)));
  // A base registered without a device of its own is served by the default one.
  if (it != bases.end() && it->second.mpFileDevice != nullptr)
    return it->second.mpFileDevice;
  return GetRef().mpDefaultDevice;
}

// The platform's lookups are kept for exactly as long as this object lives.
CFileEnv::KeptLookups::KeptLookups() { plat::BeginKeptLookups(); }
CFileEnv::KeptLookups::~KeptLookups() { plat::EndKeptLookups(); }

bool CFileEnv::DoesFileExist(const file::Path& path) {
  return GetDeviceForPath(path)->DoesFileExist(path);
}

bool CFileEnv::DoesDirectoryExist(const file::Path& path) {
  return GetDeviceForPath(path)->DoesDirectoryExist(path);
}

bool CFileEnv::IsFileWritable(const file::Path& path) {
  return GetDeviceForPath(path)->IsFileWritable(path);
}

bool CFileEnv::PathIsUrlForm(const file::Path& path) {
  return path.HasUrlBase();
}

SFileDevContext& CFileEnv::PushParamContext() {
  CFileDev* dev = GetRef().mpDefaultDevice;
  SystemHeapScope programMemory; // the copied context's texts stay with the device
  dev->PushFileDevContext();
  const int depth = dev->GetFileDevContextStackDepth();
  // Pushing only raises the depth, so the new entry is overwritten with the one below. The caller
  // can then change single settings, and PopParamContext brings the old ones back.
  dev->RefFileDevContext(depth) = dev->RefFileDevContext(depth - 1);
  return dev->RefFileDevContext();
}

void CFileEnv::PopParamContext() {
  GetRef().mpDefaultDevice->PopFileDevContext();
}

SFileDevContext& CFileEnv::RefParamContext() {
  return GetRef().mpDefaultDevice->RefFileDevContext();
}

const SFileDevContext& CFileEnv::RefParamContextConst() {
  return GetRef().mpDefaultDevice->RefFileDevContext();
}

void CFileEnv::SetFilesystemBase(std::string base) {
  SFileDevContext& context = RefParamContext();
  // Covers the assignment below, because the context keeps its texts after this call returns.
  SystemHeapScope programMemory;
  context.SetFilesystemBase(std::move(base));
}

std::string CFileEnv::GetFilesystemBase() {
  // This is the absolute form, even if the base was set as a relative folder.
  return RefParamContextConst().mAbsBase;
}

void CFileEnv::SetPrependFilesystemBase(bool prepend) {
  RefParamContext().mbPrependFilesystemBase = prepend;
}

bool CFileEnv::GetPrependFilesystemBase() {
  return RefParamContextConst().mbPrependFilesystemBase;
}

bool CFileEnv::CanRead() {
  return GetRef().mpDefaultDevice->CanRead();
}

bool CFileEnv::CanWrite() {
  return GetRef().mpDefaultDevice->CanWrite();
}

bool CFileEnv::CanReadAsync() {
  return GetRef().mpDefaultDevice->CanReadAsync();
}

bool CFileEnv::IsPakFileActive() {
  return GetRef().mpDefaultDevice->IsPakFileActive();
}

std::string CFileEnv::CurrentDirectory() {
  return plat::GetCurrentFolder();
}

std::string CFileEnv::CurrentDirectoryWithSlash() {
  // SetFilesystemBase appends the base directly to this text and also compares it as a prefix.
  // Without the slash, /work would match /workshop as well.
  return CurrentDirectory() + "/";
}

} // namespace vix
