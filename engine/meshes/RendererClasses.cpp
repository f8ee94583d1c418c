#include "engine/meshes/RendererClasses.h"

#include "engine/meshes/MeshFilter.h"

#include "engine/objects/transform/Transform.h"

TORVO_IMPLEMENT_CLASS(MeshRenderer, "MeshRenderer")
TORVO_IMPLEMENT_CLASS(SkinnedMeshRenderer, "SkinnedMeshRenderer")
TORVO_IMPLEMENT_CLASS(LineRenderer, "LineRenderer")
TORVO_IMPLEMENT_CLASS(SpriteRenderer, "SpriteRenderer")

void RegisterMeshesClassCallbacks()
{
    RegisterRendererClass();
    RegisterClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(SkinnedMeshRenderer::kClassID, &SkinnedMeshRenderer::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
    RegisterClassCallbacks(LineRenderer::kClassID, &LineRenderer::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(SpriteRenderer::kClassID, &SpriteRenderer::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(MeshFilter::kClassID, &MeshFilter::RegisterClassInfoStatic, &MeshFilter::InitializeClass,
                           &MeshFilter::PostInitializeClass, nullptr);
}
