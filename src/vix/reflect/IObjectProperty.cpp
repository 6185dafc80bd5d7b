#include "vix/reflect/IObjectProperty.h"

// Property classes have a class object without name or factory.
VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectProperty);

namespace vix::reflect {

IObjectProperty::IObjectProperty() : mAnnotations(EKEYPOLICY_LUT) {}

void IObjectProperty::Annotate(const ConstString& key, const ConstString& value) {
  mAnnotations.insert(key, value);
}

ConstString IObjectProperty::GetAnnotation(const ConstString& key) const {
  auto it = mAnnotations.find(key);
  return it == mAnnotations.end() ? ConstString() : it->second;
}

} // namespace vix::reflect
