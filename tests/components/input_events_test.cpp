// The input controllable's events: the enable switch, the prompt events, the
// rumble, and contacts of other entities' prompt volumes with the
// character's body deciding between the question mark and the exclamation
// point.
#include "input_fixtures.h"

#include "common/events/collision_events.h"
#include "common/events/control_events.h"
#include "common/events/motion_events.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include <gtest/gtest.h>

namespace {

using comptest::P;
using inputtest::InputScene;
using tolv::ent::InputControllableInst;
namespace event = tolv::ent::event;

// "?" for the question mark, "!" for the exclamation point, "" for none.
std::string Prompt(const InputControllableInst& input) {
  EXPECT_FALSE(input.IsQuestionMarkShown() && input.IsExclamationPointShown());
  return input.IsQuestionMarkShown() ? "?" : input.IsExclamationPointShown() ? "!" : "";
}

TEST(InputEvents, TheEnableEventSwitchesTheComponent) {
  InputScene scene;
  event::EnableInputControllableEvent enable;
  enable.SetEnable(true);
  EXPECT_TRUE(scene.Input()->Notify(&enable));
  EXPECT_TRUE(scene.Input()->IsEnabled());
  enable.SetEnable(false);
  EXPECT_TRUE(scene.Input()->Notify(&enable));
  EXPECT_FALSE(scene.Input()->IsEnabled());
}

TEST(InputEvents, PromptEventsShowOneIconAndRestartTheBob) {
  InputScene scene;
  InputControllableInst* input = scene.Input();
  event::EnableQuestionMarkEvent question;
  event::EnableExclamationPointEvent exclamation;
  event::DisablePromptEvent disable;

  input->mbEnabled = true;
  EXPECT_TRUE(input->Notify(&question));
  EXPECT_EQ(Prompt(*input), "?");
  EXPECT_TRUE(input->Notify(&exclamation));
  EXPECT_EQ(Prompt(*input), "!");
  EXPECT_TRUE(input->Notify(&question));
  EXPECT_EQ(Prompt(*input), "?");
  EXPECT_TRUE(input->Notify(&disable));
  EXPECT_EQ(Prompt(*input), "");
}

TEST(InputEvents, TheRumbleEventAsksForThreeTenthsOfASecond) {
  InputScene scene;
  event::RumbleEvent rumble;
  EXPECT_TRUE(scene.Input()->Notify(&rumble));
  EXPECT_FLOAT_EQ(scene.Input()->GetRumbleTime(), 0.3f);
}

TEST(InputEvents, OtherEventsAreNotHandled) {
  InputScene scene;
  event::StopMotionEvent stop;
  event::EnableCollisionEvent collision;
  EXPECT_FALSE(scene.Input()->Notify(&stop));
  EXPECT_FALSE(scene.Input()->Notify(&collision));
}

// One contact with the character's primitive: the source entity ("sign"
// carries the player machine with "Activate", "plain" a machine without it,
// "world" no machine at all), its primitive's key and whether its
// "Activate" trigger is on; the character; the icon shown after, starting
// from none, and the event's result.
struct ContactCase {
  const char* name;
  const char* character;
  const char* source;
  const char* sourceKey;
  const char* destKey;
  bool activateOn;
  const char* prompt;
  bool handled;
};

class InputContact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(InputContact, ThePromptIsDecidedByTheTouchingVolume) {
  const ContactCase& row = GetParam();
  InputScene scene({{"/player/kesh"}, {"/player/grix"}});
  if (row.activateOn)
    scene.Activate(row.source, "Activate");
  InputControllableInst* input = scene.Input(row.character);
  input->mbEnabled = true;
  event::CollisionEvent contact;
  contact.SetSourceEntity(scene.Find(row.source));
  contact.SetSourceCollisionPrimitiveKey(P(row.sourceKey));
  contact.SetDestCollisionPrimitiveKey(P(row.destKey));
  EXPECT_EQ(scene.Find(row.character)->GetTypedComponent<InputControllableInst>()->Notify(&contact), row.handled);
  EXPECT_EQ(Prompt(*input), row.prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Input, InputContact,
    ::testing::Values(
        // A machine whose "Activate" exists and is off asks a question.
        ContactCase{"activate_off_asks", "/player/kesh", "sign", "prompt", "body", false, "?", true},
        ContactCase{"activate_off_asks_own_character", "/player/kesh", "sign", "prompt.kesh", "body", false, "?", true},
        // Activate on, or no such trigger: by the key.
        ContactCase{"activate_on_prompt", "/player/kesh", "sign", "prompt", "body", true, "!", true},
        ContactCase{"plain_prompt", "/player/kesh", "plain", "prompt", "body", false, "!", true},
        ContactCase{"own_character_key", "/player/kesh", "plain", "prompt.kesh", "body", false, "!", true},
        ContactCase{"other_character_key", "/player/grix", "plain", "prompt.kesh", "body", false, "?", true},
        ContactCase{"grix_key_for_grix", "/player/grix", "plain", "prompt.grix", "body", false, "!", true},
        ContactCase{"quorr_key_for_kesh", "/player/kesh", "sign", "prompt.quorr", "body", true, "?", true},
        ContactCase{"tobble_key_for_grix", "/player/grix", "plain", "prompt.tobble", "body", false, "?", true},
        // No prompt volume, or a source without a machine: nothing, handled.
        ContactCase{"not_a_prompt_key", "/player/kesh", "plain", "hand", "body", false, "", true},
        ContactCase{"prompt_prefix_only", "/player/kesh", "plain", "prompt.", "body", false, "", true},
        ContactCase{"source_without_machine", "/player/kesh", "world", "prompt", "body", false, "", true},
        // Another of the character's own primitives: not handled, nothing.
        ContactCase{"other_own_primitive", "/player/kesh", "plain", "prompt", "hand", false, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputEvents, AContactRestartsTheBobOnlyWhenItDecides) {
  // The target outlives the component, which releases its buffers through it.
  vix::lev2::GfxTargetDummy target;
  InputScene scene;
  InputControllableInst* input = scene.Input();
  event::CollisionEvent contact;
  contact.SetSourceEntity(scene.Find("plain"));
  contact.SetDestCollisionPrimitiveKey(P("body"));
  contact.SetSourceCollisionPrimitiveKey(P("hand"));

  // Each drawn frame moves the bob; a prompt event restarts it.
  input->mbEnabled = true;
  event::EnableQuestionMarkEvent question;
  input->Notify(&question);
  input->DrawPrompt(&target, nullptr);
  input->DrawPrompt(&target, nullptr);
  ASSERT_EQ(input->GetBobOffset(), 2.0f);
  input->Notify(&contact);
  EXPECT_EQ(input->GetBobOffset(), 2.0f) << "no prompt key";
  contact.SetSourceCollisionPrimitiveKey(P("prompt"));
  input->Notify(&contact);
  EXPECT_EQ(input->GetBobOffset(), 0.0f);
}

// The end of a contact clears the icon when the other entity's primitive is
// a prompt volume; it is never reported as handled.
TEST(InputEvents, TheEndOfAPromptContactClearsTheIcon) {
  const struct {
    const char* key;
    bool clears;
  } rows[] = {{"prompt", true},       {"prompt.grix", true}, {"prompt.kesh", true}, {"prompt.quorr", true},
              {"prompt.tobble", true}, {"body", false},       {"prompt.other", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    InputScene scene;
    InputControllableInst* input = scene.Input();
    event::EnableExclamationPointEvent exclamation;
    input->Notify(&exclamation);
    event::CollisionEndEvent end;
    end.SetSourceEntity(scene.Find("plain"));
    end.SetSourceCollisionPrimitiveKey(P(row.key));
    end.SetDestCollisionPrimitiveKey(P("hand"));
    EXPECT_FALSE(input->Notify(&end));
    EXPECT_EQ(Prompt(*input), row.clears ? "" : "!");
  }
}

} // namespace
