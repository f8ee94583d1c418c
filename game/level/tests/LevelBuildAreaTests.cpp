// The return to building where the running vehicle stopped, on the test engine with a ground of
// blocked cells: the height above the ground below the vehicle, the column shift with the most free
// cells around, the bonus of no shift, and command 21 that moves and goes back to building.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Physics.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

// Layer number that the fake name lookup gives for "Ground". The probes compare masks with 1 << 8
// = 256, so a mask built from the bare number 8 counts as an error.
constexpr int32_t kGroundLayer = 8;
// Positions keyed by native object. The fake bodies read both maps with operator[], so an object
// nobody has placed gets a default entry instead of failing.
std::map<gametest::NativeObject*, Vector3> g_local;
std::map<gametest::NativeObject*, Vector3> g_world;
// The ground: its height below the vehicle (none: no hit), and the blocked cells as (x, row above the
// build height) pairs.
bool g_groundBelow = true;
float g_groundY = 2.0f;
// World height of row 0 of the blocked cells. The sphere probe subtracts it to find the row, so a
// test sets it to the height it expects before the build area moves.
float g_buildY = 0.0f;
std::set<std::pair<int, int>> g_blocked;
// Wrong probes are counted here because they happen inside the engine calls; a test compares the
// total with zero at the end.
int g_maskErrors = 0;

void RegisterGroundBodies()
{
    // Positions of this suite's own: other suites register their bodies for these calls too.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_position>(
        [](Transform* t, Vector3* out) { *out = g_world[gametest::NativeOf(t->get_gameObject())]; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_position>(
        [](Transform* t, Vector3* v) { g_world[gametest::NativeOf(t->get_gameObject())] = *v; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](Transform* t, Vector3* out) { *out = g_local[gametest::NativeOf(t->get_gameObject())]; });
    gametest::ReplaceBody<Id::LayerMask_NameToLayer>([](rt::String* name) -> int32_t
                                       { return rt::StringToUtf8(name) == "Ground" ? kGroundLayer : -1; });
    gametest::ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
        [](Vector3* origin, Vector3* direction, RaycastHit* hit, float maxDistance, int32_t mask,
           QueryTriggerInteraction) -> int32_t
        {
            g_maskErrors += mask != (1 << kGroundLayer);
            // Only a ray pointing straight down can hit, and only within its length: from height 5
            // to the ground at 2 it needs a maxDistance of at least 3. A hit fills in the distance
            // and no other field.
            if (!g_groundBelow || direction->y != -1.0f || origin->y - g_groundY > maxDistance)
                return 0;
            hit->m_Distance = origin->y - g_groundY;
            return 1;
        });
    gametest::ReplaceBody<Id::Physics_INTERNAL_CALL_CheckSphere>(
        [](Vector3* at, float radius, int32_t mask, QueryTriggerInteraction) -> int32_t
        {
            g_maskErrors += mask != (1 << kGroundLayer) || radius != 0.55f;
            // Rounding to the nearest cell absorbs float error: a probe at 5 - 3 + 1.1 still gives
            // row 0 when g_buildY is 3.1.
            const int x = static_cast<int>(std::lround(at->x));
            const int row = static_cast<int>(std::lround(at->y - g_buildY));
            return g_blocked.count({x, row}) ? 1 : 0;
        });
}

// Holds a level with two vehicles of one key part each. The world position of the running key
// part, less the key part's local offset in the vehicle being built, gives the unshifted target;
// tests then vary the grid and the blocked cells and read where the build area went.
class LevelBuildAreaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine is reset before any object is created, and the fake bodies are in place
        // before the first position is read or written.
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        RegisterGroundBodies();
        g_local.clear();
        g_world.clear();
        g_blocked.clear();
        g_groundBelow = true;
        g_maskErrors = 0;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_level = gametest::Create<LevelManager>();
        m_level->m_buildModeController = gametest::Create<BuildModeController>();
        m_mode = rt::NewObject<LevelGameMode>();
        m_level->m_gameMode = m_mode;
        m_mode->Initialize(m_level);
        m_mode->m_contraptionProto = Vehicle(Vector3{1, 0, 0});
        // The running vehicle has to be created second: Vehicle() overwrites m_runningKey on each
        // call, and the position set below must go to the running key part.
        m_mode->m_contraptionRunning = Vehicle(Vector3{0, 0, 0});
        // The running vehicle's key part stands at (10, 5, 0.5); the vehicle being built has its key part
        // one column right of its origin.
        m_runningKey->get_transform()->set_position(Vector3{10, 5, 0.5f});
    }
    void TearDown() override
    {
        // The mode and the progress object are shut down while their engine objects still exist;
        // the replaced bodies go back last so that other suites find their own again.
        m_mode->Shutdown();
        m_progress->OnDestroy();
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    Contraption* Vehicle(Vector3 keyLocal)
    {
        auto* vehicle = gametest::Create<Contraption>();
        auto* key = gametest::Create<BasePart>();
        key->m_partType = vehicle::kTypeDriver;
        vehicle->AddPart(key);
        g_local[gametest::NativeOf(key->get_gameObject())] = keyLocal;
        m_runningKey = key;
        return vehicle;
    }
    // Both column bounds are inclusive, so -2 to 2 is five columns. A first column above the last
    // makes the range empty.
    void Grid(int32_t first, int32_t last, int32_t rows)
    {
        m_level->m_gridMinColumn = first;
        m_level->m_gridMaxColumn = last;
        m_level->m_gridRows = rows;
    }

    GameProgress* m_progress = nullptr;
    LevelManager* m_level = nullptr;
    LevelGameMode* m_mode = nullptr;
    BasePart* m_runningKey = nullptr;
};

// The expected values fit a score of free cells per shift plus one for no shift, where the lowest
// shift keeps a tie. With 7 to 9 blocked and columns -1 to 1, staying at 9 scores 1 + 1 = 2 and
// shift 1 also scores 2, so it stays. With the upper row blocked from 10 to 13, shift -1 scores 6
// and staying scores 5 + 1 = 6, so the lower shift wins.
TEST_F(LevelBuildAreaTest, TheBuildAreaMovesToTheShiftWithTheMostFreeCellsAndNoShiftWinsATie)
{
    // dx = 10 - 1 = 9; the ground 3 below the vehicle puts the grid at 5 - 3 + 1.1 = 3.1.
    const struct
    {
        const char* what;
        int32_t first, last, rows;
        std::set<std::pair<int, int>> blocked;
        float x;
    } rows[] = {
        {"all free: no shift", -2, 2, 1, {}, 9.0f},
        {"blocked on the left: the far right shift frees most",
         -2,
         2,
         1,
         {{6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}},
         11.0f},
        {"blocked on the right: the lowest of the best shifts",
         -2,
         2,
         1,
         {{9, 0}, {10, 0}, {11, 0}, {12, 0}},
         7.0f},
        {"one more free cell than no shift is only a tie", -1, 1, 1, {{7, 0}, {8, 0}, {9, 0}}, 9.0f},
        {"the upper row counts too", -1, 1, 2, {{11, 1}, {12, 1}, {13, 1}, {10, 1}}, 8.0f},
        {"an empty column range", 1, 0, 1, {{9, 0}}, 9.0f},
    };
    // Rows can share one level because the target comes from the running vehicle and the key
    // part's local offset, neither of which the move changes; where the previous row left the
    // build area does not matter.
    for (const auto& row : rows)
    {
        Grid(row.first, row.last, row.rows);
        g_buildY = 3.1f;
        g_blocked = row.blocked;
        m_level->MoveBuildAreaToVehicle();
        const Vector3 built = m_mode->m_contraptionProto->get_transform()->get_position();
        const Vector3 screen = m_level->m_buildModeController->get_transform()->get_position();
        EXPECT_FLOAT_EQ(built.x, row.x) << row.what;
        EXPECT_FLOAT_EQ(built.y, 3.1f) << row.what;
        EXPECT_FLOAT_EQ(built.z, 0.0f) << row.what;
        EXPECT_FLOAT_EQ(screen.x, row.x) << row.what;
        EXPECT_FLOAT_EQ(screen.y, 3.1f) << row.what;
    }
    EXPECT_EQ(g_maskErrors, 0) << "every probe asks the ground layer";
}

TEST_F(LevelBuildAreaTest, WithoutGroundBelowTheAreaStaysAtTheVehiclesHeightAndCommand21ReturnsToBuilding)
{
    Grid(-1, 1, 1);
    // With no hit there is no ground height to work from, so the grid takes the key part's own
    // height of 5, without the 1.1 added above ground. Nothing is blocked, so no shift wins and x
    // stays 10 - 1 = 9.
    g_groundBelow = false;
    g_buildY = 5.0f;
    m_level->m_gameState = LevelState::Running;
    EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::MoveBuildAreaToVehicle});
    const Vector3 built = m_mode->m_contraptionProto->get_transform()->get_position();
    EXPECT_FLOAT_EQ(built.x, 9.0f);
    EXPECT_FLOAT_EQ(built.y, 5.0f);
    EXPECT_EQ(m_level->get_GameState(), LevelState::Building);

    // A running vehicle that is gone leaves the build area where it is.
    m_mode->m_contraptionProto->get_transform()->set_position(Vector3{0, 0, 0});
    // The vehicle being built was just put at 0, so a move made in spite of the missing vehicle
    // would show as x = 9.
    gametest::Destroy(m_mode->m_contraptionRunning);
    m_level->MoveBuildAreaToVehicle();
    EXPECT_FLOAT_EQ(m_mode->m_contraptionProto->get_transform()->get_position().x, 0.0f);
}
} // namespace
