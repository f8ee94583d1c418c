// The glue markers over the vehicle's grid: two adjacent frames share one marker; a frame next to a part
// that does not attach toward it gets none there (and the update's glue type becomes 1), next to one
// that does it gets one; glue type 1 changes nothing; glue type 3 uses the second prefab throughout;
// removal takes every marker and mask.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/GlueEffect.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace glue_marker_tests
{
using namespace part_test;

class GlueMarkers : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        // Clones are named after their prefab, as the engine names them.
        ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](Object* original, Vector3* position, Quaternion* rotation) -> Object*
            {
                auto* clone =
                    rt::NewObject<GameObject>(rt::StringNew((NativeOf(original)->name + "(Clone)").c_str()));
                NativeOf(clone)->position = *position;
                NativeOf(clone)->rotation = *rotation;
                return clone;
            });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        data = gametest::Create<GameData>();
        data->m_glueMarkerA = rt::NewObject<GameObject>(RT_STR("GlueMarker"));
        data->m_glueMarkerB = rt::NewObject<GameObject>(RT_STR("SuperGlueMarker"));
        GameBehaviour::s_gameData = data;
        glue = gametest::Create<GlueEffect>();
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        PartSuite::TearDown();
    }
    BasePart* Put(int32_t x, int32_t y, int32_t type, int32_t connections = vehicle::kConnectAll)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_connections = connections;
        EXPECT_EQ(vehicle->PlacePart(x, y, part, false), nullptr);
        return part;
    }
    // The markers under a part, by prefab: "A" for the first, "B" for the second, in child order.
    std::string Markers(BasePart* part)
    {
        std::string out;
        Transform* t = part->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            const std::string name = NativeOf(t->GetChild(i)->get_gameObject())->name;
            out +=
                name.rfind("SuperGlueMarker", 0) == 0 ? "B" : (name.rfind("GlueMarker", 0) == 0 ? "A" : "?");
        }
        return out;
    }
    int32_t Sides(BasePart* part)
    {
        auto* mask = part->GetComponent<GlueVisual>();
        return BasePart::IsLive(mask) ? mask->m_sides : -1;
    }

    GameData* data = nullptr;
    GlueEffect* glue = nullptr;
};

TEST_F(GlueMarkers, TwoAdjacentFramesShareOneMarker)
{
    BasePart* a = Put(0, 0, 5);
    BasePart* b = Put(1, 0, 18);
    glue->Apply(vehicle, 2);
    EXPECT_EQ(Markers(a), "A");
    EXPECT_EQ(Sides(a), GlueEffect::kRight);
    EXPECT_EQ(Markers(b), "") << "b sees a's opposite bit";
    EXPECT_EQ(Sides(b), 0);
    EXPECT_EQ(glue->get_Kind(), 2);
    EXPECT_TRUE(GlueEffect::AnyPartGlued(vehicle));
}

TEST_F(GlueMarkers, AnOrdinaryNeighbourGetsAMarkerOnlyWhenItAttachesTowardTheFrame)
{
    BasePart* frame = Put(0, 0, 5);
    Put(-1, 0, 10, vehicle::kConnectRight);   // attaches toward the frame
    Put(0, 1, 4, vehicle::kConnectUp);        // attaches away from it
    Put(0, -1, 4, vehicle::kConnectVertical); // attaches up and down: toward it
    Put(1, 0, 4, vehicle::kConnectNone);      // attaches nowhere
    glue->Apply(vehicle, 2);
    EXPECT_EQ(Sides(frame), GlueEffect::kLeft | GlueEffect::kDown);
    EXPECT_EQ(Markers(frame), "AA");
    EXPECT_EQ(glue->get_Kind(), 1) << "a side without a marker took it to 1";
}

TEST_F(GlueMarkers, GlueTypeOneChangesNothingAndTypeThreeUsesTheSecondPrefab)
{
    BasePart* a = Put(0, 0, 5);
    Put(0, 1, 5);
    glue->Apply(vehicle, 2);
    EXPECT_EQ(Markers(a), "A");
    glue->Apply(vehicle, 1);
    glue->Apply(vehicle, 0);
    EXPECT_EQ(Markers(a), "A");
    EXPECT_EQ(glue->get_Kind(), 2);
    glue->Apply(vehicle, 3);
    EXPECT_EQ(Markers(a), "B") << "rebuilt with the second prefab";
    EXPECT_EQ(glue->get_Kind(), 3);
}

TEST_F(GlueMarkers, RemovalTakesEveryMarkerAndMask)
{
    BasePart* a = Put(0, 0, 5);
    BasePart* b = Put(1, 0, 5);
    BasePart* c = Put(1, 1, 5);
    glue->Apply(vehicle, 2);
    EXPECT_EQ(Markers(a) + Markers(b) + Markers(c), "AA");
    GlueEffect::RemoveFrom(vehicle);
    EXPECT_EQ(Markers(a) + Markers(b) + Markers(c), "");
    EXPECT_EQ(Sides(a), -1);
    EXPECT_FALSE(GlueEffect::AnyPartGlued(vehicle));
}
} // namespace glue_marker_tests
