#include "engine/meshes/RendererClasses.h"

#include "engine/meshes/MeshFilter.h"

#include "engine/objects/transform/Transform.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Renderer, "Renderer")
TORVO_IMPLEMENT_CLASS(MeshRenderer, "MeshRenderer")
TORVO_IMPLEMENT_CLASS(SkinnedMeshRenderer, "SkinnedMeshRenderer")
TORVO_IMPLEMENT_CLASS(LineRenderer, "LineRenderer")
TORVO_IMPLEMENT_CLASS(SpriteRenderer, "SpriteRenderer")

void Renderer::SetTransformOverride(Transform* transform)
{
    m_TransformOverride = transform;
    m_UseTransformOverride = transform != nullptr;
    MarkTransformChanged();
}

Transform* Renderer::GetRendererTransform() const
{
    if (m_UseTransformOverride)
        return m_TransformOverride.Dereference();
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void Renderer::UpdateTransformInfo()
{
    Transform* transform = GetRendererTransform();
    if (transform != nullptr)
        transform->GetLocalToWorldMatrix(m_WorldMatrix);
    else
        m_WorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

void RegisterMeshesClassCallbacks()
{
    RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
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
