// The effect-file parser (syntax in effect_source.h).
#include "platform/d3dx9/effect_source.h"

#include <charconv>
#include <cstring>
#include <strings.h>

namespace plat::dxx {
namespace {

using plat::gfx::RenderState;
using plat::gfx::SamplerState;

// Turns the text of an effect file into an EffectSource in one pass, with one token of lookahead.
// ParseEffect builds a Parser and runs it; Declaration looks at the first word of each top-level
// item and hands over to the method for that kind, which appends its result to mOut. Names are
// resolved as they are read, so textures, shader blocks, pixel shader arrays and index parameters
// must be declared before their use. The first error writes its message and throws ParseError,
// which Run catches; the caller's output is filled only on success. The functions at the end name
// parameter types and write the GLSL uniform declarations for a parsed effect.
enum class Tok { kEnd, kName, kNumber, kString, kPunct };

// For a string, text holds the characters between the quotes; for the end of the file it stays
// empty. The line is where the token starts, so messages point there even after the lexer has
// moved on.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;
  int line = 1;
};

// Carries nothing because Error has already written the message when it throws this; it only
// unwinds the nested grammar methods back to Run.
struct ParseError {};

// Recursive descent parser for a single Run, which moves mOut away at its end. The text is neither
// copied nor owned, so it must outlive the call.
class Parser {
public:
  Parser(const char* text, size_t size, const char* file, std::string* messages)
      : mText(text), mSize(size), mFile(file ? file : "effect"), mMessages(messages) {}

  bool Run(EffectSource* out);

private:
  // --- Lexer ---------------------------------------------------------------
  void SkipSpace();
  Token Lex();
  // The reference is to mPeek, which the next Lex overwrites. Take a copy through Next when a
  // token is still needed after reading on.
  const Token& Peek() {
    if (!mHasPeek) {
      mPeek = Lex();
      mHasPeek = true;
    }
    return mPeek;
  }
  // Fills the lookahead if it is empty, then marks it as used; the token comes back by value and
  // therefore survives later peeks.
  Token Next() {
    Peek();
    mHasPeek = false;
    return mPeek;
  }
  bool IsPunct(char c) {
    const Token& t = Peek();
    return t.kind == Tok::kPunct && t.text[0] == c;
  }
  // Consumes the token only on a match, which makes it usable both for optional parts and as the
  // test of loops that end at a closing bracket.
  bool Accept(char c) {
    if (!IsPunct(c))
      return false;
    Next();
    return true;
  }
  void Expect(char c, const char* where) {
    if (!Accept(c))
      Error(Peek().line, std::string("expected '") + c + "' " + where + Found());
  }
  std::string ExpectName(const char* what) {
    if (Peek().kind != Tok::kName)
      Error(Peek().line, std::string("expected ") + what + Found());
    return Next().text;
  }
  // The tail of an "expected ..." message. It describes the lookahead token without consuming it,
  // so it must be called before Next takes the offending token.
  std::string Found() {
    const Token& t = Peek();
    switch (t.kind) {
    case Tok::kEnd: return ", found the end of the file";
    case Tok::kString: return ", found a string";
    default: return ", found '" + t.text + "'";
    }
  }
  // The text of a braced block after its opening brace, up to the matching brace.
  std::string RawBlock(int line);

  // The noreturn promise lets Lex, RawBlock and FindShader end in an Error call without returning
  // a value, and lets callers use a pointer right after a null test that ends here. It must
  // therefore keep throwing on every path.
  [[noreturn]] void Error(int line, const std::string& text) {
    Message(line, "error", text);
    throw ParseError();
  }
  void Warning(int line, const std::string& text) { Message(line, "warning", text); }
  // Appends, so text already in the caller's string is kept; with a null mMessages the text is
  // dropped but an error still throws. A line reads like "name(12): error: text".
  void Message(int line, const char* kind, const std::string& text) {
    if (mMessages)
      *mMessages += mFile + "(" + std::to_string(line) + "): " + kind + ": " + text + "\n";
  }

  // --- Grammar ---------------------------------------------------------------
  void Declaration();
  void Parameter(const Token& typeToken);
  void Sampler(const Token& typeToken);
  void Shader(ShaderKind kind, int line);
  void ShaderArray(int line);
  uint32_t ArraySize();
  // The pixel shader form of a pass state "= (array[index])", after the '('.
  void PixelShaderForms(PassSource* pass);
  void Technique(int line);
  void Pass(TechniqueSource* technique, int line);
  std::vector<AnnotationSource> Annotations();
  float Number(const char* what);
  bool ParseNumber(const Token& t, float* value);
  void Initial(ParamSource* p);
  void SamplerStates(ParamSource* p);
  // Value token of a state assignment, up to the ';'.
  Token StateValue();
  bool NameExists(const std::string& name) const;
  int FindShader(const std::string& name, ShaderKind kind, int line);

  const char* mText;
  size_t mSize;
  // Already past the lookahead token while mHasPeek is set. Code that reads the raw text must
  // clear the lookahead first, as Shader does.
  size_t mPos = 0;
  int mLine = 1;
  std::string mFile;
  std::string* mMessages;
  Token mPeek;
  bool mHasPeek = false;
  EffectSource mOut;
  // Runs parallel to mOut.shaders: Shader pushes to both, FindShader sets the flag and Run reads
  // it for the unused warnings.
  std::vector<bool> mShaderUsed;
  // The same arrangement for mOut.shaderArrays, with the flag set when a pass selects a form from
  // the array.
  std::vector<bool> mArrayUsed;
};

void Parser::SkipSpace() {
  while (mPos < mSize) {
    const char c = mText[mPos];
    if (c == '\n') {
      ++mLine;
      ++mPos;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++mPos;
    } else if (c == '/' && mPos + 1 < mSize && mText[mPos + 1] == '/') {
      while (mPos < mSize && mText[mPos] != '\n')
        ++mPos;
    } else if (c == '/' && mPos + 1 < mSize && mText[mPos + 1] == '*') {
      // Keeps the opening line, since an unclosed comment is only noticed at the end of the text,
      // far from where it began.
      const int start = mLine;
      mPos += 2;
      for (;;) {
        if (mPos + 1 >= mSize) {
          mPos = mSize;
          Error(start, "comment not closed");
        }
        if (mText[mPos] == '*' && mText[mPos + 1] == '/') {
          mPos += 2;
          break;
        }
        if (mText[mPos] == '\n')
          ++mLine;
        ++mPos;
      }
    } else {
      return;
    }
  }
}

// Compares against ASCII ranges instead of using the locale's character classes, so bytes above
// 0x7F are never part of a name.
static bool NameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
static bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }
static bool Digit(char c) { return c >= '0' && c <= '9'; }
// Whether an int parameter or annotation can hold the value (truncated).
static bool FitsInt32(float v) { return v >= -2147483648.0f && v < 2147483648.0f; }

Token Parser::Lex() {
  SkipSpace();
  Token t;
  // Taken after SkipSpace, which may have crossed several lines, so that the token gets the line
  // it starts on.
  t.line = mLine;
  // The default token has kind kEnd. Since mPos stays at the end, further calls give the same
  // answer, and callers may peek past the end freely.
  if (mPos >= mSize)
    return t;
  const char c = mText[mPos];
  if (NameStart(c)) {
    const size_t start = mPos;
    while (mPos < mSize && NameChar(mText[mPos]))
      ++mPos;
    t.kind = Tok::kName;
    t.text.assign(mText + start, mPos - start);
    return t;
  }
  // A sign belongs to the number and is no token of its own: "-3" and "-.5" are single tokens,
  // "1-2" gives 1 and then -2, and a lone '-' is reported as an unexpected character.
  if (Digit(c) || ((c == '-' || c == '+' || c == '.') && mPos + 1 < mSize &&
                   (Digit(mText[mPos + 1]) || mText[mPos + 1] == '.'))) {
    const size_t start = mPos;
    ++mPos;
    while (mPos < mSize) {
      const char d = mText[mPos];
      // A sign inside the token counts only directly after an exponent letter, as in "1e-3". In
      // "0x1E-3" the E is a hex digit, so the token ends at "0x1E".
      const bool exponentSign = (d == '-' || d == '+') && (mText[mPos - 1] == 'e' || mText[mPos - 1] == 'E') &&
                                !(mPos - start >= 2 && (mText[start + 1] == 'x' || mText[start + 1] == 'X'));
      // Letters are taken too, to cover hex digits, exponents and suffixes. Malformed text such as
      // "12abc" thus becomes one token, which ParseNumber later refuses as a whole.
      if (NameChar(d) || d == '.' || exponentSign)
        ++mPos;
      else
        break;
    }
    t.kind = Tok::kNumber;
    t.text.assign(mText + start, mPos - start);
    return t;
  }
  if (c == '"') {
    ++mPos;
    const size_t start = mPos;
    // There are no escapes here: a backslash is an ordinary character and the next quote ends the
    // string. Stopping at the line end keeps a forgotten quote from swallowing the rest of the
    // file.
    while (mPos < mSize && mText[mPos] != '"' && mText[mPos] != '\n')
      ++mPos;
    if (mPos >= mSize || mText[mPos] != '"')
      Error(t.line, "string not closed on its line");
    t.kind = Tok::kString;
    t.text.assign(mText + start, mPos - start);
    ++mPos;
    return t;
  }
  // strchr also finds the terminating zero of its list, so without the second test a zero byte in
  // the text would pass as punctuation.
  if (std::strchr(";:={}[]<>,()", c) != nullptr && c != '\0') {
    ++mPos;
    t.kind = Tok::kPunct;
    t.text.assign(1, c);
    return t;
  }
  // Printable characters are quoted in the message; other bytes are shown in hex below. The cast
  // to unsigned char keeps bytes from 0x80 up from being compared or printed as negative numbers.
  if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
    Error(t.line, std::string("unexpected character '") + c + "'");
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
  Error(t.line, std::string("unexpected byte ") + code);
}

std::string Parser::RawBlock(int line) {
  // The lexer has consumed the '{' (no token is peeked).
  int depth = 1;
  // The body is copied verbatim, comments and line breaks included. The scan below looks into
  // comments and quotes only to avoid counting the braces in them.
  const size_t start = mPos;
  while (mPos < mSize) {
    const char c = mText[mPos];
    if (c == '\n') {
      ++mLine;
    } else if (c == '/' && mPos + 1 < mSize && mText[mPos + 1] == '/') {
      while (mPos < mSize && mText[mPos] != '\n')
        ++mPos;
      // Leaves the newline unread so that the main loop counts it; otherwise mLine would fall
      // behind for the rest of the file.
      continue;
    } else if (c == '/' && mPos + 1 < mSize && mText[mPos + 1] == '*') {
      mPos += 2;
      while (mPos + 1 < mSize && !(mText[mPos] == '*' && mText[mPos + 1] == '/')) {
        if (mText[mPos] == '\n')
          ++mLine;
        ++mPos;
      }
      if (mPos + 1 >= mSize)
        break;
      mPos += 2;
      continue;
    } else if (c == '"' || c == '\'') {
      ++mPos;
      // A backslash skips the character after it, so an escaped quote does not end the literal. An
      // escape before a line break is not skipped as a pair, because the newline must still be
      // seen and counted.
      while (mPos < mSize && mText[mPos] != c && mText[mPos] != '\n')
        mPos += (mText[mPos] == '\\' && mPos + 1 < mSize && mText[mPos + 1] != '\n') ? 2 : 1;
      if (mPos >= mSize)
        break;
      // A quote left open ends at its line, and the newline goes back to the main loop for
      // counting. A stray apostrophe therefore hides braces on its own line at most.
      if (mText[mPos] == '\n')
        continue;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      // The depth starts at 1 for the brace already consumed. For "a { b } c }" it goes 1, 2, 1,
      // 0, and the body is "a { b } c " without the final brace.
      if (--depth == 0) {
        std::string body(mText + start, mPos - start);
        ++mPos;
        return body;
      }
    }
    ++mPos;
  }
  // Moves to the end before reporting; the message carries the line passed in, where the block was
  // declared, rather than the last line of the file.
  mPos = mSize;
  Error(line, "shader block not closed");
}

// Converts without reporting, so that callers can word their own error; *value is written only on
// success. The words true and false count as 1 and 0 wherever a number is read, so a caller that
// wants digits must test the token kind as well.
bool Parser::ParseNumber(const Token& t, float* value) {
  if (t.kind == Tok::kName) {
    if (t.text == "true" || t.text == "false") {
      *value = t.text == "true" ? 1.0f : 0.0f;
      return true;
    }
    return false;
  }
  if (t.kind != Tok::kNumber)
    return false;
  std::string s = t.text;
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts no leading '+' and the hex test below
  // expects the digits first.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.erase(0, 1);
  }
  // Hex is handled before the suffixes are stripped, because a final F is a digit there: "0x1F" is
  // 31, while "1F" is 1. A value beyond 32 bits makes from_chars fail and is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    uint32_t v = 0;
    const auto r = std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
      return false;
    *value = static_cast<float>(v);
  } else {
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F' || s.back() == 'h' || s.back() == 'H'))
      s.pop_back();
    float v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the text; otherwise "1.5abc" would be read as 1.5 and
    // the rest silently lost.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
      return false;
    *value = v;
  }
  if (negative)
    *value = -*value;
  return true;
}

// The error uses the token already taken by Next, not Found, which would describe the token after
// it.
float Parser::Number(const char* what) {
  const Token t = Next();
  float v;
  if (!ParseNumber(t, &v))
    Error(t.line, std::string("expected ") + what + (t.kind == Tok::kEnd ? ", found the end of the file" : ", found '" + t.text + "'"));
  return v;
}

bool Parser::Run(EffectSource* out) {
  // An error ends the parse at once, with no attempt to resume, so a file yields at most one
  // error. Warnings issued before it remain in the messages.
  try {
    while (Peek().kind != Tok::kEnd)
      Declaration();
  } catch (const ParseError&) {
    return false;
  }
  // Runs after the whole file is read, since a pass may come long after the block. Common blocks
  // are left out because FindShader is asked only for vertex and fragment blocks and so never
  // marks them. A fragment block listed in an array counts as used, even when the array itself is
  // not.
  for (size_t i = 0; i < mOut.shaders.size(); ++i) {
    if (!mShaderUsed[i] && mOut.shaders[i].kind != ShaderKind::Common)
      Warning(mOut.shaders[i].line, "shader '" + mOut.shaders[i].name + "' is not used by any pass");
  }
  for (size_t i = 0; i < mOut.shaderArrays.size(); ++i) {
    if (!mArrayUsed[i])
      Warning(mOut.shaderArrays[i].line, "pixel shader array '" + mOut.shaderArrays[i].name + "' is not used by any pass");
  }
  *out = std::move(mOut);
  return true;
}

// Ties a type keyword to the class, type and dimensions that a declaration with it receives.
struct TypeWord {
  const char* word;
  ParamClass cls;
  ParamType type;
  uint32_t rows, columns;
};
// Matched with regard to case, unlike the state names further down. A new type also needs its
// cases in ParamTypeName and GlslTypeOf.
const TypeWord kTypes[] = {
    {"bool", ParamClass::Scalar, ParamType::Bool, 1, 1},
    {"int", ParamClass::Scalar, ParamType::Int, 1, 1},
    {"float", ParamClass::Scalar, ParamType::Float, 1, 1},
    {"float2", ParamClass::Vector, ParamType::Float, 1, 2},
    {"float3", ParamClass::Vector, ParamType::Float, 1, 3},
    {"float4", ParamClass::Vector, ParamType::Float, 1, 4},
    {"float2x2", ParamClass::MatrixRows, ParamType::Float, 2, 2},
    {"float3x3", ParamClass::MatrixRows, ParamType::Float, 3, 3},
    {"float4x4", ParamClass::MatrixRows, ParamType::Float, 4, 4},
    {"string", ParamClass::Object, ParamType::String, 1, 1},
    {"texture", ParamClass::Object, ParamType::Texture, 1, 1},
    {"texture2D", ParamClass::Object, ParamType::Texture2D, 1, 1},
    {"texture3D", ParamClass::Object, ParamType::Texture3D, 1, 1},
    {"textureCUBE", ParamClass::Object, ParamType::TextureCube, 1, 1},
    {"sampler", ParamClass::Object, ParamType::Sampler, 1, 1},
    {"sampler2D", ParamClass::Object, ParamType::Sampler2D, 1, 1},
    {"sampler3D", ParamClass::Object, ParamType::Sampler3D, 1, 1},
    {"samplerCUBE", ParamClass::Object, ParamType::SamplerCube, 1, 1},
};

const TypeWord* FindType(const std::string& word) {
  for (const TypeWord& t : kTypes)
    if (word == t.word)
      return &t;
  return nullptr;
}

void Parser::Declaration() {
  const Token t = Next();
  // The end of the file cannot arrive here, because Run peeks for it before each call; the message
  // therefore distinguishes only strings from other tokens.
  if (t.kind != Tok::kName)
    Error(t.line, "expected a declaration" + std::string(t.kind == Tok::kString ? ", found a string" : ", found '" + t.text + "'"));
  if (t.text == "technique")
    return Technique(t.line);
  if (t.text == "glsl")
    return Shader(ShaderKind::Common, t.line);
  if (t.text == "vertex_shader")
    return Shader(ShaderKind::Vertex, t.line);
  if (t.text == "fragment_shader")
    return Shader(ShaderKind::Fragment, t.line);
  if (t.text == "PixelShader")
    return ShaderArray(t.line);
  const TypeWord* type = FindType(t.text);
  if (type == nullptr)
    Error(t.line, "unknown type or keyword '" + t.text + "'");
  // Relies on the order of the ParamType enumeration: the sampler types must stand at its end, or
  // a type placed after them would be parsed as a sampler.
  if (type->type >= ParamType::Sampler)
    return Sampler(t);
  Parameter(t);
}

// Parameters, samplers and pixel shader arrays share one set of names. Shader blocks are checked
// separately in Shader, so a block may carry the name of a parameter.
bool Parser::NameExists(const std::string& name) const {
  for (const ParamSource& p : mOut.params)
    if (p.name == name)
      return true;
  for (const ShaderArraySource& a : mOut.shaderArrays)
    if (a.name == name)
      return true;
  return false;
}

uint32_t Parser::ArraySize() {
  const Token n = Next();
  float count;
  // The kind is tested because ParseNumber would take "true" as 1. The range tests come before the
  // cast, which is undefined for values outside uint32_t; the comparison then refuses fractions,
  // as 2.5 becomes 2. Zero is refused, which leaves elements == 0 free to mean "not an array".
  if (!ParseNumber(n, &count) || n.kind != Tok::kNumber || count < 1 || count > 65536 ||
      count != static_cast<float>(static_cast<uint32_t>(count)))
    Error(n.line, "array size must be a whole number from 1 to 65536");
  return static_cast<uint32_t>(count);
}

void Parser::Parameter(const Token& typeToken) {
  const TypeWord* type = FindType(typeToken.text);
  ParamSource p;
  p.line = typeToken.line;
  p.cls = type->cls;
  p.type = type->type;
  p.rows = type->rows;
  p.columns = type->columns;
  p.name = ExpectName("a parameter name");
  if (NameExists(p.name))
    Error(p.line, "parameter '" + p.name + "' declared twice");
  // Parameter names go unchanged into the GLSL uniform declarations, where the prefix 'gl_' is
  // reserved by the language.
  if (p.name.compare(0, 4, "vix_") == 0 || p.name.compare(0, 3, "gl_") == 0)
    Error(p.line, "parameter names may not start with 'vix_' or 'gl_'");
  if (Accept('[')) {
    const int line = Peek().line;
    p.elements = ArraySize();
    if (!p.IsNumeric())
      Error(line, "only numeric parameters may be arrays");
    Expect(']', "after the array size");
  }
  if (Accept(':'))
    p.semantic = ExpectName("a semantic");
  if (IsPunct('<'))
    p.annotations = Annotations();
  // Sized after the array suffix is read, because the count depends on elements. Zero filling
  // gives a parameter without an initial value, or with too few numbers, a defined value.
  p.initial.assign(p.IsNumeric() ? p.ValueCount() : 0, 0.0f);
  if (Accept('='))
    Initial(&p);
  Expect(';', "after the parameter declaration");
  // Added only once the declaration is complete. Passes refer to parameters by position in this
  // list, so entries must never be removed or reordered.
  mOut.params.push_back(std::move(p));
}

void Parser::Initial(ParamSource* p) {
  const int line = Peek().line;
  if (p->type == ParamType::String) {
    if (Peek().kind != Tok::kString)
      Error(line, "a string parameter takes a quoted text" + Found());
    p->text = Next().text;
    return;
  }
  if (!p->IsNumeric())
    Error(line, "texture parameters take no initial value");
  std::vector<float> values;
  if (Accept('{')) {
    // An empty list "{}" is accepted and leaves the zeros in place. A trailing comma is not, since
    // another number must follow each comma.
    if (!IsPunct('}')) {
      do {
        values.push_back(Number("a number"));
      } while (Accept(','));
    }
    Expect('}', "after the initial values");
  } else {
    // A single value without braces fills the first component only: "float4 c = 1;" gives 1, 0, 0,
    // 0.
    values.push_back(Number("an initial value"));
  }
  if (values.size() > p->initial.size())
    Error(line, "too many initial values for '" + p->name + "' (" + std::to_string(values.size()) + " for " +
                    std::to_string(p->initial.size()) + ")");
  // Values are stored as float whatever the type, normalised here to what the type can hold: for a
  // bool 0.5 becomes 1, for an int 2.7 becomes 2 and -2.7 becomes -2. The int range is tested
  // before the cast, which is undefined outside it.
  for (size_t i = 0; i < values.size(); ++i) {
    float v = values[i];
    if (p->type == ParamType::Bool)
      v = v != 0.0f ? 1.0f : 0.0f;
    else if (p->type == ParamType::Int) {
      if (!FitsInt32(v))
        Error(line, "initial value of '" + p->name + "' does not fit an int");
      v = static_cast<float>(static_cast<int32_t>(v));
    }
    p->initial[i] = v;
  }
}

std::vector<AnnotationSource> Parser::Annotations() {
  Expect('<', "to open the annotations");
  std::vector<AnnotationSource> list;
  // "< >" gives an empty list. At the end of the file Next returns an end token, which fails the
  // name test, so the loop cannot run on.
  while (!Accept('>')) {
    const Token typeToken = Next();
    AnnotationSource a;
    a.line = typeToken.line;
    if (typeToken.kind != Tok::kName)
      Error(typeToken.line, "expected an annotation type or '>'" +
                                std::string(typeToken.kind == Tok::kEnd ? ", found the end of the file" : ""));
    if (typeToken.text == "string")
      a.type = ParamType::String;
    else if (typeToken.text == "bool")
      a.type = ParamType::Bool;
    else if (typeToken.text == "int")
      a.type = ParamType::Int;
    else if (typeToken.text == "float")
      a.type = ParamType::Float;
    else
      Error(typeToken.line, "annotation type must be string, bool, int or float, not '" + typeToken.text + "'");
    a.name = ExpectName("an annotation name");
    // Names need to be unique only within this one list; different parameters or passes may reuse
    // them.
    for (const AnnotationSource& other : list)
      if (other.name == a.name)
        Error(a.line, "annotation '" + a.name + "' given twice");
    Expect('=', "after the annotation name");
    const Token v = Next();
    if (a.type == ParamType::String) {
      if (v.kind != Tok::kString)
        Error(v.line, "string annotation '" + a.name + "' takes a quoted text");
      a.text = v.text;
    } else {
      if (!ParseNumber(v, &a.number))
        Error(v.line, "annotation '" + a.name + "' takes a " + typeToken.text + " value");
      if (a.type == ParamType::Bool)
        a.number = a.number != 0.0f ? 1.0f : 0.0f;
      else if (a.type == ParamType::Int) {
        if (!FitsInt32(a.number))
          Error(v.line, "annotation '" + a.name + "' does not fit an int");
        a.number = static_cast<float>(static_cast<int32_t>(a.number));
      }
      // Number annotations keep their spelling next to the converted value: an int written "0x10"
      // has number 16 and text "0x10".
      a.text = v.text;
    }
    Expect(';', "after the annotation");
    list.push_back(std::move(a));
  }
  return list;
}

// Named values of states, matched without regard to case.
struct NamedValue {
  const char* name;
  uint32_t value;
};

// On a miss *value is left untouched, so the caller must test the result before using it.
bool LookUp(const NamedValue* table, size_t count, const std::string& name, uint32_t* value) {
  for (size_t i = 0; i < count; ++i) {
    if (strcasecmp(table[i].name, name.c_str()) == 0) {
      *value = table[i].value;
      return true;
    }
  }
  return false;
}

// The numbers are the device's own enumeration values and reach the state lists without further
// mapping. A change in those enumerations has to be carried over here.
#define VALUES(name, ...) const NamedValue name[] = {__VA_ARGS__}
VALUES(kAddress, {"Wrap", 0}, {"Mirror", 1}, {"Clamp", 2}, {"Border", 3});
VALUES(kFilter, {"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3});
VALUES(kBool, {"false", 0}, {"true", 1});
VALUES(kCull, {"None", 0}, {"CW", 1}, {"CCW", 2});
VALUES(kFill, {"Point", 0}, {"Wireframe", 1}, {"Solid", 2});
VALUES(kShade, {"Flat", 0}, {"Gouraud", 1});
VALUES(kCmp, {"Never", 0}, {"Less", 1}, {"Equal", 2}, {"LessEqual", 3}, {"Greater", 4}, {"NotEqual", 5},
       {"GreaterEqual", 6}, {"Always", 7});
VALUES(kBlend, {"Zero", 0}, {"One", 1}, {"SrcColor", 2}, {"InvSrcColor", 3}, {"SrcAlpha", 4}, {"InvSrcAlpha", 5},
       {"DestAlpha", 6}, {"InvDestAlpha", 7}, {"DestColor", 8}, {"InvDestColor", 9}, {"SrcAlphaSat", 10});
VALUES(kBlendOp, {"Add", 0}, {"Subtract", 1}, {"RevSubtract", 2}, {"Min", 3}, {"Max", 4});
VALUES(kStencilOp, {"Keep", 0}, {"Zero", 1}, {"Replace", 2}, {"IncrSat", 3}, {"DecrSat", 4}, {"Invert", 5},
       {"Incr", 6}, {"Decr", 7});
#undef VALUES
// Compares one enumerator, the highest in its table, for each enumeration named. An insertion that
// shifts it stops the build; a swap among the lower ones does not, so their order must be compared
// by hand.
static_assert(static_cast<uint32_t>(plat::gfx::Cmp::Always) == 7 && static_cast<uint32_t>(plat::gfx::Blend::SrcAlphaSat) == 10 &&
              static_cast<uint32_t>(plat::gfx::StencilOp::Decr) == 7 && static_cast<uint32_t>(plat::gfx::Cull::CCW) == 2 &&
              static_cast<uint32_t>(plat::gfx::Fill::Solid) == 2 && static_cast<uint32_t>(plat::gfx::BlendOp::Max) == 4 &&
              static_cast<uint32_t>(plat::gfx::TextureAddress::Border) == 3 &&
              static_cast<uint32_t>(plat::gfx::TextureFilter::Anisotropic) == 3,
              "state value tables follow the device's enumerations");

enum class ValueKind { kTable, kInteger, kFloat };
// One pass state: its spelling, the device state it sets and how its value is read. The table is
// null and its size 0 for the integer and float kinds, which Convert never looks up.
struct StateWord {
  const char* name;
  RenderState state;
  ValueKind kind;
  const NamedValue* table;
  size_t tableSize;
};
// Supplies three initialisers at once: kind, table and entry count. The sizeof division needs the
// array itself, so a pointer must not be passed.
#define TABLE(t) ValueKind::kTable, t, sizeof(t) / sizeof(t[0])
const StateWord kRenderStates[] = {
    {"CullMode", RenderState::CullMode, TABLE(kCull)},
    {"FillMode", RenderState::FillMode, TABLE(kFill)},
    {"ShadeMode", RenderState::ShadeMode, TABLE(kShade)},
    {"ZEnable", RenderState::ZEnable, TABLE(kBool)},
    {"ZWriteEnable", RenderState::ZWriteEnable, TABLE(kBool)},
    {"ZFunc", RenderState::ZFunc, TABLE(kCmp)},
    {"StencilEnable", RenderState::StencilEnable, TABLE(kBool)},
    {"StencilFunc", RenderState::StencilFunc, TABLE(kCmp)},
    {"StencilRef", RenderState::StencilRef, ValueKind::kInteger, nullptr, 0},
    {"StencilMask", RenderState::StencilMask, ValueKind::kInteger, nullptr, 0},
    {"StencilWriteMask", RenderState::StencilWriteMask, ValueKind::kInteger, nullptr, 0},
    {"StencilFail", RenderState::StencilFail, TABLE(kStencilOp)},
    {"StencilZFail", RenderState::StencilZFail, TABLE(kStencilOp)},
    {"StencilPass", RenderState::StencilPass, TABLE(kStencilOp)},
    {"AlphaTestEnable", RenderState::AlphaTestEnable, TABLE(kBool)},
    {"AlphaFunc", RenderState::AlphaFunc, TABLE(kCmp)},
    {"AlphaRef", RenderState::AlphaRef, ValueKind::kInteger, nullptr, 0},
    {"AlphaBlendEnable", RenderState::AlphaBlendEnable, TABLE(kBool)},
    {"SrcBlend", RenderState::SrcBlend, TABLE(kBlend)},
    {"DestBlend", RenderState::DestBlend, TABLE(kBlend)},
    {"BlendOp", RenderState::BlendOp, TABLE(kBlendOp)},
    {"ColorWriteEnable", RenderState::ColorWriteEnable, ValueKind::kInteger, nullptr, 0},
    {"ScissorTestEnable", RenderState::ScissorTestEnable, TABLE(kBool)},
    {"PointSize", RenderState::PointSize, ValueKind::kFloat, nullptr, 0},
    {"PointSizeMin", RenderState::PointSizeMin, ValueKind::kFloat, nullptr, 0},
    {"PointSizeMax", RenderState::PointSizeMax, ValueKind::kFloat, nullptr, 0},
    {"PointSpriteEnable", RenderState::PointSpriteEnable, TABLE(kBool)},
    {"PointScaleEnable", RenderState::PointScaleEnable, TABLE(kBool)},
    {"PointScaleA", RenderState::PointScaleA, ValueKind::kFloat, nullptr, 0},
    {"PointScaleB", RenderState::PointScaleB, ValueKind::kFloat, nullptr, 0},
    {"PointScaleC", RenderState::PointScaleC, ValueKind::kFloat, nullptr, 0},
    {"DepthBias", RenderState::DepthBias, ValueKind::kFloat, nullptr, 0},
    {"SlopeScaleDepthBias", RenderState::SlopeScaleDepthBias, ValueKind::kFloat, nullptr, 0},
};

// The counterpart of StateWord for sampler states. It has the same member names on purpose of use:
// the Convert template reads kind, table and tableSize from either.
struct SamplerWord {
  const char* name;
  SamplerState state;
  ValueKind kind;
  const NamedValue* table;
  size_t tableSize;
};
const SamplerWord kSamplerStates[] = {
    {"AddressU", SamplerState::AddressU, TABLE(kAddress)},
    {"AddressV", SamplerState::AddressV, TABLE(kAddress)},
    {"AddressW", SamplerState::AddressW, TABLE(kAddress)},
    {"BorderColor", SamplerState::BorderColor, ValueKind::kInteger, nullptr, 0},
    {"MagFilter", SamplerState::MagFilter, TABLE(kFilter)},
    {"MinFilter", SamplerState::MinFilter, TABLE(kFilter)},
    {"MipFilter", SamplerState::MipFilter, TABLE(kFilter)},
    {"MaxMipLevel", SamplerState::MaxMipLevel, ValueKind::kInteger, nullptr, 0},
    {"MaxAnisotropy", SamplerState::MaxAnisotropy, ValueKind::kInteger, nullptr, 0},
};
#undef TABLE

// Takes the closing ';' as well, so callers must not expect it again. Strings and punctuation are
// refused here; whether the word or number suits the state is decided by Convert.
Token Parser::StateValue() {
  const Token v = Next();
  if (v.kind != Tok::kName && v.kind != Tok::kNumber)
    Error(v.line, "expected a state value" + std::string(v.kind == Tok::kEnd ? ", found the end of the file" : ", found '" + v.text + "'"));
  Expect(';', "after the state value");
  return v;
}

// Converts a state value by its kind; false when it does not fit.
template <class Word> bool Convert(Parser& parser, const Word& w, const Token& v, uint32_t* out, bool (Parser::*num)(const Token&, float*)) {
  // Table states take one of their words and no numbers: "ZEnable = true" is accepted, "ZEnable =
  // 1" is not.
  if (w.kind == ValueKind::kTable)
    return v.kind == Tok::kName && LookUp(w.table, w.tableSize, v.text, out);
  float f;
  // ParseNumber is private, so this free function cannot name it. The callers, being members of
  // Parser, pass a pointer to it, through which the call is allowed.
  if (!(parser.*num)(v, &f))
    return false;
  if (w.kind == ValueKind::kFloat) {
    *out = plat::gfx::FloatBits(f);
    return true;
  }
  // The range test precedes the cast to int64_t to keep it defined; casting back then exposes
  // fractions, as 1.5 becomes 1 and is refused. Negative values go through int64_t because a
  // direct cast of a negative float to unsigned is undefined: -1 ends as 0xFFFFFFFF.
  if (f < -2147483648.0f || f > 4294967295.0f || f != static_cast<float>(static_cast<int64_t>(f)))
    return false;
  *out = static_cast<uint32_t>(static_cast<int64_t>(f));
  return true;
}

void Parser::SamplerStates(ParamSource* p) {
  Expect('{', "to open the sampler states");
  while (!Accept('}')) {
    const Token name = Next();
    if (name.kind != Tok::kName)
      Error(name.line, "expected a sampler state or '}'" + std::string(name.kind == Tok::kEnd ? ", found the end of the file" : ", found '" + name.text + "'"));
    Expect('=', "after the sampler state name");
    // Texture is handled apart from the table because its value names a parameter. Both "Texture =
    // <name>;" and "Texture = name;" are read, but an opening '<' demands its '>'.
    if (strcasecmp(name.text.c_str(), "Texture") == 0) {
      const bool angled = Accept('<');
      const std::string texture = ExpectName("a texture parameter name");
      if (angled)
        Expect('>', "after the texture name");
      Expect(';', "after the state value");
      const ParamSource* target = nullptr;
      // Finds textures declared earlier in the file. The sampler being parsed is not in the list
      // yet, so it cannot name itself.
      for (const ParamSource& q : mOut.params)
        if (q.name == texture)
          target = &q;
      if (target == nullptr)
        Error(name.line, "unknown texture parameter '" + texture + "'");
      if (!target->IsTexture())
        Error(name.line, "'" + texture + "' is not a texture parameter");
      // Kept as a name, not an index. A second Texture line replaces the first without a warning.
      p->samplerTexture = texture;
      continue;
    }
    const SamplerWord* word = nullptr;
    for (const SamplerWord& w : kSamplerStates)
      if (strcasecmp(w.name, name.text.c_str()) == 0)
        word = &w;
    if (word == nullptr)
      Error(name.line, "unknown sampler state '" + name.text + "'");
    const Token v = StateValue();
    uint32_t value;
    if (!Convert(*this, *word, v, &value, &Parser::ParseNumber))
      Error(v.line, "bad value '" + v.text + "' for sampler state " + word->name);
    // Entries are kept in file order and a repeated state is not merged, so both values are in the
    // list.
    p->samplerStates.push_back({word->state, value});
  }
}

void Parser::Sampler(const Token& typeToken) {
  const TypeWord* type = FindType(typeToken.text);
  ParamSource p;
  p.line = typeToken.line;
  p.cls = ParamClass::Object;
  p.type = type->type;
  p.name = ExpectName("a sampler name");
  if (NameExists(p.name))
    Error(p.line, "parameter '" + p.name + "' declared twice");
  if (p.name.compare(0, 4, "vix_") == 0 || p.name.compare(0, 3, "gl_") == 0)
    Error(p.line, "parameter names may not start with 'vix_' or 'gl_'");
  if (Accept(':'))
    p.semantic = ExpectName("a semantic");
  if (IsPunct('<'))
    p.annotations = Annotations();
  // The state block is optional; without it the sampler has no texture name and no states. Sampler
  // arrays do not exist in the grammar: a '[' after the name fails at the ';' test below.
  if (Accept('=')) {
    const Token kw = Next();
    if (kw.kind != Tok::kName || kw.text != "sampler_state")
      Error(kw.line, "a sampler takes 'sampler_state { ... }'");
    SamplerStates(&p);
  }
  Expect(';', "after the sampler declaration");
  mOut.params.push_back(std::move(p));
}

void Parser::Shader(ShaderKind kind, int line) {
  ShaderSource s;
  s.kind = kind;
  s.line = line;
  s.name = ExpectName("a shader block name");
  for (const ShaderSource& other : mOut.shaders)
    if (other.name == s.name)
      Error(line, "shader block '" + s.name + "' declared twice");
  if (!IsPunct('{'))
    Error(Peek().line, "expected '{' to open the shader block" + Found());
  // The body starts directly after the '{', so its first line is the line of the brace, which may
  // differ from the line of the keyword kept in s.line.
  s.codeLine = Peek().line;
  // This works only because exactly one token has been peeked: mPos then stands right behind the
  // brace. Peeking again before RawBlock would lose the first token of the body.
  mHasPeek = false; // the '{' was lexed as the peeked token; the raw text follows it
  s.code = RawBlock(line);
  mOut.shaders.push_back(std::move(s));
  mShaderUsed.push_back(false);
}

void Parser::ShaderArray(int line) {
  ShaderArraySource a;
  a.line = line;
  a.name = ExpectName("a pixel shader array name");
  if (NameExists(a.name))
    Error(line, "'" + a.name + "' declared twice");
  Expect('[', "after the pixel shader array name");
  const uint32_t count = ArraySize();
  Expect(']', "after the array size");
  Expect('=', "after the pixel shader array");
  Expect('{', "to open the pixel shaders");
  do {
    // Read before ExpectName takes the token, so that an unknown shader is reported on its own
    // line when the list spans several.
    const int at = Peek().line;
    a.shaders.push_back(FindShader(ExpectName("a fragment_shader name"), ShaderKind::Fragment, at));
  } while (Accept(','));
  Expect('}', "after the pixel shaders");
  Expect(';', "after the pixel shader array");
  // The declared size must match the list exactly. Since ArraySize refuses 0, an accepted array
  // has at least one shader, which PixelShaderForms relies on.
  if (a.shaders.size() != count)
    Error(line, "pixel shader array '" + a.name + "' of " + std::to_string(count) + " forms lists " +
                    std::to_string(a.shaders.size()));
  mOut.shaderArrays.push_back(std::move(a));
  mArrayUsed.push_back(false);
}

// Reads the rest of "PixelShader = (forms[which]);" and leaves in the pass the shader indices of
// all forms plus the position of the parameter that selects one.
void Parser::PixelShaderForms(PassSource* pass) {
  const int line = Peek().line;
  const std::string name = ExpectName("a pixel shader array name");
  size_t array = 0;
  while (array < mOut.shaderArrays.size() && mOut.shaderArrays[array].name != name)
    ++array;
  if (array == mOut.shaderArrays.size())
    Error(line, "unknown pixel shader array '" + name + "'");
  Expect('[', "after the pixel shader array name");
  const std::string index = ExpectName("an int parameter as the index");
  size_t param = 0;
  while (param < mOut.params.size() && mOut.params[param].name != index)
    ++param;
  if (param == mOut.params.size())
    Error(line, "unknown parameter '" + index + "'");
  const ParamSource& p = mOut.params[param];
  // The index must be a single int; an int array has elements above 0 and is refused.
  if (p.type != ParamType::Int || p.elements != 0)
    Error(line, "the index '" + index + "' is not an int parameter");
  Expect(']', "after the index");
  Expect(')', "after the pixel shader form");
  Expect(';', "after the state value");
  mArrayUsed[array] = true;
  // Copies the list of shader indices, so the pass does not depend on the array entry afterwards.
  pass->fragmentForms = mOut.shaderArrays[array].shaders;
  pass->formIndex = static_cast<int>(param);
  // The first form doubles as the pass's plain fragment shader. This also satisfies the test in
  // Pass that vertex and fragment shaders come together.
  pass->fragmentShader = pass->fragmentForms[0];
}

// Returns the position in mOut.shaders, which stays valid because blocks are only appended, and
// marks the block as used.
int Parser::FindShader(const std::string& name, ShaderKind kind, int line) {
  for (size_t i = 0; i < mOut.shaders.size(); ++i) {
    if (mOut.shaders[i].name != name)
      continue;
    // Block names are unique across all kinds, so a match of the wrong kind cannot be followed by
    // a right one and is an error at once.
    if (mOut.shaders[i].kind != kind)
      Error(line, "'" + name + "' is not a " + (kind == ShaderKind::Vertex ? "vertex_shader" : "fragment_shader") +
                      " block");
    mShaderUsed[i] = true;
    return static_cast<int>(i);
  }
  Error(line, "unknown shader '" + name + "'");
}

void Parser::Technique(int line) {
  TechniqueSource t;
  t.line = line;
  // The name is optional. Unnamed techniques skip the duplicate test, so a file may hold several
  // of them.
  if (Peek().kind == Tok::kName)
    t.name = Next().text;
  if (!t.name.empty()) {
    for (const TechniqueSource& other : mOut.techniques)
      if (other.name == t.name)
        Error(line, "technique '" + t.name + "' declared twice");
  }
  if (IsPunct('<'))
    t.annotations = Annotations();
  Expect('{', "to open the technique");
  while (!Accept('}')) {
    const Token kw = Next();
    if (kw.kind != Tok::kName || kw.text != "pass")
      Error(kw.line, "expected 'pass' or '}'" + std::string(kw.kind == Tok::kEnd ? ", found the end of the file" : ", found '" + kw.text + "'"));
    Pass(&t, kw.line);
  }
  if (t.passes.empty())
    Warning(line, "technique '" + t.name + "' has no passes");
  // Happens after the passes are parsed; until then Pass works on the local object through the
  // pointer it was given.
  mOut.techniques.push_back(std::move(t));
}

void Parser::Pass(TechniqueSource* technique, int line) {
  PassSource p;
  p.line = line;
  if (Peek().kind == Tok::kName)
    p.name = Next().text;
  if (!p.name.empty()) {
    // Compares within the technique under construction, so different techniques may reuse pass
    // names.
    for (const PassSource& other : technique->passes)
      if (other.name == p.name)
        Error(line, "pass '" + p.name + "' declared twice in technique '" + technique->name + "'");
  }
  if (IsPunct('<'))
    p.annotations = Annotations();
  Expect('{', "to open the pass");
  while (!Accept('}')) {
    const Token name = Next();
    if (name.kind != Tok::kName)
      Error(name.line, "expected a pass state or '}'" + std::string(name.kind == Tok::kEnd ? ", found the end of the file" : ", found '" + name.text + "'"));
    Expect('=', "after the pass state name");
    const char* n = name.text.c_str();
    // "PixelShader" and "FragmentShader" fill the same slot, so giving one of each counts as
    // giving the shader twice. State names ignore case, but the names of the shader blocks do not.
    if (strcasecmp(n, "VertexShader") == 0 || strcasecmp(n, "PixelShader") == 0 ||
        strcasecmp(n, "FragmentShader") == 0) {
      const bool vertex = strcasecmp(n, "VertexShader") == 0;
      int& slot = vertex ? p.vertexShader : p.fragmentShader;
      if (slot >= 0)
        Warning(name.line, std::string(vertex ? "vertex" : "fragment") + " shader given twice; the last one is used");
      if (!vertex) {
        // Drops the forms of an earlier assignment. Otherwise "PixelShader = (forms[i]);" followed
        // by "PixelShader = plain;" would leave the old forms and index beside the new shader.
        p.fragmentForms.clear();
        p.formIndex = -1;
        if (Accept('(')) {
          PixelShaderForms(&p);
          // PixelShaderForms has already taken the ')' and ';' and filled the slot, so the plain
          // shader path must be skipped.
          continue;
        }
      }
      const Token v = StateValue();
      if (v.kind != Tok::kName)
        Error(v.line, "expected a shader name");
      slot = FindShader(v.text, vertex ? ShaderKind::Vertex : ShaderKind::Fragment, v.line);
      continue;
    }
    const StateWord* word = nullptr;
    for (const StateWord& w : kRenderStates)
      if (strcasecmp(w.name, n) == 0)
        word = &w;
    if (word == nullptr)
      Error(name.line, "unknown pass state '" + name.text + "'");
    const Token v = StateValue();
    uint32_t value;
    if (!Convert(*this, *word, v, &value, &Parser::ParseNumber))
      Error(v.line, "bad value '" + v.text + "' for pass state " + word->name);
    // Only warns: both entries stay in the list in file order, so the later value wins as long as
    // the states are applied in that order.
    for (const RenderStateSource& other : p.states)
      if (other.state == word->state)
        Warning(name.line, std::string("pass state ") + word->name + " given twice; the last value is used");
    p.states.push_back({word->state, value, name.line});
  }
  // A negative index means no shader. Tested after the closing brace because the two assignments
  // may come in either order.
  if ((p.vertexShader < 0) != (p.fragmentShader < 0))
    Error(line, "a pass needs both a vertex and a fragment shader, or neither");
  technique->passes.push_back(std::move(p));
}

} // namespace

// Gives the spelling used in effect files, matching kTypes. There is no default case, so compilers
// that warn about unhandled enumerators can point out a missing one; the "?" covers values outside
// the enumeration.
const char* ParamTypeName(ParamType type) {
  switch (type) {
  case ParamType::Bool: return "bool";
  case ParamType::Int: return "int";
  case ParamType::Float: return "float";
  case ParamType::String: return "string";
  case ParamType::Texture: return "texture";
  case ParamType::Texture2D: return "texture2D";
  case ParamType::Texture3D: return "texture3D";
  case ParamType::TextureCube: return "textureCUBE";
  case ParamType::Sampler: return "sampler";
  case ParamType::Sampler2D: return "sampler2D";
  case ParamType::Sampler3D: return "sampler3D";
  case ParamType::SamplerCube: return "samplerCUBE";
  }
  return "?";
}

// A null text is read as an empty one and succeeds with an effect that has no declarations. On
// failure *out keeps its former content.
bool ParseEffect(const char* text, size_t size, const char* fileName, EffectSource* out, std::string* messages) {
  Parser parser(text, text ? size : 0, fileName, messages);
  return parser.Run(out);
}

// Returns null for types that have no uniform, namely strings and textures; callers must test for
// it. A texture reaches a shader through the sampler that names it.
const char* GlslTypeOf(const ParamSource& p) {
  switch (p.type) {
  case ParamType::Bool: return "bool";
  case ParamType::Int: return "int";
  case ParamType::Float:
    // Matrices are told apart by their row count alone, which suffices because kTypes lists only
    // square ones.
    if (p.cls == ParamClass::MatrixRows)
      return p.rows == 2 ? "mat2" : p.rows == 3 ? "mat3" : "mat4";
    switch (p.columns) {
    case 2: return "vec2";
    case 3: return "vec3";
    case 4: return "vec4";
    default: return "float";
    }
  // The untyped "sampler" is treated as a 2D sampler.
  case ParamType::Sampler:
  case ParamType::Sampler2D: return "sampler2D";
  case ParamType::Sampler3D: return "sampler3D";
  case ParamType::SamplerCube: return "samplerCube";
  default: return nullptr;
  }
}

// Writes one line per uniform in declaration order: "float4x4 bones[4];" becomes "uniform mat4
// bones[4];". Initial values are not written, so they must be set on the program separately.
std::string GlslUniformDeclarations(const EffectSource& effect) {
  std::string out;
  for (const ParamSource& p : effect.params) {
    const char* type = GlslTypeOf(p);
    if (type == nullptr)
      continue;
    out += "uniform ";
    out += type;
    out += ' ';
    out += p.name;
    // Zero elements means a plain variable, while an array of size 1 still gets its "[1]" and
    // stays an array in GLSL.
    if (p.elements)
      out += "[" + std::to_string(p.elements) + "]";
    out += ";\n";
  }
  return out;
}

} // namespace plat::dxx
