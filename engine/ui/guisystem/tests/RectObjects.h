// The game objects a UI test makes: each with a rect transform, under an optional parent, destroyed
// together (the last made first) when the test is done with them.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"

namespace guisystem_tests
{
class RectObjects
{
public:
    ::GameObject* Make(const char* name, ::GameObject* parent)
    {
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* go = CreateGameObject(name, kComponents);
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
        m_made.push_back(go);
        return go;
    }
    // For an object the test destroys itself.
    void Forget(::GameObject* go) { m_made.erase(std::find(m_made.begin(), m_made.end(), go)); }
    void DestroyAll()
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            DestroyObject(*it);
        m_made.clear();
    }
    static TorvoEngine::GameObject* Script(::GameObject* go)
    {
        return reinterpret_cast<TorvoEngine::GameObject*>(Scripting::GetOrCreateScriptingObject(go));
    }

private:
    std::vector<::GameObject*> m_made;
};
} // namespace guisystem_tests
