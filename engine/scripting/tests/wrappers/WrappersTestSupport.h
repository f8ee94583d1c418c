#pragma once
// Game objects with script components for the wrapper tests; every object made is destroyed at the
// end of the test.
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/ScriptingTypes.h"

namespace wrtest
{
class SceneBuilder
{
public:
    SceneBuilder() = default;
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // An active game object with a transform, under the parent when one is given.
    GameObject& Make(const char* name, GameObject* parent = nullptr);
    // A script component of the class, created with its script instance.
    MonoBehaviour& AddScript(GameObject& gameObject, ScriptingClassPtr klass);
    template <class T> T& AddEngine(GameObject& gameObject);

    // Destroys every live game object made here (children first).
    void DestroyAll();

private:
    Torvo::Component& AddEngineComponent(GameObject& gameObject, int32_t classID);
    std::vector<int32_t> m_GameObjects;
};

template <class T> T& SceneBuilder::AddEngine(GameObject& gameObject)
{
    return static_cast<T&>(AddEngineComponent(gameObject, T::kClassID));
}
} // namespace wrtest
