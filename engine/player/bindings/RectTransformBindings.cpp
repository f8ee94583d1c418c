// Native bodies of TorvoEngine.RectTransform: the layout values of the engine's rect transform, read and
// written by address (object receiver), and many rects placed at their parents' edges in one call. The
// setters go through the engine's setters, which mark the layout for update.
#include <cstring>

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/ui/RectTransform.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

static_assert(sizeof(TE::Vector2) == sizeof(Vector2f));
static_assert(sizeof(TE::Rect) == sizeof(UI::Rectf));
static_assert(sizeof(TE::Vector3) == sizeof(Vector3f));

UI::RectTransform& Self(TE::RectTransform* self)
{
    return *bindings::Receiver<UI::RectTransform>(self);
}

template <const Vector2f& (UI::RectTransform::*Get)() const> void GetValue(TE::RectTransform* self, TE::Vector2* out)
{
    const Vector2f& value = (Self(self).*Get)();
    std::memcpy(out, &value, sizeof(value));
}
template <void (UI::RectTransform::*Set)(const Vector2f&)> void SetValue(TE::RectTransform* self, TE::Vector2* in)
{
    UI::RectTransform& transform = Self(self);
    Vector2f value;
    std::memcpy(&value, in, sizeof(value));
    (transform.*Set)(value);
}
} // namespace

void RegisterRectTransformBindings()
{
    icall::Register<Id::RectTransform_INTERNAL_get_rect>(
        [](TE::RectTransform* self, TE::Rect* out)
        {
            const UI::Rectf rect = Self(self).GetRect(); // recomputed from the anchors while all four are 0
            std::memcpy(out, &rect, sizeof(rect));
        });
    icall::Register<Id::RectTransform_INTERNAL_get_anchorMin>(&GetValue<&UI::RectTransform::GetAnchorMin>);
    icall::Register<Id::RectTransform_INTERNAL_set_anchorMin>(&SetValue<&UI::RectTransform::SetAnchorMin>);
    icall::Register<Id::RectTransform_INTERNAL_get_anchorMax>(&GetValue<&UI::RectTransform::GetAnchorMax>);
    icall::Register<Id::RectTransform_INTERNAL_set_anchorMax>(&SetValue<&UI::RectTransform::SetAnchorMax>);
    icall::Register<Id::RectTransform_INTERNAL_get_anchoredPosition>(
        &GetValue<&UI::RectTransform::GetAnchoredPosition>);
    icall::Register<Id::RectTransform_INTERNAL_set_anchoredPosition>(
        &SetValue<&UI::RectTransform::SetAnchoredPosition>);
    icall::Register<Id::RectTransform_INTERNAL_get_sizeDelta>(&GetValue<&UI::RectTransform::GetSizeDelta>);
    icall::Register<Id::RectTransform_INTERNAL_set_sizeDelta>(&SetValue<&UI::RectTransform::SetSizeDelta>);
    icall::Register<Id::RectTransform_INTERNAL_get_pivot>(&GetValue<&UI::RectTransform::GetPivot>);
    icall::Register<Id::RectTransform_INTERNAL_set_pivot>(&SetValue<&UI::RectTransform::SetPivot>);
    icall::Register<Id::RectTransform_INTERNAL_GetWorldCorners>(
        [](TE::RectTransform* self, TE::Vector3* out)
        {
            Vector3f corners[4];
            Self(self).GetWorldCorners(corners);
            std::memcpy(out, corners, sizeof(corners));
        });
    icall::Register<Id::RectTransform_INTERNAL_CALL_PlaceAllAtParentEdge>(
        [](rt::Array<TE::RectTransform*>* rects, rt::Array<TE::Vector2>* placements, int32_t count,
           int32_t edge)
        {
            const int32_t axis = edge == static_cast<int32_t>(TE::ParentEdge::Top) ||
                                         edge == static_cast<int32_t>(TE::ParentEdge::Bottom)
                                     ? 1
                                     : 0;
            const bool fromEnd = edge == static_cast<int32_t>(TE::ParentEdge::Top) ||
                                 edge == static_cast<int32_t>(TE::ParentEdge::Right);
            // Each element is read when its turn comes: a component told of an earlier rect's change may
            // have changed the arrays' later items.
            for (int32_t i = 0; i < count && i < rects->Length() && i < placements->Length(); ++i)
            {
                Object* native = bindings::NativeOf(rects->Data()[i]);
                if (native == nullptr || !native->IsDerivedFromClass(kClassRectTransform))
                    continue;
                const TE::Vector2 placement = placements->Data()[i];
                static_cast<UI::RectTransform*>(native)->PlaceAtParentEdge(axis, fromEnd, placement.x,
                                                                           placement.y);
            }
        });
    // The screen-point test and the pixel snapping of RectTransformUtility ask a canvas: their bodies are
    // the canvas module's.
}
