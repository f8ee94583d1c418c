// Native bodies of TorvoEngine.LineRenderer: the widths, the two colours (stored as bytes), the point count,
// one point and the space flag of the engine's line renderer.
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/rendering/Drawing.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

::LineRenderer& Self(TE::LineRenderer* self)
{
    // Each body below starts here, and the result is used without a null test, so Receiver has to
    // deliver a renderer.
    return *bindings::Receiver<::LineRenderer>(self);
}

// Builds the engine colour channel by channel, so the two types need not share a layout. Alpha is
// carried over too.
ColorRGBAf ToColor(const TE::Color& color)
{
    return ColorRGBAf(color.r, color.g, color.b, color.a);
}
} // namespace

void RegisterLineRendererBindings()
{
    // Unlike the light's setters, these bodies run no consistency check afterwards; the renderer
    // gets the numbers as the script gave them.
    icall::Register<Id::LineRenderer_INTERNAL_CALL_SetWidth>(
        [](TE::LineRenderer* self, float start, float end) { Self(self).SetWidth(start, end); });
    icall::Register<Id::LineRenderer_INTERNAL_CALL_SetColors>(
        [](TE::LineRenderer* self, TE::Color* start, TE::Color* end)
        { Self(self).SetColors(ToColor(*start), ToColor(*end)); });
    // The count is handed on unchecked, negative values included.
    icall::Register<Id::LineRenderer_INTERNAL_CALL_SetVertexCount>([](TE::LineRenderer* self, int32_t count)
                                                                   { Self(self).SetVertexCount(count); });
    // The index is not compared with the point count here, so bounds are left to the renderer's
    // SetPosition.
    icall::Register<Id::LineRenderer_INTERNAL_CALL_SetPosition>(
        [](TE::LineRenderer* self, int32_t index, TE::Vector3* position)
        { Self(self).SetPosition(index, Vector3f(position->x, position->y, position->z)); });
    icall::Register<Id::LineRenderer_set_useWorldSpace>([](TE::LineRenderer* self, bool value)
                                                        { Self(self).SetUseWorldSpace(value); });
}
