// The toggle connector on the game's test engine: the arms shown for the connections reported (table of
// cases, straight and diagonal), the switch with its sound, prop controller, group power and extension
// target, the extension's approach and the direction codes.
#include <gtest/gtest.h>

#include "game/audio/AudioManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/PropController.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/ToggleConnectorPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace toggle_connector_tests
{
using namespace part_test;

// Places one connector at cell (10, 10) of the suite's vehicle and checks what connections,
// presses and frames do to it. Make builds the part with its arms, props and extension and has to
// come first, because Neighbour counts its cells from that part and Shown reads its arm fields.
// The props and extension stay in the fixture so a test can see a press or a frame take effect
// outside the part. Game data is published through a static pointer for every test, the audio
// manager only by the test that listens for sounds.
class ToggleConnector : public PartSuite
{
protected:
    void SetUp() override
    {
        PartSuite::SetUp();
        audio = gametest::Create<GameAudioManager>();
        GameBehaviour::s_gameData = gametest::Create<GameData>();
    }
    void TearDown() override
    {
        // Both pointers are static and outlive the fixture, so they are cleared before the suite's
        // own teardown; otherwise the next test would start with this one's objects.
        GameAudioManager::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        PartSuite::TearDown();
    }
    // The arm objects, the props and the extension with its target are all in place before
    // InitializeComponent. The test never fills the arm fields itself, and the extension is
    // expected at scale 0.001 straight after this call.
    ToggleConnectorPart* Make(int32_t rotation)
    {
        auto* part = gametest::Create<ToggleConnectorPart>();
        part->m_partType = 46;
        part->m_connections = vehicle::kConnectAll;
        part->m_connectionRule = 1;
        part->m_rotation = rotation;
        part->m_contraption = vehicle;
        EXPECT_EQ(vehicle->PlacePart(10, 10, part, false), nullptr);
        for (const char* name : ToggleConnectorPart::kArmNames)
            rt::NewObject<GameObject>(rt::StringNew(name))
                ->get_transform()
                ->set_parent(part->get_transform());
        props = gametest::Create<PropController>();
        gametest::Place(props, "Props", part);
        extension = rt::NewObject<GameObject>(RT_STR("Extension"));
        part->m_extension = extension;
        part->m_extensionTarget = 0.001f;
        part->InitializeComponent();
        return part;
    }
    // Offsets are in cells from the connector, so (0, -1) puts a part at (10, 9).
    void Neighbour(int32_t dx, int32_t dy)
    {
        auto* n = gametest::Create<BasePart>();
        n->m_connections = vehicle::kConnectAll;
        EXPECT_EQ(vehicle->PlacePart(10 + dx, 10 + dy, n, false), nullptr);
    }
    // The shown arms as a mask in the order of the fields.
    int32_t Shown(ToggleConnectorPart* p)
    {
        // The index here is the bit number in the mask, so this order has to match the constants
        // below: entry 5, the diagonal down arm, gives 1 << 5 = 32.
        GameObject* arms[8] = {p->m_armLeft,       p->m_armRight,        p->m_armUp,
                               p->m_armDown,       p->m_diagonalArmLeft, p->m_diagonalArmDown,
                               p->m_diagonalArmUp, p->m_diagonalArmRight};
        int32_t mask = 0;
        for (int32_t i = 0; i < 8; ++i)
            mask |= arms[i]->get_activeSelf() ? 1 << i : 0;
        return mask;
    }

    GameAudioManager* audio = nullptr;
    PropController* props = nullptr;
    GameObject* extension = nullptr;
};

constexpr int32_t kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kDiagLeft = 16, kDiagDown = 32, kDiagUp = 64,
                  kDiagRight = 128;

TEST_F(ToggleConnector, ItShowsAnArmTowardEachConnectedSide)
{
    struct Case
    {
        int32_t rotation;
        std::vector<std::pair<int32_t, int32_t>> neighbours;
        int32_t arms;
    } cases[] = {
        {0, {}, kDown},        // nothing connected: the down arm alone
        {0, {{0, -1}}, kDown}, // only below
        {0, {{1, 0}, {0, 1}}, kRight | kUp},
        {0, {{-1, 0}, {0, -1}}, kLeft | kDown},
        {1, {{0, 1}}, kRight}, // turned a quarter: +y is its relative direction 0
        {4, {}, kDown},        // diagonal and nothing connected: the straight down arm
        {4, {{1, 0}}, kDiagRight},
        {4, {{-1, 0}}, kDiagLeft},
        {5, {{-1, 0}}, kDiagUp},  // relative 1 (and 5) toward -x
        {5, {{1, 0}}, kDiagDown}, // relative 3 (and 7) toward +x: no straight down arm
    };
    for (const Case& c : cases)
    {
        // Set-up runs again for each case, since Make puts a new part at the same cell and expects
        // nothing to be returned from it.
        SetUp();
        ToggleConnectorPart* p = Make(c.rotation);
        EXPECT_EQ(Shown(p), 0) << "hidden at first";
        for (auto [dx, dy] : c.neighbours)
            Neighbour(dx, dy);
        // Called once, after the last neighbour is in, so the mask answers to the whole set: right
        // and up together give 2 | 4 = 6.
        p->OnConnectionChanged();
        EXPECT_EQ(Shown(p), c.arms) << "rotation " << c.rotation << ", " << c.neighbours.size()
                                    << " neighbours";
    }
}

TEST_F(ToggleConnector, EachPressFlipsTheStateThroughTheGroupAndTheExtensionTarget)
{
    ToggleConnectorPart* p = Make(0);
    audio->Ctor();
    GameAudioManager::s_instance = audio;
    rt::As<GameData>(GameBehaviour::s_gameData)->m_toggleSound = rt::NewObject<GameObject>(RT_STR("Toggle"));
    EXPECT_TRUE(p->CanBeActivated());
    EXPECT_EQ(p->IsToggle(), 1);
    p->OnPress();
    EXPECT_TRUE(p->IsActive());
    EXPECT_TRUE(props->get_Active());
    EXPECT_FLOAT_EQ(p->m_extensionTarget, 3.0f);
    EXPECT_EQ(audio->m_positionedSources->get_Count(), 1) << "the toggle sound at the part";
    // The second press undoes the first: the target returns from 3 to 0.001. The list of sounds is
    // not emptied in between, so its count goes on to 2.
    p->OnPress();
    EXPECT_FALSE(p->IsActive());
    EXPECT_FALSE(props->get_Active());
    EXPECT_FLOAT_EQ(p->m_extensionTarget, 0.001f);
    EXPECT_EQ(audio->m_positionedSources->get_Count(), 2) << "and again on the second press";
}

TEST_F(ToggleConnector, TheExtensionApproachesItsTargetAtThirtyPerSecond)
{
    ToggleConnectorPart* p = Make(0);
    EXPECT_FLOAT_EQ(g_partScales[NativeOf(extension)].x, 0.001f) << "scaled at set-up";
    p->SetPowered(true);
    // A start of 1 with the powered target of 3 leaves a gap of 2. At 1/60 s the share covered is
    // 30 / 60 = 0.5, which gives 1 + 0.5 * 2 = 2.
    g_partScales[NativeOf(extension)] = Vector3{1, 1, 1};
    gametest::Engine().deltaTime = 1.0f / 60.0f;
    p->UpdateExtension();
    EXPECT_FLOAT_EQ(g_partScales[NativeOf(extension)].z, 2.0f) << "half the gap at 60 frames a second";
    // 30 * 0.04 = 1.2 is more than the whole gap, so the share has to stop at 1; unlimited it
    // would overshoot to 2 + 1.2 = 3.2.
    gametest::Engine().deltaTime = 0.04f;
    p->UpdateExtension();
    EXPECT_FLOAT_EQ(g_partScales[NativeOf(extension)].z, 3.0f) << "at once at 25 frames a second";
    // Pairs of code and expected result: 1 to 3 stay as they are, while 0, 4 and 5 give 0.
    const int32_t codes[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {0, 0}, {5, 0}};
    for (const auto& c : codes)
        EXPECT_EQ(ToggleConnectorPart::MapDirection(c[0]), c[1]) << c[0];
}
} // namespace toggle_connector_tests
