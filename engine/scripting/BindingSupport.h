#pragma once
// Crossing helpers shared by the native bodies of every module's script classes: receivers, object
// results, strings. Header-only, over the scripting layer.
#include <string>

#include "engine/objects/Object.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "platform/runtime/Runtime.h"

namespace bindings
{
inline ScriptingObjectPtr AsScripting(const void* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(object));
}

// The engine object behind a wrapper, or null for a null or destroyed wrapper.
inline Object* NativeOf(const void* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(AsScripting(wrapper));
}

// Object receiver: the engine object, NullReferenceException (empty message) when gone.
template <class T> inline T* Receiver(const void* wrapper)
{
    Object* native = NativeOf(wrapper);
    if (native == nullptr) [[unlikely]]
        Scripting::RaiseNullExceptionObject();
    return static_cast<T*>(native);
}

// Object argument (address): the engine object or null.
template <class T> inline T* Argument(const void* wrapper)
{
    return static_cast<T*>(NativeOf(wrapper));
}

// Object result: the wrapper of the engine object, null for null.
template <class R> inline R* Result(Object* object)
{
    if (object == nullptr)
        return nullptr;
    return reinterpret_cast<R*>(Scripting::GetOrCreateScriptingObject(object));
}

inline std::string ToEngine(rt::String* text)
{
    return Scripting::StringToEngineString(reinterpret_cast<ScriptingStringPtr>(text));
}

inline rt::String* ToScript(const char* utf8)
{
    return reinterpret_cast<rt::String*>(Scripting::StringNew(utf8));
}
inline rt::String* ToScript(const std::string& utf8)
{
    return reinterpret_cast<rt::String*>(Scripting::StringNewWithLength(utf8.data(), utf8.size()));
}
} // namespace bindings

// Registration of each family's bodies (CoreBindings.cpp runs them all).
void RegisterApplicationBindings();
void RegisterObjectBindings();
void RegisterTransformBindings();
void RegisterBehaviourBindings();
void RegisterAnimationCurveBindings();
void RegisterInputTimeBindings();
void RegisterMathBindings();
void RegisterScreenBindings();
void RegisterAssetBindings();
void RegisterResourceBindings();
void RegisterRectTransformBindings();
void RegisterParticleBindings();
void RegisterAssetBundleBindings();
void RegisterAnimatorBindings();
void RegisterMeshBindings();
void RegisterCameraBindings();
void RegisterLightBindings();
void RegisterRendererBindings();
void RegisterLineRendererBindings();
void RegisterNetworkBindings();
void RegisterGUIBindings();
void RegisterTextureBindings();
void RegisterDrawingBindings();
