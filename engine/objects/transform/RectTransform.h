#pragma once
// The transform of user-interface objects: a rectangle laid out in the father's rectangle by anchors,
// an anchored position, a size delta and a pivot; the local position follows from the layout.
#include "engine/core/math/Vector2.h"
#include "engine/objects/transform/Transform.h"

struct MessageData;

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

    Rectf GetRectInParent();
    Vector3f GetLocalPositionFromRect();
    uint32_t UpdateRect(bool dispatch);
    void UpdateRectAndChildren(bool notify);

    void CaptureForReparent(Rectf& rect, Vector3f& worldPosition);
    void RestoreAfterReparent(const Rectf& rect, const Vector3f& worldPosition, bool dispatch);
    void SendReapplyDrivenProperties() {}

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
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

// Whether two values are equal within the layout tolerance: max(8e-5, 1e-6 x the larger magnitude).
bool LayoutValuesApproximatelyEqual(const Vector2f& a, const Vector2f& b);
} // namespace UI

void RegisterRectTransformClassCallbacks();
