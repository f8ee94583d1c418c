#pragma once
// The transform of user-interface objects: a rectangle laid out in the father's rectangle by anchors,
// an anchored position, a size delta and a pivot; the local position follows from the layout.
#include "engine/core/math/Vector2.h"
#include "engine/objects/transform/Transform.h"

#include <string>

struct JobFence;
struct MessageData;

// The animation module's interface as far as the object model uses it. The module installs its
// object with SetKinemorAnimation; GetKinemorAnimation answers null while no module is present.
namespace Kinemor
{
// A binding made from an attribute name.
struct BindingRecord
{
    uint32_t attribute = 0;
    int32_t boundIndex = -1; // the index a bound value chose, for the property path
};
// A bound value: the target object the float operations work on, and the index a binding chose in it
// (-1 for none).
struct BoundValue
{
    Object* targetObject = nullptr;
    int32_t boundIndex = -1;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundValue& bound) const = 0;
    virtual void SetFloatValue(const BoundValue& bound, float value) const = 0;
    virtual void SetReferenceValue(const BoundValue& bound, int32_t instanceID) const = 0;
    virtual int32_t GetReferenceValue(const BoundValue& bound) const = 0;
    virtual bool GenerateBinding(const char* attribute, bool isReference, BindingRecord& binding) const = 0;
    virtual int32_t GetValueType(const BindingRecord& binding) const = 0;
    virtual std::string GetAttributeName(Object* target, const char* propertyPath) const = 0;
    virtual std::string GetPropertyPath(const BindingRecord& binding) const = 0;
    // Binds the record to a target: the value type, or -1 when the target has nothing of that name. The
    // default takes the target as it is.
    virtual int32_t BindToTarget(Object* target, const BindingRecord& binding, BoundValue& out) const
    {
        out.targetObject = target;
        return GetValueType(binding);
    }
};

class IAnimation
{
public:
    virtual ~IAnimation() = default;
};

class KinemorAnimation : public IAnimation
{
public:
    // Maps bone path hashes onto the skeleton node indices of an animator without a transform hierarchy
    // (-1 for a hash the skeleton lacks, which ends the mapping and answers false).
    virtual bool MapBones(Object* animator, const uint32_t* boneHashes, int32_t count, uint16_t* out) = 0;
    // Registers a property binding of a class under a binding kind (20 to 28).
    virtual void RegisterBinding(int32_t classID, int32_t bindingKind, IAnimationBinding* binding) = 0;
    // The animator's job fence: jobs that read its pose go in it, and the animator waits for it before it
    // changes its pose or bindings. Null for an object that is no animator.
    virtual JobFence* GetJobFence(Object* animator) = 0;
};

KinemorAnimation* GetKinemorAnimation();
void SetKinemorAnimation(KinemorAnimation* animation);
} // namespace Kinemor

namespace UI
{
struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const Rectf& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

class RectTransform : public Transform
{
    TORVO_DECLARE_CLASS(RectTransform, Transform, 224)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    enum UpdateRectBits : uint32_t
    {
        kMovedLocalPosition = 1,
        kRectChanged = 2,
    };

    RectTransform(MemoryLabel label, CreationRegistration mode);
    ~RectTransform() override {}

    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    void ApplyDefaults() override;
    void Deactivate(int32_t deactivationMode) override;

    Rectf GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    void SetAnchoredPositionRaw(const Vector2f& value) { m_AnchoredPosition = value; }
    // Puts the rect `inset` from its parent's low (or, with fromEnd, high) edge on one axis with
    // `size`: both anchors at that edge, the size, then the position from the pivot, each written
    // through its setter in that order (so each write updates the rect and tells the components, and
    // what a component changes in between is read back, as four separate writes would).
    void PlaceAtParentEdge(int32_t axis, bool fromEnd, float inset, float size);

    Rectf GetRectInParent();
    // The rect's corners in world space (bottom-left, top-left, top-right, bottom-right), the
    // local-to-world matrix applied to GetRect's corners. Kept until the rect or a pose, parent link or
    // chain of its transform tree changes, so asking for them again between such writes costs no walk of
    // the tree.
    void GetWorldCorners(Vector3f out[4]);
    Vector3f GetLocalPositionFromRect();
    uint32_t UpdateRect(bool dispatch);
    void UpdateRectAndChildren(bool notify);

    void CaptureForReparent(Rectf& rect, Vector3f& worldPosition);
    void RestoreAfterReparent(const Rectf& rect, const Vector3f& worldPosition, bool dispatch);
    // Lets script-side layout drivers reapply the values they control (through the scripting bridge).
    void SendReapplyDrivenProperties();

    // Which object drives which layout values: not kept in this system.
    Object* GetDriver() const { return nullptr; }
    void SetDriver(Object*) {}
    void SetDrivenMask(uint32_t) {}

    void OnTransformChanged(uint32_t flags);
    const Rectf& GetCachedRectForTests() const { return m_CachedRect; }

private:
    void SetLayoutValue(Vector2f& field, const Vector2f& value);
    static void UpdateChildren(Transform& transform, bool notify);

    Rectf m_CachedRect;
    // GetWorldCorners' answer and what it was computed for.
    const TransformTree* m_CornersTree = nullptr;
    uint64_t m_CornersSerial = 0;
    uint64_t m_CornersVersion = 0;
    uint32_t m_CornersSlot = 0;
    Rectf m_CornersRect;
    Vector3f m_WorldCorners[4];
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

// Whether two values are equal within the layout tolerance: max(8e-5, 1e-6 x the larger magnitude).
bool LayoutValuesApproximatelyEqual(const Vector2f& a, const Vector2f& b);

// What ApplyDefaults needs of the sprite of a sprite renderer. The sprite module installs the query;
// it answers false when the renderer's sprite does not resolve.
struct SpriteSizingInfo
{
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    float pixelsPerUnit = 0.0f;
    Vector3f boundsCenter; // bounds for offset (0, 0), not flipped
    Vector3f boundsExtent;
};
typedef bool (*SpriteSizingQuery)(Torvo::Component& spriteRenderer, SpriteSizingInfo& info);
void SetSpriteSizingQuery(SpriteSizingQuery query);
SpriteSizingQuery GetSpriteSizingQuery();

// The binding of the local position's z (binding kind 28 for class 224).
class RectTransformPropertyBinding : public Kinemor::IAnimationBinding
{
public:
    float GetFloatValue(const Kinemor::BoundValue& bound) const override;
    void SetFloatValue(const Kinemor::BoundValue& bound, float value) const override;
    void SetReferenceValue(const Kinemor::BoundValue&, int32_t) const override {}
    int32_t GetReferenceValue(const Kinemor::BoundValue&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool isReference,
                         Kinemor::BindingRecord& binding) const override;
    int32_t GetValueType(const Kinemor::BindingRecord& binding) const override;
    std::string GetAttributeName(Object* target, const char* propertyPath) const override;
    std::string GetPropertyPath(const Kinemor::BindingRecord& binding) const override;
};
// The binding the class initialiser registered (null without an animation module).
RectTransformPropertyBinding* GetRectTransformPropertyBinding();
} // namespace UI

void RegisterRectTransformClassCallbacks();
