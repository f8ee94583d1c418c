// guisystem.UIComponent: the base of the UI library's script components. It turns the engine's
// per-object messages into virtual operations (empty here) so that a UI class reacts to one by
// overriding it; its own behaviour is the operational test and the destroyed test.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace guisystem
{
struct UIComponent : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }

    // Virtual: each calls the override of the object's class (the base bodies below otherwise).
    void Awake();
    void OnEnable();
    void Start();
    void OnDisable();
    void OnDestroy();
    bool IsOperational();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnDidApplyAnimationProperties();
    void OnCanvasGroupChanged();
    void OnCanvasHierarchyChanged();

    // True once the native object is gone while this managed object is still held.
    bool WasDestroyed();

    // The base bodies; subclasses register their overrides under the same names.
    void AwakeBody() {}
    void OnEnableBody() {}
    void StartBody() {}
    void OnDisableBody() {}
    void OnDestroyBody() {}
    bool IsOperationalBody() { return get_isActiveAndEnabled(); }
    void OnRectTransformDimensionsChangeBody() {}
    void OnBeforeTransformParentChangedBody() {}
    void OnTransformParentChangedBody() {}
    void OnDidApplyAnimationPropertiesBody() {}
    void OnCanvasGroupChangedBody() {}
    void OnCanvasHierarchyChangedBody() {}

    static void RegisterClass(rt::Image* image);
};
} // namespace guisystem
