/*
 * Writes and reads reflected data as a compact stream of fixed-width values, one-byte tags and
 * table indices. Commands become a begin tag, a name except for items, their content and an end
 * tag. Strings and objects are entered in tables on both sides in the order they first appear, so
 * a repeat is stored as an index; the two sides must therefore make matching calls in the same
 * order. The content of a reference is delegated to a Category, which the reader finds by its
 * stored name.
 */
#include "vix/reflect/serialize/BinarySerializer.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/Command.h"
#include "vix/rtti/Category.h"

#include <cstdint>

namespace vix::reflect::serialize {

namespace binary {

// Types not listed, which include EITEM, get the item tag; EndTag must pair the same way, since
// the reader checks a command's end with it.
char BeginTag(int type) {
  switch (type) {
  case Command::EOBJECT:
    return kObjectBegin;
  case Command::EATTRIBUTE:
    return kAttributeBegin;
  case Command::EPROPERTY:
    return kPropertyBegin;
  default:
    return kItemBegin;
  }
}

char EndTag(int type) {
  switch (type) {
  case Command::EOBJECT:
    return kObjectEnd;
  case Command::EATTRIBUTE:
    return kAttributeEnd;
  case Command::EPROPERTY:
    return kPropertyEnd;
  default:
    return kItemEnd;
  }
}

} // namespace binary

namespace {

const char* CurrentName(const Command* current) {
  return current != nullptr ? current->Name().c_str() : "<no command>";
}

} // namespace

BinarySerializer::BinarySerializer(stream::IOutputStream& stream)
    : mStream(stream), mObjects(), mStrings(nullptr) {}

bool BinarySerializer::Write(const void* data, size_t size) {
  if (size == 0)
    return true;
  return mStream.Write(data, static_cast<int>(size));
}

// The first use of a text writes the complement of its length and then its bytes; a repeat writes
// its table index. With an empty table, abc is stored as -4 plus three bytes, and abc again as 0.
// The complement keeps even an empty text (-1) apart from index 0.
bool BinarySerializer::Serialize(const PieceString& text) {
  int index = mStrings.FindIndex(text);
  if (index >= 0)
    return WriteValue<int32_t>(index);
  int32_t entry = ~static_cast<int32_t>(text.length());
  bool written = WriteValue(entry);
  // The write stands first in the expression so that it runs even after the entry failed; the text
  // then enters the table in any case.
  written = Write(text.data(), text.length()) && written;
  mStrings.AddAndIndex(text);
  return written;
}

bool BinarySerializer::Serialize(const rtti::ICastable* reference) {
  if (reference == nullptr)
    return WriteValue(binary::kNullReference);
  // An object already in the table is written as its index only. This also ends cycles, provided
  // the object was entered by ReferenceObject before its content is written.
  int index = FindObject(reference);
  if (index >= 0)
    return WriteValue(binary::kBackReference) && WriteValue<int32_t>(index);
  // The category is the class of the object's class object.
  const rtti::Class* clazz = reference->GetClass();
  // category_class is used as a Category, so its own class has to derive from Category; that check
  // is what makes the static_cast below valid.
  const rtti::Class* category_class = clazz != nullptr ? clazz->GetClass() : nullptr;
  if (category_class == nullptr ||
      !category_class->GetClass()->IsSubclassOf(rtti::Category::GetClassStatic())) {
    vixprintf("ERROR: BinarySerializer:: no category writes references to class<%s>\n",
              clazz != nullptr && clazz->Name().IsSet() ? clazz->Name().c_str() : "?");
    return false;
  }
  const rtti::Category* category = static_cast<const rtti::Category*>(category_class);
  bool written = WriteValue(binary::kReference);
  written = Serialize(PieceString(category->Name())) && written;
  bool content = category->SerializeReference(*this, reference);
  // The end tag follows even when the content failed, and both results count.
  written = WriteValue(binary::kReferenceEnd) && written;
  return written && content;
}

bool BinarySerializer::Serialize(double value) { return WriteValue(value); }
bool BinarySerializer::Serialize(float value) { return WriteValue(value); }
// A long is stored in 32 bits whatever its size in memory, and the reader widens it again.
bool BinarySerializer::Serialize(long value) { return WriteValue(static_cast<int32_t>(value)); }
bool BinarySerializer::Serialize(int value) { return WriteValue<int32_t>(value); }
bool BinarySerializer::Serialize(short value) { return WriteValue<int16_t>(value); }
bool BinarySerializer::Serialize(char value) { return WriteValue(value); }
bool BinarySerializer::Serialize(bool value) { return WriteValue<uint8_t>(value ? 1 : 0); }

bool BinarySerializer::SerializeData(const unsigned char* data, size_t size) {
  return Write(data, size);
}

int BinarySerializer::FindObject(const rtti::ICastable* object) const {
  return mObjects.Find(object);
}

// An object's position in the table is its index in later back references, so entering it twice is
// ruled out by the assertion.
bool BinarySerializer::ReferenceObject(const rtti::ICastable* object) {
  VIX_ASSERT(FindObject(object) == -1);
  mObjects.Add(object);
  return true;
}

bool BinarySerializer::BeginCommand(Command& command) {
  bool written = WriteValue(binary::BeginTag(command.Type()));
  // Items have no name, and the reader skips the name for them too.
  if (command.Type() != Command::EITEM)
    written = Serialize(PieceString(command.Name())) && written;
  command.SetPreviousCommand(mpCurrentCommand);
  mpCurrentCommand = &command;
  return written;
}

// A mismatch is only reported: the end tag is written either way and the current command stays as
// it was.
bool BinarySerializer::EndCommand(Command& command) {
  if (&command == mpCurrentCommand)
    mpCurrentCommand = command.PreviousCommand();
  else
    vixprintf("Mismatched Serializer commands! expected: %s got: %s\n",
              CurrentName(mpCurrentCommand), command.Name().c_str());
  return WriteValue(binary::EndTag(command.Type()));
}

BinaryDeserializer::BinaryDeserializer(stream::IInputStream& stream)
    : mInput(stream), mObjects(), mStrings(nullptr) {}

bool BinaryDeserializer::Read(void* data, size_t size) {
  if (size == 0)
    return true;
  // A short read counts as failure, though the bytes it got are already consumed.
  return mInput.Read(data, static_cast<int>(size)) == static_cast<int>(size);
}

// Peeks before skipping, so a tag that does not match stays in the stream and callers can try one
// tag after another.
bool BinaryDeserializer::MatchTag(char tag) {
  char next = 0;
  if (mInput.Peek(&next, 1) != 1 || next != tag)
    return false;
  mInput.Skip(1);
  return true;
}

bool BinaryDeserializer::ReadString(PieceString& text) {
  int32_t entry = 0;
  if (!ReadValue(entry)) {
    vixprintf("ERROR: BinaryDeserializer:: the stream ends inside a string entry\n");
    return false;
  }
  if (entry >= 0) {
    if (entry >= mStrings.Size()) {
      vixprintf("ERROR: BinaryDeserializer:: string index %d outside the table of %d\n", entry,
                mStrings.Size());
      return false;
    }
    text = mStrings.GetByIndex(entry);
    return true;
  }
  // A new string: read it in pieces, so that a length the stream cannot back
  // fails on the short read instead of allocating it up front.
  size_t length = static_cast<size_t>(~entry);
  // Complementing again recovers the length: an entry of -4 means 3 characters.
  ResizableString characters;
  char chunk[256];
  for (size_t left = length; left > 0;) {
    size_t piece = left < sizeof(chunk) ? left : sizeof(chunk);
    if (!Read(chunk, piece)) {
      vixprintf("ERROR: BinaryDeserializer:: string of %zu characters cut short\n", length);
      return false;
    }
    characters.Append(PieceString(chunk, piece));
    left -= piece;
  }
  int index = mStrings.AddAndIndex(characters.Piece());
  // Taken from the table, because the local characters end with this call.
  text = mStrings.GetByIndex(index);
  return true;
}

bool BinaryDeserializer::Deserialize(ResizableString& text) {
  PieceString piece;
  if (!ReadString(piece))
    return false;
  text.Assign(piece);
  return true;
}

bool BinaryDeserializer::Deserialize(WritableString& text) {
  PieceString piece;
  if (!ReadString(piece))
    return false;
  // A text that does not fit is refused rather than cut.
  if (piece.length() > text.capacity()) {
    Error("BinaryDeserializer:: a text of %zu bytes, longer than the %zu this value holds",
          piece.length(), size_t(text.capacity()));
    return false;
  }
  text = piece;
  return true;
}

bool BinaryDeserializer::Deserialize(rtti::ICastable*& reference) {
  // Resets the property's record first, so that a null or failed read leaves nothing from an
  // earlier reference.
  CurrentProperty().Remember(-1, PropertyFrame::kNone);
  if (MatchTag(binary::kNullReference)) {
    reference = nullptr;
    return true;
  }
  if (MatchTag(binary::kBackReference)) {
    int32_t index = 0;
    if (!ReadValue(index)) {
      vixprintf("ERROR: BinaryDeserializer:: the stream ends inside a back reference\n");
      return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= mObjects.size()) {
      vixprintf("ERROR: BinaryDeserializer:: back reference %d outside the object table of %zu\n",
                index, mObjects.size());
      return false;
    }
    if (mObjects[static_cast<size_t>(index)] == nullptr) {
      vixprintf("ERROR: BinaryDeserializer:: back reference %d to an object that was rejected\n",
                index);
      return false;
    }
    ObjectTable<rtti::ICastable*>::Refusal refusal;
    // The table may refuse an object for this property; the reason decides the wording, and
    // reference is left unassigned.
    if (!mObjects.Named(static_cast<size_t>(index), CurrentProperty(), refusal)) {
      RefuseBackReference(refusal == ObjectTable<rtti::ICastable*>::kHeldAlready);
      return false;
    }
    reference = mObjects[static_cast<size_t>(index)];
    return true;
  }
  if (MatchTag(binary::kReference)) {
    PieceString name;
    if (!ReadString(name))
      return false;
    const rtti::Class* clazz = rtti::Class::FindClass(name);
    if (clazz == nullptr || !clazz->GetClass()->IsSubclassOf(rtti::Category::GetClassStatic())) {
      vixprintf("ERROR: BinaryDeserializer:: <%.*s> is not a reference category\n",
                static_cast<int>(name.length()), name.data());
      return false;
    }
    const rtti::Category* category = static_cast<const rtti::Category*>(clazz);
    // The result is entered for the property only on success, but the end tag is consumed in both
    // cases when it is next in the stream.
    bool content = category->DeserializeReference(*this, reference);
    if (content)
      mObjects.Made(reference, CurrentProperty());
    bool ended = MatchTag(binary::kReferenceEnd);
    return content && ended;
  }
  vixprintf("BinaryDeserializer:: expected R, B, or N\n");
  return false;
}

bool BinaryDeserializer::Deserialize(double& value) { return ReadValue(value); }
bool BinaryDeserializer::Deserialize(float& value) { return ReadValue(value); }

bool BinaryDeserializer::Deserialize(long& value) {
  // Read at the stored width, not at the size of long, and assigned only when complete.
  int32_t stored = 0;
  if (!ReadValue(stored))
    return false;
  value = stored;
  return true;
}

bool BinaryDeserializer::Deserialize(int& value) {
  int32_t stored = 0;
  if (!ReadValue(stored))
    return false;
  value = stored;
  return true;
}

bool BinaryDeserializer::Deserialize(short& value) {
  int16_t stored = 0;
  if (!ReadValue(stored))
    return false;
  value = stored;
  return true;
}

bool BinaryDeserializer::Deserialize(char& value) { return ReadValue(value); }

bool BinaryDeserializer::Deserialize(bool& value) {
  uint8_t stored = 0;
  if (!ReadValue(stored))
    return false;
  value = stored != 0;
  return true;
}

bool BinaryDeserializer::DeserializeData(unsigned char* data, size_t size) {
  return Read(data, size);
}

int BinaryDeserializer::FindObject(const rtti::ICastable* object) const {
  return mObjects.Find(object);
}

bool BinaryDeserializer::ReferenceObject(rtti::ICastable* object) {
  // Data can name an embedded object's property twice: the second read of
  // the same object fails instead of entering it again.
  if (FindObject(object) != -1) {
    vixprintf("ERROR: BinaryDeserializer: an object read twice (FindObject(object) == -1)\n");
    return false;
  }
  mObjects.Add(object);
  return true;
}

bool BinaryDeserializer::Discard(rtti::ICastable* object) {
  return mObjects.Discard(object, CurrentProperty());
}

bool BinaryDeserializer::BeginCommand(Command& command) {
  static const Command::EType kOrder[] = {Command::EOBJECT, Command::EPROPERTY,
                                          Command::EATTRIBUTE, Command::EITEM};
  for (Command::EType type : kOrder) {
    if (!MatchTag(binary::BeginTag(type)))
      continue;
    PieceString name;
    // A begin tag whose name can't be read has already been consumed, so this false differs from
    // the one after the loop, where no tag matched and the stream has not moved.
    if (type != Command::EITEM && !ReadString(name))
      return false;
    command.SetType(type);
    command.SetName(name);
    command.SetPreviousCommand(mpCurrentCommand);
    mpCurrentCommand = &command;
    return true;
  }
  return false;
}

bool BinaryDeserializer::EndCommand(Command& command) {
  // A mismatch returns before anything is popped or consumed.
  if (&command != mpCurrentCommand) {
    vixprintf("Mismatched Serializer commands! expected: %s got: %s\n",
              CurrentName(mpCurrentCommand), command.Name().c_str());
    return false;
  }
  // Popped before the end tag is checked, so the chain no longer points at command even when the
  // tag is missing.
  mpCurrentCommand = command.PreviousCommand();
  if (MatchTag(binary::EndTag(command.Type())))
    return true;
  vixprintf("failed to match end for tag '%s'\n", command.Name().c_str());
  return false;
}

} // namespace vix::reflect::serialize
