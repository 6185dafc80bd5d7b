/*
 * Reports requests for asset types that cannot make assets: Create prints a notice and asserts,
 * while Refuse just prints an error and lets its caller go on.
 */
#include "vix/asset/VirtualAsset.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"

VIX_RTTI_IMPLEMENT(vix::asset::VirtualAsset, "VirtualAsset");

namespace vix::asset {

void VirtualAsset::SetType(const PieceString& type) {
  mTypeName = AddPooledString(type);
  vixprintf("\n\n\n----------------------------------------\n Virtual Asset of type \"%s\" "
            "created!\n----------------------------------------\n",
            mTypeName.IsSet() ? mTypeName.c_str() : "");
}

PoolString VirtualAsset::GetType() const { return mTypeName; }

void VirtualAsset::Create(const PieceString& type) {
  // The asset is a local and is gone on return, so the caller gets no object from it.
  VirtualAsset asset;
  asset.SetType(type);
  VIX_ASSERT_MSG(false, "Virtual Assets not supported yet");
}

void VirtualAsset::Refuse(const PieceString& type) {
  vixprintf("ERROR: Virtual Asset of type \"%.*s\" created! Virtual Assets not supported yet\n",
            int(type.length()), type.data());
}

} // namespace vix::asset
