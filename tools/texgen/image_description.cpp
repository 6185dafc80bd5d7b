/*
 * Turns the text of a description into image records, checking every value before it reaches the
 * drawing code. ParseImageDescription walks the lines, handles the keywords that shape an image or
 * a region itself or through ParseImageLine and ParseStrip, and hands every other keyword to
 * ParseLayer. Those functions pull words off one shared stream per line through the small Read
 * helpers, so the order of the calls is the order of the words. The first bad line ends the whole
 * run with false and a message. The only state carried between lines is the image list and the
 * index of the open region.
 */
#include "image_description.h"

#include "description_lines.h"
#include "vix/asset/AssetNameCheck.h"

#include <cmath>
#include <map>

namespace vixtools {
namespace {

// A number word: finite and inside the coordinate bound.
bool ReadNumber(std::istringstream& words, float& out) {
  std::string word;
  return (words >> word) && ParseFloat(word, out) && std::isfinite(out) && std::fabs(out) <= kMaxCoordinate;
}

// Stops at the first bad word, with the numbers before it already stored in out. A caller that
// gets false must therefore drop the record it was filling.
bool ReadNumbers(std::istringstream& words, float* out, int count) {
  for (int i = 0; i < count; ++i)
    if (!ReadNumber(words, out[i]))
      return false;
  return true;
}

// Accepts 7 or 9 characters only. All digits are checked before std::stoul runs, since it throws
// on a word it cannot convert and stops quietly at a bad second digit.
bool ParseColour(const std::string& word, Rgba& out) {
  if ((word.size() != 7 && word.size() != 9) || word[0] != '#' ||
      word.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    return false;
  // Alpha starts at 1 so that the short form is opaque. The digit pairs start at 1, 3, 5 and 7,
  // and i / 2 maps them to parts 0 to 3: "#ff800040" gives 1, 128/255, 0 and 64/255.
  float parts[4] = {0, 0, 0, 1};
  for (size_t i = 1; i < word.size(); i += 2)
    parts[i / 2] = float(std::stoul(word.substr(i, 2), nullptr, 16)) / 255.0f;
  out = {parts[0], parts[1], parts[2], parts[3]};
  return true;
}

bool ReadColour(std::istringstream& words, Rgba& out) {
  std::string word;
  return (words >> word) && ParseColour(word, out);
}

// Takes a word off the stream, so it must be the last read of a line. It also returns true on a
// stream that has already failed, which is why callers chain it with && after successful reads.
bool AtEnd(std::istringstream& words) {
  std::string rest;
  return !(words >> rest);
}

// UTF-8 into characters; false on a malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    // The lead byte tells how many bytes follow and supplies the top bits of the character.
    int extra = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below indexes the
    // following bytes.
    if (i + size_t(extra) >= text.size())
      return false;
    for (int k = 1; k <= extra; ++k) {
      const uint8_t next = uint8_t(text[i + size_t(k)]);
      if ((next & 0xC0) != 0x80)
        return false;
      // Each following byte adds six bits: C3 A9 starts with code 3, then (3 << 6) | 0x29 gives
      // E9.
      code = (code << 6) | (next & 0x3F);
    }
    // The least value that needs each sequence length, indexed by the count of extra bytes. Longer
    // spellings are refused (C0 80 would decode to 0, below 0x80), as are surrogates and values
    // above 10FFFF.
    static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    out.push_back(code);
    i += size_t(extra) + 1;
  }
  return true;
}

// An optional border: nothing, or a width above 0 and a colour.
bool ReadBorder(std::istringstream& words, Layer& layer) {
  std::string word;
  if (!(words >> word))
    return true;
  // The width is parsed from the word already taken, because ReadNumber would fetch the next one.
  // That is why the finite and upper bound tests are repeated here.
  return ParseFloat(word, layer.border) && std::isfinite(layer.border) && layer.border > 0 &&
         layer.border <= kMaxCoordinate && ReadColour(words, layer.colour2) && AtEnd(words);
}

// Unlike the border, the fill is mandatory, so a missing word is an error. "none" becomes a colour
// with alpha 0, which draws nothing once premultiplied.
bool ReadFillOrNone(std::istringstream& words, Rgba& out) {
  std::string word;
  if (!(words >> word))
    return false;
  if (word == "none") {
    out = Rgba{};
    return true;
  }
  return ParseColour(word, out);
}

// The layer kinds: the line's usage, and how to read the rest of the line.
bool ParseText(std::istringstream& words, Layer& layer, const DescriptionLines& lines, std::string& error) {
  const char* usage = "text takes x, y, a face, a size of 1 to 512, left|centre|right, a colour and the text";
  std::string face, align;
  float size = 0;
  // The size is read as a float and must equal its own floor, so 12 and 12.0 pass and 12.5 does
  // not; the cast to int further down then loses nothing.
  if (!ReadNumbers(words, layer.v, 2) || !(words >> face) || !ReadNumber(words, size) || !(words >> align) ||
      !ReadColour(words, layer.colour) || size < 1 || size > float(kMaxTextSize) || size != std::floor(size))
    return lines.Fail(error, usage);
  if (align == "left")
    layer.align = TextAlign::kLeft;
  else if (align == "centre")
    layer.align = TextAlign::kCentre;
  else if (align == "right")
    layer.align = TextAlign::kRight;
  else
    return lines.Fail(error, usage);
  // The face is later joined to the face folder to form a path, so it is checked before the layer
  // can be drawn.
  if (!vix::asset::CheckAssetName(vix::PieceString(face.c_str()), "face"))
    return lines.Fail(error, "the face " + face + " is refused: a \"..\" segment or an absolute path");
  std::string text;
  // Takes the rest of the line as it stands, inner and trailing spaces included. Only the blanks
  // after the colour are cut, and a final carriage return, which a file with CRLF line ends leaves
  // behind, is dropped so that it is not drawn as a character.
  std::getline(words, text);
  const size_t first = text.find_first_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first);
  if (!text.empty() && text.back() == '\r')
    text.pop_back();
  if (text.empty())
    return lines.Fail(error, "text has no text");
  if (!DecodeUtf8(text, layer.text))
    return lines.Fail(error, "the text is not UTF-8");
  layer.face = face;
  layer.size = int(size);
  return true;
}

bool ParseLayer(const std::string& keyword, std::istringstream& words, Layer& layer,
                const DescriptionLines& lines, std::string& error) {
  // A new kind needs an entry here, a case in the switch below and a case in LayerSampler::Sample.
  static const std::map<std::string, LayerKind> kKinds = {
      {"fill", LayerKind::kFill},     {"gradient", LayerKind::kGradient}, {"rect", LayerKind::kRect},
      {"box", LayerKind::kBox},       {"disc", LayerKind::kDisc},         {"ring", LayerKind::kRing},
      {"pie", LayerKind::kPie},       {"checker", LayerKind::kChecker},   {"noise", LayerKind::kNoise},
      {"line", LayerKind::kLine},     {"text", LayerKind::kText}};
  const auto kind = kKinds.find(keyword);
  if (kind == kKinds.end())
    return lines.Fail(error, "unknown keyword '" + keyword + "'");
  layer.kind = kind->second;
  float* v = layer.v;
  bool ok = false;
  // Each case sets its usage before reading, so whichever test fails, the message at the end fits
  // the keyword.
  const char* usage = "";
  switch (layer.kind) {
  case LayerKind::kFill:
    usage = "fill takes a colour";
    ok = ReadColour(words, layer.colour) && AtEnd(words);
    break;
  case LayerKind::kGradient:
    usage = "gradient takes x0, y0, x1, y1 (two different points) and two colours";
    // Equal end points are refused because the sampler divides by their squared distance.
    ok = ReadNumbers(words, v, 4) && ReadColour(words, layer.colour) && ReadColour(words, layer.colour2) &&
         AtEnd(words) && (v[0] != v[2] || v[1] != v[3]);
    break;
  case LayerKind::kRect:
    usage = "rect takes x, y, a width and a height (not negative), a colour or none, and perhaps a border "
            "width and colour";
    // A width or height of 0 is accepted and covers no point.
    ok = ReadNumbers(words, v, 4) && v[2] >= 0 && v[3] >= 0 && ReadFillOrNone(words, layer.colour) &&
         ReadBorder(words, layer);
    break;
  case LayerKind::kBox:
    usage = "box takes x, y, a width and a height, a corner radius (not negative), a colour or none, and "
            "perhaps a border width and colour";
    ok = ReadNumbers(words, v, 5) && v[2] >= 0 && v[3] >= 0 && v[4] >= 0 &&
         ReadFillOrNone(words, layer.colour) && ReadBorder(words, layer);
    break;
  case LayerKind::kDisc:
    usage = "disc takes a centre, a radius (not negative) and a colour";
    ok = ReadNumbers(words, v, 3) && v[2] >= 0 && ReadColour(words, layer.colour) && AtEnd(words);
    break;
  case LayerKind::kRing:
    usage = "ring takes a centre, an outer and an inner radius (0 <= inner <= outer) and a colour";
    // The inner radius is tested against 0 and against the outer one, so the outer radius needs no
    // test of its own.
    ok = ReadNumbers(words, v, 4) && v[3] >= 0 && v[3] <= v[2] && ReadColour(words, layer.colour) &&
         AtEnd(words);
    break;
  case LayerKind::kPie:
    usage = "pie takes a centre, a radius, a start and an end angle (end above start, at most 360 apart) "
            "and a colour";
    // Only the difference of the angles is limited to 360, so a wedge across the top can be
    // written as 350 to 370 or as -10 to 10.
    ok = ReadNumbers(words, v, 5) && v[2] >= 0 && v[4] > v[3] && v[4] - v[3] <= 360 &&
         ReadColour(words, layer.colour) && AtEnd(words);
    break;
  case LayerKind::kChecker:
    usage = "checker takes a cell size of at least 1 and two colours";
    // A cell of at least 1 keeps the sampler's division sound; for noise the same bound limits the
    // corner grid to about one value per pixel.
    ok = ReadNumber(words, v[0]) && v[0] >= 1 && ReadColour(words, layer.colour) &&
         ReadColour(words, layer.colour2) && AtEnd(words);
    break;
  case LayerKind::kNoise: {
    usage = "noise takes a cell size of at least 1, a seed (0 to 2147483647) and two colours";
    std::string word;
    int32_t seed = -1;
    ok = ReadNumber(words, v[0]) && v[0] >= 1 && (words >> word) && ParseInt(word, seed) && seed >= 0 &&
         ReadColour(words, layer.colour) && ReadColour(words, layer.colour2) && AtEnd(words);
    // Runs even when the reads failed. Whatever value results then is never used, because ok is
    // false and the caller drops the layer.
    layer.seed = uint32_t(seed);
    break;
  }
  case LayerKind::kLine:
    usage = "line takes two points, a width above 0 and a colour";
    // The two points may coincide, unlike those of a gradient: the sampler then draws a round dot.
    ok = ReadNumbers(words, v, 5) && v[4] > 0 && ReadColour(words, layer.colour) && AtEnd(words);
    break;
  case LayerKind::kText: return ParseText(words, layer, lines, error);
  }
  return ok || lines.Fail(error, usage);
}

bool ParseImageLine(std::istringstream& words, std::vector<ImageDescription>& images,
                    const DescriptionLines& lines, int lineNumber, std::string& error) {
  ImageDescription image;
  std::string name;
  int32_t size[2] = {0, 0};
  std::string word;
  bool ok = static_cast<bool>(words >> name);
  // After the first failure ok short-circuits the rest, so the second size is not read from a
  // broken line.
  for (int32_t& value : size)
    ok = ok && (words >> word) && ParseInt(word, value) && value >= 1 && value <= kMaxCanvas;
  if (!ok || !AtEnd(words))
    return lines.Fail(error, "image takes a name, a width and a height of 1 to 4096 pixels");
  // The name becomes part of the output path, with ".tga" added, so it is checked like a face.
  if (!vix::asset::CheckAssetName(vix::PieceString(name.c_str()), "image"))
    return lines.Fail(error, "the image name " + name + " is refused: a \"..\" segment or an absolute path");
  // Two images of one name would be written to the same file, the later over the earlier.
  for (const ImageDescription& other : images)
    if (other.name == name)
      return lines.Fail(error, "the image " + name + " is given twice (line " + std::to_string(other.line) + ")");
  image.name = name;
  image.line = lineNumber;
  image.width = size[0];
  image.height = size[1];
  images.push_back(image);
  return true;
}

bool ParseStrip(std::istringstream& words, ImageDescription& image, const DescriptionLines& lines,
                std::string& error) {
  std::string word;
  int32_t frames = 0;
  float steps[3];
  if (!(words >> word) || !ParseInt(word, frames) || frames < 1 || frames > kMaxFrames ||
      !ReadNumbers(words, steps, 3) || !AtEnd(words))
    return lines.Fail(error, "strip takes 1 to 64 frames, an angle and an offset per frame");
  // The limit is on the whole strip, not on a frame: 64 frames of 64 pixels make exactly 4096 and
  // pass, while 64 frames of 65 make 4160 and fail.
  if (int64_t(frames) * image.width > kMaxCanvas)
    return lines.Fail(error, "the strip is wider than 4096 pixels");
  image.frames = frames;
  image.angleStep = steps[0];
  image.dxStep = steps[1];
  image.dyStep = steps[2];
  return true;
}

} // namespace

// Appends to images without clearing it, so the list should arrive empty: older entries would
// count as earlier images. After a failure it may hold the images read so far, which the caller
// should not use.
bool ParseImageDescription(std::istream& in, std::vector<ImageDescription>& images, std::string& error) {
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  // Index of the open region in the current image, or -1 outside one. An index stays valid when
  // the vector of regions grows, where a pointer would not.
  int region = -1;
  while (lines.Next(keyword, words)) {
    const int lineNumber = lines.Number();
    if (keyword == "image") {
      if (region >= 0)
        return lines.Fail(error, "the region has no end");
      if (!ParseImageLine(words, images, lines, lineNumber, error))
        return false;
      continue;
    }
    if (images.empty())
      return lines.Fail(error, "'" + keyword + "' before the first image");
    // Fetched anew for each line, because adding an image can move the stored ones and leave an
    // older reference dangling.
    ImageDescription& image = images.back();
    if (keyword == "strip") {
      if (!image.layers.empty() || !image.regions.empty() || image.frames != 1)
        return lines.Fail(error, "strip comes once, right after image");
      if (!ParseStrip(words, image, lines, error))
        return false;
    } else if (keyword == "turn") {
      float angle = 0;
      // The turned flag, not the angle, records that the line was read, so "turn 0" also counts as
      // the one allowed.
      if (image.turned || !image.layers.empty() || !image.regions.empty())
        return lines.Fail(error, "turn comes once, before the first layer");
      if (!ReadNumbers(words, &angle, 1) || !AtEnd(words))
        return lines.Fail(error, "turn takes an angle");
      image.turn = angle;
      image.turned = true;
    } else if (keyword == "region") {
      Region r;
      float v[4];
      if (region >= 0)
        return lines.Fail(error, "regions do not nest");
      // The strict order of the edges rules out empty or mirrored regions, though a thin one can
      // still round to no pixels when drawn.
      if (!ReadNumbers(words, v, 4) || !AtEnd(words) || v[0] < 0 || v[1] < 0 || v[2] > 1 || v[3] > 1 ||
          v[0] >= v[2] || v[1] >= v[3])
        return lines.Fail(error, "region takes u0, v0, u1, v1 with 0 <= u0 < u1 <= 1 and 0 <= v0 < v1 <= 1");
      r = {v[0], v[1], v[2], v[3]};
      image.regions.push_back(r);
      region = int(image.regions.size()) - 1;
    } else if (keyword == "end") {
      if (region < 0 || !AtEnd(words))
        return lines.Fail(error, "end without a region");
      region = -1;
    } else {
      Layer layer;
      // Kept because a face that does not open is found only while drawing, long after this line
      // was read.
      layer.line = lineNumber;
      layer.region = region;
      if (!ParseLayer(keyword, words, layer, lines, error))
        return false;
      image.layers.push_back(std::move(layer));
    }
  }
  // A region still open at the end of the input is caught here; one followed by another image is
  // caught in the loop.
  if (region >= 0) {
    error = "the last region has no end";
    return false;
  }
  if (images.empty()) {
    error = "no image described";
    return false;
  }
  return true;
}

} // namespace vixtools
