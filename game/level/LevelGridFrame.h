// The frame drawn around the building grid of theme levels: a backdrop under the global controller, a
// view in front of it, and an outline sized to the grid and centred on it. The level manager makes it at
// set-up; the level offers the fourth power-up only when it has one.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameBehaviour.h"

struct LevelManager;

// The grid frame's outline: the size it spans around the grid and whether it sizes itself from the
// screen instead.
struct GridFrameOutline : TorvoEngine::MonoBehaviour
{
    float m_size;
    bool m_visible;
    bool m_autoSize;

    void Ctor();
    static void RegisterClass(rt::Image* image);
};

struct LevelGridFrame : GameBehaviour
{
    // The frame's own prefab, which carries this component, and the resources it sets up: the backdrop,
    // the outline prefab and the view.
    static constexpr const char* kFrameResource = "GridFrame/Frame";
    static constexpr const char* kBackdropResource = "GridFrame/Backdrop";
    static constexpr const char* kOutlineResource = "GridFrame/Outline";
    static constexpr const char* kViewResource = "GridFrame/View";
    // The name the outline's instance takes.
    static constexpr const char* kOutlineName = "GridFrameOutline";
    // The backdrop's distance in front of the global controller.
    static constexpr float kBackdropDepth = 2.5f;

    LevelManager* m_levelManager;
    TorvoEngine::GameObject* m_backdrop;
    TorvoEngine::GameObject* m_outlinePrefab;
    TorvoEngine::GameObject* m_view;
    TorvoEngine::Camera* m_viewCamera;
    TorvoEngine::GameObject* m_outline;
    // The set-up ran to its end, or stopped where a resource was missing.
    bool m_done;

    void Ctor();
    // Sets the frame up around the level's grid: the backdrop under the global controller, the view in
    // front of it (stops without the view or its camera), then the outline sized to the larger side of
    // the grid and placed on the grid's centre (half a cell to the right on grids of even width).
    void SetUp(LevelManager* level);

    static void RegisterClass(rt::Image* image);
};
