// Requests to the simple-motion component and the cinematic control.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

using Vector3 = vix::TVector3<float>;

// Position is the name the property is registered under and mPosition the member behind it, so
// renaming the first changes what reflection sees while renaming the second does not.
TOLV_GAME_EVENT(SetPositionEvent, GENERIC_CLONE, (PROPERTY, Vector3, Position, mPosition, Vector3()));
TOLV_GAME_EVENT(SetVelocityEvent, GENERIC_CLONE, (PROPERTY, Vector3, Velocity, mVelocity, Vector3()));
TOLV_GAME_EVENT(AddImpulseEvent, GENERIC_CLONE, (PROPERTY, Vector3, Impulse, mImpulse, Vector3()));
// Degrees.
TOLV_GAME_EVENT(SetHeadingEvent, GENERIC_CLONE, (PROPERTY, float, Heading, mfHeading, 0.0f));
// A single float rather than a vector, so the event cannot name an axis.
TOLV_GAME_EVENT(SetAngularVelocityEvent, GENERIC_CLONE,
                (PROPERTY, float, AngularVelocity, mfAngularVelocity, 0.0f));
TOLV_GAME_EVENT(AddAngularImpulseEvent, GENERIC_CLONE,
                (PROPERTY, float, AngularImpulse, mfAngularImpulse, 0.0f));
// No component acts on it.
TOLV_GAME_EVENT(SetMotiveToHeadingEvent, GENERIC_CLONE,
                (PROPERTY, float, MotiveSpeed, mfMotiveSpeed, 0.0f));
TOLV_GAME_EVENT(SetMotiveEvent, GENERIC_CLONE, (PROPERTY, Vector3, Motive, mMotive, Vector3()));
// Enable starts true: an event built with its defaults asks for on, and a request to switch off
// has to set false.
TOLV_GAME_EVENT(PreserveMomentumEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));
TOLV_GAME_EVENT(StopMotionEvent, OWN_CLONE);
TOLV_GAME_EVENT(EnableMotiveEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));
TOLV_GAME_EVENT(ApplyGravityEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));
TOLV_GAME_EVENT(EnableCineControllableEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));
// Without fields no property is registered, and the strength of the jump has to come from the
// receiver.
TOLV_GAME_EVENT(JumpImpulseEvent, GENERIC_CLONE);
TOLV_GAME_EVENT(DashEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));

} // namespace tolv::ent::event
