#pragma once
// Support of the canvas tests: a fixture base that makes game objects with rect transforms and destroys
// them at the end, and a component that counts the "OnCanvasGroupChanged" messages its game object
// receives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/math/AABB.h"
#include "engine/meshes/Mesh.h"

#include "engine/objects/AddComponent.h"
#include "engine/objects/Component.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace canvas_test
{
// A square mesh from (0, 0) to (size, size), positions only (colours and UVs take their defaults), drawn
// as two triangles.
inline Mesh* MakeSquareMesh(float size)
{
    Mesh* square = CreateObjectOfClass<Mesh>();
    SharedMeshData& data = square->GetWritableSharedData();
    data.m_SubMeshes.clear();
    SubMesh subMesh;
    subMesh.vertexCount = 4;
    subMesh.indexCount = 6;
    data.m_SubMeshes.push_back(subMesh);
    EXPECT_TRUE(data.vertexData.Resize(4, ChannelBit(kShaderChannelVertex), 0, kSingleStreamMasks,
                                       kDefaultChannelFormats));
    const Vector3f corners[4] = {{0, 0, 0}, {0, size, 0}, {size, size, 0}, {size, 0, 0}};
    std::memcpy(data.vertexData.GetChannelPointer(kShaderChannelVertex), corners, sizeof(corners));
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    data.m_IndexBuffer.assign(bytes, bytes + sizeof(indices));
    square->SetBounds(AABB(Vector3f(size / 2, size / 2, 0), Vector3f(size / 2, size / 2, 0)));
    return square;
}

class RectObjectsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
    }
    // A game object with a rect transform, below parent (keeping its local values) when one is given.
    GameObject* MakeObject(const char* name, GameObject* parent)
    {
        const char* const names[] = {"RectTransform", nullptr};
        GameObject* go = CreateGameObject(name, names);
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
        m_Objects.push_back(go);
        return go;
    }
    std::vector<GameObject*> m_Objects;
};

class GroupListener : public Torvo::Component
{
    TORVO_DECLARE_CLASS(GroupListener, Torvo::Component, 1312)

public:
    GroupListener(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void OnGroupChanged(MessageData&) { ++calls; }
    int calls = 0;
};

// Registers the listener class with its handler (in the test start-up).
void RegisterGroupListenerClass();
} // namespace canvas_test
