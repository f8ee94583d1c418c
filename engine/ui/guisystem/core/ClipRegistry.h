// guisystem.ClipRegistry: the clippers (rect masks) that apply their clip rectangles once per frame,
// after the layout phases and before any graphic rebuilds its geometry; ClipRectUtility computes the
// rectangles they apply.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "engine/ui/guisystem/core/IndexedList.h"

namespace guisystem
{
struct RectMask2D;

struct IRectClipper : rt::Object
{
    static inline rt::Method* s_ApplyClip = nullptr;
    void ApplyClip();
};

struct ClipRegistry : rt::Object
{
    IndexedList<IRectClipper*>* clippers;

    static inline ClipRegistry* s_instance = nullptr;

    void Ctor() { clippers = rt::NewObject<IndexedList<IRectClipper*>>(); }

    static ClipRegistry* Instance();
    // A null clipper is ignored; a clipper registered twice is kept once.
    static void Register(IRectClipper* clipper);
    static void Unregister(IRectClipper* clipper);
    // Walks the clippers by index, re-reading the count: one registered meanwhile applies in this pass.
    void ApplyAll();
};

struct ClipRectUtility
{
    // The intersection, or the all-zero rect when they do not overlap (touching rects give a zero
    // width or height).
    static TorvoEngine::Rect IntersectRects(TorvoEngine::Rect a, TorvoEngine::Rect b);
    // The intersection of the masks' canvas rectangles; `valid` false, and the all-zero rect, when there
    // is no mask or the intersection has no area.
    static TorvoEngine::Rect CombinedClipRect(rt::List<RectMask2D*>* masks, bool* valid);
};

void RegisterClipRegistryClasses(rt::Image* image);
} // namespace guisystem
