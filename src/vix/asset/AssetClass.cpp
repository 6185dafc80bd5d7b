#include "vix/asset/AssetClass.h"

#include "vix/asset/AssetCategory.h"

namespace vix::asset {
namespace {

// "AssetClass": the class object of AssetClass, a category under "ObjectClass".
AssetCategory gAssetClassClass(object::ObjectClass::GetClassStatic(),
                               [] { AssetClass::GetClassStatic()->SetName("AssetClass"); });

} // namespace

AssetCategory::AssetCategory(rtti::Class* parent, ClassInitializer initializer)
    : object::ObjectCategory(parent, initializer) {}

AssetClass::AssetClass(rtti::Class* parent, ClassInitializer initializer)
    : object::ObjectClass(parent, initializer) {}

AssetCategory* AssetClass::GetClassStatic() { return &gAssetClassClass; }

rtti::Class* AssetClass::GetClass() const { return GetClassStatic(); }

} // namespace vix::asset
