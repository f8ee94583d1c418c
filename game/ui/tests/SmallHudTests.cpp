// The small HUD components: the real-time particle effect (nothing at time scale 0.5; with a stopped clock
// bursts once per interval of real time and simulates the live particles by the real frame step, only
// simulating when it has no bursts), the recording button (start, pause
// and resume with the icon following; nothing where recording is unsupported), the render-queue switches
// (a target of -1 written when asked; the restore writes the queue saved at start) and the prefab
// placeholder (no prefab keeps the placeholder).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/ReplayRecording.h"
#include "game/sprites/SpriteAtlasData.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "game/ui/SmallHudComponents.h"

namespace small_hud_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Drives small HUD components by calling their lifecycle methods directly, one update at a time,
// and checks what they ask of the engine. The fixture swaps engine calls for bodies that log to
// the globals here or answer from them, so a test sets a value, runs an update and compares the
// log or the map. These globals and the recording flags outlive a single test, so SetUp has to
// clear them each time. The overlay test at the end does without the fixture and works on stored
// game progress and the overlay's static waiting pointer.
std::vector<std::string> g_particles;
// The live count the engine reports. An emit does not raise it, so a test sets it by hand.
int32_t g_particleCount = 0;
// Queues keyed by the managed material pointer. A material not entered yet reads as 0, because
// operator[] inserts it with that value.
std::map<TE::Material*, int32_t> g_queues;
TE::Material* g_shared = nullptr;
int g_standIn = 0;

// Gives each test an empty log and queue map with recording switched off, and puts the engine's
// own bodies back afterwards so that later tests in the process don't run on these.
class SmallHudTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_particles.clear();
        g_particleCount = 0;
        g_queues.clear();
        g_shared = nullptr;
        gametest::ReplaceBody<Id::ParticleSystem_INTERNAL_CALL_Emit>(
            [](TE::ParticleSystem*, int32_t count)
            { g_particles.push_back("emit " + std::to_string(count)); });
        gametest::ReplaceBody<Id::ParticleSystem_Internal_Simulate>(
            [](TE::ParticleSystem*, float t, bool restart, bool) -> bool
            {
                // Four characters keep two decimals of a step below 10: 0.02 becomes "0.020000"
                // and is cut to "0.02". A restart would add its own word, so the expected lines
                // also show that none was asked for.
                g_particles.push_back("simulate " + std::to_string(t).substr(0, 4) +
                                      (restart ? " restart" : ""));
                return false;
            });
        gametest::ReplaceBody<Id::ParticleSystem_get_particleCount>([](TE::ParticleSystem*)
                                                                    { return g_particleCount; });
        // Does nothing, so a material can be built from a null shader; NewMaterial fills in the
        // native pointer itself.
        gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
        gametest::ReplaceBody<Id::Renderer_get_sharedMaterial>([](TE::Renderer*) { return g_shared; });
        gametest::ReplaceBody<Id::Material_get_renderQueue>([](TE::Material* m) { return g_queues[m]; });
        gametest::ReplaceBody<Id::Material_set_renderQueue>([](TE::Material* m, int32_t q)
                                                            { g_queues[m] = q; });
        ReplayRecording::s_supported = ReplayRecording::s_recording = ReplayRecording::s_paused = false;
    }
    void TearDown() override
    {
        // Static flags belong to the process and not to the fixture, so a recording left on here
        // would leak into the next test.
        ReplayRecording::s_supported = ReplayRecording::s_recording = ReplayRecording::s_paused = false;
        DeviceInfo::s_activePlatform = 0;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Builds a material with a non-null native pointer. The address is only a marker that such
    // materials share; the queue bodies tell them apart by the managed pointer.
    static TE::Material* NewMaterial()
    {
        auto* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
        material->m_NativePtr = &g_standIn;
        return material;
    }
};

// The emitter is added beside the particle system because Awake looks for it on the same object.
TEST_F(SmallHudTest, TheRealTimeEffectBurstsAndSimulatesOnlyWhileTheClockIsStopped)
{
    auto* particles = gametest::Create<TE::ParticleSystem>();
    auto* emitter = rt::Cast<UnscaledParticleEmitter>(
        gametest::AddSibling(particles, rt::ClassOf<UnscaledParticleEmitter>()));
    emitter->m_emitCount = 3;
    emitter->m_emitInterval = 1.0f;
    emitter->Awake();
    ASSERT_EQ(emitter->m_particles, particles);
    g_particleCount = 5;
    // Real time is already past the one-second interval and five particles are live, so only the
    // running clock can explain the empty log.
    gametest::Engine().timeScale = 0.5f;
    gametest::Engine().realtime = 2.0f;
    emitter->Update();
    EXPECT_TRUE(g_particles.empty()) << "the clock runs: the effect's own update moves it";

    gametest::Engine().timeScale = 0.0f;
    gametest::Engine().deltaTime = 0.02f;
    // The burst interval must be exceeded, not just reached: after the burst at 2.0, the frame at
    // 3.0 is exactly 1.0 later and only simulates, while 3.01 bursts again. The first row bursts
    // at once, so the update made at 2.0 with the clock running did not use up the interval.
    const struct
    {
        float realtime;
        std::vector<std::string> expected;
    } frames[] = {{2.0f, {"emit 3", "simulate 0.02"}},
                  {2.5f, {"simulate 0.02"}},
                  {3.0f, {"simulate 0.02"}},
                  {3.01f, {"emit 3", "simulate 0.02"}}};
    for (const auto& f : frames)
    {
        g_particles.clear();
        gametest::Engine().realtime = f.realtime;
        emitter->Update();
        EXPECT_EQ(g_particles, f.expected) << f.realtime;
    }
    g_particles.clear();
    // At 10.0 the interval is long over, so the missing burst comes from the count of zero and not
    // from the timing.
    emitter->m_emitCount = 0;
    gametest::Engine().realtime = 10.0f;
    emitter->Update();
    EXPECT_EQ(g_particles, (std::vector<std::string>{"simulate 0.02"}))
        << "no bursts: only the live particles move";
    g_particles.clear();
    g_particleCount = 0;
    emitter->Update();
    EXPECT_TRUE(g_particles.empty()) << "no live particles: nothing to simulate";
}

// A paused recording shares the idle icon, so the second press is told apart from a full stop only
// by the paused flag.
TEST_F(SmallHudTest, TheRecordingButtonStartsPausesAndResumesWithItsIconFollowing)
{
    auto* button = gametest::Create<RecordingToggleButton>();
    auto* icon = gametest::Create<SpriteFrameSelector>();
    icon->m_initialised = true;
    icon->m_hold = true;
    icon->m_entries = rt::NewObject<rt::List<SpriteAtlasData*>>();
    // The selector reports the name of an entry in this list, so both icon ids have to be present
    // before the button switches between them.
    for (const char* id : {RecordingToggleButton::kIdleIcon, RecordingToggleButton::kRecordingIcon})
    {
        auto* entry = rt::NewObject<SpriteAtlasData>();
        entry->m_id = rt::StringNew(id);
        icon->m_entries->Add(entry);
    }
    button->m_iconSprite = icon;
    auto iconName = [icon] { return rt::StringToUtf8(icon->get_CurrentName()); };

    // Pressed while support is still off, which must leave the recording flag alone.
    button->OnPressed();
    EXPECT_FALSE(ReplayRecording::get_IsRecording()) << "no recording on this device: nothing";
    ReplayRecording::s_supported = true;
    // Enabling sets the icon from the current recording state, before any press has been handled.
    button->OnEnable();
    EXPECT_EQ(iconName(), RecordingToggleButton::kIdleIcon);
    button->OnPressed();
    EXPECT_TRUE(ReplayRecording::get_IsRecording());
    EXPECT_EQ(iconName(), RecordingToggleButton::kRecordingIcon);
    button->OnPressed();
    EXPECT_TRUE(ReplayRecording::get_IsPaused());
    EXPECT_EQ(iconName(), RecordingToggleButton::kIdleIcon);
    button->OnPressed();
    EXPECT_TRUE(ReplayRecording::get_IsRecording());
    EXPECT_FALSE(ReplayRecording::get_IsPaused());
    EXPECT_EQ(iconName(), RecordingToggleButton::kRecordingIcon);
}

// The setter spends its first update on finding the renderer and reads the queue on the next one,
// so a request is made only after two updates.
TEST_F(SmallHudTest, RenderQueueSwitchesWriteTheSharedMaterialWhenAsked)
{
    g_shared = NewMaterial();
    g_queues[g_shared] = 3000;
    auto* renderer = gametest::Create<TE::Renderer>();
    auto* setter =
        rt::Cast<RenderQueueSetter>(gametest::AddSibling(renderer, rt::ClassOf<RenderQueueSetter>()));
    setter->Update(); // finds the renderer, nothing else this frame
    EXPECT_EQ(setter->m_renderer, renderer);
    EXPECT_EQ(setter->m_currentQueue, 0);
    setter->Update();
    EXPECT_EQ(setter->m_currentQueue, 3000);
    setter->m_applyRequested = true;
    setter->Update();
    EXPECT_EQ(g_queues[g_shared], -1) << "the default target: the shader's own queue";
    // A request counts for one update: the flag drops once the queue is written, and a later write
    // needs it set again.
    EXPECT_FALSE(setter->m_applyRequested);

    // Start saves whatever the queue holds at that moment, so 2450 has to be in place before it
    // and 4000 must come after.
    g_queues[g_shared] = 2450;
    auto* restorer =
        rt::Cast<RenderQueueRestorer>(gametest::AddSibling(renderer, rt::ClassOf<RenderQueueRestorer>()));
    restorer->Start();
    g_queues[g_shared] = 4000;
    restorer->Update();
    EXPECT_EQ(g_queues[g_shared], 4000) << "not asked: kept";
    restorer->m_restoreRequested = true;
    restorer->Update();
    EXPECT_EQ(g_queues[g_shared], 2450);
    EXPECT_FALSE(restorer->m_restoreRequested);

    // The copy takes the placeholder's local pose.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform*, TE::Vector3* out) {
            *out = TE::Vector3{1, 2, 3};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localRotation>(
        [](TE::Transform*, TE::Quaternion* out) {
            *out = TE::Quaternion{0, 0, 0, 1};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform*, TE::Vector3* out) {
            *out = TE::Vector3{2, 2, 2};
        });
    // Static, so that the lambdas below can reach it without a capture.
    static std::vector<std::string> poses;
    poses.clear();
    // Each setter logs a letter and a number: position (1, 2, 3) gives p6 from its sum, the
    // rotation r1 from its w, and scale 2 gives s2.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform*, TE::Vector3* v)
        { poses.push_back("p" + std::to_string(int(v->x + v->y + v->z))); });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>(
        [](TE::Transform*, TE::Quaternion* q) { poses.push_back("r" + std::to_string(int(q->w))); });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform*, TE::Vector3* v) { poses.push_back("s" + std::to_string(int(v->x))); });
    auto* placeholder = gametest::Create<PrefabPlaceholder>();
    placeholder->Start();
    EXPECT_TRUE(TE::Object::op_Implicit(placeholder->get_gameObject())) << "no prefab: the placeholder stays";
    placeholder->m_prefab = gametest::Create<TE::Renderer>()->get_gameObject();
    // Read after the prefab is made, so the difference counts only what Start clones.
    const int clones = gametest::Engine().clones;
    placeholder->Start();
    EXPECT_EQ(gametest::Engine().clones, clones + 1);
    // The exact match also shows that the earlier Start without a prefab wrote no pose.
    EXPECT_EQ(poses, (std::vector<std::string>{"p6", "r1", "s2"}));
    EXPECT_FALSE(TE::Object::op_Implicit(placeholder->get_gameObject()));
}
} // namespace small_hud_tests

#include "game/core/GameProgress.h"
#include "game/core/tests/ProgressTestSetup.h"

namespace small_hud_tests
{
// The test-device overlay: its state text (pending first, then registered or not with a service, else
// unavailable); without the service a press sends nothing; an answer stores a successful registration
// locally and always ends the wait, also for an overlay that went meanwhile.
TEST(TestDeviceOverlayTest, TheStateFollowsTheServiceAndTheAnswerStoresASuccessfulRegistration)
{
    gametest::ResetEngine();
    // The progress folder is renewed before GameProgress wakes, so registrations stored by earlier
    // runs don't decide the result.
    gametest::FreshProgressFolder();
    gametest::Create<GameProgress>()->Awake();
    auto* overlay = gametest::Create<TestDeviceOverlay>();
    struct Case
    {
        bool pending, hasService, registered;
        const char* text;
    };
    // Each row settles one precedence: pending wins even over a stored registration, and a missing
    // service hides a registration that is stored.
    const Case cases[] = {{true, true, true, TestDeviceOverlay::kPendingText},
                          {false, true, true, TestDeviceOverlay::kRegisteredText},
                          {false, true, false, TestDeviceOverlay::kNotRegisteredText},
                          {false, false, true, TestDeviceOverlay::kUnavailableText}};
    for (const Case& c : cases)
    {
        overlay->m_pending = c.pending;
        GameProgress::SetBool(rt::StringNew(TestDeviceOverlay::kRegisteredKey), c.registered, 1);
        EXPECT_EQ(rt::StringToUtf8(overlay->StateText(c.hasService)), c.text) << c.pending << c.hasService;
    }
    GameProgress::SetBool(rt::StringNew(TestDeviceOverlay::kRegisteredKey), false, 1);
    overlay->m_pending = false;
    EXPECT_FALSE(overlay->Press()) << "no test-device service here";
    EXPECT_FALSE(overlay->m_pending);

    // Press sent nothing, so the wait is set up by hand: the answer is static and reaches the
    // overlay through s_waiting.
    overlay->m_pending = true;
    TestDeviceOverlay::s_waiting = overlay;
    TestDeviceOverlay::OnRegistrationAnswer(false);
    EXPECT_FALSE(overlay->m_pending);
    EXPECT_FALSE(TestDeviceOverlay::IsRegistered());
    overlay->m_pending = true;
    TestDeviceOverlay::s_waiting = overlay;
    TestDeviceOverlay::OnRegistrationAnswer(true);
    EXPECT_FALSE(overlay->m_pending);
    EXPECT_TRUE(TestDeviceOverlay::IsRegistered());
    // The overlay went before the answer: the registration is still stored.
    GameProgress::SetBool(rt::StringNew(TestDeviceOverlay::kRegisteredKey), false, 1);
    // The stored flag was just cleared, so the true read below can only come from this answer,
    // which has no overlay to update.
    TestDeviceOverlay::s_waiting = nullptr;
    TestDeviceOverlay::OnRegistrationAnswer(true);
    EXPECT_TRUE(TestDeviceOverlay::IsRegistered());
    gametest::ResetEngine();
}
} // namespace small_hud_tests
