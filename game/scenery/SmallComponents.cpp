/*
 * Answers notification codes with an effect, a sound and a panel refresh, closes a panel on
 * request, and makes menu buttons from prefabs at run time. The effect component listens between
 * Start and OnDestroy, which add and remove the same event handler; codes reach it through
 * OnCodeEvent. The button spawner works without an instance: SpawnDefaults decides which buttons
 * are offered and Spawn builds each one. The three classes share no state.
 */
#include "game/scenery/SmallComponents.h"

#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameSoundTable.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelPanels.h"
#include "game/level/MethodReference.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void NotificationEffect::Ctor()
{
    GameBehaviour::Ctor();
    m_counterPanel = nullptr;
    m_codes = nullptr;
    m_effectPrefab = nullptr;
    m_effect = nullptr;
}

void NotificationEffect::Start()
{
    // The copy gets no parent here, so it does not follow this object; OnNotification moves it for
    // each listed code. Stopping it keeps a prefab that starts by itself from playing before then.
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(m_effectPrefab));
    m_effect = TE::Deref(copy)->GetComponent<TE::ParticleSystem>();
    TE::Deref(m_effect)->Stop();
    EventManager::AddListener<ObjectCodeEvent>(
        EventManager::Handler<ObjectCodeEvent, &NotificationEffect::OnCodeEvent>(this));
}

void NotificationEffect::OnDestroy()
{
    // The handler is built from the same method and object as in Start so that it matches the one
    // added. Without the removal, the bus would keep a handler to a destroyed component.
    EventManager::RemoveListener<ObjectCodeEvent>(
        EventManager::Handler<ObjectCodeEvent, &NotificationEffect::OnCodeEvent>(this));
}

void NotificationEffect::OnNotification(int32_t code)
{
    bool listed = false;
    // Stops at the first match, so a code listed twice plays once. A null array lists nothing.
    for (int32_t i = 0; !listed && m_codes != nullptr && i < m_codes->Length(); ++i)
        listed = (*m_codes)[i] == code;
    if (!listed)
        return;
    TE::Deref(m_effect)->get_transform()->set_position(get_transform()->get_position());
    m_effect->Play();
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // Game data, sound table, audio manager and sound are each optional: if one is absent the
    // sound is left out, while the effect and the panel refresh still happen.
    GameSoundTable* sounds = data != nullptr ? data->get_SoundTable() : nullptr;
    if (sounds != nullptr && TE::Object::op_Implicit(audio))
        if (TE::AudioSource* sound = sounds->get_NotificationSound(); TE::Object::op_Implicit(sound))
            audio->SpawnOneShot(sound->get_gameObject());
    if (TE::Object::op_Implicit(m_counterPanel))
        m_counterPanel->Refresh();
}

void NotificationEffect::RegisterClass(rt::Image* image)
{
    using N = NotificationEffect;
    rt::ClassBuilder<N, GameBehaviour>(image, game::kGameNamespace, "NotificationEffect",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(N, m_counterPanel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(N, m_codes, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(N, m_effectPrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(N, m_effect, rt::FieldAttr::Private)
        .constructor<&N::Ctor>()
        .TORVO_RT_METHOD(N, Start)
        .TORVO_RT_METHOD(N, OnDestroy)
        .TORVO_RT_METHOD(N, OnNotification)
        .TORVO_RT_METHOD(N, OnCodeEvent);
}

// The constructor leaves m_panel null, so it must be set before the button is used; otherwise the
// dereference raises NullReferenceException.
void PanelCloseButton::Activate()
{
    TE::Deref(m_panel)->Close();
}

void PanelCloseButton::RegisterClass(rt::Image* image)
{
    using B = PanelCloseButton;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PanelCloseButton",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_panel, rt::FieldAttr::Public)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Activate);
}

void PrefabButtonSpawner::Ctor()
{
    MonoBehaviour::Ctor();
    m_spawned = rt::NewObject<rt::List<TE::GameObject*>>();
    m_byName = rt::NewObject<rt::Dictionary<rt::String*, TE::GameObject*>>();
}

TE::GameObject* PrefabButtonSpawner::Spawn(rt::String* name, rt::String* methodName)
{
    // The name RecordingButton gives UI/MenuButtons/RecordingButton; a null name leaves the bare
    // prefix.
    const std::string path = std::string(kResourcePrefix) + (name != nullptr ? rt::StringToUtf8(name) : "");
    auto* prefab = rt::Cast<TE::GameObject>(TE::Resources::Load(rt::StringNew(path.c_str())));
    TE::GameObject* anchor = TE::GameObject::Find(rt::StringNew(kAnchorName));
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    TE::Transform* anchorTransform = TE::Deref(anchor)->get_transform();
    TE::Transform* t = TE::Deref(copy)->get_transform();
    t->set_parent(anchorTransform);
    copy->set_name(name);
    // Set in world space after parenting: an anchor at (2, 1, 3) puts the copy at (2, 1, 3.5),
    // whatever the anchor's rotation.
    t->set_position(anchorTransform->get_position() + TE::Vector3{0.0f, 0.0f, 0.5f});
    if (methodName != nullptr && rt::StringLength(methodName) > 0)
    {
        PressButton* button = copy->GetComponent<PressButton>();
        auto* action = rt::NewObject<MethodReference>();
        action->Ctor();
        // The target is looked up now, not at the press, so the actions object must exist when the
        // button is spawned. The PressButton component is required only in this branch.
        action->SetTarget(TE::GameObject::Find(rt::StringNew(kActionsObjectName)));
        action->SetComponentName(rt::StringNew(kActionsComponentName));
        action->m_methodName = methodName;
        TE::Deref(button)->m_action = action;
    }
    return copy;
}

TE::GameObject* PrefabButtonSpawner::SpawnDefaults()
{
    const bool editor = TE::Application::get_isEditor();
    if (editor || BuildConfig::IsDefaultPlatformVariant())
    {
        TE::GameObject* hidden = Spawn(rt::StringNew(kDebugButtonName), rt::StringNew(kDebugMethodName));
        if (TE::Object::op_Implicit(hidden))
        {
            // The object itself stays active; with its renderer and collider off it is neither
            // drawn by the one nor hit through the other.
            if (auto* renderer = hidden->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
                renderer->set_enabled(false);
            if (auto* collider = hidden->GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
                collider->set_enabled(false);
        }
    }
    // In the editor the support check is skipped and both buttons are made. A null result speaks
    // only for the recording button, as the debug button may already have been spawned above.
    if (!editor && !ReplayRecording::get_IsSupported())
        return nullptr;
    return Spawn(rt::StringNew(kRecordingButtonName), rt::StringEmpty());
}

void PrefabButtonSpawner::RegisterClass(rt::Image* image)
{
    using B = PrefabButtonSpawner;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PrefabButtonSpawner",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_spawned, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_byName, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Spawn, S)
        .TORVO_RT_METHOD(B, SpawnDefaults, S);
}
