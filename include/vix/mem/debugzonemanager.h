// Debug zone managers: every block carries an inline header in front of the
// user data (links of the manager's list of live blocks, memory tags, file,
// line, size, guard and checksum) and one footer byte behind it, so that
// overruns, double releases and damaged lists stop the program.
//
// Block layout on this platform (names are pointers, so the header keeps the
// documented field order with natural 64-bit alignment):
//   +0   next link, +8 previous link       (CInlineDebugLink, 16 bytes)
//   +16  tag count, +24 four tag names, +56 line, +60 user size,
//   +64  file name, +72 guard, +76 checksum (CInlineDebugHeader, 64 bytes)
//   +80  user data (filled with 0xCD), then one footer byte 0xF0
#pragma once

#include "vix/kernel/string_crc.h"
#include "vix/mem/zonemanager.h"

#include <cstring>

namespace vix {

// Allocate passes the four tag slots of a new header as out and stores the result as the header's
// tag count.
int CopyTagStackOf(CMemoryManager* manager, const char** out, int count);

namespace inline_zone_debug {

constexpr uint32_t kGuardLive = 0xDEADBEEF;
// Written by Deallocate over the live guard, so a second release of the same pointer can be told
// apart from a damaged header while that memory has not been overwritten.
constexpr uint32_t kGuardFreed = 0xF001F001;
constexpr uint8_t kFooterByte = 0xF0;
constexpr uint8_t kFillByte = 0xCD;

// Links form a ring closed by the manager's sentinel. No link in it is null, so inserting and
// removing need no special case for an empty list.
struct CInlineDebugLink {
  CInlineDebugLink* mNext;
  CInlineDebugLink* mPrev;
};

// Checksum of the user data of a sealed block.
inline uint32_t BlockChecksum(const void* data, int32_t length) { return CrcHashMemory(data, length); }

// A muChecksum of 0 means unsealed: the user data may change freely. Any other value must match
// the data whenever the header is tested.
struct CInlineDebugHeader {
  int32_t miTagCount;
  const char* mTags[4];
  int32_t miLine;
  uint32_t muSize;
  const char* mpFile;
  uint32_t muGuard;
  uint32_t muChecksum;

  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  // The guard is tested first, so the checksum is not run over a length taken from a header whose
  // guard is already wrong.
  bool IsValid() const {
    return muGuard == kGuardLive &&
           (muChecksum == 0 || muChecksum == BlockChecksum(Data(), static_cast<int32_t>(muSize)));
  }

  // Lets code that knows nothing of this layout read headers through untyped pointers. It has no
  // state of its own; each call works on the header it is given.
  class CInlineDebugHeaderAccessor : public DefaultZoneHeaderAccessor {
  public:
    static const CInlineDebugHeader* H(const void* h) { return static_cast<const CInlineDebugHeader*>(h); }
    static CInlineDebugHeader* H(void* h) { return static_cast<CInlineDebugHeader*>(h); }
    uint32_t GetSize(const void* h) const override { return H(h)->muSize; }
    void* GetData(void* h) const override { return H(h)->Data(); }
    const char* GetFile(const void* h) const override { return H(h)->mpFile; }
    int32_t GetLine(const void* h) const override { return H(h)->miLine; }
    const char* GetTag(const void* h) const override { return H(h)->mTags[0]; }
    const char* const* GetTags(const void* h, int32_t& count) const override {
      count = H(h)->miTagCount;
      return H(h)->mTags;
    }
    uint32_t GetChecksum(const void* h) const override { return H(h)->muChecksum; }
    // After sealing, a write to the user data that changes its checksum makes IsValid fail. To
    // change a sealed block, unseal it, write, then seal it again.
    void Seal(void* h) const override {
      H(h)->muChecksum = BlockChecksum(H(h)->Data(), static_cast<int32_t>(H(h)->muSize));
    }
    void Unseal(void* h) const override { H(h)->muChecksum = 0; }
    // Steps back 64 bytes, to the header and not to the link, which lies another 16 bytes lower.
    void* GetHeader(void* data) const override {
      return static_cast<uint8_t*>(data) - sizeof(CInlineDebugHeader);
    }
  };
};
// 4 bytes of count and 4 of padding, 32 of tags, 4 + 4 for line and size, 8 for the file, 4 + 4
// for guard and checksum make 64. With the 16-byte link, user data starts 80 bytes in, so it stays
// 8-aligned when the block is.
static_assert(sizeof(CInlineDebugHeader) == 64, "debug header layout");

struct CInlineDebugFooter {
  uint8_t mByte;
};

namespace detail {
void PrintDoubleDelete(const CInlineDebugHeader* header);
// Does not return, and Deallocate relies on that: the code after its header test assumes a valid
// header.
[[noreturn]] void StopInvalidGuard(const void* guard);
void PrintInvalid(const char* what);
void PrintValidateFailure(const char* zoneName, const CInlineDebugHeader* failed,
                          const CInlineDebugLink* link, const CInlineDebugLink* sentinel);
void PrintEfficiency(uint32_t used, uint32_t rangeSize, int32_t blocks);
void ReportZeroAllocation(int32_t sign, const char* file, int32_t line);
void ReportDeallocateRefused(int32_t sign, const char* zoneName, const void* pointer);
} // namespace detail

} // namespace inline_zone_debug

// Supplies the block bookkeeping for the zone manager templates. Zone provides the memory,
// Interface the virtual functions to override, and Policy the sign passed with alignments plus the
// clear, push and pop operations on the zone.
template <class Header, class Footer> struct TInlineDebugZoneManagerTraits {
  using CLink = inline_zone_debug::CInlineDebugLink;
  static constexpr uint32_t kHeaderSize = sizeof(CLink) + sizeof(Header);

  template <class Zone, class Interface, class Policy> class TTraitImplementation : public Interface {
  public:
    explicit TTraitImplementation(Zone* zone) : mZone(zone) {
      mLinkSentinel.mNext = &mLinkSentinel;
      mLinkSentinel.mPrev = &mLinkSentinel;
    }
    // The first and last blocks point at the sentinel inside this object, so a copy would hold
    // links into a ring that leads back to the original.
    TTraitImplementation(const TTraitImplementation&) = delete;
    TTraitImplementation& operator=(const TTraitImplementation&) = delete;

    void* Allocate(size_t size, int32_t alignment, const char* file, int32_t line,
                   CMemoryManager* tags) override {
      if (size == 0) {
        inline_zone_debug::detail::ReportZeroAllocation(Policy::kSign, file, line);
        return nullptr;
      }
      // The header holds pointers: blocks of the zones start 8-aligned (the C
      // heap aligns on its own).
      const int32_t minimum = Zone::kStateless ? 4 : int32_t(alignof(CLink));
      // Only positive alignments are raised, for example 4 to 8 in a zone with state; zero and
      // negative values pass through as given.
      if (alignment >= 1 && alignment < minimum)
        alignment = minimum;
      // The extra byte is the footer. A request for 10 bytes asks the zone for 11 plus the 80 of
      // link and header, and the footer lands at Data()[10]. Sizes from kMaxZoneRequest up never
      // reach the zone and take the failure path below.
      void* area = size < kMaxZoneRequest
                       ? GetZone().Allocate(static_cast<uint32_t>(size) + 1, kHeaderSize,
                                            Policy::kSign * alignment)
                       : nullptr;
      if (area == nullptr) {
        zone_detail::ReportAllocationFailure(Zone::Name(), size, alignment);
        return nullptr;
      }
      CLink* link = static_cast<CLink*>(area);
      CheckSentinel();
      // New blocks go in at the tail, so the ring runs from oldest to newest. DoPopState depends
      // on this order to drop everything allocated after a push by cutting the tail.
      link->mPrev = mLinkSentinel.mPrev;
      link->mNext = &mLinkSentinel;
      mLinkSentinel.mPrev->mNext = link;
      mLinkSentinel.mPrev = link;
      CheckSentinel();
      Header* h = HeaderOf(link);
      // Cleared first so that slots the tag copy does not fill read as null.
      std::memset(h->mTags, 0, sizeof(h->mTags));
      h->miTagCount = tags ? CopyTagStackOf(tags, h->mTags, 4) : 0;
      h->miLine = line;
      h->muSize = static_cast<uint32_t>(size);
      h->mpFile = file;
      h->muGuard = inline_zone_debug::kGuardLive;
      // Starts unsealed, so the fill below and the caller's own writes do not invalidate the
      // header.
      h->muChecksum = 0;
      std::memset(h->Data(), inline_zone_debug::kFillByte, size);
      h->Data()[size] = inline_zone_debug::kFooterByte;
      return h->Data();
    }
    void* Allocate(size_t size, int32_t alignment) override {
      return Allocate(size, alignment, nullptr, -1, nullptr);
    }

    bool Deallocate(void* pointer) override {
      if (pointer == nullptr)
        return false;
      // The pointer must be the exact address Allocate returned, since the header is found by
      // fixed distance. A sealed block whose data has changed also fails the test below.
      Header* h = reinterpret_cast<Header*>(static_cast<uint8_t*>(pointer) - sizeof(Header));
      if (!h->IsValid()) {
        if (h->muGuard == inline_zone_debug::kGuardFreed)
          inline_zone_debug::detail::PrintDoubleDelete(h);
        inline_zone_debug::detail::StopInvalidGuard(&h->muGuard);
      }
      std::memset(h->Data(), 0, h->muSize);
      h->muGuard = inline_zone_debug::kGuardFreed;
      CLink* pBlockLink = LinkOf(h);
      // Both neighbours must still point back here before the links are used; unlinking through a
      // damaged link would write to an unrelated address.
      VIX_ZONE_CHECK(pBlockLink->mNext->mPrev == pBlockLink, "pBlockLink->mNext->mPrev == pBlockLink");
      VIX_ZONE_CHECK(pBlockLink->mPrev->mNext == pBlockLink, "pBlockLink->mPrev->mNext == pBlockLink");
      CheckSentinel();
      // The block leaves the ring before the zone gets it back, because the link lies inside the
      // memory being released.
      pBlockLink->mPrev->mNext = pBlockLink->mNext;
      pBlockLink->mNext->mPrev = pBlockLink->mPrev;
      CheckSentinel();
      // The address handed back is that of the link, which is where the zone's block began. On
      // refusal the block is already zeroed, marked freed and unlinked; a stacked zone's refusal
      // returns false without a report.
      if (!GetZone().Deallocate(pBlockLink)) {
        if constexpr (!Zone::kStacked)
          inline_zone_debug::detail::ReportDeallocateRefused(Policy::kSign, Zone::Name(), pointer);
        return false;
      }
      return true;
    }

    // Empties the ring without visiting the blocks, so their guards are not changed to the freed
    // value here. In a stacked zone the saved states must be popped first.
    void Clear() override {
      if constexpr (Zone::kStacked) {
        if (mpStates != nullptr)
          VIX_ASSERT_MSG(false, "Clearing zone with states pushed is prohibited.");
      }
      mLinkSentinel.mNext = &mLinkSentinel;
      mLinkSentinel.mPrev = &mLinkSentinel;
      Policy::ClearZone(GetZone());
    }

    // The only result is true; problems surface through the checks and asserts on the way, so
    // callers learn nothing from the return value.
    bool Validate() override {
      const bool isZoneValid = GetZone().Validate();
      VIX_ASSERT(isZoneValid);
      if (mZone != nullptr) {
        // The sentinel lives in the manager, outside the zone, so an empty ring needs the second
        // half of the test. Without a zone pointer there is no range to compare with.
        VIX_ZONE_CHECK(mZone->InsideZone(mLinkSentinel.mNext) || mLinkSentinel.mNext == &mLinkSentinel,
                       "mZone->InsideZone(mPolicy.mLinkSentinel.mNext) || "
                       "mPolicy.mLinkSentinel.mNext == &mPolicy.mLinkSentinel");
        VIX_ZONE_CHECK(mZone->InsideZone(mLinkSentinel.mPrev) || mLinkSentinel.mPrev == &mLinkSentinel,
                       "mZone->InsideZone(mPolicy.mLinkSentinel.mPrev) || "
                       "mPolicy.mLinkSentinel.mPrev == &mPolicy.mLinkSentinel");
      }
      VIX_ZONE_CHECK(mLinkSentinel.mNext->mPrev == &mLinkSentinel,
                     "mPolicy.mLinkSentinel.mNext->mPrev == &mPolicy.mLinkSentinel");
      for (ZoneBlockIterator it = this->BlocksBegin(); it != this->BlocksEnd(); ++it) {
        if (!CheckBlock(it.Header())) {
          inline_zone_debug::detail::PrintValidateFailure(
              Zone::Name(), static_cast<Header*>(it.Header()), static_cast<CLink*>(it.mpLink),
              &mLinkSentinel);
          VIX_ASSERT(it.Valid());
        }
      }
      return true;
    }

    // Sums the sizes callers asked for; links, headers, footers and padding are not counted as
    // used.
    void DumpUsage() override {
      uint32_t used = 0;
      int32_t blocks = 0;
      for (CLink* l = mLinkSentinel.mNext; l != &mLinkSentinel; l = l->mNext) {
        used += HeaderOf(l)->muSize;
        ++blocks;
      }
      uintptr_t base = 0;
      uint32_t size = 0;
      this->GetZoneRange(base, size);
      inline_zone_debug::detail::PrintEfficiency(used, size, blocks);
    }

    // True only for the start of a live block's user data, not for an address in its middle. The
    // walk is linear in the number of live blocks; the range test saves it for addresses outside
    // the zone.
    bool IsAllocatedBlock(const void* pointer) override {
      if (mZone != nullptr && !mZone->InsideZone(pointer))
        return false;
      for (CLink* l = mLinkSentinel.mNext; l != &mLinkSentinel; l = l->mNext)
        if (HeaderOf(l)->Data() == pointer)
          return true;
      return false;
    }
    ZoneBlockIterator BlocksBegin() override { return {this, mLinkSentinel.mNext}; }
    ZoneBlockIterator BlocksEnd() override { return {this, &mLinkSentinel}; }
    const IZoneHeaderAccessor& GetHeaderAccessor() const override {
      // One accessor serves all managers of this instantiation, which works because it holds no
      // state.
      static const typename Header::CInlineDebugHeaderAccessor accessor;
      return accessor;
    }
    void* NextBlock(void* link) override { return static_cast<CLink*>(link)->mNext; }
    void* BlockHeader(void* link) override { return HeaderOf(static_cast<CLink*>(link)); }
    // Expects a header that is still in the ring. Ring damage goes to the zone checks, while a bad
    // header or footer is printed and returned as false. The header comes before the footer
    // because muSize is needed to find the footer byte.
    bool CheckBlock(void* header) override {
      Header* h = static_cast<Header*>(header);
      CLink* pBlockLink = LinkOf(h);
      VIX_ZONE_CHECK(pBlockLink->mNext->mPrev == pBlockLink, "pBlockLink->mNext->mPrev == pBlockLink");
      VIX_ZONE_CHECK(pBlockLink->mPrev->mNext == pBlockLink, "pBlockLink->mPrev->mNext == pBlockLink");
      if (!h->IsValid()) {
        inline_zone_debug::detail::PrintInvalid("Invalid Header\n");
        return false;
      }
      if (h->Data()[h->muSize] != inline_zone_debug::kFooterByte) {
        inline_zone_debug::detail::PrintInvalid("Invalid Footer\n");
        return false;
      }
      return true;
    }

    Zone* GetZonePointer() const { return mZone; }

  protected:
    // Saved state of a stacked manager: the last live block at the push.
    struct StateRecord {
      // Null when no block was live at the push.
      CLink* mLastBlock;
      StateRecord* mNext;
    };

    static Header* HeaderOf(CLink* link) {
      return reinterpret_cast<Header*>(reinterpret_cast<uint8_t*>(link) + sizeof(CLink));
    }
    static CLink* LinkOf(Header* h) {
      return reinterpret_cast<CLink*>(reinterpret_cast<uint8_t*>(h) - sizeof(CLink));
    }
    void CheckSentinel() const {
      VIX_ZONE_CHECK(mLinkSentinel.mNext->mPrev == &mLinkSentinel,
                     "mLinkSentinel.mNext->mPrev == &mLinkSentinel");
    }
    Zone& GetZone() const { return zone_detail::ZoneOf(mZone); }

    // Uses mZone directly, so it must not be null. The zone state is saved first and the record
    // allocated after it, so popping the zone state also releases the record; if the record does
    // not fit, the saved state is undone.
    bool DoPushState(IZoneManager* provider) {
      if (!Policy::PushZoneState(*mZone, provider))
        return false;
      // Taken straight from the zone, without link or header, so the record never shows up among
      // the live blocks.
      void* record = mZone->Allocate(sizeof(StateRecord), 0, Policy::kSign * int32_t(alignof(StateRecord)));
      if (record == nullptr) {
        Policy::PopZoneState(*mZone);
        return false;
      }
      StateRecord* state = static_cast<StateRecord*>(record);
      state->mLastBlock = mLinkSentinel.mPrev == &mLinkSentinel ? nullptr : mLinkSentinel.mPrev;
      state->mNext = mpStates;
      mpStates = state;
      return true;
    }

    // Undoes the latest push: cuts the ring back to the recorded block, then rewinds the zone.
    // That block must still be linked, which the two checks on it test.
    void DoPopState() {
      VIX_ASSERT(mpStates);
      StateRecord* old = mpStates;
      // Everything needed from the record is read before the zone is rewound, since the record
      // lies in the memory that is given up and zeroed.
      mpStates = old->mNext;
      CLink* sentinel = &mLinkSentinel;
      VIX_ZONE_CHECK(sentinel->mNext->mPrev == sentinel, "sentinel->mNext->mPrev == sentinel");
      VIX_ZONE_CHECK(sentinel->mPrev->mNext == sentinel, "sentinel->mPrev->mNext == sentinel");
      if (old->mLastBlock != nullptr) {
        VIX_ZONE_CHECK(old->mLastBlock->mNext->mPrev == old->mLastBlock,
                       "old->mLink->mNext->mPrev == old->mLink");
        VIX_ZONE_CHECK(old->mLastBlock->mPrev->mNext == old->mLastBlock,
                       "old->mLink->mPrev->mNext == old->mLink");
        // With blocks A, B live at the push and C, D added later, B now points to the sentinel and
        // back, and C and D drop out without being released one by one.
        old->mLastBlock->mNext = sentinel;
        sentinel->mPrev = old->mLastBlock;
      } else {
        sentinel->mNext = sentinel;
        sentinel->mPrev = sentinel;
      }
      const uintptr_t before = Policy::EndPosition(*mZone);
      Policy::PopZoneState(*mZone);
      const uintptr_t after = Policy::EndPosition(*mZone);
      // The end position may move up or down on a pop, depending on the policy, so the two are
      // sorted before the released range is zeroed.
      const uintptr_t lo = before < after ? before : after;
      const uintptr_t hi = before < after ? after : before;
      std::memset(reinterpret_cast<void*>(lo), 0, hi - lo);
    }

    Zone* mZone;
    CLink mLinkSentinel;
    // Newest saved state first; null when nothing is pushed, which Clear tests in stacked zones.
    StateRecord* mpStates = nullptr;
  };
};

using CInlineDebugTraits = TInlineDebugZoneManagerTraits<inline_zone_debug::CInlineDebugHeader,
                                                         inline_zone_debug::CInlineDebugFooter>;

// The three aliases share the same block layout and checks and differ only in the manager template
// wrapped around them.
template <class Zone> using TInlineDebugZoneManager = TZoneManager<Zone, CInlineDebugTraits>;
template <class Zone> using TInlineDebugTempZoneManager = TTempZoneManager<Zone, CInlineDebugTraits>;
template <class Zone>
using TInlineDebugTempStackedZoneManager = TTempStackedZoneManager<Zone, CInlineDebugTraits>;

} // namespace vix
