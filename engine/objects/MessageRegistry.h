#pragma once
// Engine messages: the declared messages, the argument of one delivery, the per-class handler records
// and the registry with its bit table over (message, class), plus the registration calls through
// which classes name their handlers and the two start-up steps that build the tables.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/DynamicArray.h"

class Object;
typedef struct ScriptingObject* ScriptingObjectPtr;

// Message options.
enum : int32_t
{
    kSendToScripts = 0x1,    // also delivered to script methods of that name
    kDontIndexMessage = 0x2, // no ID, never in the bit table
    kDontSendToDisabledScripts = 0x4,
};

// Parameter codes of messages (below 100000: an engine object of that class ID).
enum : int32_t
{
    kMessageParamNone = 0,
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloat = 100002,
    kMessageParamScriptObject = 100003,
    kMessageParamCollision = 100004,
    kMessageParamCollision2D = 100007,
};

// One declared message. Declarations form one list in declaration order.
struct EngineMessage
{
    const char* name;
    const char* scriptParameterType; // or null
    int32_t messageID;               // -1 until the registry is initialised, and for unindexed ones
    int32_t parameterCode;
    int32_t options;
    EngineMessage* next;

    bool HasOption(int32_t option) const { return (options & option) != 0; }
};

#define TORVO_ENGINE_MESSAGE(identifier, name, parameterCode, scriptType, options)                           \
    extern EngineMessage identifier;
#include "engine/objects/EngineMessages.def"
#undef TORVO_ENGINE_MESSAGE

// The first declaration; the built-in declarations come first, then those added with DeclareEngineMessage.
EngineMessage* GetFirstDeclaredMessage();
// Adds a declaration at the end of the list (before the registry is initialised).
void DeclareEngineMessage(EngineMessage& message);
// Test support: removes the declarations added with DeclareEngineMessage and resets every ID to -1.
void ResetDeclaredMessagesForTests();

// The argument of one delivery.
struct MessageData
{
    int32_t type = 0;
    uint64_t data = 0;
    ScriptingObjectPtr scriptObject = nullptr;

    MessageData() = default;
    static MessageData Int(int32_t value)
    {
        MessageData d;
        d.type = kMessageParamInt;
        d.data = static_cast<uint64_t>(static_cast<int64_t>(value));
        return d;
    }
    static MessageData Bool(bool value)
    {
        MessageData d;
        d.type = kMessageParamBool;
        d.data = value ? 1 : 0;
        return d;
    }
    static MessageData Float(float value);
    static MessageData ObjectOfClass(Object* object, int32_t classID)
    {
        MessageData d;
        d.type = classID;
        d.data = reinterpret_cast<uintptr_t>(object);
        return d;
    }
    static MessageData Record(int32_t code, void* record)
    {
        MessageData d;
        d.type = code;
        d.data = reinterpret_cast<uintptr_t>(record);
        return d;
    }

    int32_t GetInt() const { return static_cast<int32_t>(static_cast<int64_t>(data)); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const;
    Object* GetObject() const { return reinterpret_cast<Object*>(static_cast<uintptr_t>(data)); }
    void* GetRecord() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(data)); }
};

typedef void (*MessageHandler)(Object* receiver, int32_t messageID, MessageData& data);
typedef bool (*CanHandleMessageQuery)(Object* receiver, int32_t messageID, MessageData& data);

// The handler of a member function void T::Method(MessageData&).
template <class T, void (T::*Method)(MessageData&)>
void MemberMessageHandler(Object* receiver, int32_t, MessageData& data)
{
    (static_cast<T*>(receiver)->*Method)(data);
}

// The handlers one class declared (or inherited).
struct ClassMessageHandlers
{
    dynamic_array<MessageHandler> handlers = dynamic_array<MessageHandler>(kMemBaseObject);
    dynamic_array<int32_t> parameterCodes = dynamic_array<int32_t>(kMemBaseObject);
    MessageHandler defaultHandler = nullptr;
    CanHandleMessageQuery canHandleQuery = nullptr;

    bool HasHandler(int32_t messageID) const
    {
        return static_cast<size_t>(messageID) < handlers.size() && handlers[messageID] != nullptr;
    }
    void Call(Object* receiver, int32_t messageID, MessageData& data) const
    {
        MessageHandler handler = HasHandler(messageID) ? handlers[messageID] : defaultHandler;
        if (handler != nullptr)
            handler(receiver, messageID, data);
    }
    // Used when the bit table is built.
    bool CanHandle(int32_t messageID, const EngineMessage& message) const;
    // For one object: a default handler is asked through the can-handle query.
    bool WillHandle(Object* receiver, int32_t messageID, const EngineMessage& message) const;
    void SetHandler(int32_t messageID, MessageHandler handler, int32_t parameterCode);
    void SetDefaultHandler(MessageHandler handler, CanHandleMessageQuery query)
    {
        defaultHandler = handler;
        canHandleQuery = query;
    }
    void InheritFrom(const ClassMessageHandlers& base);
};

class MessageRegistry
{
public:
    explicit MessageRegistry(MemoryLabel label = kMemBaseObject);
    MessageRegistry(const MessageRegistry&) = delete;
    MessageRegistry& operator=(const MessageRegistry&) = delete;

    // Gives every declared message its ID (byte-wise order of the names) and reports conflicting
    // declarations.
    void Initialize(EngineMessage* firstDeclaration);
    // Takes the per-class records (base handlers already merged in) and builds the bit table.
    void BuildBitTable(dynamic_array<ClassMessageHandlers>& classHandlers);

    int32_t GetMessageCount() const { return m_MessageCount; }
    int32_t GetClassCount() const { return m_ClassCount; }
    const char* GetMessageName(int32_t messageID) const;
    int32_t GetParameterCode(int32_t messageID) const;
    const EngineMessage* GetMessage(int32_t messageID) const;
    // -1 for a name without ID.
    int32_t FindMessageID(const char* name) const;

    bool HasMessageBit(int32_t classID, int32_t messageID) const
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
            return false;
        const size_t bit = static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount) + classID;
        return ((m_Bits[bit >> 5] >> (bit & 31)) & 1u) != 0;
    }
    // Switches one class's bit of one message on or off (after BuildBitTable), e.g. to silence a
    // message for a class while a pass would only echo it. Off leaves the handler in place, so on
    // restores delivery. IDs outside the table are ignored.
    void SetMessageEnabled(int32_t classID, int32_t messageID, bool enabled)
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
            return;
        const size_t bit = static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount) + classID;
        if (enabled)
            m_Bits[bit >> 5] |= 1u << (bit & 31);
        else
            m_Bits[bit >> 5] &= ~(1u << (bit & 31));
    }
    bool WillHandleMessage(Object* receiver, int32_t classID, int32_t messageID) const;
    // The handler record of a class (after BuildBitTable), or null.
    const ClassMessageHandlers* GetClassHandlers(int32_t classID) const
    {
        return static_cast<uint32_t>(classID) < m_Handlers.size() ? &m_Handlers[classID] : nullptr;
    }
    // Delivers to one object of the given class: the bit test, then the class's handler.
    void Deliver(Object* receiver, int32_t classID, int32_t messageID, MessageData& data) const
    {
        if (HasMessageBit(classID, messageID))
            m_Handlers[classID].Call(receiver, messageID, data);
    }

private:
    [[maybe_unused]] MemoryLabel m_Label;
    dynamic_array<uint32_t> m_Bits;
    dynamic_array<ClassMessageHandlers> m_Handlers;
    dynamic_array<EngineMessage> m_Messages;
    int32_t m_ClassCount = 0;
    int32_t m_MessageCount = 0;
    std::map<std::string, int32_t> m_NameToID;
};

// The process-wide registry, null before CreateMessageRegistry and after the game-object class cleanup.
MessageRegistry* GetMessageRegistry();

// Records a class's handler for a message (before BuildMessageTables). A message without ID is ignored.
void RegisterMessageCallback(int32_t classID, const EngineMessage& message, MessageHandler handler,
                             int32_t parameterCode);
// The handler used for every message without a callback of its own, and its can-handle query.
void RegisterDefaultMessageHandler(int32_t classID, MessageHandler handler, CanHandleMessageQuery query);
// Engine initialisation without graphics, after the classes are registered.
void CreateMessageRegistry();
// Engine initialisation with graphics, after the class post-initialisers.
void BuildMessageTables();
// Frees the registry and the per-class table (the game-object class's cleanup).
void DestroyMessageRegistry();

// Delivers a message to one object by its own class ID.
void SendMessageToObject(Object* object, const EngineMessage& message, MessageData& data);
