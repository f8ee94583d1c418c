// The modal overlays of the screen, one entry per owner: a screen that brings content to the front (the
// reward machine's reveal) pushes an entry naming the sorting layer that content draws on, an optional
// parent transform, a flag and the facing; popping removes the owner's entry. Pushing again for the same
// owner replaces its entry and puts it on top. Entries of destroyed owners drop out at the next query.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

struct ScreenOverlayEntry : rt::Object
{
    TorvoEngine::Object* m_owner;
    rt::String* m_sortingLayer;
    TorvoEngine::Transform* m_parent;
    bool m_flag;
    TorvoEngine::Vector3 m_facing;

    void Ctor() {}
};

struct ScreenOverlay : rt::Object
{
    static inline rt::List<ScreenOverlayEntry*>* s_entries = nullptr;

    static void Push(TorvoEngine::Object* owner, rt::String* sortingLayer, TorvoEngine::Transform* parent,
                     bool flag, TorvoEngine::Vector3 facing);
    // Nothing when the owner has no entry.
    static void Pop(TorvoEngine::Object* owner);
    static int32_t get_Count();
    // The last pushed entry of a live owner; null when none.
    static ScreenOverlayEntry* get_Top();
    static bool Has(TorvoEngine::Object* owner);
    static void Clear() { s_entries = nullptr; }

    static void RegisterClass(rt::Image* image);
};
