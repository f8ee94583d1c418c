// What the level camera asks of the level it shows. The level controller (found through
// GameBehaviour::get_LevelController) answers through these hooks. Unless the level side installs its
// own link, the hooks call the controller's members by name through the runtime: `get_GameState`,
// `SetGameState`(int), `get_CameraLimits` (a LevelCameraLimits, or any record with float fields left,
// top, width and height, with or without the m_ prefix), `get_ContraptionRunning`,
// `OnPreviewFinished` and `get_BuildModeController` then `IsDragging`. A member the controller lacks
// answers as a level without that piece: state 1, no running vehicle, not dragging, and limits of a
// 100 x 100 level centred on the origin. The path hooks use the camera object's `CameraPath` component
// by type name, else its `CameraTourPath`: the points list (a path's `get_Points`, records with float
// fields x, y and size, with or without the m_ prefix; a tour's `GetPath`, records with a Vector2
// m_position and a float m_zoom), `Advance`(position, size[, pressed]) and `get_IsFinished`. Without
// either on the object, a level whose mode (`get_GameModeData`) offers a tour of at least 3 points in
// its field m_cameraTour gets a `CameraTourPath` through those points, flown in the level's preview
// duration (at least 1 s); otherwise the hooks build a `CameraPath` from the level's static
// `FindPreviewTarget`, `get_PreviewTargetOffset`, `get_ConstructionPosition` (or the field
// m_constructionPosition) and `get_BuildViewOffset` (its z the build view's size; a z of 0 takes the
// size from the level's field m_buildViewSetting, its camera distance). The path's duration goes to the
// level's field m_previewDuration. Without the path classes the camera has no path.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Component;
struct MonoBehaviour;
} // namespace TorvoEngine
struct Contraption;

// The level's camera limits: the level rectangle is x from left to left + width and y from
// top - height to top.
struct LevelCameraLimits : rt::Object
{
    float left;
    float top;
    float width;
    float height;

    static LevelCameraLimits* Make(float left, float top, float width, float height);
    static void RegisterClass(rt::Image* image);
};

// A point of the camera path: position (x, y) and orthographic size.
struct LevelCameraPathPoint
{
    float x;
    float y;
    float size;
};

struct CameraLevelLink
{
    using Level = TorvoEngine::MonoBehaviour*;
    int32_t (*gameState)(Level level) = nullptr;
    void (*setGameState)(Level level, int32_t state) = nullptr;
    // The level's limits object (null: the level has none).
    LevelCameraLimits* (*cameraLimits)(Level level) = nullptr;
    // The running vehicle (null outside a run).
    Contraption* (*runningContraption)(Level level) = nullptr;
    // The build screen is dragging a part.
    bool (*isBuildDragging)(Level level) = nullptr;
    // The preview flight reached the end of the path.
    void (*previewFinished)(Level level) = nullptr;
    // Finds or builds the camera path on the camera's object (the tour the level's mode offers, else the
    // default path through the preview target, the level's centre at `maxSize` and the build view) and
    // hands the path's duration to the level; false when the object ends up without a path.
    bool (*preparePath)(Level level, TorvoEngine::Component* camera, float maxSize) = nullptr;
    // Point `index` of the path on the camera's object (-1: the last one); false without one.
    bool (*pathPoint)(TorvoEngine::Component* camera, int32_t index, LevelCameraPathPoint* point) = nullptr;
    // Moves position and size along the path (faster while `pressed`); true once the path has finished.
    bool (*advancePath)(TorvoEngine::Component* camera, TorvoEngine::Vector3* position, float* size,
                        bool pressed) = nullptr;
    // The zoom sounds: in (back to building) or out (to the overview).
    void (*playZoomSound)(bool zoomIn) = nullptr;

    // The level finds its camera through the static field s_controller of its class LevelCameraLink
    // when the game has one: the camera sets it to itself when set up and clears it when destroyed.
    static void RegisterCamera(TorvoEngine::MonoBehaviour* camera);
    static void UnregisterCamera(TorvoEngine::MonoBehaviour* camera);

    // The installed link, or the by-name one.
    static inline CameraLevelLink* s_link = nullptr;
    static CameraLevelLink& Get();
    static CameraLevelLink ByName();
};
