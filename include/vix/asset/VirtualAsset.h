// The stand-in for an asset whose class cannot make instances. Such assets
// are not supported: making one prints a banner naming its type and stops
// the program.
#pragma once

#include "vix/asset/Asset.h"

namespace vix::asset {

class VirtualAsset : public rtti::RTTI<VirtualAsset, Asset> {
public:
  VirtualAsset() = default;

  // Stores the type name and prints the banner.
  void SetType(const PieceString& type);
  // The stored type name instead of the class's.
  PoolString GetType() const override;

  // Makes a virtual asset of that type: prints the banner and stops the
  // program ("Virtual Assets not supported yet"); never returns.
  [[noreturn]] static void Create(const PieceString& type);
  // The same refusal for an asset asked for by data (an asset reference read
  // from a file): prints the banner's text and "Virtual Assets not supported
  // yet" as one "ERROR: " line; the program goes on and the caller fails.
  static void Refuse(const PieceString& type);

private:
  PoolString mTypeName;
};

} // namespace vix::asset
