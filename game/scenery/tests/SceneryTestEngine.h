#pragma once
// Poses, tags, renderers and screen input over the game's test engine, for the scenery tests: each
// game object has a local position and scale, its world position is the sum of the local positions up
// its parents; objects carry a tag; renderers an enabled flag and a colour; the screen a size; and the
// R key can be pressed for one frame.
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Color.h"

namespace scenerytest
{
struct Screen
{
    int32_t width = 1024, height = 768;
    bool keyDown = false;
    float randomValue = -1.0f; // Random.Range gives this when >= 0, else the midpoint
};
Screen& ScreenState();

// Installs the bodies and forgets every pose, tag and renderer state (and resets the test engine).
void Reset();

// A game object with a component of the class, placed at the world position.
template <class T> T* CreateAt(TorvoEngine::Vector3 position);
TorvoEngine::Component* CreateAt(rt::Class* klass, TorvoEngine::Vector3 position);
void SetTag(TorvoEngine::Component* component, const char* tag);
// Finding objects by this tag raises as it does for a tag the project does not define.
void SetUndefinedTag(const char* tag);
void SetParent(TorvoEngine::Component* child, TorvoEngine::Component* parent);
TorvoEngine::Vector3 WorldPosition(TorvoEngine::Component* component);
TorvoEngine::Vector3 LocalScale(TorvoEngine::Component* component);
void Move(TorvoEngine::Component* component, TorvoEngine::Vector3 world);
// A renderer on the component's object, enabled or not.
TorvoEngine::Component* AddRenderer(TorvoEngine::Component* component, bool enabled);
// The colour last written to the material the object's renderer hands out.
TorvoEngine::Color RendererColor(TorvoEngine::Component* component);
// The colour last written to any such material (also after its object was destroyed).
TorvoEngine::Color LastColor();
} // namespace scenerytest

template <class T> T* scenerytest::CreateAt(TorvoEngine::Vector3 position)
{
    return static_cast<T*>(CreateAt(rt::ClassOf<T>(), position));
}
