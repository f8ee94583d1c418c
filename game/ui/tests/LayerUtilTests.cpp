// Layers and sorting of a subtree: only the root without recursion, every descendant in child order with
// it, and children without renderers still descended into.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/RenderUtil.h"

namespace layer_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Keyed by native object: layers by that of the game object, orders by that of the renderer
// component. Reading an absent key through operator[] inserts a zero entry, so a size check
// belongs before reads that could add keys.
std::map<gametest::NativeObject*, int32_t> g_layers;
std::map<gametest::NativeObject*, int32_t> g_orders;

TEST(LayerUtils, LayersAndSortingOrdersReachTheSubtreeOnlyWhenRecursive)
{
    // The maps outlive a single test and g_orders is filled by both tests here, so each test
    // empties what it reads before it starts.
    g_layers.clear();
    g_orders.clear();
    // The body only notes the last layer per object; setting the same object again overwrites its
    // entry and does not add one.
    gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject* g, int32_t layer)
                                                    { g_layers[gametest::NativeOf(g)] = layer; });
    gametest::ReplaceBody<Id::Renderer_set_sortingOrder>([](TE::Renderer* r, int32_t order)
                                                         { g_orders[gametest::NativeOf(r)] = order; });
    // root -> plain (no renderer) -> leaf (a renderer)
    auto* root = gametest::Create<GameBehaviour>();
    auto* plain = gametest::Create<GameBehaviour>();
    gametest::Place(plain, "plain", root);
    // The renderer sits two levels down, below a child without one, so a walk that stopped at a
    // child lacking a renderer would never reach it.
    auto* leaf = static_cast<TE::Renderer*>(gametest::CreateComponent(rt::ClassOf<TE::Renderer>()));
    gametest::Place(leaf, "leaf", plain);
    auto* rootRenderer = static_cast<TE::Renderer*>(gametest::AddSibling(root, rt::ClassOf<TE::Renderer>()));

    LayerUtil::SetLayerRecursive(root->get_gameObject(), 5, false);
    // One entry means neither plain nor leaf was touched.
    EXPECT_EQ(g_layers.size(), 1u);
    EXPECT_EQ(g_layers[gametest::NativeOf(root->get_gameObject())], 5);
    LayerUtil::SetLayerRecursive(root->get_gameObject(), 8, true);
    EXPECT_EQ(g_layers[gametest::NativeOf(leaf->get_gameObject())], 8);
    // Root, plain and leaf make three keys; the root's earlier 5 was overwritten with 8 under the
    // same key.
    EXPECT_EQ(g_layers.size(), 3u);

    LayerUtil::SetSortingOrderRecursive(root->get_gameObject(), 4, true);
    EXPECT_EQ(g_orders[gametest::NativeOf(leaf)], 4) << "reached through the child without renderers";
    EXPECT_EQ(g_orders[gametest::NativeOf(rootRenderer)], 4);
    // A null root has to be a quiet no-op; there is nothing to compare, the call just has to
    // return.
    LayerUtil::SetSortingOrderRecursive(nullptr, 1, true);
    gametest::ResetEngine();
}
// Sorting together: every renderer under the object takes the order, and the layer only when one is
// named (an empty name leaves each renderer's layer).
TEST(LayerUtils, SortingGivesEveryRendererTheOrderAndANamedLayer)
{
    // Static because the recording lambda below captures nothing and could not name an automatic
    // local. It keeps its contents if the test is repeated, hence the clear.
    static std::map<gametest::NativeObject*, std::string> layers;
    layers.clear();
    g_orders.clear();
    gametest::ReplaceBody<Id::Renderer_set_sortingOrder>([](TE::Renderer* r, int32_t order)
                                                         { g_orders[gametest::NativeOf(r)] = order; });
    // The name is converted to a std::string at once, so the record does not depend on the managed
    // string afterwards.
    gametest::ReplaceBody<Id::Renderer_set_sortingLayerName>(
        [](TE::Renderer* r, rt::String* name) { layers[gametest::NativeOf(r)] = rt::StringToUtf8(name); });
    auto* root = gametest::Create<GameBehaviour>();
    auto* rootRenderer = static_cast<TE::Renderer*>(gametest::AddSibling(root, rt::ClassOf<TE::Renderer>()));
    auto* leaf = static_cast<TE::Renderer*>(gametest::CreateComponent(rt::ClassOf<TE::Renderer>()));
    gametest::Place(leaf, "leaf", root);
    RenderUtil::SetSorting(root->get_gameObject(), 3, rt::StringNew("Front"));
    for (TE::Renderer* r : {rootRenderer, leaf})
    {
        EXPECT_EQ(g_orders[gametest::NativeOf(r)], 3);
        EXPECT_EQ(layers[gametest::NativeOf(r)], "Front");
    }
    // The body above would store an empty string if the setter were called, so "Front" surviving
    // while the order goes from 3 to 7 shows the layer setter was skipped.
    RenderUtil::SetSorting(root->get_gameObject(), 7, rt::StringNew(""));
    EXPECT_EQ(g_orders[gametest::NativeOf(leaf)], 7);
    EXPECT_EQ(layers[gametest::NativeOf(leaf)], "Front") << "no name, no layer change";
    // Object and name are both null here, so neither may be dereferenced before the object is
    // tested.
    RenderUtil::SetSorting(nullptr, 1, nullptr);
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace layer_tests
