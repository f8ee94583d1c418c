// The bar under the custom part picker's board: a handle showing (and, dragged, setting) the scroll
// position, and a marker for every frame with a new badge; pressing a marker scrolls to its frame.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct GameObject;
struct Transform;
} // namespace TorvoEngine
struct PartListScreen;

// A marker and its scroll ratio.
struct PickerMarkerEntry : rt::Object
{
    TorvoEngine::GameObject* m_marker;
    float m_ratio;

    void Ctor(TorvoEngine::GameObject* marker, float ratio)
    {
        m_marker = marker;
        m_ratio = ratio;
    }
};

struct PartListScrollBar : TorvoEngine::MonoBehaviour
{
    // The method a marker's press button calls, with the marker's instance id.
    static constexpr const char* kMarkerPressedMethod = "OnMarkerPressed";

    TorvoEngine::GameObject* m_markerPrefab;
    TorvoEngine::Transform* m_handle;
    PartListScreen* m_list;
    TorvoEngine::Component* m_handleDragger;
    float m_width;
    rt::Dictionary<int32_t, PickerMarkerEntry*>* m_markers;
    bool m_handleDragging;
    bool m_settling;
    float m_lastRatio;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable();
    void OnDisable();
    // The board moved: the handle follows, unless it is held or the board still settles after a release.
    void OnListScrolled(float ratio);
    void OnListDragStarted();
    void OnHandleDragBegan() { m_handleDragging = true; }
    void OnHandleDragEnded();
    // The handle dragged to local x: it stays on the bar and the board scrolls to the ratio there.
    void OnHandleDragged(float x);
    // A marker at the ratio along the bar; its press button scrolls the board to that ratio.
    TorvoEngine::GameObject* AddMarker(float ratio);
    void ClearMarkers();
    void OnMarkerPressed(int32_t id);

    static void RegisterClass(rt::Image* image);
};
