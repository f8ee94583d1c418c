// guisystem.LayoutRebuildTask: how the UI asks for layout. MarkLayoutDirty finds the outermost rect
// of the connected layout and queues one pooled entry for it in the rebuild registry; in the layout
// phase the entry sizes the subtree bottom-up and applies it top-down, horizontal before vertical.
// Entries compare equal by root, so one root is queued at most once per frame.
#pragma once

#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "engine/ui/guisystem/events/RecyclePool.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"

namespace guisystem
{
struct LayoutRebuildTask : rt::Object
{
    TorvoEngine::RectTransform* root;
    int32_t rootHash; // the root's instance ID; 0 while pooled

    static RecyclePool<LayoutRebuildTask>& TaskPool() { return s_taskPool; }

    static void MarkLayoutDirty(TorvoEngine::RectTransform* rect);
    // How many times MarkLayoutDirty has been called: every change to what a size provider answers
    // (its settings, its being enabled) comes through it, so answers read while the count stays still stand.
    static uint64_t DirtyMarks() { return s_dirtyMarks; }
    static void RebuildLayoutNow(TorvoEngine::RectTransform* root);
    static void QueueLayoutRoot(TorvoEngine::RectTransform* root);
    static void RemoveInactiveBehaviours(rt::List<TorvoEngine::Component*>* components);
    static bool HasActiveContainer(TorvoEngine::RectTransform* rect, rt::List<TorvoEngine::Component*>* scratch);
    static bool HasActiveDriver(TorvoEngine::RectTransform* rect, rt::List<TorvoEngine::Component*>* scratch);
    // Subscribes MarkLayoutDirty to the rect transforms' reapply-driven-properties notification (once).
    static void SubscribeToDrivenProperties();

    // The rebuildable slots.
    void Rebuild(RebuildPhase phase);
    TorvoEngine::Transform* get_transform() { return root; }
    void LayoutRebuildDone() { s_taskPool.Return(this); }
    void GraphicRebuildDone() {}
    bool IsDestroyed() { return TorvoEngine::Object::op_Equality(root, nullptr); }

    bool Equals(rt::Object* other);
    int32_t GetHashCode() { return rootHash; }
    rt::String* ToString();

    void Bind(TorvoEngine::RectTransform* value);
    void Unbind();

private:
    static void UnbindEntry(LayoutRebuildTask* entry) { entry->Unbind(); }
    static inline RecyclePool<LayoutRebuildTask> s_taskPool{nullptr, &UnbindEntry};
    static inline uint64_t s_dirtyMarks = 0;
};

void RegisterLayoutRebuildTaskClasses(rt::Image* image);
} // namespace guisystem
