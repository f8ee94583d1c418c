/*
 * Draws attention to a new item once by dimming the picture around it or placing a figure on it,
 * and remembers that this was done. NewItemMarker::Start works out the item's key and reads its
 * stored counter; if that is 0, a coroutine waits for the shared HighlightHost, has it highlight
 * the item and then stores the counter. The host times the highlight in Update and draws the
 * dimming in OnRenderImage. The host's Awake must run before a marker's Start, since that is where
 * the shared reference is set.
 */
#include "game/ui/NewItemMarker.h"

#include <algorithm>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace new_item_marker
{
// The engine's own object test under a short name, used wherever a stored reference may have gone
// since.
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace new_item_marker

void HighlightHost::Ctor()
{
    GameBehaviour::Ctor();
    m_showSeconds = 1.0f;
    m_dimColour = TE::Color{0.0f, 0.0f, 0.0f, 0.6f};
    // Half the window's height as a share of the view: 0.15 leaves a window 0.3 of the view high.
    m_windowSize = 0.15f;
}

void HighlightHost::Awake()
{
    // The host that wakes last becomes the shared one.
    s_shared = this;
    if (new_item_marker::Alive(m_highlightFigure))
        m_highlightFigure->SetActive(false);
}

void HighlightHost::OnDestroy()
{
    // A newer host may have taken the place already; its reference must survive the destruction of
    // this one.
    if (s_shared == this)
        s_shared = nullptr;
    // The effect's material is never saved, so nothing unloads it but its maker.
    if (new_item_marker::Alive(m_dimMaterial))
        TE::Object::DestroyImmediate(m_dimMaterial);
    m_dimMaterial = nullptr;
}

// Starts a highlight, or moves a running one to the new target and restarts its time. The target
// and the count are recorded even if nothing can be shown. Showing needs a camera on this object,
// for the dimming, or a figure.
void HighlightHost::Highlight(TE::Transform* target)
{
    m_lastTarget = target;
    ++m_highlightCount;
    const bool drawsEffect = new_item_marker::Alive(GetComponent<TE::Camera>());
    const bool hasFigure = new_item_marker::Alive(m_highlightFigure);
    if ((!drawsEffect && !hasFigure) || !new_item_marker::Alive(target))
        return;
    m_busy = true;
    m_shownFor = 0.0f;
    if (hasFigure)
        m_highlightFigure->SetActive(true);
    // Run at once so that the figure does not appear at its previous place first. This call
    // already counts the current frame's time.
    Update();
}

void HighlightHost::Update()
{
    if (!m_busy)
        return;
    const bool hasFigure = new_item_marker::Alive(m_highlightFigure);
    // Tested before time is added: with 1 second to show and frames of 0.25, the call that finds
    // 1.0 reached ends the highlight. A target that has gone ends it early.
    if (m_shownFor >= m_showSeconds || !new_item_marker::Alive(m_lastTarget))
    {
        if (hasFigure)
            m_highlightFigure->SetActive(false);
        m_busy = false;
        return;
    }
    const TE::Vector3 at = m_lastTarget->get_position();
    // Set on each update, so the figure follows a moving target.
    if (hasFigure)
        m_highlightFigure->get_transform()->set_position(TE::Vector3{at.x, at.y, at.z - kFrontOffset});
    // Unscaled time lets the highlight run out even when the game's time scale is 0.
    m_shownFor += TE::Time::get_unscaledDeltaTime();
}

// Makes the material on first use and keeps it. A shader that is not found is not remembered, so
// the lookup is repeated at the next call, and until it succeeds there is no dimming.
bool HighlightHost::EffectMaterial()
{
    if (new_item_marker::Alive(m_dimMaterial))
        return true;
    TE::Shader* shader = TE::Shader::Find(rt::StringNew(kEffectShader));
    if (!new_item_marker::Alive(shader))
        return false;
    m_dimMaterial = rt::NewObject<TE::Material>(shader);
    m_dimMaterial->set_hideFlags(TE::HideFlags::DontSave);
    return true;
}

// Computes the undimmed window in viewport coordinates, 0 to 1 on both axes. The window may be
// used only when the result is true, since the early returns leave it unwritten.
bool HighlightHost::WindowOf(TE::Transform* target, TE::Rect* window)
{
    auto* camera = GetComponent<TE::Camera>();
    if (!new_item_marker::Alive(camera) || !new_item_marker::Alive(target))
        return false;
    const TE::Vector3 at = camera->WorldToViewportPoint(target->get_position());
    // A point behind the camera would still project to a place on the screen.
    if (at.z <= 0.0f)
        return false;
    const float aspect = camera->get_aspect();
    const float halfHeight = m_windowSize;
    // Dividing by the aspect makes the window square on screen. With aspect 2 and size 0.15 the
    // half width is 0.075, so a target in the centre gets x 0.425 to 0.575 and y 0.35 to 0.65.
    const float halfWidth = aspect > 0.0f ? m_windowSize / aspect : m_windowSize;
    const float left = std::clamp(at.x - halfWidth, 0.0f, 1.0f);
    const float right = std::clamp(at.x + halfWidth, 0.0f, 1.0f);
    const float bottom = std::clamp(at.y - halfHeight, 0.0f, 1.0f);
    const float top = std::clamp(at.y + halfHeight, 0.0f, 1.0f);
    *window = TE::Rect{left, bottom, right - left, top - bottom};
    // A target far outside the view has both edges clamped to the same value. At x = 1.2 with half
    // width 0.075, both become 1, and no dimming is drawn.
    return right > left && top > bottom;
}

namespace new_item_marker
{
void Quad(float x0, float y0, float x1, float y1)
{
    // A window touching the edge of the view leaves a band without area, which is skipped.
    if (x1 <= x0 || y1 <= y0)
        return;
    TE::GL::Vertex3(x0, y0, 0.0f);
    TE::GL::Vertex3(x0, y1, 0.0f);
    TE::GL::Vertex3(x1, y1, 0.0f);
    TE::GL::Vertex3(x1, y0, 0.0f);
}
} // namespace new_item_marker

void HighlightHost::OnRenderImage(TE::RenderTexture* source, TE::RenderTexture* destination)
{
    // The copy comes first and is unconditional, because the destination needs the picture even
    // when no highlight is drawn.
    TE::Graphics::Blit(source, destination);
    TE::Rect window{};
    if (!m_busy || !WindowOf(m_lastTarget, &window) || !EffectMaterial())
        return;
    // The dimming: four bands round the window over the copied picture.
    m_dimMaterial->set_color(m_dimColour);
    TE::GL::PushMatrix();
    // The orthographic setup maps the view to 0..1, the same range WindowOf works in. The matrix
    // is pushed before and popped after, also when the pass cannot be set, so later drawing is not
    // affected.
    TE::GL::LoadOrtho();
    if (m_dimMaterial->SetPass(0))
    {
        const float x0 = window.x, y0 = window.y, x1 = window.x + window.width, y1 = window.y + window.height;
        TE::GL::Begin(TE::GL::QUADS);
        // The lower and upper bands span the full width, and the side bands fill just the height
        // between them. No two overlap, since a translucent colour would be darker where drawn
        // twice.
        new_item_marker::Quad(0.0f, 0.0f, 1.0f, y0);
        new_item_marker::Quad(0.0f, y1, 1.0f, 1.0f);
        new_item_marker::Quad(0.0f, y0, x0, y1);
        new_item_marker::Quad(x1, y0, 1.0f, y1);
        TE::GL::End();
    }
    TE::GL::PopMatrix();
}

void NewItemMarker::Ctor()
{
    GameBehaviour::Ctor();
    m_itemKey = rt::StringNew("");
}

int32_t NewItemMarker::get_Counter()
{
    // The default 0 means that the item has not been highlighted yet. The setter must build the
    // same key from the prefix and m_itemKey.
    return GameProgress::GetInt(rt::StringConcat(rt::StringNew(kCounterPrefix), m_itemKey), 0, GameProgress::kLocal,
                                nullptr);
}

void NewItemMarker::set_Counter(int32_t value)
{
    GameProgress::SetInt(rt::StringConcat(rt::StringNew(kCounterPrefix), m_itemKey), value, GameProgress::kLocal);
}

void NewItemMarker::Start()
{
    m_host = new_item_marker::Alive(HighlightHost::s_shared) ? HighlightHost::s_shared : nullptr;
    if (!new_item_marker::Alive(m_target))
        m_target = get_gameObject()->GetComponentInChildren<HighlightCompletion>(true);
    rt::String* key = nullptr;
    bool badged = false;
    // A MarkedItem takes precedence; a BadgedItem is looked for only when there is none.
    if (auto* item = get_gameObject()->GetComponent<MarkedItem>(); new_item_marker::Alive(item))
        key = item->m_itemKey;
    else if (auto* badge = get_gameObject()->GetComponent<BadgedItem>(); new_item_marker::Alive(badge))
    {
        key = badge->m_itemKey;
        badged = true;
    }
    // An object without an item key gets no highlight, and nothing is stored for it.
    if (key == nullptr)
        return;
    if (!GameProgress::GetPrefixedFlag(key))
        GameProgress::SetPrefixedFlag(key, true);
    // The counter's key contains m_itemKey, so this must be set before get_Counter is called. The
    // flag above uses the plain key.
    m_itemKey = rt::StringFormat(rt::StringNew(kKeyFormat), {key});
    const int32_t counter = get_Counter();
    // A nonzero counter means the highlight has been done for this key, so this start does not run
    // it.
    if (counter != 0)
    {
        if (badged)
        {
            set_Counter(0);
            if (TE::Transform* child = TransformUtil::FindChildRecursive(get_transform(), rt::StringNew(kBadgeName));
                new_item_marker::Alive(child))
                child->get_gameObject()->SetActive(false);
        }
        return;
    }
    // Started on the host, so the host and not this item runs the steps.
    if (m_host != nullptr)
        m_host->StartCoroutine(Highlight());
}

rt::Iterator NewItemMarker::Highlight()
{
    // Checks once per frame. The loop also ends when the host has gone, which is why the host is
    // tested again after it.
    while (new_item_marker::Alive(m_host) && !m_host->get_IsReady())
        co_yield nullptr;
    if (!new_item_marker::Alive(m_host))
        co_return;
    TE::Transform* target = get_transform();
    // The parent is highlighted by default; a HighlightMarker on this object makes the object
    // itself the target, as does having no parent.
    if (!new_item_marker::Alive(get_gameObject()->GetComponent<HighlightMarker>()) && new_item_marker::Alive(target->get_parent()))
        target = target->get_parent();
    m_host->Highlight(target);
    co_yield rt::NewObject<TE::WaitForSeconds>(kHighlightSeconds);
    while (new_item_marker::Alive(m_host) && !m_host->get_IsReady())
        co_yield nullptr;
    // Stored only now, after the waits: if the coroutine is cut short, the counter stays 0 and the
    // item is highlighted again at a later start. A value written in the meantime is kept.
    if (get_Counter() == 0)
        set_Counter(kShown);
    if (new_item_marker::Alive(m_target))
        m_target->Complete();
}

void HighlightHost::RegisterClass(rt::Image* image)
{
    using H = HighlightHost;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "HighlightHost",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(H, s_shared, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_busy, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_highlightCount, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_lastTarget, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_highlightFigure, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_showSeconds, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_shownFor, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_dimColour, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_windowSize, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_dimMaterial, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Awake)
        .TORVO_RT_METHOD(H, OnDestroy)
        .TORVO_RT_METHOD(H, get_IsReady)
        .TORVO_RT_METHOD(H, Highlight)
        .TORVO_RT_METHOD(H, OnRenderImage)
        .TORVO_RT_METHOD(H, Update);
}

// Registered without fields: the component's mere presence is what NewItemMarker::Highlight asks
// for.
void HighlightMarker::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<HighlightMarker, GameBehaviour>(image, game::kGameNamespace, "HighlightMarker",
                                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&HighlightMarker::Ctor>();
}

void HighlightCompletion::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<HighlightCompletion, GameBehaviour>(image, game::kGameNamespace, "HighlightCompletion",
                                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(HighlightCompletion, m_completions, rt::FieldAttr::Private)
        .constructor<&HighlightCompletion::Ctor>()
        .TORVO_RT_METHOD(HighlightCompletion, Complete);
}

void MarkedItem::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MarkedItem, GameBehaviour>(image, game::kGameNamespace, "MarkedItem",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(MarkedItem, m_itemKey, rt::FieldAttr::Public)
        .constructor<&MarkedItem::Ctor>();
}

void BadgedItem::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<BadgedItem, GameBehaviour>(image, game::kGameNamespace, "BadgedItem",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(BadgedItem, m_itemKey, rt::FieldAttr::Public)
        .constructor<&BadgedItem::Ctor>();
}

// The host and the key are private because Start fills them in; the target is public and is
// searched for only if it has not been set.
void NewItemMarker::RegisterClass(rt::Image* image)
{
    using M = NewItemMarker;
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "NewItemMarker",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_host, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(M, m_target, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_itemKey, rt::FieldAttr::Private)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, Highlight);
}

// Registers the six classes in one call; a class added to this group needs its own line here.
void RegisterNewItemMarkerClasses(rt::Image* image)
{
    HighlightHost::RegisterClass(image);
    HighlightMarker::RegisterClass(image);
    HighlightCompletion::RegisterClass(image);
    MarkedItem::RegisterClass(image);
    BadgedItem::RegisterClass(image);
    NewItemMarker::RegisterClass(image);
}
