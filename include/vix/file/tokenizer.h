// The tokenizer: scans a small text (a configuration file) into tokens and
// offers a parser a window on the next four of them.
#pragma once

#include "vix/kernel/vixvector.h"

#include <string>

namespace vix {

namespace file {
class Path;
}

constexpr int TOKEN_CONTEXT_LENGTH = 4;

// The tokens of one line of the text (quoted texts are not listed here).
struct SScannerLine {
  int miLineNumber;
  vix::vector<const char*> mTokens;
};

// The window: slot i holds token index + i, or "" past the last token.
struct SScannerCursor {
  static constexpr int kiSlotSize = 256;

  const vix::vector<const char*>* mpTokens;
  int miIndex;
  int miCount;
  char mWindow[TOKEN_CONTEXT_LENGTH][kiSlotSize];

  void Fill();
};

class CScannerParser {
public:
  // Bytes of string memory shared by the parsers of one nesting level.
  static constexpr int miMemoryBufferSize = 1048576;
  // Parsers that may be alive at once.
  static constexpr int kiMaxParsers = 8;
  static constexpr int kiMaxTokenBuffer = 256;

  CScannerParser();
  // Reads the whole file; a file whose length cannot be read stops the program.
  explicit CScannerParser(const file::Path& path);
  // Scans the text in place; it must outlive the parser.
  CScannerParser(const char* text, int size);
  ~CScannerParser();
  CScannerParser(const CScannerParser&) = delete;
  CScannerParser& operator=(const CScannerParser&) = delete;

  // A character equal to the first character of a break text is a token by
  // itself. Break texts must be given before Scan.
  void AddBreakText(const std::string& text);

  // Tokenises the whole input and puts the window at the first token.
  void Scan();

  void Advance(int n);
  bool IsEndOfTokens() const;
  const char* GetToken(int idx) const;
  bool TokenEquals(int idx, const char* text) const;
  void SetToken(int idx, const char* text);
  void ClearWindow();
  // At a "{", moves past its matching "}".
  void SkipBlock();
  // Moves past the next token equal to text (or to the end).
  void SkipUntil(const std::string& text);

  // Bytes from this parser's string memory; they live until another parser of
  // the same nesting level reuses the memory.
  char* AllocString(int n);
  const char* StoreString(const char* text);

  const vix::vector<const char*>& GetTokens() const { return mTokens; }
  const vix::vector<SScannerLine>& GetLines() const { return mLines; }
  bool HasInvalidChar() const { return mbInvalidChar; }
  int GetInstance() const { return miInstance; }

private:
  void Step();
  bool IsBreakChar(char c) const;
  void CheckValid(char c);
  void AppendToTokenBuffer(int& length, char c);
  void AddToken(int length, bool quoted);

  const char* mpInput = nullptr;
  int miInputSize = 0;
  char* mpOwnedInput = nullptr;

  int miReadPos = 0;
  char mCurrent = 0;
  char mNext = 0;
  bool mbEnd = true;

  char* mpTokenBuffer = nullptr;
  int miTokenBufferSize = 0;

  int miInstance = 0;
  char* mpStringMemory = nullptr;
  int miUsedBytes = 0;

  vix::vector<std::string> mBreakTexts;
  vix::vector<const char*> mTokens;
  vix::vector<SScannerLine> mLines;
  bool mbInvalidChar = false;
  SScannerCursor* mpCursor = nullptr;
};

} // namespace vix
