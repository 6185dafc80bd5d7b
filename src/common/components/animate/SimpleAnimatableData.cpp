// Simple animatable data and the bone-mask expressions.
#include "common/components/animate/AnimSeqTable.h"
#include "common/components/animate/SimpleAnimatable.h"

#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/anim/skeleton.h"
#include "vix/reflect/DirectObjectMapProperty.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace tolv::ent {

using vix::PoolString;
using vix::lev2::XgmAnimMask;
using vix::lev2::XgmSkeleton;

// Registers the component data's maps for reflection, frees the tables it owns and turns bone-mask
// expressions into joint masks. An expression is "*" for the whole skeleton, "~" before another
// expression to invert it, "tree(joint)" for a joint and its descendants, or the name of another
// mask in the data's own map, whose text is then parsed in turn. ParseBoneMaskExpression is the
// way in, and ParseInto does the recursion. Data in error gives an empty mask after a printed
// warning.
void SimpleAnimatableData::Describe() {
  using vix::reflect::DirectObjectMapPropertyType;
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "animate");
  auto& d = GetClassStatic()->Description();
  d.AddProperty("AnimationMap", new DirectObjectMapPropertyType<AnimationMap>(&SimpleAnimatableData::mAnimationMap));
  d.AnnotateProperty("AnimationMap", "editor.assettype", "xganim");
  d.AnnotateProperty("AnimationMap", "editor.assetclass", "xganim");
  d.AddProperty("AnimSeqTableMap",
                vix::reflect::Owning(new DirectObjectMapPropertyType<AnimSeqTableMap>(&SimpleAnimatableData::mAnimSeqTableMap),
                                     vix::reflect::Ownership::kOwnsRepeated));
  d.AnnotateProperty("AnimSeqTableMap", "editor.factorylistbase", "AnimSeqTable");
  d.AddProperty("AnimMaskMap", new DirectObjectMapPropertyType<AnimMaskMap>(&SimpleAnimatableData::mAnimMaskMap));
}

SimpleAnimatableData::SimpleAnimatableData()
    : mAnimationMap(vix::EKEYPOLICY_LUT), mAnimSeqTableMap(vix::EKEYPOLICY_LUT), mAnimMaskMap(vix::EKEYPOLICY_LUT) {}

SimpleAnimatableData::~SimpleAnimatableData() {
  // A file may name one table under several animations.
  std::set<AnimSeqTable*> owned;
  // Gathering the pointers in a set first gives one delete per table; deleting straight from the
  // map would free a shared table twice.
  for (auto& entry : mAnimSeqTableMap)
    owned.insert(entry.second);
  for (AnimSeqTable* table : owned)
    delete table;
}

vix::ent::ComponentInst* SimpleAnimatableData::CreateComponent(vix::ent::Entity* entity) const {
  return new SimpleAnimatableInst(this, entity);
}

namespace {

// The parser hands this pointer straight to strcmp, which must not get null, so an unset name
// becomes empty text.
const char* MaskText(const PoolString& s) { return s.IsSet() ? s.c_str() : ""; }

// Parses one expression; false when the data is in error (a joint the
// skeleton lacks, or a cycle of mask names), after its warning. `steps`
// counts the mask names followed so far.
bool ParseInto(XgmAnimMask& mask, const XgmSkeleton& skeleton, const SimpleAnimatableData& data,
               const char* expression, size_t steps) {
  // Clearing first drops whatever the caller's mask held, and the branches below only ever enable
  // joints.
  mask.DisableAll();
  if (std::strcmp(expression, "*") == 0) {
    mask.EnableAll();
    return true;
  }
  const int count = skeleton.GetNumJoints();
  if (expression[0] == '~') {
    XgmAnimMask inner;
    // The rest of the text fills a separate mask, so "~tree(hip)" enables the joints outside hip's
    // subtree and "~~*" comes back to all of them. No mask name is followed here, so steps is
    // passed on unchanged; the text shortens by a character each time, which ends the recursion.
    if (!ParseInto(inner, skeleton, data, expression + 1, steps))
      return false;
    for (int joint = 0; joint < count; ++joint)
      if (inner.GetBits(joint) == 0)
        mask.Enable(joint, 3);
    return true;
  }
  static constexpr char kTree[] = "tree(";
  if (std::strncmp(expression, kTree, sizeof(kTree) - 1) == 0) {
    const char* name = expression + sizeof(kTree) - 1;
    const char* close = std::strchr(name, ')');
    // Without a closing bracket the name runs to the end of the text; anything after the bracket
    // is ignored.
    const std::string joint_name = close != nullptr ? std::string(name, close) : std::string(name);
    const int root = skeleton.GetJointIndex(vix::AddPooledString(joint_name.c_str()));
    if (root < 0) {
      vixprintf("WARNING: bone mask names a joint the skeleton lacks: %s\n", joint_name.c_str());
      return false;
    }
    // Whole passes in index order until one adds nothing, so that a child
    // listed before its parent is found by a later pass.
    std::vector<bool> in_set(size_t(count), false);
    in_set[size_t(root)] = true;
    // Example: joint 0 has parent 2, joint 2 has parent 1, and the root is 1. The first pass adds
    // 2, the second adds 0, and the third adds nothing and ends the loop.
    for (bool added = true; added;) {
      added = false;
      for (int joint = 0; joint < count; ++joint) {
        const int parent = skeleton.GetJointParent(joint);
        if (!in_set[size_t(joint)] && parent >= 0 && parent < count && in_set[size_t(parent)]) {
          in_set[size_t(joint)] = true;
          added = true;
        }
      }
    }
    for (int joint = 0; joint < count; ++joint)
      if (in_set[size_t(joint)])
        mask.Enable(joint, 3);
    return true;
  }
  const auto& masks = data.GetAnimMaskMap();
  auto found = masks.find(vix::AddPooledString(expression));
  // An unknown name is not an error: the mask stays empty, and a "~" in front of it therefore
  // enables every joint.
  if (found == masks.end())
    return true;
  // A chain without repeats follows at most as many names as the map holds. If a and b are the
  // only masks and name each other, a is followed at step 0, b at step 1, and the second visit to
  // a stops at step 2.
  if (steps >= masks.size()) {
    vixprintf("WARNING: bone masks refer to each other in a cycle: %s\n", expression);
    return false;
  }
  return ParseInto(mask, skeleton, data, MaskText(found->second), steps + 1);
}

} // namespace

void ParseBoneMaskExpression(XgmAnimMask& mask, const XgmSkeleton& skeleton, const SimpleAnimatableData& data,
                             const PoolString& expression) {
  if (!ParseInto(mask, skeleton, data, MaskText(expression), 0))
    mask.DisableAll();
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::SimpleAnimatableData, "SimpleAnimatableData");
