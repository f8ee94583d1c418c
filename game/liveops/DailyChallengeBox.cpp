/*
 * Runs a box pickup from touch to reward. Collect starts two coroutines side by side, the fade to
 * a pause and the wait that ends in opening the box, and then calls the pickup's handlers. Closing
 * the opener screen leads to OnClosed, which fades time back. The opener is one shared instance,
 * also used by ShowRewardBox, so OnClosed takes its own handler off again.
 */
#include "game/liveops/DailyChallengeBox.h"

#include <algorithm>
#include <cstdio>

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/RewardHelpers.h"
#include "game/ui/screens/TopBar.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using namespace reward_helpers;

void DailyChallengeBox::Ctor()
{
    GameBehaviour::Ctor();
    m_fadeSpeed = 3.0f;
}

void DailyChallengeBox::Start()
{
    // An opener that is already set is left as it is; one fetched here is hidden until BoxReveal
    // shows it.
    if (!Alive(m_opener))
    {
        m_opener = RewardBoxOpener::get_Instance();
        if (Alive(m_opener))
            m_opener->get_gameObject()->SetActive(false);
    }
}

void DailyChallengeBox::Init(int32_t slot, bool revealedByAd)
{
    m_slotIndex = slot;
    m_revealedByAd = revealedByAd;
}

void DailyChallengeBox::add_Collected(GameAction* handler) { m_collected = rt::Combine(m_collected, handler); }

RewardBoxOpener* DailyChallengeBox::ShowRewardBox(int32_t type, int32_t count, TE::Transform* target,
                                                  GameAction* onClosed, RewardBoxSource source)
{
    // Only a living session in mode 0 blocks the box; without a session it still opens.
    if (GameSession* session = Singleton<GameSession>::get_Instance(); Alive(session) && session->get_Mode() == 0)
        return nullptr;
    RewardBoxOpener* opener = RewardBoxOpener::get_Instance();
    if (!Alive(opener))
        return nullptr;
    if (!Alive(target))
        return opener;
    const TE::Vector3 p = target->get_position();
    opener->get_transform()->set_position(TE::Vector3{p.x, p.y, p.z + 2.5f});
    opener->get_gameObject()->SetActive(true);
    // The handler is in place before Open runs and is not removed here, so one meant for a single
    // box has to remove itself, as OnClosed does.
    if (onClosed != nullptr)
        opener->add_OnClosed(onClosed);
    opener->Open(type, count, source, false, 0);
    return opener;
}

void DailyChallengeBox::Collect()
{
    if (m_isCollected)
        return;
    // This test comes before the flag is set, so a pickup refused in state 8 can still be
    // collected later.
    if (auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController()); Alive(level) && level->get_GameState() == 8)
        return;
    m_isCollected = true;
    // The fade runs on the shared runner because BoxReveal destroys this pickup's own object at
    // its end.
    CoroutineRunner::get_Instance()->StartCoroutine(PauseFade(true));
    // The provider is asked before the m_collected handlers run, so its count cannot reflect what
    // they change; without a provider it is 0.
    const int32_t burst = m_burstCountProvider != nullptr ? m_burstCountProvider->Invoke() : 0;
    StartCoroutine(BoxReveal(burst));
    if (m_collected != nullptr)
        m_collected->Invoke();
}

void DailyChallengeBox::OnClosed()
{
    if (game::ObjectRegistry::HasInstance())
        game::ObjectRegistry::get_Instance()->ActivateEntry(2, false, true);
    CoroutineRunner::get_Instance()->StartCoroutine(PauseFade(false));
    // Removal with a newly made delegate relies on delegates being equal when target and method
    // are.
    if (Alive(m_opener))
        m_opener->remove_OnClosed(rt::NewDelegate<GameAction, &DailyChallengeBox::OnClosed>(this));
}

rt::Iterator DailyChallengeBox::PauseFade(bool pause)
{
    const float from = pause ? 1.0f : 0.0f;
    const float to = pause ? 0.0f : 1.0f;
    for (float t = 0.0f; t < 1.0f;)
    {
        // Written before t advances, so the loop stops short of the end value and SetPaused
        // completes the change.
        TE::Time::set_timeScale(from + (to - from) * std::clamp(t, 0.0f, 1.0f));
        t += GameTime::get_TimeScaleSetting() * m_fadeSpeed;
        co_yield nullptr;
    }
    GameTime::SetPaused(pause);
}

rt::Iterator DailyChallengeBox::BoxReveal(int32_t burstCount)
{
    if (Alive(m_opener))
        m_opener->EnterLevelState();
    // Lasts as many frames as PauseFade: with a setting of 0.1 and speed 3, t passes 0.3, 0.6,
    // 0.9, 1.2 while the countdown falls from 0.333 to below 0, four frames each.
    for (float countdown = 1.0f / m_fadeSpeed; countdown > 0.0f; countdown -= GameTime::get_TimeScaleSetting())
        co_yield nullptr;
    if (Alive(m_opener))
    {
        if (TE::Camera* camera = GameBehaviour::get_MainCamera(); Alive(camera))
        {
            const TE::Vector3 p = camera->get_transform()->get_position();
            // The offset is along world z, whatever way the camera faces.
            m_opener->get_transform()->set_position(TE::Vector3{p.x, p.y, p.z + 5.0f});
        }
        m_opener->get_gameObject()->SetActive(true);
        m_opener->add_OnClosed(rt::NewDelegate<GameAction, &DailyChallengeBox::OnClosed>(this));
        char name[48];
        std::snprintf(name, sizeof name, kSourceNameFormat, m_slotIndex);
        RewardBoxSource source{rt::StringNew(name), RT_STR(kSourceDetail), m_revealedByAd ? 0 : 1};
        m_opener->Open(m_boxType, 1, source, false, burstCount);
    }
    if (game::ObjectRegistry::HasInstance())
        game::ObjectRegistry::get_Instance()->ActivateEntry(2, true, false);
    TE::Object::Destroy(get_gameObject());
}

void DailyChallengeBox::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<BurstCountProvider>(image, game::kGameNamespace, "BurstCountProvider");
    using D = DailyChallengeBox;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DailyChallengeBox", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_boxType, Pub)
        .TORVO_RT_FIELD(D, m_opener, Priv)
        .TORVO_RT_FIELD(D, m_slotIndex, Priv)
        .TORVO_RT_FIELD(D, m_revealedByAd, Priv)
        .TORVO_RT_FIELD(D, m_fadeSpeed, Priv)
        .TORVO_RT_FIELD(D, m_collected, Priv)
        .TORVO_RT_FIELD(D, m_burstCountProvider, Priv)
        .TORVO_RT_FIELD(D, m_isCollected, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, Init)
        .TORVO_RT_METHOD(D, add_Collected)
        .TORVO_RT_METHOD(D, set_BurstCountProvider)
        .TORVO_RT_METHOD(D, Collect)
        .TORVO_RT_METHOD(D, OnClosed)
        .TORVO_RT_METHOD(D, ShowRewardBox, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
