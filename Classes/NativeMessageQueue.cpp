#include "Classes/NativeMessageQueue.h"

#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectOperations.h"

namespace
{
NativeMessageReceiver g_Receiver;

MessageValue LimitAtDepth(const MessageValue& value, int depth)
{
    MessageValue out;
    if (depth > kMaxMessageValueDepth)
        return out;
    switch (value.kind)
    {
    case MessageValue::kInteger:
    case MessageValue::kReal:
    case MessageValue::kText:
        out = value;
        out.items.clear();
        return out;
    case MessageValue::kArray:
        out.kind = MessageValue::kArray;
        out.items.reserve(value.items.size());
        for (const MessageValue& item : value.items)
            out.items.push_back(LimitAtDepth(item, depth + 1));
        return out;
    default:
        return out;
    }
}

class ScopedLock
{
public:
    explicit ScopedLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~ScopedLock() { m_Mutex.Unlock(); }

private:
    Mutex& m_Mutex;
};
} // namespace

MessageValue MessageValue::Text(const char* text)
{
    MessageValue value;
    value.kind = kText;
    value.hasText = text != nullptr;
    if (text != nullptr)
        value.text = text;
    return value;
}

MessageValue LimitMessageValue(const MessageValue& value)
{
    return LimitAtDepth(value, 1);
}

void SetNativeMessageReceiver(const NativeMessageReceiver& receiver)
{
    g_Receiver = receiver;
}

ScriptingObjectPtr MessageValueToScripting(const MessageValue& value)
{
    const ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const CoreScriptingClasses& classes = manager->GetCoreClasses();
    switch (value.kind)
    {
    case MessageValue::kInteger:
        return classes.int32 != nullptr ? Scripting::Box(classes.int32, &value.integer) : nullptr;
    case MessageValue::kReal:
        return classes.single != nullptr ? Scripting::Box(classes.single, &value.real) : nullptr;
    case MessageValue::kText:
        return reinterpret_cast<ScriptingObjectPtr>(
            Scripting::StringNewWithLength(value.text.data(), value.text.size()));
    case MessageValue::kArray:
    {
        if (classes.systemObject == nullptr)
            return nullptr;
        ScriptingArrayPtr array =
            Scripting::ArrayNew(classes.systemObject, static_cast<int32_t>(value.items.size()));
        for (size_t i = 0; i < value.items.size(); ++i)
            Scripting::ArraySetPointer(array, static_cast<int32_t>(i), MessageValueToScripting(value.items[i]));
        return reinterpret_cast<ScriptingObjectPtr>(array);
    }
    default:
        return nullptr;
    }
}

void InstallScriptMessageReceiver()
{
    NativeMessageReceiver receiver;
    receiver.findActiveGameObject = [](const char* name) -> void*
    {
        Transform* found = FindActiveTransformWithPath(name);
        return found != nullptr ? found->GetGameObjectPtr() : nullptr;
    };
    receiver.callMethod = [](void* gameObject, const char* method, const MessageValue& argument)
    {
        return Scripting::SendScriptingMessage(*static_cast<GameObject*>(gameObject), method,
                                               MessageValueToScripting(argument));
    };
    SetNativeMessageReceiver(receiver);
}

NativeMessageQueue& NativeMessageQueue::Instance()
{
    // Created on first use and never destroyed: producers on other threads may post at any time.
    static NativeMessageQueue* queue = new NativeMessageQueue();
    return *queue;
}

void NativeMessageQueue::Enqueue(const Message* messages, size_t count)
{
    ScopedLock lock(m_Mutex);
    for (size_t i = 0; i < count; ++i)
        m_Messages.push_back(messages[i]);
}

size_t NativeMessageQueue::Count()
{
    ScopedLock lock(m_Mutex);
    return m_Messages.size();
}

void NativeMessageQueue::DeliverAll()
{
    ScopedLock lock(m_Mutex);
    // The bounds are read again each time: messages posted during delivery are delivered in this call.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        // A copy: a posting during the call may move the array.
        const Message message = m_Messages[i];
        const char* name = message.hasObjectName ? message.objectName.c_str() : "";
        void* target = g_Receiver.findActiveGameObject != nullptr && message.hasObjectName
                           ? g_Receiver.findActiveGameObject(message.objectName.c_str())
                           : nullptr;
        if (target == nullptr)
        {
            LogConsolePrintf("SendMessage: object %s not found!\n", name);
            continue;
        }
        const MessageValue argument = LimitMessageValue(message.argument);
        bool received = false;
        try
        {
            received = g_Receiver.callMethod != nullptr &&
                       g_Receiver.callMethod(target, message.methodName.c_str(), argument);
        }
        catch (...)
        {
            // A script exception that escaped its invocation ends this message only.
            TORVO_ERROR("SendMessage: the receiver raised an exception");
            continue;
        }
        if (!received)
            LogConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", name,
                             message.methodName.c_str());
    }
    while (!m_Messages.empty())
        m_Messages.pop_back();
}

void PostMessageToGameObject(const char* objectName, const char* methodName, const char* text)
{
    NativeMessageQueue::Message message;
    message.hasObjectName = objectName != nullptr;
    if (objectName != nullptr)
        message.objectName = objectName;
    if (methodName != nullptr)
        message.methodName = methodName;
    message.argument = MessageValue::Text(text);
    NativeMessageQueue::Instance().Enqueue(&message, 1);
}

void DeliverNativeMessages()
{
    NativeMessageQueue::Instance().DeliverAll();
}
