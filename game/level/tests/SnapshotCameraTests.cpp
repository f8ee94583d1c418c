// The snapshot effect on the test engine: the material made on wake-up and the component off; the capture
// frame (the photo plug-in's line, a plain copy) then the flash frames blending by the flash left and
// counting it down in real time; a flash of no length ends after one flash frame with weights 1 and 0
// (no NaN); handlers subscribed before switching on are dropped; the material destroyed with it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/level/SnapshotCamera.h"
#include "game/services/CameraRoll.h"
#include "game/ui/AnimatedCounter.h"
#include "platform/runtime/ClassBuilder.h"

namespace snapshot_camera_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::vector<std::string> g_calls;
// An id handed out by the replaced PropertyToID is the name's position in this list, so SetFloat
// can turn it back into a name. Asking for one name twice gives two ids that both read back the
// same, so the log doesn't depend on how often the effect looks its properties up.
std::vector<std::string> g_properties;
// The keys are bare addresses. Only objects given a name here show up readably in g_calls; others
// are logged as "?".
std::map<const TE::Object*, std::string> g_names;
// Only the address matters: it serves as a native pointer that is not null for objects that have
// no engine side here.
int g_nativeStandIn = 0;
int g_finished = 0;

struct FinishWatcher : rt::Object
{
    void OnFinished() { ++g_finished; }
};

// Looks the object up with find and not operator[], so logging an unknown object adds no entry to
// g_names.
std::string Name(const TE::Object* object)
{
    auto found = g_names.find(object);
    return found != g_names.end() ? found->second : "?";
}

template <class T> T* Live(T* object, const std::string& name)
{
    object->m_NativePtr = &g_nativeStandIn;
    g_names[object] = name;
    return object;
}

// The weights are compared as text with two decimals, so 0.5 is logged as "0.50". A NaN would be
// printed as such and could not match an expected "1.00" or "0.00".
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

class SnapshotCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // SetUp runs before each test, but the class is to be registered once in the process,
        // hence the static flag.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            rt::ClassBuilder<FinishWatcher>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                            "SnapshotFinishWatcher")
                .TORVO_RT_METHOD(FinishWatcher, OnFinished);
        }
        g_calls.clear();
        g_properties.clear();
        g_finished = 0;
        // The replaced body does what Live does for the other objects: it gives the material a
        // native pointer and the name "flash", which the blit lines then show.
        gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>(
            [](TE::Material* m, TE::Shader*)
            {
                m->m_NativePtr = &g_nativeStandIn;
                g_names[m] = "flash";
                g_calls.push_back("material");
            });
        gametest::ReplaceBody<Id::Object_set_hideFlags>(
            [](TE::Object*, TE::HideFlags flags)
            { g_calls.push_back("hide flags " + std::to_string(static_cast<int32_t>(flags))); });
        gametest::ReplaceBody<Id::Shader_PropertyToID>(
            [](rt::String* name) -> int32_t
            {
                g_properties.push_back(rt::StringToUtf8(name));
                return static_cast<int32_t>(g_properties.size() - 1);
            });
        gametest::ReplaceBody<Id::Material_SetFloat>(
            [](TE::Material*, int32_t id, float value)
            { g_calls.push_back(g_properties[static_cast<size_t>(id)] + " " + Number(value)); });
        // The plain copy and the blit through a material are logged with different first words,
        // which is how the tests tell a capture frame from a flash frame.
        gametest::ReplaceBody<Id::Graphics_Blit>([](TE::Texture* from, TE::RenderTexture* to)
                                                 { g_calls.push_back("copy " + Name(from) + " " + Name(to)); });
        gametest::ReplaceBody<Id::Graphics_Internal_BlitMaterial>(
            [](TE::Texture* from, TE::RenderTexture* to, TE::Material* m, int32_t, bool)
            { g_calls.push_back("blit " + Name(from) + " " + Name(to) + " " + Name(m)); });
        m_source = Live(rt::NewObject<TE::RenderTexture>(), "src");
        m_destination = Live(rt::NewObject<TE::RenderTexture>(), "dst");
        m_snapshot = gametest::Create<SnapshotCamera>();
        m_snapshot->m_shader = Live(rt::NewObject<TE::Shader>(), "shader");
        GameTime::s_inFixedStep = false;
    }
    void TearDown() override
    {
        // The frame time is static and would otherwise carry over into the next test.
        GameTime::s_frameRealDelta = 0.0f;
        // A later object may get the address of one from this test and would then be logged under
        // the old name.
        g_names.clear();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Switched on as the engine does it (its enable call first), with a handler subscribed after.
    void SwitchOn()
    {
        m_snapshot->set_enabled(true);
        m_snapshot->OnEnable();
        // The handler has to come after OnEnable, because enabling drops the handlers subscribed
        // before it.
        m_snapshot->add_SnapshotFinished(
            rt::NewDelegate<SnapshotTakenHandler, &FinishWatcher::OnFinished>(rt::NewObject<FinishWatcher>()));
    }
    // One frame through the effect; a component that switched itself off gets its disable call.
    void Frame()
    {
        // The enabled flag is read after the render call, since the last flash frame switches the
        // component off from inside it.
        m_snapshot->OnRenderImage(m_source, m_destination);
        if (!m_snapshot->get_enabled())
            m_snapshot->OnDisable();
    }

    TE::RenderTexture* m_source = nullptr;
    TE::RenderTexture* m_destination = nullptr;
    SnapshotCamera* m_snapshot = nullptr;
};

TEST_F(SnapshotCameraTest, WakingMakesTheHiddenMaterialAndSwitchesItOff)
{
    // Switched on first, so that the flag found off below is the work of Awake and not the state
    // the component was created in.
    m_snapshot->set_enabled(true);
    m_snapshot->Awake();
    // The list is compared in order: the material is made first, then its flags are set, and Awake
    // draws nothing.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"material", "hide flags 61"}));
    EXPECT_FALSE(m_snapshot->get_enabled());
    m_snapshot->OnDestroy();
    EXPECT_EQ(m_snapshot->m_material, nullptr);
}

TEST_F(SnapshotCameraTest, TheCaptureFrameSavesAndCopiesThenTheFlashFadesInRealTime)
{
    // A flash weight is the time left over the duration, and the frame weight is the rest up to 1.
    // With 0.5 s and 0.25 s a frame the time left is 0.5, then 0.25, then 0: weights 1.00 and
    // 0.50, and off after two frames. Each flash frame logs three calls. The negative length runs
    // with a frame time of 0, so its flash has to end without any time passing.
    const struct
    {
        const char* name;
        float duration;
        float realDelta;
        std::vector<std::string> flashFrames; // the calls of the frames after the capture
        int flashFrameCount;
    } cases[] = {
        {"half a second at 0.25 s a frame",
         0.5f,
         0.25f,
         {"_FrameWeight 0.00", "_FlashWeight 1.00", "blit src dst flash", "_FrameWeight 0.50", "_FlashWeight 0.50",
          "blit src dst flash"},
         2},
        {"a flash of no length: one frame, weights without NaN",
         0.0f,
         0.25f,
         {"_FrameWeight 1.00", "_FlashWeight 0.00", "blit src dst flash"},
         1},
        {"a negative length is none",
         -1.0f,
         0.0f,
         {"_FrameWeight 1.00", "_FlashWeight 0.00", "blit src dst flash"},
         1},
    };
    // One component goes through all the cases, so each round pairs Awake with OnDestroy, while
    // the count of snapshots taken carries on to the check after the loop.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_snapshot->m_flashDuration = c.duration;
        m_snapshot->Awake();
        GameTime::s_frameRealDelta = c.realDelta;
        SwitchOn();
        // Drops the material and flag lines that Awake logged, leaving only what the capture frame
        // does.
        g_calls.clear();
        gametest::LogLines().clear();
        Frame();
        EXPECT_EQ(g_calls, (std::vector<std::string>{"copy src dst"})) << "the capture frame copies unchanged";
        ASSERT_EQ(gametest::LogLines().size(), 1u) << "the photo plug-in's line";
        // The line holds the failure text, yet the component stays enabled below: a photo that
        // could not be saved does not stop the flash.
        EXPECT_NE(gametest::LogLines()[0].find(game::CameraRoll::kFailedText), std::string::npos);
        EXPECT_TRUE(m_snapshot->get_enabled());
        g_calls.clear();
        int frames = 0;
        // The bound of 10 frames turns a flash that never ends into a failed count below instead
        // of a hanging test.
        while (m_snapshot->get_enabled() && frames < 10)
        {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.flashFrameCount);
        EXPECT_EQ(g_calls, c.flashFrames);
        EXPECT_EQ(g_finished, 1) << "told once, when the flash is over";
        Frame(); // switched off: the engine calls it no more; a stray call changes nothing
        // Set back for the next case, which again expects exactly one call. A handler left over
        // from this case would make it two.
        g_finished = 0;
        m_snapshot->OnDestroy();
    }
    // One for each case. The stray frame at the end of each round would raise this if it took
    // another snapshot.
    EXPECT_EQ(m_snapshot->get_TakenCount(), 3);
}

TEST_F(SnapshotCameraTest, HandlersSubscribedBeforeSwitchingOnAreDroppedAndNoSoundIsNeeded)
{
    m_snapshot->m_flashDuration = 0.0f;
    m_snapshot->m_shutterSound = nullptr;
    m_snapshot->Awake();
    // Subscribed before OnEnable on purpose, the reverse of the order in SwitchOn.
    m_snapshot->add_SnapshotFinished(
        rt::NewDelegate<SnapshotTakenHandler, &FinishWatcher::OnFinished>(rt::NewObject<FinishWatcher>()));
    m_snapshot->set_enabled(true);
    m_snapshot->OnEnable();
    Frame();
    // The first frame captures and this one ends the flash of no length, which is when a kept
    // handler would have been told.
    Frame();
    EXPECT_EQ(m_snapshot->get_TakenCount(), 1) << "taken without a shutter sound";
    EXPECT_EQ(g_finished, 0) << "the early handler was dropped by switching on";
    m_snapshot->OnDestroy();
}
TEST_F(SnapshotCameraTest, TheButtonsTakeSwitchesItOnAndASecondPressDuringTheFlashChangesNothing)
{
    m_snapshot->m_flashDuration = 0.5f;
    m_snapshot->Awake();
    GameTime::s_frameRealDelta = 0.25f;
    m_snapshot->Take();
    ASSERT_TRUE(m_snapshot->get_enabled());
    m_snapshot->OnEnable(); // the engine's enable call
    m_snapshot->add_SnapshotFinished(
        rt::NewDelegate<SnapshotTakenHandler, &FinishWatcher::OnFinished>(rt::NewObject<FinishWatcher>()));
    Frame(); // the capture
    // Pressed after the capture, with the whole flash still to run. A restart would show as a
    // second snapshot, a longer flash or a lost handler in the checks below.
    m_snapshot->Take(); // pressed again while it flashes
    int frames = 0;
    while (m_snapshot->get_enabled() && frames < 10)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 2) << "the flash of the first press runs its length";
    EXPECT_EQ(m_snapshot->get_TakenCount(), 1);
    EXPECT_EQ(g_finished, 1) << "its handler kept and told once";
    m_snapshot->OnDestroy();
}

// The reward effect throws its count of reward items from the target's place into the currency display,
// 20 a second; without the display, a target or a count, nothing flies.
TEST_F(SnapshotCameraTest, TheRewardEffectFliesItsCountFromTheTargetIntoTheCurrencyDisplay)
{
    // Always taking the lower bound removes chance from the flight, so each run goes the same way.
    gametest::ReplaceBody<Id::Random_Range>([](float lo, float) -> float { return lo; });
    auto* counter = gametest::Create<CurrencyCounter>();
    counter->Ctor();
    auto* collector = gametest::Create<FlyingRewardCollector>();
    collector->Ctor();
    collector->m_rewardPrefab = gametest::Create<FlyingRewardCollector>()->get_gameObject();
    collector->m_target = gametest::Create<FlyingRewardCollector>()->get_transform();
    collector->m_target->set_position(TE::Vector3{1000.0f, 0.0f, 0.0f});
    counter->m_flyIn = collector;
    TE::GameObject* target = gametest::Create<FlyingRewardCollector>()->get_gameObject();
    gametest::Engine().timedWaits = true;
    struct Case
    {
        bool display, withTarget;
        int32_t count, launched;
    } const table[] = {{false, true, 3, 0}, {true, false, 3, 0}, {true, true, 0, 0}, {true, true, 3, 3}};
    // The first three cases each lack one thing, the display, the target or the count, and the
    // last has all three.
    for (const Case& c : table)
    {
        // The collector is shared by the cases and its count adds up, so each case starts it from
        // 0.
        collector->m_launched = 0;
        CurrencyCounter::s_instance = c.display ? counter : nullptr;
        m_snapshot->PlayRewardEffect(c.withTarget ? target : nullptr, c.count, static_cast<float>(c.count));
        const float start = gametest::Engine().realtime;
        // At 20 a second the items leave 0.05 s apart, so three of them are out well within 0.2 s.
        // The loop ends only because AdvanceFrame moves the real time on.
        while (gametest::Engine().realtime < start + 0.2f)
            gametest::AdvanceFrame();
        EXPECT_EQ(collector->m_launched, c.launched) << c.display << c.withTarget << c.count;
    }
    gametest::Engine().timedWaits = false;
    // The last case leaves the counter in this static pointer, where later tests would find it.
    CurrencyCounter::s_instance = nullptr;
}
} // namespace snapshot_camera_tests
