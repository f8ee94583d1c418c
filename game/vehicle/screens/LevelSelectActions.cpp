// What the level-selection screen's buttons call: start a level (once per screen, after the first-play
// scene when the player has not seen it), wait for a level's bundle and then start it, play one of the
// episode's three scenes, go back, and the analytics and overlay actions. The session does the scene
// change itself.
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/RemoteIntTable.h"
#include "game/level/OverlayPresenter.h"
#include "game/render/level/LevelReference.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
void ActionsLog(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(("LevelSelectScreen: " + line).c_str()));
}

// Folds the engine's own object test into a plain null, so callers can write a simple `if` and a
// button pressed without a session starts nothing.
GameSession* ActionsSession()
{
    GameSession* session = GameSession::get_Instance();
    return TE::Object::op_Implicit(session) ? session : nullptr;
}

// A config counts only once its data is there, because the callers go straight on to read its
// options.
BuildConfig* ActionsConfig()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr ? config : nullptr;
}

// The level index a button carries as text; -1 (logged) for a text that is no number.
int32_t ActionsParseIndex(rt::String* text)
{
    // The callers rely on -1 failing their `i < 0` test, so a bad text and an index out of range
    // take the same way out.
    int32_t index = -1;
    if (text == nullptr || !RemoteIntTable::ParseInt(rt::StringToUtf8(text).c_str(), &index))
    {
        ActionsLog("a level button carries no level index");
        return -1;
    }
    return index;
}
} // namespace

// True means the scene has taken over the start and leads on to the level itself; the caller must
// then return without starting the level a second time.
bool LevelSelectScreen::PlayFirstSceneInstead(LevelReference* entry)
{
    if (m_firstPlayScene == nullptr || !m_firstPlayScene->m_enabled || m_firstPlayScene->m_seenKey == nullptr)
        return false;
    // The seen flag lives in the local progress under the scene's own key, so the detour is taken
    // on one press and later presses go straight to the level.
    if (GameProgress::GetBool(m_firstPlayScene->m_seenKey, false, GameProgress::kLocal, nullptr))
        return false;
    if (GameSession* session = ActionsSession())
        session->PlaySceneThenLevel(entry, m_firstPlayScene->m_sceneName);
    GameProgress::SetBool(m_firstPlayScene->m_seenKey, true, GameProgress::kLocal);
    return true;
}

void LevelSelectScreen::OnLevelPressed(rt::String* index)
{
    // Drops a second press while a start is under way. After a start the guard stays set; this
    // method clears it again only for an index outside the list.
    if (m_levelStarting)
        return;
    m_levelStarting = true;
    // The event is logged before the text is parsed, so it carries the raw text even when that
    // turns out to be no index.
    LogEvent(rt::StringNew(kLevelPressEvent), index);
    const int32_t i = ActionsParseIndex(index);
    if (i < 0 || i >= m_levels->get_Count())
    {
        // Nothing was started, so the guard is given back; left set, it would make every later
        // press on this screen do nothing.
        m_levelStarting = false;
        return;
    }
    ActionsLog("level " + std::to_string(i) + " pressed");
    if (PlayFirstSceneInstead(m_levels->get_Item(i)))
        return;
    if (GameSession* session = ActionsSession())
        session->StartLevel(i);
}

// Hands the session the level reference itself rather than its index, and neither reads nor sets
// the level-start guard.
void LevelSelectScreen::OnLevelEntryPressed(rt::String* index)
{
    LogEvent(rt::StringNew(kLevelPressEvent), index);
    const int32_t i = ActionsParseIndex(index);
    if (i < 0 || i >= m_levels->get_Count())
        return;
    ActionsLog("level entry " + std::to_string(i) + " pressed");
    if (PlayFirstSceneInstead(m_levels->get_Item(i)))
        return;
    if (GameSession* session = ActionsSession())
        session->StartLevelEntry(m_levels->get_Item(i));
}

rt::Iterator LevelSelectScreen::WaitAndStartLevel(rt::String* bundle, int32_t index)
{
    // The start holds the level-start guard and an input lock while the bundle loads; both are given
    // back when the screen is disabled or its scene goes away, so a bundle that never loads leaves
    // the screen usable again on its return.
    m_levelStarting = true;
    // Marks the guard and the input lock as held by this wait. ReleaseLevelStart acts only while
    // this is set, and the loop below reads it to learn that the start was given up.
    m_waitingForBundle = true;
    if (InputLockRegistry* input = InputLockRegistry::get_Instance(); TE::Object::op_Implicit(input))
    {
        // A fresh object serves as the identity of this lock. It is kept in the field because the
        // same object must be passed when the lock is unregistered.
        m_inputLock = rt::NewObject<rt::Object>();
        input->Register(m_inputLock);
    }
    // The test comes before the first yield, so a bundle that is already loaded starts its level
    // without waiting.
    while (!GameAssetBundleManager::IsBundleLoaded(bundle))
    {
        co_yield nullptr;
        if (!m_waitingForBundle)
            co_return; // released meanwhile: this start was given up
    }
    // Gives back the input lock, but clears the level-start guard too, which is why the guard is
    // set again right after. In the other order the guard would be clear while the level starts.
    ReleaseLevelStart();
    m_levelStarting = true;
    // The index is checked only now, against the level list as it stands after the wait.
    if (index < 0 || index >= m_levels->get_Count())
    {
        m_levelStarting = false;
        co_return;
    }
    if (PlayFirstSceneInstead(m_levels->get_Item(index)))
        co_return;
    if (GameSession* session = ActionsSession())
        session->StartLevel(index);
}

// Can be called more than once: without a wait in progress it returns at once. For the same reason
// it leaves alone a guard that an ordinary press has set.
void LevelSelectScreen::ReleaseLevelStart()
{
    if (!m_waitingForBundle)
        return;
    m_waitingForBundle = false;
    m_levelStarting = false;
    if (m_inputLock != nullptr)
    {
        // Without a registry to unregister from, the shared lock count is lowered directly, and
        // not below zero.
        if (InputLockRegistry* input = InputLockRegistry::get_Instance(); TE::Object::op_Implicit(input))
            input->Unregister(m_inputLock);
        else if (InputLockRegistry::s_lockCount > 0)
            InputLockRegistry::s_lockCount -= 1;
        m_inputLock = nullptr;
    }
}

// Covers a screen that goes away in the middle of a wait; its input lock would otherwise stay
// registered with nobody left to release it.
void LevelSelectScreen::OnDestroy()
{
    ReleaseLevelStart();
}

// Also marks the first-play scene as seen, so that the next level press is not diverted to it.
void LevelSelectScreen::PlayStartScene()
{
    if (GameSession* session = ActionsSession())
        session->PlayStartScene();
    if (m_firstPlayScene != nullptr && m_firstPlayScene->m_enabled && m_firstPlayScene->m_seenKey != nullptr)
        GameProgress::SetBool(m_firstPlayScene->m_seenKey, true, GameProgress::kLocal);
}

// Index and scene name are both checked before anything is stored, so a press that cannot play the
// scene does not mark it as seen.
void LevelSelectScreen::PlayStartSceneThenLevel(rt::String* index)
{
    const int32_t i = ActionsParseIndex(index);
    rt::String* scene = GetStartSceneName();
    if (i < 0 || i >= m_levels->get_Count() || scene == nullptr)
        return;
    // SceneSeen reads this same key, the scene name plus the suffix, and compares it with 1. Once
    // it is set, the next build of the buttons stops diverting the first level and shows the
    // scene's own button.
    GameProgress::SetInt(rt::StringConcat(scene, rt::StringNew(kSceneSeenSuffix)), 1, GameProgress::kLocal);
    if (GameSession* session = ActionsSession())
        session->PlaySceneThenLevel(m_levels->get_Item(i), scene);
}

// Follows the start scene's steps with the middle scene's name. That name is null without a middle
// scene button, and the press then does nothing.
void LevelSelectScreen::PlayMidSceneThenLevel(rt::String* index)
{
    const int32_t i = ActionsParseIndex(index);
    rt::String* scene = GetMidSceneName();
    if (i < 0 || i >= m_levels->get_Count() || scene == nullptr)
        return;
    GameProgress::SetInt(rt::StringConcat(scene, rt::StringNew(kSceneSeenSuffix)), 1, GameProgress::kLocal);
    if (GameSession* session = ActionsSession())
        session->PlaySceneThenLevel(m_levels->get_Item(i), scene);
}

void LevelSelectScreen::PlayMidScene(int32_t index)
{
    if (GameSession* session = ActionsSession())
        session->PlayMidScene(index);
}

void LevelSelectScreen::PlayEndScene()
{
    if (GameSession* session = ActionsSession())
        session->PlayEndScene();
}

void LevelSelectScreen::OpenOtherScene()
{
    if (GameSession* session = ActionsSession())
        session->OpenOtherScene(0);
}

void LevelSelectScreen::GoBack()
{
    if (GameSession* session = ActionsSession())
        session->LoadFixedScene(true);
}

// The session is required as well as the config, since the event's value is the session's mode
// identifier.
void LevelSelectScreen::LogModeEvent()
{
    BuildConfig* config = ActionsConfig();
    GameSession* session = ActionsSession();
    if (config == nullptr || !config->get_IsAnalyticsEnabled() || session == nullptr)
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(rt::StringNew(kEventValueKey), session->GetModeIdentifier());
    AnalyticsEvents::LogEvent(rt::StringNew(kModeEvent), parameters);
}

void LevelSelectScreen::LogEvent(rt::String* name, rt::String* value)
{
    BuildConfig* config = ActionsConfig();
    if (config == nullptr || !config->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    // A null value is sent as an empty text, so the parameter is present in every event logged
    // here.
    parameters->set_Item(rt::StringNew(kEventValueKey), value != nullptr ? value : rt::StringNew(""));
    AnalyticsEvents::LogEvent(name, parameters);
}

// The option is tested before paging input is blocked, so input is not left off for an overlay
// that never appears.
void LevelSelectScreen::ShowOverlay()
{
    BuildConfig* config = ActionsConfig();
    if (config == nullptr || !config->get_Option07())
        return;
    m_inputBlocked = true;
    ActionsLog("overlay shown, paging input off");
    OverlayPresenter::Show();
}

void LevelSelectScreen::ShowUnlockHint()
{
    LevelUnlocks::ShowUnlockNotice();
}
