#include "vix/reflect/serialize/LayerSerializer.h"

#include "vix/kernel/assert.h"

namespace vix::reflect::serialize {
namespace {

// Opens the command on the wrapped serializer with the layer's current
// command as its previous one; the wrapped serializer must agree on it.
template <typename Wrapped>
bool BeginLayeredCommand(Wrapped& wrapped, Command*& current, Command& command) {
  Command* previous_command = current;
  command.SetPreviousCommand(previous_command);
  if (!wrapped.BeginCommand(command))
    return false;
  current = &command;
  VIX_ASSERT(command.PreviousCommand() == previous_command);
  return true;
}

} // namespace

bool LayerSerializer::BeginCommand(Command& command) {
  return BeginLayeredCommand(mWrapped, mCurrentCommand, command);
}

bool LayerSerializer::EndCommand(Command& command) {
  if (mCurrentCommand == &command)
    mCurrentCommand = command.PreviousCommand();
  return mWrapped.EndCommand(command);
}

bool LayerDeserializer::BeginCommand(Command& command) {
  return BeginLayeredCommand(mWrapped, mCurrentCommand, command);
}

bool LayerDeserializer::EndCommand(Command& command) {
  VIX_ASSERT(mCurrentCommand == &command);
  mCurrentCommand = command.PreviousCommand();
  return mWrapped.EndCommand(command);
}

} // namespace vix::reflect::serialize
