/*
 * Registers a behaviour that puts one flat coloured rectangle on a canvas without any UI widget.
 * Registration exposes its size and colour fields and its Start to the runtime; Start then reads
 * those fields, builds a four-vertex mesh and hands it to the CanvasRenderer on the same object.
 * Each success is printed with a running total.
 */
#include "tools/player/CanvasProbe.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

// Shared by all instances; an object that has no renderer leaves it unchanged.
int s_Fed = 0;

struct CanvasQuad : TE::MonoBehaviour
{
    float width;
    float height;
    float red;
    float green;
    float blue;
    float alpha;

    void Ctor()
    {
        // The base constructor runs first, then the defaults give a 20 x 20 opaque white quad.
        MonoBehaviour::Ctor();
        width = height = 20.0f;
        red = green = blue = alpha = 1.0f;
    }

    void Start()
    {
        rt::Frame frame;
        auto* renderer = get_gameObject()->GetComponent<TE::CanvasRenderer>();
        if (renderer == nullptr)
        {
            std::printf("CanvasProbe: %s has no canvas renderer\n", rt::StringToUtf8(get_name()).c_str());
            return;
        }
        // A quad from the element's origin, wound as the UI toolkit winds its quads.
        auto* vertices = rt::NewArray<TE::Vector3>(4);
        (*vertices)[0] = TE::Vector3{0.0f, 0.0f, 0.0f};
        (*vertices)[1] = TE::Vector3{0.0f, height, 0.0f};
        (*vertices)[2] = TE::Vector3{width, height, 0.0f};
        (*vertices)[3] = TE::Vector3{width, 0.0f, 0.0f};
        // Two triangles share the diagonal from corner 0 to corner 2. At 20 x 20 they are (0,0),
        // (0,20), (20,20) and (20,20), (20,0), (0,0).
        auto* triangles = rt::NewArray<int32_t>(6);
        const int32_t order[6] = {0, 1, 2, 2, 3, 0};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = order[i];
        auto* mesh = rt::NewObject<TE::Mesh>();
        mesh->set_vertices(vertices);
        mesh->set_triangles(triangles);
        renderer->SetMesh(mesh);
        // One material slot, matching index 0 in the SetMaterial call below.
        renderer->set_materialCount(1);
        renderer->SetMaterial(TE::Canvas::GetDefaultCanvasMaterial(), 0);
        // The mesh carries no vertex colours, so the tint comes from the renderer alone.
        renderer->SetColor(TE::Color{red, green, blue, alpha});
        ++s_Fed;
        std::printf("CanvasProbe: %s fed a %.0f x %.0f quad (%d so far)\n", rt::StringToUtf8(get_name()).c_str(), width,
                    height, s_Fed);
    }
};
} // namespace

void RegisterCanvasProbe(rt::Image* image)
{
    // A field added to CanvasQuad needs its own entry here to be known to the runtime.
    rt::ClassBuilder<CanvasQuad, TE::MonoBehaviour>(image, "Demo", "CanvasQuad", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(CanvasQuad, width)
        .TORVO_RT_FIELD(CanvasQuad, height)
        .TORVO_RT_FIELD(CanvasQuad, red)
        .TORVO_RT_FIELD(CanvasQuad, green)
        .TORVO_RT_FIELD(CanvasQuad, blue)
        .TORVO_RT_FIELD(CanvasQuad, alpha)
        .constructor<&CanvasQuad::Ctor>()
        .TORVO_RT_METHOD(CanvasQuad, Start);
}
