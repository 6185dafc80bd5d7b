/*
 * Tests the circular intrusive list and the provider and dependent notifications. Elements derive
 * from the link, so a ring stores no copies and an element's destructor takes it out of its ring.
 * Insertion moves a link out of the ring it was in, and assertions stop misuse and broken
 * neighbours. A dependent is told of a start or stop when its provider changes state, and also
 * when it joins or leaves a provider that is running.
 */
#include "vix/kernel/ring.h"
#include "vix/kernel/ring_dependency.h"

#include "testing/death.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using vix::util::Ring;
using vix::util::RingLink;
using vix::util::dependency::Dependent;
using vix::util::dependency::Provider;

namespace {

struct Item : RingLink {
  explicit Item(int v) : value(v) {}
  int value;
};

std::vector<int> Values(Ring<Item>& ring) {
  std::vector<int> out;
  for (Item& item : ring)
    out.push_back(item.value);
  return out;
}

TEST(RingLink, LoneLinkPointsToItself) {
  RingLink link;
  EXPECT_EQ(link.Next(), &link);
  EXPECT_EQ(link.Prev(), &link);
  EXPECT_FALSE(link.IsLinked());
}

TEST(RingLink, InsertAfterAndBeforeKeepOrder) {
  RingLink head;
  Item a(1), b(2), c(3);
  a.InsertAfter(&head);       // head a
  c.InsertAfter(&a);          // head a c
  b.InsertBefore(&c);         // head a b c
  EXPECT_EQ(head.Next(), &a);
  EXPECT_EQ(a.Next(), &b);
  EXPECT_EQ(b.Next(), &c);
  EXPECT_EQ(c.Next(), &head);
  EXPECT_EQ(head.Prev(), &c);
  EXPECT_EQ(c.Prev(), &b);
  b.Unlink();
  EXPECT_EQ(a.Next(), &c);
  EXPECT_EQ(c.Prev(), &a);
  // Unlink also points the removed link back at itself, so it can be inserted again or destroyed
  // without touching its former neighbours.
  EXPECT_EQ(b.Next(), &b);
}

TEST(RingLink, InsertMovesALinkBetweenRings) {
  Ring<Item> first, second;
  Item a(1), b(2);
  first.push_back(&a);
  first.push_back(&b);
  // The link leaves the first ring before it joins the second. Inserting before the sentinel puts
  // it at the end of that ring.
  a.InsertBefore(&second.Sentinal());
  EXPECT_EQ(Values(first), std::vector<int>{2});
  EXPECT_EQ(Values(second), std::vector<int>{1});
}

TEST(RingLink, DestroyedElementLeavesTheRing) {
  Ring<Item> ring;
  Item a(1), c(3);
  ring.push_back(&a);
  {
    Item b(2);
    ring.push_back(&b);
    ring.push_back(&c);
    EXPECT_EQ(Values(ring), (std::vector<int>{1, 2, 3}));
  }
  // The end of the inner scope destroyed b, whose destructor joined a and c to each other.
  EXPECT_EQ(Values(ring), (std::vector<int>{1, 3}));
}

TEST(RingLink, CopyJoinsTheOtherRingBeforeIt) {
  RingLink head;
  RingLink a;
  a.InsertAfter(&head);
  // Copying a link does not copy its pointers, which would leave two links claiming one place; the
  // copy is inserted just before its source.
  RingLink copy(a);            // head copy a
  EXPECT_EQ(head.Next(), &copy);
  EXPECT_EQ(copy.Next(), &a);
  RingLink other;
  // Assignment relinks in the same way. In a circular ring the place before head is the tail, so
  // other ends up after a.
  other = head;                // other copy a head (ring order) : before head
  EXPECT_EQ(head.Prev(), &other);
  EXPECT_EQ(other.Prev(), &a);
}

TEST(RingLink, EmptyRingIteratesNothing) {
  Ring<Item> ring;
  EXPECT_TRUE(ring.empty());
  EXPECT_TRUE(ring.begin() == ring.end());
  EXPECT_TRUE(Values(ring).empty());
}

TEST(RingLinkDeathTest, InsertingAfterItselfStops) {
  RingLink link;
  EXPECT_DEATH(link.InsertAfter(&link), vixtest::AssertCondition("this != prev"));
  EXPECT_DEATH(link.InsertBefore(&link), vixtest::AssertCondition("this != next"));
}

TEST(RingLinkDeathTest, DereferencingEndStops) {
  Ring<Item> ring;
  // The end iterator stands on the sentinel, which is a bare link and not an Item, so it must not
  // be dereferenced.
  EXPECT_DEATH(*ring.end(), vixtest::AssertCondition("mCurrent != mSentinal"));
}

TEST(RingLinkDeathTest, ComparingIteratorsOfTwoRingsStops) {
  Ring<Item> a, b;
  EXPECT_DEATH((void)(a.begin() == b.begin()), vixtest::AssertCondition("mSentinal == other.mSentinal"));
}

TEST(RingLinkDeathTest, SelfAssignmentStops) {
  RingLink link;
  RingLink& same = link;
  // Assignment inserts a link before its source, which has no meaning when both are the same link.
  EXPECT_DEATH(link = same, vixtest::AssertCondition("this != &other"));
}

// A ring whose neighbour no longer points back is detected on the next step.
void WalkCorruptedRing() {
  RingLink head;
  Item a(1), b(2);
  a.InsertAfter(&head);
  b.InsertAfter(&a);
  // The bytes of b make head point to itself as its next link and to a as its previous one. Since
  // a still names head as its previous link, the check in a.Next() finds that head no longer
  // points back.
  std::memcpy(static_cast<void*>(&head), static_cast<const void*>(&b), sizeof(RingLink));
  a.Next();
}

TEST(RingLinkDeathTest, CorruptedNeighbourStops) {
  EXPECT_DEATH(WalkCorruptedRing(), vixtest::AssertCondition("mPrevLink->mNextLink == this"));
}

// Counts the notifications it receives.
struct Counter : Dependent {
  int started = 0;
  int stopped = 0;
  // Optional log shared by several counters to record the order of the start calls; left null
  // where counting is enough.
  std::vector<int>* order = nullptr;
  int id = 0;
  void OnProviderStarted() override {
    ++started;
    if (order)
      order->push_back(id);
  }
  void OnProviderStopped() override { ++stopped; }
};

TEST(Dependency, StartAndStopNotifyEachDependentOnce) {
  Provider provider;
  std::vector<int> order;
  Counter a, b;
  a.id = 1;
  b.id = 2;
  a.order = b.order = &order;
  a.SetProvider(&provider);
  b.SetProvider(&provider);
  EXPECT_EQ(a.started, 0);
  provider.StartProviding();
  provider.StartProviding();
  EXPECT_TRUE(provider.Providing());
  // Dependents are told in the order they joined, and the second start adds nothing: the log is 1,
  // 2 and not 1, 2, 1, 2.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(a.IsProvided());
  provider.StopProviding();
  provider.StopProviding();
  EXPECT_EQ(a.stopped, 1);
  EXPECT_EQ(b.stopped, 1);
  EXPECT_FALSE(b.IsProvided());
}

TEST(Dependency, DependentAddedWhileProvidingStartsAtOnce) {
  Provider provider;
  provider.StartProviding();
  Counter a;
  a.SetProvider(&provider);
  // The provider was already running, so SetProvider itself delivers the start that a missed.
  EXPECT_EQ(a.started, 1);
  provider.StartProviding();
  EXPECT_EQ(a.started, 1);
}

TEST(Dependency, SetProviderNullStopsOnceAndUnlinks) {
  Provider provider;
  Counter a;
  a.SetProvider(&provider);
  provider.StartProviding();
  // Leaving a running provider counts as a stop for the dependent. Later stops and starts of that
  // provider no longer reach it.
  a.SetProvider(nullptr);
  EXPECT_EQ(a.stopped, 1);
  EXPECT_FALSE(a.IsProvided());
  provider.StopProviding();
  provider.StartProviding();
  EXPECT_EQ(a.stopped, 1);
  EXPECT_EQ(a.started, 1);
}

TEST(Dependency, SwitchingProviderFollowsTheNewOne) {
  Provider first, second;
  Counter a;
  a.SetProvider(&first);
  first.StartProviding();
  // The old provider is running, so the switch delivers a stop; the new one is not, so there is no
  // start until it begins providing.
  a.SetProvider(&second);
  EXPECT_EQ(a.stopped, 1);
  first.StopProviding();
  EXPECT_EQ(a.stopped, 1);
  second.StartProviding();
  EXPECT_EQ(a.started, 2);
}

TEST(Dependency, DestroyedProviderStopsItsDependents) {
  Counter a, b;
  {
    // The counters are declared outside this scope so that they outlive the provider and can
    // receive the stop its destructor sends.
    Provider provider;
    a.SetProvider(&provider);
    b.SetProvider(&provider);
    provider.StartProviding();
  }
  EXPECT_EQ(a.stopped, 1);
  EXPECT_EQ(b.stopped, 1);
  // The dependants stay linked to each other and can join a new provider.
  Provider next;
  a.SetProvider(&next);
  next.StartProviding();
  EXPECT_EQ(a.started, 2);
  // Only a joined the new provider; b keeps its single start from the first one, even though the
  // two were linked.
  EXPECT_EQ(b.started, 1);
}

} // namespace
