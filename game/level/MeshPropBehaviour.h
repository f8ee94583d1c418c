// The base of the level's mesh props, as far as the live events' props extend it: two queries a prop
// answers for the level's completion (virtual in the script image), whether the prop takes part in the
// completion test and whether it is met; the base takes no part. Props also answer a kind (virtual, 0
// for the base) and a flag query (virtual, false for the base); the reference field names the object
// whose flag a prop variant may answer with; the entry list holds the objects a prop shows.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

// The object a prop's reference field holds: one bool flag.
struct PropFlag : TorvoEngine::MonoBehaviour
{
    bool m_flag;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_flag = false;
    }
    static void RegisterClass(rt::Image* image);
};

// One entry of a mesh prop's list: the object it shows.
struct MeshPropEntry : rt::Object
{
    TorvoEngine::GameObject* m_object;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct MeshPropBehaviour : TorvoEngine::MonoBehaviour
{
    PropFlag* m_reference;
    rt::List<MeshPropEntry*>* m_entries;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_reference = nullptr;
        m_entries = nullptr;
    }
    bool get_HasCompletionTest() { return rt::Virtual<&MeshPropBehaviour::HasCompletionTestBody>(this); }
    bool IsCompletionMet() { return rt::Virtual<&MeshPropBehaviour::IsCompletionMetBody>(this); }
    bool HasCompletionTestBody() { return false; }
    bool IsCompletionMetBody() { return false; }
    int32_t get_Kind() { return rt::Virtual<&MeshPropBehaviour::KindBody>(this); }
    int32_t KindBody() { return 0; }
    bool get_Flag() { return rt::Virtual<&MeshPropBehaviour::FlagBody>(this); }
    bool FlagBody() { return false; }

    static void RegisterClass(rt::Image* image);
};

// The prop variant of kind 4: its flag query answers the flag of the object its reference field holds
// (false without one).
struct KindFourPropBehaviour : MeshPropBehaviour
{
    void Ctor() { MeshPropBehaviour::Ctor(); }
    int32_t KindBody() { return 4; }
    bool FlagBody();

    static void RegisterClass(rt::Image* image);
};
