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

void LevelLock::ApplyLock(bool locked)
{
    m_locked = locked;
    if (TE::Object::op_Implicit(m_lockedObject))
        m_lockedObject->SetActive(locked);
    if (TE::Object::op_Implicit(m_unlockedObject))
        m_unlockedObject->SetActive(!locked);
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
    if (const int32_t configured = GetConfiguredLevel(m_configKey); configured >= 0)
        m_requiredLevel = configured;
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
        .field("m_onLockChanged", &L::m_onLockChanged, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .field("m_lockedObject", &L::m_lockedObject, Pub)
        .field("m_unlockedObject", &L::m_unlockedObject, Pub)
        .field("m_requiredLevelTexts", &L::m_requiredLevelTexts, Pub)
        .field("m_requiredLevel", &L::m_requiredLevel, Pub)
        .field("m_configKey", &L::m_configKey, Pub)
        .field("m_locked", &L::m_locked, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .method<&L::get_IsLocked>("get_IsLocked")
        .method<&L::get_RequiredLevel>("get_RequiredLevel")
        .method<&L::get_ConfigKey>("get_ConfigKey")
        .method<&L::GetConfiguredLevel>("GetConfiguredLevel", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&L::ApplyLock>("ApplyLock")
        .method<&L::OnEnable>("OnEnable")
        .method<&L::OnDisable>("OnDisable")
        .method<&L::OnExperienceChanged>("OnExperienceChanged");
}
