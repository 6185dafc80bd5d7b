/*
 * Checks the small records of the event system: an event and its fields, a handler with its mask
 * and callback, a channel's id, and the manager's table of type names. The records mostly keep
 * what they are given; the event's type is the exception. The manager accepts each type number
 * once and stops when asked for an unknown one.
 */
#include "vix/kernel/event_records.h"

#include "testing/death.h"

#include <gtest/gtest.h>

namespace {

TEST(EventRecords, EventIgnoresItsTypeArgument) {
  vix::CEvent event(12, 0xdeadbeefu, vix::Char4("tick"));
  // The constructor was given 12, but the type reads as -1; value and tag are kept.
  EXPECT_EQ(event.GetType(), -1);
  EXPECT_EQ(event.GetValue(), 0xdeadbeefu);
  EXPECT_EQ(event.GetTag(), vix::Char4("tick"));
  EXPECT_EQ(event.GetWord(), 0u);
}

int gCalls = 0;
void CountCall(vix::CEventHandler& handler, vix::CEvent& event) {
  // Adds the masked value, so the result shows that both arguments arrived intact.
  gCalls += int(handler.GetMask() & event.GetValue());
}

TEST(EventRecords, HandlerAccessorsKeepTheirValues) {
  vix::CEventHandler handler;
  EXPECT_FALSE(handler.IsEnabled());
  EXPECT_EQ(handler.GetMask(), 0u);
  EXPECT_EQ(handler.GetCallback(), nullptr);
  EXPECT_EQ(handler.GetData(), nullptr);

  int data = 0;
  handler.SetEnabled(true);
  handler.SetMask(0x0f);
  handler.SetCallback(CountCall);
  handler.SetData(&data);
  EXPECT_TRUE(handler.IsEnabled());
  EXPECT_EQ(handler.GetMask(), 0x0fu);
  EXPECT_EQ(handler.GetData(), &data);

  vix::CEvent event(0, 0x13, vix::Char4("ev"));
  gCalls = 0;
  handler.GetCallback()(handler, event);
  // 0x0f & 0x13 leaves 0x03.
  EXPECT_EQ(gCalls, 3);
}

TEST(EventRecords, ChannelKeepsItsId) {
  EXPECT_EQ(vix::CEventChannel(42).GetChannelId(), 42u);
}

TEST(EventRecords, ManagerNamesRegisteredTypes) {
  vix::CEventManager manager;
  manager.RegisterEventType(3, "collide");
  manager.RegisterEventType(-1, "none");
  EXPECT_EQ(manager.GetEventTypeName(3), "collide");
  EXPECT_EQ(manager.GetEventTypeName(-1), "none");
}

TEST(EventRecordsDeathTest, TypesAreRegisteredOnceAndMustExist) {
  vix::CEventManager manager;
  manager.RegisterEventType(3, "collide");
  EXPECT_DEATH(manager.RegisterEventType(3, "again"),
               vixtest::AssertCondition("itEv == m_MapOfEventTypes.end()"));
  EXPECT_DEATH(manager.GetEventTypeName(4), vixtest::AssertCondition("itEv != m_MapOfEventTypes.end()"));
}

} // namespace
