// A column of world-space items scrolled vertically by dragging: the content follows the pointer,
// glides on after release with a decaying velocity and springs back when pulled past its ends. The
// items' buttons forward presses and drags to the list and send their click message only for a
// release without vertical movement.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/rendering/Camera.h"

struct DragScrollList : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_content;
    rt::Array<TorvoEngine::GameObject*>* m_extraItems;
    float m_top;
    float m_bottom;
    float m_width;
    float m_topMargin;
    float m_bottomMargin;
    float m_springRate;
    float m_contentHeight;
    TorvoEngine::Camera* m_camera;
    bool m_dragging;
    float m_lastPointerY;
    float m_velocity;

    void Ctor();
    void Start();
    void Update();
    // Pointer phases: 0 pressed on the list, 1 released on it, 5 held over it.
    void OnInputEvent(int32_t phase, TorvoEngine::Vector3 screenPosition);
    void BeginDrag(TorvoEngine::Vector3 screenPosition);
    void Drag(TorvoEngine::Vector3 screenPosition);
    void EndDrag() { m_dragging = false; }
    void MoveContent(TorvoEngine::Vector3 delta);
    float AddContentHeight(float height)
    {
        m_contentHeight += height;
        return m_contentHeight;
    }
    void SetBottomMargin(float value) { m_bottomMargin = value; }
    float GetBottom() { return m_bottom; }
    // The upper limit of the content (top - top margin); the top margin goes to `topMargin`.
    float GetTopBound(float* topMargin);
    // The content's extent below the top (margins and content height); its parts go to the outputs.
    float GetLowerExtent(float* bottomMargin, float* contentHeight);
    void OnDrawGizmos();

    static void RegisterClass(rt::Image* image);
};

struct ScrollListButton : TorvoEngine::MonoBehaviour
{
    float m_tapTolerance;
    float m_pressY; // -1: no press pending
    DragScrollList* m_list;

    void Ctor();
    void SetScrollList(DragScrollList* list) { m_list = list; }
    void OnInputEvent(int32_t phase, TorvoEngine::Vector3 screenPosition);

    static void RegisterClass(rt::Image* image);
};
