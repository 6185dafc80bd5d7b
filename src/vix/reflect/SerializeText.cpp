// Bidirectional transfers of the text-like value types.
#include "vix/file/path.h"
#include "vix/kernel/fixed_string.h"
#include "vix/reflect/Serialize.h"
#include "vix/stream/resizable_string.h"

#include <cstring>

namespace vix::reflect {
namespace {

// A failed write is recorded on bidi by Check, so nothing is returned to the caller.
void WriteText(const PieceString& text, BidirectionalSerializer& bidi) {
  bidi.Check(bidi.Serializer()->Serialize(text));
}

// Reads a text of any length; false (and the serializer failed) when the
// reader has none.
bool ReadText(ResizableString& result, BidirectionalSerializer& bidi) {
  if (bidi.Deserializer()->Deserialize(result))
    return true;
  bidi.Fail();
  return false;
}

// Reads at most 2048 characters of a text and interns them.
bool ReadPooled(PoolString* out, BidirectionalSerializer& bidi) {
  InlineString<2048> text;
  // The reader fills text through this view, which is why text itself is interned below.
  WritableString writer = text;
  if (!bidi.Deserializer()->Deserialize(writer)) {
    bidi.Fail();
    return false;
  }
  *out = AddPooledString(text);
  return true;
}

// A tag read from data must fit the tag: a longer text is a data error.
template <typename Tag, size_t kLength>
void ReadTag(Tag* out, BidirectionalSerializer& bidi) {
  ResizableString result;
  if (!ReadText(result, bidi))
    return;
  // A Char4 takes up to 4 characters and a Char8 up to 8: abcd passes for a Char4, while abcde is
  // reported and leaves the tag unchanged.
  if (result.length() > kLength) {
    bidi.Deserializer()->Error("the tag text <%s> has %zu characters, more than the %zu a tag holds",
                               result.c_str(), result.length(), kLength);
    bidi.Fail();
    return;
  }
  *out = Tag(result.c_str());
}

} // namespace

template <>
void Serialize<std::string>(const std::string* in, std::string* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    WriteText(PieceString(in->c_str()), bidi);
    return;
  }
  // Read into a separate string so that a failed read leaves *out as it was.
  ResizableString result;
  if (ReadText(result, bidi))
    out->assign(result.c_str(), result.length());
}

template <>
void Serialize<PoolString>(const PoolString* in, PoolString* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing())
    WriteText(*in, bidi);
  else
    ReadPooled(out, bidi);
}

template <>
void Serialize<ConstString>(const ConstString* in, ConstString* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    WriteText(*in, bidi);
    return;
  }
  // Interned through a PoolString first, so a ConstString shares ReadPooled's limit of 2048
  // characters and is assigned only after a good read.
  PoolString pooled;
  if (ReadPooled(&pooled, bidi))
    *out = ConstString(pooled);
}

template <>
void Serialize<file::Path>(const file::Path* in, file::Path* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    WriteText(PieceString(in->c_str(), in->length()), bidi);
    return;
  }
  ResizableString result;
  if (!ReadText(result, bidi))
    return;
  // Checked before SetText, so that a path too long to fit is reported and *out keeps its old
  // path.
  if (!file::Path::Fits(result.c_str())) {
    bidi.Deserializer()->Error("a path of %zu characters does not fit a path", result.length());
    bidi.Fail();
    return;
  }
  out->SetText(result.c_str());
}

template <> void Serialize<Char4>(const Char4* in, Char4* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    // Four tag bytes plus a terminating zero. A tag with trailing zero bytes is written shorter:
    // the bytes a, b, 0, 0 give the text ab.
    char text[5] = {};
    std::memcpy(text, &in->mValue, 4);
    WriteText(PieceString(text), bidi);
    return;
  }
  ReadTag<Char4, 4>(out, bidi);
}

template <> void Serialize<Char8>(const Char8* in, Char8* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    WriteText(PieceString(in->c_str()), bidi);
    return;
  }
  ReadTag<Char8, 8>(out, bidi);
}

} // namespace vix::reflect
