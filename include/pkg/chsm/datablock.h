// Per-instance storage of a state-machine tree: every component that keeps
// state per running instance holds a typed reference; one allocation pass
// over the tree places each reference at a fixed offset, and every instance
// owns one byte block of the tree's total size whose slots are constructed
// and destroyed by passes over the tree.
#pragma once

#include "vix/kernel/assert.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace vix {

class DataBlock {
public:
  // The running layout of the allocation pass.
  struct Layout {
    unsigned miAlignment = 4; // the largest alignment requested so far
    unsigned miSize = 0;      // bytes used so far

    // Rounds the size up to the alignment, returns that offset and grows the
    // size by the bytes.
    unsigned Allocate(unsigned bytes, unsigned alignment);
  };

  class IReference {
  public:
    virtual ~IReference() = default;
    virtual size_t Size() const = 0;
    virtual void Construct(DataBlock& block) const = 0;
    virtual void Destruct(DataBlock& block) const = 0;
    virtual void Allocate(Layout& layout) = 0;
  };

  // A slot of type T. Slots take 4-byte steps; a type that needs more (a
  // pointer, a container) is aligned to its own alignment.
  template <typename T> class Reference : public IReference {
  public:
    static constexpr unsigned kAlignment = alignof(T) > 4 ? unsigned(alignof(T)) : 4u;

    size_t Size() const override { return sizeof(T); }
    void Construct(DataBlock& block) const override { ::new (Address(block)) T(); }
    void Destruct(DataBlock& block) const override { static_cast<T*>(Address(block))->~T(); }
    void Allocate(Layout& layout) override {
      if (miOffset == -1)
        miOffset = int32_t(layout.Allocate(unsigned(sizeof(T)), kAlignment));
    }

    T& Get(DataBlock& block) const { return *static_cast<T*>(Address(block)); }
    int32_t GetOffset() const { return miOffset; }
    bool IsAllocated() const { return miOffset != -1; }

  private:
    void* Address(DataBlock& block) const {
      VIX_ASSERT_MSG(miOffset != -1, "Must call Allocate first");
      return block.Data() + miOffset;
    }

    int32_t miOffset = -1;
  };

  // A block of the size; its storage is aligned for every slot type.
  explicit DataBlock(size_t size);
  ~DataBlock();
  DataBlock(const DataBlock&) = delete;
  DataBlock& operator=(const DataBlock&) = delete;

  unsigned char* Data() { return mpData; }
  size_t GetSize() const { return miSize; }

private:
  static constexpr std::align_val_t kBlockAlignment{16};
  unsigned char* mpData;
  size_t miSize;
};

// A visitor of the data references of a tree.
class IDataReferenceOperation {
public:
  virtual ~IDataReferenceOperation() = default;
  virtual void Apply(DataBlock::IReference& reference) = 0;
};

class AllocateDataReferences : public IDataReferenceOperation {
public:
  explicit AllocateDataReferences(DataBlock::Layout* layout) : mpLayout(layout) {}
  void Apply(DataBlock::IReference& reference) override { reference.Allocate(*mpLayout); }

private:
  DataBlock::Layout* mpLayout;
};

class ConstructDataReferences : public IDataReferenceOperation {
public:
  explicit ConstructDataReferences(DataBlock* block) : mpBlock(block) {}
  void Apply(DataBlock::IReference& reference) override { reference.Construct(*mpBlock); }

private:
  DataBlock* mpBlock;
};

class DestructDataReferences : public IDataReferenceOperation {
public:
  explicit DestructDataReferences(DataBlock* block) : mpBlock(block) {}
  void Apply(DataBlock::IReference& reference) override { reference.Destruct(*mpBlock); }

private:
  DataBlock* mpBlock;
};

} // namespace vix
