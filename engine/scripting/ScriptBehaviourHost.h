#pragma once
// What script calls by name and coroutines need of the script component that runs them: its engine
// object, its script instance and class, whether its game object is active, its name, and the head of
// its coroutine list. The script component implements it.
#include <string>

#include "engine/scripting/ScriptingTypes.h"

class Object;
struct Coroutine;

// A link of a circular doubly-linked list; the head is a node of its own that holds no record.
struct CoroutineListNode
{
    CoroutineListNode* m_Prev = this;
    CoroutineListNode* m_Next = this;

    bool IsInList() const { return m_Next != this; }
    void RemoveFromList()
    {
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = this;
    }
    void InsertBefore(CoroutineListNode* position)
    {
        m_Next = position;
        m_Prev = position->m_Prev;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }
};

class ScriptBehaviourHost
{
public:
    // Detaches the coroutines still listed (as a stop does), so that none refers to a gone behaviour;
    // their pending continuations then only release.
    virtual ~ScriptBehaviourHost();

    // The engine object the delayed calls target (its instance ID).
    virtual Object* GetHostObject() = 0;
    virtual int32_t GetHostInstanceID() const = 0;
    // The script instance, null when the script is missing.
    virtual ScriptingObjectPtr GetHostInstance() const = 0;
    virtual ScriptingClassPtr GetHostScriptClass() const = 0;
    virtual std::string GetHostScriptClassName() const = 0;
    // The game object exists and is active.
    virtual bool IsHostGameObjectActive() const = 0;
    // The behaviour's name in error texts.
    virtual std::string GetHostName() const = 0;

    // The running coroutines, oldest first.
    CoroutineListNode m_ActiveCoroutines;

    ScriptBehaviourHost() = default;
    ScriptBehaviourHost(const ScriptBehaviourHost&) = delete;
    ScriptBehaviourHost& operator=(const ScriptBehaviourHost&) = delete;
};
