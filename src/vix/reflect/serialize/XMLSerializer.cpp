/*
 * Turns objects, properties and values into indented XML text on an output stream. BeginCommand
 * and EndCommand bracket an element or attribute and must nest; the Serialize overloads write the
 * values in between. A start tag stays open, without its '>', until the first content or the end
 * of its element, so that attributes can still join it. Newlines and separating spaces are first
 * noted as pending and go out just before the next bytes, which lets an end command drop the space
 * or lower the indent in time.
 */
#include "vix/reflect/serialize/XMLSerializer.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/math/text.h"
#include "vix/reflect/Command.h"
#include "vix/rtti/Category.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace vix::reflect::serialize {

namespace {

constexpr size_t kPieceSize = 4096;

const char* ClassNameOf(const rtti::Class* clazz) {
  return clazz != nullptr && clazz->Name().IsSet() ? clazz->Name().c_str() : "?";
}

} // namespace

XMLSerializer::XMLSerializer(stream::IOutputStream& stream) : mStream(stream) {}

// Writes the white space owed from earlier calls. The indent follows miLevel as it is now, not as
// it was when the newline was requested.
bool XMLSerializer::FlushPending() {
  bool written = true;
  if (mbNewlinePending) {
    mbNewlinePending = false;
    // One newline and the spaces of 16 levels, 65 bytes. Level 20 needs 1 + 80 = 81: the first
    // write takes 65 and the loop adds the other 16 from past the newline.
    char indent[1 + 4 * 16];
    indent[0] = '\n';
    std::memset(indent + 1, ' ', sizeof(indent) - 1);
    size_t left = 1 + 4 * size_t(miLevel > 0 ? miLevel : 0);
    size_t first = left < sizeof(indent) ? left : sizeof(indent);
    // The write stands before "&& written" so that it is still tried after an earlier one has
    // failed.
    written = mStream.Write(indent, int(first)) && written;
    for (left -= first; left > 0;) {
      size_t piece = left < sizeof(indent) - 1 ? left : sizeof(indent) - 1;
      written = mStream.Write(indent + 1, int(piece)) && written;
      left -= piece;
    }
  }
  if (mbSpacePending) {
    mbSpacePending = false;
    written = mStream.Write(" ", 1) && written;
  }
  return written;
}

bool XMLSerializer::EmitRaw(const char* data, size_t length) {
  bool written = FlushPending();
  // An empty piece still sends out the pending white space.
  if (length == 0)
    return written;
  return mStream.Write(data, int(length)) && written;
}

bool XMLSerializer::Emit(const char* format, ...) {
  char piece[kPieceSize];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(piece, sizeof(piece), format, args);
  va_end(args);
  if (length < 0)
    length = 0;
  // vsnprintf returns the length the whole text would have had, so a longer text is cut to the
  // 4095 bytes the buffer holds. String values go through EmitEscaped, which has no such limit.
  if (size_t(length) >= sizeof(piece))
    length = int(sizeof(piece) - 1);
  return EmitRaw(piece, size_t(length));
}

// Copies unchanged stretches in one write each, with the replacements between them; run marks the
// first byte not yet written. The choice follows the quotes around the text: attribute values
// stand in single quotes and element text in double quotes, so each replaces its own kind and
// leaves the other.
bool XMLSerializer::EmitEscaped(const PieceString& text, bool attribute) {
  bool written = FlushPending();
  const char* run = text.data();
  const char* end = text.data() + text.length();
  for (const char* p = run; p < end; ++p) {
    const char* replacement = nullptr;
    switch (*p) {
    case '&':
      replacement = "&amp;";
      break;
    case '\'':
      replacement = attribute ? "&apos;" : nullptr;
      break;
    case '<':
      replacement = attribute ? nullptr : "&lt;";
      break;
    case '>':
      replacement = attribute ? nullptr : "&gt;";
      break;
    case '"':
      replacement = attribute ? nullptr : "&quot;";
      break;
    default:
      break;
    }
    if (replacement == nullptr)
      continue;
    if (p > run)
      written = mStream.Write(run, int(p - run)) && written;
    written = mStream.Write(replacement, int(std::strlen(replacement))) && written;
    run = p + 1;
  }
  if (end > run)
    written = mStream.Write(run, int(end - run)) && written;
  return written;
}

bool XMLSerializer::InAttribute() const {
  return mpCurrentCommand != nullptr && mpCurrentCommand->Type() == Command::EATTRIBUTE;
}

// An attribute's value belongs inside the start tag, so the tag stays open while an attribute is
// the current command.
void XMLSerializer::CloseStartTag() {
  if (mbStartTagOpen && !InAttribute()) {
    Emit(">");
    mbStartTagOpen = false;
  }
}

// Owes a space to whatever follows, so that 1 and 2 in a row read "1 2" and not "12". A pending
// newline separates them already.
bool XMLSerializer::ValueWritten(bool written) {
  if (!mbNewlinePending)
    mbSpacePending = true;
  return written;
}

bool XMLSerializer::EmitReal(double value) {
  char text[64];
  // The decimal point comes from the locale, and the reader parses in the C locale, where "1,5" is
  // no number. uselocale affects the calling thread alone, and the previous locale must be put
  // back.
  locale_t previous = uselocale(mathtext::CLocale());
  std::snprintf(text, sizeof(text), "%g", value);
  uselocale(previous);
  return EmitRaw(text, std::strlen(text));
}

bool XMLSerializer::Serialize(double value) {
  CloseStartTag();
  return ValueWritten(EmitReal(value));
}

bool XMLSerializer::Serialize(float value) {
  CloseStartTag();
  return ValueWritten(EmitReal(double(value)));
}

bool XMLSerializer::Serialize(long value) {
  CloseStartTag();
  // Narrowed to 32 bits, the range the reader accepts for a long.
  return ValueWritten(Emit("%i", int(value)));
}

bool XMLSerializer::Serialize(int value) {
  CloseStartTag();
  return ValueWritten(Emit("%i", value));
}

bool XMLSerializer::Serialize(short value) {
  CloseStartTag();
  return ValueWritten(Emit("%i", int(value)));
}

bool XMLSerializer::Serialize(char value) {
  CloseStartTag();
  // Written unsigned: a byte of -1 becomes 255, which the reader casts back to the same byte.
  return ValueWritten(Emit("%i", int(static_cast<unsigned char>(value))));
}

bool XMLSerializer::Serialize(bool value) {
  CloseStartTag();
  return ValueWritten(Emit("%s", value ? "true" : "false"));
}

bool XMLSerializer::Serialize(const PieceString& text) {
  CloseStartTag();
  if (InAttribute()) {
    EmitEscaped(text, true);
    return true;
  }
  // Flushes the pending space first, so that it lands before the quote and not inside the text.
  EmitRaw("\"", 1);
  EmitEscaped(text, false);
  EmitRaw("\"", 1);
  ValueWritten(true);
  return true;
}

bool XMLSerializer::SerializeData(const unsigned char*, size_t) {
  CloseStartTag();
  return false;
}

int XMLSerializer::FindObject(const rtti::ICastable* object) const {
  return mObjects.Find(object);
}

// Gives a new object its id, written as an attribute, so the object's start tag must still be
// open. A reference back to the object from its own content then finds the id and does not write
// the object again.
bool XMLSerializer::ReferenceObject(const rtti::ICastable* object) {
  VIX_ASSERT(FindObject(object) == -1);
  int id = mObjects.Add(object);
  Command attribute(Command::EATTRIBUTE, "id");
  BeginCommand(attribute);
  Serialize(id);
  EndCommand(attribute);
  return true;
}

bool XMLSerializer::Serialize(const rtti::ICastable* reference) {
  CloseStartTag();
  // No stored object has the id -1: it is what FindObject returns for an unknown one.
  if (reference == nullptr)
    return Emit("<backreference id='-1'/>");
  int id = FindObject(reference);
  if (id >= 0)
    return Emit("<backreference id='%d'/>", id);
  // The category is the class of the object's class object.
  const rtti::Class* clazz = reference->GetClass();
  const rtti::Class* category_class = clazz != nullptr ? clazz->GetClass() : nullptr;
  // Guards the static_cast below, which holds only for a class object whose own class descends
  // from Category.
  if (category_class == nullptr ||
      !category_class->GetClass()->IsSubclassOf(rtti::Category::GetClassStatic())) {
    vixprintf("ERROR: XMLSerializer:: no category writes references to class<%s>\n",
              ClassNameOf(clazz));
    return false;
  }
  const rtti::Category* category = static_cast<const rtti::Category*>(category_class);
  NewLine();
  Emit("<reference category='");
  bool written = EmitRaw(category->Name().c_str(), std::strlen(category->Name().c_str()));
  written = Emit("'>") && written;
  ++miLevel;
  NewLine();
  // Whatever the category returns, the level is restored and the end tag written, so that later
  // output stays nested; the failure shows in the result.
  bool content = category->SerializeReference(*this, reference);
  --miLevel;
  NewLine();
  bool closed = Emit("</reference>");
  NewLine();
  return written && content && closed;
}

bool XMLSerializer::BeginCommand(Command& command) {
  bool written = true;
  switch (command.Type()) {
  case Command::EOBJECT: {
    CloseStartTag();
    NewLine();
    PieceString name = command.Name();
    written = Emit("<object type='%.*s'", int(name.length()), name.data());
    ++miLevel;
    mbStartTagOpen = true;
    break;
  }
  case Command::EATTRIBUTE:
    // Outside an open start tag there is no place for an attribute: nothing
    // is written for it, not even its closing quote.
    if (mbStartTagOpen)
      written = Emit(" %s='", command.Name().c_str());
    else
      written = false;
    if (!written)
      mpRefusedAttribute = &command;
    break;
  case Command::EPROPERTY:
    CloseStartTag();
    NewLine();
    written = Emit("<property name='%s'", command.Name().c_str());
    ++miLevel;
    mbStartTagOpen = true;
    break;
  case Command::EITEM:
    CloseStartTag();
    NewLine();
    written = Emit("<item");
    ++miLevel;
    mbStartTagOpen = true;
    break;
  }
  // Linked in even when refused, so EndCommand must follow in either case. The command is kept by
  // pointer and must live until then.
  command.SetPreviousCommand(mpCurrentCommand);
  mpCurrentCommand = &command;
  return written;
}

bool XMLSerializer::EndCommand(Command& command) {
  if (&command != mpCurrentCommand) {
    char reason[256];
    std::snprintf(reason, sizeof(reason), "Mismatched Serializer commands! expected: %s got: %s\n",
                  mpCurrentCommand != nullptr ? mpCurrentCommand->Name().c_str() : "<no command>",
                  command.Name().c_str());
    VIX_ASSERT_MSG(false, reason);
  }
  mpCurrentCommand = command.PreviousCommand();
  bool written = true;
  switch (command.Type()) {
  case Command::EOBJECT:
    CloseStartTag();
    --miLevel;
    NewLine();
    written = Emit("</object>");
    NewLine();
    break;
  case Command::EATTRIBUTE:
    // Drops the space owed after the value, giving id='3' and not id='3 '.
    mbSpacePending = false;
    if (&command == mpRefusedAttribute)
      mpRefusedAttribute = nullptr;
    else
      written = Emit("'");
    break;
  case Command::EPROPERTY:
  case Command::EITEM:
    // No newline is requested before the end tag, so a plain value shares one line with its tags.
    // After a nested object a newline is already pending and takes the lowered indent.
    CloseStartTag();
    --miLevel;
    mbSpacePending = false;
    written = Emit(command.Type() == Command::EPROPERTY ? "</property>" : "</item>");
    NewLine();
    break;
  }
  return written;
}

} // namespace vix::reflect::serialize
