/*
 * Registers the renderer classes together with MeshFilter and WindZone, the base Renderer first.
 * MeshRenderer is also wired to the messages about changes to its meshes and to the render-node
 * table under kRendererMesh. That wiring sits in callbacks, so it happens when the class is
 * initialised and not when the registration function runs.
 */
#include "engine/meshes/RendererClasses.h"

#include "engine/camera/SharedRendererScene.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/WindZone.h"
#include "engine/objects/MessageRegistry.h"

#include "engine/objects/transform/Transform.h"

TORVO_IMPLEMENT_CLASS(MeshRenderer, "MeshRenderer")

void RegisterMeshesClassCallbacks()
{
    RegisterRendererClass();
    RegisterClassCallbacks(
        MeshRenderer::kClassID, &MeshRenderer::RegisterClassInfoStatic,
        []
        {
            RegisterMessageCallback(MeshRenderer::kClassID, kOnDidModifyMesh,
                                    &MemberMessageHandler<MeshRenderer, &MeshRenderer::OnDidModifyMesh>, 0);
            RegisterMessageCallback(MeshRenderer::kClassID, kOnDidModifyMeshBounds,
                                    &MemberMessageHandler<MeshRenderer, &MeshRenderer::OnDidModifyMeshBounds>, 0);
            RegisterMessageCallback(MeshRenderer::kClassID, kOnDidModifyMeshDelete,
                                    &MemberMessageHandler<MeshRenderer, &MeshRenderer::OnDidModifyMeshDelete>,
                                    Mesh::kClassID);
            // The clean-up lambda that ends this call registers nulls under the same renderer
            // type, so the table keeps no pointers to these functions once the class is cleaned
            // up.
            RegisterRenderNodeCallbacks(kRendererMesh, &MeshRenderer::PrepareRenderNode,
                                        &MeshRenderer::PrepareRenderNodeJob, nullptr, nullptr);
        },
        nullptr, [] { RegisterRenderNodeCallbacks(kRendererMesh, nullptr, nullptr, nullptr, nullptr); });
    RegisterSkinnedMeshRendererClass();
    RegisterWindZoneClass();
    RegisterLineRendererClass();
    RegisterSpriteRendererClass();
    RegisterClassCallbacks(MeshFilter::kClassID, &MeshFilter::RegisterClassInfoStatic, &MeshFilter::InitializeClass,
                           &MeshFilter::PostInitializeClass, nullptr);
}
