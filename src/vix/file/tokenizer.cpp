/*
 * Splits a text, loaded from a file or given in memory, into tokens and lets a parser walk them
 * through a small window of copies. A constructor takes a nesting level and the input, break texts
 * are added next, then Scan runs once and leaves the cursor on the first token. Advance moves the
 * cursor and refills the window, which the token queries read. Token text lies in the level's
 * string memory, which the next parser on that level writes over.
 */
#include "vix/file/tokenizer.h"

#include "vix/file/file.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"

#include <algorithm>
#include <cstring>

namespace vix {
namespace {

// One string memory per nesting level, made on first use and kept to the
// end of the process; a parser takes the lowest level no live parser holds.
char* gStringMemory[CScannerParser::kiMaxParsers] = {};
// Set by TakeLevel and cleared by the destructor without a lock, so parsers must not be made or
// destroyed on two threads at once.
bool gLevelInUse[CScannerParser::kiMaxParsers] = {};

// Takes the lowest free level: with 0 and 2 held it answers 1.
int TakeLevel() {
  int level = 0;
  while (level < CScannerParser::kiMaxParsers && gLevelInUse[level])
    ++level;
  VIX_ASSERT(level < CScannerParser::kiMaxParsers);
  gLevelInUse[level] = true;
  return level;
}

bool IsWhite(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsValid(char c) {
  static const char kPunctuation[] = "\\_{}()#\".*:/+-,`!$[]<>;=|";
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || IsWhite(c))
    return true;
  // strchr also finds the terminating zero, so a zero character has to be ruled out first.
  return c != 0 && std::strchr(kPunctuation, c) != nullptr;
}

} // namespace

// Slots beyond either end of the list become empty strings: at index 4 of 5 tokens, slot 0 holds
// the last token and the others are empty.
void SScannerCursor::Fill() {
  for (int slot = TOKEN_CONTEXT_LENGTH - 1; slot >= 0; --slot) {
    const int token = miIndex + slot;
    const char* text = (token >= 0 && token < miCount) ? (*mpTokens)[size_t(token)] : "";
    // strncpy leaves no terminator when the token fills the slot, hence the next line; a longer
    // token is cut in the window but stays whole in mTokens.
    std::strncpy(mWindow[slot], text, kiSlotSize - 1);
    mWindow[slot][kiSlotSize - 1] = 0;
  }
}

CScannerParser::CScannerParser() : miInstance(TakeLevel()) {}

CScannerParser::CScannerParser(const file::Path& path) : miInstance(TakeLevel()) {
  CFile file(path, EFM_READ);
  int length = 0;
  const EFileErrCode eCode = file.GetLength(length);
  VIX_ASSERT(eCode==EFEC_FILE_OK);
  void* block = nullptr;
  file.Load(&block, length);
  mpOwnedInput = static_cast<char*>(block);
  mpInput = mpOwnedInput;
  miInputSize = length;
  miTokenBufferSize = kiMaxTokenBuffer;
  mpTokenBuffer = new char[size_t(miTokenBufferSize)];
}

CScannerParser::CScannerParser(const char* text, int size)
    : mpInput(text), miInputSize(std::max(size, 0)), miInstance(TakeLevel()) {
  // A token cannot outgrow its text, so a 10-byte text needs at most 11 bytes with the terminator.
  // The text itself is not copied and must stay alive until Scan is done.
  miTokenBufferSize = std::min(miInputSize + 1, kiMaxTokenBuffer);
  mpTokenBuffer = new char[size_t(miTokenBufferSize)];
}

CScannerParser::~CScannerParser() {
  delete mpCursor;
  delete[] mpTokenBuffer;
  delete[] mpOwnedInput;
  gLevelInUse[miInstance] = false;
}

// Only the first character of a break text counts in the scan, and it must be added before Scan to
// have an effect.
void CScannerParser::AddBreakText(const std::string& text) { mBreakTexts.push_back(text); }

char* CScannerParser::AllocString(int n) {
  if (mpStringMemory == nullptr) {
    if (gStringMemory[miInstance] == nullptr)
      gStringMemory[miInstance] = new char[miMemoryBufferSize]();
    mpStringMemory = gStringMemory[miInstance];
  }
  // Compared by subtraction, because miUsedBytes + n could overflow for a large n.
  if (n < 0 || n > miMemoryBufferSize - miUsedBytes) {
    vixprintf("Increase miMemoryBufferSize!!\n");
    VIX_ASSERT(false);
  }
  char* block = mpStringMemory + miUsedBytes;
  miUsedBytes += n;
  return block;
}

const char* CScannerParser::StoreString(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = AllocString(int(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Leaving a newline opens the next line record, also inside comments and quotes, so line numbers
// stay true to the text.
void CScannerParser::Step() {
  if (mbEnd)
    return;
  if (mCurrent == '\n') {
    const int line = mLines.empty() ? 0 : mLines.back().miLineNumber + 1;
    mLines.push_back(SScannerLine{line, {}});
  }
  ++miReadPos;
  mbEnd = miReadPos >= miInputSize;
  mCurrent = mbEnd ? 0 : mpInput[miReadPos];
  mNext = miReadPos + 1 < miInputSize ? mpInput[miReadPos + 1] : 0;
}

bool CScannerParser::IsBreakChar(char c) const {
  for (const std::string& text : mBreakTexts)
    if (!text.empty() && text[0] == c)
      return true;
  return false;
}

void CScannerParser::CheckValid(char c) {
  if (IsValid(c))
    return;
  mbInvalidChar = true;
  vixprintf("invalid char %d\n", int(static_cast<unsigned char>(c)));
  VIX_ASSERT(0);
}

void CScannerParser::AppendToTokenBuffer(int& length, char c) {
  // Keeps one byte back for the terminator that AddToken writes.
  VIX_ASSERT(length < miTokenBufferSize - 1);
  mpTokenBuffer[length++] = c;
}

// Quoted tokens join the token list but not the list of their line.
void CScannerParser::AddToken(int length, bool quoted) {
  mpTokenBuffer[length] = 0;
  const char* token = StoreString(mpTokenBuffer);
  mTokens.push_back(token);
  if (!quoted)
    mLines.back().mTokens.push_back(token);
}

void CScannerParser::Scan() {
  VIX_ASSERT(mpCursor == nullptr); // scanned once
  miReadPos = 0;
  mbEnd = miInputSize == 0;
  mCurrent = mbEnd ? 0 : mpInput[0];
  mNext = miInputSize > 1 ? mpInput[1] : 0;
  mLines.push_back(SScannerLine{0, {}});

  while (!mbEnd) {
    if (mCurrent == '/' && mNext == '/') {
      while (!mbEnd && mCurrent != '\n' && mCurrent != '\r')
        Step();
    } else if (mCurrent == '/' && mNext == '*') {
      Step();
      Step();
      while (!mbEnd && !(mCurrent == '*' && mNext == '/'))
        Step();
      Step();
      Step();
    } else if (IsWhite(mCurrent) || mCurrent == 0) {
      Step();
    } else if (mCurrent == '"') {
      int length = 0;
      Step();
      // Everything up to the closing quote is kept, white space and break characters included;
      // only an escaped quote loses its backslash. An empty pair of quotes still adds an empty
      // token.
      while (!mbEnd && mCurrent != '"') {
        if (mCurrent == '\\' && mNext == '"') {
          AppendToTokenBuffer(length, '"');
          Step();
        } else {
          AppendToTokenBuffer(length, mCurrent);
        }
        Step();
      }
      Step(); // the closing quote
      AddToken(length, true);
    } else {
      CheckValid(mCurrent);
      int length = 0;
      // A break character is a token by itself: with "{" as a break text, "a{b" gives a, { and b.
      if (IsBreakChar(mCurrent)) {
        AppendToTokenBuffer(length, mCurrent);
        Step();
      } else {
        while (!mbEnd && !IsWhite(mCurrent) && mCurrent != 0 && !IsBreakChar(mCurrent)) {
          CheckValid(mCurrent);
          AppendToTokenBuffer(length, mCurrent);
          Step();
        }
      }
      AddToken(length, false);
    }
  }

  mpCursor = new SScannerCursor;
  mpCursor->mpTokens = &mTokens;
  mpCursor->miIndex = 0;
  mpCursor->miCount = int(mTokens.size());
  mpCursor->Fill();
}

// The index may pass the end, where the window is empty. Refilling also drops what SetToken or
// ClearWindow changed.
void CScannerParser::Advance(int n) {
  VIX_ASSERT(mpCursor != nullptr);
  mpCursor->miIndex += n;
  mpCursor->Fill();
}

bool CScannerParser::IsEndOfTokens() const {
  return mpCursor == nullptr || mpCursor->miIndex >= mpCursor->miCount;
}

// The pointer leads into the window, so its text changes with the next Advance.
const char* CScannerParser::GetToken(int idx) const {
  VIX_ASSERT(idx >= 0);
  VIX_ASSERT(idx < TOKEN_CONTEXT_LENGTH);
  return mpCursor ? mpCursor->mWindow[idx] : "";
}

bool CScannerParser::TokenEquals(int idx, const char* text) const {
  VIX_ASSERT(idx >= 0);
  VIX_ASSERT(idx < TOKEN_CONTEXT_LENGTH);
  return mpCursor != nullptr && std::strcmp(mpCursor->mWindow[idx], text) == 0;
}

void CScannerParser::SetToken(int idx, const char* text) {
  VIX_ASSERT(idx >= 0);
  VIX_ASSERT(idx < TOKEN_CONTEXT_LENGTH);
  VIX_ASSERT(mpCursor != nullptr);
  VIX_ASSERT(std::strlen(text) < SScannerCursor::kiSlotSize);
  std::strcpy(mpCursor->mWindow[idx], text);
}

void CScannerParser::ClearWindow() {
  VIX_ASSERT(mpCursor != nullptr);
  for (auto& slot : mpCursor->mWindow)
    slot[0] = 0;
}

// Moves past a balanced block: on "{ a { b } c } d" the depth goes 1, 2, 1, 0 and the cursor ends
// on d. An unclosed block ends with the tokens.
void CScannerParser::SkipBlock() {
  if (!TokenEquals(0, "{"))
    return;
  int depth = 0;
  do {
    if (TokenEquals(0, "{"))
      ++depth;
    else if (TokenEquals(0, "}"))
      --depth;
    Advance(1);
  } while (depth > 0 && !IsEndOfTokens());
}

// Steps past the match too; without a match the cursor ends behind the last token.
void CScannerParser::SkipUntil(const std::string& text) {
  while (!IsEndOfTokens() && !TokenEquals(0, text.c_str()))
    Advance(1);
  if (!IsEndOfTokens())
    Advance(1);
}

} // namespace vix
