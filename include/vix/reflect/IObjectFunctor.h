// Script-callable methods: a functor is called by name with an argument
// record whose arguments move through a bidirectional serializer.
#pragma once

namespace vix {
class Object;
}

namespace vix::reflect {

class BidirectionalSerializer;

// The arguments of one call.
class IInvokation {
public:
  virtual int GetNumParameters() const = 0;
  // Transfers argument number index; an index beyond the arguments fails the
  // serializer.
  virtual void ApplyParam(BidirectionalSerializer& bidi, int index) = 0;
  // The address of the argument block.
  virtual void* GetParamAddress() = 0;
  virtual ~IInvokation() = default;
};

class IObjectFunctor {
public:
  // Calls the method on the object with the arguments; when result is given
  // the method's result is written to it.
  virtual void Invoke(Object* object, const IInvokation* invokation,
                      BidirectionalSerializer* result = nullptr) const = 0;
  // A new, empty argument record; the caller owns it.
  virtual IInvokation* CreateInvokation() const = 0;
  // The functor's flag, false when the functor is built.
  virtual bool GetFlag() const { return mbFlag; }

  virtual ~IObjectFunctor() = default;

protected:
  bool mbFlag = false;
};

} // namespace vix::reflect
