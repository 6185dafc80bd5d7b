// Zone managers: a uniform allocation interface over one zone. A manager is
// built from a zone type, a traits type that chooses the per-block header
// (none, or the inline debug header of debugzonemanager.h) and an allocation
// policy that chooses the end of a two-ended zone.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/mem/vixzone.h"

#include <cstddef>
#include <cstdint>

namespace vix {

// Puts one virtual allocation interface over different zones. With the plain traits a request is
// checked for alignment and size, has its alignment signed by the policy to choose an end, and
// goes to the zone, which picks the address; the result is range-checked on the way back, and a
// refusal is reported and returned as null. The allocation state sits in the zone, and a manager
// holds just a pointer to it, so the two managers of a two-ended zone work on one shared free gap
// and the zone must outlive both. Saved states are pushed and popped through the manager of the
// end they belong to.
class CMemoryManager;
class IZoneManager;

// Largest request a zone serves (zone sizes and block lengths are 32-bit).
constexpr size_t kMaxZoneRequest = 0x7FFFFF00u;

// Reads the per-block header of a manager. The default answers for managers
// without headers.
class IZoneHeaderAccessor {
public:
  virtual ~IZoneHeaderAccessor() = default;
  virtual uint32_t GetSize(const void* header) const = 0;
  virtual void* GetData(void* header) const = 0;
  virtual const char* GetFile(const void* header) const = 0;
  virtual int32_t GetLine(const void* header) const = 0;
  virtual const char* GetTag(const void* header) const = 0;
  virtual const char* const* GetTags(const void* header, int32_t& count) const = 0;
  virtual uint32_t GetChecksum(const void* header) const = 0;
  virtual void Seal(void* header) const = 0;
  virtual void Unseal(void* header) const = 0;
  virtual void* GetHeader(void* data) const = 0;
};

// The answers are constants and the header argument is not read, so a null header is accepted.
// That matters because the plain managers return null from BlockHeader.
class DefaultZoneHeaderAccessor : public IZoneHeaderAccessor {
public:
  uint32_t GetSize(const void*) const override { return 0; }
  void* GetData(void*) const override { return nullptr; }
  const char* GetFile(const void*) const override { return "(unknown)"; }
  int32_t GetLine(const void*) const override { return -1; }
  const char* GetTag(const void*) const override { return nullptr; }
  // The count is set to 0 along with the null array, so a caller that loops by count does not
  // touch the pointer.
  const char* const* GetTags(const void*, int32_t& count) const override {
    count = 0;
    return nullptr;
  }
  uint32_t GetChecksum(const void*) const override { return 0; }
  void Seal(void*) const override {}
  void Unseal(void*) const override {}
  void* GetHeader(void*) const override { return nullptr; }
};

// Walks the blocks of a manager: {manager, link}.
struct ZoneBlockIterator {
  IZoneManager* mpManager = nullptr;
  // Position inside the manager's block list. Its meaning belongs to the manager, which turns it
  // into the next position or into a header; null is the end position of the plain managers.
  void* mpLink = nullptr;

  // Compares the link alone, so two iterators with null links are equal even when their managers
  // differ. Compare iterators of one manager only.
  bool operator==(const ZoneBlockIterator& other) const { return mpLink == other.mpLink; }
  bool operator!=(const ZoneBlockIterator& other) const { return mpLink != other.mpLink; }
  inline ZoneBlockIterator& operator++();
  inline void* Header() const;
  inline bool Valid() const;
};

class IZoneManager {
public:
  virtual ~IZoneManager() = default;
  // Full form: file, line and the manager whose memory tags feed a debug header.
  virtual void* Allocate(size_t size, int32_t alignment, const char* file, int32_t line,
                         CMemoryManager* tags) = 0;
  virtual void* Allocate(size_t size, int32_t alignment) = 0;
  virtual bool Deallocate(void* pointer) = 0;
  virtual void Clear() = 0;
  virtual bool Contains(const void* pointer) const = 0;
  virtual bool Validate() = 0;
  virtual void DumpUsage() = 0;
  virtual void GetZoneRange(uintptr_t& base, uint32_t& size) const = 0;
  virtual bool IsAllocatedBlock(const void* pointer) = 0;
  virtual ZoneBlockIterator BlocksBegin() = 0;
  virtual ZoneBlockIterator BlocksEnd() = 0;
  virtual const IZoneHeaderAccessor& GetHeaderAccessor() const = 0;
  virtual void* NextBlock(void* link) = 0;
  virtual void* BlockHeader(void* link) = 0;
  virtual bool CheckBlock(void* header) = 0;
};

// Defined after IZoneManager because the body calls into it and the class is only forward-declared
// where the iterator is. A default-built iterator has no manager and must not be advanced or
// dereferenced.
inline ZoneBlockIterator& ZoneBlockIterator::operator++() {
  mpLink = mpManager->NextBlock(mpLink);
  return *this;
}
inline void* ZoneBlockIterator::Header() const { return mpManager->BlockHeader(mpLink); }
inline bool ZoneBlockIterator::Valid() const { return mpManager->CheckBlock(Header()); }

// Sees a two-ended zone as three consecutive parts: permanent blocks at the bottom, the free gap,
// temporary blocks at the top. An address in the gap is neither permanent nor temporary.
class ITempZoneInterface {
public:
  virtual ~ITempZoneInterface() = default;
  virtual void GetFreeRange(uintptr_t& base, uint32_t& size) const = 0;
  virtual bool IsPermanentBlock(const void* pointer) const = 0;
  virtual bool IsTemporaryBlock(const void* pointer) const = 0;
};

class IStackedZoneInterface {
public:
  virtual ~IStackedZoneInterface() = default;
  // The argument is a manager that supplies memory for the saved-state record, so that the record
  // need not come out of the zone being saved.
  virtual bool PushState(IZoneManager* stateAllocator) = 0;
  virtual void PopState() = 0;
};

class ITempZoneManager : public IZoneManager, public ITempZoneInterface {
public:
  virtual IZoneManager* GetTempZoneManager() = 0;
};

class IStackedZoneManager : public IZoneManager, public IStackedZoneInterface {};

// Derives from the stacked manager and the temp interface, not from ITempZoneManager, so it cannot
// be passed where an ITempZoneManager is expected. Its nested manager is itself stacked, which
// lets the temporary end save and restore states of its own.
class ITempStackedZoneManager : public IStackedZoneManager, public ITempZoneInterface {
public:
  virtual IStackedZoneManager* GetTempZoneManager() = 0;
};

// ---------------------------------------------------------------------------
// Helpers shared by the manager templates

namespace zone_detail {
// The engine formatter takes 32-bit arguments; pointers print by their low word.
inline uint32_t PrintablePointer(const void* p) {
  // Keeps the low 32 bits: 0x7FFF12345678 prints as 0x12345678. Two different 64-bit pointers can
  // therefore print alike.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
// Calls OnAllocationFailure on the current memory manager and prints
// "CZoneManager::<zone>::Allocate(size,alignment) failed".
void ReportAllocationFailure(const char* zoneName, size_t size, int32_t alignment);
void ReportDeallocationFailure(const char* zoneName, const void* pointer);
void PrintUsage(uint32_t used, uint32_t rangeSize);
// The zone a manager works on; stateless zones (the C heap) have one shared
// instance and managers hold a null zone pointer for them.
template <class Zone> Zone& ZoneOf(Zone* zone) {
  // The test is made at compile time, so a stateless zone ignores the pointer and a stateful one
  // dereferences it unchecked. The static gives one instance per zone type.
  if constexpr (Zone::kStateless) {
    static Zone sZone;
    return sZone;
  } else {
    return *zone;
  }
}
// The current memory manager, or null while none exists yet.
CMemoryManager* CurrentMemoryManagerIfAny();
} // namespace zone_detail

// ---------------------------------------------------------------------------
// Allocation policies: which end of the zone a manager serves.

struct CPermanentAllocationPolicy {
  static constexpr int32_t kSign = 1;
  template <class Zone> static void ClearZone(Zone& zone) { zone.ClearAll(); }
  template <class Zone> static bool PushZoneState(Zone& zone, IZoneManager* provider) {
    return zone.PushState(provider);
  }
  template <class Zone> static void PopZoneState(Zone& zone) { zone.PopState(); }
  template <class Zone> static uintptr_t EndPosition(const Zone& zone) { return zone.PermanentEnd(); }
};

struct CTemporaryAllocationPolicy {
  // Negates the requested alignment, which the zones read as downwards. With no header,
  // AlignZoneAddress moves 0x1FF5 down to 0x1FF0 for -16, but up to 0x2000 for +16.
  static constexpr int32_t kSign = -1;
  template <class Zone> static void ClearZone(Zone& zone) { zone.ClearTempEnd(); }
  template <class Zone> static bool PushZoneState(Zone& zone, IZoneManager* provider) {
    return zone.PushTempState(provider);
  }
  template <class Zone> static void PopZoneState(Zone& zone) { zone.PopTempState(); }
  template <class Zone> static uintptr_t EndPosition(const Zone& zone) { return zone.TemporaryEnd(); }
};

// ---------------------------------------------------------------------------
// Plain traits: no per-block data.

struct CPlainZoneManagerTraits {
  static constexpr uint32_t kHeaderSize = 0;

  // Implements what does not depend on the shape of the zone and leaves Contains, GetZoneRange and
  // the temp and stacked methods to the derived managers. The interface is a template parameter so
  // that one body can serve under each of the manager interfaces without a second IZoneManager
  // base.
  template <class Zone, class Interface, class Policy> class TTraitImplementation : public Interface {
  public:
    explicit TTraitImplementation(Zone* zone) : mZone(zone) {}

    void* Allocate(size_t size, int32_t alignment, const char*, int32_t, CMemoryManager*) override {
      // Drops file, line and tags, since there is no header to store them in. The call is virtual,
      // so an override of the short form also serves the full one.
      return Allocate(size, alignment);
    }
    void* Allocate(size_t size, int32_t alignment) override {
      // Callers pass a positive alignment whichever end they use; the sign is added below. Zero or
      // a negative value stops the program, even for a request of 0 bytes, because this check
      // comes first.
      VIX_ZONE_CHECK(alignment > 0, "alignment > 0");
      // An empty request gives null without a failure report, so null alone does not mean that the
      // zone is full.
      if (size == 0)
        return nullptr;
      // The limit is tested before the cast to 32 bits. Otherwise a request of 0x100000010 bytes
      // would be cut to 0x10 and come back as a block far too small. 0x7FFFFF00 still reaches the
      // zone; one byte more is reported as a failure.
      void* result = size <= kMaxZoneRequest
                         ? GetZone().Allocate(static_cast<uint32_t>(size), 0, Policy::kSign * alignment)
                         : nullptr;
      if (result != nullptr) {
        // Managers of stateless zones hold a null pointer and skip the range test, as the C heap
        // has no range to test against.
        VIX_ZONE_CHECK(!mZone || mZone->InsideZone(result),
                       "result == NULL || !mZone || mZone->InsideZone(result)");
        return result;
      }
      zone_detail::ReportAllocationFailure(Zone::Name(), size, alignment);
      return nullptr;
    }
    bool Deallocate(void* pointer) override {
      // Null returns false with no report, unlike a pointer the zone refuses. A pointer outside
      // the zone is treated more severely still: the check below stops the program.
      if (pointer == nullptr)
        return false;
      VIX_ZONE_CHECK(!mZone || mZone->InsideZone(pointer),
                     "ptr == NULL || !mZone || mZone->InsideZone(ptr)");
      if (!GetZone().Deallocate(pointer)) {
        zone_detail::ReportDeallocationFailure(Zone::Name(), pointer);
        return false;
      }
      return true;
    }
    // The policy decides how much goes: ClearAll for a permanent manager, ClearTempEnd for a
    // temporary one. Over CSystemZone both are empty, so its blocks stay allocated.
    void Clear() override { Policy::ClearZone(GetZone()); }
    bool Validate() override { return GetZone().Validate(); }
    void DumpUsage() override {
      uintptr_t base = 0;
      uint32_t size = 0;
      // Resolved in the derived manager, so the size printed is that manager's own range. The used
      // count is passed as 0 because no per-block data is kept to add up.
      this->GetZoneRange(base, size);
      zone_detail::PrintUsage(0, size);
    }
    // True for every pointer, since there are no records to look it up in; it does not prove that
    // the block is live.
    bool IsAllocatedBlock(const void*) override { return true; }
    // Begin and end are both null links, so a walk over a plain manager visits nothing.
    ZoneBlockIterator BlocksBegin() override { return {this, nullptr}; }
    ZoneBlockIterator BlocksEnd() override { return {this, nullptr}; }
    const IZoneHeaderAccessor& GetHeaderAccessor() const override {
      static const DefaultZoneHeaderAccessor accessor;
      return accessor;
    }
    void* NextBlock(void*) override { return nullptr; }
    void* BlockHeader(void*) override { return nullptr; }
    bool CheckBlock(void*) override { return true; }

    Zone* GetZonePointer() const { return mZone; }

  protected:
    Zone& GetZone() const { return zone_detail::ZoneOf(mZone); }
    // Dereferences the pointer directly instead of going through ZoneOf, so saved states need a
    // manager with a real zone.
    bool DoPushState(IZoneManager* provider) { return Policy::PushZoneState(*mZone, provider); }
    void DoPopState() { Policy::PopZoneState(*mZone); }

    Zone* mZone;
  };
};

// ---------------------------------------------------------------------------
// Managers

// One end of a zone (the whole zone for one-ended zones).
template <class Zone, class Traits, class Policy = CPermanentAllocationPolicy>
class TZoneManager : public Traits::template TTraitImplementation<Zone, IZoneManager, Policy> {
  using Base = typename Traits::template TTraitImplementation<Zone, IZoneManager, Policy>;

public:
  explicit TZoneManager(Zone* zone) : Base(zone) {}

  bool Contains(const void* pointer) const override {
    return this->mZone == nullptr || this->mZone->InsideZone(pointer);
  }
  void GetZoneRange(uintptr_t& base, uint32_t& size) const override {
    if (this->mZone == nullptr) {
      base = 0;
      // A temporary manager reports just the part in use at the top, from TemporaryEnd to the
      // zone's end, while a permanent one reports the whole zone. The compile-time branch lets
      // zones without a TemporaryEnd be used here.
      size = 0;
    } else if constexpr (Policy::kSign < 0) {
      base = this->mZone->TemporaryEnd();
      size = static_cast<uint32_t>(this->mZone->GetEnd() - base);
    } else {
      base = this->mZone->GetBase();
      size = this->mZone->GetSize();
    }
  }
};

namespace zone_detail {
// The temporary-end interface shared by the two-ended managers.
template <class Zone> struct TempRanges {
  static void FreeRange(const Zone* zone, uintptr_t& base, uint32_t& size) {
    // For a zone from 0x1000 to 0x2000 with its permanent end at 0x1400 and temporary end at
    // 0x1C00, the gap starts at 0x1400 and holds 0x800 bytes.
    base = zone->PermanentEnd();
    size = static_cast<uint32_t>(zone->TemporaryEnd() - base);
  }
  static bool Permanent(const Zone* zone, const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // The qualified call picks the plain base-to-end test over the zone's own InsideZone. The
    // bound is exclusive: PermanentEnd itself is the first byte of the gap.
    return zone->IZone::InsideZone(a) && a < zone->PermanentEnd();
  }
  static bool Temporary(const Zone* zone, const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // The bound is inclusive here, as TemporaryEnd is the lowest byte in use at the top.
    return zone->IZone::InsideZone(a) && a >= zone->TemporaryEnd();
  }
};
} // namespace zone_detail

// Two-ended zone: this manager serves the permanent end, the nested one the
// temporary end.
template <class Zone, class Traits>
class TTempZoneManager
    : public Traits::template TTraitImplementation<Zone, ITempZoneManager, CPermanentAllocationPolicy> {
  using Base = typename Traits::template TTraitImplementation<Zone, ITempZoneManager,
                                                              CPermanentAllocationPolicy>;
  using Ranges = zone_detail::TempRanges<Zone>;

public:
  using XTempZoneManager = TZoneManager<Zone, Traits, CTemporaryAllocationPolicy>;

  explicit TTempZoneManager(Zone* zone) : Base(zone), mTempManager(zone) {}

  // Asks the zone as a whole, so blocks of the temporary end count too. Use IsPermanentBlock or
  // IsTemporaryBlock to tell the ends apart.
  bool Contains(const void* pointer) const override { return this->mZone->InsideZone(pointer); }
  void GetZoneRange(uintptr_t& base, uint32_t& size) const override {
    base = this->mZone->GetBase();
    // Covers the permanent part only, unlike TZoneManager, which gives the full zone size for a
    // permanent policy.
    size = static_cast<uint32_t>(this->mZone->PermanentEnd() - base);
  }
  void GetFreeRange(uintptr_t& base, uint32_t& size) const override {
    Ranges::FreeRange(this->mZone, base, size);
  }
  bool IsPermanentBlock(const void* p) const override { return Ranges::Permanent(this->mZone, p); }
  bool IsTemporaryBlock(const void* p) const override { return Ranges::Temporary(this->mZone, p); }
  // The returned manager is a member of this one: it must not be deleted and is gone when this
  // object is.
  IZoneManager* GetTempZoneManager() override { return &mTempManager; }

private:
  XTempZoneManager mTempManager;
};

// Two-ended zone with saved states at both ends (frame zone).
template <class Zone, class Traits>
class TTempStackedZoneManager
    : public Traits::template TTraitImplementation<Zone, ITempStackedZoneManager,
                                                   CPermanentAllocationPolicy> {
  using Base = typename Traits::template TTraitImplementation<Zone, ITempStackedZoneManager,
                                                              CPermanentAllocationPolicy>;
  using Ranges = zone_detail::TempRanges<Zone>;

public:
  class XStackedZoneManager
      : public Traits::template TTraitImplementation<Zone, IStackedZoneManager,
                                                     CTemporaryAllocationPolicy> {
    using TempBase = typename Traits::template TTraitImplementation<Zone, IStackedZoneManager,
                                                                    CTemporaryAllocationPolicy>;

  public:
    explicit XStackedZoneManager(Zone* zone) : TempBase(zone) {}
    bool Contains(const void* pointer) const override { return this->mZone->InsideZone(pointer); }
    void GetZoneRange(uintptr_t& base, uint32_t& size) const override {
      base = this->mZone->TemporaryEnd();
      size = static_cast<uint32_t>(this->mZone->GetEnd() - base);
    }
    // Goes through the temporary policy to PushTempState, whereas the outer manager's PushState
    // reaches the zone's PushState. A state pushed here must be popped here.
    bool PushState(IZoneManager* provider) override { return this->DoPushState(provider); }
    void PopState() override { this->DoPopState(); }
  };

  explicit TTempStackedZoneManager(Zone* zone) : Base(zone), mTempManager(zone) {}

  bool Contains(const void* pointer) const override { return this->mZone->InsideZone(pointer); }
  void GetZoneRange(uintptr_t& base, uint32_t& size) const override {
    base = this->mZone->GetBase();
    size = static_cast<uint32_t>(this->mZone->PermanentEnd() - base);
  }
  bool PushState(IZoneManager* provider) override { return this->DoPushState(provider); }
  void PopState() override { this->DoPopState(); }
  void GetFreeRange(uintptr_t& base, uint32_t& size) const override {
    Ranges::FreeRange(this->mZone, base, size);
  }
  bool IsPermanentBlock(const void* p) const override { return Ranges::Permanent(this->mZone, p); }
  bool IsTemporaryBlock(const void* p) const override { return Ranges::Temporary(this->mZone, p); }
  IStackedZoneManager* GetTempZoneManager() override { return &mTempManager; }

private:
  XStackedZoneManager mTempManager;
};

} // namespace vix
