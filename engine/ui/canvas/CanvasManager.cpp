/*
 * Keeps the list of root canvases and drives them through a frame. Initialize installs player-loop
 * hooks that size the canvases, have them follow their cameras, build batches, and submit them to
 * cameras or draw them as overlays; Cleanup removes the hooks. Renderers queue themselves per
 * canvas through MarkRendererChanged, and FlushChangedRenderers later makes each queued one write
 * its nodes. Placement has to precede building and building has to precede submission, an order
 * that the hook for a camera rendered on its own repeats itself.
 */
#include "engine/ui/canvas/CanvasManager.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"

namespace UI
{
namespace
{
CanvasManager* g_CanvasManager = nullptr;
void (*g_WillRenderCanvases)() = nullptr;

constexpr int32_t kSlotEarlyUpdate = 6;
constexpr int32_t kSlotLateUpdate = 30;
constexpr int32_t kSlotBeforeBatching = 39;
constexpr int32_t kSlotBatching = 40;
constexpr int32_t kSlotSubmitWorld = 41;
constexpr int32_t kSlotSubmitCameraScreen = 42;

// The depth test the UI shaders read: always for overlays, less-equal for canvases drawn by cameras.
constexpr float kOverlayZTestMode = 8.0f;
constexpr float kCameraZTestMode = 4.0f;

void SetGUIZTestMode(float mode)
{
    // The name object is built on the first call and reused afterwards.
    static const FastPropertyName s_Name("torvo_GUIZTestMode");
    GetGlobalShaderState().properties.SetFloat(s_Name, mode);
}

// A player-loop slot's call of one manager operation; nothing before Initialize or after Cleanup.
template <void (CanvasManager::*Operation)()> void ManagerHook()
{
    if (g_CanvasManager != nullptr)
        (g_CanvasManager->*Operation)();
}

// Slot 40: one frame's batching, counted.
void PrepareBatchesHook()
{
    if (g_CanvasManager == nullptr)
        return;
    CanvasRunCounts& counts = GetCanvasRunCounts();
    // Read once before the callback in PrepareBatches can change the list, so the reset below and
    // the tally at the end agree on whether this frame counts.
    const bool listed = !g_CanvasManager->GetRoots().empty();
    if (listed)
    {
        ++counts.frames;
        counts.frameBuilds = 0;
        counts.frameBatches = 0;
    }
    // The total only needs reading before and after: 10 builds before and 13 after give 3 for this
    // frame.
    const int64_t before = counts.builds;
    g_CanvasManager->PrepareBatches();
    if (listed)
    {
        counts.frameBuilds = counts.builds - before;
        if (counts.frameBuilds > 0)
            ++counts.framesWithBuilds;
    }
}

void RenderOverlaysHook(int32_t display)
{
    if (g_CanvasManager != nullptr)
        g_CanvasManager->RenderOverlays(display);
}

// A camera rendered on its own first has the canvases follow their cameras and build, then gets them.
void StandaloneCameraRenderHook(Camera* camera)
{
    if (g_CanvasManager == nullptr || camera == nullptr || g_CanvasManager->GetRoots().empty())
        return;
    // Following may move a canvas, so it comes before the build, and the build before the
    // submission that uses its batches.
    g_CanvasManager->FollowCameras();
    g_CanvasManager->PrepareBatches();
    g_CanvasManager->SubmitForCamera(*camera);
}

// The roots a submission walks, copied (submitting may change the list), with the depth test of canvases
// drawn by cameras set; a frame without canvases leaves the global properties alone.
std::vector<Canvas*> BeginSubmission(const std::vector<Canvas*>& roots)
{
    if (!roots.empty())
        SetGUIZTestMode(kCameraZTestMode);
    return roots;
}

// The cameras of a list of instance IDs, resolved now.
void AppendCameras(const std::list<int32_t>& ids, std::vector<Camera*>& out)
{
    for (int32_t id : ids)
        if (auto* camera = dynamic_cast<Camera*>(Object::IDToPointer(id)))
            out.push_back(camera);
}

void MarkRenderListsDirty(Canvas& canvas)
{
    // Setting the flag is idempotent, so reaching a canvas both as a root and as a nested canvas
    // does no harm.
    canvas.GetRenderList().flags |= kRenderListDirty;
    for (Canvas* nested : canvas.GetNestedCanvases())
        MarkRenderListsDirty(*nested);
}
} // namespace

CanvasManager* GetCanvasManager()
{
    return g_CanvasManager;
}

bool CompareRootCanvases(const Canvas* a, const Canvas* b)
{
    const int32_t modeA = a->GetEffectiveRenderMode();
    const int32_t modeB = b->GetEffectiveRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == kCameraScreen)
    {
        const float distanceA = a->GetPlaneDistance();
        const float distanceB = b->GetPlaneDistance();
        // A canvas at distance 100 is drawn before one at 50. A NaN distance is unequal to
        // everything yet never greater, so neither canvas comes first; that is no consistent
        // order, and the sort has to tolerate it.
        if (distanceA != distanceB)
            return distanceA > distanceB;
    }
    else if (modeA == kScreenOverlay)
    {
        const int32_t orderA = a->GetSortingOrder();
        const int32_t orderB = b->GetSortingOrder();
        if (orderA != orderB)
            return orderA < orderB;
    }
    // Breaks all remaining ties, including every pair of world canvases, so that the unstable sort
    // still gives a repeatable order.
    return a->GetInstanceID() < b->GetInstanceID();
}

void CanvasManager::AddRootCanvas(Canvas& canvas)
{
    // A second entry would have the canvas updated, built and submitted twice in a frame.
    if (std::find(m_Roots.begin(), m_Roots.end(), &canvas) != m_Roots.end())
        return;
    if (canvas.GetEffectiveRenderMode() != kScreenOverlay)
    {
        m_Roots.push_back(&canvas);
        return;
    }
    const int32_t order = canvas.GetSortingOrder();
    // The strict comparison puts equal orders in order of arrival: adding 5 to 0, 5, 10 places it
    // after the existing 5 and before the 10. The sorting order of every listed canvas is looked
    // at, whatever its mode.
    auto at = std::find_if(m_Roots.begin(), m_Roots.end(),
                           [order](const Canvas* listed) { return listed->GetSortingOrder() > order; });
    m_Roots.insert(at, &canvas);
}

void CanvasManager::RemoveRootCanvas(Canvas& canvas)
{
    auto it = std::find(m_Roots.begin(), m_Roots.end(), &canvas);
    if (it == m_Roots.end())
        return;
    m_Roots.erase(it);
    // The sets are keyed by canvas address, so the entry goes together with the listing. A canvas
    // that was not listed has already returned with its set untouched.
    ForgetCanvas(&canvas);
}

void CanvasManager::SortRootCanvases()
{
    if (!m_Roots.empty())
        BoundedIntroSort(m_Roots.data(), m_Roots.data() + m_Roots.size(), &CompareRootCanvases);
}

int32_t CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    auto it = std::find(m_Roots.begin(), m_Roots.end(), &canvas);
    // For an unlisted canvas the search ends at end(), which makes the difference the list size.
    return static_cast<int32_t>(it - m_Roots.begin());
}

void CanvasManager::MarkAllRenderListsDirty()
{
    for (Canvas* canvas : m_Roots)
        MarkRenderListsDirty(*canvas);
}

void CanvasManager::ForgetCanvas(Canvas* canvas)
{
    if (canvas != nullptr)
        m_ChangedRenderers.erase(canvas);
}

void CanvasManager::MarkRendererChanged(Canvas* canvas, CanvasRenderer* renderer)
{
    // Nothing is queued for an inactive canvas, but the renderer's own dirty mask keeps the bits,
    // because MarkDirty records them before it calls here.
    if (canvas == nullptr || canvas->GetGameObjectPtr() == nullptr || !canvas->GetGameObject().IsActiveInHierarchy())
        return;
    // The set absorbs repeated marks, so a renderer changed five times in a frame is synced once
    // per flush.
    m_ChangedRenderers[canvas].insert(renderer);
}

void CanvasManager::ForgetRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas != nullptr)
        m_ChangedRenderers[canvas].erase(renderer);
}

bool CanvasManager::IsRendererChanged(Canvas* canvas, CanvasRenderer* renderer) const
{
    auto it = m_ChangedRenderers.find(canvas);
    return it != m_ChangedRenderers.end() && it->second.count(renderer) != 0;
}

void CanvasManager::FlushChangedRenderers(Canvas* canvas)
{
    auto it = m_ChangedRenderers.find(canvas);
    if (it == m_ChangedRenderers.end())
        return;
    // A renderer's sync may mark renderers again; those wait for the next flush.
    std::set<CanvasRenderer*> renderers;
    renderers.swap(it->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncToCanvas();
}

void CanvasManager::UpdateCanvases()
{
    // Walks by index and reads the size again each time, since an iterator would be invalidated if
    // an update added or removed a root. The other in-place walks do the same.
    for (size_t i = 0; i < m_Roots.size(); ++i)
        m_Roots[i]->UpdateCanvasRect(false);
}

void CanvasManager::FollowCameras()
{
    for (size_t i = 0; i < m_Roots.size(); ++i)
        if (m_Roots[i]->GetEffectiveRenderMode() == kCameraScreen)
            m_Roots[i]->FollowCameraAndNotify();
}

void CanvasManager::SetWillRenderCanvasesCallback(void (*callback)())
{
    // Held outside the manager, so it can be set before Initialize and stays set across Cleanup.
    g_WillRenderCanvases = callback;
}

void CanvasManager::PrepareBatches()
{
    // Runs before any canvas is updated, so that changes made by the callback get into this
    // frame's batches.
    if (g_WillRenderCanvases != nullptr)
        g_WillRenderCanvases();
    for (size_t i = 0; i < m_Roots.size(); ++i)
        m_Roots[i]->UpdateBatches(false);
}

void CanvasManager::SubmitWorldCanvases()
{
    if (m_Roots.empty())
        return;
    // Copies, so that cameras added or removed while submitting do not disturb the walk.
    std::vector<Camera*> cameras;
    if (RenderManager* render = GetRenderManager())
    {
        AppendCameras(render->GetOffScreenCameraIDs(), cameras);
        AppendCameras(render->GetOnScreenCameraIDs(), cameras);
    }
    // Declared outside both loops, so one counter is passed through every canvas and camera of
    // this pass.
    uint16_t counter = 0;
    for (Canvas* canvas : BeginSubmission(m_Roots))
        if (canvas->GetEffectiveRenderMode() == kWorld)
            for (Camera* camera : cameras)
                canvas->SubmitToCamera(camera, counter, false);
}

void CanvasManager::SubmitCameraScreenCanvases()
{
    uint16_t counter = 0;
    // The copy returned by BeginSubmission lives until the loop ends, so changes to m_Roots in the
    // meantime do not affect the walk.
    for (Canvas* canvas : BeginSubmission(m_Roots))
        if (canvas->GetEffectiveRenderMode() == kCameraScreen)
            canvas->SubmitToCamera(canvas->GetWorldCamera(), counter, false);
}

void CanvasManager::SubmitForCamera(Camera& camera)
{
    uint16_t counter = 0;
    for (Canvas* canvas : BeginSubmission(m_Roots))
    {
        const int32_t mode = canvas->GetEffectiveRenderMode();
        // World canvases go to whichever camera is rendering; a camera-screen canvas goes only to
        // the camera assigned to it.
        if (mode == kWorld || (mode == kCameraScreen && canvas->GetWorldCamera() == &camera))
            canvas->SubmitToCamera(&camera, counter, true);
    }
}

void CanvasManager::RenderOverlays(int32_t display)
{
    if (!IsGfxDevice() || m_Roots.empty())
        return;
    const Vector2f size = GetDisplayRenderingSize(display);
    const int32_t x0 = 0, y0 = 0;
    // Rounded to whole pixels, so a width of 1279.6 becomes 1280.
    const int32_t x1 = static_cast<int32_t>(std::lround(size.x));
    const int32_t y1 = static_cast<int32_t>(std::lround(size.y));
    const RectInt rect{x0, y0, x1 - x0, y1 - y0};
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(rect);
    // An empty rectangle would divide by zero below; using 1 instead gives 2 in the last two
    // components.
    const float w = rect.width > 0 ? static_cast<float>(rect.width) : 1.0f;
    const float h = rect.height > 0 ? static_cast<float>(rect.height) : 1.0f;
    // The index is checked against the table before the write, so a failed lookup writes nothing.
    // For 1920 by 1080 the vector is (1920, 1080, 1 + 1/1920, 1 + 1/1080).
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, "_ScreenParams");
    if (index >= 0 && index < kBuiltinVectorCount)
        device.GetBuiltinParamValues().vectors[index] =
            Vector4f(static_cast<float>(rect.width), static_cast<float>(rect.height), 1.0f + 1.0f / w, 1.0f + 1.0f / h);
    // This is global state; the next camera submission with canvases listed sets it back to the
    // camera mode in BeginSubmission.
    SetGUIZTestMode(kOverlayZTestMode);
    // Copied because drawing may change the list, as with the submissions to cameras.
    const std::vector<Canvas*> roots = m_Roots;
    for (Canvas* canvas : roots)
        if (canvas->GetTargetDisplay() == display && canvas->GetEffectiveRenderMode() == kScreenOverlay)
            canvas->DrawOverlay();
}

CanvasRunCounts& GetCanvasRunCounts()
{
    // Starts at zero on first use and is separate from the manager, so the counts survive Cleanup.
    static CanvasRunCounts s_Counts;
    return s_Counts;
}

void CanvasManager::Initialize()
{
    if (g_CanvasManager != nullptr)
        return;
    g_CanvasManager = new CanvasManager();
    SetPlayerLoopHook(kSlotEarlyUpdate, &ManagerHook<&CanvasManager::UpdateCanvases>);
    // The same operation runs in an early and a late slot, so changes made between the two are
    // picked up in the same frame.
    SetPlayerLoopHook(kSlotLateUpdate, &ManagerHook<&CanvasManager::UpdateCanvases>);
    SetPlayerLoopHook(kSlotBeforeBatching, &ManagerHook<&CanvasManager::FollowCameras>);
    SetPlayerLoopHook(kSlotBatching, &PrepareBatchesHook);
    SetPlayerLoopHook(kSlotSubmitWorld, &ManagerHook<&CanvasManager::SubmitWorldCanvases>);
    SetPlayerLoopHook(kSlotSubmitCameraScreen, &ManagerHook<&CanvasManager::SubmitCameraScreenCanvases>);
    SetPlayerLoopDisplayHook(kPlayerLoopDisplayHookAfterCameras, &RenderOverlaysHook);
    // Checked first so that the hook is not entered twice, which would make a camera rendered on
    // its own build and submit twice.
    if (!GetGlobalCallbacks().beforeStandaloneRender.IsRegistered(&StandaloneCameraRenderHook))
        GetGlobalCallbacks().beforeStandaloneRender.Register(&StandaloneCameraRenderHook);
}

void CanvasManager::Cleanup()
{
    // The hooks come off before the manager is deleted, so none is left installed to run on it.
    SetPlayerLoopHook(kSlotEarlyUpdate, nullptr);
    SetPlayerLoopHook(kSlotLateUpdate, nullptr);
    SetPlayerLoopHook(kSlotBeforeBatching, nullptr);
    SetPlayerLoopHook(kSlotBatching, nullptr);
    SetPlayerLoopHook(kSlotSubmitWorld, nullptr);
    SetPlayerLoopHook(kSlotSubmitCameraScreen, nullptr);
    SetPlayerLoopDisplayHook(kPlayerLoopDisplayHookAfterCameras, nullptr);
    GetGlobalCallbacks().beforeStandaloneRender.Unregister(&StandaloneCameraRenderHook);
    delete g_CanvasManager;
    // The hooks and the renderers test this pointer for null, so it must not keep the address of
    // the deleted manager.
    g_CanvasManager = nullptr;
}
} // namespace UI
