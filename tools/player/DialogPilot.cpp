/*
 * Walks sample scenes through scripted steps and prints what the game did to standard output.
 * There are three independent components, each paced by a count of its own updates: one steps
 * through dialogs, a prompt and the top bar at fixed update numbers, one listens for configuration
 * events and sums them up later, and one moves a reward dialog through numbered phases. They act
 * on the game through its singletons, statics and component calls, then read the resulting state
 * back for the printed line. RegisterDialogPilot describes them to the runtime, which needs that
 * before a scene can name them.
 */
#include "tools/player/DialogPilot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/SnapshotCamera.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/LocalAssetService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/PriceDialog.h"
#include "game/ui/ScenePromptDialog.h"
#include "game/ui/SceneShortcutButton.h"
#include "game/ui/screens/TopBar.h"
#include "game/vehicle/level/RewardDialog.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

// The pilot's updates: the notice opens (its texts are reported once its start has run), then the second
// dialog over it, then the button is pressed. (The run's script counts display refreshes, two to an update
// in batch mode: its escapes at refreshes 30 and 40 come in updates 16 and 21.)
constexpr int kOpenNotice = 5;
// These numbers are matched by equality against m_frame, which is 1 in the first Update. A step
// therefore runs in one update only, and moving a number past its neighbour changes the order of
// the story.
constexpr int kReportNotice = 7;
constexpr int kOpenSecond = 10;
// The wait from 10 to 40 leaves room for the two escapes in updates 16 and 21, so their effect on
// the stacked dialogs is reported before the button is pressed.
constexpr int kPressButton = 40;
// Then the price dialog: opened in mode 0, opened again in mode 1 with other numbers, closed.
constexpr int kPriceFirst = 44;
// Four updates after the first opening and four before the close, so the second Open reaches a
// dialog that this script has not closed in between.
constexpr int kPriceSecond = 48;
constexpr int kPriceClose = 52;
// Then the scene prompt: made (it opens as it wakes), answered no (no menu controller here: it only
// closes and removes its object), and its object looked for; between them the top bar:
constexpr int kPromptMake = 53;
constexpr int kPromptAnswer = 55;
// Two updates after the answer, because an object's removal need not be complete in the update
// that asked for it.
constexpr int kPromptLook = 57;
// its entries shown, their slots reported, the Japanese button pressed.
constexpr int kShowBar = 56;
// Two updates after the entries are activated, so the slots are not read in the update that
// changed them.
constexpr int kReportBar = 58;
constexpr int kPressLanguage = 60;

// Gives a mesh's text as one line of UTF-8. A null or destroyed mesh reads "(none)", and line
// feeds become slashes, so a text of two lines, "Hello" and "you", prints as "Hello/you" and
// cannot break up a report.
std::string Text(TE::TextMesh* mesh)
{
    if (!TE::Object::op_Implicit(mesh))
        return "(none)";
    std::string text = rt::StringToUtf8(mesh->get_text());
    for (char& c : text)
        if (c == '\n')
            c = '/';
    return text;
}

// The fields have no initializers and Ctor sets none, so the steps rely on the runtime handing out
// zeroed objects: the update count starts at 0 and both dialogs count as closed.
struct DialogPilot : TE::MonoBehaviour
{
    DialogWindow* m_notice;
    DialogWindow* m_second;
    PriceDialog* m_price;
    ScenePromptDialog* m_prompt;
    MethodReference* m_button;
    int32_t m_frame;
    // The open states as of the last comparison in Update, kept so that only a change prints a
    // line.
    bool m_noticeOpen;
    bool m_secondOpen;

    void Ctor() { MonoBehaviour::Ctor(); }

    // Finds the dialogs by object name. If the notice or the second one is missing it leaves
    // before subscribing to anything, and Update then returns at once because it tests the same
    // two pointers.
    void Start()
    {
        m_notice = Find("Notice");
        m_second = Find("Second");
        if (m_notice == nullptr || m_second == nullptr)
        {
            std::printf("DialogPilot: the scene lacks its dialogs\n");
            return;
        }
        // As a creating screen does: the dialogs start closed.
        m_notice->Close();
        m_second->Close();
        // The price dialog is optional: with no such object, or with another kind of window on it,
        // the cast leaves null and the price steps are skipped.
        m_price = rt::As<PriceDialog>(Find("Price"));
        if (m_price != nullptr)
            m_price->Close();
        // Subscribed only once both dialogs are known, because OnLanguageChanged reports their
        // texts and Mesh goes through both pointers without testing them.
        EventManager::AddListener<LanguageChangedEvent>(
            EventManager::Handler<LanguageChangedEvent, &DialogPilot::OnLanguageChanged>(this));
        EventManager::AddListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &DialogPilot::OnCommand>(this));
        std::printf("DialogPilot: language %s, locks %d\n", Language().c_str(),
                    InputLockRegistry::s_lockCount);
    }

    // The handlers are built again from the same event type, method and object as in Start. A
    // change to one side needs the same change here, or the event manager could go on calling a
    // destroyed component.
    void OnDestroy()
    {
        EventManager::RemoveListener<LanguageChangedEvent>(
            EventManager::Handler<LanguageChangedEvent, &DialogPilot::OnLanguageChanged>(this));
        EventManager::RemoveListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &DialogPilot::OnCommand>(this));
    }

    void OnCommand(UICommandEvent event)
    {
        // The bus carries other commands too; these pass without a line. The lock count is printed
        // as it stands while the event is being delivered.
        if (event.command == ScenePromptDialog::kOpenedCommand || event.command == ScenePromptDialog::kClosedCommand)
            std::printf("DialogPilot: the bus hears %d, locks %d\n", event.command, InputLockRegistry::s_lockCount);
    }

    // Asks for the base window type, so a derived dialog such as the price dialog is found as well
    // and the caller narrows it. Null means that no object of that name was found or that it has
    // no window.
    static DialogWindow* Find(const char* name)
    {
        TE::GameObject* object = TE::GameObject::Find(rt::StringNew(name));
        return TE::Object::op_Implicit(object) ? object->GetComponent<DialogWindow>() : nullptr;
    }

    static std::string Language()
    {
        LocalizationManager* localization = LocalizationManager::get_Instance();
        return TE::Object::RtIsNull(localization) ? std::string("(none)")
                                                  : rt::StringToUtf8(localization->get_CurrentLanguage());
    }

    void ReportTexts(const char* what)
    {
        std::printf("DialogPilot: %s: notice \"%s\" \"%s\", second \"%s\"\n", what,
                    Text(Mesh("Notice Title")).c_str(), Text(Mesh("Notice Body")).c_str(),
                    Text(Mesh("Second Text")).c_str());
    }

    // Searches the notice's children first and then the second dialog's, so a name used in both
    // gives the notice's mesh. Null means no match, which Text turns into "(none)".
    TE::TextMesh* Mesh(const char* name)
    {
        for (DialogWindow* dialog : {m_notice, m_second})
        {
            rt::Array<TE::TextMesh*>* meshes = dialog->GetComponentsInChildren<TE::TextMesh>(true);
            for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
                if (rt::StringToUtf8((*meshes)[i]->get_gameObject()->get_name()) == name)
                    return (*meshes)[i];
        }
        return nullptr;
    }

    // Runs the steps first and compares the open states last, so a dialog opened by a step is
    // already looked at in the same update. Closings from outside, such as an escape, are caught
    // by the same comparison.
    void Update()
    {
        if (m_notice == nullptr || m_second == nullptr)
            return;
        ++m_frame;
        if (m_frame == kOpenNotice)
            m_notice->Open();
        if (m_frame == kReportNotice)
            ReportTexts("notice shown");
        if (m_frame == kOpenSecond)
            m_second->Open();
        if (m_frame == kPressButton)
            PressButton();
        if (m_price != nullptr && (m_frame == kPriceFirst || m_frame == kPriceSecond))
        {
            // One branch serves both openings: update 44 sets mode 0 with 3, 5 and 120, and update
            // 48 sets mode 1 with 0, 10 and 45. The values go in before Open, and the texts are
            // read back after it.
            const bool first = m_frame == kPriceFirst;
            m_price->set_Mode(first ? 0 : 1);
            m_price->set_First(first ? 3 : 0);
            m_price->set_Second(first ? 5 : 10);
            m_price->set_Price(first ? 120 : 45);
            m_price->Open();
            std::printf("DialogPilot: price dialog open in mode %d: \"%s\", price \"%s\" and \"%s\"\n",
                        m_price->get_Mode(), Text((*m_price->m_messageTexts)[0]).c_str(),
                        Text(m_price->m_priceText).c_str(), Text(m_price->m_priceTextShadow).c_str());
        }
        if (m_price != nullptr && m_frame == kPriceClose)
        {
            m_price->Close();
            std::printf("DialogPilot: price dialog closed, open %s\n", m_price->get_IsOpen() ? "yes" : "no");
        }
        // TopBarStep looks at m_frame again to choose its part, so a new top bar step has to be
        // added both here and there.
        if (m_frame == kShowBar || m_frame == kReportBar || m_frame == kPressLanguage)
            TopBarStep();
        if (m_frame == kPromptMake)
        {
            auto* holder = rt::NewObject<TE::GameObject>(rt::StringNew("Prompt"));
            m_prompt = holder->AddComponent<ScenePromptDialog>();
            // The prompt opens while it wakes, during AddComponent, so its state can be read at
            // once without calling Open.
            std::printf("DialogPilot: scene prompt made, open %s\n", m_prompt->get_IsOpen() ? "yes" : "no");
        }
        // Tested as an engine object and not just as a pointer, since the prompt may have been
        // closed and removed by something else since update 53.
        if (m_frame == kPromptAnswer && TE::Object::op_Implicit(m_prompt))
        {
            std::printf("DialogPilot: scene prompt answered no\n");
            m_prompt->Finish();
        }
        // Searches by name again instead of asking m_prompt, so the line tells whether the whole
        // object has left the scene.
        if (m_frame == kPromptLook)
            std::printf("DialogPilot: scene prompt object %s\n",
                        TE::Object::op_Implicit(TE::GameObject::Find(rt::StringNew("Prompt"))) ? "still there" : "gone");
        const bool noticeOpen = m_notice->get_IsOpen(), secondOpen = m_second->get_IsOpen();
        // Prints on a change only. If the notice opens in update 5, that update gives a line, and
        // update 6 stays silent when nothing else has changed.
        if (noticeOpen != m_noticeOpen || secondOpen != m_secondOpen)
        {
            std::printf("DialogPilot: update %d: notice %s, second %s, locks %d, modal %s\n", m_frame,
                        noticeOpen ? "open" : "closed", secondOpen ? "open" : "closed",
                        InputLockRegistry::s_lockCount, DialogWindow::get_IsModalOpen() ? "yes" : "no");
            m_noticeOpen = noticeOpen;
            m_secondOpen = secondOpen;
        }
    }

    void OnLanguageChanged(LanguageChangedEvent event)
    {
        std::printf("DialogPilot: language changed to %s\n", rt::StringToUtf8(event.language).c_str());
        // Reads the texts at the moment this handler runs, so a text that a later listener updates
        // still shows its old wording here.
        ReportTexts("texts re-applied");
    }

    // The top bar's steps: every entry shown, the slots reported, the Japanese button pressed.
    void TopBarStep()
    {
        game::ObjectRegistry* bar = game::ObjectRegistry::s_instance;
        // Covers a bar that was never made or is destroyed, and one whose entries are not there
        // yet. Only the first of the three steps says so; the later two leave silently, which
        // keeps it to one message a run.
        if (!TE::Object::op_Implicit(bar) || bar->m_entries == nullptr)
        {
            if (m_frame == kShowBar)
                std::printf("DialogPilot: the scene lacks its top bar\n");
            return;
        }
        if (m_frame == kShowBar)
        {
            for (int32_t i = 0; i < game::ObjectRegistry::kEntryCount; ++i)
                bar->ActivateEntry(i, true, true);
            return;
        }
        if (m_frame == kReportBar)
        {
            std::string slots;
            for (int32_t i = 0; i < bar->m_entries->Length(); ++i)
            {
                RegistryEntry* entry = (*bar->m_entries)[i];
                const TE::Vector3 p = entry->get_transform()->get_localPosition();
                // One entry's piece of the report. snprintf cuts it at 95 characters plus the
                // terminator, so a very long object name shortens the line instead of overrunning
                // the buffer.
                char line[96];
                std::snprintf(line, sizeof line, "%s%s at (%.1f, %.1f) %s", i > 0 ? ", " : "",
                              rt::StringToUtf8(entry->get_gameObject()->get_name()).c_str(), p.x, p.y,
                              entry->get_Shown() ? "shown" : "hidden");
                slots += line;
            }
            std::printf("DialogPilot: top bar: %s; shortcut button %s\n", slots.c_str(),
                        SceneShortcutButton::IsShown() ? "shown" : "hidden");
            return;
        }
        TE::GameObject* button = TE::GameObject::Find(rt::StringNew("Japanese Button"));
        // The leading :: is needed because inside this struct the plain name PressButton means the
        // method below, not the game's component class.
        auto* press = TE::Object::op_Implicit(button) ? button->GetComponent<::PressButton>() : nullptr;
        if (!TE::Object::op_Implicit(press))
        {
            std::printf("DialogPilot: the top bar lacks its language button\n");
            return;
        }
        std::printf("DialogPilot: pressing the top bar's Japanese button\n");
        // Goes through the button's own component instead of setting the language directly. If the
        // press changes the language, the change comes back through OnLanguageChanged.
        press->Activate();
    }

    // The button: its reference bound to Greet with no stored values.
    void PressButton()
    {
        m_button = rt::NewObject<MethodReference>();
        // Greet is given by name as a string, so it has to stay in the method list of
        // RegisterDialogPilot. Renaming it means changing this string as well.
        m_button->Bind(this, rt::StringNew("Greet"));
        m_button->Invoke();
    }

    // Prints the arguments just as they arrive. Since nothing was stored in the reference, they
    // show what Invoke supplies by itself.
    void Greet(rt::String* text, int32_t count, bool flag)
    {
        std::printf("DialogPilot: button pressed: Greet(\"%s\", %d, %s)\n", rt::StringToUtf8(text).c_str(),
                    count, flag ? "true" : "false");
    }
};

// The configuration probe (class Demo.ConfigurationProbe, the root of the configuration bundle,
// samples/configuration.txt): it reports the remote configuration's end as the services' start-up
// delivers it, each raise of the game configuration's ready notification with the values the game then
// reads and how often the asset service was asked, and a summary a while after the first raise. With
// TORVO_CONFIGURATION_ASSETS=failing the asset service on this machine fails every load of the file.
struct ConfigurationProbe : TE::MonoBehaviour
{
    int32_t m_frame;
    int32_t m_readyCount;
    // The update in which the first raise came. Zero is read as not raised yet, so the summary
    // stays off until it is set.
    int32_t m_readyFrame;
    bool m_reported;

    // Frames after the first ready raise until the summary (a second raise would come in them).
    static constexpr int32_t kSummaryDelay = 120;

    void Ctor() { MonoBehaviour::Ctor(); }

    // Null when the running asset service is of another type, so callers test the result before
    // using it.
    static LocalAssetService* Assets()
    {
        return dynamic_cast<LocalAssetService*>(OnlineServicesManager::get_Assets());
    }

    void Start()
    {
        // The three subscriptions come before the printed status, which tells whether the
        // configuration was already ready when this probe began to listen.
        GameConfiguration::add_Ready(rt::NewDelegate<GameAction, &ConfigurationProbe::OnReady>(this));
        OnlineServicesManager::add_RemoteConfigReceived(
            rt::NewDelegate<GameAction, &ConfigurationProbe::OnRemoteReceived>(this));
        OnlineServicesManager::add_RemoteConfigFailed(
            rt::NewDelegate<GameAction, &ConfigurationProbe::OnRemoteFailed>(this));
        const char* assets = std::getenv("TORVO_CONFIGURATION_ASSETS");
        // The null test comes first because a std::string cannot be built from a null pointer.
        // Only the exact word "failing" turns the failures on, and only when the local asset
        // service is the one in use.
        if (assets != nullptr && std::string(assets) == "failing" && Assets() != nullptr)
            Assets()->setFailing(GameConfiguration::kFileName);
        std::printf("ConfigurationProbe: asset service %s, configuration ready %s\n",
                    Assets() != nullptr ? "on this machine" : "(none)",
                    GameConfiguration::get_IsReady() ? "yes" : "no");
    }

    // Removes the three subscriptions made in Start, with delegates naming the same methods and
    // this object. The events are static and outlive the component, so one left behind would point
    // at a destroyed probe.
    void OnDestroy()
    {
        GameConfiguration::remove_Ready(rt::NewDelegate<GameAction, &ConfigurationProbe::OnReady>(this));
        OnlineServicesManager::remove_RemoteConfigReceived(
            rt::NewDelegate<GameAction, &ConfigurationProbe::OnRemoteReceived>(this));
        OnlineServicesManager::remove_RemoteConfigFailed(
            rt::NewDelegate<GameAction, &ConfigurationProbe::OnRemoteFailed>(this));
    }

    void OnRemoteReceived()
    {
        std::printf("ConfigurationProbe: remote configuration received: %s\n",
                    rt::StringToUtf8(OnlineServicesManager::get_RemoteConfigText()).c_str());
    }

    void OnRemoteFailed() { std::printf("ConfigurationProbe: remote configuration failed\n"); }

    // Looks the key up with HasValue before reading it, so a missing value prints as "(none)" and
    // is not confused with an empty one.
    static std::string Value(const char* section, const char* key)
    {
        rt::String* s = rt::StringNew(section);
        rt::String* k = rt::StringNew(key);
        if (!GameConfiguration::HasValue(s, k))
            return "(none)";
        return rt::StringToUtf8(GameConfiguration::GetValue<rt::String*>(s, k));
    }

    void OnReady()
    {
        ++m_readyCount;
        // Later raises still add to the count and print their line, but they do not move the start
        // of the summary delay.
        if (m_readyFrame == 0)
            m_readyFrame = m_frame;
        std::printf("ConfigurationProbe: configuration ready (%d): copy %s, daily window %d s, prompt limit %d, "
                    "asset loads %d\n",
                    m_readyCount, Value("origin", "copy").c_str(), GameConfiguration::GetDailyWindowSeconds(),
                    GameConfiguration::GetDailyPromptLimit(), Assets() != nullptr ? Assets()->loadRequests() : 0);
    }

    void Update()
    {
        ++m_frame;
        // With a first raise in frame 30, updates up to 149 return here and the summary comes in
        // frame 150. If the configuration is never raised as ready, there is no summary and this
        // probe does not end the run.
        if (m_reported || m_readyFrame == 0 || m_frame < m_readyFrame + kSummaryDelay)
            return;
        // Set before the report, so that further updates arriving after the quit request cannot
        // print the summary again.
        m_reported = true;
        std::printf("ConfigurationProbe: ready raised %d time(s), configuration ready %s\n", m_readyCount,
                    GameConfiguration::get_IsReady() ? "yes" : "no");
        // Standard output is usually buffered in blocks when it goes to a file or pipe. The flush
        // puts the summary out before the shutdown starts.
        std::fflush(stdout);
        // However long the services took, the run ends once the summary is out.
        TE::Application::Quit();
    }
};

// The reward dialog pilot (class Demo.RewardDialogPilot, samples/rewarddialog.txt): stores the reward number
// the title counts from, opens the dialog from its prefab as a results screen does, locks it and tries to
// close it, sets up a reward of look 3 with its two counts, closes it and follows the reward effect on the
// snapshot camera until its object goes; then a second dialog without a reward. Each step prints a
// "RewardDialogPilot:" line.
struct RewardDialogPilot : TE::MonoBehaviour
{
    RewardDialog* m_dialog;
    TE::GameObject* m_dialogObject;
    // The effect object taken from the camera after the first close. The reference is kept past
    // the object's destruction, and Alive then turns false, which is how its end is noticed.
    TE::GameObject* m_effect;
    int32_t m_frame;
    // 0 waits to open the dialog, 1 waits to close it, 2 reports the close, 3 follows the effect
    // and then runs the second dialog, and 4 matches no branch, so nothing more happens while the
    // application quits.
    int32_t m_phase;
    float m_closedAt;

    static constexpr const char* kPrefab = "Prefabs/RewardDialog";
    static constexpr int32_t kStoredNumber = 4;
    // The reward: look 3, 12 stars and 60 coins (more than the effect's 50).
    static constexpr int32_t kLook = 3;
    static constexpr int32_t kFirstCount = 12;
    static constexpr int32_t kSecondCount = 60;
    // Updates between the steps, and the updates the effect object is followed for at most.
    static constexpr int32_t kStepFrames = 3;
    // The limit is counted from the close in frame 6: 2 * 3 + 2400 = 2406. From that frame on the
    // run continues even if the effect's object still exists.
    static constexpr int32_t kEffectFrames = 2400;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Start()
    {
        // Has to be stored before frame 3, when the dialog is opened and its title is read.
        GameProgress::SetInt(rt::StringNew(RewardDialog::kRewardNumberKey), kStoredNumber,
                             GameProgress::kLocal);
        std::printf("RewardDialogPilot: reward number %d stored, locks %d\n", kStoredNumber,
                    InputLockRegistry::s_lockCount);
    }

    // False for null and for a destroyed engine object alike, which a plain pointer comparison
    // would not tell apart.
    static bool Alive(TE::Object* object) { return TE::Object::op_Implicit(object); }

    // Loads the prefab, makes a copy and takes the dialog component from it; a miss at any stage
    // leaves m_dialog null. It then prints a failure, asks the application to quit and returns
    // false, and the caller must stop there. Both dialog fields are overwritten, so reports about
    // an earlier dialog have to come first.
    bool Open()
    {
        auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefab)));
        m_dialogObject = Alive(prefab) ? rt::As<TE::GameObject>(TE::Object::Instantiate(prefab)) : nullptr;
        m_dialog = m_dialogObject != nullptr ? m_dialogObject->GetComponent<RewardDialog>() : nullptr;
        if (!Alive(m_dialog))
        {
            std::printf("RewardDialogPilot: failed: no reward dialog from %s\n", kPrefab);
            TE::Application::Quit();
            return false;
        }
        return true;
    }

    // Tells a missing object from a hidden one. activeSelf is the object's own switch, so "shown"
    // does not promise that its parents are active too.
    static const char* Shown(TE::GameObject* object)
    {
        return !Alive(object) ? "(none)" : object->get_activeSelf() ? "shown" : "hidden";
    }

    // Goes down by name in two steps, from the dialog to its content and from there to the child.
    // A missing content, child or mesh ends as "(none)" through Text.
    std::string Line(const char* child)
    {
        TE::Transform* content = m_dialog->get_transform()->Find(rt::StringNew(RewardDialog::kContentName));
        TE::Transform* holder = Alive(content) ? content->Find(rt::StringNew(child)) : nullptr;
        return Text(Alive(holder) ? holder->GetComponent<TE::TextMesh>() : nullptr);
    }

    // The locked look is read from m_openStateObject and the open look from m_closedStateObject;
    // keep that pairing when editing the line. m_dialog is used without a test, so the dialog must
    // still exist.
    void ReportStates(const char* what)
    {
        std::printf("RewardDialogPilot: %s: locked %s, the locked look %s, the open look %s, locks %d\n",
                    what, m_dialog->m_locked ? "yes" : "no", Shown(m_dialog->m_openStateObject),
                    Shown(m_dialog->m_closedStateObject), InputLockRegistry::s_lockCount);
    }

    void Update()
    {
        ++m_frame;
        SnapshotCamera* camera = SnapshotCamera::get_Instance();
        // The equality with frame 3 also means that a failed opening is not tried again in later
        // updates while the quit is pending.
        if (m_phase == 0 && m_frame == kStepFrames)
        {
            if (!Open())
                return;
            std::printf("RewardDialogPilot: the dialog opened from its prefab: title \"%s\", locks %d\n",
                        Line(RewardDialog::kTitleName).c_str(), InputLockRegistry::s_lockCount);
            // The close is tried while the lock is on, and the report after it reads the dialog's
            // fields, so this order depends on a locked dialog staying alive through Close.
            m_dialog->SetLocked(true);
            m_dialog->Close();
            ReportStates("locked, the close ignored");
            // The set-up follows the refused close with no unlock in between; the second
            // ReportStates shows whether Setup released the lock by itself. The close in phase 1
            // needs that release.
            m_dialog->Setup(kLook, kFirstCount, kSecondCount);
            SkeletonAnimation* figure = m_dialog->m_rewardAnimation;
            std::printf(
                "RewardDialogPilot: set up with look %d, %d and %d: \"%s\", \"%s\"; the figure %s in skin "
                "%s playing %s, the no-reward look %s\n",
                kLook, kFirstCount, kSecondCount, Line(RewardDialog::kFirstCountName).c_str(),
                Line(RewardDialog::kSecondCountName).c_str(),
                Alive(figure) ? Shown(figure->get_gameObject()) : "(none)",
                Alive(figure) ? rt::StringToUtf8(figure->GetSkin()).c_str() : "-",
                Alive(figure) ? rt::StringToUtf8(figure->GetCurrentAnimation(0)).c_str() : "-",
                Shown(m_dialog->m_noRewardObject));
            ReportStates("unlocked by the set-up");
            m_phase = 1;
            return;
        }
        if (m_phase == 1 && m_frame == 2 * kStepFrames)
        {
            m_dialog->Close();
            m_closedAt = TE::Time::get_time();
            // Read in the same update as Close, so it picks up the target the close left on the
            // camera. Without a camera it is null, and phase 3 does not wait.
            m_effect = Alive(camera) ? camera->m_rewardTarget : nullptr;
            m_phase = 2;
            return;
        }
        // Runs in frame 7, one update after the close, when the dialog's removal has had time to
        // take effect. Camera and effect are tested for each value, so a missing one prints zeros
        // or "(no object)" and the run goes on.
        if (m_phase == 2)
        {
            // A frame after the close: the dialog's object has gone, the effect is on the snapshot camera.
            std::printf(
                "RewardDialogPilot: closed: the dialog's object %s, locks %d; the snapshot camera's reward "
                "effect %d: count %d (%.1f) on %s at (%.1f, %.1f, %.1f)\n",
                Alive(m_dialogObject) ? "still there" : "gone", InputLockRegistry::s_lockCount,
                Alive(camera) ? camera->m_rewardEffects : 0, Alive(camera) ? camera->m_rewardCount : 0,
                Alive(camera) ? camera->m_rewardAmount : 0.0f,
                Alive(m_effect) ? rt::StringToUtf8(m_effect->get_name()).c_str() : "(no object)",
                Alive(m_effect) ? m_effect->get_transform()->get_position().x : 0.0f,
                Alive(m_effect) ? m_effect->get_transform()->get_position().y : 0.0f,
                Alive(m_effect) ? m_effect->get_transform()->get_position().z : 0.0f);
            m_phase = 3;
            return;
        }
        if (m_phase == 3)
        {
            // Returns on each update while the effect lives and the frame is below 2406. The code
            // after it therefore runs when the effect has gone or the limit is reached, and the
            // printed line says which.
            if (Alive(m_effect) && m_frame < 2 * kStepFrames + kEffectFrames)
                return;
            std::printf("RewardDialogPilot: the effect's object %s %.0f s after the close\n",
                        Alive(m_effect) ? "still there" : "gone", TE::Time::get_time() - m_closedAt);
            if (!Open())
                return;
            // A look of -1 with zero counts stands for no reward. The line after it shows which of
            // the two looks the dialog chose.
            m_dialog->Setup(-1, 0, 0);
            std::printf(
                "RewardDialogPilot: a dialog without a reward: the figure %s, the no-reward look %s\n",
                Alive(m_dialog->m_rewardAnimation) ? Shown(m_dialog->m_rewardAnimation->get_gameObject())
                                                   : "(none)",
                Shown(m_dialog->m_noRewardObject));
            // Taken before Close, so that comparing it with the camera's count afterwards shows
            // whether this close started an effect: 1 before and 1 after prints "none started".
            const int32_t effects = Alive(camera) ? camera->m_rewardEffects : 0;
            m_dialog->Close();
            std::printf("RewardDialogPilot: closed without a reward: reward effects %d (%s)\n",
                        Alive(camera) ? camera->m_rewardEffects : 0,
                        Alive(camera) && camera->m_rewardEffects == effects ? "none started" : "one started");
            std::printf("RewardDialogPilot: done\n");
            std::fflush(stdout);
            m_phase = 4;
            TE::Application::Quit();
        }
    }
};
} // namespace

// Stands outside the unnamed namespace so that other code can call it, while the three component
// types stay private to this source. The image passed in receives the classes under the namespace
// Demo.
void RegisterDialogPilot(rt::Image* image)
{
    using P = DialogPilot;
    // Shared by the fields of all three classes. They hold run-time state only, so they are marked
    // as not serialized and scene data does not supply their values.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // The class name here is the one a scene refers to. Greet is listed beside the engine's
    // callbacks and the event handlers because PressButton binds it by name; helpers called only
    // from C++ are left out.
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "DialogPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_notice, H)
        .TORVO_RT_FIELD(P, m_second, H)
        .TORVO_RT_FIELD(P, m_price, H)
        .TORVO_RT_FIELD(P, m_prompt, H)
        .TORVO_RT_FIELD(P, m_button, H)
        .TORVO_RT_FIELD(P, m_frame, H)
        .TORVO_RT_FIELD(P, m_noticeOpen, H)
        .TORVO_RT_FIELD(P, m_secondOpen, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnLanguageChanged)
        .TORVO_RT_METHOD(P, OnCommand)
        .TORVO_RT_METHOD(P, Greet);
    using C = ConfigurationProbe;
    // The three handlers are listed together with Start, OnDestroy and Update; Assets and Value
    // are plain C++ helpers and need no entry.
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, "Demo", "ConfigurationProbe",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_frame, H)
        .TORVO_RT_FIELD(C, m_readyCount, H)
        .TORVO_RT_FIELD(C, m_readyFrame, H)
        .TORVO_RT_FIELD(C, m_reported, H)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, OnReady)
        .TORVO_RT_METHOD(C, OnRemoteReceived)
        .TORVO_RT_METHOD(C, OnRemoteFailed);
    using R = RewardDialogPilot;
    // No OnDestroy is registered, since this pilot subscribes to no events and has nothing to take
    // back.
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, "Demo", "RewardDialogPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_dialog, H)
        .TORVO_RT_FIELD(R, m_dialogObject, H)
        .TORVO_RT_FIELD(R, m_effect, H)
        .TORVO_RT_FIELD(R, m_frame, H)
        .TORVO_RT_FIELD(R, m_phase, H)
        .TORVO_RT_FIELD(R, m_closedAt, H)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update);
}
