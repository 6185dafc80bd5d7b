// Text helpers on filespecs: plain texts with '/' or '\'
// separators. The unix form of a text has every '\' turned into '/'.
#include "vix/file/file_env.h"

#include "vix/kernel/assert.h"

#include <algorithm>
#include <cctype>

namespace vix {
namespace {

// The cast is needed because isalnum is undefined for negative values, which a plain char can
// hold.
bool IsAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsCharAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

template <typename Pred> bool AllOf(const std::string& s, Pred pred) {
  return std::all_of(s.begin(), s.end(), pred);
}

std::string Replaced(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

// The text from `start` up to `end` (npos or anything before start: the end of the text).
std::string Between(const std::string& s, size_t start, size_t end) {
  if (end == std::string::npos || end < start)
    end = s.size();
  return s.substr(start, end - start);
}

} // namespace

// A drive colon or a leading double backslash is enough; the rest of the text is then not looked
// at. Otherwise every character must be in the set, so "abc.txt" and the empty text count as both
// DOS and unix.
bool CFileEnv::filespec_isdos(const std::string& s) {
  if ((s.size() > 1 && s[1] == ':') || s.compare(0, 2, "\\\\") == 0)
    return true;
  return AllOf(s, [](char c) {
    return IsAlnum(c) || c == ' ' || c == '.' || c == '_' || c == ':' || c == '\\';
  });
}

bool CFileEnv::filespec_isunix(const std::string& s) {
  return AllOf(s, [](char c) { return IsAlnum(c) || c == ' ' || c == '.' || c == '/' || c == '_'; });
}

// A leading '.' settles the text as relative before any other test. "C:/a" is absolute through its
// colon and "/a" through its first character, while "a/b" falls through to false.
bool CFileEnv::filespec_isabs(const std::string& s) {
  if (s.empty() || s[0] == '.')
    return false;
  if (filespec_isdos(s) && ((s.size() > 1 && s[1] == ':') || s.compare(0, 2, "\\\\") == 0))
    return true;
  if (filespec_isunix(s) && s[0] == '/')
    return true;
  return false;
}

bool CFileEnv::filespec_isrel(const std::string& s) {
  return !filespec_isabs(s);
}

std::string CFileEnv::filespec_to_extension(const std::string& s) {
  const size_t dot = s.rfind('.');
  return dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

// Without a dot rfind gives npos, and substr then returns the whole text.
std::string CFileEnv::filespec_no_extension(const std::string& s) {
  return s.substr(0, s.rfind('.'));
}

std::string CFileEnv::filespec_getdate(const std::string&) {
  return "000000:000000";
}

// The cut falls at the last character found in the set, which is dropped with all that follows:
// "a/b/c" with the set "/" gives "a/b". A text without such a character gives an empty result.
std::string CFileEnv::TruncateAtFirstCharFromSet(const std::string& s, const std::string& set) {
  const size_t pos = s.find_last_of(set);
  return pos == std::string::npos ? std::string() : s.substr(0, pos);
}

std::string CFileEnv::filespec_to_dos(const std::string& s) {
  return Replaced(s, '/', '\\');
}

std::string CFileEnv::filespec_to_unix(const std::string& s) {
  return Replaced(s, '\\', '/');
}

std::string CFileEnv::filespec_to_native(const std::string& s) {
  std::string out = filespec_to_dos(s);
  for (size_t pos = out.find("\\\\"); pos != std::string::npos; pos = out.find("\\\\", pos + 1))
    out.erase(pos, 1);
  if (!out.empty() && out.back() == '\\')
    out.pop_back();
  return out;
}

std::string CFileEnv::filespec_to_name(const std::string& s) {
  const std::string u = filespec_to_unix(s);
  const size_t slash = u.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // A dot in a folder lies before start, and Between then runs to the end of the text: "a.b/c"
  // gives "c".
  return Between(u, start, u.rfind('.'));
}

std::string CFileEnv::filespec_to_index(const std::string& s) {
  const std::string u = filespec_to_unix(s);
  const size_t colon = u.rfind(':');
  const size_t start = colon == std::string::npos ? 0 : colon + 1;
  // The dot is looked for after the colon only: "a/b:12.x" gives "12". Without a colon the start
  // is 0, so the folders stay in the result.
  return Between(u, start, u.find('.', start));
}

std::string CFileEnv::filespec_without_index(const std::string& s) {
  const std::string u = filespec_to_unix(s);
  const size_t slash = u.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // For "a/b:12.x" this gives "b"; without a colon the name keeps its extension.
  return Between(u, start, u.find(':', start));
}

std::string CFileEnv::filespec_to_relpath(const std::string& s) {
  const std::string u = filespec_to_unix(s);
  const size_t slash = u.rfind('/');
  return slash == std::string::npos ? std::string() : u.substr(0, slash + 1);
}

std::string CFileEnv::filespec_to_abspath(const std::string& s) {
  return filespec_to_relpath(s);
}

// Only s is turned into the unix form, so base must already use '/' to match. If it does not
// match, the whole text comes back in unix form.
std::string CFileEnv::filespec_strip_base(const std::string& s, const std::string& base) {
  const std::string u = filespec_to_unix(s);
  return u.compare(0, base.size(), base) == 0 ? u.substr(base.size()) : u;
}

// A term is what follows a '/'. "/a/b" gives "a" and "b", a '/' at the end adds an empty term, and
// a text without any '/' gives no terms.
vector<std::string> CFileEnv::filespec_separate_terms(const std::string& s) {
  vector<std::string> terms;
  const std::string u = filespec_to_unix(s);
  size_t slash = u.find('/');
  while (slash != std::string::npos) {
    const size_t next = u.find('/', slash + 1);
    terms.push_back(Between(u, slash + 1, next));
    slash = next;
  }
  return terms;
}

// The extension is passed without its dot: "a/b.x" with "y" gives "a/b.y".
std::string CFileEnv::filespec_setextension(const std::string& s, const std::string& ext) {
  return filespec_to_abspath(s) + filespec_no_extension(filespec_to_name(s)) + "." + ext;
}

std::string CFileEnv::FilespecToContainingDirectory(const std::string& s) {
  const file::Path path(s.c_str());
  std::string work = s;
  std::string urlBase;
  if (path.HasUrlBase()) {
    urlBase = UrlBaseName(s);
    const size_t scheme = s.find("://");
    if (scheme != std::string::npos)
      work = s.substr(scheme + 3);
  }
  const bool isunix = filespec_isunix(work);
  const bool isdos = filespec_isdos(work);
  std::string result;
  if (isunix) {
    result = TruncateAtFirstCharFromSet(work, "/");
  } else {
    VIX_ASSERT(isunix || isdos);
    // A text with a drive may mix both separators, so the last of either kind ends the folder.
    result = TruncateAtFirstCharFromSet(work, "\\/");
  }
  if (path.HasUrlBase())
    result = urlBase + "://" + result;
  return filespec_to_unix(result);
}

std::string CFileEnv::Cygpath(const std::string& s) {
  if (s.empty())
    return s;
  const std::string& path = s;
  // For a one-character path, path[1] is the terminating zero of the string.
  VIX_ASSERT(path[0] != '\\' && path[1] != '\\');
  if (filespec_isunix(path))
    return path;
  if (filespec_isrel(path))
    return filespec_to_unix(path);
  // Unix and relative texts have returned by now and a leading double backslash was ruled out
  // above, so a drive is left: "C:\a\b.x" becomes "/cygdrive/c/a/b.x".
  VIX_ASSERT(filespec_isabs(path) && filespec_isdos(path));
  const char driveLetter = path[0];
  VIX_ASSERT(IsCharAlpha(driveLetter));
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(driveLetter)));
  return std::string("/cygdrive/") + lower + filespec_to_unix(path.substr(2));
}

} // namespace vix
