// The story slide show on the test engine (a 1334 x 750 screen, 0.1 s frames): every slide laid out off
// screen to the right; the earlier slide destroyed after its fade-out, the last one staying at its stop,
// then the continue button; a show seen before shows the button at once; the hint shows exactly while the
// button does not, and a narrow screen moves both and the slides' stop left; at most one cue a frame even
// when several are due; a touch shows the button; the extra panel shows only without option 8; continuing
// a show of kind 6 or more only marks it seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/BuildConfig.h"
#include "game/level/AtlasQuadSprite.h"
#include "game/level/SlideShowSequence.h"
#include "game/services/InputLockRegistry.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

namespace slide_show_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

class SlideShowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        m_store.Open();
        gametest::Engine().screenWidth = 1334;
        gametest::Engine().screenHeight = 750;
        gametest::Engine().deltaTime = 0.1f;
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform*, TE::Vector3* out) { *out = TE::Vector3{1.0f, 1.0f, 1.0f}; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, TE::Vector3* out) { *out = gametest::NativeOf(t->get_gameObject())->position; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
        m_show = gametest::Create<SlideShowSequence>();
        m_show->m_slides = rt::NewObject<rt::List<SlideShowSlide*>>();
        m_show->m_cues = rt::NewObject<rt::List<SlideShowCue*>>();
        m_button = gametest::Create<gametest::Plain>()->get_gameObject();
        m_show->m_continueButton = m_button;
        m_hint = gametest::Create<gametest::Plain>()->get_gameObject();
        m_show->m_hint = m_hint;
    }
    void TearDown() override
    {
        m_store.Close();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // A slide 1024 pixels wide: 26.67 units at 20 units per 768, wider than the screen as the story's
    // pictures are.
    TE::GameObject* AddSlide()
    {
        auto* quad = gametest::Create<AtlasQuadSprite>();
        quad->m_quadWidth = 1024;
        auto* slide = rt::NewObject<SlideShowSlide>();
        slide->m_slide = quad->get_gameObject();
        slide->m_moveSpeed = 4.0f;
        slide->m_fadeSpeed = 2.0f;
        m_show->m_slides->Add(slide);
        return slide->m_slide;
    }
    static float X(TE::GameObject* object) { return gametest::NativeOf(object)->position.x; }

    gametest::LiveOpsProgress m_store;
    SlideShowSequence* m_show = nullptr;
    TE::GameObject* m_button = nullptr;
    TE::GameObject* m_hint = nullptr;
};

TEST_F(SlideShowTest, TheEarlierSlideIsDestroyedTheLastStaysAtItsStopThenTheButtonShows)
{
    TE::GameObject* first = AddSlide();
    TE::GameObject* last = AddSlide();
    try
    {
        m_show->Start();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message() << " at the start";
    }
    const float w = 1334.0f, h = 750.0f;
    const float width = 1024.0f * 20.0f / 768.0f;
    const float startX = w * -10.0f / h + width * 0.5f + w * 4.0f / h;
    EXPECT_FLOAT_EQ(X(first), startX) << "off screen to the right";
    EXPECT_FLOAT_EQ(gametest::NativeOf(last)->position.z, 1.0f) << "slide i at depth i";
    EXPECT_FALSE(m_button->get_activeSelf()) << "a first show hides the button";
    int frames = 0;
    try
    {
        while (!m_button->get_activeSelf() && frames < 2000)
        {
            gametest::StepCoroutines();
            ++frames;
        }
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message() << " after " << frames << " frames";
    }
    catch (...)
    {
        FAIL() << "other exception after " << frames << " frames";
    }
    ASSERT_LT(frames, 2000);
    EXPECT_FALSE(TE::Object::op_Implicit(first)) << "faded out and destroyed";
    ASSERT_TRUE(TE::Object::op_Implicit(last));
    EXPECT_FLOAT_EQ(X(last), -0.15f * width) << "the last slide stays at 15 % of its width left of the centre";
    EXPECT_EQ(m_show->m_slideIndex, 2);
}

TEST_F(SlideShowTest, AShowSeenBeforeShowsTheButtonAtOnce)
{
    AddSlide();
    GameProgress::SetInt(SlideShowSequence::SeenKey(), 1, 1);
    m_show->Start();
    EXPECT_TRUE(m_button->get_activeSelf());
}

// One way on at a time: "Tap to continue" while the button is away, the button alone once it shows (on
// the last slide, where both stood together before).
TEST_F(SlideShowTest, TheHintShowsOnlyWhileTheButtonDoesNot)
{
    AddSlide();
    TE::GameObject* last = AddSlide();
    m_show->Start();
    EXPECT_FALSE(m_button->get_activeSelf());
    EXPECT_TRUE(m_hint->get_activeSelf()) << "a first show tells how to go on";
    int frames = 0;
    for (; frames < 2000 && !m_button->get_activeSelf(); ++frames)
    {
        gametest::StepCoroutines();
        EXPECT_NE(m_button->get_activeSelf(), m_hint->get_activeSelf()) << "frame " << frames;
    }
    ASSERT_LT(frames, 2000);
    ASSERT_TRUE(TE::Object::op_Implicit(last));
    EXPECT_FALSE(m_hint->get_activeSelf()) << "the last slide shows the button alone";
}

TEST_F(SlideShowTest, AShowSeenBeforeShowsNoHint)
{
    AddSlide();
    GameProgress::SetInt(SlideShowSequence::SeenKey(), 1, 1);
    m_show->Start();
    EXPECT_TRUE(m_button->get_activeSelf());
    EXPECT_FALSE(m_hint->get_activeSelf());
}

// Narrower than 4:3 the slides stop 2.5 units further left, and the button and its hint go with them;
// at 4:3 and wider neither moves.
TEST_F(SlideShowTest, ANarrowScreenMovesTheButtonAndTheHintTogether)
{
    struct Case
    {
        int width, height;
        float shift;
    };
    for (const Case& c : {Case{900, 750, -2.5f}, Case{1000, 750, 0.0f}, Case{1334, 750, 0.0f}})
    {
        gametest::Engine().screenWidth = c.width;
        gametest::Engine().screenHeight = c.height;
        auto* show = gametest::Create<SlideShowSequence>();
        show->m_slides = rt::NewObject<rt::List<SlideShowSlide*>>();
        TE::GameObject* button = gametest::Create<gametest::Plain>()->get_gameObject();
        TE::GameObject* hint = gametest::Create<gametest::Plain>()->get_gameObject();
        gametest::NativeOf(button)->position = TE::Vector3{8.0f, -8.0f, -1.0f};
        gametest::NativeOf(hint)->position = TE::Vector3{8.0f, -6.1f, -0.5f};
        show->m_continueButton = button;
        show->m_hint = hint;
        show->Start();
        EXPECT_FLOAT_EQ(X(button), 8.0f + c.shift) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(X(hint), 8.0f + c.shift) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(gametest::NativeOf(hint)->position.y, -6.1f);
    }
}

TEST_F(SlideShowTest, AtMostOneCueStartsAFrameEvenWhenSeveralAreDue)
{
    for (int i = 0; i < 3; ++i)
    {
        auto* cue = rt::NewObject<SlideShowCue>();
        cue->m_sound = gametest::Create<gametest::Plain>()->get_gameObject();
        cue->m_time = 0.0f;
        m_show->m_cues->Add(cue);
    }
    m_show->Tick();
    EXPECT_EQ(m_show->m_cueIndex, 1);
    m_show->Tick();
    EXPECT_EQ(m_show->m_cueIndex, 2);
    EXPECT_NEAR(m_show->m_clock, 0.2f, 1e-6f);
}

// A touch shows the continue button at once; only a pressed pointer does.
TEST_F(SlideShowTest, ATouchShowsTheContinueButton)
{
    auto* input = gametest::Create<InputLockRegistry>();
    InputLockRegistry::s_instance = input;
    ASSERT_GT(input->m_targets->get_Count(), 0);
    PointerRecord* touch = input->m_targets->get_Item(0);
    m_button->SetActive(false);
    m_show->Tick();
    EXPECT_FALSE(m_button->get_activeSelf()) << "no touch";
    touch->wentDown = true;
    m_show->Tick();
    EXPECT_TRUE(m_button->get_activeSelf());
    touch->wentDown = false;
    InputLockRegistry::s_instance = nullptr;
}

// On a screen narrower than 4:3 the continue button moves 2.5 to the left and the slides stop 2.5 further
// left; a 4:3 screen is not narrow.
TEST_F(SlideShowTest, ANarrowScreenMovesTheButtonAndTheSlidesStopLeft)
{
    struct Case
    {
        int width, height;
        bool narrow;
    };
    const Case cases[] = {{1000, 800, true}, {1024, 768, false}, {1334, 750, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        gametest::Engine().screenWidth = c.width;
        gametest::Engine().screenHeight = c.height;
        EXPECT_EQ(SlideShowSequence::IsNarrowScreen(), c.narrow);
        auto* show = gametest::Create<SlideShowSequence>();
        show->m_slides = rt::NewObject<rt::List<SlideShowSlide*>>();
        show->m_cues = rt::NewObject<rt::List<SlideShowCue*>>();
        TE::GameObject* button = gametest::Create<gametest::Plain>()->get_gameObject();
        gametest::NativeOf(button)->position = TE::Vector3{4.0f, -3.0f, 0.0f};
        show->m_continueButton = button;
        m_show = show;
        TE::GameObject* slide = AddSlide();
        show->Start();
        EXPECT_FLOAT_EQ(gametest::NativeOf(button)->position.x, c.narrow ? 1.5f : 4.0f);
        for (int frames = 0; !button->get_activeSelf() && frames < 2000; ++frames)
            gametest::StepCoroutines();
        const float width = 1024.0f * 20.0f / 768.0f;
        EXPECT_FLOAT_EQ(X(slide), -0.15f * width - (c.narrow ? 2.5f : 0.0f)) << "where the slide stops";
    }
}

// The extra panel's buttons: showing it does nothing in a build with option 8; otherwise it shows, and
// hiding it hides it.
TEST_F(SlideShowTest, TheExtraPanelShowsOnlyWithoutOptionEight)
{
    for (bool option8 : {false, true})
    {
        SCOPED_TRACE(option8);
        auto* config = gametest::Create<BuildConfig>();
        config->m_data = rt::NewObject<BuildConfigData>();
        config->m_data->m_option08 = option8;
        Singleton<BuildConfig>::s_instance = config;
        m_show->m_extraPanel = gametest::Create<gametest::Plain>()->get_gameObject();
        m_show->m_extraPanel->SetActive(false);
        m_show->ShowPanel();
        EXPECT_EQ(m_show->m_extraPanel->get_activeSelf(), !option8);
        m_show->m_extraPanel->SetActive(true);
        m_show->HidePanel();
        EXPECT_FALSE(m_show->m_extraPanel->get_activeSelf());
    }
    Singleton<BuildConfig>::s_instance = nullptr;
}

TEST_F(SlideShowTest, AShowOfKindSixOrMoreIsOnlyMarkedSeen)
{
    m_show->m_kind = 6;
    EXPECT_EQ(SlideShowSequence::SeenValue(), 0);
    m_show->Continue();
    EXPECT_EQ(SlideShowSequence::SeenValue(), 1);
}
// A frame time that steps past full opacity leaves the slide at exactly 1 (not at 1.2, which would vary
// with the frame times), and the fade-out ends at exactly 0.
TEST_F(SlideShowTest, TheFadeStaysWithinZeroAndOne)
{
    static std::vector<float> s_alphas;
    s_alphas.clear();
    gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
    gametest::ReplaceBody<Id::Renderer_get_material>(
        [](TE::Renderer*) -> TE::Material*
        {
            static TE::Material* material = nullptr;
            static int native = 0;
            if (material == nullptr)
            {
                material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
                material->m_NativePtr = &native;
            }
            return material;
        });
    gametest::ReplaceBody<Id::Material_INTERNAL_CALL_SetColor>(
        [](TE::Material*, int32_t, TE::Color* c) { s_alphas.push_back(c->a); });
    gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) { return 7; });
    gametest::Engine().deltaTime = 0.3f; // fade speed 2: 0.6, then 1.2 without the bound
    TE::GameObject* first = AddSlide();
    gametest::AddSibling(first->GetComponent<AtlasQuadSprite>(), rt::ClassOf<TE::Renderer>());
    AddSlide();
    m_show->Start();
    for (int frame = 0; frame < 2000 && !m_button->get_activeSelf(); ++frame)
        gametest::StepCoroutines();
    ASSERT_FALSE(s_alphas.empty());
    EXPECT_EQ(*std::max_element(s_alphas.begin(), s_alphas.end()), 1.0f);
    EXPECT_EQ(*std::min_element(s_alphas.begin(), s_alphas.end()), 0.0f);
}
} // namespace slide_show_tests
