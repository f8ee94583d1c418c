// A level-of-detail group and the renderers it lists: a renderer destroyed before its group leaves the
// group's lists (the last entry takes its place), a group destroyed first lets its renderers go, and the
// levels a renderer is listed at are the mask it carries.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/camera/LODGroup.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"

namespace lod_group_tests
{
const char* const kLODRenderer[] = {"Transform", "MeshRenderer", nullptr};

struct Listed
{
    GameObject* gameObject;
    MeshRenderer* renderer;
};

Listed MakeRenderer(const char* name)
{
    GameObject* gameObject = CreateGameObject(name, kLODRenderer);
    EXPECT_NE(nullptr, gameObject);
    return Listed{gameObject, gameObject->QueryComponent<MeshRenderer>()};
}

std::vector<BaseRenderer*> Members(const LODGroup& group)
{
    std::vector<BaseRenderer*> out;
    for (const LODGroup::Member& member : group.GetRenderers())
        out.push_back(member.renderer);
    return out;
}
} // namespace lod_group_tests
using namespace lod_group_tests;

TEST(RendererLODGroup, ADestroyedRendererLeavesItsGroupsLists)
{
    auto group = std::make_unique<LODGroup>(1, 3, 3);
    Listed a = MakeRenderer("A"), b = MakeRenderer("B"), c = MakeRenderer("C");
    group->AddRenderer(*a.renderer, 0b011);
    group->AddRenderer(*b.renderer, 0b110);
    group->AddRenderer(*c.renderer, 0b100);
    ASSERT_EQ(a.renderer->GetLODGroup(), group.get());
    EXPECT_EQ(group->GetLevelMask(b.renderer->GetInstanceID()), 0b110u);
    const int32_t idA = a.renderer->GetInstanceID();

    DestroyObject(a.gameObject);
    // The last renderer fills the destroyed one's place; no level lists its ID any more.
    EXPECT_EQ(Members(*group), (std::vector<BaseRenderer*>{c.renderer, b.renderer}));
    for (int32_t level = 0; level < group->GetLevelCount(); ++level)
        for (int32_t id : group->GetLevelRenderers(level))
            EXPECT_NE(id, idA) << "level " << level;
    EXPECT_EQ(group->GetLevelMask(idA), 0u);
    EXPECT_EQ(group->GetLevelRenderers(1), (std::vector<int32_t>{b.renderer->GetInstanceID()}));

    DestroyObject(c.gameObject);
    EXPECT_EQ(Members(*group), (std::vector<BaseRenderer*>{b.renderer}));
    DestroyObject(b.gameObject);
    EXPECT_TRUE(group->GetRenderers().empty());
    for (int32_t level = 0; level < group->GetLevelCount(); ++level)
        EXPECT_TRUE(group->GetLevelRenderers(level).empty()) << "level " << level;
}

TEST(RendererLODGroup, AGroupDestroyedFirstLetsItsRenderersGo)
{
    Listed a = MakeRenderer("A");
    {
        LODGroup group(0, 2, 2);
        group.AddRenderer(*a.renderer, 0b10);
        EXPECT_EQ(a.renderer->GetLODGroup(), &group);
    }
    EXPECT_EQ(a.renderer->GetLODGroup(), nullptr);
    // Destroying the renderer afterwards reaches no group.
    DestroyObject(a.gameObject);
}

TEST(RendererLODGroup, ARendererMovesToTheGroupThatListsItLast)
{
    LODGroup first(0, 0, 2), second(0, 1, 2);
    Listed a = MakeRenderer("A");
    first.AddRenderer(*a.renderer, 0b01);
    second.AddRenderer(*a.renderer, 0b11);
    EXPECT_EQ(a.renderer->GetLODGroup(), &second);
    EXPECT_TRUE(first.GetRenderers().empty());
    EXPECT_EQ(first.GetLevelMask(a.renderer->GetInstanceID()), 0u);
    EXPECT_EQ(second.GetLevelMask(a.renderer->GetInstanceID()), 0b11u);
    second.RemoveRenderer(*a.renderer);
    EXPECT_EQ(a.renderer->GetLODGroup(), nullptr);
    DestroyObject(a.gameObject);
}
