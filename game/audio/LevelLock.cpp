/*
 * Shows either a locked or an unlocked object by comparing the player's level with a required one.
 * OnEnable first takes a configured level if there is one, then applies the lock and starts
 * listening for RankProgressEvent; each event repeats the comparison until OnDisable removes the
 * listener. Both routes go through ApplyLock, which makes the visible changes and invokes the
 * callback.
 */
#include "game/audio/LevelLock.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void LevelLock::Ctor()
{
    MonoBehaviour::Ctor();
    m_configKey = rt::StringEmpty();
    m_locked = true;
}

int32_t LevelLock::GetConfiguredLevel(rt::String* key)
{
    rt::String* section = rt::StringNew(kConfigSection);
    if (!GameConfiguration::HasValue(section, key))
        return -1;
    return GameConfiguration::GetValue<int32_t>(section, key);
}

int32_t LevelLock::PlayerLevel()
{
    return ExperienceSystem::IsInstantiated() ? ExperienceSystem::get_Instance()->get_Level() : 1;
}

// Does not compare with the previous state, so a set m_onLockChanged is invoked on every call,
// even when the lock stays as it was. m_locked is written first so that a listener reading
// get_IsLocked gets the new state.
void LevelLock::ApplyLock(bool locked)
{
    m_locked = locked;
    if (TE::Object::op_Implicit(m_lockedObject))
        m_lockedObject->SetActive(locked);
    if (TE::Object::op_Implicit(m_unlockedObject))
        m_unlockedObject->SetActive(!locked);
    // Texts are written only while locked; once unlocked they keep their last content. Empty array
    // slots and objects without a TextMesh are skipped.
    if (locked && m_requiredLevelTexts != nullptr)
    {
        rt::String* text = rt::StringNew(std::to_string(m_requiredLevel).c_str());
        for (int32_t i = 0; i < m_requiredLevelTexts->Length(); ++i)
            if (TE::GameObject* object = (*m_requiredLevelTexts)[i]; TE::Object::op_Implicit(object))
                if (auto* mesh = object->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
                    mesh->set_text(text);
    }
    if (PermissionAnswerCallback* changed = m_onLockChanged)
        changed->Invoke(!locked);
}

void LevelLock::OnEnable()
{
    // Zero is a valid override and opens the lock from level 1 up; a negative value, like the -1
    // for a missing key, keeps the current m_requiredLevel.
    if (const int32_t configured = GetConfiguredLevel(m_configKey); configured >= 0)
        m_requiredLevel = configured;
    // With a required level of 5, level 4 is locked and level 5 is open. Evaluated on enable
    // because rank events are not heard while disabled.
    ApplyLock(PlayerLevel() < m_requiredLevel);
    EventManager::AddListener<RankProgressEvent>(
        EventManager::Handler<RankProgressEvent, &LevelLock::OnExperienceChanged>(this));
}

void LevelLock::OnDisable()
{
    EventManager::RemoveListener<RankProgressEvent>(
        EventManager::Handler<RankProgressEvent, &LevelLock::OnExperienceChanged>(this));
}

void LevelLock::OnExperienceChanged(RankProgressEvent*)
{
    ApplyLock(PlayerLevel() < m_requiredLevel);
}

void LevelLock::RegisterClass(rt::Image* image)
{
    using L = LevelLock;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelLock", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_onLockChanged, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_lockedObject, Pub)
        .TORVO_RT_FIELD(L, m_unlockedObject, Pub)
        .TORVO_RT_FIELD(L, m_requiredLevelTexts, Pub)
        .TORVO_RT_FIELD(L, m_requiredLevel, Pub)
        .TORVO_RT_FIELD(L, m_configKey, Pub)
        .TORVO_RT_FIELD(L, m_locked, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, get_IsLocked)
        .TORVO_RT_METHOD(L, get_RequiredLevel)
        .TORVO_RT_METHOD(L, get_ConfigKey)
        .TORVO_RT_METHOD(L, GetConfiguredLevel, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(L, ApplyLock)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, OnExperienceChanged);
}
