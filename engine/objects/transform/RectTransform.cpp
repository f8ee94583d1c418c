/*
 * Derives a transform's rectangle and its local x and y from anchors, anchored position, size
 * delta and pivot. A layout setter stores its value and calls UpdateRectAndChildren, which
 * recomputes the rect from the father's, caches it relative to the pivot and descends only where a
 * rect changed. A position set from elsewhere arrives in OnTransformChanged and is turned back
 * into an anchored position. Class start-up installs hooks that keep the rect and world position
 * across a change of father and, if an animation system was set beforehand, a binding for the
 * local z.
 */
#include "engine/objects/transform/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(UI::RectTransform, "RectTransform")

namespace
{
// A view laid over Vector2f so that it is stored under its own type string. The may_alias
// attribute is what allows the reinterpret_cast in TransferLayout; without it the compiler could
// assume that the view and the Vector2f never share memory.
struct __attribute__((may_alias)) SerializedVector2
{
    float x, y;
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
static_assert(sizeof(SerializedVector2) == sizeof(Vector2f), "layout view");

// A layout field: begun with meta flags 0, with 0x200000 added to its node.
template <class TransferFunction>
void TransferLayout(Vector2f& value, const char* name, TransferFunction& transfer)
{
    SerializedVector2& view = reinterpret_cast<SerializedVector2&>(value);
    if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        transfer.BeginTransfer(name, SerializedVector2::GetTypeString(), &view, kNoTransferFlags);
        // The flag must be added while the field's node is still the active one, so after
        // BeginTransfer and before the x and y children are transferred.
        const uint32_t index = transfer.GetActiveNode().GetIndex();
        transfer.GetTree().GetNode(index).m_MetaFlag |= kMetaFlagCompoundValue;
        view.Transfer(transfer);
        transfer.EndTransfer();
    }
    else
    {
        transfer.TransferWithTypeString(view, name, SerializedVector2::GetTypeString(), kNoTransferFlags);
    }
}

UI::RectTransform* AsRect(Transform* transform)
{
    if (transform == nullptr || !transform->IsDerivedFromClass(kClassRectTransform))
        return nullptr;
    return static_cast<UI::RectTransform*>(transform);
}

void SendDimensionsChange(Transform& transform)
{
    MessageData data;
    transform.SendMessage(kOnRectTransformDimensionsChange, data);
}

void OnTransformChangedHandler(Object* receiver, int32_t, MessageData& data)
{
    static_cast<UI::RectTransform*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.data));
}

// Copies the rect into the plain floats of the state, in the order x, y, width, height that
// RestoreHook reads back. The cast is unchecked, so both hooks may only be given a transform that
// is a RectTransform.
void CaptureHook(Transform& transform, RectTransformReparentState& state)
{
    UI::Rectf rect;
    static_cast<UI::RectTransform&>(transform).CaptureForReparent(rect, state.worldPosition);
    state.rect[0] = rect.x;
    state.rect[1] = rect.y;
    state.rect[2] = rect.width;
    state.rect[3] = rect.height;
}

void RestoreHook(Transform& transform, const RectTransformReparentState& state)
{
    UI::Rectf rect;
    rect.x = state.rect[0];
    rect.y = state.rect[1];
    rect.width = state.rect[2];
    rect.height = state.rect[3];
    static_cast<UI::RectTransform&>(transform).RestoreAfterReparent(rect, state.worldPosition, true);
}

constexpr int32_t kClassSpriteRenderer = 212;
constexpr int32_t kRectTransformBindingKind = 28;
constexpr int32_t kFloatValueType = 100002;
// Awake mode of a transform whose value the animation system wrote.
constexpr int32_t kAnimationAwakeFromLoad = 16;
const char kLocalPositionZ[] = "m_LocalPosition.z";

Kinemor::KinemorAnimation* s_KinemorAnimation = nullptr;
UI::SpriteSizingQuery s_SpriteSizingQuery = nullptr;
UI::RectTransformPropertyBinding* s_Binding = nullptr;

uint32_t LocalPositionZAttribute()
{
    // The hash covers the characters without the terminating zero. GenerateBinding and
    // GetValueType both go through here, so the attribute they write and compare stays the same.
    return CRC32(kLocalPositionZ, sizeof(kLocalPositionZ) - 1);
}

UI::RectTransform* AsRectTransform(Object* object)
{
    return object != nullptr && object->IsDerivedFromClass(kClassRectTransform)
               ? static_cast<UI::RectTransform*>(object)
               : nullptr;
}

void RectTransformClassInitialize()
{
    // The animation system has to be set before this runs. Otherwise no binding is made, and
    // GetRectTransformPropertyBinding keeps answering null.
    if (Kinemor::KinemorAnimation* animation = Kinemor::GetKinemorAnimation())
    {
        void* memory =
            LabeledAllocate(sizeof(UI::RectTransformPropertyBinding),
                            alignof(UI::RectTransformPropertyBinding), kMemAnimation, 0, "", __LINE__);
        if (memory != nullptr)
        {
            s_Binding = new (memory) UI::RectTransformPropertyBinding();
            animation->RegisterBinding(kClassRectTransform, kRectTransformBindingKind, s_Binding);
        }
    }
    // Data stored under the old field name m_Position is read into m_AnchoredPosition.
    RegisterRenamedField("RectTransform", "m_Position", "m_AnchoredPosition");
    RectTransformReparentHooks hooks;
    hooks.capture = &CaptureHook;
    hooks.restore = &RestoreHook;
    SetRectTransformReparentHooks(hooks);
}

// Message IDs exist once the message registry is created, after the class initialisers.
void RectTransformClassPostInitialize()
{
    RegisterMessageCallback(kClassRectTransform, kOnTransformChanged, &OnTransformChangedHandler,
                            kMessageParamInt);
}

void RectTransformClassCleanup()
{
    SetRectTransformReparentHooks(RectTransformReparentHooks());
    if (s_Binding != nullptr)
    {
        // The binding was built by placement new in labelled memory, so it needs the explicit
        // destructor call and a free under the same label instead of delete.
        s_Binding->~RectTransformPropertyBinding();
        LabeledFree(s_Binding, kMemAnimation);
        s_Binding = nullptr;
    }
}
} // namespace

namespace Kinemor
{
KinemorAnimation* GetKinemorAnimation()
{
    return s_KinemorAnimation;
}

void SetKinemorAnimation(KinemorAnimation* animation)
{
    s_KinemorAnimation = animation;
}
} // namespace Kinemor

namespace UI
{
bool LayoutValuesApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    auto close = [](float x, float y)
    {
        const float magnitude = std::max(std::fabs(x), std::fabs(y));
        // The tolerance is 8e-5 up to a magnitude of 80 and grows with the value above it: at 1000
        // it is about 0.001. NaN compares as different, and so do two equal infinities, because
        // their difference is NaN; a setter given such a value therefore stores it and updates
        // again each time.
        return std::fabs(x - y) < std::max(8e-5f, 1e-6f * magnitude);
    };
    return close(a.x, b.x) && close(a.y, b.y);
}

RectTransform::RectTransform(MemoryLabel label, CreationRegistration mode)
    : Transform(label, mode), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0.0f, 0.0f), m_SizeDelta(100.0f, 100.0f), m_Pivot(0.5f, 0.5f)
{
}

template <class TransferFunction> void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferLayout(m_AnchorMin, "m_AnchorMin", transfer);
    TransferLayout(m_AnchorMax, "m_AnchorMax", transfer);
    TransferLayout(m_AnchoredPosition, "m_AnchoredPosition", transfer);
    TransferLayout(m_SizeDelta, "m_SizeDelta", transfer);
    TransferLayout(m_Pivot, "m_Pivot", transfer);
}

void RectTransform::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // The layout fields win over the loaded local position: UpdateRect overwrites x and y with
    // what the anchors give and keeps z.
    UpdateRectAndChildren(true);
    SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    // The fields are written directly, without the setters, so this code leaves the cached rect
    // and the local position as they are until the next UpdateRect. The values match those of the
    // constructor.
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

// Sizes the rect to the sprite on the same game object. A 200 by 100 sprite rect at 100 pixels per
// unit gives a size delta of 2 by 1. With a bounds extent of 1 and a centre of 0.5 in x, the pivot
// becomes (1 - 0.5) / 2 = 0.25. When the query fails, the size falls back to 1 by 1 and the pivot
// stays.
void RectTransform::ApplyDefaults()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    Torvo::Component* renderer = gameObject->QueryComponentDerivedFrom(kClassSpriteRenderer);
    // Without the sprite module nothing tells the sprite: the layout keeps its values.
    if (renderer == nullptr || s_SpriteSizingQuery == nullptr)
        return;
    SpriteSizingInfo sprite;
    if (!s_SpriteSizingQuery(*renderer, sprite))
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    // A sprite without a positive pixels-per-unit has no size in world units.
    if (!(sprite.pixelsPerUnit > 0.0f) || !std::isfinite(sprite.pixelsPerUnit))
        return;
    const float w = sprite.rectWidth / sprite.pixelsPerUnit;
    const float h = sprite.rectHeight / sprite.pixelsPerUnit;
    SetSizeDelta(Vector2f(w, h));
    // A zero width or height would make the pivot division below infinite or NaN.
    if (w == 0.0f || h == 0.0f)
        return;
    SetPivot(Vector2f((sprite.boundsExtent.x - sprite.boundsCenter.x) / w,
                      (sprite.boundsExtent.y - sprite.boundsCenter.y) / h));
}

void RectTransform::SendReapplyDrivenProperties()
{
    GetScriptingBridge().SendReapplyDrivenProperties(this);
}

void SetSpriteSizingQuery(SpriteSizingQuery query)
{
    s_SpriteSizingQuery = query;
}

SpriteSizingQuery GetSpriteSizingQuery()
{
    return s_SpriteSizingQuery;
}

float RectTransformPropertyBinding::GetFloatValue(const Kinemor::BoundValue& bound) const
{
    RectTransform* transform = AsRectTransform(bound.targetObject);
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(const Kinemor::BoundValue& bound, float value) const
{
    RectTransform* transform = AsRectTransform(bound.targetObject);
    if (transform == nullptr)
        return;
    // Only z is replaced. The following AfterLoad recomputes x and y from the layout but takes z
    // from the current local position, so the animated value survives it.
    const Vector3f position = transform->GetLocalPosition();
    if (position.z == value)
        return;
    transform->SetLocalPositionWithoutNotification(Vector3f(position.x, position.y, value));
    transform->AfterLoad(kAnimationAwakeFromLoad);
}

bool RectTransformPropertyBinding::GenerateBinding(const char* attribute, bool isReference,
                                                   Kinemor::BindingRecord& binding) const
{
    // Just the local z can be bound here, because x and y are results of the layout and would be
    // overwritten by the next UpdateRect. Reference bindings and null names are refused.
    if (isReference || attribute == nullptr || std::string(attribute) != kLocalPositionZ)
        return false;
    binding.attribute = LocalPositionZAttribute();
    return true;
}

int32_t RectTransformPropertyBinding::GetValueType(const Kinemor::BindingRecord& binding) const
{
    return binding.attribute == LocalPositionZAttribute() ? kFloatValueType : -1;
}

std::string RectTransformPropertyBinding::GetAttributeName(Object*, const char* propertyPath) const
{
    return propertyPath != nullptr && std::string(propertyPath) == kLocalPositionZ
               ? std::string(kLocalPositionZ)
               : std::string();
}

std::string RectTransformPropertyBinding::GetPropertyPath(const Kinemor::BindingRecord&) const
{
    // The binding record is not looked at, since GenerateBinding produces a single attribute.
    return kLocalPositionZ;
}

RectTransformPropertyBinding* GetRectTransformPropertyBinding()
{
    return s_Binding;
}

void RectTransform::Deactivate(int32_t deactivationMode)
{
    Super::Deactivate(deactivationMode);
    if (deactivationMode == 1)
    {
        MessageData data;
        SendToSubtree(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

Rectf RectTransform::GetRect()
{
    // An all-zero cached rect stands for one not computed yet. A rect that really is all zero is
    // therefore computed again on each call, and a call can move the transform and dispatch the
    // change, so this is not a plain getter.
    if (m_CachedRect.x == 0.0f && m_CachedRect.y == 0.0f && m_CachedRect.width == 0.0f &&
        m_CachedRect.height == 0.0f)
        UpdateRect(true);
    return m_CachedRect;
}

void RectTransform::GetWorldCorners(Vector3f out[4])
{
    // The rect comes first because GetRect may move the transform and so change the pose version
    // compared below. The kept corners are reused only if the tree, its serial, its pose version,
    // the slot and the rect all match; without a tree they are computed each time.
    const Rectf r = GetRect();
    const TransformTree* tree = GetTree();
    const bool kept = tree != nullptr && tree == m_CornersTree && tree->m_Serial == m_CornersSerial &&
                      tree->PoseVersion() == m_CornersVersion && GetTreeIndex() == m_CornersSlot &&
                      r == m_CornersRect;
    if (!kept)
    {
        const Matrix4x4f toWorld = GetLocalToWorldMatrix();
        m_WorldCorners[0] = toWorld.MultiplyPoint3(Vector3f(r.x, r.y, 0.0f));
        m_WorldCorners[1] = toWorld.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0.0f));
        m_WorldCorners[2] = toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0.0f));
        m_WorldCorners[3] = toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0.0f));
        // The matrix walk makes the tree when the transform has none yet.
        tree = GetTree();
        m_CornersTree = tree;
        m_CornersSerial = tree != nullptr ? tree->m_Serial : 0;
        m_CornersVersion = tree != nullptr ? tree->PoseVersion() : 0;
        m_CornersSlot = GetTreeIndex();
        m_CornersRect = r;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = m_WorldCorners[i];
}

void RectTransform::SetLayoutValue(Vector2f& field, const Vector2f& value)
{
    // Stopping at a nearly equal value also ends the round trip through OnTransformChanged, which
    // calls a setter again with a value that may differ only by rounding.
    if (LayoutValuesApproximatelyEqual(field, value))
        return;
    field = value;
    UpdateRectAndChildren(true);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMin, value);
}
void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMax, value);
}
void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutValue(m_AnchoredPosition, value);
}
void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetLayoutValue(m_SizeDelta, value);
}
void RectTransform::SetPivot(const Vector2f& value)
{
    SetLayoutValue(m_Pivot, value);
}

// Pins one axis to an edge of the father by putting both anchors there, so the size delta becomes
// the size itself. With inset 10, size 100 and pivot 0.5 the anchored position is 10 + 50 = 60
// from the start edge, or -10 - 50 = -60 from the end edge. Axis 0 is x and any other value is y.
void RectTransform::PlaceAtParentEdge(int32_t axis, bool fromEnd, float inset, float size)
{
    const int32_t a = axis == 0 ? 0 : 1;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    // Placed there already (the common case of a layout run again): every setter would find its value
    // equal and change nothing.
    const auto holds = [a](const Vector2f& field, float value)
    { return field[a] == value && std::isfinite(field.x) && std::isfinite(field.y); };
    const float placed = fromEnd ? -inset - (1.0f - m_Pivot[a]) * size : inset + size * m_Pivot[a];
    if (holds(m_AnchorMin, anchor) && holds(m_AnchorMax, anchor) && holds(m_SizeDelta, size) &&
        holds(m_AnchoredPosition, placed))
        return;
    Vector2f v = m_AnchorMin;
    v[a] = anchor;
    SetAnchorMin(v);
    v = m_AnchorMax;
    v[a] = anchor;
    SetAnchorMax(v);
    v = m_SizeDelta;
    v[a] = size;
    SetSizeDelta(v);
    // Each field is read again just before it is set, because the setters above send messages
    // whose receivers may have changed the layout.
    Vector2f position = m_AnchoredPosition;
    const float pivot = m_Pivot[a];
    position[a] = fromEnd ? -inset - (1.0f - pivot) * size : inset + size * pivot;
    SetAnchoredPosition(position);
}

// Answers the rect in the father's space, without touching the cached one. With a father rect of x
// -100 and width 200, anchors 0 and 1, size delta -20, pivot 0.5 and anchored position 0, the
// width is 200 - 20 = 180 and x is -100 + 10 = -90, an inset of 10 on both sides. Asking for the
// father's rect computes it first if it has none yet.
Rectf RectTransform::GetRectInParent()
{
    Rectf p;
    if (RectTransform* father = AsRect(GetParent()))
        p = father->GetRect();
    const float ax0 = p.x + p.width * m_AnchorMin.x;
    const float ay0 = p.y + p.height * m_AnchorMin.y;
    const float ax1 = p.x + p.width * m_AnchorMax.x;
    const float ay1 = p.y + p.height * m_AnchorMax.y;
    Rectf r;
    r.width = ax1 - ax0 + m_SizeDelta.x;
    r.height = ay1 - ay0 + m_SizeDelta.y;
    r.x = ax0 + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    r.y = ay0 + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    return r;
}

Vector3f RectTransform::GetLocalPositionFromRect()
{
    const Rectf r = GetRectInParent();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

uint32_t RectTransform::UpdateRect(bool dispatch)
{
    uint32_t bits = 0;
    const Rectf r = GetRectInParent();
    const Vector3f target(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
    const Vector3f current = GetLocalPosition();
    if (current.x != target.x || current.y != target.y || current.z != target.z)
    {
        SetLocalPositionWithoutNotification(target);
        // The kChangedInternally bit marks the move as the layout's own. OnTransformChanged
        // ignores such changes; without the bit it would feed the result back into the anchored
        // position.
        if (dispatch)
            DispatchChanges(kChangedPosition | kChangedInternally);
        bits |= kMovedLocalPosition;
    }
    // The cached rect is relative to the pivot, not the father: width 100 with pivot 0.5 gives x
    // -50 wherever the rect stands. A pure move therefore returns kMovedLocalPosition without
    // kRectChanged, and the children need no new layout.
    Rectf rect;
    rect.x = r.x - target.x;
    rect.y = r.y - target.y;
    rect.width = r.width;
    rect.height = r.height;
    if (rect == m_CachedRect)
        return bits;
    m_CachedRect = rect;
    // The hierarchy's world-space values of rects (the kept corners and their readers) change with it.
    if (TransformTree* tree = GetTree())
        tree->MarkPosesChanged();
    return bits | kRectChanged;
}

void RectTransform::UpdateChildren(Transform& transform, bool notify)
{
    const int32_t count = transform.GetChildCount();
    // Message receivers may add or remove children during the loop, so the index is checked
    // against the current count as well as the first one.
    for (int32_t i = 0; i < count && i < transform.GetChildCount(); ++i)
    {
        RectTransform* child = AsRect(&transform.GetChild(i));
        if (child == nullptr)
            continue;
        // UpdateRect has already placed the child. Its own children depend on nothing but its
        // rect, so an unchanged rect ends the descent here. Otherwise the deeper levels are
        // updated and notified before the child itself.
        if ((child->UpdateRect(true) & kRectChanged) == 0)
            continue;
        UpdateChildren(*child, notify);
        if (notify)
            SendDimensionsChange(*child);
    }
}

void RectTransform::UpdateRectAndChildren(bool notify)
{
    // This transform must be updated before its children, since they read its cached rect through
    // GetRect.
    if ((UpdateRect(notify) & kRectChanged) == 0)
        return;
    UpdateChildren(*this, notify);
    if (notify)
        SendDimensionsChange(*this);
    SendDimensionsChange(*this);
}

void RectTransform::OnTransformChanged(uint32_t flags)
{
    if ((flags & kChangedParent) != 0)
    {
        UpdateRectAndChildren(true);
        return;
    }
    // Reacts to a position change alone, not to one the layout made or one that comes with a new
    // sibling order.
    if ((flags & (kChangedPosition | kChangedInternally | kChangedSiblingOrder)) == kChangedPosition)
    {
        const Rectf r = GetRectInParent();
        const Vector3f lp = GetLocalPosition();
        // Shifts the anchored position by the distance between the actual position and the one the
        // layout gives. If the layout puts x at 10 and the transform was moved to 25, 15 is added.
        // The layout position follows the anchored position one to one, so UpdateRect then lands
        // on the new place apart from rounding.
        SetAnchoredPosition(Vector2f(m_AnchoredPosition.x + lp.x - (r.x + r.width * m_Pivot.x),
                                     m_AnchoredPosition.y + lp.y - (r.y + r.height * m_Pivot.y)));
    }
}

void RectTransform::CaptureForReparent(Rectf& rect, Vector3f& worldPosition)
{
    rect = GetRect();
    worldPosition = GetPosition();
}

void RectTransform::RestoreAfterReparent(const Rectf& rect, const Vector3f& worldPosition, bool dispatch)
{
    UpdateRect(dispatch);
    // The width is the anchor span plus the size delta, so adding the difference restores the
    // captured size under the new father. If 100 was captured and stretched anchors now give 160,
    // the delta drops by 60. Writing the field directly keeps the setter's tolerance from dropping
    // a small correction.
    m_SizeDelta.x += rect.width - m_CachedRect.width;
    m_SizeDelta.y += rect.height - m_CachedRect.height;
    UpdateRect(dispatch);
    const Vector3f current = GetPosition();
    const Vector3f d(worldPosition.x - current.x, worldPosition.y - current.y, worldPosition.z - current.z);
    Transform* father = GetParent();
    const Matrix4x4f m = (father != nullptr ? father : this)->GetWorldToLocalMatrix();
    // The displacement d is a direction in world space, so only the rotation and scale part of the
    // matrix is applied; its translation column would shift the result.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectAndChildren(dispatch);
}
} // namespace UI

TORVO_IMPLEMENT_OBJECT_SERIALIZE(UI::RectTransform)

void RegisterRectTransformClassCallbacks()
{
    RegisterClassCallbacks(kClassRectTransform, &UI::RectTransform::RegisterClassInfoStatic,
                           &RectTransformClassInitialize, &RectTransformClassPostInitialize,
                           &RectTransformClassCleanup);
}
