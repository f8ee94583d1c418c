// The base of the game's managers: remembers the one instance of T and finds it when nothing live is
// remembered (a search that found none is not repeated until an object or its activation changes). Whether the instance survives scene loads is the manager's choice
// (SetAsPersistentInstance when it wakes; the last to do so wins). The base never creates or
// destroys an instance.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/LiveLookup.h"
#include "platform/runtime/ClassBuilder.h"

namespace game
{
rt::Class* SingletonDefinition();
}

template <class T> struct Singleton : TorvoEngine::MonoBehaviour
{
    static inline T* s_instance = nullptr;
    static inline game::AbsentMark s_absent;

    void Ctor() { MonoBehaviour::Ctor(); }

    // The remembered instance; when it is null or destroyed, the first live T found (or null).
    static T* get_Instance()
    {
        // The engine's null test (a destroyed object equals null), inline: this is the hot path.
        if (TorvoEngine::Object::RtIsNull(s_instance)) [[unlikely]]
            s_instance = Lookup();
        return s_instance;
    }
    [[gnu::noinline]] static T* Lookup() { return game::FindLiveObject<T>(s_absent); }
    // Whether the remembered instance is a live engine object; never searches.
    static bool IsInstantiated() { return !TorvoEngine::Object::RtIsNull(s_instance); }
    // Remembers this object (null when it is not a T) and keeps its game object across scene loads.
    void SetAsPersistentInstance()
    {
        s_instance = rt::As<T>(this);
        TorvoEngine::Object::DontDestroyOnLoad(this);
    }

    static rt::Class* RtInstantiate()
    {
        using S = Singleton;
        rt::ClassBuilder<S, TorvoEngine::MonoBehaviour> b(rt::GenericInstanceTag{},
                                                          game::SingletonDefinition());
        b.template genericArguments<T>()
            .TORVO_RT_STATIC_FIELD(S, s_instance, rt::FieldAttr::Private)
            .template constructor<&S::Ctor>()
            .template TORVO_RT_METHOD(S, get_Instance,
                                               rt::MethodAttr::Public | rt::MethodAttr::Static)
            .template TORVO_RT_METHOD(S, IsInstantiated,
                                                 rt::MethodAttr::Public | rt::MethodAttr::Static)
            .template TORVO_RT_METHOD(S, SetAsPersistentInstance);
        return b.Commit();
    }
};
