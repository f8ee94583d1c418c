#include "engine/ui/canvas/CanvasManager.h"

#include <algorithm>

#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/player/PlayerLoop.h"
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

void UpdateCanvasesHook()
{
    if (g_CanvasManager != nullptr)
        g_CanvasManager->UpdateCanvases();
}

void FollowCamerasHook()
{
    if (g_CanvasManager != nullptr)
        g_CanvasManager->FollowCameras();
}

void PrepareBatchesHook()
{
    if (g_CanvasManager != nullptr)
        g_CanvasManager->PrepareBatches();
}

void MarkRenderListsDirty(Canvas& canvas)
{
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
    return a->GetInstanceID() < b->GetInstanceID();
}

void CanvasManager::AddRootCanvas(Canvas& canvas)
{
    if (std::find(m_Roots.begin(), m_Roots.end(), &canvas) != m_Roots.end())
        return;
    if (canvas.GetEffectiveRenderMode() != kScreenOverlay)
    {
        m_Roots.push_back(&canvas);
        return;
    }
    const int32_t order = canvas.GetSortingOrder();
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
    if (canvas == nullptr || canvas->GetGameObjectPtr() == nullptr || !canvas->GetGameObject().IsActiveInHierarchy())
        return;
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
    g_WillRenderCanvases = callback;
}

void CanvasManager::PrepareBatches()
{
    if (g_WillRenderCanvases != nullptr)
        g_WillRenderCanvases();
    for (size_t i = 0; i < m_Roots.size(); ++i)
        m_Roots[i]->UpdateBatches(false);
}

void CanvasManager::Initialize()
{
    if (g_CanvasManager != nullptr)
        return;
    g_CanvasManager = new CanvasManager();
    SetPlayerLoopHook(kSlotEarlyUpdate, &UpdateCanvasesHook);
    SetPlayerLoopHook(kSlotLateUpdate, &UpdateCanvasesHook);
    SetPlayerLoopHook(kSlotBeforeBatching, &FollowCamerasHook);
    SetPlayerLoopHook(kSlotBatching, &PrepareBatchesHook);
}

void CanvasManager::Cleanup()
{
    SetPlayerLoopHook(kSlotEarlyUpdate, nullptr);
    SetPlayerLoopHook(kSlotLateUpdate, nullptr);
    SetPlayerLoopHook(kSlotBeforeBatching, nullptr);
    SetPlayerLoopHook(kSlotBatching, nullptr);
    delete g_CanvasManager;
    g_CanvasManager = nullptr;
}
} // namespace UI
