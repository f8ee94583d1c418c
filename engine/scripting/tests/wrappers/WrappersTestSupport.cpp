/*
 * Builds game objects for a test and tears them down again. Make stores instance IDs, not
 * pointers, so DestroyAll can look each one up and skip objects the test has already destroyed.
 * Both ways of adding a component go through AddEngineComponent.
 */
#include "engine/scripting/tests/wrappers/WrappersTestSupport.h"

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"

namespace wrtest
{
SceneBuilder::~SceneBuilder()
{
    DestroyAll();
}

GameObject& SceneBuilder::Make(const char* name, GameObject* parent)
{
    static const char* const kTransform[] = {"Transform", nullptr};
    GameObject* gameObject = CreateGameObject(name, kTransform);
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform());
    m_GameObjects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

MonoBehaviour& SceneBuilder::AddScript(GameObject& gameObject, ScriptingClassPtr klass)
{
    // The cast holds because the component is created with MonoBehaviour's class ID. The script
    // class is set afterwards, on the finished component.
    MonoBehaviour& behaviour =
        static_cast<MonoBehaviour&>(AddEngineComponent(gameObject, kClassMonoBehaviour));
    behaviour.SetScriptByClass(klass);
    return behaviour;
}

Torvo::Component& SceneBuilder::AddEngineComponent(GameObject& gameObject, int32_t classID)
{
    Torvo::Component* component = AddComponent(gameObject, classID);
    return *component;
}

void SceneBuilder::DestroyAll()
{
    // Reverse creation order reaches a child before the parent it was made under, as Make needs
    // the parent to exist already.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObject(object);
    m_GameObjects.clear();
}
} // namespace wrtest
