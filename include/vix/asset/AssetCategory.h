// The category of asset classes: the class object named "AssetClass" (alias
// "OldAssetClass") is an instance of it.
#pragma once

#include "vix/object/ObjectCategory.h"

namespace vix::asset {

class AssetCategory : public object::ObjectCategory {
public:
  AssetCategory(rtti::Class* parent, ClassInitializer initializer);
};

} // namespace vix::asset
