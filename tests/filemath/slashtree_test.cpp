/*
 * Checks a tree that stores paths as chains of nodes, in which each separator is a node of its own
 * between folder and name. AddPath creates the missing nodes and gives them the value, GetPath
 * walks back to the text, and RemoveNode prunes what is left childless.
 */
#include "vix/kernel/slashtree.h"

#include <gtest/gtest.h>

using vix::util::SlashNode;
using vix::util::SlashTree;

namespace {

TEST(SlashTree, AddPathCreatesEveryPart) {
  SlashTree tree;
  SlashNode* b = tree.AddPath("a/b", 7);
  ASSERT_NE(b, nullptr);
  SlashNode* a = tree.GetRoot()->FindChild("a");
  ASSERT_NE(a, nullptr);
  SlashNode* slash = a->FindChild("/");
  ASSERT_NE(slash, nullptr);
  EXPECT_EQ(slash->FindChild("b"), b);
  EXPECT_EQ(tree.GetRoot()->GetChildren().size(), 1u);
  for (SlashNode* n : {a, slash, b})
    EXPECT_EQ(n->GetValue(), 7u);
  EXPECT_EQ(b->GetParent(), slash);
  EXPECT_EQ(tree.GetPath(b), "a/b");
  // Adding a path that is already there returns null and does not overwrite its value.
  EXPECT_EQ(tree.AddPath("a/b", 9), nullptr);
  EXPECT_EQ(b->GetValue(), 7u);
}

TEST(SlashTree, ExistingNodesKeepTheirValue) {
  SlashTree tree;
  tree.AddPath("a/b", 1);
  SlashNode* c = tree.AddPath("a/c", 2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetValue(), 2u);
  EXPECT_EQ(tree.GetRoot()->FindChild("a")->GetValue(), 1u);
  EXPECT_EQ(tree.GetRoot()->FindChild("a")->FindChild("/")->GetChildren().size(), 2u);
}

TEST(SlashTree, UrlBaseAndExtensionArePartsOfTheirOwn) {
  SlashTree tree;
  SlashNode* ext = tree.AddPath("data://x/y.txt", 3);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->GetName(), "txt");
  // Names are joined with nothing between them, and the dot is stored in no node, so the original
  // text is not restored.
  EXPECT_EQ(tree.GetPath(ext), "data://x/ytxt");
  EXPECT_NE(tree.GetRoot()->FindChild("data://"), nullptr);
}

TEST(SlashTree, RemoveNodeTakesChildlessAncestors) {
  SlashTree tree;
  SlashNode* b = tree.AddPath("a/b", 1);
  tree.AddPath("c", 1);
  // Without b the "/" node is childless, and then "a" is too, so both go. In the second half b
  // still hangs there and keeps them.
  tree.RemoveNode(b);
  EXPECT_EQ(tree.GetRoot()->FindChild("a"), nullptr);
  EXPECT_NE(tree.GetRoot()->FindChild("c"), nullptr);
  tree.AddPath("a/b", 1);
  SlashNode* c2 = tree.AddPath("a/c", 1);
  tree.RemoveNode(c2);
  EXPECT_NE(tree.GetRoot()->FindChild("a"), nullptr);
}

TEST(SlashTree, ResetEmptiesTheTree) {
  SlashTree tree;
  tree.AddPath("a/b", 1);
  tree.Reset();
  EXPECT_TRUE(tree.GetRoot()->GetChildren().empty());
  EXPECT_EQ(tree.GetRoot()->GetName(), "");
}

TEST(SlashTree, DumpListsPathsDepthFirst) {
  SlashTree tree;
  tree.AddPath("b", 1);
  tree.AddPath("a/c", 1);
  testing::internal::CaptureStdout();
  tree.Dump();
  std::string out = testing::internal::GetCapturedStdout();
  const char* banner = "////////////////////////////////////////\n";
  EXPECT_EQ(out.rfind(banner, 0), 0u);
  EXPECT_NE(out.find("dumping slashnode hierarchy "), std::string::npos);
  // Siblings come out in name order: "a" precedes "b" although it was added later.
  EXPECT_NE(out.find("\n\na\na/\na/c\nb\n////"), std::string::npos) << out;
}

} // namespace
