/*
 * Reads a font description into an FbinFont and serializes it as a flat run of little-endian
 * 32-bit integers and page names. Parsing is positional: a char line joins the last range and a
 * piece line the last character, so the order of lines builds the nesting. BuildFbin then walks
 * the same structure, putting a count before each group's entries so that the groups can be read
 * back in sequence.
 */
#include "fbin_description.h"

#include "description_lines.h"

namespace vixtools {

namespace {

// Succeeds only with exactly count integers: too few, a malformed one or an extra word all fail.
// Values read before a failure stay in the array.
bool FbinReadInts(std::istringstream& words, int32_t* values, int count) {
  std::string word;
  for (int i = 0; i < count; ++i)
    if (!(words >> word) || !ParseInt(word, values[i]))
      return false;
  return !(words >> word);
}

} // namespace

bool ParseFbinDescription(std::istream& in, FbinFont& font, std::string& error) {
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  while (lines.Next(keyword, words)) {
    // Sized for glyph, the keyword with the most integers.
    int32_t v[5];
    if (keyword == "line") {
      if (!FbinReadInts(words, v, 1))
        return lines.Fail(error, "line takes one integer");
      font.lineAdvance = v[0];
    } else if (keyword == "page") {
      std::string name;
      if (!(words >> name))
        return lines.Fail(error, "page takes a name");
      font.pages.push_back(name);
    } else if (keyword == "glyph") {
      if (!FbinReadInts(words, v, 5))
        return lines.Fail(error, "glyph takes page, x, y, width and height");
      font.glyphs.push_back({v[0], v[1], v[2], v[3], v[4]});
    } else if (keyword == "range") {
      if (!FbinReadInts(words, v, 1))
        return lines.Fail(error, "range takes its first code");
      font.ranges.push_back({v[0], {}});
    } else if (keyword == "char") {
      if (!FbinReadInts(words, v, 1))
        return lines.Fail(error, "char takes its advance");
      if (font.ranges.empty())
        return lines.Fail(error, "char before any range");
      font.ranges.back().characters.push_back({v[0], {}});
    } else if (keyword == "piece") {
      if (!FbinReadInts(words, v, 3))
        return lines.Fail(error, "piece takes glyph, x and y");
      // Both levels are tested because back() on an empty vector is undefined, and a new range
      // starts without characters even if the previous one had some.
      if (font.ranges.empty() || font.ranges.back().characters.empty())
        return lines.Fail(error, "piece before any char");
      font.ranges.back().characters.back().pieces.push_back({v[0], v[1], v[2]});
    } else {
      return lines.Fail(error, "unknown keyword " + keyword);
    }
  }
  return true;
}

void AppendFbinInt(std::vector<unsigned char>& out, int32_t value) {
  // Going through unsigned gives negative values their two's complement bytes: -2 becomes fe ff ff
  // ff.
  const uint32_t bits = uint32_t(value);
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void AppendFbinName(std::vector<unsigned char>& out, const std::string& name) {
  // The length counts the terminating zero, so "ab" is written as 3, 0, 0, 0, 'a', 'b', 0.
  AppendFbinInt(out, int32_t(name.size() + 1));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
}

std::vector<unsigned char> BuildFbin(const FbinFont& font) {
  std::vector<unsigned char> out;
  // Each letter takes a full integer, so the magic fills 20 bytes. An empty font comes to 36: the
  // magic, the line advance and three zero counts.
  for (char c : std::string("ZARVO"))
    AppendFbinInt(out, c);
  AppendFbinInt(out, font.lineAdvance);
  AppendFbinInt(out, int32_t(font.pages.size()));
  for (const std::string& page : font.pages)
    AppendFbinName(out, page);
  AppendFbinInt(out, int32_t(font.glyphs.size()));
  for (const FbinGlyph& g : font.glyphs)
    for (int32_t v : {g.page, g.x, g.y, g.w, g.h})
      AppendFbinInt(out, v);
  AppendFbinInt(out, int32_t(font.ranges.size()));
  for (const FbinRange& range : font.ranges) {
    AppendFbinInt(out, range.first);
    AppendFbinInt(out, int32_t(range.characters.size()));
    // Characters carry no code of their own; their place after the range's first code is all the
    // file records.
    for (const FbinCharacter& character : range.characters) {
      AppendFbinInt(out, character.advance);
      AppendFbinInt(out, int32_t(character.pieces.size()));
      for (const FbinPiece& piece : character.pieces)
        for (int32_t v : {piece.glyph, piece.x, piece.y})
          AppendFbinInt(out, v);
    }
  }
  return out;
}

} // namespace vixtools
