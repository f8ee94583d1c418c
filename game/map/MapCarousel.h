// The map screen's selector: a row of items under a pivot, dragged sideways with inertia after the
// release and a glide that centres the selected item; items scale with their distance from the centre
// and take touches only at nearly full size. Two item lists, one shown; a flip rotates one list out and
// the other in. A few leading items stand before either list. The shown list and the selection are kept
// in the user settings so the map reopens where the player left it; the back key leaves the map.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Animation;
struct AnimationCurve;
struct AnimationState;
struct AnimationClip;
} // namespace TorvoEngine
struct EpisodeRecord;
struct MapCarousel;

// Marks an object whose touches select the carousel item it belongs to.
struct CarouselItemTag : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
};

// On a child of an item: a press on it never selects the parent item.
struct CarouselInputBlocker : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
};

// The spacing rule of the row, apart from the engine: the visible width in world units and the margins
// give the spacing; once the items stop fitting, the spacing becomes 6.5 for good and the side margin 2.
struct MapCarouselSpacing
{
    static constexpr float kCrowdedSpacing = 6.5f;
    static constexpr float kCrowdedSideMargin = 2.0f;
    // Returns the spacing; updates spacing, side margin and visible count when the row is crowded.
    // levelCount < 0 means no level list caps the visible count.
    static float Compute(float visibleWidth, int32_t shownCount, float itemWidth, float edgeMargin, float maxSpacing,
                         int32_t levelCount, float* spacing, float* sideMargin, int32_t* visibleCount);
    // The scale of an item at |world x| = distance, from the curve's value at the normalised distance
    // (NaN gives 0); the collider takes touches at scale 0.98 and above.
    static float ScaleAt(float curveValue) { return curveValue != curveValue ? 0.0f : Clamp01(curveValue); }
    static float Normalised(float distance, float nearDistance, float farDistance)
    {
        return (distance - nearDistance) / (farDistance - nearDistance);
    }
    static constexpr float kTouchScale = 0.98f;
    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
};

struct MapCarousel : TorvoEngine::MonoBehaviour
{
    EpisodeRecord* m_data;
    rt::List<TorvoEngine::GameObject*>* m_leadingItems;
    rt::List<TorvoEngine::GameObject*>* m_firstItems;
    rt::List<TorvoEngine::GameObject*>* m_secondItems;
    float m_spacing;
    float m_maxSpacing;
    float m_sideMargin;
    float m_edgeMargin;
    int32_t m_damping;
    float m_overscroll;
    TorvoEngine::AnimationCurve* m_scaleCurve;
    rt::Array<float>* m_leadingOffsets;
    int32_t m_visibleCount;
    int32_t m_lastScreenWidth, m_lastScreenHeight;
    TorvoEngine::Camera* m_camera;
    bool m_dragging;
    TorvoEngine::Vector2 m_pressPosition;
    TorvoEngine::Vector2 m_lastPosition;
    float m_gizmoPosition1, m_gizmoPosition2;
    TorvoEngine::GameObject* m_pivot;
    float m_itemWidth, m_itemHeight;
    float m_velocity;
    bool m_snapping;
    bool m_inputEnabled;
    TorvoEngine::GameObject* m_selected;
    bool m_moved;
    bool m_secondListShown;
    bool m_flipping;
    float m_flipPosition;
    bool m_laidOut;
    TorvoEngine::Animation* m_animation;
    float m_glideVelocity;
    float m_nearDistance;
    float m_farDistance;

    static constexpr const char* kFirstListKey = "MapCarouselFirstItem";
    static constexpr const char* kIndexKey = "MapCarouselSecondIndex";
    static constexpr const char* kShownListKey = "MapCarouselSecondShown";
    static constexpr const char* kPivotName = "Pivot";
    static constexpr const char* kAnimationChildName = "FlipAnimation";
    static constexpr const char* kFlipClipName = "Flip";
    static constexpr const char* kNoDragName = "NoDrag";
    static constexpr const char* kBackEvent = "map_back";
    static inline MapCarousel* s_instance = nullptr;

    void Ctor();
    static MapCarousel* get_Instance() { return s_instance; }
    bool get_IsSecondListShown() { return m_secondListShown; }
    bool get_IsFlipping() { return m_flipping; }
    rt::List<TorvoEngine::GameObject*>* get_FirstList() { return m_firstItems; }
    rt::List<TorvoEngine::GameObject*>* get_ShownList() { return m_secondListShown ? m_secondItems : m_firstItems; }
    int32_t get_ShownCount() { return get_ShownList()->get_Count(); }
    bool HasLeadingItems() { return m_leadingItems != nullptr && m_leadingItems->get_Count() > 0; }

    float ComputeSpacing();
    float GetContentEnd() { return m_spacing * static_cast<float>(get_ShownCount()) - m_itemWidth * 0.5f; }
    void SetSelected(TorvoEngine::GameObject* item);
    void Layout();
    void Scroll(bool reselect, float dx);
    void UpdateItemScales();
    void SetFlip(float position);
    void SwitchList();
    void OnItemPressed(TorvoEngine::Component* component);
    void SelectIndex(int32_t index, bool secondList);
    static bool IsInTouchBand(float y);
    void OnKey(int32_t key);
    void GoBack();
    static void ReportBack();
    void BeginDrag() {}
    void StartFlip(int32_t complete);
    rt::Iterator FlipRoutine(int32_t complete);

    void Awake();
    void OnEnable();
    void Start();
    void OnDisable();
    void OnDestroy();
    void Update();
    void OnDrawGizmos();

    static void RegisterClass(rt::Image* image);
};

// On each carousel item: a press selects the item.
struct MapCarouselButton : HudElement
{
    int32_t m_index;
    bool m_secondList;
    MapCarousel* m_carousel;

    void Ctor() { HudElement::Ctor(); }
    void Press();
    void OnRefresh() { Press(); }
    void SaveIndex();
};
