/*
 * Runs four independent scene components from their engine callbacks; they share no state with
 * each other. Two depend on ShopManager, one handing it a callback for the panel's closing and one
 * listening for granted products while enabled. The other two keep a stored show count in
 * GameProgress and compute a position each frame from a base point and a running time.
 */
#include "game/ui/shop/ShopWidgets.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/BuildConfig.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/SceneLoader.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ShopOpener::Start()
{
    if (SceneLoader::get_IsLoading())
        return;
    if (BuildConfig* config = BuildConfig::get_Instance();
        !TE::Object::RtIsNull(config) && config->IsText3Matching())
        return;
    // Hidden before the panel is asked for, so that OnShopClosed is the later step whenever it is
    // called.
    if (TE::Object::op_Implicit(m_hiddenObject))
        m_hiddenObject->SetActive(false);
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->ForwardToPanel(rt::NewDelegate<GameAction, &ShopOpener::OnShopClosed>(this), nullptr);
}

void ShopOpener::OnShopClosed()
{
    // Tested again because the object may have been destroyed while the shop was open.
    if (TE::Object::op_Implicit(m_hiddenObject))
        m_hiddenObject->SetActive(true);
}

void OwnedProductRenderer::OnEnable()
{
    // Catches up on products granted while the component was disabled, when it had no handler on
    // the event.
    Refresh();
    ShopManager::add_ProductGranted(rt::NewDelegate<ShopKindEvent, &OwnedProductRenderer::OnGranted>(this));
}

void OwnedProductRenderer::OnDisable()
{
    ShopManager::remove_ProductGranted(
        rt::NewDelegate<ShopKindEvent, &OwnedProductRenderer::OnGranted>(this));
}

void OwnedProductRenderer::Refresh()
{
    // Before a shop exists the renderer keeps the state it has. Only the renderer is switched, not
    // the object, so the component stays enabled and goes on hearing of grants.
    if (!ShopManager::IsInstantiated())
        return;
    if (auto* renderer = get_gameObject()->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->set_enabled(ShopManager::IsOwned(m_productId));
}

void ShowLimit::Start()
{
    // Components with the same id share one counter, and those with no id share the bare prefix as
    // their key.
    rt::String* key = rt::StringNew(
        (std::string(kKeyPrefix) + (m_counterId != nullptr ? rt::StringToUtf8(m_counterId) : "")).c_str());
    const int32_t shown = GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr);
    // With a limit of 1, the first start reads 0, stores 1 and stays; the next reads 1 and removes
    // the object. A limit of 0 removes it at once.
    if (shown < m_maxShows)
        GameProgress::SetInt(key, shown + 1, GameProgress::kLocal);
    else
        TE::Object::Destroy(get_gameObject());
}

void FloatingMotion::Start()
{
    m_transform = get_transform();
    // Zero stands for "not taken yet"; Update reads the real position on its first run, before any
    // offset has been added.
    m_basePosition = TE::Vector3{0.0f, 0.0f, 0.0f};
    m_time = 0.0f;
}

void FloatingMotion::Update()
{
    const TE::Vector3 d = m_basePosition;
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f)
        m_basePosition = m_transform->get_position();
    // The offset is added to the base and not to the current position, so offsets do not pile up.
    // The amplitude gives direction and reach, the speed is in radians per second. At time 0 with
    // speed 1 the sine of -5 is about 0.96, so the motion starts near its far end.
    m_transform->set_position(m_basePosition + m_amplitude * std::sin((m_time - 5.0f) * m_speed));
    m_time += TE::Time::get_deltaTime();
}

// Needs a parameter called image where it is used, and registers the class under its own type
// name; the field and method calls chain onto the builder it yields.
#define WIDGET(T)                                                                                            \
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, #T,                                  \
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
void ShopOpener::RegisterClass(rt::Image* image)
{
    WIDGET(ShopOpener)
        .TORVO_RT_FIELD(ShopOpener, m_hiddenObject, rt::FieldAttr::Public)
        .constructor<&ShopOpener::Ctor>()
        .TORVO_RT_METHOD(ShopOpener, Start)
        .TORVO_RT_METHOD(ShopOpener, OnShopClosed);
}
void OwnedProductRenderer::RegisterClass(rt::Image* image)
{
    WIDGET(OwnedProductRenderer)
        .TORVO_RT_FIELD(OwnedProductRenderer, m_productId, rt::FieldAttr::Public)
        .constructor<&OwnedProductRenderer::Ctor>()
        .TORVO_RT_METHOD(OwnedProductRenderer, OnEnable)
        .TORVO_RT_METHOD(OwnedProductRenderer, OnDisable)
        .TORVO_RT_METHOD(OwnedProductRenderer, Refresh);
}
void ShowLimit::RegisterClass(rt::Image* image)
{
    WIDGET(ShowLimit)
        .TORVO_RT_FIELD(ShowLimit, m_counterId, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ShowLimit, m_maxShows, rt::FieldAttr::Public)
        .constructor<&ShowLimit::Ctor>()
        .TORVO_RT_METHOD(ShowLimit, Start);
}
void FloatingMotion::RegisterClass(rt::Image* image)
{
    WIDGET(FloatingMotion)
        .TORVO_RT_FIELD(FloatingMotion, m_amplitude, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(FloatingMotion, m_speed, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(FloatingMotion, m_basePosition, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(FloatingMotion, m_time, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(FloatingMotion, m_transform,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&FloatingMotion::Ctor>()
        .TORVO_RT_METHOD(FloatingMotion, Start)
        .TORVO_RT_METHOD(FloatingMotion, Update);
}
#undef WIDGET

namespace game
{
void RegisterShopWidgetClasses(rt::Image* image)
{
    ShopOpener::RegisterClass(image);
    OwnedProductRenderer::RegisterClass(image);
    ShowLimit::RegisterClass(image);
    FloatingMotion::RegisterClass(image);
}
} // namespace game
