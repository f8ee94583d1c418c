// The loading spinner counts the loads the event bus announces: hidden until a load begins, shown while
// any is open, turning only while active (every end clears that), codes other than 1 to 4 ignored; it
// turns its target about the back axis by step x curve x speed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/level/KeyListRequest.h"
#include "game/level/LevelPropDirector.h"
#include "game/level/LoadingSpinner.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/BackendIntegration.h"
#include "game/services/tests/BackendTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace loading_spinner_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Holds the last enabled value sent to each renderer, keyed by native pointer. Reading an unknown
// key through operator[] inserts false, so a renderer that was never switched also reads as
// hidden.
std::map<void*, bool> g_shown;
// Turns in call order, in degrees; the replaced rotation body converts them from radians.
std::vector<float> g_turns;

class LoadingSpinnerTest : public testing::Test
{
protected:
    // The engine bodies are replaced before Awake runs, so what Awake does to the renderer is
    // already recorded.
    void SetUp() override
    {
        gametest::ResetEngine();
        // The handler is static and outlives a test. Emptied before Awake, it holds no listener of
        // an earlier spinner that would also count this test's events.
        EventManager::ListenerHolder<LoadingEvent>::m_handler = nullptr;
        g_shown.clear();
        g_turns.clear();
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on)
                                                        { g_shown[gametest::NativeOf(r)] = on; });
        // Directions pass through unchanged, so the axis seen by the rotation body below is the
        // one the spinner gave.
        gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_TransformDirection>(
            [](TE::Transform*, TE::Vector3* v, TE::Vector3* out) { *out = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_RotateAroundInternal>(
            [](TE::Transform*, TE::Vector3* axis, float radians)
            {
                EXPECT_EQ(axis->z, -1.0f);
                // 57.29578 is 180 / pi: the engine call takes radians, while the expected turn is
                // worked out in degrees.
                g_turns.push_back(radians * 57.29578f);
            });
        m_spinner = gametest::Create<LoadingSpinner>();
        m_spinner->Ctor();
        m_renderer = static_cast<TE::Renderer*>(gametest::AddSibling(m_spinner, rt::ClassOf<TE::Renderer>()));
        // The spinner turns its own transform here; target and renderer are both in place before
        // Awake.
        m_spinner->m_target = m_spinner->get_transform();
        m_spinner->Awake();
    }
    void TearDown() override
    {
        // Teardown runs while the spinner, its renderer and the replaced bodies still exist; the
        // engine reset comes last.
        m_spinner->Teardown();
        EventManager::ListenerHolder<LoadingEvent>::m_handler = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static void Send(int32_t code) { EventManager::Send<LoadingEvent>(LoadingEvent{code}); }
    bool Shown() { return g_shown[gametest::NativeOf(m_renderer)]; }

    LoadingSpinner* m_spinner = nullptr;
    TE::Renderer* m_renderer = nullptr;
};

TEST_F(LoadingSpinnerTest, BeginsShowAndEveryEndStopsTheTurnWhileOpenLoadsKeepItShown)
{
    EXPECT_FALSE(Shown()) << "hidden at wake";
    struct Step
    {
        int32_t code;
        bool shown, active;
        int32_t open;
    };
    // The rows run on one spinner, so each starts from the state the row before left. Codes 1 and
    // 3 raise the count to 2; code 2 lowers it to 1, which keeps the spinner shown but no longer
    // active; code 4 reaches 0 and hides it. One more end gives -1, as the count has no floor, and
    // the next begin shows and activates the spinner although the count only comes back to 0.
    const Step steps[] = {{0, false, false, 0},  {5, false, false, 0}, {1, true, true, 1},
                          {3, true, true, 2},    {2, true, false, 1},  {4, false, false, 0},
                          {2, false, false, -1}, {1, true, true, 0}};
    for (const Step& s : steps)
    {
        Send(s.code);
        EXPECT_EQ(Shown(), s.shown) << "code " << s.code;
        EXPECT_EQ(m_spinner->m_active, s.active) << "code " << s.code;
        EXPECT_EQ(m_spinner->m_openCount, s.open) << "code " << s.code;
    }
}

TEST_F(LoadingSpinnerTest, OnlyAnActiveSpinnerTurnsItsTargetAboutTheBackAxis)
{
    m_spinner->Spin();
    EXPECT_TRUE(g_turns.empty()) << "not active";
    Send(1);
    // The frame delta is a static shared with other tests, so it is saved here and put back below.
    const float savedDelta = GameTime::s_frameRealDelta;
    GameTime::s_frameRealDelta = 0.1f;
    m_spinner->Spin();
    ASSERT_EQ(g_turns.size(), 1u);
    // One step of 0.1 s with factor 1 turns by 0.1 x kDefaultSpeed degrees; the tolerance absorbs
    // the trip through radians.
    EXPECT_NEAR(g_turns[0], 0.1f * LoadingSpinner::kDefaultSpeed, 1e-3f) << "no curve: a factor of 1";
    EXPECT_FLOAT_EQ(m_spinner->m_phase, 0.1f);
    // 0.95 plus the step of 0.1 is 1.05, which wraps to 0.05 and not to 0, so the part beyond 1 is
    // kept.
    m_spinner->m_phase = 0.95f;
    m_spinner->Spin();
    EXPECT_NEAR(m_spinner->m_phase, 0.05f, 1e-5f) << "the phase wraps past 1";
    GameTime::s_frameRealDelta = savedDelta;
    Send(2);
    m_spinner->Spin();
    // The two turns are those made before the end; the last Spin added none.
    EXPECT_EQ(g_turns.size(), 2u) << "an end stops it";
}
// The settings asset's seven defaults, in order.
TEST(GameSettingsAssetDefaults, TheSevenSettingsStartAtTheirDefaults)
{
    // (The test engine makes no native asset for a new scriptable object.)
    gametest::ReplaceBody<Id::ScriptableObject_Internal_CreateScriptableObject>([](TE::ScriptableObject*) {});
    // The values are read straight after creation, with no Ctor or Awake call between, so creation
    // alone has to set them.
    auto* settings = rt::NewObject<GameSettingsAsset>();
    EXPECT_EQ(rt::StringToUtf8(settings->m_text1), "");
    EXPECT_EQ(settings->m_value1, 2000);
    EXPECT_TRUE(settings->m_flag1);
    EXPECT_TRUE(settings->m_flag2);
    EXPECT_EQ(settings->m_value2, 12);
    EXPECT_EQ(rt::StringToUtf8(settings->m_text2), "");
    EXPECT_EQ(settings->m_value3, 30);
    gametest::PutBackBodies();
}
// The analytics start only with analytics on in the build: the component is added and the start event logged.
TEST(AnalyticsBootstrapStart, TheSessionStartsOnlyWhenTheBuildEnablesAnalytics)
{
    gametest::ResetEngine();
    gametest::ReplaceBody<Id::Application_get_isPlaying>([]() -> bool { return true; });
    AnalyticsEvents::s_events = nullptr;
    // The disabled build goes first, so the single event counted in the second pass can only come
    // from that pass.
    for (bool on : {false, true})
    {
        // The disabled case leaves the key out, which also shows that an absent analyticsEnabled
        // counts as off.
        gametest::InstallBuildConfig(on ? R"({"appVersion":"1.0","analyticsEnabled":true})"
                                        : R"({"appVersion":"1.0"})");
        auto* bootstrap = gametest::Create<AnalyticsBootstrap>();
        bootstrap->Awake();
        EXPECT_EQ(TE::Object::op_Implicit(bootstrap->GetComponent<AnalyticsEvents>()), on) << on;
        // The static is tested before Events() is called, so a run that created no list counts as
        // 0.
        const int32_t logged =
            AnalyticsEvents::s_events != nullptr ? AnalyticsEvents::Events()->get_Count() : 0;
        EXPECT_EQ(logged, on ? 1 : 0) << on;
    }
    // The guard keeps get_Item(0) off an empty list when the count check above has already failed.
    if (AnalyticsEvents::s_events != nullptr && AnalyticsEvents::Events()->get_Count() > 0)
    {
        EXPECT_EQ(rt::StringToUtf8(AnalyticsEvents::Events()->get_Item(0)->m_name),
                  AnalyticsBootstrap::kStartEvent);
    }
    // Both statics would carry this test's objects past the engine reset into later tests.
    AnalyticsEvents::s_events = nullptr;
    Singleton<BuildConfig>::s_instance = nullptr;
    gametest::PutBackBodies();
    gametest::ResetEngine();
}

std::map<std::string, std::string> g_answer;
int32_t g_error = 0;
// A runtime object, so that its methods can be bound to the request's delegates; it leaves the
// results in the globals above.
struct KeyAnswerProbe : rt::Object
{
    void Ctor() {}
    void OnAnswer(rt::Dictionary<rt::String*, rt::String*>* values)
    {
        g_answer.clear();
        // Slot 7 lies outside the seven requested keys and is looked up to show that it does not
        // come back. A key without a value leaves no entry in g_answer.
        for (auto* key : {"reward_slot_0", "reward_slot_3", "reward_slot_6", "reward_slot_7"})
        {
            rt::String* value = nullptr;
            if (values->TryGetValue(rt::StringNew(key), &value))
                g_answer[key] = rt::StringToUtf8(value);
        }
    }
    void OnError(int32_t code) { g_error = code; }
};

// The seven keys are the pattern with 0 to 6; without a logged-in backend session the send fails with its
// code, logged in the backend answers (at its pump) the keys that hold values (and no eighth).
TEST(KeyListRequestSend, SevenKeysAreReadOnlyByALoggedInClient)
{
    gametest::ResetEngine();
    gametest::TestBackend backend(false);
    // The probe's class has to be registered before NewObject can create one and the delegates can
    // bind its methods.
    rt::ClassBuilder<KeyAnswerProbe>(rt::ImageGetOrCreate("Assembly-CSharp.dll"), "Tests", "KeyAnswerProbe",
                                     rt::TypeAttr::Public)
        .constructor<&KeyAnswerProbe::Ctor>()
        .TORVO_RT_METHOD(KeyAnswerProbe, OnAnswer)
        .TORVO_RT_METHOD(KeyAnswerProbe, OnError);
    auto* request = gametest::Create<KeyListRequest>();
    request->Ctor();
    request->Awake();
    ASSERT_EQ(request->m_keys->get_Count(), 7);
    EXPECT_EQ(rt::StringToUtf8(request->m_keys->get_Item(0)), "reward_slot_0");
    EXPECT_EQ(rt::StringToUtf8(request->m_keys->get_Item(6)), "reward_slot_6");
    auto* probe = rt::NewObject<KeyAnswerProbe>();
    auto* onAnswer = rt::NewDelegate<TitleDataAnswer, &KeyAnswerProbe::OnAnswer>(probe);
    auto* onError = rt::NewDelegate<TitleDataError, &KeyAnswerProbe::OnError>(probe);
    g_error = 0;
    g_answer.clear();
    // Logged out, Send returns false and has already called the error handler: the code is read
    // with no Pump between.
    EXPECT_FALSE(request->Send(rt::StringNew("P1"), onAnswer, onError));
    EXPECT_EQ(g_error, KeyListRequest::kNotLoggedIn);
    EXPECT_TRUE(g_answer.empty());
    backend.SetLoggedIn(true);
    // One stored key is among those requested and the other is just past the last. Pumping before
    // the request lets the update finish first.
    backend.client().UpdateUserData({{"reward_slot_3", "box"}, {"reward_slot_7", "never asked"}}, 0, nullptr,
                                    nullptr);
    backend.Pump();
    EXPECT_TRUE(request->Send(rt::StringNew("P1"), onAnswer, onError));
    EXPECT_TRUE(g_answer.empty()) << "the answer comes with the backend's pump";
    backend.Pump();
    // Slot 3 is the only key both requested and stored; slots 0 and 6 were requested but hold
    // nothing, so they are absent.
    EXPECT_EQ(g_answer, (std::map<std::string, std::string>{{"reward_slot_3", "box"}}));
    gametest::ResetEngine();
}

} // namespace loading_spinner_tests
