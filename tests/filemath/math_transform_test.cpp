/*
 * Checks a matrix-based transform and the nodes that link such transforms into parent chains. A
 * node's world matrix is its own matrix multiplied by those of its ancestors, nearest first, as
 * row vectors require. SetParentLink only links, while SetParent and UnParent also rewrite the
 * node's local transform so that it stays in place. The tests record the world matrix before such
 * a change and compare it, or its parts, afterwards.
 */
#include "vix/math/transform.h"

#include "testing/death.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vix;
using mathtest::ExpectMatrixNear;
using mathtest::ExpectNear3;

namespace {

using V3 = TVector3<float>;
using M4 = TMatrix4<float>;
using Q = TQuaternion<float>;

// A new matrix is the identity, so this one moves points without turning or scaling them.
M4 Translation(float x, float y, float z) {
  M4 m;
  m.SetTranslation(x, y, z);
  return m;
}

TEST(MathTransform, MatrixTransformPartsAndSetters) {
  Transform3DMatrix xf;
  EXPECT_EQ(xf.GetMatrix(), M4());
  Q rot;
  rot.FromAxisAngle(TVector4<float>(0, 0, 1, 0.5f));
  M4 m;
  m.ComposeMatrix(V3(1, 2, 3), rot, 2.0f);
  xf.SetMatrix(m);
  V3 pos;
  xf.GetPosition(pos);
  EXPECT_EQ(pos, V3(1, 2, 3));
  EXPECT_NEAR(xf.GetScale(), 2.0f, 1e-5);
  Q got;
  xf.GetRotation(got);
  // q and -q are the same rotation, so an absolute dot product of 1 means that they agree.
  EXPECT_NEAR(std::fabs(got.Dot(rot)), 1.0f, 1e-5);

  // Each setter keeps the other two parts.
  xf.SetPosition(V3(-4, 0, 9));
  EXPECT_NEAR(xf.GetScale(), 2.0f, 1e-5);
  xf.SetScale(3.0f);
  xf.GetPosition(pos);
  ExpectNear3(pos, V3(-4, 0, 9));
  xf.GetRotation(got);
  EXPECT_NEAR(std::fabs(got.Dot(rot)), 1.0f, 1e-5);
  Q other;
  other.FromAxisAngle(TVector4<float>(1, 0, 0, 1.0f));
  xf.SetRotation(other);
  EXPECT_NEAR(xf.GetScale(), 3.0f, 1e-5);
  xf.GetPosition(pos);
  ExpectNear3(pos, V3(-4, 0, 9));
  M4 expected;
  expected.ComposeMatrix(V3(-4, 0, 9), other, 3.0f);
  ExpectMatrixNear(xf.GetMatrix(), expected);
}

TEST(MathTransform, SettingTheScaleMakesItUniform) {
  Transform3DMatrix xf;
  M4 m;
  // The axes start with lengths 1, 2 and 1. Multiplying by a common factor would keep them uneven,
  // so SetScale has to bring each row to length 3.
  m.SetScale(1, 2, 1);
  xf.SetMatrix(m);
  xf.SetScale(3.0f);
  const M4& r = xf.GetMatrix();
  for (int row = 0; row < 3; row++)
    EXPECT_NEAR(V3(r.mElements[row][0], r.mElements[row][1], r.mElements[row][2]).Mag(), 3.0f, 1e-5);
}

TEST(MathTransform, WorldMatricesFollowTheParentChain) {
  TransformNode root, mid, leaf;
  root.GetTransform()->SetMatrix(Translation(10, 0, 0));
  M4 rot;
  rot.SetRotateZ(float(M_PI / 2));
  rot.SetTranslation(0, 5, 0);
  mid.GetTransform()->SetMatrix(rot);
  leaf.GetTransform()->SetMatrix(Translation(1, 0, 0));
  // Linking leaves the local matrices as they are, so the children move along with the new parent.
  mid.SetParentLink(&root);
  leaf.SetParentLink(&mid);
  M4 world;
  leaf.GetMatrix(world);
  // (1,0,0) turned to (0,1,0), moved by (0,5,0), then by (10,0,0).
  ExpectNear3(world.GetTranslation(), V3(10, 6, 0));
  // With row vectors the leaf's matrix comes first and the root's last; another order would turn
  // the root's offset as well.
  ExpectMatrixNear(world, leaf.GetTransform()->GetMatrix() * rot * Translation(10, 0, 0));
  EXPECT_EQ(leaf.GetParent(), &mid);
  root.GetMatrix(world);
  EXPECT_EQ(world, Translation(10, 0, 0));
}

TEST(MathTransform, ParentingWithCompensation) {
  TransformNode parent, node;
  parent.GetTransform()->SetMatrix(Translation(10, 0, 0));
  node.GetTransform()->SetMatrix(Translation(1, 0, 0));
  node.SetParentLink(&parent);
  M4 world;
  node.GetMatrix(world);
  EXPECT_EQ(world.GetTranslation(), V3(11, 0, 0));

  // The world position 1 + 10 = 11 becomes the local one, so the node doesn't jump when it loses
  // its parent.
  node.UnParent();
  EXPECT_EQ(node.GetParent(), nullptr);
  V3 local;
  node.GetTransform()->GetPosition(local);
  EXPECT_EQ(local, V3(11, 0, 0));
  M4 after;
  node.GetMatrix(after);
  ExpectMatrixNear(after, world);
  node.UnParent();  // without a parent: nothing

  // SetParent compensates in the other direction: local 11 - 10 = 1, with the world position still
  // 11.
  node.SetParent(&parent);
  node.GetTransform()->GetPosition(local);
  ExpectNear3(local, V3(1, 0, 0));
  node.GetMatrix(after);
  ExpectNear3(after.GetTranslation(), V3(11, 0, 0));

  // A node that already has a parent keeps it.
  TransformNode other;
  // The node has to be unparented first; until then this call changes nothing.
  node.SetParent(&other);
  EXPECT_EQ(node.GetParent(), &parent);

  EXPECT_DEATH(node.SetParent(nullptr),
               vixtest::AssertMessage("Trying to set Null Parent, if trying to unparent, use the UnParent() call"));
}

TEST(MathTransform, UnParentKeepsTheWorldRotation) {
  TransformNode parent, node;
  M4 p;
  p.SetRotateZ(0.7f);
  p.SetTranslation(3, 4, 5);
  parent.GetTransform()->SetMatrix(p);
  M4 l;
  // Parent and node turn about different axes, so composing the two rotations in the wrong order
  // would show.
  l.SetRotateX(0.3f);
  l.SetTranslation(1, 2, 3);
  node.GetTransform()->SetMatrix(l);
  node.SetParentLink(&parent);
  M4 before, after;
  node.GetMatrix(before);
  node.UnParent();
  node.GetMatrix(after);
  ExpectMatrixNear(after, before);
}

// Chains whose matrices carry scale: after UnParent the node's rotation is the
// world rotation (the rotations composed without their scales), its position
// the world position, and its own scale stays.
TEST(MathTransform, UnParentKeepsTheWorldRotationUnderScale) {
  // One node's rotation and uniform scale. A case lists its parents from the nearest outwards,
  // with the node itself kept apart.
  struct Link {
    TVector4<float> axis_angle;
    float scale;
  };
  struct Case {
    const char* what;
    std::vector<Link> parents; // nearest first
    Link own;
  } cases[] = {
      {"a scaled parent", {{{0, 0, 1, 0.7f}, 2.0f}}, {{1, 0, 0, 0.3f}, 1.0f}},
      {"a shrunk parent", {{{0, 1, 0, 1.2f}, 0.5f}}, {{0, 0, 1, -0.4f}, 1.0f}},
      {"a scaled node", {{{0, 1, 0, 0.5f}, 1.0f}}, {{1, 0, 0, 0.9f}, 3.0f}},
      {"scale on every link",
       {{{0, 0, 1, 0.2f}, 3.0f}, {{1, 0, 0, -1.1f}, 0.25f}},
       {{0, 1, 0, 2.0f}, 1.5f}},
      {"a half turn under scale", {{{0, 1, 0, 3.1f}, 4.0f}}, {{0, 1, 0, 0.1f}, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The vector gets its full size at once because the nodes point at each other; growing it
    // later could move them and leave the links dangling.
    std::vector<TransformNode> chain(c.parents.size() + 1);
    M4 unscaled;
    for (size_t i = 0; i < chain.size(); ++i) {
      // Element 0 is the node under test and element i is its parent at distance i.
      const Link& link = i == 0 ? c.own : c.parents[i - 1];
      Q rotation;
      rotation.FromAxisAngle(link.axis_angle);
      M4 m;
      m.ComposeMatrix(V3(float(i) + 1.0f, -2.0f, 0.5f), rotation, link.scale);
      chain[i].GetTransform()->SetMatrix(m);
      if (i > 0)
        chain[i - 1].SetParentLink(&chain[i]);
      // Builds the expected rotation from the rotations alone, child first, in the same order as
      // the world matrix but without any scale.
      unscaled = i == 0 ? rotation.ToMatrix() : unscaled * rotation.ToMatrix();
    }
    Q expected;
    expected.FromMatrix(unscaled);
    M4 world;
    // The world matrix must be read before UnParent, which removes the chain it is computed from.
    chain[0].GetMatrix(world);

    chain[0].UnParent();
    Q rotation;
    chain[0].GetTransform()->GetRotation(rotation);
    EXPECT_NEAR(std::fabs(rotation.Dot(expected)), 1.0f, 1e-4f);
    V3 position;
    chain[0].GetTransform()->GetPosition(position);
    ExpectNear3(position, world.GetTranslation(), 1e-4f);
    // The node keeps its own scale, not the world scale: in the first case it stays 1 although the
    // world matrix carries 1 * 2 = 2.
    EXPECT_NEAR(chain[0].GetTransform()->GetScale(), c.own.scale, 1e-4f);
  }
}

TEST(MathTransform, CopyAssignmentAndPositionSpaces) {
  TransformNode parent, a;
  a.GetTransform()->SetMatrix(Translation(1, 2, 3));
  a.SetParentLink(&parent);
  // A copy points to the same parent but holds a transform of its own, so changing one leaves the
  // other alone.
  TransformNode b(a);
  EXPECT_EQ(b.GetParent(), &parent);
  EXPECT_EQ(b.GetTransform()->GetMatrix(), a.GetTransform()->GetMatrix());
  EXPECT_NE(b.GetTransform(), a.GetTransform());
  TransformNode c;
  c = a;
  EXPECT_EQ(c.GetParent(), &parent);
  EXPECT_EQ(c.GetTransform()->GetMatrix(), Translation(1, 2, 3));
  const TransformNode& same = c;
  // Self-assignment must leave the matrix intact.
  c = same; // assigned to itself
  EXPECT_EQ(c.GetTransform()->GetMatrix(), Translation(1, 2, 3));

  // With first argument 1 the call leaves the local matrix unchanged; with 0 it sets the local
  // position.
  c.SetPosition(1, V3(9, 9, 9));
  EXPECT_EQ(c.GetTransform()->GetMatrix(), Translation(1, 2, 3));
  c.SetPosition(0, V3(9, 9, 9));
  ExpectNear3(c.GetTransform()->GetMatrix().GetTranslation(), V3(9, 9, 9));
}

} // namespace
