/*
 * Carries a dessert from its pickup in a level to the number on the HUD. A trigger contact on the
 * vehicle's collector calls Collect on the dessert, whose body hides it, plays its effect and
 * sound and sends DessertCollectedEvent last. The counter listens for that event but only raises
 * two flags; its LateUpdate then reads the number from the level manager, so the event itself
 * carries no count. The listener is added in Start and removed in OnDestroy.
 */
#include "game/liveops/Dessert.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace dessert
{
// The engine's own conversion decides whether an object can be used, not a plain pointer test;
// callers may pass null.
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Turns a child that is not alive into a null pointer, so callers can test the result with a plain
// if.
TE::Transform* Child(TE::Transform* parent, const char* name)
{
    TE::Transform* child = parent->Find(rt::StringNew(name));
    return Alive(child) ? child : nullptr;
}
} // namespace dessert

using namespace dessert;

void Dessert::Awake()
{
    // A dessert that already has a child keeps it as its model, so a second one is not put on top.
    TE::Transform* t = get_transform();
    if (!Alive(m_model) || t->get_childCount() > 0)
        return;
    TE::Transform* mt = m_model->get_transform();
    // The model's local offset is added along the world axes, without turning it by the dessert's
    // rotation: a dessert at (10, 2, 0) with an offset of (0, 0.5, 0) puts the model at (10, 2.5,
    // 0).
    const TE::Vector3 p = TE::Vector3::op_Addition(t->get_position(), mt->get_localPosition());
    const TE::Quaternion r = TE::Quaternion::Multiply(mt->get_localRotation(), t->get_rotation());
    auto* model = rt::As<TE::GameObject>(TE::Object::Instantiate(m_model, p, r));
    if (Alive(model))
        model->get_transform()->SetParent(t);
}

// m_hidden lets a dessert be collected once: a further contact returns at the top, with no second
// sound or event.
void Dessert::CollectBody()
{
    // The collectible's collection, with the dessert's own sound; then the dessert's event.
    if (m_hidden)
        return;
    TE::Transform* t = get_transform();
    if (Alive(m_collectEffect))
        TE::Object::Instantiate(m_collectEffect, t->get_position(), t->get_rotation());
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // Game data, audio manager and clip must all be there for the sound; when one is missing the
    // collection goes on silently.
    if (data != nullptr && Alive(audio) && Alive(data->m_dessertCollectSound))
        audio->SpawnAudioSourceAt(data->m_dessertCollectSound, t->get_position());
    // Set before the events go out, so code that reacts to them by calling Collect again finds the
    // dessert already taken.
    m_hidden = true;
    SetHidden(true);
    EventManager::Send<CollectibleCollectedEvent>(CollectibleCollectedEvent{});
    OnCollected();
    // Sent after OnCollected has returned, and with the dessert itself, so that a listener can
    // tell which kind it was.
    EventManager::Send<DessertCollectedEvent>(DessertCollectedEvent{this});
}

rt::String* Dessert::get_Text()
{
    return rt::StringNew("");
}

void Dessert::RegisterClass(rt::Image* image)
{
    using D = Dessert;
    // CollectBody and BuildKeyBody are registered as the virtual methods Collect and BuildKey; a
    // lookup by name must use those names, not the C++ ones.
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, CollectibleItem>(image, game::kGameNamespace, "Dessert",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_model, Pub)
        .TORVO_RT_FIELD(D, m_icon, Pub)
        .TORVO_RT_FIELD(D, m_dessertName, Pub)
        .TORVO_RT_FIELD(D, m_spot, Pub)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .method<&D::CollectBody>("Collect", V)
        .method<&D::BuildKeyBody>("BuildKey", V)
        .TORVO_RT_METHOD(D, get_Text)
        .TORVO_RT_METHOD(D, get_DessertName)
        .TORVO_RT_METHOD(D, get_Spot)
        .TORVO_RT_METHOD(D, set_Spot);
}

// --- the vehicle's dessert collector ---

void DessertCollector::Awake()
{
    m_collider = GetComponent<TE::Collider>();
    // Without a running session the collider stays as the prefab set it; only a session in mode 4
    // switches it off.
    GameSession* session = GameSession::IsInstantiated() ? GameSession::s_instance : nullptr;
    if (session != nullptr && session->get_IsMode4() && TE::Object::op_Implicit(m_collider))
        m_collider->set_enabled(false);
}

void DessertCollector::OnTriggerEnter(TE::Collider* other)
{
    if (!TE::Object::op_Implicit(other))
        return;
    // The component is looked up on the touched collider's own object, so a dessert's collider
    // must sit beside its Dessert component. Anything else the vehicle touches is ignored.
    if (Dessert* dessert = other->get_gameObject()->GetComponent<Dessert>(); TE::Object::op_Implicit(dessert))
        dessert->Collect();
}

void DessertCollector::RegisterClass(rt::Image* image)
{
    using D = DessertCollector;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DessertCollector",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_collider, rt::FieldAttr::Private)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnTriggerEnter);
}

// --- the HUD's dessert counter ---

void DessertCounter::Ctor()
{
    GameBehaviour::Ctor();
    // Makes the first LateUpdate write the number, without waiting for a dessert to be collected.
    m_refreshText = true;
}

void DessertCounter::Start()
{
    // Both texts are optional: a missing child leaves its field unset and LateUpdate passes over
    // it.
    TE::Transform* t = get_transform();
    if (TE::Transform* text = Child(t, kTextChild))
        m_text = text->get_gameObject()->GetComponent<TE::TextMesh>();
    if (TE::Transform* shadow = Child(t, kShadowChild))
        m_textShadow = shadow->get_gameObject()->GetComponent<TE::TextMesh>();
    EventManager::AddListener<DessertCollectedEvent>(
        EventManager::Handler<DessertCollectedEvent, &DessertCounter::OnDessertCollected>(this));
}

void DessertCounter::OnDestroy()
{
    // Names the same method and instance as the registration in Start; the two must be changed
    // together.
    EventManager::RemoveListener<DessertCollectedEvent>(
        EventManager::Handler<DessertCollectedEvent, &DessertCounter::OnDessertCollected>(this));
}

bool DessertCounter::LevelHoldsDesserts(TE::MonoBehaviour* controller)
{
    auto* level = rt::As<LevelManager>(controller);
    if (!Alive(level))
        return false;
    auto* placed = level->get_SavedPositions();
    // The collected count keeps the answer true after the last standing dessert is taken: no saved
    // positions and 1 collected still gives true.
    return (placed != nullptr && placed->get_Count() > 0) || level->m_dessertsCollected > 0;
}

// This only switches the counter off. Something else has to activate the object again, which runs
// the test anew. While no level is available the counter is left as it is.
void DessertCounter::OnEnable()
{
    TE::MonoBehaviour* level = get_LevelController();
    if (!Alive(level))
        return;
    const bool shown = LevelHoldsDesserts(level) && GameProgress::HasDesserts();
    if (!shown)
        get_gameObject()->SetActive(false);
}

// Only flags are set here, so three desserts collected in one frame cause one rewrite and one
// animation.
void DessertCounter::OnDessertCollected(DessertCollectedEvent)
{
    m_refreshText = true;
    m_playEffect = true;
}

void DessertCounter::LateUpdate()
{
    if (m_refreshText)
    {
        auto* level = rt::As<LevelManager>(get_LevelController());
        // Returns with both flags still set, so the text and the effect are tried again next frame
        // until the level is there.
        if (!Alive(level))
            return;
        m_refreshText = false;
        rt::String* count = rt::StringNew(std::to_string(level->m_dessertsCollected).c_str());
        if (Alive(m_text))
            m_text->set_text(count);
        if (Alive(m_textShadow))
            m_textShadow->set_text(count);
    }
    // Bump and sparkles are independent of each other; a HUD that lacks one child still plays the
    // other.
    if (m_playEffect)
    {
        m_playEffect = false;
        TE::Transform* t = get_transform();
        if (TE::Transform* bump = Child(t, kBumpChild))
            if (auto* animation = bump->get_gameObject()->GetComponent<TE::Animation>(); Alive(animation))
                animation->Play();
        if (TE::Transform* sparkles = Child(t, kParticlesChild))
            if (auto* particles = sparkles->get_gameObject()->GetComponent<TE::ParticleSystem>();
                Alive(particles))
                particles->Play();
    }
}

void DessertCounter::RegisterClass(rt::Image* image)
{
    using C = DessertCounter;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "DessertCounter",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_text, P)
        .TORVO_RT_FIELD(C, m_textShadow, P)
        .TORVO_RT_FIELD(C, m_refreshText, P)
        .TORVO_RT_FIELD(C, m_playEffect, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnEnable)
        .TORVO_RT_METHOD(C, LateUpdate)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, OnDessertCollected);
}
