/*
 * Parses a chunk-file description line by line straight into a ChunkWriter. A type line names the
 * file, a chunk line opens a payload, and item lines append to the payload opened last. A raw line
 * replaces both: it opens a single chunk whose payload Build returns without the container. On
 * failure the writer keeps what was added so far.
 */
#include "description_lines.h"
#include "description.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace vixtools {

namespace {

// strtoll reports overflow only through errno, which it never resets, so it is cleared first. The
// end pointer rejects empty words and trailing characters such as "12x".
bool ParseLong(const std::string& word, long long& out, int base) {
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(word.c_str(), &end, base);
  return errno == 0 && end != word.c_str() && *end == '\0';
}

} // namespace

bool ParseDescription(std::istream& in, ChunkWriter& writer, std::string& error) {
  bool haveType = false;
  // Points into the writer's chunk vector, so adding a chunk can invalidate it; both places that
  // add one reassign it.
  ChunkWriter::Bytes* chunk = nullptr;
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  while (lines.Next(keyword, words)) {
    auto fail = [&](const std::string& what) { return lines.Fail(error, what); };
    std::string word;
    if (keyword == "type") {
      if (writer.IsRaw())
        return fail("a raw description has no type line");
      if (!(words >> word))
        return fail("type needs a name");
      writer.SetType(word);
      haveType = true;
    } else if (keyword == "raw") {
      if (haveType || !writer.Chunks().empty())
        return fail("raw must come first, without type or chunks");
      writer.SetRaw(true);
      chunk = &writer.AddChunk("raw");
      // Satisfies the type check after the loop and makes a second raw line fail.
      haveType = true;
    } else if (keyword == "chunk") {
      if (writer.IsRaw())
        return fail("a raw description has no chunk lines");
      if (!(words >> word))
        return fail("chunk needs a name");
      chunk = &writer.AddChunk(word);
    } else if (chunk == nullptr) {
      // Comes before the item keywords so that they can use the pointer; an unknown keyword ahead
      // of the first chunk gets this message too.
      return fail("\"" + keyword + "\" before the first chunk");
    } else if (keyword == "i32") {
      while (words >> word) {
        long long value;
        // Accepts signed and unsigned spellings: 0xffffffff and -1 both give four ff bytes. Base 0
        // also reads a leading 0 as octal, so 010 is 8.
        if (!ParseLong(word, value, 0) || value < INT32_MIN || value > UINT32_MAX)
          return fail("not a 32-bit integer: " + word);
        ChunkWriter::PutInt(*chunk, static_cast<int32_t>(static_cast<uint32_t>(value)));
      }
    } else if (keyword == "f32") {
      while (words >> word) {
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0')
          return fail("not a number: " + word);
        ChunkWriter::PutFloat(*chunk, value);
      }
    } else if (keyword == "str") {
      if (writer.IsRaw())
        return fail("a raw description has no string table");
      if (!(words >> word))
        return fail("str needs a text");
      ChunkWriter::PutInt(*chunk, writer.AddString(word));
    } else if (keyword == "bytes") {
      while (words >> word) {
        long long value;
        if (!ParseLong(word, value, 16) || value < 0 || value > 255)
          return fail("not a byte: " + word);
        chunk->push_back(static_cast<unsigned char>(value));
      }
    } else if (keyword == "text") {
      std::string rest;
      // Skips the blanks after the keyword but keeps those inside and at the end of the text. With
      // nothing after the keyword, the payload gets just the zero byte.
      std::getline(words >> std::ws, rest);
      chunk->insert(chunk->end(), rest.begin(), rest.end());
      chunk->push_back('\0');
    } else if (keyword == "chars") {
      std::string rest;
      std::getline(words >> std::ws, rest);
      chunk->insert(chunk->end(), rest.begin(), rest.end());
    } else {
      return fail("unknown keyword \"" + keyword + "\"");
    }
  }
  if (!haveType) {
    error = "no type line";
    return false;
  }
  if (writer.Chunks().size() > 16) {
    error = "more than 16 chunks";
    return false;
  }
  return true;
}

} // namespace vixtools
