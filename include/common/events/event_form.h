// The one form every game event class is declared with.
//
//   TOLV_GAME_EVENT(PlayAnimationEvent, OWN_CLONE,
//                   (PROPERTY, vix::PoolString, MaskName, mMaskName, ""),
//                   (PROPERTY, int32_t, Priority, miPriority, 0));
//
// declares, in the enclosing namespace, a reflected class derived from
// vix::event::Event whose fields are listed in order as
// (kind, type, Name, member, default [, annotation key, annotation value]):
// - kind PROPERTY registers the field as a direct member property under Name
//   (with its annotation when one is given); kind HIDDEN keeps it out of files;
// - one constructor takes every field in order, each defaulting to its
//   default: with no argument it is the default constructor the factory uses;
// - GetX() reads and SetX() writes each field X;
// - OWN_CLONE gives a copying Clone built through that constructor from every
//   field (hidden ones included); GENERIC_CLONE keeps vix::Object's clone,
//   which copies the properties only;
// - VisitFields(visitor) calls visitor(kind tag, "Name", &Class::member
//   [, key, value]) for each field in order.
// The class's source file defines its class object with
// TOLV_IMPLEMENT_GAME_EVENT (common/events/event_implement.h), which
// registers it under its unqualified name.
//
// Pooled-string fields take a PooledText: a PoolString is kept as it is, a
// text is interned in the current string pool.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/math/vector.h"
#include "vix/object/Event.h"

#include <cstdint>

namespace tolv::ent {

struct PropertyFieldTag {};
struct HiddenFieldTag {};

class PooledText {
public:
  PooledText(const vix::PoolString& pooled) : mString(pooled) {}
  PooledText(const vix::PieceString& text) : mString(vix::AddPooledString(text)) {}
  PooledText(const char* text) : mString(vix::AddPooledString(vix::PieceString(text))) {}

  operator vix::PoolString() const { return mString; }

private:
  vix::PoolString mString;
};

template <typename T> struct EventFieldTraits {
  using Param = T;
  using Read = T;
};
template <> struct EventFieldTraits<vix::PoolString> {
  using Param = PooledText;
  using Read = vix::PoolString;
};
template <> struct EventFieldTraits<vix::TVector3<float>> {
  using Param = const vix::TVector3<float>&;
  using Read = const vix::TVector3<float>&;
};

} // namespace tolv::ent

// Applies macro to each parenthesised field description (C++20 __VA_OPT__
// recursion, up to 256 fields).
#define TOLV_EV_PARENS ()
#define TOLV_EV_EXPAND(...) TOLV_EV_EXPAND4(TOLV_EV_EXPAND4(TOLV_EV_EXPAND4(TOLV_EV_EXPAND4(__VA_ARGS__))))
#define TOLV_EV_EXPAND4(...) TOLV_EV_EXPAND3(TOLV_EV_EXPAND3(TOLV_EV_EXPAND3(TOLV_EV_EXPAND3(__VA_ARGS__))))
#define TOLV_EV_EXPAND3(...) TOLV_EV_EXPAND2(TOLV_EV_EXPAND2(TOLV_EV_EXPAND2(TOLV_EV_EXPAND2(__VA_ARGS__))))
#define TOLV_EV_EXPAND2(...) TOLV_EV_EXPAND1(TOLV_EV_EXPAND1(TOLV_EV_EXPAND1(TOLV_EV_EXPAND1(__VA_ARGS__))))
#define TOLV_EV_EXPAND1(...) __VA_ARGS__

#define TOLV_EV_FOR_EACH(macro, ...)                                                               \
  __VA_OPT__(TOLV_EV_EXPAND(TOLV_EV_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define TOLV_EV_FOR_EACH_STEP(macro, field, ...)                                                   \
  macro field __VA_OPT__(TOLV_EV_FOR_EACH_AGAIN TOLV_EV_PARENS(macro, __VA_ARGS__))
#define TOLV_EV_FOR_EACH_AGAIN() TOLV_EV_FOR_EACH_STEP

// The same with a comma between the results.
#define TOLV_EV_LIST(macro, ...)                                                                   \
  __VA_OPT__(TOLV_EV_EXPAND(TOLV_EV_LIST_STEP(macro, __VA_ARGS__)))
#define TOLV_EV_LIST_STEP(macro, field, ...)                                                       \
  macro field __VA_OPT__(, TOLV_EV_LIST_AGAIN TOLV_EV_PARENS(macro, __VA_ARGS__))
#define TOLV_EV_LIST_AGAIN() TOLV_EV_LIST_STEP

#define TOLV_EV_PARAM(kind, type, name, member, def, ...)                                         \
  typename ::tolv::ent::EventFieldTraits<type>::Param name = def
#define TOLV_EV_INIT(kind, type, name, member, def, ...) member(name)
#define TOLV_EV_VALUE(kind, type, name, member, def, ...) member
#define TOLV_EV_MEMBER(kind, type, name, member, def, ...) type member;
#define TOLV_EV_ACCESSORS(kind, type, name, member, def, ...)                                     \
  typename ::tolv::ent::EventFieldTraits<type>::Read Get##name() const { return member; }          \
  void Set##name(typename ::tolv::ent::EventFieldTraits<type>::Param value) { member = value; }
#define TOLV_EV_TAG_PROPERTY ::tolv::ent::PropertyFieldTag
#define TOLV_EV_TAG_HIDDEN ::tolv::ent::HiddenFieldTag
#define TOLV_EV_VISIT(kind, type, name, member, def, ...)                                         \
  visitor(TOLV_EV_TAG_##kind{}, #name, &Self::member __VA_OPT__(, ) __VA_ARGS__);

#define TOLV_EV_IS_OWN_OWN_CLONE true
#define TOLV_EV_IS_OWN_GENERIC_CLONE false
#define TOLV_EV_CLONE_GENERIC_CLONE(name, ...)
#define TOLV_EV_CLONE_OWN_CLONE(name, ...)                                                         \
  ::vix::Object* Clone() const override { return new name(TOLV_EV_LIST(TOLV_EV_VALUE, __VA_ARGS__)); }

#define TOLV_GAME_EVENT(name, clone, ...)                                                          \
  class name : public ::vix::rtti::RTTI<name, ::vix::event::Event> {                               \
  public:                                                                                          \
    using Self = name;                                                                             \
    static constexpr bool kOwnClone = TOLV_EV_IS_OWN_##clone;                                      \
    static void Describe();                                                                        \
    explicit name(TOLV_EV_LIST(TOLV_EV_PARAM, __VA_ARGS__))                                        \
        __VA_OPT__( : TOLV_EV_LIST(TOLV_EV_INIT, __VA_ARGS__)) {}                                  \
    TOLV_EV_CLONE_##clone(name, __VA_ARGS__)                                                       \
    TOLV_EV_FOR_EACH(TOLV_EV_ACCESSORS, __VA_ARGS__)                                               \
    template <typename Visitor> static void VisitFields([[maybe_unused]] Visitor&& visitor) {      \
      TOLV_EV_FOR_EACH(TOLV_EV_VISIT, __VA_ARGS__)                                                 \
    }                                                                                              \
                                                                                                   \
  private:                                                                                         \
    TOLV_EV_FOR_EACH(TOLV_EV_MEMBER, __VA_ARGS__)                                                  \
  }
