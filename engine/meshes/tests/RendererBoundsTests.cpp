// Renderer bounds of a game object: world bounds through the renderer's transform, local bounds in
// the space of the renderer's transform, another object's transform followed while it lives, and the
// zero-box answers; the scene's renderers as the lighting settings collect them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/camera/EnlightenSceneMapping.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererBounds.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/NamedObject.h"
#include "engine/textures/Sprite.h"

namespace
{
void ExpectBox(const AABB& box, Vector3f center, Vector3f extent)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(center[i], box.GetCenter()[i], 1e-5f) << i;
        EXPECT_NEAR(extent[i], box.GetExtent()[i], 1e-5f) << i;
    }
}

GameObject* MakeObject(const char* name, const char* const* components)
{
    GameObject* gameObject = CreateGameObject(name, components);
    EXPECT_NE(nullptr, gameObject);
    return gameObject;
}

const char* const kWithRenderer[] = {"Transform", "MeshRenderer", nullptr};
const char* const kPlain[] = {"Transform", nullptr};
} // namespace

TEST(RendererBounds, NoRendererOrNoExtentGivesZeroBox)
{
    GameObject* plain = MakeObject("Plain", kPlain);
    AABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererWorldBounds(*plain, out));
    ExpectBox(out, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    out = AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererLocalBounds(*plain, out));
    ExpectBox(out, Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    // A renderer placed away from the origin but with empty bounds still answers false.
    GameObject* empty = MakeObject("Empty", kWithRenderer);
    empty->GetTransform()->SetLocalPosition(Vector3f(3, 0, 0));
    out = AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GetRendererWorldBounds(*empty, out));
    ExpectBox(out, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    EXPECT_FALSE(GetRendererLocalBounds(*empty, out));
    DestroyObject(plain);
    DestroyObject(empty);
}

// The renderer's local bounds come from its mesh: a mesh with just these bounds.
Mesh* GiveMeshWithBounds(GameObject& gameObject, const AABB& bounds)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    mesh->SetBounds(bounds);
    gameObject.QueryComponent<MeshRenderer>()->SetSharedMeshID(mesh->GetInstanceID());
    return mesh;
}

TEST(RendererBounds, WorldAndLocalBoundsFollowTheRendererTransform)
{
    GameObject* gameObject = MakeObject("Mesh", kWithRenderer);
    Transform* transform = gameObject->GetTransform();
    transform->SetLocalPosition(Vector3f(10, 0, 0));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    Renderer* renderer = gameObject->QueryComponent<Renderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_TRUE(renderer->IsTransformInfoStale()); // a new renderer refreshes on its first query
    Mesh* mesh = GiveMeshWithBounds(*gameObject, AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));

    AABB world, local;
    ASSERT_TRUE(GetRendererWorldBounds(*gameObject, world));
    ExpectBox(world, Vector3f(12, 0, 0), Vector3f(2, 4, 6));
    EXPECT_FALSE(renderer->IsTransformInfoStale());
    ASSERT_TRUE(GetRendererLocalBounds(*gameObject, local));
    ExpectBox(local, Vector3f(1, 0, 0), Vector3f(1, 2, 3));

    // The renderer learns of the move through the transform-changed message.
    transform->SetLocalPosition(Vector3f(0, 5, 0));
    EXPECT_TRUE(renderer->IsTransformInfoStale());
    ASSERT_TRUE(GetRendererWorldBounds(*gameObject, world));
    ExpectBox(world, Vector3f(2, 5, 0), Vector3f(2, 4, 6));

    // New mesh bounds reach the renderer through the mesh's message.
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_TRUE(renderer->IsTransformInfoStale());
    ASSERT_TRUE(GetRendererWorldBounds(*gameObject, world));
    ExpectBox(world, Vector3f(0, 5, 0), Vector3f(2, 2, 2));
    DestroyObject(gameObject);
    DestroyObject(mesh);
}

TEST(RendererBounds, AnotherTransformIsFollowedWhileAlive)
{
    GameObject* gameObject = MakeObject("Mesh", kWithRenderer);
    gameObject->GetTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    gameObject->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    GameObject* root = MakeObject("BatchRoot", kPlain);
    root->GetTransform()->SetLocalPosition(Vector3f(5, 0, 0));

    Renderer* renderer = gameObject->QueryComponent<Renderer>();
    Mesh* mesh = GiveMeshWithBounds(*gameObject, AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
    renderer->SetTransformOverride(root->GetTransform());
    EXPECT_EQ(root->GetTransform(), renderer->GetRendererTransform());

    AABB world, local;
    ASSERT_TRUE(GetRendererWorldBounds(*gameObject, world));
    ExpectBox(world, Vector3f(6, 0, 0), Vector3f(1, 2, 3));
    // The local bounds use the followed transform's world-to-local matrix: the renderer's world
    // matrix and that inverse cancel out.
    ASSERT_TRUE(GetRendererLocalBounds(*gameObject, local));
    ExpectBox(local, Vector3f(1, 0, 0), Vector3f(1, 2, 3));

    // Once the followed object is gone the shared default (identity) transform takes its place.
    DestroyObject(root);
    EXPECT_EQ(nullptr, renderer->GetRendererTransform());
    renderer->MarkTransformChanged();
    ASSERT_TRUE(GetRendererWorldBounds(*gameObject, world));
    ExpectBox(world, Vector3f(1, 0, 0), Vector3f(1, 2, 3));

    renderer->SetTransformOverride(nullptr);
    EXPECT_EQ(gameObject->GetTransform(), renderer->GetRendererTransform());
    DestroyObject(gameObject);
    DestroyObject(mesh);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterMeshClassCallbacks();
        RegisterNamedObjectClassCallbacks();
        RegisterSpriteClassCallbacks();
    };
    return startup;
}

// The scene renderers the lighting settings renumber when a scene's GI group goes: every live renderer of
// any renderer kind, not a persistent one (an asset's), and nothing that is not a renderer.
TEST(SceneRenderers, EveryLiveRendererOfAnyKindButNoPersistentOne)
{
    const char* const kWithSprite[] = {"Transform", "SpriteRenderer", nullptr};
    GameObject* mesh = MakeObject("Mesh", kWithRenderer);
    GameObject* sprite = MakeObject("Sprite", kWithSprite);
    GameObject* asset = MakeObject("Asset", kWithRenderer);
    GameObject* plain = MakeObject("Plain", kPlain);
    Object* meshRenderer = mesh->QueryComponent<MeshRenderer>();
    Object* spriteRenderer = sprite->QueryComponent<SpriteRenderer>();
    Object* assetRenderer = asset->QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, meshRenderer);
    ASSERT_NE(nullptr, spriteRenderer);
    ASSERT_NE(nullptr, assetRenderer);
    Object::SetIsPersistent(assetRenderer, true);

    std::vector<Object*> found{plain};
    EnlightenSceneMapping::CollectSceneRenderers(found);
    auto has = [&](Object* o) { return std::find(found.begin(), found.end(), o) != found.end(); };
    EXPECT_TRUE(has(meshRenderer));
    EXPECT_TRUE(has(spriteRenderer));
    EXPECT_FALSE(has(assetRenderer)) << "a persistent renderer";
    EXPECT_FALSE(has(plain)) << "the list starts empty";
    for (Object* o : found)
    {
        EXPECT_FALSE(o->IsPersistent());
        EXPECT_TRUE(o->IsDerivedFromClass(25)) << o->GetClassID();
    }

    Object::SetIsPersistent(assetRenderer, false);
    for (GameObject* g : {mesh, sprite, asset, plain})
        DestroyObject(g);
}
