#pragma once
// Script classes of the engine-API tests (image "ApiTests.dll").
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "platform/runtime/Coroutine.h"

namespace apitest
{
struct DerivedRect : TorvoEngine::RectTransform
{
};
struct Rigid : TorvoEngine::Component
{
};
struct Unaddable : TorvoEngine::Component
{
};

// A game component: Awake and Update move its transform, a coroutine steps it further.
struct Mover : TorvoEngine::MonoBehaviour
{
    int32_t steps;
    int32_t lastArgument;
    void Awake();
    void Update();
    rt::Iterator Run();
    void Go() { steps += 100; }
    void GoWith(int32_t v) { lastArgument = v; }
    rt::String* lastTrace;
    // Asks for the stack trace by name, as the engine's log path does.
    void CaptureTrace();
};

// Attribute walk fixtures: Base carries SingleComponent, Mid requires Rigid, Leaf requires two.
struct AttrBase : TorvoEngine::MonoBehaviour
{
};
struct AttrMid : AttrBase
{
};
struct AttrLeaf : AttrMid
{
};
struct AttrDirect : TorvoEngine::MonoBehaviour
{
};

void RegisterApiTestClasses();
} // namespace apitest
