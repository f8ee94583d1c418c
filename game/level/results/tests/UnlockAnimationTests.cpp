// The level map's unlock animations on the test engine's virtual clock: what each one does at each of
// its steps (the marker, the button's lock, the map's clip, the lock opening, the particles, the open
// button and the idle pair) and when; a button without a lock visual skips the map's clip and its
// 0.75 s; a milestone without a record leaves the button's label and action alone; the lockable
// button's visuals and number display; and the follow-up chooser starting them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/level/results/LockableButton.h"
#include "game/ui/GameData.h"

namespace unlock_animation_tests
{
using namespace TorvoEngine;
using TorvoEngine::icall::Id;
using L = LevelCompleteScreen;

// What the engine was asked to do, in order: "play <object> <clip>", "loop <object>".
std::vector<std::string> g_calls;
// Holds the last enabled value written, keyed by the native object of the component itself. A
// component with no entry was never switched, which is how Look tells "untouched" from "hidden";
// clearing the map therefore starts a new observation.
std::map<gametest::NativeObject*, bool> g_shown; // renderers and colliders
std::map<gametest::NativeObject*, std::string> g_texts;
// Keyed by the game object's native object, unlike g_shown, because the recorder gets a Transform
// and goes through its game object.
std::map<gametest::NativeObject*, Vector3> g_local; // game objects' local positions

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string NameOf(Component* c)
{
    return gametest::NativeOf(c->get_gameObject())->name;
}

// The fixture builds a small scene around one LevelCompleteScreen: an animated root, four buttons
// under it, the locks and the idle pairs. The engine calls that matter are swapped for recorders,
// so a test starts a coroutine, moves the clock and reads what was recorded.
class UnlockAnimation : public testing::Test
{
protected:
    // The order matters: the recorders go in first, then the audio and game data that are reached
    // through statics, then the screen, then the root, since Button parents to m_root. Table tests
    // call this again for each row, so it has to rebuild everything and empty the recorders.
    void SetUp() override
    {
        Checked(
            [&]
            {
                g_calls.clear();
                g_shown.clear();
                g_texts.clear();
                g_local.clear();
                // The replacement lambdas capture nothing, so they write to the namespace-level
                // containers instead of to fixture members.
                gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
                    [](Transform* t, Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
                gametest::ReplaceBody<Id::Animation_Play>(
                    [](Animation* a, rt::String* clip, PlayMode) -> bool
                    {
                        g_calls.push_back("play " + NameOf(a) + " " + rt::StringToUtf8(clip));
                        return true;
                    });
                gametest::ReplaceBody<Id::Animation_set_wrapMode>(
                    [](Animation* a, WrapMode mode)
                    {
                        // Other wrap modes leave no entry, so the expected call strings mention
                        // looping alone.
                        if (mode == WrapMode::Loop)
                            g_calls.push_back("loop " + NameOf(a));
                    });
                gametest::ReplaceBody<Id::Renderer_set_enabled>([](Renderer* r, bool on)
                                                                { g_shown[gametest::NativeOf(r)] = on; });
                gametest::ReplaceBody<Id::Collider_set_enabled>(
                    [](Collider* c, int32_t on) { g_shown[gametest::NativeOf(c)] = on != 0; });
                gametest::RecordTexts(g_texts);
                // Waits have to run on the virtual clock for the step times to mean anything. With
                // frames of 0.01 s, a check 0.02 s before a step is two frames early, and one
                // 0.035 s after it leaves a few frames for the step to happen.
                gametest::Engine().timedWaits = true;
                gametest::Engine().deltaTime = 0.01f;
                m_audio = gametest::Create<GameAudioManager>();
                Singleton<GameAudioManager>::s_instance = m_audio;
                m_data = gametest::Create<GameData>();
                // The two clips are separate assets so that Sounds can tell by pointer which of
                // them was played.
                m_bonusSound =
                    static_cast<AudioClip*>(gametest::CreateAsset(rt::ClassOf<AudioClip>(), "bonus"));
                m_setSound = static_cast<AudioClip*>(gametest::CreateAsset(rt::ClassOf<AudioClip>(), "set"));
                m_data->m_bonusUnlockSound = m_bonusSound;
                m_data->m_setUnlockSound = m_setSound;
                // A static, so it outlives the fixture object; TearDown has to set it back to
                // null.
                GameBehaviour::s_gameData = m_data;
                m_screen = gametest::Create<LevelCompleteScreen>();
                m_screen->m_sequenceStart = 0.0f;
                // The root carries its own Animation because the unlock clip is played on it, and
                // its name is what shows up in the recorded "play" entry.
                auto* root = gametest::Create<gametest::Plain>();
                gametest::AddSibling(root, rt::ClassOf<Animation>());
                gametest::Place(root, L::kAnimatedRootName, nullptr);
                m_root = root;
                // The marker and the milestone button get no lock visual, so Look reports "none"
                // for their lock, while the bonus and set buttons can go through the locked state.
                m_marker = Button(L::kMarkerButtonName, false);
                m_bonus = Button("BonusButton", true);
                m_set = Button(L::kSetButtonName, true);
                m_milestone = Button(L::kMilestoneButtonName, false);
                // The bonus button's lock part with its shackle; the set's lock stands on its own.
                auto* lock = gametest::Create<gametest::Plain>();
                // Needs m_bonus to exist already, since the part hangs under its lock visual.
                // Place takes a component as parent, hence the GetComponent on the visual's game
                // object. The lock and shackle add no renderer or collider, so the visual keeps
                // the three parts that Look counts.
                gametest::Place(lock, L::kLockPartName,
                                m_bonus->m_lockVisual->GetComponent<gametest::Plain>());
                Animated(L::kShackleName, lock);
                auto* setLock = gametest::Create<gametest::Plain>();
                gametest::Place(setLock, L::kSetLockName, nullptr);
                Animated(L::kShackleName, setLock);
                // Each pair names an idle object and its looping partner. They are placed without
                // a parent, and all three pairs exist in every test, so playing the wrong pair
                // shows up in the recorded calls.
                for (const char* const* pair : {L::kBonusIdlePair, L::kLevelIdlePair, L::kSetIdlePair})
                    for (int32_t i = 0; i < 2; ++i)
                        Animated(pair[i], nullptr);
            });
    }
    // Runs between the rows of a table test as well as at the end. It clears the statics before
    // the engine is reset, and puts the replaced bodies back so that the recorders don't reach
    // other tests.
    void TearDown() override
    {
        Singleton<GameAudioManager>::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    // Turns a managed exception into a test failure with its class and message. FAIL returns from
    // this function alone, and an ASSERT inside a step leaves just that lambda, so code after a
    // Checked call still runs. Exceptions of other types pass through.
    template <class F> static void Checked(F step)
    {
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }

    // Makes a named object with an Animation, so that clips played on it are recorded under that
    // name. A null parent leaves it at the top of the scene.
    static Animation* Animated(const char* name, Component* parent)
    {
        auto* object = gametest::Create<gametest::Plain>();
        auto* animation = static_cast<Animation*>(gametest::AddSibling(object, rt::ClassOf<Animation>()));
        gametest::Place(object, name, parent);
        return animation;
    }
    // A visual with a renderer and a collider, and a child with its own renderer.
    static GameObject* Visual(const char* name, Component* parent)
    {
        // The visual ends up with two renderers and one collider, three switchable parts in all.
        // Look compares against exactly that number, so adding or removing a part here means
        // changing Look too.
        auto* visual = gametest::Create<gametest::Plain>();
        gametest::AddSibling(visual, rt::ClassOf<Renderer>());
        gametest::AddSibling(visual, rt::ClassOf<BoxCollider>());
        gametest::Place(visual, name, parent);
        auto* child = gametest::Create<gametest::Plain>();
        gametest::AddSibling(child, rt::ClassOf<Renderer>());
        gametest::Place(child, "Detail", visual);
        return visual->get_gameObject();
    }
    // Needs m_root to be set. The particle system sits one level below the group named
    // kUnlockParticlesName, and Sparked follows the same path: find the group by name, then take
    // its first child.
    LockableButton* Button(const char* name, bool withLock)
    {
        auto* button = gametest::Create<LockableButton>();
        gametest::Place(button, name, m_root);
        button->m_normalVisual = Visual("Normal", button);
        if (withLock)
            button->m_lockVisual = Visual("Locked", button);
        auto* particles = gametest::Create<gametest::Plain>();
        gametest::Place(particles, L::kUnlockParticlesName, button);
        auto* system = gametest::Create<ParticleSystem>();
        gametest::Place(system, "Sparks", particles);
        return button;
    }
    // Shown: every renderer and collider of the visual and its descendants is on; hidden: all off;
    // "untouched" when none was switched.
    static std::string Look(GameObject* visual)
    {
        // A null visual is a valid case: it stands for a button without a lock visual.
        if (visual == nullptr)
            return "none";
        // Counts only the parts that have an entry in g_shown. If two of the three were switched
        // on and the third never touched, on is 2 and off is 0, which gives "mixed" and not
        // "shown", so a half-switched visual fails the check.
        int on = 0, off = 0;
        for (Renderer* r : *visual->GetComponentsInChildren<Renderer>(true))
            if (auto it = g_shown.find(gametest::NativeOf(r)); it != g_shown.end())
                (it->second ? on : off) += 1;
        for (Collider* c : *visual->GetComponentsInChildren<Collider>(true))
            if (auto it = g_shown.find(gametest::NativeOf(c)); it != g_shown.end())
                (it->second ? on : off) += 1;
        if (on == 3 && off == 0)
            return "shown";
        if (off == 3 && on == 0)
            return "hidden";
        return on + off == 0 ? "untouched" : "mixed";
    }
    // Reads the playing state of the native particle system. The button must come from Button,
    // because neither the group nor its child is checked for null.
    static bool Sparked(LockableButton* button)
    {
        Transform* group = button->get_transform()->Find(S(L::kUnlockParticlesName));
        return gametest::NativeOf(group->GetChild(0)->get_gameObject()->GetComponent<ParticleSystem>())
            ->playing;
    }
    // Counts how often this clip was played since SetUp. The null test sits in the loop condition,
    // so a list that doesn't exist yet counts as zero plays.
    int32_t Sounds(AudioClip* clip) const
    {
        int32_t n = 0;
        for (int32_t i = 0; m_audio->m_played != nullptr && i < m_audio->m_played->get_Count(); ++i)
            n += m_audio->m_played->get_Item(i) == clip ? 1 : 0;
        return n;
    }
    // Takes an absolute clock time, so callers add their own start. It steps whole frames and
    // stops on the first one at or past the target; the 1e-4 margin keeps float rounding from
    // costing an extra frame. A target already passed does nothing.
    static void RunUntil(float at)
    {
        while (gametest::Engine().time < at - 1e-4f)
            gametest::AdvanceFrame();
    }
    // Joins the recorded calls and empties the list, so each check covers just what happened since
    // the previous one. Expecting "" means the engine was asked for nothing in between.
    static std::string Calls()
    {
        std::string all;
        for (const std::string& c : g_calls)
            all += (all.empty() ? "" : ", ") + c;
        g_calls.clear();
        return all;
    }

    GameAudioManager* m_audio = nullptr;
    GameData* m_data = nullptr;
    AudioClip* m_bonusSound = nullptr;
    AudioClip* m_setSound = nullptr;
    LevelCompleteScreen* m_screen = nullptr;
    Component* m_root = nullptr;
    LockableButton* m_marker = nullptr;
    LockableButton* m_bonus = nullptr;
    LockableButton* m_set = nullptr;
    LockableButton* m_milestone = nullptr;
};

// One lock animation: which, whether its button has a lock visual, the times of its steps after the
// start (sound and lock shown, lock opening, open), the sound, the lock's object and the idle pair.
struct LockCase
{
    const char* name;
    bool set;
    // When false, locked and opening hold the same time, because the lock opens in the same step
    // as the sound.
    bool withLock;
    float locked, opening, open;
};

TEST_F(UnlockAnimation, TheBonusAndSetLocksOpenInTheirStepsOnTheClock)
{
    // All rows use a delay of 1.0 s. With a lock visual the map's clip adds 0.75 s, then the
    // opening takes 0.75 s for the bonus and 0.6 s for the set: 1.0 + 0.75 + 0.6 = 2.35 for the
    // set, and 1.0 + 0.6 = 1.6 without the visual.
    const LockCase cases[] = {
        {"bonus", false, true, 1.0f, 1.75f, 2.5f},
        {"bonus without a lock visual", false, false, 1.0f, 1.0f, 1.75f},
        {"set", true, true, 1.0f, 1.75f, 2.35f},
        {"set without a lock visual", true, false, 1.0f, 1.0f, 1.6f},
    };
    for (const LockCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row needs a new scene: played sounds, switched visuals and a finished coroutine
        // from the row before would otherwise count in this one.
        TearDown();
        SetUp();
        Checked(
            [&]
            {
                LockableButton* button = c.set ? m_set : m_bonus;
                // Drops just the reference. The "Locked" object stays under the button, so the
                // bonus shackle is still in the scene to be played.
                if (!c.withLock)
                    button->m_lockVisual = nullptr;
                AudioClip* sound = c.set ? m_setSound : m_bonusSound;
                const float start = gametest::Engine().time;
                m_screen->StartCoroutine(c.set ? m_screen->ShowSetUnlock(1.0f)
                                               : m_screen->ShowBonusUnlock(S("BonusButton"), 1.0f));
                const std::string idle = c.set ? "SetIdle" : "BonusIdle";
                const std::string shackle = std::string("play ") + L::kShackleName + " " + L::kLockOpenClip;
                const std::string rootClip =
                    std::string("play ") + L::kAnimatedRootName + " " + L::kUnlockRootClip;

                // Just before the delay ends nothing may have happened yet: no sound, no switched
                // marker and no clip.
                RunUntil(start + c.locked - 0.02f);
                EXPECT_EQ(Sounds(sound), 0);
                EXPECT_EQ(Look(m_marker->m_normalVisual), "untouched");
                EXPECT_EQ(Calls(), "");

                RunUntil(start + c.locked + 0.035f);
                EXPECT_EQ(Sounds(sound), 1);
                EXPECT_EQ(Sounds(c.set ? m_bonusSound : m_setSound), 0);
                EXPECT_EQ(Look(m_marker->m_normalVisual), "hidden") << "the marker hides";
                // Without a lock visual the normal visual isn't touched at this step; it is first
                // switched when the button opens.
                EXPECT_EQ(Look(button->m_normalVisual), c.withLock ? "hidden" : "untouched");
                EXPECT_EQ(Look(button->m_lockVisual), c.withLock ? "shown" : "none");
                // Without a lock visual the lock opens at once: no map clip, no 0.75 s.
                EXPECT_EQ(Calls(), c.withLock ? rootClip : shackle);

                // Without a lock visual the shackle's clip was already read by the Calls check
                // above, so there is no separate opening step to look for.
                if (c.withLock)
                {
                    RunUntil(start + c.opening - 0.02f);
                    EXPECT_EQ(Calls(), "");
                    RunUntil(start + c.opening + 0.035f);
                    EXPECT_EQ(Calls(), shackle);
                }
                RunUntil(start + c.open - 0.02f);
                EXPECT_FALSE(Sparked(button));
                EXPECT_EQ(Calls(), "");
                RunUntil(start + c.open + 0.035f);
                EXPECT_TRUE(Sparked(button));
                EXPECT_EQ(Look(button->m_normalVisual), "shown");
                EXPECT_EQ(Look(button->m_lockVisual), c.withLock ? "hidden" : "none");
                // The exact string also fixes the order: each object is set to loop before its
                // clip plays, and the idle object comes before its "Loop" partner.
                EXPECT_EQ(Calls(), "loop " + idle + ", play " + idle + " " + L::kIdleClip + ", loop " + idle +
                                       "Loop, play " + idle + "Loop " + L::kLoopClip);
                // Two more seconds on the clock show that the coroutine has ended and that neither
                // the clips nor the sound repeat.
                RunUntil(start + c.open + 2.0f);
                EXPECT_EQ(Calls(), "") << "done";
                EXPECT_EQ(Sounds(sound), 1);
            });
    }
}

TEST_F(UnlockAnimation, AButtonGoneWhileItsLockOpensEndsTheAnimationWithALogLine)
{
    Checked(
        [&]
        {
            const float start = gametest::Engine().time;
            m_screen->StartCoroutine(m_screen->ShowBonusUnlock(S("BonusButton"), 0.5f));
            // With a delay of 0.5 s the lock is shown at 0.5 and would open at 1.25, so destroying
            // the button at 0.6 falls while the coroutine waits between the two steps.
            RunUntil(start + 0.6f);
            gametest::Destroy(m_bonus);
            // Cleared after the destroy, so a matching line can only come from the animation
            // finding its button gone.
            gametest::LogLines().clear();
            // Well past 2.0 s, when an undisturbed animation would have opened the button and
            // started the idle pair (0.5 + 0.75 + 0.75).
            RunUntil(start + 3.0f);
            bool logged = false;
            for (const std::string& line : gametest::LogLines())
                logged = logged || line.find("bonus button went") != std::string::npos;
            EXPECT_TRUE(logged);
            // Searching for "BonusIdle" also covers "BonusIdleLoop", since the second name begins
            // with the first.
            EXPECT_EQ(Calls().find("BonusIdle"), std::string::npos) << "no idle pair for a button that went";
        });
}

TEST_F(UnlockAnimation, TheNextLevelAndMilestoneButtonsOpenNumberedAfterTheirDelay)
{
    struct Case
    {
        const char* name;
        bool milestone;
        bool record;
    };
    const Case cases[] = {
        {"next level", false, false}, {"milestone", true, true}, {"milestone without a record", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Checked(
            [&]
            {
                // One object serves as the prefab for all ten digits, because this test counts
                // digits and doesn't tell them apart. It has no renderer, so copies placed under
                // the normal visual leave Look's count of three as it is.
                auto* digit = gametest::Create<gametest::Plain>();
                gametest::Place(digit, "Digit", nullptr);
                LockableButton* button = c.milestone ? m_milestone : m_marker;
                for (int32_t i = 0; i < 10; ++i)
                    button->m_digitPrefabs->Add(digit->get_gameObject());
                // The milestone button's label and action, with what the scene gave them.
                auto* label = gametest::Create<TextMesh>();
                // The label and action belong to the milestone button in every row, so the next
                // level row also proves that its animation leaves them alone.
                gametest::Place(label, L::kButtonLabelName, m_milestone);
                // Written straight into the recorder as a starting value; it stays there unless
                // the code under test sets the label's text.
                g_texts[gametest::NativeOf(label)] = "scene label";
                auto* action = gametest::Create<PressButton>();
                gametest::Place(action, L::kButtonActionName, m_milestone);
                action->m_action = rt::NewObject<MethodReference>();
                action->m_action->BindWithArgument(m_screen, S(L::kBonusLevelMember), S("scene argument"));
                // The record supplies both the label's text and the action's argument. Without it
                // the milestone still opens with its number, and both keep what they had.
                if (c.record)
                {
                    m_screen->m_rewardEntry = rt::NewObject<MilestoneEntry>();
                    m_screen->m_rewardEntry->m_label = S("40 stars");
                    m_screen->m_rewardEntry->m_buttonArgument = S("reward_40");
                }
                // Both numbers are set in every row, so a button showing the other one's number is
                // caught: 7 has one digit and 40 has two.
                m_screen->m_unlockedLevelNumber = 7;
                m_screen->m_milestoneValue = 40;
                const float start = gametest::Engine().time;
                m_screen->StartCoroutine(c.milestone ? m_screen->ShowMilestoneUnlock(2.5f)
                                                     : m_screen->ShowNextLevelUnlock(2.5f));
                RunUntil(start + 2.48f);
                EXPECT_EQ(Look(button->m_normalVisual), "untouched");
                EXPECT_EQ(button->m_contentDigits->get_Count(), 0);
                EXPECT_EQ(Calls(), "");
                RunUntil(start + 2.53f);
                EXPECT_EQ(Look(button->m_normalVisual), "shown");
                EXPECT_EQ(button->m_content, c.milestone ? 40 : 7);
                EXPECT_EQ(button->m_contentDigits->get_Count(), c.milestone ? 2 : 1);
                // The button that isn't being unlocked must stay as it was.
                EXPECT_EQ(Look((c.milestone ? m_marker : m_milestone)->m_normalVisual), "untouched");
                // Both kinds of button share this sequence: the root's clip, then the level idle
                // pair, all in the step where the button opens. There is no shackle entry, as no
                // lock takes part.
                EXPECT_EQ(Calls(), std::string("play ") + L::kAnimatedRootName + " " + L::kUnlockRootClip +
                                       ", loop LevelIdle, play LevelIdle " + L::kIdleClip +
                                       ", loop LevelIdleLoop, play LevelIdleLoop " + L::kLoopClip);
                EXPECT_EQ(g_texts[gametest::NativeOf(label)], c.record ? "40 stars" : "scene label");
                EXPECT_EQ(rt::StringToUtf8(rt::Cast<rt::String>((*action->m_action->GetArguments())[0])),
                          c.record ? "reward_40" : "scene argument");
                EXPECT_EQ(Sparked(button), false) << "no particles for a number";
            });
    }
}

TEST_F(UnlockAnimation, ALockableButtonSwitchesItsVisualsAndRebuildsItsNumber)
{
    Checked(
        [&]
        {
            struct Case
            {
                const char* step;
                bool withLock;
                const char* normal;
                const char* lock;
            };
            const Case cases[] = {
                {"HideAll", true, "hidden", "hidden"},     {"ShowLocked", true, "hidden", "shown"},
                {"ShowUnlocked", true, "shown", "hidden"}, {"HideAll", false, "hidden", "none"},
                {"ShowUnlocked", false, "shown", "none"},
            };
            for (const Case& c : cases)
            {
                // Look must see this step's writes alone. Without the clear, a part the step
                // forgot could still carry the right value from an earlier row.
                g_shown.clear();
                LockableButton* button = c.withLock ? m_bonus : m_marker;
                EXPECT_EQ(button->HasLockVisual(), c.withLock);
                const std::string step = c.step;
                if (step == "HideAll")
                    button->HideAll();
                else if (step == "ShowLocked")
                    button->ShowLocked();
                else
                    button->ShowUnlocked();
                EXPECT_EQ(Look(button->m_normalVisual), c.normal) << c.step << " " << c.withLock;
                EXPECT_EQ(Look(button->m_lockVisual), c.lock) << c.step << " " << c.withLock;
            }

            // The number's digits come from their prefabs, centred; a new number replaces the old one.
            std::vector<gametest::Plain*> digits;
            // Each prefab is named after its digit and stored at that index, so the names of the
            // created digits spell the number that was built.
            for (int32_t i = 0; i < 10; ++i)
            {
                digits.push_back(gametest::Create<gametest::Plain>());
                gametest::Place(digits.back(), std::to_string(i).c_str(), nullptr);
                m_marker->m_digitPrefabs->Add(digits.back()->get_gameObject());
            }
            // Three digits spaced 0.5 apart and centred on zero sit at -0.5, 0 and 0.5, which is
            // what the loop below works out for i = 0, 1 and 2.
            m_marker->m_digitSpacing = 0.5f;
            m_marker->SetContent(305);
            ASSERT_EQ(m_marker->m_contentDigits->get_Count(), 3);
            std::string names;
            for (int32_t i = 0; i < 3; ++i)
            {
                GameObject* d = m_marker->m_contentDigits->get_Item(i);
                // Takes just the first character, so anything a copy's name adds after the digit
                // doesn't matter.
                names += gametest::NativeOf(d)->name.substr(0, 1);
                EXPECT_FLOAT_EQ(g_local[gametest::NativeOf(d)].x, -0.5f + 0.5f * static_cast<float>(i));
                EXPECT_EQ(d->get_transform()->get_parent(), m_marker->m_normalVisual->get_transform());
            }
            EXPECT_EQ(names, "305");
            // Kept across the next SetContent to show that the old digit object is destroyed, not
            // merely dropped from the list; the engine's bool conversion is false for a destroyed
            // object.
            GameObject* first = m_marker->m_contentDigits->get_Item(0);
            m_marker->SetContent(8);
            EXPECT_EQ(m_marker->m_contentDigits->get_Count(), 1);
            EXPECT_FALSE(Object::op_Implicit(first)) << "the old digits go";
            EXPECT_EQ(m_marker->m_content, 8);
            // A missing digit prefab is left out, not a failure.
            m_marker->m_digitPrefabs->set_Item(1, nullptr);
            m_marker->SetContent(11);
            EXPECT_EQ(m_marker->m_contentDigits->get_Count(), 0);
        });
}

TEST_F(UnlockAnimation, TheFollowUpChooserPlaysTheFirstUnlockThatAppliesAndAdvancesItsDelay)
{
    Checked(
        [&]
        {
            struct Row
            {
                const char* name;
                int32_t milestone, level;
                bool set;
                bool chosen;
                float cursor, startsAt;
                int which; // 0 milestone, 1 marker, 2 set, -1 none
            };
            // The first row has all three unlocks pending and the second has two, which proves the
            // order milestone, next level, set. A number moves the cursor by 1.0 s to 4.6 and
            // opens 0.5 s later at 5.1; the set leaves the cursor at 3.6 and shows its lock 1.0 s
            // after it. The last row's startsAt isn't read.
            const Row rows[] = {
                {"milestone first", 40, 7, true, true, 4.6f, 5.1f, 0},
                {"next level", 0, 7, true, true, 4.6f, 5.1f, 1},
                {"next set", 0, 0, true, true, 3.6f, 4.6f, 2},
                {"nothing", 0, 0, false, false, 3.6f, -1.0f, -1},
            };
            for (const Row& r : rows)
            {
                // The rows share one scene and a running clock, so the previous row's animation
                // must stop before g_shown is cleared, or its later steps would be recorded as
                // this row's.
                m_screen->StopAllCoroutines();
                g_shown.clear();
                m_screen->m_milestoneReward = r.milestone;
                m_screen->m_milestoneValue = r.milestone;
                m_screen->m_unlockedLevelNumber = r.level;
                m_screen->m_nextSetUnlocked = r.set;
                const float start = gametest::Engine().time;
                float cursor = 3.6f;
                // The chooser starts the coroutine itself and reports whether it found an unlock.
                // The cursor goes in as the current delay and comes back moved on when a number
                // was chosen.
                EXPECT_EQ(m_screen->SetupUnlockOffer(&cursor), r.chosen) << r.name;
                EXPECT_NEAR(cursor, r.cursor, 1e-5f) << r.name;
                // The order has to match the values of Row::which.
                LockableButton* buttons[3] = {m_milestone, m_marker, m_set};
                // With nothing chosen there is no button to watch, and which would be an invalid
                // index.
                if (r.which < 0)
                    continue;
                RunUntil(start + r.startsAt - 0.02f);
                EXPECT_EQ(Look(buttons[r.which]->m_normalVisual), "untouched") << r.name;
                RunUntil(start + r.startsAt + 0.035f);
                // The set button has a lock visual, so its first visible step hides the normal
                // visual behind the lock; the two number buttons show theirs straight away.
                EXPECT_EQ(Look(buttons[r.which]->m_normalVisual), r.which == 2 ? "hidden" : "shown")
                    << r.name;
                // The marker tells the three apart: a milestone leaves it alone, the next level
                // opens the marker itself, and the set's animation hides it.
                EXPECT_EQ(Look(m_marker->m_normalVisual), r.which == 0   ? "untouched"
                                                          : r.which == 1 ? "shown"
                                                                         : "hidden")
                    << r.name;
            }
        });
}

} // namespace unlock_animation_tests
