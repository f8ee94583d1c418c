/*
 * Shares one overlay object among many requesters. Show keeps one request per owner in a stack,
 * and Apply gives the overlay the position and sorting layer of the top request, so hiding one
 * owner brings back the request beneath it. The state is static, and GetInstance must run before
 * the stack is used because it creates both the object and the list. Update only fades and finally
 * switches off an animated overlay. The remaining components are small helpers: one ties a request
 * to its own enabled state, one activates a single variant from a list, and one stretches an
 * object to the screen's aspect.
 */
#include "game/vehicle/screens/BackgroundOverlay.h"

#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/level/ResourceIndexer.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void BackgroundData::Ctor(rt::String* layer, TE::Transform* targetTransform, rt::Object* requestOwner,
                          TE::Vector3 requestOffset)
{
    sortingLayer = layer;
    target = targetTransform;
    owner = requestOwner;
    offset = requestOffset;
}

// The target is read at the time of the call, so a request follows a moved target only when it is
// applied again. Without a live target the offset alone is the world position.
TE::Vector3 BackgroundData::get_Position()
{
    const TE::Vector3 at = TE::Object::op_Implicit(target) ? target->get_position() : TE::Vector3{};
    return at + offset;
}

// Only forgets the references: the overlay object is neither destroyed nor hidden here.
// GetInstance makes a new request list when it next runs, and clearing the quitting flag lets it
// create an overlay again.
void BackgroundOverlay::ResetState()
{
    s_count = s_previousCount = 0;
    s_requests = nullptr;
    s_renderer = nullptr;
    s_instance = nullptr;
    s_fade = 0.0f;
    s_fadingIn = s_animated = s_quitting = false;
    s_tint = TE::Color{0.0f, 0.0f, 0.0f, 0.0f};
}

BackgroundOverlay* BackgroundOverlay::GetInstance()
{
    // No object may be created while the application shuts down; Show takes this null as its sign
    // to stop.
    if (s_quitting)
        return nullptr;
    if (!HasInstance())
    {
        TE::Object* prefab = TE::Resources::Load(rt::StringNew(kPrefabPath),
                                                 rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>()));
        if (TE::Object::op_Implicit(prefab))
            if (auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
                TE::Object::op_Implicit(copy))
            {
                copy->set_name(rt::StringNew(kObjectName));
                s_instance = copy->GetComponent<BackgroundOverlay>();
            }
        // Reached when the prefab is missing, cannot be copied or lacks the component. The overlay
        // then starts as a bare object, and the code that draws copes with having no renderer.
        if (!HasInstance())
            s_instance =
                rt::NewObject<TE::GameObject>(rt::StringNew(kObjectName))->AddComponent<BackgroundOverlay>();
        // The cached renderer belonged to the previous instance, so it must be looked up again.
        // The request list below is kept if it exists, so open requests outlive a replaced
        // overlay.
        s_renderer = nullptr;
    }
    if (s_requests == nullptr)
        s_requests = rt::NewObject<ListStack<BackgroundData*>>();
    return s_instance;
}

TE::Renderer* BackgroundOverlay::OverlayRenderer()
{
    if (!TE::Object::op_Implicit(s_renderer) && HasInstance())
        s_renderer = s_instance->GetComponent<TE::Renderer>();
    return TE::Object::op_Implicit(s_renderer) ? s_renderer : nullptr;
}

// Owners are compared by reference. A second request from the same owner is dropped even if its
// layer, target or offset differ, so an owner must hide first to change them. The list must
// already exist.
bool BackgroundOverlay::PushIfAbsent(BackgroundData* request)
{
    for (int32_t i = 0; i < s_requests->Count(); ++i)
        if (s_requests->m_items->get_Item(i)->owner == request->owner)
            return false;
    s_requests->Push(request);
    return true;
}

// The owner's request may lie at any depth, not just on top. False tells Show that nothing was
// removed, so the counts stay as they are.
bool BackgroundOverlay::RemoveOwner(rt::Object* owner)
{
    for (int32_t i = s_requests->TopIndex(); i >= 0; --i)
        if (s_requests->m_items->get_Item(i)->owner == owner)
        {
            s_requests->m_items->RemoveAt(i);
            return true;
        }
    return false;
}

void BackgroundOverlay::Apply(BackgroundData* request)
{
    if (!HasInstance())
        return;
    s_instance->get_transform()->set_position(request->get_Position());
    TE::Renderer* renderer = OverlayRenderer();
    if (renderer == nullptr)
        return;
    ResourceIndexer::GetIndex(renderer->get_sharedMaterial());
    renderer->set_sortingLayerName(request->sortingLayer);
    // True only for the first request on an empty stack. Going from 0 to 1 sets the colour; going
    // back from 2 to 1 has a previous count of 2 and leaves it alone, so a running fade is not
    // restarted. An animated overlay starts at the tint, others are white at once.
    if (s_requests->Count() == 1 && s_previousCount == 0)
        if (TE::Material* material = renderer->get_sharedMaterial(); TE::Object::op_Implicit(material))
            material->set_color(s_animated ? s_tint : TE::Color::get_white());
}

// Example: A shows, then B, so B is on top with a count of 2. If A hides, its request is taken
// from below and B is applied again; when B hides too, the count is 0 and the overlay goes out.
void BackgroundOverlay::Show(bool show, rt::Object* owner, rt::String* sortingLayer, TE::Transform* target,
                             bool animated, TE::Vector3 offset)
{
    if (owner == nullptr)
        rt::RaiseArgumentNullException("owner");
    if (GetInstance() == nullptr)
        return;
    // The flag belongs to the overlay, not to the request: the latest call decides it for
    // everyone, including a hide or a repeated show.
    s_animated = animated;
    if (show)
    {
        auto* request = rt::NewObject<BackgroundData>(sortingLayer, target, owner, offset);
        if (PushIfAbsent(request))
        {
            // The previous count must be stored before Apply, which uses it to recognise the first
            // request.
            s_previousCount = s_count;
            ++s_count;
            Apply(request);
            s_fadingIn = true;
        }
    }
    else if (s_requests->Count() > 0 && RemoveOwner(owner))
    {
        s_previousCount = s_count;
        --s_count;
        if (s_requests->Count() > 0)
            Apply(s_requests->Peek());
        s_fadingIn = s_count > 0;
    }
    // With the last request gone, an animated overlay has to stay active, or Update could not run
    // the fade-out; one without animation is switched off here.
    s_instance->get_gameObject()->SetActive(s_animated || s_fadingIn);
}

void BackgroundOverlay::Update()
{
    TE::Renderer* renderer = OverlayRenderer();
    if (!s_animated || !HasInstance() || renderer == nullptr)
        return;
    // Tested before the fade moves, so the frame that reaches 0 is still drawn in the tint and the
    // object goes off on the next Update.
    if (!s_fadingIn && TE::Mathf::Approximately(s_fade, 0.0f))
        s_instance->get_gameObject()->SetActive(false);
    s_fade += TE::Time::get_deltaTime() * (s_fadingIn ? kFadeRate : -kFadeRate);
    s_fade = TE::Mathf::Clamp01(s_fade);
    if (TE::Material* material = renderer->get_sharedMaterial(); TE::Object::op_Implicit(material))
        material->set_color(TE::Color::Lerp(s_tint, TE::Color::get_white(), s_fade));
}

void BackgroundOverlay::ReleaseMaterial()
{
    if (!ResourceIndexer::HasInstance() || !HasInstance())
        return;
    if (TE::Renderer* renderer = OverlayRenderer())
        ResourceIndexer::Release(renderer->get_sharedMaterial());
}

// Once parented, the overlay is destroyed along with its parent; GetInstance then builds another
// one.
void BackgroundOverlay::SetParent(TE::Transform* parent)
{
    if (HasInstance())
        s_instance->get_transform()->set_parent(parent);
}

// Moves the given component to the top request's position; neither the overlay nor the order of
// the stack changes.
void BackgroundOverlay::MoveToTop(TE::Component* component)
{
    if (s_requests != nullptr && s_requests->Count() > 0 && TE::Object::op_Implicit(component))
        component->get_transform()->set_position(s_requests->Peek()->get_Position());
}

void BackgroundOverlayRequester::Ctor()
{
    m_sortingLayer = rt::StringNew(kDefaultLayer);
    MonoBehaviour::Ctor();
}

// The component is its own owner, so it holds at most one request, and it asks for no fade.
void BackgroundOverlayRequester::OnEnable()
{
    BackgroundOverlay::Show(true, this, m_sortingLayer, get_transform(), false, TE::Vector3{});
}

void BackgroundOverlayRequester::OnDisable()
{
    // Removal needs only the owner, so the layer and target can be null. During shutdown Show
    // returns early and no overlay is created for this call.
    BackgroundOverlay::Show(false, this, nullptr, nullptr, false, TE::Vector3{});
}

void RandomVariantActivator::Start()
{
    const int32_t count = m_variants == nullptr ? 0 : m_variants->get_Count();
    // The upper bound is exclusive: 3 variants give 0, 1 or 2. Select stores the result, so later
    // enables repeat this choice instead of drawing again.
    Select(m_index >= 0 ? m_index : TE::Random::Range(0, count));
}

// An index outside the list, such as -1, switches every variant off. Null or destroyed entries are
// skipped but keep their place in the numbering.
void RandomVariantActivator::Select(int32_t index)
{
    for (int32_t j = 0; m_variants != nullptr && j < m_variants->get_Count(); ++j)
        if (TE::Object::op_Implicit(m_variants->get_Item(j)))
            m_variants->get_Item(j)->SetActive(j == index);
    m_index = index;
}

void RandomVariantActivator::OnEnable()
{
    // The first enable comes before Start, so an index still at -1 turns all variants off until
    // Start picks one.
    if (m_applyOnEnable)
        Select(m_index);
}

void AspectScaler::Awake()
{
    // Taken before Start changes the scale, so the stretch is computed from the authored size.
    m_baseScale = get_transform()->get_localScale();
}

void AspectScaler::Start()
{
    // The casts keep the fraction: 1920 / 1080 in integers would be 1. The aspect is read once, so
    // a later change of resolution is not followed.
    const float aspect =
        static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
    // Only the width changes: an aspect equal to kBaseAspect leaves x as it was, and twice that
    // aspect doubles it.
    get_transform()->set_localScale(
        TE::Vector3{m_baseScale.x * aspect / kBaseAspect, m_baseScale.y, m_baseScale.z});
}

void BackgroundOverlay::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using D = BackgroundData;
    // Has no component base, unlike the four classes below: Show creates these as plain objects
    // for the request stack.
    rt::ClassBuilder<D>(image, ns, "BackgroundData", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, sortingLayer, Pub)
        .TORVO_RT_FIELD(D, target, Pub)
        .TORVO_RT_FIELD(D, offset, Pub)
        .TORVO_RT_FIELD(D, order, Pub)
        .TORVO_RT_FIELD(D, owner, Pub)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, get_Position);
    using B = BackgroundOverlay;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, ns, "BackgroundOverlay", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(B, s_count, P)
        .TORVO_RT_STATIC_FIELD(B, s_previousCount, P)
        .TORVO_RT_STATIC_FIELD(B, s_requests, P)
        .TORVO_RT_STATIC_FIELD(B, s_renderer, P)
        .TORVO_RT_STATIC_FIELD(B, s_instance, P)
        .TORVO_RT_STATIC_FIELD(B, s_fade, P)
        .TORVO_RT_STATIC_FIELD(B, s_fadingIn, P)
        .TORVO_RT_STATIC_FIELD(B, s_animated, P)
        .TORVO_RT_STATIC_FIELD(B, s_tint, P)
        .TORVO_RT_STATIC_FIELD(B, s_quitting, P)
        .TORVO_RT_METHOD(B, GetInstance, S)
        .TORVO_RT_METHOD(B, HasInstance, S)
        .TORVO_RT_METHOD(B, Show, S)
        .TORVO_RT_METHOD(B, Apply, S)
        .TORVO_RT_METHOD(B, PushIfAbsent, S)
        .TORVO_RT_METHOD(B, RemoveOwner, S)
        .TORVO_RT_METHOD(B, ReleaseMaterial, S)
        .TORVO_RT_METHOD(B, SetParent, S)
        .TORVO_RT_METHOD(B, MoveToTop, S)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, OnApplicationQuit);
    using Q = BackgroundOverlayRequester;
    rt::ClassBuilder<Q, TE::MonoBehaviour>(image, ns, "BackgroundOverlayRequester",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(Q, m_sortingLayer, Pub)
        .constructor<&Q::Ctor>()
        .TORVO_RT_METHOD(Q, OnEnable)
        .TORVO_RT_METHOD(Q, OnDisable);
    using R = RandomVariantActivator;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, ns, "RandomVariantActivator",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_variants, Pub)
        .TORVO_RT_FIELD(R, m_applyOnEnable, Pub)
        .TORVO_RT_FIELD(R, m_index, Pub)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Select)
        .TORVO_RT_METHOD(R, OnEnable);
    using A = AspectScaler;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, ns, "AspectScaler",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_baseScale, P)
        .TORVO_RT_METHOD(A, Awake)
        .TORVO_RT_METHOD(A, Start);
}
