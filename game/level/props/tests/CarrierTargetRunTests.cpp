// The carrier target on the player's engine: the carriable found by its cast and hung below it, the
// strike by an active prop reaching its trigger (the carried object falls), a made prefab under the
// holder renewed at each reset, a kept object brought back, the cone's reach, the blink sequence and
// the pupil, and the strike counter only in the mode that counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/BehaviourManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/GameSession.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/PropController.h"
#include "game/level/props/CarrierTarget.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/InertAchievementBackend.h"
#include "game/ui/PropTriggerHandler.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

// Fixture that builds a carrier target scene in a physics world of its own. Tests make objects
// through Make, Target, Box and Prop, drive the target by State or by a direct call, and let time
// pass with Step. Objects from Make are listed in m_made, from which TearDown destroys them.
class CarrierRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace();
        m_world->time->ResetTime(true);
    }
    void TearDown() override
    {
        // Backwards, so children go before the parents made earlier; objects a test has already
        // destroyed test false and are skipped.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        // These pointers are static and outlive the fixture, so without clearing them the next
        // test would find objects destroyed above.
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<AchievementManager>::s_instance = nullptr;
        Singleton<InertAchievementBackend>::s_instance = nullptr;
        Singleton<KeyedDataTable>::s_instance = nullptr;
        Singleton<SharedLookupTable>::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        if (!m_progressFolder.empty())
            std::filesystem::remove_all(m_progressFolder);
        m_world.reset();
    }
    // One frame: fixed updates, physics, delayed calls, then the updates.
    void Step()
    {
        game_test::StepScriptsAndPhysics(m_world->clock);
        GetBehaviourManager().Run();
    }
    // A child keeps its local pose when parented (the false below), so it sits at its parent's
    // place: under a root at (0, 3, 0) it is at (0, 3, 0), not at the world's origin.
    TE::GameObject* Make(const char* name, TE::Transform* parent = nullptr)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->SetParent(parent, false);
        return m_made.back();
    }
    static void State(int32_t state)
    {
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{state, 0});
    }
    // A target at (0, 3, 0) with its trigger sphere of radius 0.5 on the layer its cast leaves out and a
    // body without gravity,
    // its visual (with eye and pupil) and holder; started by one frame.
    CarrierTarget* Target(TE::GameObject* prefab = nullptr)
    {
        TE::GameObject* root = Make("Target");
        root->set_layer(2);
        root->get_transform()->set_position(TE::Vector3{0, 3, 0});
        auto* sphere = root->AddComponent<TE::SphereCollider>();
        sphere->set_radius(0.5f);
        sphere->set_isTrigger(true);
        // The engine pairs a prop's kinematic trigger only with a dynamic body: a still one here.
        root->AddComponent<TE::Rigidbody>()->set_useGravity(false);
        // The target looks its parts up by these names, so they must exist before the frame that
        // starts it.
        TE::GameObject* visual = Make(CarrierTarget::kVisualName, root->get_transform());
        Make(CarrierTarget::kEyeName, visual->get_transform());
        Make(CarrierTarget::kPupilName, visual->get_transform());
        Make(CarrierTarget::kHolderName, root->get_transform());
        auto* target = root->AddComponent<CarrierTarget>();
        // Set before that frame as well; null leaves the target to look for a carriable with its
        // cast.
        target->m_carriedPrefab = prefab;
        Step();
        return target;
    }
    // A unit box with a body, at the position.
    TE::GameObject* Box(const char* name, TE::Vector3 at, bool carriable, bool kept = false)
    {
        TE::GameObject* box = Make(name);
        box->get_transform()->set_position(at);
        box->AddComponent<TE::BoxCollider>();
        box->AddComponent<TE::Rigidbody>();
        if (carriable)
            box->AddComponent<CarriableObject>();
        if (kept)
            box->AddComponent<CarriedObjectKeeper>();
        return box;
    }
    PropController* Prop(int32_t shape, TE::Vector3 at)
    {
        TE::GameObject* root = Make("Prop");
        root->get_transform()->set_position(at);
        root->set_isStatic(true); // a level's prop: its trigger child gets a kinematic body
        auto* prop = root->AddComponent<PropController>();
        prop->m_shape = shape;
        prop->m_active = false;
        prop->m_useColliders = true;
        prop->m_activeRadius = prop->m_size + prop->m_margin;
        prop->m_colliderCenter = at;
        prop->m_mainBone = Make("Bone 0", root->get_transform())->get_transform();
        if (shape == PropController::kCone)
            prop->m_secondBone = Make("Bone 1", root->get_transform())->get_transform();
        // Called once the shape, collider centre and bones are set. The prop is switched off until
        // a test turns it on.
        prop->Initialise();
        return prop;
    }
    void UseProgressStore()
    {
        // mkdtemp writes the unique name into this array, so it must be writable, which a string
        // literal is not.
        char pattern[] = "/tmp/carrier-progress-XXXXXX";
        m_progressFolder = mkdtemp(pattern);
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_progressFolder / "progress.dat").c_str()), true, rt::StringNew("carrier"));
    }
    static bool Kinematic(TE::GameObject* o) { return o->GetComponent<TE::Rigidbody>()->get_isKinematic(); }
    static TE::Vector3 At(TE::GameObject* o) { return o->get_transform()->get_position(); }

    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
    std::filesystem::path m_progressFolder;
};

// Follows one scene crate through the whole cycle: found, hung, held frozen, then dropped by a
// prop. Both boxes stand on the +z side of the target at (0, 3, 0), the one at z 1.5 in front of
// the crate at z 4.
TEST_F(CarrierRun, TheCastFindsTheCarriableInFrontHangsItFrozenAndAnActivePropDropsIt)
{
    Box("Other", TE::Vector3{0, 3, 1.5f}, false); // hit first, but not carriable: nothing is carried
    TE::GameObject* crate = Box("Crate", TE::Vector3{0, 3, 4}, true);
    // The tilt checks that the height is taken with the crate upright: a half height of 0.5 hangs
    // it at 3 - 0.5 = 2.5, whereas the box tilted by 30 degrees would have a half height of about
    // 0.68.
    crate->get_transform()->set_eulerAngles(TE::Vector3{0, 0, 30});
    CarrierTarget* target = Target();
    State(CarrierTarget::kBuildingState);
    EXPECT_EQ(target->m_carried, nullptr) << "the first hit is not carriable";

    TE::Object::DestroyImmediate(TE::GameObject::Find(rt::StringNew("Other")));
    State(CarrierTarget::kBuildingState);
    ASSERT_EQ(target->m_carried, crate);
    EXPECT_TRUE(Kinematic(crate));
    EXPECT_NEAR(At(crate).y, 2.5f, 1e-4f) << "below the target by the box's half height";
    EXPECT_NEAR(At(crate).x, 0.0f, 1e-4f);
    EXPECT_NEAR(crate->get_transform()->get_rotation().w, 1.0f, 1e-5f) << "turned upright";
    EXPECT_FALSE(target->m_visual->get_activeSelf()) << "hidden by the reset";
    EXPECT_FALSE(target->GetComponent<TE::SphereCollider>()->get_enabled());
    Step();
    EXPECT_TRUE(target->m_visual->get_activeSelf()) << "shown on the next frame";
    EXPECT_TRUE(target->GetComponent<TE::SphereCollider>()->get_enabled());
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_NEAR(At(crate).y, 2.5f, 1e-4f) << "frozen while the target holds it";

    // Its centre lies on the surface of the target's trigger sphere, so the two touch from the
    // start and only the switched-off state holds the strike back.
    PropController* prop = Prop(PropController::kCircle, TE::Vector3{0.5f, 3, 0});
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_FALSE(target->get_IsStruck()) << "a prop that is off does not strike";
    prop->SetActiveState(true);
    // The strike comes through a physics contact and may take some frames; 30 bounds the wait, and
    // the assertion after it reports a miss.
    for (int i = 0; i < 30 && !target->get_IsStruck(); ++i)
        Step();
    ASSERT_TRUE(target->get_IsStruck());
    EXPECT_FALSE(target->m_visual->get_activeSelf());
    EXPECT_FALSE(target->GetComponent<TE::SphereCollider>()->get_enabled());
    EXPECT_FALSE(Kinematic(crate));
    // With gravity of 9.81, twenty steps of 0.02 s make a fall of about 0.8, from 2.5 to about
    // 1.7.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_LT(At(crate).y, 2.0f) << "released to physics, it falls";
    EXPECT_FALSE(target->m_visual->get_activeSelf()) << "a struck target stays hidden";
}

TEST_F(CarrierRun, AResetRenewsTheMadeObjectButBringsAKeptOneBackAndDestroysAnUnkeptSceneObject)
{
    // Far off at x 20 and without gravity, so the prefab itself neither meets the cast nor falls
    // during the test.
    TE::GameObject* prefab = Box("Weight", TE::Vector3{20, 0, 0}, false);
    prefab->GetComponent<TE::Rigidbody>()->set_useGravity(false);
    CarrierTarget* made = Target(prefab);
    State(CarrierTarget::kBuildingState);
    TE::Transform* holder = made->m_holder->get_transform();
    ASSERT_EQ(holder->get_childCount(), 1);
    TE::GameObject* first = holder->GetChild(0)->get_gameObject();
    EXPECT_EQ(rt::StringToUtf8(first->get_name()), "Weight");
    EXPECT_TRUE(Kinematic(first));
    EXPECT_NEAR(At(first).y, 2.5f, 1e-4f);
    // Entering the running state is a reset too. The child count is read before a frame runs, so
    // the old object has to leave the holder at once, while its destruction is checked only after
    // Step.
    State(CarrierTarget::kRunningState);
    ASSERT_EQ(holder->get_childCount(), 1) << "the old one went, a new one was made";
    EXPECT_NE(holder->GetChild(0)->get_gameObject(), first);
    Step();
    EXPECT_FALSE(TE::Object::op_Implicit(first));
    // This target listens for the same states at the same place, so left alive it would take part
    // in the resets below.
    TE::Object::DestroyImmediate(made->get_gameObject());

    for (bool kept : {true, false})
    {
        TE::GameObject* crate = Box("Crate", TE::Vector3{0, 3, 4}, true, kept);
        CarrierTarget* target = Target();
        State(CarrierTarget::kBuildingState);
        ASSERT_EQ(target->m_carried, crate);
        target->Strike();
        for (int i = 0; i < 20; ++i)
            Step();
        ASSERT_LT(At(crate).y, 2.0f);
        State(CarrierTarget::kBuildingState);
        if (kept)
        {
            EXPECT_EQ(target->m_carried, crate);
            EXPECT_NEAR(At(crate).y, 2.5f, 1e-4f) << "moved back below the target";
        }
        // A frame passes before either outcome is read, since an ordinary destroy takes effect
        // only at its end.
        Step();
        if (kept)
        {
            EXPECT_TRUE(TE::Object::op_Implicit(crate)) << "a kept object is never destroyed";
        }
        else
        {
            EXPECT_FALSE(TE::Object::op_Implicit(crate)) << "an unkept scene object is destroyed";
        }
        TE::Object::DestroyImmediate(target->get_gameObject());
        if (TE::Object::op_Implicit(crate))
            TE::Object::DestroyImmediate(crate);
    }
}

TEST_F(CarrierRun, AConeStrikesWithinItsActiveRadiusItsAngleOrItsReachAndNotWhenOff)
{
    CarrierTarget* target = Target();
    // The target's centre is (0, 3, 0), and reach is secondSize + margin, 1 in the reach cases.
    // From the trigger's lowest point (0, 2.5, 0), the prop at (0.3, 1.6, 0) is about 0.95 away
    // and the one at (0, 1.5, 0) exactly 1. A collider centre of (9, 9, 0) is about 10.8 from the
    // target, which rules out the active radius, while (0, 3.2, 0) is 0.2 away and inside 0.5.
    struct Case
    {
        const char* what;
        TE::Vector3 propAt;
        TE::Vector3 center;
        float activeRadius, coneAngle, secondSize, margin;
        bool on, strikes;
    } cases[] = {
        {"inside the active radius", {0, -10, 0}, {0, 3.2f, 0}, 0.5f, 1, 0, 0, true, true},
        {"a sample point within the half angle", {0, -10, 0}, {9, 9, 0}, 0.5f, 10, 0, 0, true, true},
        {"a sample point within reach", {0.3f, 1.6f, 0}, {9, 9, 0}, 0.5f, 1, 0.5f, 0.5f, true, true},
        {"reach is at most, not below", {0, 1.5f, 0}, {9, 9, 0}, 0.5f, 0, 0.5f, 0.5f, true, true},
        {"out of reach and angle", {5, 0, 0}, {9, 9, 0}, 0.5f, 10, 0.5f, 0.5f, true, false},
        {"the prop is off", {0, -10, 0}, {0, 3.2f, 0}, 0.5f, 10, 0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        PropController* prop = Prop(PropController::kCone, c.propAt);
        prop->m_colliderCenter = c.center;
        prop->m_activeRadius = c.activeRadius;
        prop->m_coneAngle = c.coneAngle;
        prop->m_secondSize = c.secondSize;
        prop->m_margin = c.margin;
        prop->m_active = c.on;
        // One target serves all the cases, so the last strike must be cleared, or a miss would
        // pass for a hit.
        target->m_struck = false;
        // Asks about the collider directly, without a physics frame, which keeps contact timing
        // out of the result.
        target->CheckStrike(prop->m_colliderA);
        EXPECT_EQ(target->get_IsStruck(), c.strikes) << c.what;
        TE::Object::DestroyImmediate(prop->get_gameObject());
    }
}

TEST_F(CarrierRun, TheEyeBlinksOnTheSequenceAndThePupilLeansTowardTheDriver)
{
    auto* atlas = Make("Atlas")->AddComponent<SharedLookupTable>();
    std::string sprites, uvs;
    for (const char* id : {CarrierTarget::kEyeOpen, CarrierTarget::kEyeHalf, CarrierTarget::kEyeShut})
    {
        sprites += std::string(id) + "\t\"" + id + "\"\tatlas\t0\t0\t8\t8\t0\t0\t0\t0\t8\t8\t0\n";
        uvs += std::string(id) + "\t0\t0\t1\t1\n";
    }
    atlas->SetTables(rt::StringNew(sprites.c_str()), rt::StringNew(uvs.c_str()));
    Singleton<SharedLookupTable>::s_instance = atlas;
    CarrierTarget* target = Target();
    auto* eye = target->m_eye->AddComponent<SpriteFrameSelector>();
    for (const char* id : {CarrierTarget::kEyeOpen, CarrierTarget::kEyeHalf, CarrierTarget::kEyeShut})
        eye->m_frameIds->Add(rt::StringNew(id));
    eye->set_Hold(true); // no sprite to draw on: the selection alone is read
    target->m_eyeSprite = eye;
    auto frame = [&] { return rt::StringToUtf8(eye->get_CurrentName()); };

    // Each row: the timer left before the step, the step, the frame and the timer after it (or < 0:
    // a fresh open time in [3, 6]).
    struct Row
    {
        float before, step;
        const char* frame;
        float after;
        int32_t indexAfter;
    } rows[] = {
        {0.05f, 0.02f, CarrierTarget::kEyeOpen, 0.03f, 0},   // still open
        {0.01f, 0.02f, CarrierTarget::kEyeOpen, -1, 1},      // code 0 at 0: open again
        {0.01f, 0.02f, CarrierTarget::kEyeOpen, -1, 2},      // code 0 at 1
        {0.01f, 0.02f, CarrierTarget::kEyeHalf, 0.4f, 3},    // code 1 at 2
        {0.4f, 0.1f, CarrierTarget::kEyeOpen, 0.3f, 3},      // the frame after: open while it runs
        {0.0f, 0.0f, CarrierTarget::kEyeOpen, -1, 4},        // a timer at 0 reads the next code
        {0.01f, 0.02f, CarrierTarget::kEyeOpen, -1, 5},      // code 0 at 4
        {0.01f, 0.02f, CarrierTarget::kEyeShut, 0.9f, 6},    // code 2 at 5
    };
    // The index carries over from row to row, so the rows must run in order; only the timer is set
    // for each. A code is read only when the timer has run out: 0.05 - 0.02 leaves 0.03 and index
    // 0, while 0.01 - 0.02 falls below 0, reads a code and moves the index on.
    target->m_blinkIndex = 0;
    for (const Row& r : rows)
    {
        // The half-shut frame shows only in the step that reads its code: the row after it starts
        // from 0.4 and is open with 0.3 left.
        target->m_blinkTimer = r.before;
        target->Blink(r.step);
        EXPECT_EQ(frame(), r.frame) << "before " << r.before;
        if (r.after >= 0)
        {
            EXPECT_NEAR(target->m_blinkTimer, r.after, 1e-5f) << "before " << r.before;
        }
        else
        {
            EXPECT_GE(target->m_blinkTimer, 3.0f);
            EXPECT_LE(target->m_blinkTimer, 6.0f);
        }
        EXPECT_EQ(target->m_blinkIndex, r.indexAfter);
    }
    // Jumps to the last index instead of playing the sequence through; the timer at 0 makes the
    // next call read that code.
    target->m_blinkIndex = CarrierTarget::kBlinkLength - 1;
    target->m_blinkTimer = 0.0f;
    target->Blink(0.01f);
    EXPECT_EQ(frame(), CarrierTarget::kEyeShut) << "the last code of the sequence";
    EXPECT_EQ(target->m_blinkIndex, 0) << "wraps to the start";

    TE::GameObject* driver = Make("Driver");
    target->m_lookTarget = driver;
    // The lean is 0.035 times the offset to the driver, with the offset held to length 1: 10 to
    // the side gives 0.035, 0.5 gives 0.0175, and 4 straight down gives -0.035 in y.
    struct Look
    {
        TE::Vector3 driverAt, pupil;
    } looks[] = {{{10, 3, 0}, {0.035f, 0, 0}}, {{0.5f, 3, 0}, {0.0175f, 0, 0}}, {{0, -1, 0}, {0, -0.035f, 0}}};
    for (const Look& l : looks)
    {
        driver->get_transform()->set_position(l.driverAt);
        // Five seconds of open time keep the single frame below clear of the next blink code.
        target->m_blinkTimer = 5.0f;
        Step();
        const TE::Vector3 p = target->m_pupil->get_transform()->get_localPosition();
        EXPECT_NEAR(p.x, l.pupil.x, 1e-5f);
        EXPECT_NEAR(p.y, l.pupil.y, 1e-5f);
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    }
}

// Each strike is a direct call on a target that is not reset in between, so the counter follows
// the calls and not the resets.
TEST_F(CarrierRun, StrikesCountOnlyInTheCountingModeAndReportAboveTheUnlockCount)
{
    UseProgressStore();
    TE::GameObject* services = Make("Services");
    auto* achievements = services->AddComponent<AchievementManager>();
    auto* backend = services->AddComponent<InertAchievementBackend>();
    // The report counts are read from this backend, so it must be the one the manager uses.
    ASSERT_EQ(static_cast<rt::Object*>(achievements->m_backend), static_cast<rt::Object*>(backend));
    TE::GameObject* tableHost = Make("Table");
    tableHost->SetActive(false); // no file: the definitions of the test only
    auto* table = tableHost->AddComponent<KeyedDataTable>();
    // A component under an inactive host does not wake, so the singleton is set by hand, here and
    // for the session.
    Singleton<KeyedDataTable>::s_instance = table;
    auto* definition = rt::NewObject<AchievementDefinition>();
    definition->m_key = rt::StringNew(CarrierTarget::kStrikeAchievement);
    definition->m_iconName = definition->m_key;
    // Both thresholds are 1, so the final progress of 100 does not depend on which one is in use.
    definition->m_threshold = definition->m_debugThreshold = 1;
    table->m_definitions->Add(definition);
    // Cleared after the new definition went in, so that the lookup index is built with it.
    table->m_indexBuilt = false;
    TE::GameObject* sessionHost = Make("Session");
    sessionHost->SetActive(false);
    auto* session = sessionHost->AddComponent<GameSession>();
    Singleton<GameSession>::s_instance = session;

    rt::String* key = rt::StringNew(CarrierTarget::kStrikeCounterKey);
    rt::String* achievement = rt::StringNew(CarrierTarget::kStrikeAchievement);
    CarrierTarget* target = Target();
    // Of the modes tried, 4 alone counts; 3 and 1 leave the total as it was. The first counted
    // strike reaches 1 and reports nothing, and the next reaches 2 and reports. The strike in mode
    // 1 does not report again although the total is already above 1.
    struct Strike
    {
        int32_t mode, count, reports;
    } strikes[] = {{3, 0, 0}, {4, 1, 0}, {4, 2, 1}, {1, 2, 1}, {4, 3, 2}};
    for (const Strike& s : strikes)
    {
        session->m_mode = s.mode;
        target->Strike();
        EXPECT_EQ(GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr), s.count) << "mode " << s.mode;
        EXPECT_EQ(backend->GetReportCount(achievement), s.reports) << "count above 1 reports";
    }
    EXPECT_DOUBLE_EQ(backend->GetProgress(achievement), 100.0);
}
} // namespace
