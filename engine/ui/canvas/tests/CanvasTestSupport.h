#pragma once
// Support of the canvas tests: a fixture base that makes game objects with rect transforms and destroys
// them at the end, and a component that counts the "OnCanvasGroupChanged" messages its game object
// receives.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/Component.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace canvas_test
{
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
