// CFileEnv: the process-wide file environment. It owns the default file device
// (the standard device), keeps the registered URL bases ("data://",
// "lev2://", "tessorshader://"), turns URL-style paths into file-system paths,
// picks the device that serves a path, and offers text helpers on file
// filespecs (plain texts with '/' or '\' separators). All operations are
// static; the state is built on first use and lives to process exit.
#pragma once

#include "vix/file/file_dev.h"
#include "vix/file/path.h"
#include "vix/kernel/vixvector.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace vix {

class CFileDevStd;

class CFileEnv {
public:
  // While one is open on a thread, the file look-ups of that thread keep what
  // they learn of the files (what is there, what is not) and answer the same
  // questions again from it; when the last one closes, the next look-up asks
  // afresh. Open one around a burst of look-ups during which nothing else
  // changes the files (a scene's start); opening a file for writing drops
  // what was kept.
  class KeptLookups {
  public:
    KeptLookups();
    ~KeptLookups();
    KeptLookups(const KeptLookups&) = delete;
    KeptLookups& operator=(const KeptLookups&) = delete;
  };

  static CFileEnv& GetRef();
  CFileDev* GetDefaultDevice() const { return mpDefaultDevice; }

  // URL bases. The table key is the base name without "://" ("data").
  static void RegisterUrlBase(const std::string& url, const SFileDevContext& ctx);
  static bool IsUrlBaseRegistered(const std::string& name);
  // The URL base ("folder1://") that names one file-system folder (a folder
  // without URL base), for a reader that finds files beside a file it opened
  // by a file-system path rather than by URL: the names it makes then keep a
  // base and stay inside that folder, as names under "data://" stay inside
  // the data folder. A relative folder is taken from the working folder. The
  // first request for a folder registers a new base, later ones give the
  // same base. "" for an empty folder or one too long to hold a file name.
  static std::string UrlBaseForFolder(const std::string& folder);
  // The registered context's base (when it prepends) + pre + the text after
  // the URL base + post. A bare registered base ("data://") resolves to its
  // folder; an unregistered base or a drive text comes back unchanged.
  static file::Path GetPathFromUrlExt(const std::string& url, const std::string& pre = "",
                                      const std::string& post = "");
  // The device registered with the path's URL base, else the default device.
  static CFileDev* GetDeviceForPath(const file::Path& path);
  static bool DoesFileExist(const file::Path& path);
  static bool DoesDirectoryExist(const file::Path& path);
  static bool IsFileWritable(const file::Path& path);
  static bool PathIsUrlForm(const file::Path& path);

  // The default device's context stack (at most four contexts).
  static SFileDevContext& PushParamContext();
  static void PopParamContext();
  static SFileDevContext& RefParamContext();
  static const SFileDevContext& RefParamContextConst();
  static void SetFilesystemBase(std::string base);
  static std::string GetFilesystemBase();
  static void SetPrependFilesystemBase(bool prepend);
  static bool GetPrependFilesystemBase();

  // The default device's capabilities.
  static bool CanRead();
  static bool CanWrite();
  static bool CanReadAsync();
  static bool IsPakFileActive();

  // Resolution helpers.
  // "data" for "data://x" or "data:/x"; "" when there is no URL base ("c:/").
  static std::string UrlBaseName(const std::string& text);
  // The text after the registered URL base; the whole text otherwise.
  static std::string StripUrlBase(const std::string& text);
  // The registered context, or a default one.
  static SFileDevContext GetUrlBaseContext(const std::string& name);
  // The working folder without, and with, a trailing '/'.
  static std::string CurrentDirectory();
  static std::string CurrentDirectoryWithSlash();

  // File stamps: a date and time packed in 32 bits (year 2000..2063 in the top
  // six bits, then month, day, hour, minute, second). Values outside the
  // ranges stop the program.
  static uint32_t EncodeFileStamp(int year, int month, int day, int hour, int minute, int second);
  static void DecodeFileStamp(uint32_t stamp, int& year, int& month, int& day, int& hour,
                              int& minute, int& second);
  // The stamp of a file's last write (UTC); 0 when the file cannot be opened
  // or was last written outside the years a stamp can hold.
  static uint32_t GetFileStamp(const std::string& filename);

  // Files below root whose names match the wildcard ('*' any run, '?' any one
  // character, case matters), depth first. Links to folders are not followed.
  static vector<std::string> filespec_search(const std::string& wildcard, const file::Path& root);
  static std::set<std::string> filespec_search_sorted(const std::string& wildcard, const file::Path& root);
  // True when the name matches the wildcard.
  static bool WildcardMatch(const char* name, const char* pattern);

  // The folder chooser: the chosen folder ending in '/', or "" when cancelled.
  static std::string BrowseForFolder(const std::string& title);

  // Text helpers on filespecs.
  static bool filespec_isdos(const std::string& s);
  static bool filespec_isunix(const std::string& s);
  static bool filespec_isabs(const std::string& s);
  static bool filespec_isrel(const std::string& s);
  static std::string filespec_to_extension(const std::string& s);
  static std::string filespec_no_extension(const std::string& s);
  static std::string filespec_getdate(const std::string& s);
  static std::string TruncateAtFirstCharFromSet(const std::string& s, const std::string& set);
  static std::string filespec_to_dos(const std::string& s);
  static std::string filespec_to_unix(const std::string& s);
  static std::string filespec_to_native(const std::string& s);
  static std::string filespec_to_name(const std::string& s);
  static std::string filespec_to_index(const std::string& s);
  static std::string filespec_without_index(const std::string& s);
  static std::string filespec_to_relpath(const std::string& s);
  static std::string filespec_to_abspath(const std::string& s);
  static std::string filespec_strip_base(const std::string& s, const std::string& base);
  static vector<std::string> filespec_separate_terms(const std::string& s);
  static std::string filespec_setextension(const std::string& s, const std::string& ext);
  static std::string FilespecToContainingDirectory(const std::string& s);
  static std::string Cygpath(const std::string& s);

private:
  CFileEnv();

  CFileDev* mpDefaultDevice = nullptr;
  std::map<std::string, SFileDevContext> mUrlBases;
  // Absolute folder -> the base text that UrlBaseForFolder registered for it.
  std::map<std::string, std::string> mFolderBases;
};

// The file chooser for tools: the chosen file, or "" when cancelled. The last
// two arguments are not used.
std::string getfilename(const std::string& filterName, const std::string& filterPattern,
                        const std::string& unused1, const std::string& unused2);

} // namespace vix
