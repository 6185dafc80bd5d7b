// The class object of every asset class.
#pragma once

#include "vix/asset/AssetCategory.h"
#include "vix/object/ObjectClass.h"

namespace vix::asset {

class AssetClass : public object::ObjectClass {
public:
  AssetClass(rtti::Class* parent, ClassInitializer initializer);

  // The category named "AssetClass", the class of every asset class.
  static AssetCategory* GetClassStatic();
  rtti::Class* GetClass() const override;
};

} // namespace vix::asset
