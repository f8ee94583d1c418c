/*
 * Takes the game from launch to its first scene with two coroutine-driven components. BootLoader
 * creates a first prefab, waits for the item catalogue and then creates a start prefab picked from
 * build options, language and platform. StartupSequence waits behind a download overlay until the
 * asset bundles are ready, creates the online services and continues when they report ready or
 * failed. Its main sequence shows the splashes, waits a limited number of frames for bundles and
 * backend, and hands over to the game session in Finish. The static bundle manager flags and the
 * progress event link the downloads to the overlay.
 */
#include "game/vehicle/screens/StartupSequence.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/ItemCatalog.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/BackendSyncComponent.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace startup_sequence
{
// The answer key is deleted and written with this same store number. Using another number in one
// of those places would leave an old answer behind.
constexpr int32_t kStartupStore = 1;

void Log(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(("StartupSequence: " + line).c_str()));
}

// The %g format drops trailing zeros, so 2 seconds reads "2" and 1.5 reads "1.5", where
// std::to_string would print six decimals.
std::string Seconds(float seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(seconds));
    return text;
}

BackendSyncComponent* BackendSync()
{
    return TE::Object::FindObjectOfType<BackendSyncComponent>();
}

// State 1 counts as busy. With no sync component in the scene the answer is false, so MainSequence
// does not wait for it. The component is searched for again on each call, so one that appears or
// goes away during the wait is noticed.
bool BackendBusy()
{
    BackendSyncComponent* sync = BackendSync();
    return TE::Object::op_Implicit(sync) && sync->get_State() == 1;
}

// Builds a new delegate on each call. StopListening therefore relies on removal matching the
// target and method, not the delegate object that was added.
GameAction* ReadyHandler(StartupSequence* sequence)
{
    return rt::NewDelegate<GameAction, &StartupSequence::OnServicesReady>(sequence);
}

GameAction* FailedHandler(StartupSequence* sequence)
{
    return rt::NewDelegate<GameAction, &StartupSequence::OnServicesFailed>(sequence);
}

BundleProgressAction* ProgressHandler(StartupSequence* sequence)
{
    return rt::NewDelegate<BundleProgressAction, &StartupSequence::ShowProgress>(sequence);
}
} // namespace startup_sequence

using namespace startup_sequence;

std::string Timed(const char* text)
{
    return std::string(text) + Seconds(TE::Time::get_realtimeSinceStartup());
}

// Runs as a coroutine: a fixed pause, the first prefab, then one check per frame until the
// catalogue is loaded. The start prefab comes last, so what it creates can count on a loaded
// catalogue.
rt::Iterator BootLoader::Start()
{
    TE::Debug::Log(rt::StringNew(Timed("BootLoader: start at ").c_str()));
    co_yield rt::NewObject<TE::WaitForSeconds>(kFirstWait);
    TE::Debug::Log(rt::StringNew(Timed("BootLoader: first prefab at ").c_str()));
    if (TE::Object::op_Implicit(m_firstPrefab))
        TE::Object::Instantiate(m_firstPrefab);
    for (;;)
    {
        // Fetched anew on each pass, so a catalogue created during the wait is picked up.
        ItemCatalog* items = ItemCatalog::get_Instance();
        if (TE::Object::op_Implicit(items) && items->IsLoaded())
            break;
        co_yield nullptr;
    }
    LoadStartPrefab();
}

// Returns an index into kStartPrefabNames. Option 8 decides by language alone: 0 for the local
// one, 1 for others. Without it, option 10 off gives 2; on, it gives 3 for platforms 0, 1 and 4,
// and 1 for the rest. So option 8 off, option 10 on and platform 2 yields 1. text3 affects the log
// and not the result.
int32_t BootLoader::ChooseStartPrefab(bool option8, bool option10, rt::String* text3, rt::String* language,
                                      int32_t platform)
{
    if (option8)
    {
        const bool local = rt::StringEquals(language, rt::StringNew(kLocalLanguage));
        if (rt::StringEquals(text3, rt::StringNew(kRegionalBuildA)) ||
            rt::StringEquals(text3, rt::StringNew(kRegionalBuildB)))
            TE::Debug::Log(rt::StringNew(local ? "BootLoader: regional build, local language"
                                               : "BootLoader: regional build, other language"));
        TE::Debug::Log(rt::StringNew(local ? "BootLoader: local start" : "BootLoader: global start"));
        return local ? 0 : 1;
    }
    if (!option10)
        return 2;
    return platform == 0 || platform == 1 || platform == 4 ? 3 : 1;
}

void BootLoader::LoadStartPrefab()
{
    // The build configuration is required here, while a missing localization manager is tolerated
    // and read as "en".
    BuildConfig* build = TE::Deref(BuildConfig::get_Instance());
    LocalizationManager* localization = LocalizationManager::get_Instance();
    rt::String* language =
        TE::Object::op_Implicit(localization) ? localization->get_CurrentLanguage() : rt::StringNew("en");
    const int32_t chosen = ChooseStartPrefab(build->get_Option08(), build->get_Option10(), build->get_Text3(),
                                             language, DeviceInfo::get_ActivePlatform());
    const std::string path = std::string(kStartPrefabPath) + kStartPrefabNames[chosen];
    TE::Object* prefab = TE::Resources::Load(rt::StringNew(path.c_str()),
                                             rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>()));
    if (!TE::Object::op_Implicit(prefab))
    {
        // A start prefab missing from the build: logged, the scene goes on without it.
        TE::Debug::Log(rt::StringNew(("BootLoader: start prefab '" + path + "' is missing").c_str()));
        return;
    }
    TE::Object::Instantiate(prefab);
}

void BootLoader::RegisterClass(rt::Image* image)
{
    using B = BootLoader;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "BootLoader",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_firstPrefab, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, ChooseStartPrefab, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(B, LoadStartPrefab, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void StartupSequence::Ctor()
{
    m_screens = rt::NewObject<rt::List<SplashEntry*>>();
    m_stateText = rt::StringNew("");
    MonoBehaviour::Ctor();
}

// The order matters: nothing about the online services is created until the overlay coroutine has
// ended, which needs ready bundles. After that the main sequence starts either directly or from
// one of the two service events.
rt::Iterator StartupSequence::Start()
{
    co_yield StartCoroutine(ShowDownloadOverlay());
    auto* host = rt::NewObject<TE::GameObject>(rt::StringNew(kServiceHostName));
    m_serviceHost = host->AddComponent<OnlineServicesManager>();
    // The services must outlive the scene change that Finish asks for.
    TE::Object::DontDestroyOnLoad(m_serviceHost);
    // The game-state holder lives with the services (the run's first one; it makes the advertising
    // overlay and, once the services are ready, the cross-promotion drawer).
    if (GameStateAccess::get_Instance() == nullptr)
        host->AddComponent<GameStateAccess>();
    // Clears an answer kept from an earlier run, so a value found later belongs to this start.
    GameProgress::DeleteKey(rt::StringNew(kAnswerKey), kStartupStore);
    if (!OnlineServicesManager::get_IsSecondaryFlag() && !OnlineServicesManager::get_IsInitialized())
    {
        OnlineServicesManager::add_ServicesReady(ReadyHandler(this));
        OnlineServicesManager::add_ServicesFailed(FailedHandler(this));
        // The coroutine ends here without running the main sequence. OnServicesReady or
        // OnServicesFailed starts it when the services report.
        co_return;
    }
    // Services that were up before the sequence started are ready as well (the log says so either way).
    if (OnlineServicesManager::get_IsInitialized())
        Log("services ready");
    RunMainSequence();
}

void StartupSequence::RunMainSequence()
{
    StartCoroutine(MainSequence());
}

// Drops both handlers whichever event came, so a later second event cannot start another main
// sequence beside the first.
void StartupSequence::StopListening()
{
    OnlineServicesManager::remove_ServicesReady(ReadyHandler(this));
    OnlineServicesManager::remove_ServicesFailed(FailedHandler(this));
}

void StartupSequence::OnServicesReady()
{
    StopListening();
    Log("services ready");
    RunMainSequence();
}

// A failure leads into the same main sequence as success, so the game still starts when the
// services do not come up.
void StartupSequence::OnServicesFailed()
{
    StopListening();
    Log("services failed");
    RunMainSequence();
}

// Stores the value before clearing the flag that MainSequence polls, so the answer is already in
// place when the sequence moves on.
void StartupSequence::Answer(int32_t value)
{
    GameProgress::SetInt(rt::StringNew(kAnswerKey), value, kStartupStore);
    m_waitingForAnswer = false;
}

// Creates the splash at the origin without rotation and returns it, or null when the entry, its
// prefab or the created object is unusable. The index must not be negative; ShowSplashes counts up
// from 0.
TE::GameObject* StartupSequence::ShowScreen(int32_t index)
{
    SplashEntry* entry =
        m_screens != nullptr && index < m_screens->get_Count() ? m_screens->get_Item(index) : nullptr;
    if (entry == nullptr || !TE::Object::op_Implicit(entry->m_prefab))
    {
        Log("splash " + std::to_string(index) + " is missing, skipped");
        return nullptr;
    }
    auto* screen = rt::As<TE::GameObject>(
        TE::Object::Instantiate(entry->m_prefab, TE::Vector3{}, TE::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    if (!TE::Object::op_Implicit(screen))
    {
        Log("splash " + std::to_string(index) + " is not a game object, skipped");
        return nullptr;
    }
    screen->SetActive(true);
    Log("splash '" + rt::StringToUtf8(entry->m_prefab->get_name()) + "' for " + Seconds(entry->m_duration) +
        " s");
    // What the splash says, as the player reads it.
    rt::Array<TE::TextMesh*>* texts = screen->GetComponentsInChildren<TE::TextMesh>();
    if (texts != nullptr && texts->Length() > 0 && (*texts)[0]->get_text() != nullptr)
        Log("splash '" + rt::StringToUtf8(entry->m_prefab->get_name()) +
            "' reads: " + rt::StringToUtf8((*texts)[0]->get_text()));
    return screen;
}

void StartupSequence::HideScreen(TE::GameObject* screen)
{
    if (!TE::Object::op_Implicit(screen))
        return;
    // Switching the screen off first takes it out of view at once, whenever the destruction itself
    // takes effect.
    screen->SetActive(false);
    TE::Object::Destroy(screen);
}

// Puts the next splash up before taking the previous one down, so no empty frame falls between
// them. With durations 2, 5 and 3 and the second prefab missing, the first stays for 2 seconds and
// the third for 3, 5 in total. The last splash is not hidden here and covers the waits that follow
// in MainSequence.
rt::Iterator StartupSequence::ShowSplashes()
{
    const int32_t count = m_screens == nullptr ? 0 : m_screens->get_Count();
    TE::GameObject* shown = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        TE::GameObject* next = ShowScreen(i);
        if (next == nullptr)
            continue; // a missing splash: on to the next one, the one shown stays
        HideScreen(shown);
        shown = next;
        co_yield rt::NewObject<TE::WaitForSeconds>(m_screens->get_Item(i)->m_duration);
    }
}

// Plays the splashes, waits for a pending answer, starts the services held by the game-state
// holder, then gives bundles and backend a limited wait each before finishing. In the editor the
// answer is preset to 0.
rt::Iterator StartupSequence::MainSequence()
{
    if (TE::Application::get_isEditor())
        GameProgress::SetInt(rt::StringNew(kAnswerKey), 0, kStartupStore);
    m_waitingForAnswer = false;
    co_yield StartCoroutine(ShowSplashes());
    while (m_waitingForAnswer)
        co_yield nullptr;
    if (GameStateAccess* holder = GameStateAccess::get_Instance())
    {
        holder->StartServices();
        // The cross-promotion drawer, hidden until a screen shows it, once the services are ready.
        holder->RequestDrawer();
    }
    // The waits count the fixed step of the game's clock per frame, so a stalled start ends after the
    // same number of frames on every machine.
    float t = kWaitLimit;
    // On the path through Start the overlay coroutine has already seen this flag set, so the loop
    // body runs there only if the flag has been cleared since.
    while (!GameAssetBundleManager::s_isReady && t > 0.0f)
    {
        t -= GameTime::get_TimeScaleSetting();
        co_yield nullptr;
    }
    if (!GameAssetBundleManager::s_isReady)
        Log("bundles not ready, going on");
    // The backend gets a full budget of its own, whatever the bundle wait used up. With a limit of
    // 10 and a step of 0.02, for instance, that is about 500 frames.
    t = kWaitLimit;
    while (t > 0.0f && BackendBusy())
    {
        t -= GameTime::get_TimeScaleSetting();
        co_yield nullptr;
    }
    // A spent budget marks the timeout. Setting the state to 0 ends the busy state, so a stuck
    // synchronisation does not go on reporting itself as running.
    if (t <= 0.0f)
    {
        if (BackendSyncComponent* sync = BackendSync(); TE::Object::op_Implicit(sync))
            sync->set_State(0);
        Log("backend synchronisation reset");
    }
    Finish(this);
}

// Reads the host from the sequence before destroying the sequence. The host is the services
// component, not its game object, and it is kept when s_serviceHostMode equals
// kKeepServiceHostMode. Loading the scene comes last, after the clean-up.
void StartupSequence::Finish(StartupSequence* sequence)
{
    TE::Component* host = sequence->m_serviceHost;
    TE::Object::Destroy(sequence);
    if (s_serviceHostMode != kKeepServiceHostMode && TE::Object::op_Implicit(host))
        TE::Object::Destroy(host);
    Log("start-up done");
    GameSession* session = GameSession::get_Instance();
    if (TE::Object::op_Implicit(session))
        session->LoadFixedScene(true);
    else
        Log("no session to load the first scene");
}

// Returns once the bundles are ready and no longer busy. When they are ready from the start no
// overlay is created. The outer loop begins another round only if the ready flag has dropped again
// by the end of a round.
rt::Iterator StartupSequence::ShowDownloadOverlay()
{
    // Attached before the first wait so that early progress reports reach ShowProgress, even while
    // there is no label to write to.
    rt::EventAdd(GameAssetBundleManager::OnDownloadProgress, ProgressHandler(this));
    TE::Object* prefab = TE::Resources::Load(rt::StringNew(kOverlayPath),
                                             rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>()));
    while (!GameAssetBundleManager::s_isReady)
    {
        // Waits for a download to begin. If the bundles become ready without one, the check below
        // leaves before an overlay is made.
        while (!GameAssetBundleManager::s_isBusy && !GameAssetBundleManager::s_isReady)
            co_yield nullptr;
        if (GameAssetBundleManager::s_isReady)
            break;
        TE::GameObject* overlay = nullptr;
        if (TE::Object::op_Implicit(prefab))
            overlay = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        else
            Log("download overlay is missing");
        TE::Transform* label = TE::Object::op_Implicit(overlay)
                                   ? overlay->get_transform()->Find(rt::StringNew(kOverlayLabelName))
                                   : nullptr;
        if (TE::Object::op_Implicit(label))
        {
            m_progressLabel = label->GetComponent<TextMeshHelper>();
            m_progressTexts = label->GetComponentsInChildren<TE::TextMesh>();
        }
        // The label component and at least one live text mesh are both needed. Without them the
        // overlay stays up with its own text and the pause is skipped.
        if (TE::Object::op_Implicit(m_progressLabel) && m_progressTexts != nullptr &&
            static_cast<int32_t>(m_progressTexts->m_length) > 0 &&
            TE::Object::op_Implicit((*m_progressTexts)[0]))
        {
            (*m_progressTexts)[0]->set_text(rt::StringNew(kStateChecking));
            m_progressLabel->SetText(nullptr);
            m_progressLabel->SetSuffix(rt::StringNew(""));
            CopyFirstText();
            co_yield rt::NewObject<TE::WaitForSeconds>(kOverlayPause);
        }
        // Nothing is drawn from this loop; the texts change meanwhile through ShowProgress, called
        // by the progress event.
        while (!GameAssetBundleManager::s_isReady)
            co_yield nullptr;
        if (TE::Object::op_Implicit(m_progressLabel) && m_progressLabel->m_entry != nullptr)
        {
            m_progressLabel->SetSuffix(rt::StringNew(kOverlayDoneText));
            CopyFirstText();
            co_yield rt::NewObject<TE::WaitForSeconds>(kOverlayPause);
        }
        if (TE::Object::op_Implicit(overlay))
            TE::Object::Destroy(overlay);
    }
    while (GameAssetBundleManager::s_isBusy)
        co_yield nullptr;
    // Detached at the end because Finish later destroys this sequence, and a handler left behind
    // would still point to it.
    rt::EventRemove(GameAssetBundleManager::OnDownloadProgress, ProgressHandler(this));
}

// Below 0.01 the amount counts as nothing downloaded yet, which gives the checking key.
// ProgressTextFor uses the same limit, so the key and the numbers change over together.
rt::String* StartupSequence::StateKeyFor(BundleProgressInfo* progress)
{
    return rt::StringNew(progress->m_number2 < 0.01 ? kStateChecking : kStateDownloading);
}

// The leading space parts the numbers from the label's text. With 3 of 12 bundles, m_number2 = 2
// and m_number1 = 8 the text is " 3/12 25%". Below the limit the percentage and its division are
// left out, giving " 3/12".
rt::String* StartupSequence::ProgressTextFor(BundleProgressInfo* progress)
{
    char text[96];
    if (progress->m_number2 < 0.01)
        std::snprintf(text, sizeof text, " %d/%d", progress->m_current, progress->m_total);
    else
        std::snprintf(text, sizeof text, " %d/%d %.0f%%", progress->m_current, progress->m_total,
                      progress->m_number2 / progress->m_number1 * 100.0);
    return rt::StringNew(text);
}

// Gives the remaining text meshes under the label the text of the first, which is the one written
// directly. Without a live first mesh it does nothing.
void StartupSequence::CopyFirstText()
{
    if (m_progressTexts == nullptr || static_cast<int32_t>(m_progressTexts->m_length) == 0 ||
        !TE::Object::op_Implicit((*m_progressTexts)[0]))
        return;
    TextMeshHelper::SetTextOnAll(m_progressTexts, (*m_progressTexts)[0]->get_text(), false);
}

void StartupSequence::ShowProgress(BundleProgressInfo* progress)
{
    rt::String* key = StateKeyFor(progress);
    const bool hasFirst = m_progressTexts != nullptr && static_cast<int32_t>(m_progressTexts->m_length) > 0 &&
                          TE::Object::op_Implicit((*m_progressTexts)[0]);
    // Compared by content, since StateKeyFor makes a new string each time. The key is rewritten
    // only on a change of state, while the numbers are refreshed on each report.
    if (!rt::StringEquals(key, m_stateText))
    {
        m_stateText = key;
        if (hasFirst)
            (*m_progressTexts)[0]->set_text(key);
        if (TE::Object::op_Implicit(m_progressLabel))
            m_progressLabel->SetText(nullptr);
    }
    // A key the language table lacks leaves no entry: the text after it is then not shown.
    if (TE::Object::op_Implicit(m_progressLabel) && m_progressLabel->m_entry != nullptr)
        m_progressLabel->SetSuffix(ProgressTextFor(progress));
    // Comes last so that the other meshes receive the text after both the key and the numbers have
    // been applied.
    if (hasFirst)
        CopyFirstText();
}

// Registers SplashEntry first, the element type of m_screens, with its prefab and duration public,
// and then the sequence itself.
void StartupSequence::RegisterClass(rt::Image* image)
{
    using S = StartupSequence;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<SplashEntry>(image, game::kGameNamespace, "SplashEntry",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(SplashEntry, m_prefab, P)
        .TORVO_RT_FIELD(SplashEntry, m_duration, P);
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "StartupSequence",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(S, s_serviceHostMode, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_screens, P)
        .TORVO_RT_FIELD(S, m_serviceHost, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_progressLabel, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_progressTexts, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_waitingForAnswer, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_stateText, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, RunMainSequence)
        .TORVO_RT_METHOD(S, OnServicesReady)
        .TORVO_RT_METHOD(S, OnServicesFailed)
        .TORVO_RT_METHOD(S, Answer)
        .TORVO_RT_METHOD(S, AnswerWithoutValue)
        .TORVO_RT_METHOD(S, ShowScreen)
        .TORVO_RT_METHOD(S, HideScreen, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, ShowProgress)
        .TORVO_RT_METHOD(S, Finish, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, MainSequence)
        .TORVO_RT_METHOD(S, ShowSplashes)
        .TORVO_RT_METHOD(S, ShowDownloadOverlay);
}
