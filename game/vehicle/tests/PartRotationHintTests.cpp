// The part rotation hint on the game's test engine: a stored finished flag keeps it silent; building and
// a resting camera arm it; a watched part held for the delay (twice as fast with two watched types)
// shows the hand at the part and taps; moving the part restarts it there; leaving building hides it;
// turning the part to the expected rotation ends the lesson and stores it; a target already turned ends
// it on the first frame of showing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/TutorialPointer.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/screens/PartRotationHint.h"

namespace rotation_hint_tests
{
namespace TE = TorvoEngine;

using Id = TE::icall::Id;
// Scales written by the code under test, by native game object. An object with no entry counts as
// scale 1.
std::map<gametest::NativeObject*, TE::Vector3> g_scales;
// The running sum of turns for each object; the transform itself is not rotated.
std::map<gametest::NativeObject*, float> g_turns; // degrees about depth

// Both maps are global, so they are emptied before the bodies that write to them are installed.
void InstallBodies()
{
    g_scales.clear();
    g_turns.clear();
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
        [](TE::Object* original) -> TE::Object*
        {
            // The copy takes the original's name with (Clone) added, as the engine does, so the
            // hand, tap and arm objects can be told apart.
            const std::string name = gametest::NativeOf(original)->name + "(Clone)";
            return rt::NewObject<TE::GameObject>(rt::StringNew(name.c_str()));
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform* t, TE::Vector3* v)
        {
            auto found = g_scales.find(gametest::NativeOf(t->get_gameObject()));
            *v = found != g_scales.end() ? found->second : TE::Vector3{1, 1, 1};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
    // No rotation is modelled, so a local direction and its world direction are the same.
    gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_TransformDirection>(
        [](TE::Transform*, TE::Vector3* d, TE::Vector3* out) { *out = *d; });
    // The engine passes radians; 57.2957795 is 180 / pi. Only the depth part of the axis counts,
    // and successive turns add up.
    gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_RotateAroundInternal>(
        [](TE::Transform* t, TE::Vector3* axis, float radians)
        { g_turns[gametest::NativeOf(t->get_gameObject())] += axis->z * radians * 57.2957795f; });
}

class RotationHint : public ::testing::Test
{
protected:
    // The bodies come first because the objects made later use them. The hint is created but not
    // started, so a test can still set the session or the stored flag that Start reads.
    void SetUp() override
    {
        InstallBodies();
        m_dir = gametest::FreshProgressFolder();
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_dir / "p.dat").string().c_str()), false, rt::StringNew("k"));
        gametest::Engine().deltaTime = 0.25f;
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        m_vehicle = gametest::Create<Contraption>();
        // The vehicle starts with an empty part list, so no watched part exists until a test adds
        // one.
        m_vehicle->m_parts = rt::NewObject<rt::List<BasePart*>>();
        m_level->m_gameMode->set_ContraptionProto(m_vehicle);
        GameBehaviour::s_levelController = m_level;
        GameBehaviour::s_globalController = nullptr;
        m_hint = gametest::Create<PartRotationHint>();
        m_hint->m_handPrefab = Prefab("Hand");
        m_hint->m_tapEffectPrefab = Prefab("Tap");
        m_hint->m_armPrefab = Prefab("Arm");
        // Parts are created with another rotation than 1, so the lesson stays open until a test
        // turns its part.
        m_hint->m_targetRotation = 1;
    }
    void TearDown() override
    {
        // OnDestroy goes first, while the level controller and the progress store it might use are
        // still set.
        m_hint->OnDestroy();
        GameBehaviour::s_levelController = nullptr;
        GameProgress::s_store = nullptr;
        // One test raises this static frame time; zero keeps the hand's sequence from running on
        // in the next.
        GameTime::s_frameRealDelta = 0.0f;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    static TE::GameObject* Prefab(const char* name)
    {
        return rt::NewObject<TE::GameObject>(rt::StringNew(name));
    }
    // The type and the position are set before the part joins the vehicle, so the vehicle never
    // holds a half-prepared part.
    BasePart* AddPart(int32_t type, TE::Vector3 at)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->get_transform()->set_position(at);
        m_vehicle->AddPart(part);
        return part;
    }
    // Building, then the camera's rest check (it has not moved in 0.2 s).
    void EnterBuilding()
    {
        // The state is set before the event goes out, so a listener that asks the level finds the
        // same state the event names. In the event the entered state comes first and the left one
        // second.
        m_level->m_gameState = 1;
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
        // Arming happens in a coroutine, not in the event's handler, so without this step the hint
        // would stay idle.
        gametest::StepCoroutines();
    }
    // Usable only after a Start that made the hand: with the finished flag stored, m_handObject
    // stays null.
    bool HandShown() { return gametest::NativeOf(m_hint->m_handObject)->active; }
    float HandScale() { return m_hint->m_handObject->get_transform()->get_localScale().x; }

    std::filesystem::path m_dir;
    LevelManager* m_level = nullptr;
    Contraption* m_vehicle = nullptr;
    PartRotationHint* m_hint = nullptr;
};

TEST_F(RotationHint, AStoredFinishedFlagUnderTheModesKeyKeepsItSilent)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    session->m_mode = 4;
    session->m_levelKind = 3;
    // The key is the level name followed by _rotationHintDone, so the flag must be stored under
    // exactly that name before Start looks for it.
    session->m_setALevelName = rt::StringNew("Level1");
    GameProgress::SetBool(rt::StringNew("Level1_rotationHintDone"), true, 1);
    m_hint->Start();
    EXPECT_EQ(rt::StringToUtf8(m_hint->m_progressKey), "Level1_rotationHintDone");
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kFinished);
    EXPECT_EQ(m_hint->m_handObject, nullptr) << "nothing made";
    // Building and a watched part of type 31 would normally wake the hint; here they must change
    // nothing.
    EnterBuilding();
    AddPart(31, TE::Vector3{});
    m_hint->Update();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kFinished);
    // TearDown doesn't reset this singleton, and a session left behind would change the progress
    // key of later tests.
    Singleton<GameSession>::s_instance = nullptr;
}

TEST_F(RotationHint, AWatchedPartHeldForTheDelayShowsTheHandTappingUntilTheTurn)
{
    m_hint->Start();
    ASSERT_EQ(m_hint->m_state, PartRotationHint::kIdle);
    EXPECT_EQ(HandScale(), 0.0f) << "the hand starts at scale zero";
    EnterBuilding();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kArmed);

    // Nothing watched in the vehicle: the delay stands.
    AddPart(10, TE::Vector3{});
    // Type 10 is not watched, so the delay must still be the full 1.0 after this frame.
    m_hint->Update();
    EXPECT_EQ(m_hint->m_delay, 1.0f);

    BasePart* target = AddPart(31, TE::Vector3{2.0f, 1.0f, 0.0f});
    // Each frame takes 0.25 off the delay of 1.0. Three leave 0.25 and the hint armed; the fourth
    // reaches zero and shows the hand.
    for (int frame = 0; frame < 3; ++frame)
        m_hint->Update();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kArmed);
    m_hint->Update();
    ASSERT_EQ(m_hint->m_state, PartRotationHint::kShowing) << "1 s of 0.25 s frames";
    EXPECT_EQ(m_hint->m_target, target);
    EXPECT_TRUE(HandShown());
    EXPECT_EQ(HandScale(), 1.05f);
    const TE::Vector3 at = m_hint->m_handObject->get_transform()->get_position();
    EXPECT_EQ(at, (TE::Vector3{2.0f, 0.7f, 0.0f})) << "0.3 below the part";
    // The arm hangs from the hand, 0.25 to the right and 2.75 down: (2.25, -2.05) for a hand at
    // (2, 0.7).
    EXPECT_EQ(m_hint->m_armObject->get_transform()->get_position(), (TE::Vector3{2.25f, 0.7f - 2.75f, 0.0f}));
    // One frame at a degree a second is 0.25 degrees, so the arm already turns in the frame that
    // first shows it.
    EXPECT_NEAR(g_turns[gametest::NativeOf(m_hint->m_armObject)], -0.25f, 1e-5f)
        << "the arm turns a degree a second";

    // The sequence: 0.5 s at the part, the tap (scale 0.85, the tap effect at the hand), 0.5 s, again.
    GameTime::s_frameRealDelta = 0.25f;
    // The hand's sequence runs on the real frame time, which has just been set to 0.25; two frames
    // make up its first half second.
    for (int frame = 0; frame < 2; ++frame)
        m_hint->Update();
    EXPECT_EQ(HandScale(), 0.85f);
    EXPECT_TRUE(gametest::NativeOf(m_hint->m_tapEffectObject)->active);
    EXPECT_EQ(m_hint->m_tapEffectObject->get_transform()->get_position(), (TE::Vector3{2.0f, 0.7f, 0.0f}));
    // The effect and the hand's wait end separately: after three frames the effect is gone while
    // the hand keeps its tapped scale, and only the fourth frame brings back 1.05.
    for (int frame = 0; frame < 3; ++frame)
        m_hint->Update();
    EXPECT_FALSE(gametest::NativeOf(m_hint->m_tapEffectObject)->active) << "the effect shows for 0.5 s";
    EXPECT_EQ(HandScale(), 0.85f) << "the wait ends only past its 0.5 s";
    m_hint->Update();
    EXPECT_EQ(HandScale(), 1.05f) << "the sequence started over";

    // Moving the part starts the sequence over at its new place.
    target->get_transform()->set_position(TE::Vector3{-1.0f, 1.0f, 0.0f});
    // The hint compares the part's place with the one it remembered, so a single frame is enough
    // to follow the move.
    m_hint->Update();
    EXPECT_EQ(m_hint->m_targetPosition, (TE::Vector3{-1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(m_hint->m_handObject->get_transform()->get_position(), (TE::Vector3{-1.0f, 0.7f, 0.0f}));

    // Turned to the expected rotation: the lesson ends for good and is stored.
    target->m_rotation = 1;
    m_hint->Update();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kFinished);
    EXPECT_FALSE(HandShown());
    // This is the flag that Start looks up, so the lesson stays finished in later sessions as
    // well.
    EXPECT_TRUE(GameProgress::GetBool(m_hint->m_progressKey, false, 1, nullptr));
    // Entering building again would arm an unfinished hint; a finished one must ignore it.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    gametest::StepCoroutines();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kFinished);
}

TEST_F(RotationHint, TwoWatchedTypesRunTheDelayDownTwiceAsFast)
{
    m_hint->Start();
    EnterBuilding();
    // Two different watched types take 2 * 0.25 = 0.5 off the delay in each frame, so it runs from
    // 1.0 to 0.5 to zero in two frames instead of four.
    AddPart(39, TE::Vector3{});
    AddPart(41, TE::Vector3{});
    m_hint->Update();
    EXPECT_EQ(m_hint->m_delay, 0.5f);
    m_hint->Update();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kShowing);
}

TEST_F(RotationHint, LeavingBuildingHidesTheHandAndReturningWaitsAgain)
{
    m_hint->Start();
    EnterBuilding();
    AddPart(31, TE::Vector3{});
    for (int frame = 0; frame < 4; ++frame)
        m_hint->Update();
    ASSERT_EQ(m_hint->m_state, PartRotationHint::kShowing);
    // The event alone returns the hint to idle, with no Update in between, and takes both the hand
    // and the arm off the screen.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kIdle);
    EXPECT_FALSE(HandShown());
    EXPECT_FALSE(gametest::NativeOf(m_hint->m_armObject)->active);

    m_level->m_gameState = 1;
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{1, 6});
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kIdle) << "the camera rest comes first";
    gametest::StepCoroutines();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kArmed);
    // The first wait had run out, so the delay must be refilled to 1.0; otherwise the hand would
    // come back at once.
    EXPECT_EQ(m_hint->m_delay, 1.0f);
}

TEST_F(RotationHint, ATargetAlreadyTurnedEndsTheLessonOnTheFirstFrameOfShowing)
{
    m_hint->Start();
    EnterBuilding();
    // The expected rotation is not checked while the delay runs: the hint still takes four frames
    // to show, and the fifth finishes the lesson.
    AddPart(31, TE::Vector3{})->m_rotation = 1;
    for (int frame = 0; frame < 4; ++frame)
        m_hint->Update();
    ASSERT_EQ(m_hint->m_state, PartRotationHint::kShowing);
    m_hint->Update();
    EXPECT_EQ(m_hint->m_state, PartRotationHint::kFinished);
}

TEST_F(RotationHint, BeginWithoutAWatchedPartIsAnError)
{
    m_hint->Start();
    // Called directly on an empty vehicle, Begin has no part to point at and must throw. In normal
    // play Update reaches it only after a watched part has run the delay down.
    EXPECT_THROW(m_hint->Begin(), rt::ManagedException);
}
} // namespace rotation_hint_tests
