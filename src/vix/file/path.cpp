/*
 * Holds a path as one text plus the lengths of its six parts: URL base, drive, folder, name,
 * extension and query. Text comes in through SetText, which normalises it, or through SetRaw,
 * which does not; both end in Parse, which measures the parts. The getters find a part by adding
 * up the lengths before it, so text and lengths must change together. The setters split the path,
 * swap one part and compose it anew. The absolute forms are built as longer strings and checked
 * for size before they become a path.
 */
#include "vix/file/path.h"

#include "vix/file/file_env.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace vix::file {
namespace {

// "//" is collapsed everywhere except directly after a ':' (the "://" of a URL base).
bool NotAfterColon(const char* source, size_t position, size_t) {
  return !(position > 0 && source[position - 1] == ':');
}

void AppendPart(Path::NameString& text, const char* part) {
  if (part != nullptr)
    text.append(part, std::strlen(part));
}

// Whether the rewrites below leave the text as it is: no '\\', no "/./" and
// no "//" but right after a ':'. Such a text (the usual one) is copied once.
bool IsNormal(const char* text, size_t& length) {
  const char* p = text;
  for (; *p != '\0'; ++p) {
    if (*p == '\\')
      return false;
    if (*p == '/' && p[1] == '/' && (p == text || p[-1] != ':'))
      return false;
    // The order of the tests keeps the reads inside the text: p[2] is looked at only once p[1] is
    // known to be '.' and not the final zero.
    if (*p == '/' && p[1] == '.' && p[2] == '/')
      return false;
  }
  length = size_t(p - text);
  return true;
}

// '\\' becomes '/', "/./" becomes "/" and "//" (but not "://") becomes "/".
void Normalise(const char* text, Path::NameString& out) {
  // The rewrites stop the program for a text that leaves no byte of the
  // buffer unused; such a text takes the long way, to the same stop.
  size_t length = 0;
  if (text != nullptr && IsNormal(text, length) && length + 1 < size_t(Path::NameString::kmaxlen)) {
    out.set(text, length);
    return;
  }
  Path::NameString stored(text);
  // Backslashes go first, so that "a\.\b" is already "a/./b" when the next rewrite looks for
  // "/./".
  out.SetReplacingChar(stored.c_str(), '\\', '/');
  out.replace(out.c_str(), "/./", "/");
  // A "//" left by the rewrite above is caught here: "a//./b" is "a//b" at this point and ends as
  // "a/b".
  out.replace(out.c_str(), "//", "/", &NotAfterColon);
}


} // namespace

Path::Path(const char* text) : Path() {
  SetText(text);
}

Path::Path(const PieceString& text) : Path() {
  // The copy gives SetText a zero-ended text of the given length; a null data pointer is replaced
  // by an empty text.
  NameString copy(text.data() ? text.data() : "", text.length());
  SetText(copy.c_str());
}

Path::Path(const PoolString& text) : Path() {
  SetText(text.c_str());
}

void Path::SetText(const char* text) {
  Normalise(text, mPathString);
  Parse('/');
}

// Normalising would turn the backslashes of a DOS form into '/', so the text is stored as given
// and the caller names the separator that ends its folder.
void Path::SetRaw(const char* text, char separator) {
  mPathString.set(text);
  Parse(separator);
}

namespace {

// The lengths of a path text's six parts, found the way Parse finds them.
struct PartLengths {
  size_t urlBase = 0, drive = 0, folder = 0, name = 0, extension = 0, query = 0;
};

// "C:/a/b.txt?x=1" has its query at 10. The drive takes 3, the folder "a/" 2, the name "b" 1, the
// extension ".txt" 4 and the query "?x=1" 4, together the 14 characters of the text. The dot and
// the question mark are counted with their parts.
PartLengths FindParts(const char* text, char sep) {
  PartLengths parts;
  const size_t ilen = std::strlen(text);
  const char* question = std::strchr(text, '?');
  const size_t queryStart = question ? size_t(question - text) : ilen;

  const char* scheme = std::strstr(text, "://");
  if (scheme != nullptr && size_t(scheme - text) < queryStart)
    parts.urlBase = size_t(scheme - text) + 3;
  else if (std::memchr(text, ':', queryStart) != nullptr)
    parts.drive = 3;
  const size_t prefix = parts.urlBase + parts.drive;

  size_t folderEnd = prefix;
  size_t extensionStart = queryStart;
  // A drive is counted as three characters, so for "C:" the prefix is longer than the text. Both
  // scans are skipped then, and the lengths add up to 3 for a text of 2, which the sum check in
  // Parse refuses.
  if (prefix <= queryStart) {
    for (size_t i = queryStart; i > prefix; --i) {
      if (text[i - 1] == sep) {
        folderEnd = i;
        break;
      }
    }
    // The scan stops at the end of the folder, so the dot in "a.b/c" starts no extension. The last
    // dot wins: "a.b.c" has the name "a.b".
    for (size_t i = queryStart; i > folderEnd; --i) {
      if (text[i - 1] == '.') {
        extensionStart = i - 1;
        break;
      }
    }
  }
  parts.folder = folderEnd - prefix;
  // The lengths are unsigned, so a plain subtraction would wrap to a huge number when the prefix
  // reaches past the text.
  parts.name = extensionStart >= folderEnd ? extensionStart - folderEnd : 0;
  parts.extension = queryStart >= extensionStart ? queryStart - extensionStart : 0;
  parts.query = ilen - queryStart;
  return parts;
}

// Field widths of the stored part lengths.
constexpr size_t kMaxUrlBase = 63, kMaxDrive = 3, kMaxFolder = 255, kMaxName = 63, kMaxExtension = 15,
                 kMaxQuery = 63;

} // namespace

// Lets a caller test a text before making a path of it, since a text or part that is too long
// stops the program there.
bool Path::Fits(const char* text) {
  if (text == nullptr)
    return false;
  // Normalising keeps the last byte of the buffer unused.
  const size_t length = std::strlen(text);
  if (length + 2 > size_t(NameString::kmaxlen))
    return false;
  NameString normal;
  Normalise(text, normal);
  // The parts are measured after normalising, as Parse will see them, because the rewrites can
  // shorten a folder enough to fit.
  const PartLengths parts = FindParts(normal.c_str(), '/');
  return parts.urlBase <= kMaxUrlBase && parts.drive <= kMaxDrive && parts.folder <= kMaxFolder &&
         parts.name <= kMaxName && parts.extension <= kMaxExtension && parts.query <= kMaxQuery;
}

void Path::Parse(char sep) {
  const char* text = mPathString.c_str();
  const size_t ilen = std::strlen(text);
  const PartLengths parts = FindParts(text, sep);

  // A part longer than its field loses its high bits, so the sum below no
  // longer matches and the program stops.
  mUrlBaseLen = parts.urlBase & kMaxUrlBase;
  mDriveLen = parts.drive & kMaxDrive;
  mFolderLen = parts.folder & kMaxFolder;
  mFileNameLen = parts.name & kMaxName;
  mExtensionLen = parts.extension & kMaxExtension;
  mQueryStringLen = parts.query & kMaxQuery;

  const size_t itot = size_t(mUrlBaseLen) + mDriveLen + mFolderLen + mFileNameLen + mExtensionLen +
                      mQueryStringLen;
  // A folder of 300 characters is stored as 300 & 255 = 44, which leaves the sum 256 short.
  // Masking can only lower a length, so two parts that are too long cannot cancel each other out.
  VIX_ASSERT(itot == ilen);
  VIX_ASSERT(false == ((mDriveLen>0)&&(mUrlBaseLen>0)));
}

// No buffer size is passed: the caller must provide length + 1 bytes.
const char* Path::CopyPart(char* buffer, size_t start, size_t length) const {
  std::memcpy(buffer, mPathString.c_str() + start, length);
  buffer[length] = '\0';
  return buffer;
}

const char* Path::GetUrlBase(char* buffer) const {
  return CopyPart(buffer, 0, mUrlBaseLen);
}

const char* Path::GetDrive(char* buffer) const {
  return CopyPart(buffer, 0, mDriveLen);
}

const char* Path::GetFolder(char* buffer) const {
  return CopyPart(buffer, PrefixLength(), mFolderLen);
}

const char* Path::GetName(char* buffer) const {
  return CopyPart(buffer, PrefixLength() + mFolderLen, mFileNameLen);
}

// The stored length includes the dot, which is left out here: ".txt" counts 4 and gives "txt". URL
// base and drive, in contrast, are returned with their "://" and ":/".
const char* Path::GetExtension(char* buffer) const {
  if (mExtensionLen == 0)
    return CopyPart(buffer, 0, 0);
  return CopyPart(buffer, PrefixLength() + mFolderLen + mFileNameLen + 1, mExtensionLen - 1);
}

const char* Path::GetQueryString(char* buffer) const {
  if (mQueryStringLen == 0)
    return CopyPart(buffer, 0, 0);
  // The extra 1 steps over the '?', which the stored length includes.
  size_t start = PrefixLength() + mFolderLen + mFileNameLen + mExtensionLen + 1;
  return CopyPart(buffer, start, mQueryStringLen - 1);
}

void Path::Split(char* urlbase, char* drive, char* folder, char* name, char* extension,
                 char* query) const {
  VIX_ASSERT(false == (HasUrlBase()&&HasDrive()));
  GetUrlBase(urlbase);
  GetDrive(drive);
  GetFolder(folder);
  GetName(name);
  GetExtension(extension);
  GetQueryString(query);
}

// The '?' goes to neither side: "a/b?x=1" gives "a/b" and "x=1".
void Path::SplitQuery(NameString& path, NameString& query) const {
  const char* text = mPathString.c_str();
  const char* question = std::strchr(text, '?');
  if (question == nullptr) {
    path.set(text);
    query.set("");
    return;
  }
  path.set(text, size_t(question - text));
  query.set(question + 1);
}

// Takes the parts as the getters return them; null means absent. Only the '.' and the '?' are
// added, so a folder must bring its final '/': "a" and "b" would join to the name "ab".
void Path::Compose(const char* urlbase, const char* drive, const char* folder, const char* name,
                   const char* extension, const char* query) {
  const size_t iul = urlbase ? std::strlen(urlbase) : 0;
  const size_t idl = drive ? std::strlen(drive) : 0;
  VIX_ASSERT(false == ((iul>0)&&(idl>0)));
  VIX_ASSERT((idl==0)||(idl==3));
  NameString text;
  AppendPart(text, urlbase);
  AppendPart(text, drive);
  AppendPart(text, folder);
  AppendPart(text, name);
  if (extension != nullptr && extension[0] != '\0') {
    AppendPart(text, ".");
    AppendPart(text, extension);
  }
  if (query != nullptr && query[0] != '\0') {
    AppendPart(text, "?");
    AppendPart(text, query);
  }
  SetText(text.c_str());
}

namespace {

// The six parts of a path, for the setters that replace one of them.
struct Parts {
  // Split is told no buffer sizes, so each buffer gets the size of a whole path text.
  char mUrlBase[Path::NameString::kmaxlen];
  char mDrive[Path::NameString::kmaxlen];
  char mFolder[Path::NameString::kmaxlen];
  char mName[Path::NameString::kmaxlen];
  char mExtension[Path::NameString::kmaxlen];
  char mQuery[Path::NameString::kmaxlen];

  explicit Parts(const Path& path) {
    path.Split(mUrlBase, mDrive, mFolder, mName, mExtension, mQuery);
  }
};

} // namespace

void Path::SetUrlBase(const char* urlbase) {
  // The parts are copied out first because Compose overwrites the text they come from.
  Parts p(*this);
  Compose(urlbase, p.mDrive, p.mFolder, p.mName, p.mExtension, p.mQuery);
}

void Path::SetFolder(const char* folder) {
  Parts p(*this);
  Compose(p.mUrlBase, p.mDrive, folder, p.mName, p.mExtension, p.mQuery);
}

void Path::SetName(const char* name) {
  Parts p(*this);
  Compose(p.mUrlBase, p.mDrive, p.mFolder, name, p.mExtension, p.mQuery);
}

void Path::SetExtension(const char* extension) {
  // ".txt" and "txt" mean the same here, as Compose adds the dot itself. Null or an empty text
  // removes the extension.
  if (extension != nullptr && extension[0] == '.')
    ++extension;
  Parts p(*this);
  Compose(p.mUrlBase, p.mDrive, p.mFolder, p.mName, extension, p.mQuery);
}

namespace {

// An absolute form that does not fit a path (a long URL base folder or
// working folder in front of a long path) names no file: the result is the
// empty path.
bool AbsoluteFits(const std::string& text, const char* path) {
  if (Path::Fits(text.c_str()))
    return true;
  vixprintf("ERROR: the absolute form of <%.48s...> (%zu characters) does not fit a path\n", path,
            text.size());
  return false;
}

} // namespace

// Builds only the folder; name, extension and query are left out. The text is made in a
// std::string because the base in front can make it longer than a path can hold.
bool Path::AbsoluteFolderText(std::string& folder, EPathType type) const {
  char part[NameString::kmaxlen];
  folder.clear();
  if (HasUrlBase()) {
    folder = CFileEnv::GetPathFromUrlExt(GetUrlBase(part), "", "").c_str();
    // An empty base (a context that does not prepend) keeps the path relative.
    if (!folder.empty() && folder.back() != '/')
      folder += '/';
  } else if (HasDrive()) {
    folder = CFileEnv::GetPathFromUrlExt(GetDrive(part), "", "").c_str();
  }
  folder += GetFolder(part);

  // A bare name such as "x.txt" has no folder and gets the working folder, but not for the POSIX
  // type. A path with a folder, such as "a/x.txt", keeps "a/" whatever the type.
  const bool bareNameGetsCwd = type == EPATHTYPE_NATIVE || type == EPATHTYPE_DOS;
  if (bareNameGetsCwd && folder.empty())
    folder = CFileEnv::CurrentDirectoryWithSlash();
  return AbsoluteFits(folder, c_str());
}

void Path::SetAbsoluteFolder(const std::string& folder, EPathType type) {
  if (type == EPATHTYPE_DOS) {
    NameString dos;
    dos.SetReplacingChar(folder.c_str(), '/', '\\');
    SetRaw(dos.c_str(), '\\');
  } else {
    SetText(folder.c_str());
  }
}

void Path::ToAbsoluteFolder(Path& out, EPathType type) const {
  std::string folder;
  if (!AbsoluteFolderText(folder, type)) {
    out = Path();
    return;
  }
  // out may be this path: it is written only now.
  out.SetAbsoluteFolder(folder, type);
}

// Joins the absolute folder with name and extension; the query is dropped. The size is checked
// twice, for the folder alone and for the full text, since a folder that fits may no longer do so
// with the name behind it. On failure out becomes the empty path.
void Path::ToAbsolute(Path& out, EPathType type) const {
  std::string text;
  if (!AbsoluteFolderText(text, type)) {
    out = Path();
    return;
  }
  Path folder;
  folder.SetAbsoluteFolder(text, type);
  text = folder.c_str();
  char name[NameString::kmaxlen];
  char extension[NameString::kmaxlen];
  text += GetName(name);
  if (HasExtension()) {
    text += '.';
    text += GetExtension(extension);
  }
  if (!AbsoluteFits(text, c_str())) {
    out = Path();
    return;
  }
  switch (type) {
    case EPATHTYPE_DOS:
      std::replace(text.begin(), text.end(), '/', '\\');
      out.SetRaw(text.c_str(), '\\');
      break;
    case EPATHTYPE_NATIVE:
    case EPATHTYPE_POSIX:
      std::replace(text.begin(), text.end(), '\\', '/');
      out.SetRaw(text.c_str(), '/');
      break;
    default:
      VIX_ASSERT(false);
  }
}

// Both sides take the POSIX form so that their separators agree, and are then compared as plain
// text. With the base "/r/a/" the path "/r/a/b.x" becomes "b.x"; a path that does not start with
// the base is returned unchanged.
void Path::ToRelative(Path& out, const char* base) const {
  Path absolute;
  ToAbsolute(absolute, EPATHTYPE_POSIX);
  Path absoluteBase;
  Path(base).ToAbsolute(absoluteBase, EPATHTYPE_POSIX);
  // If the base has no absolute form its length is 0, which matches every path, and out receives
  // the whole absolute text.
  const size_t baseLength = absoluteBase.length();
  if (std::strncmp(absolute.c_str(), absoluteBase.c_str(), baseLength) == 0)
    out = Path(absolute.c_str() + baseLength);
  else
    out = *this;
}

} // namespace vix::file
