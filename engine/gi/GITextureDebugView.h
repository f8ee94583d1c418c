#pragma once
// A diagnostic view of the GI data: after a camera rendered, one renderer of the GI scene is drawn again
// with one of its system's GI textures (albedo, emission, output, input lighting). The view can step
// through the GI scene's renderers by itself, one every cycle interval. One engine-wide object, made at
// engine start and freed at shutdown (the static callback list).
#include <cstdint>
#include <vector>

#include "engine/interfaces/BuildSettings.h"

class Object;

namespace gi
{
class GITextureDebugView
{
public:
    static bool Exists();
    // The object (made by the start-up pass; null before it and after shutdown).
    static GITextureDebugView* Get();

    ~GITextureDebugView();

    // Called at the end of a camera's render: cycles when asked, keeps the texture of the selected
    // renderer's system current (recreated only when its key changed) and draws it.
    void OnCameraRendered();
    void OnCameraRenderedAt(double now);
    // Moves the selection by delta through the GI scene's renderers (wrapping).
    void Step(int32_t delta);
    // Shows GI texture `textureType` of the first renderer of the GI scene after every camera's render
    // (the selection is made at the first render that finds the scene); a negative type stops the view.
    void Show(int32_t type);
    // Ends the view: the camera callback and the view's texture go.
    void Stop();

    // One entry per renderer of the GI scene mapping (a terrain once): the renderer and its system.
    struct Selection
    {
        int32_t renderer;
        Hash128 system;
    };
    static std::vector<Selection> BuildSelectionList();

    int32_t renderer = 0;
    int32_t textureType = 3;
    Hash128 system;
    Hash128 textureHash;
    int32_t texture = 0; // owned
    uint32_t filterMode = 0;
    bool cycle = false;
    bool paused = false;
    int32_t selectionIndex = 0;
    float cycleInterval = 2.0f;
    double nextSwitchTime = 0.0;
    // How often a texture was made for the view (a changed key); read by the tests.
    int32_t textureCreations = 0;
};

// Draws the texture in a screen corner inside a frame (white when fitted to the screen by a scale above 0,
// amber at its own size) with the GI debug materials, and with a scale above 0 a mesh renderer's UV charts
// over it ("Hidden/GIDebug/UV1sAsPositions": UV mode 1 its realtime charts in its system, 0 its baked
// lightmap's, -1 none); false when there is nothing to draw with (no texture, or the
// "Hidden/GIDebug/TextureUV" shader is not in the build).
bool DrawGIDebugTexture(Object* texture, int32_t uvMode, Object* renderer, int32_t textureType, float scale);
// Draws the 12 edges of a world box (centre, extents; the extents 1 percent larger) as lines in the chart
// colour with "Unlit/Color" and the device's view and projection; false without the shader.
bool DrawGIDebugBox(const float centre[3], const float extents[3]);
// The two draws keep their materials from one draw to the next; this destroys them (the GI module's
// shutdown). GetGIDebugMaterialID: the instance ID kept for a use (0 frame, 1 texture, 2 charts, 3 box;
// 0 when none), read by the tests.
void ReleaseGIDebugMaterials();
int32_t GetGIDebugMaterialID(int32_t use);
} // namespace gi
