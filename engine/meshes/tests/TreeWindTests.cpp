// The tree wind manager over wind zones: the global wind of directional zones (computed once per time),
// spherical zones around local-wind trees (nothing exactly on the radius), wind objects driven or only
// clocked by their dirty flag, and the zone list following activation.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/Quaternion.h"
#include "engine/meshes/TreeWindManager.h"
#include "engine/meshes/WindZone.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// The closing nullptr ends the list, since CreateGameObject is handed no count.
const char* const kZone[] = {"Transform", "WindZone", nullptr};

// The game object owns the zone, so the returned pointer lives only as long as that object. Each
// caller ends with DestroyZone, because the zone list is global and a leftover zone would blow
// into later tests. Directional callers leave the radius at its default.
WindZone* MakeZone(int32_t mode, float windMain, const Vector3f& position, float radius = 20.0f)
{
    GameObject* go = CreateGameObject("Zone", kZone);
    go->GetTransform()->SetPosition(position);
    WindZone* zone = go->QueryComponent<WindZone>();
    zone->SetMode(mode);
    zone->SetWindMain(windMain);
    zone->SetRadius(radius);
    return zone;
}

void DestroyZone(WindZone* zone)
{
    // Destroying the game object takes the component with it, so the zone pointer must not be used
    // afterwards.
    DestroyObject(zone->GetGameObjectPtr());
}

// The first caller creates the manager and later tests share it, so cached times and counters
// carry over from test to test. That is why the tests move on to new times (1, 10, 11, 20, 30)
// instead of starting again at zero.
TreeWindManager& Manager()
{
    if (TreeWindManager::Get() == nullptr)
        TreeWindManager::Initialize();
    return *TreeWindManager::Get();
}
} // namespace

TEST(TreeWindManager, WithoutZonesObjectsKeepTheirDirectionWithNoStrength)
{
    ASSERT_TRUE(GetWindZoneList().empty());
    TreeWindManager& manager = Manager();
    treewind::TreeWindObject wind(3);
    const float north[3] = {0, 0, 1};
    // The strength of 2 is there to be overwritten: reading 0 after the update shows that the
    // manager wrote it, while the direction stays north.
    wind.SetDirectionAndStrength(north, 2);
    manager.RegisterWindObject(&wind);
    manager.Update(1.0);
    EXPECT_EQ(wind.GetStrength(), 0.0f);
    EXPECT_EQ(wind.GetDirection()[2], 1.0f);
    EXPECT_EQ(wind.GetTime(), 1.0);
    EXPECT_EQ(manager.GetLastUpdateTime(), 1.0);
    // The manager was given the address of a local object, so it has to be unregistered before the
    // test returns.
    manager.UnregisterWindObject(&wind);
}

TEST(TreeWindManager, OppositeDirectionalZonesCancel)
{
    WindZone* a = MakeZone(WindZone::kDirectional, 1, Vector3f(0, 0, 0));
    WindZone* b = MakeZone(WindZone::kDirectional, 1, Vector3f(5, 0, 0));
    // Half a turn about y takes the forward axis from (0, 0, 1) to (0, 0, -1), so the two winds
    // sum to zero. The angle is only a float near pi, hence the tolerance below.
    b->GetGameObjectPtr()->GetTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.1415927f));
    EXPECT_EQ(GetWindZoneList().size(), 2u);
    TreeWindManager& manager = Manager();
    const Vector3f w = manager.GetGlobalWind(10.0);
    EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z), 0.0f, 1e-5f);
    treewind::TreeWindObject wind(5);
    manager.RegisterWindObject(&wind);
    manager.Update(10.5);
    EXPECT_EQ(wind.GetStrength(), 0.0f);
    // One zone alone blows along its forward axis with its wind main.
    DestroyZone(b);
    EXPECT_EQ(GetWindZoneList().size(), 1u);
    // A new time is needed here: asking for 10.0 or 10.5 again could return the sum cached while
    // both zones existed.
    const Vector3f one = manager.GetGlobalWind(11.0);
    EXPECT_NEAR(one.z, 1.0f, 1e-6f);
    manager.UnregisterWindObject(&wind);
    DestroyZone(a);
    EXPECT_TRUE(GetWindZoneList().empty());
}

TEST(TreeWindManager, TheGlobalWindIsComputedOncePerTime)
{
    TreeWindManager& manager = Manager();
    // The counter runs on across tests, so only the difference from this value means anything.
    const uint32_t before = manager.GetGlobalWindComputations();
    for (int i = 0; i < 5; ++i)
        manager.GetGlobalWind(20.0);
    EXPECT_EQ(manager.GetGlobalWindComputations(), before + 1);
    // The first call at 20.5 computes once and Update at the same time reuses the result, which
    // makes two computations in total with the one at 20.0.
    manager.GetGlobalWind(20.5);
    manager.Update(20.5);
    EXPECT_EQ(manager.GetGlobalWindComputations(), before + 2);
}

TEST(TreeWindManager, SphericalZonesReachTreesInsideTheirRadius)
{
    WindZone* zone = MakeZone(WindZone::kSpherical, 3, Vector3f(0, 0, 0), 10.0f);
    struct Case
    {
        const char* name;
        Vector3f point;
        bool reached;
    };
    const Case cases[] = {
        {"exactly on the radius", {10, 0, 0}, false},
        {"just inside", {9.999f, 0, 0}, true},
        {"far away", {30, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        Vector3f direction;
        float strength = 0;
        EXPECT_EQ(GetWindZoneContribution(*zone, c.point, 2.0f, direction, strength), c.reached) << c.name;
        if (c.reached)
        {
            EXPECT_EQ(strength, 3.0f) << c.name << ": no falloff inside the radius";
            // The direction points at a raised spot on the tree. From 9.999 away, a lift of 1.0
            // gives x of about 0.995, while the full 2.0 passed in would give about 0.98 and fail.
            EXPECT_GT(direction.x, 0.99f) << c.name;
            EXPECT_GT(direction.y, 0.0f) << c.name << ": towards the middle of the tree";
        }
    }
    // A local-wind tree inside the zone gets the zone's wind on top of the global one.
    TreeWindManager& manager = Manager();
    treewind::TreeWindObject wind(9);
    TreeWindManager::LocalWindTree* tree = manager.AddLocalWindTree(Vector3f(5, 0, 0), 0.0f, &wind);
    ASSERT_NE(tree, nullptr);
    // With no directional zone listed the global wind is zero, so the strength of 3 comes from the
    // sphere alone. The update also clears the record's dirty flag.
    manager.Update(30.0);
    EXPECT_NEAR(wind.GetStrength(), 3.0f, 1e-5f);
    EXPECT_NEAR(wind.GetDirection()[0], 1.0f, 1e-5f);
    EXPECT_FALSE(tree->dirty);
    // A clean record only moves its clock.
    zone->SetWindMain(7);
    manager.Update(31.0);
    EXPECT_NEAR(wind.GetStrength(), 3.0f, 1e-5f);
    EXPECT_EQ(wind.GetTime(), 31.0);
    manager.RemoveLocalWindTree(tree);
    DestroyZone(zone);
}

TEST(TreeWindManager, DeactivatedZonesLeaveTheList)
{
    WindZone* zone = MakeZone(WindZone::kDirectional, 1, Vector3f(0, 0, 0));
    EXPECT_TRUE(zone->IsListed());
    zone->GetGameObjectPtr()->SetActive(false);
    EXPECT_FALSE(zone->IsListed());
    EXPECT_TRUE(GetWindZoneList().empty());
    zone->GetGameObjectPtr()->SetActive(true);
    EXPECT_TRUE(zone->IsListed());
    DestroyZone(zone);
}
