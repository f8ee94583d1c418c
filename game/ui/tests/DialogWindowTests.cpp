// The dialog base: opening and closing with their notifications, the modal state an enabled dialog holds
// (input lock, top of the listener stack, the back key) released on disable, the back key closing only the
// front-most of two dialogs, the alternative panels, and the fixed texts localised and wrapped at start.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace dialog_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The text passes through c_str, so it ends at the first zero character.
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// Keyed by the native object, so lookups go through NativeOf. Looking up a mesh that was never
// written adds an empty entry instead of failing.
std::map<gametest::NativeObject*, std::string> g_texts;
// Global because the probe's methods count here whatever instance they are bound to; a test that
// calls a notification reads its effect as a difference in these.
int g_opened = 0, g_closed = 0, g_confirmed = 0;

// The target of the delegates the tests hand to a dialog. It derives from rt::Object so that it
// can be registered and created as a runtime object. Primary answers false on purpose: a dialog
// that ignored the selector would leave its primary panel showing, and the panel test would
// notice.
struct DialogProbe : rt::Object
{
    void Opened() { ++g_opened; }
    void Closed() { ++g_closed; }
    void Confirmed() { ++g_confirmed; }
    bool Primary() { return false; }
};

class DialogWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test but the class may be registered only once in the process, which
        // the static local ensures. It has to happen before the NewObject call at the end of
        // SetUp.
        static const bool registered = []
        {
            rt::ClassBuilder<DialogProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "DialogProbe")
                .TORVO_RT_METHOD(DialogProbe, Opened)
                .TORVO_RT_METHOD(DialogProbe, Closed)
                .TORVO_RT_METHOD(DialogProbe, Confirmed)
                .TORVO_RT_METHOD(DialogProbe, Primary);
            return true;
        }();
        (void)registered;
        g_texts.clear();
        g_opened = g_closed = g_confirmed = 0;
        // The locks, the listeners and the modal flag are static, so a test that fails halfway
        // could leave them set. They are zeroed on both sides of a test, and the expected counts
        // can then be absolute numbers.
        InputLockRegistry::s_lockCount = 0;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputListenerHub::s_event2 = nullptr;
        DialogWindow::s_modalOpen = false;
        m_input = gametest::Create<InputLockRegistry>();
        m_input->Awake();
        // Reads from the same map that RecordTexts fills, so code that reads a text back after
        // setting it gets its own last write.
        gametest::ReplaceBody<Id::TextMesh_get_text>([](TE::TextMesh* m) -> rt::String*
                                                     { return S(g_texts[gametest::NativeOf(m)]); });
        gametest::RecordTexts(g_texts);
        // Size and spacing read as 1 and writes to them are dropped: the tests here look at the
        // characters of a text, not at its scale.
        gametest::ReplaceBody<Id::TextMesh_get_characterSize>([](TE::TextMesh*) -> float { return 1.0f; });
        gametest::ReplaceBody<Id::TextMesh_set_characterSize>([](TE::TextMesh*, float) {});
        gametest::ReplaceBody<Id::TextMesh_get_lineSpacing>([](TE::TextMesh*) -> float { return 1.0f; });
        gametest::ReplaceBody<Id::TextMesh_set_lineSpacing>([](TE::TextMesh*, float) {});
        gametest::ReplaceBody<Id::GameObject_SendMessageUpwards>(
            [](TE::GameObject*, rt::String*, rt::Object*, TE::SendMessageOptions) {});
        gametest::ReplaceBody<Id::GameObject_SendMessage>(
            [](TE::GameObject*, rt::String*, rt::Object*, TE::SendMessageOptions) {});
        m_probe = rt::NewObject<DialogProbe>();
    }
    // SetUp neither resets the engine nor clears the localisation instance, so the next test
    // depends on both being done here.
    void TearDown() override
    {
        InputLockRegistry::s_lockCount = 0;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputListenerHub::s_event2 = nullptr;
        DialogWindow::s_modalOpen = false;
        LocalizationManager::s_instance = nullptr;
        gametest::ResetEngine();
    }
    // A dialog as a prefab gives it: awake, started, then closed by its creator. The test engine sends no
    // enable or disable messages, so Open's activation is followed by the enable handler here.
    DialogWindow* Dialog()
    {
        auto* dialog = gametest::Create<DialogWindow>();
        dialog->Awake();
        dialog->Start();
        // Closed before the probe is attached, so this first close is not counted in g_closed.
        dialog->Close();
        dialog->add_Opened(rt::NewDelegate<DialogNotification, &DialogProbe::Opened>(m_probe));
        dialog->add_Closed(rt::NewDelegate<DialogNotification, &DialogProbe::Closed>(m_probe));
        return dialog;
    }
    static void Open(DialogWindow* dialog)
    {
        // Has to be read before Open changes it. The enable handler may run only on the step from
        // inactive to active: run again for a dialog already open, it would take a second input
        // lock, and the count of 1 expected after two opens would be 2.
        const bool wasActive = gametest::NativeOf(dialog->get_gameObject())->active;
        dialog->Open();
        if (!wasActive && gametest::NativeOf(dialog->get_gameObject())->active)
            dialog->OnEnable();
    }
    static bool Active(DialogWindow* dialog) { return gametest::NativeOf(dialog->get_gameObject())->active; }
    InputLockRegistry* m_input = nullptr;
    DialogProbe* m_probe = nullptr;
};

TEST_F(DialogWindowTest, OpeningTwiceOpensOnceAndClosingAlwaysNotifies)
{
    DialogWindow* dialog = Dialog();
    g_closed = 0;
    EXPECT_FALSE(Active(dialog));
    Open(dialog);
    Open(dialog);
    EXPECT_EQ(g_opened, 1);
    EXPECT_TRUE(Active(dialog));
    EXPECT_TRUE(dialog->get_IsOpen());
    EXPECT_TRUE(DialogWindow::get_IsModalOpen());
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
    dialog->Close();
    dialog->Close();
    EXPECT_EQ(g_closed, 2) << "a closed dialog closing again notifies again";
    EXPECT_FALSE(Active(dialog));
    EXPECT_FALSE(DialogWindow::get_IsModalOpen());
    // Two closes follow a single lock, and the count still has to end at 0, so the second close
    // must not release again.
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    EXPECT_EQ(InputListenerHub::s_listenerCount, 0);
}

TEST_F(DialogWindowTest, TheBackKeyClosesOnlyTheFrontDialogThenTheOneBelow)
{
    DialogWindow* notice = Dialog();
    DialogWindow* second = Dialog();
    Open(notice);
    Open(second);
    // Each open dialog holds a lock of its own, which is why this is a count and not a flag.
    EXPECT_EQ(InputLockRegistry::s_lockCount, 2);
    InputListenerHub::RaiseEvent2(13);
    EXPECT_TRUE(second->get_IsOpen()) << "other keys are ignored";
    // 27 is the code the dialogs take as the back key. Both dialogs are listening at this point,
    // so only the check for the front-most one keeps the notice open.
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(second->get_IsOpen());
    EXPECT_TRUE(notice->get_IsOpen());
    EXPECT_FALSE(DialogWindow::get_IsModalOpen()) << "the last disable clears the flag: no count";
    // Unlike the modal flag, the lock count still shows that one dialog is open: 2 - 1 = 1.
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(notice->get_IsOpen());
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    EXPECT_EQ(InputListenerHub::s_event2, nullptr) << "both key handlers are gone";
}

// The dialogs created for the panels serve only as a source of game objects. The selector answers
// false in both rounds: with one panel the primary stays active regardless, with two the primary
// goes off and the secondary comes on.
TEST_F(DialogWindowTest, PanelsFollowTheSelectorOnlyWhenBothExist)
{
    for (bool both : {false, true})
    {
        SCOPED_TRACE(both ? "two panels" : "one panel");
        auto* dialog = gametest::Create<DialogWindow>();
        dialog->m_primaryPanel = gametest::Create<DialogWindow>()->get_gameObject();
        dialog->m_secondaryPanel = both ? gametest::Create<DialogWindow>()->get_gameObject() : nullptr;
        dialog->Awake();
        EXPECT_TRUE(gametest::NativeOf(dialog->m_primaryPanel)->active);
        dialog->set_PanelSelector(rt::NewDelegate<DialogPanelSelector, &DialogProbe::Primary>(m_probe));
        dialog->OnEnable();
        EXPECT_EQ(gametest::NativeOf(dialog->m_primaryPanel)->active, !both);
        if (both)
        {
            EXPECT_TRUE(gametest::NativeOf(dialog->m_secondaryPanel)->active);
        }
        // Gives back what OnEnable took, so the second round does not start with the first dialog
        // still on the listener stack.
        dialog->OnDisable();
    }
}

TEST_F(DialogWindowTest, FixedTextsAreLocalisedAndWrappedWhenTheyHaveAHelper)
{
    auto* localization = gametest::Create<LocalizationManager>();
    LocalizationManager::s_instance = localization;
    localization->m_currentLanguage = S("en");
    localization->SetEntry(S("notice"), LocalizationEntry::Make(S("your reward is waiting"), 1.0f, 1.0f));
    auto* dialog = gametest::Create<DialogWindow>();
    dialog->m_lineLength = 12;
    // Far from 12 so that the two lengths cannot be confused: wrapped at 4, the text would already
    // break after "your".
    dialog->m_lineLengthSpecial = 4;
    auto* withHelper = gametest::Create<TE::TextMesh>();
    gametest::AddSibling(withHelper, rt::ClassOf<TextMeshHelper>());
    auto* raw = gametest::Create<TE::TextMesh>();
    // The third pair gets a key but no mesh, so Start also has to get past an entry with nothing
    // to write to.
    dialog->m_localisedTexts = rt::NewArray<TextKeyPair*>(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        (*dialog->m_localisedTexts)[i] = rt::NewObject<TextKeyPair>();
        (*dialog->m_localisedTexts)[i]->key = S("notice");
    }
    (*dialog->m_localisedTexts)[0]->textMesh = withHelper;
    (*dialog->m_localisedTexts)[1]->textMesh = raw;
    dialog->Awake();
    dialog->Start();
    // The space after "your reward" is the twelfth character and becomes the line break; the ten
    // characters left fit on one line.
    EXPECT_EQ(g_texts[gametest::NativeOf(withHelper)], "your reward\nis waiting");
    EXPECT_EQ(g_texts[gametest::NativeOf(raw)], "notice") << "no helper: the raw key, unwrapped";
}

TEST_F(DialogWindowTest, ConfirmingCallsTheOneHandlerSetLast)
{
    DialogWindow* dialog = Dialog();
    // No handler is set yet, so this call must do nothing; a count here would make the later total
    // 2.
    dialog->NotifyConfirmed();
    dialog->add_Confirmed(rt::NewDelegate<DialogNotification, &DialogProbe::Confirmed>(m_probe));
    dialog->add_Confirmed(rt::NewDelegate<DialogNotification, &DialogProbe::Confirmed>(m_probe));
    // Replaces the two handlers added above. Had it been appended to them, the next notification
    // would count 3 instead of 1.
    dialog->SetConfirmedHandler(rt::NewDelegate<DialogNotification, &DialogProbe::Confirmed>(m_probe));
    dialog->NotifyConfirmed();
    EXPECT_EQ(g_confirmed, 1);
    dialog->SetConfirmedHandler(nullptr);
    dialog->NotifyConfirmed();
    EXPECT_EQ(g_confirmed, 1);
}

TEST(NamedVectors, TheFirstRecordOfTheNameOrZero)
{
    // Starts at 9 so that the zero expected below proves the vector is written even when nothing
    // is found.
    TE::Vector2 found{9.0f, 9.0f};
    EXPECT_FALSE(DialogWindow::TryGetNamedVector(rt::NewArray<NamedVector*>(0), rt::StringNew("a"), &found));
    EXPECT_EQ(found.x, 0.0f);
    auto* vectors = rt::NewArray<NamedVector*>(2);
    // Both records are named "coin" with x = 1 and x = 2, so the x that comes back tells which of
    // them was taken.
    for (int32_t i = 0; i < 2; ++i)
    {
        (*vectors)[i] = rt::NewObject<NamedVector>();
        (*vectors)[i]->m_name = rt::StringNew("coin");
        (*vectors)[i]->m_vector = TE::Vector2{static_cast<float>(i + 1), 2.0f};
    }
    EXPECT_TRUE(DialogWindow::TryGetNamedVector(vectors, rt::StringNew("coin"), &found));
    EXPECT_EQ(found.x, 1.0f);
    // Names are compared with case, so "Coin" does not match "coin".
    EXPECT_FALSE(DialogWindow::TryGetNamedVector(vectors, rt::StringNew("Coin"), &found));
}
} // namespace dialog_tests

#include "game/liveops/SkeletonAnimation.h"

namespace dialog_tests
{
// Opening a dialog with a skeleton and an animation root clears the skeleton's tracks and plays the
// opening animation once on track 0; without the root the skeleton keeps what it plays.
TEST_F(DialogWindowTest, OpeningPlaysTheSkeletonsOpeningAnimationOnlyWithAnAnimationRoot)
{
    for (bool withRoot : {true, false})
    {
        SCOPED_TRACE(withRoot);
        auto* dialog = gametest::Create<DialogWindow>();
        auto* skeleton =
            static_cast<SkeletonAnimation*>(gametest::AddSibling(dialog, rt::ClassOf<SkeletonAnimation>()));
        skeleton->InitializeWithText(S("skeleton dialog\nanimation open 0.5\nanimation idle 1\n"));
        if (withRoot)
        {
            auto* root = gametest::Create<DialogWindow>(); // any component: the root's object
            // The root is recognised by its name beneath the dialog, so it is placed there before
            // Awake runs.
            gametest::Place(root, DialogWindow::kAnimationRootName, dialog);
        }
        dialog->Awake();
        dialog->m_skeleton = skeleton;
        // Both tracks start out on "idle", which makes either outcome visible: with the root,
        // track 0 turns to "open" and track 1 becomes empty; without it, both stay as they are.
        skeleton->SetAnimation(0, S("idle"), true);
        skeleton->SetAnimation(1, S("idle"), true);
        dialog->PlayOpenAnimation();
        EXPECT_EQ(rt::StringToUtf8(skeleton->GetCurrentAnimation(0)), withRoot ? "open" : "idle");
        EXPECT_EQ(skeleton->GetCurrentAnimation(1) == nullptr, withRoot) << "the other tracks are cleared";
    }
}
} // namespace dialog_tests
