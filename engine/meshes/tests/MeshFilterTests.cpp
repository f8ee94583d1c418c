// MeshFilter: the mesh it names reaches the game object's MeshRenderer when set, when the renderer is added
// later, and after loading.
#include <gtest/gtest.h>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"

namespace
{
template <class T> T* ComponentOf(GameObject& gameObject)
{
    return static_cast<T*>(gameObject.QueryComponentExactClass(T::kClassID));
}

TEST(MeshFilter, RendererReceivesTheMeshWhenSetAndWhenAddedLater)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const char* const kFilterOnly[] = {"Transform", "MeshFilter", nullptr};
    GameObject* gameObject = CreateGameObject("Filtered", kFilterOnly);
    ASSERT_NE(gameObject, nullptr);
    MeshFilter* filter = ComponentOf<MeshFilter>(*gameObject);
    ASSERT_NE(filter, nullptr);
    filter->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(filter->GetSharedMeshInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(filter->GetSharedMesh(), mesh);

    // A renderer added after the filter gets the mesh without any further call.
    ASSERT_NE(AddComponent(*gameObject, MeshRenderer::kClassID), nullptr);
    MeshRenderer* renderer = ComponentOf<MeshRenderer>(*gameObject);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());

    // Setting the mesh again hands it over again, even after the renderer was changed behind its back.
    renderer->SetSharedMeshID(0);
    filter->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());
    filter->SetInstantiatedMesh(nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
    EXPECT_EQ(filter->GetSharedMesh(), nullptr);

    // After load the filter's mesh reaches a renderer that holds another one.
    filter->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetSharedMeshID(12345);
    filter->AfterLoad(0);
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());

    // A destroyed mesh leaves an ID that resolves to null.
    DestroyObject(mesh);
    EXPECT_EQ(filter->GetSharedMesh(), nullptr);
    DestroyObject(gameObject);
}
} // namespace
