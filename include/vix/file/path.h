// file::Path: a short path text (at most 255 characters) with the lengths of
// its six parts packed in one word, worked out once when the text is set:
//
//   URL base ("data://") or drive ("c:/"), folder (with its final separator),
//   name, extension (with its '.'), query (with its '?').
//
// Setting a text turns every '\' into '/', replaces "/./" by "/" and "//" by
// "/" (except in "://"). Parts that do not fit their fields stop the program.
#pragma once

#include "vix/kernel/fixed_string.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/string_views.h"

#include <cstdint>
#include <string>

namespace vix::file {

class Path {
public:
  using NameString = FixedString<256>;

  // How ToAbsolute and ToAbsoluteFolder write the file-system path.
  //  NATIVE: this platform's own form: '/' separators, a bare name gets the
  //          working folder in front.
  //  DOS:    '\' separators, a bare name gets the working folder in front.
  //  POSIX:  '/' separators, nothing put in front.
  enum EPathType {
    EPATHTYPE_NATIVE = 0,
    EPATHTYPE_DOS = 1,
    EPATHTYPE_POSIX = 2,
  };

  Path() : mDriveLen(0), mUrlBaseLen(0), mFolderLen(0), mFileNameLen(0), mExtensionLen(0), mQueryStringLen(0) {}
  Path(const char* text);
  Path(const PieceString& text);
  Path(const PoolString& text);

  const char* c_str() const { return mPathString.c_str(); }
  size_t length() const { return mPathString.length(); }
  const NameString& GetText() const { return mPathString; }

  // Normalises and parses a text. A text that does not fit (see Fits) stops
  // the program.
  void SetText(const char* text);
  // True when the text, once normalised, fits a path: at most
  // NameString::kmaxlen - 2 characters, a URL base, file name and query of at
  // most 63 characters each, a folder of at most 255 and an extension of at
  // most 15. Texts from data are checked with it before SetText.
  static bool Fits(const char* text);

  bool HasDrive() const { return mDriveLen != 0; }
  bool HasUrlBase() const { return mUrlBaseLen != 0; }
  bool HasFolder() const { return mFolderLen != 0; }
  bool HasName() const { return mFileNameLen != 0; }
  bool HasExtension() const { return mExtensionLen != 0; }
  bool HasQueryString() const { return mQueryStringLen != 0; }
  bool IsAbsolute() const { return HasUrlBase() || HasDrive(); }
  bool IsRelative() const { return !IsAbsolute(); }

  // Each getter copies its part into the caller's buffer (which must hold
  // NameString::kmaxlen characters), terminates it and returns the buffer.
  const char* GetUrlBase(char* buffer) const;   // with "://"
  const char* GetDrive(char* buffer) const;     // with ":/"
  const char* GetFolder(char* buffer) const;    // with its final separator
  const char* GetName(char* buffer) const;
  const char* GetExtension(char* buffer) const; // without the '.'
  const char* GetQueryString(char* buffer) const; // without the '?'

  // All six parts at once; a missing part gives "".
  void Split(char* urlbase, char* drive, char* folder, char* name, char* extension, char* query) const;
  // The text before the '?' and the characters after it.
  void SplitQuery(NameString& path, NameString& query) const;

  // Each replaces one part and composes the text again. A null folder, name or
  // extension removes the part; a leading '.' of an extension is skipped.
  void SetUrlBase(const char* urlbase);
  void SetFolder(const char* folder);
  void SetName(const char* name);
  void SetExtension(const char* extension);
  // Builds the text from six parts ("." and "?" are put before a non-empty
  // extension and query).
  void Compose(const char* urlbase, const char* drive, const char* folder, const char* name,
               const char* extension, const char* query);

  // The file-system folder of this path: the folder behind the URL base (or
  // the drive) followed by the path's folder. Type 3 is accepted here and
  // behaves like POSIX.
  void ToAbsoluteFolder(Path& out, EPathType type) const;
  // The file-system path with name and extension (the query is dropped).
  // When the absolute form does not fit a path (a long base folder in front
  // of a long path), both give the empty path and an "ERROR: " line.
  void ToAbsolute(Path& out, EPathType type) const;
  // This path without the leading base, when their POSIX absolute forms
  // begin alike; otherwise a copy.
  void ToRelative(Path& out, const char* base) const;

private:
  // The text ToAbsoluteFolder makes; false (with an "ERROR: " line) when it
  // does not fit a path.
  bool AbsoluteFolderText(std::string& folder, EPathType type) const;
  // Becomes the folder of an absolute folder text, in the separators of `type`.
  void SetAbsoluteFolder(const std::string& folder, EPathType type);
  // Sets the text as it stands (no normalisation) and parses it.
  void SetRaw(const char* text, char separator);
  void Parse(char separator);

  size_t PrefixLength() const { return mUrlBaseLen + mDriveLen; }
  const char* CopyPart(char* buffer, size_t start, size_t length) const;

  NameString mPathString;
  uint32_t mDriveLen : 2;
  uint32_t mUrlBaseLen : 6;
  uint32_t mFolderLen : 8;
  uint32_t mFileNameLen : 6;
  uint32_t mExtensionLen : 4;
  uint32_t mQueryStringLen : 6;
};

} // namespace vix::file
