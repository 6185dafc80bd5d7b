// The property kinds the engine provides for its basic value types, whether
// or not a reflected class of the engine uses them.
#include "vix/file/path.h"
#include "vix/kernel/string_tags.h"
#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <map>

namespace vix::reflect {

using CastablePtr = rtti::ICastable*;

// An explicit instantiation compiles all members of the template for the type, used or not. A type
// added here must therefore support everything the template does with it, or the build stops at
// this file.
template class DirectObjectPropertyType<char>;
template class DirectObjectPropertyType<short>;
template class DirectObjectPropertyType<int>;
template class DirectObjectPropertyType<long>;
template class DirectObjectPropertyType<float>;
template class DirectObjectPropertyType<double>;
template class DirectObjectPropertyType<bool>;
template class DirectObjectPropertyType<PoolString>;
template class DirectObjectPropertyType<Char4>;
template class DirectObjectPropertyType<Char8>;
template class DirectObjectPropertyType<file::Path>;
template class DirectObjectPropertyType<TVector2<float>>;
template class DirectObjectPropertyType<TVector3<float>>;
template class DirectObjectPropertyType<TVector4<float>>;
template class DirectObjectPropertyType<TMatrix4<float>>;
template class DirectObjectPropertyType<TransformNode>;
// The alias is the same type as rtti::ICastable*, so adding a line under that spelling too would
// instantiate it twice, which the language forbids.
template class DirectObjectPropertyType<CastablePtr>;
template class DirectObjectPropertyType<Object*>;

// The accessor list is shorter than the direct one: bool, Char4, Char8, TMatrix4<float> and
// Object* have no instantiation here.
template class AccessorObjectPropertyType<char>;
template class AccessorObjectPropertyType<short>;
template class AccessorObjectPropertyType<int>;
template class AccessorObjectPropertyType<long>;
template class AccessorObjectPropertyType<float>;
template class AccessorObjectPropertyType<double>;
template class AccessorObjectPropertyType<PoolString>;
template class AccessorObjectPropertyType<file::Path>;
template class AccessorObjectPropertyType<TVector2<float>>;
template class AccessorObjectPropertyType<TVector3<float>>;
template class AccessorObjectPropertyType<TVector4<float>>;
template class AccessorObjectPropertyType<TransformNode>;
template class AccessorObjectPropertyType<CastablePtr>;

// Gives one element type its three array kinds: direct, accessor and vector. The last line has no
// semicolon, since the place of use supplies it. An argument must not contain a bare comma, which
// the preprocessor would take as the start of a second argument.
#define VIX_INSTANTIATE_ARRAYS(T)                                                                  \
  template class DirectObjectArrayPropertyType<T>;                                                 \
  template class AccessorObjectArrayPropertyType<T>;                                               \
  template class DirectObjectVectorPropertyType<vector<T>>

VIX_INSTANTIATE_ARRAYS(char);
VIX_INSTANTIATE_ARRAYS(short);
VIX_INSTANTIATE_ARRAYS(int);
// long is a type of its own even where it has the size of int, so it needs its own line.
VIX_INSTANTIATE_ARRAYS(long);
VIX_INSTANTIATE_ARRAYS(float);
VIX_INSTANTIATE_ARRAYS(double);
VIX_INSTANTIATE_ARRAYS(PoolString);
VIX_INSTANTIATE_ARRAYS(file::Path);
VIX_INSTANTIATE_ARRAYS(TransformNode);
VIX_INSTANTIATE_ARRAYS(TVector2<float>);
VIX_INSTANTIATE_ARRAYS(TVector3<float>);
VIX_INSTANTIATE_ARRAYS(TVector4<float>);
VIX_INSTANTIATE_ARRAYS(CastablePtr);

// The interface templates are named separately, because instantiating a class does not instantiate
// all members of a template it derives from.
template class IObjectMapPropertyType<int, int>;
template class IObjectMapPropertyType<int, char>;
template class IObjectMapPropertyType<int, CastablePtr>;
// The direct kind takes the whole container type, so std::map and vixlut with the same key and
// value are two instantiations.
template class DirectObjectMapPropertyType<std::map<int, int>>;
template class DirectObjectMapPropertyType<vixlut<int, int>>;
template class DirectObjectMapPropertyType<std::map<PoolString, PoolString>>;
// The accessor kinds name only key and value types, or the key alone for maps of objects, and no
// container.
template class AccessorObjectMapPropertyType<int, char>;
template class AccessorObjectMapPropertyType<int, CastablePtr>;
template class AccessorObjectMapPropertyObject<int>;

} // namespace vix::reflect
