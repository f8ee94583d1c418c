// guisystem.CanvasRebuildRegistry: where UI elements wait for their layout or geometry to be rebuilt.
// Once per frame, when the engine raises the canvas class's before-render event, it runs the layout
// queue through three phases, the clip registry's pass, then the graphic queue through two phases.
#pragma once

#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/guisystem/core/IndexedList.h"

namespace guisystem
{
enum class RebuildPhase : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};

// What a queued element offers.
struct IRebuildable : rt::Object
{
    static inline rt::Method* s_Rebuild = nullptr;
    static inline rt::Method* s_GetTransform = nullptr;
    static inline rt::Method* s_LayoutRebuildDone = nullptr;
    static inline rt::Method* s_GraphicRebuildDone = nullptr;
    static inline rt::Method* s_IsDestroyed = nullptr;

    void Rebuild(RebuildPhase phase);
    TorvoEngine::Transform* get_transform();
    void LayoutRebuildDone();
    void GraphicRebuildDone();
    bool IsDestroyed();
};

struct CanvasRebuildRegistry : rt::Object
{
    bool layoutRebuilding;
    bool graphicRebuilding;
    // Set for the whole of a run: a run started from inside one (a listener forcing a canvas update)
    // does nothing.
    bool running;
    IndexedList<IRebuildable*>* layoutQueue;
    IndexedList<IRebuildable*>* graphicQueue;

    static inline CanvasRebuildRegistry* s_instance = nullptr;

    void Ctor();

    static CanvasRebuildRegistry* Instance();
    static void QueueLayoutRebuild(IRebuildable* element) { Instance()->AddLayout(element); }
    static bool TryQueueLayoutRebuild(IRebuildable* element) { return Instance()->AddLayout(element); }
    static bool QueueGraphicRebuild(IRebuildable* element) { return Instance()->AddGraphic(element); }
    static void Dequeue(IRebuildable* element);
    static bool IsLayoutRebuilding() { return Instance()->layoutRebuilding; }
    static bool IsGraphicRebuilding() { return Instance()->graphicRebuilding; }

    bool AddLayout(IRebuildable* element);
    bool AddGraphic(IRebuildable* element);
    void RemoveLayout(IRebuildable* element);
    void RemoveGraphic(IRebuildable* element);
    void RunRebuilds();
    void DropDeadElements();

    static bool IsUsable(IRebuildable* element);
    static int32_t AncestorCount(TorvoEngine::Transform* t);
    static int32_t CompareByDepth(IRebuildable* a, IRebuildable* b);
};

// What the registry's runs of this process rebuilt, for the player's end report: the runs, the elements
// that left the layout and graphic queues done (all runs, and the last run's). Main thread only.
struct RebuildRunCounts
{
    int64_t runs = 0;
    int64_t runsWithRebuilds = 0;
    int64_t layoutRebuilds = 0;
    int64_t graphicRebuilds = 0;
    int64_t lastLayoutRebuilds = 0;
    int64_t lastGraphicRebuilds = 0;
};
RebuildRunCounts& GetRebuildRunCounts();

void RegisterRebuildRegistryClasses(rt::Image* image);
} // namespace guisystem
