#pragma once
// The canvas manager: one process-wide list of the canvases drawn as roots (every root canvas and every
// nested canvas that overrides sorting), kept in draw order. Overlay canvases are drawn in list order;
// the index of a canvas in it is its render order.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    // Adds a canvas not yet listed: an overlay canvas before the first listed canvas with a greater
    // sorting order (at the end when there is none), any other canvas at the end.
    void AddRootCanvas(Canvas& canvas);
    void RemoveRootCanvas(Canvas& canvas);
    // Sorts with CompareRootCanvases, an unstable sort that stays inside the list even when a plane
    // distance is not a number.
    void SortRootCanvases();
    // The index in the list; the number of listed canvases when the canvas is not listed.
    int32_t GetRenderOrder(const Canvas& canvas) const;
    // Sets RenderListDirty on every listed canvas and, recursively, on their nested canvases.
    void MarkAllRenderListsDirty();
    // Drops the changed-renderer set of a canvas that left a list.
    void ForgetCanvas(Canvas* canvas);

    // Changed-renderer sets: a renderer joins its canvas's set while the canvas's game object is active.
    void MarkRendererChanged(Canvas* canvas, CanvasRenderer* renderer);
    void ForgetRenderer(Canvas* canvas, CanvasRenderer* renderer);
    // Every renderer of the canvas's set, in address order, writes its changes into its nodes; the set
    // is emptied.
    void FlushChangedRenderers(Canvas* canvas);
    bool IsRendererChanged(Canvas* canvas, CanvasRenderer* renderer) const;

    const std::vector<Canvas*>& GetRoots() const { return m_Roots; }

    // Slots 6 and 30: size and place every listed canvas, without camera following.
    void UpdateCanvases();
    // Slot 39: camera-screen roots follow their cameras.
    void FollowCameras();
    // Slot 40: the before-render callback (the script side's "SendWillRenderCanvases", which runs the
    // layout and graphic rebuilds), then every listed canvas (and, through it, its nested canvases) gathers its render list and
    // takes its renderers' changes.
    void PrepareBatches();

    // Slot 41: every world canvas to every off-screen, then on-screen camera (torvo_GUIZTestMode 4).
    void SubmitWorldCanvases();
    // Slot 42: every camera-screen canvas to its camera.
    void SubmitCameraScreenCanvases();
    // A camera rendered on its own: the world canvases and the camera-screen canvases of that camera,
    // forced (the camera need not be enabled).
    void SubmitForCamera(Camera& camera);
    // Slot 43, after the display's cameras: the viewport and screen parameters of the display, then the
    // overlay canvases of that display in list order (torvo_GUIZTestMode 8).
    void RenderOverlays(int32_t display);

    // The before-render callback of slot 40; null calls nothing.
    static void SetWillRenderCanvasesCallback(void (*callback)());

    static void Initialize();
    static void Cleanup();

private:
    std::vector<Canvas*> m_Roots;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_ChangedRenderers;
};

// True when a is drawn before b: smaller effective mode first; camera-screen canvases farther first;
// overlay canvases by sorting order; then the smaller instance ID.
bool CompareRootCanvases(const Canvas* a, const Canvas* b);

// The manager, null before Initialize and after Cleanup.
CanvasManager* GetCanvasManager();

// What the canvases of this process did, for the player's end report: the frames whose batching slot
// ran with canvases listed, the batch builds started (all frames, and in the frames that started any),
// and the builds and drawn batches (overlay draws plus batches handed to cameras) since the last
// batching slot began, i.e. of the last frame once the run stops. Main thread only.
struct CanvasRunCounts
{
    int64_t frames = 0;
    int64_t framesWithBuilds = 0;
    int64_t builds = 0;
    int64_t frameBuilds = 0;
    int64_t frameBatches = 0;
};
CanvasRunCounts& GetCanvasRunCounts();
} // namespace UI
