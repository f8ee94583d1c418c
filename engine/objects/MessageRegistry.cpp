/*
 * Turns the scattered message declarations into numbered messages and a table of which class
 * handles which. The order of calls matters: CreateMessageRegistry numbers the declarations, then
 * classes register their handlers under those numbers, then BuildMessageTables passes handlers
 * down to derived classes and fills the bit table. Registrations wait in a process-wide table
 * until that last step moves them into the registry. Sending and handler queries then work from
 * the registry, with a message ID of -1 marking a message that has no number.
 */
#include "engine/objects/MessageRegistry.h"

#include <cstring>
#include <new>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/Object.h"

// The built-in declarations, linked in declaration order on first use.
#define TORVO_ENGINE_MESSAGE(identifier, name, parameterCode, scriptType, options)                           \
    EngineMessage identifier = {name, scriptType, -1, parameterCode, options, nullptr};
#include "engine/objects/EngineMessages.def"
#undef TORVO_ENGINE_MESSAGE

namespace
{
EngineMessage* const s_BuiltInMessages[] = {
#define TORVO_ENGINE_MESSAGE(identifier, name, parameterCode, scriptType, options) &identifier,
#include "engine/objects/EngineMessages.def"
#undef TORVO_ENGINE_MESSAGE
};
constexpr size_t kBuiltInMessageCount = sizeof(s_BuiltInMessages) / sizeof(s_BuiltInMessages[0]);

// Guards the one-time linking; s_LastDeclaration is the tail to which DeclareEngineMessage
// appends.
bool s_DeclarationsLinked = false;
EngineMessage* s_LastDeclaration = nullptr;

// Chains the built-in array through the next pointers, so that built-in and later declared
// messages can be walked as one list. Running it again after the flag is cleared ends the chain at
// the last built-in message, which drops those appended later.
void LinkBuiltInDeclarations()
{
    if (s_DeclarationsLinked)
        return;
    for (size_t i = 0; i + 1 < kBuiltInMessageCount; ++i)
        s_BuiltInMessages[i]->next = s_BuiltInMessages[i + 1];
    s_BuiltInMessages[kBuiltInMessageCount - 1]->next = nullptr;
    s_LastDeclaration = s_BuiltInMessages[kBuiltInMessageCount - 1];
    s_DeclarationsLinked = true;
}

bool SameScriptType(const char* a, const char* b)
{
    // strcmp must not be given null, so null is handled first: it equals only another null, not an
    // empty string.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Process-wide message state of the game-object class.
MessageRegistry* s_MessageRegistry = nullptr;
// Handler records indexed by class ID, created on first use. They collect registrations until
// BuildMessageTables consumes them.
dynamic_array<ClassMessageHandlers>* s_ClassHandlers = nullptr;
int32_t s_LargestComponentClassID = -1;

// The scan runs upwards, so the last hit is the largest ID. The result is cached, with -1 meaning
// not yet known; while no component class is registered it stays -1 and the next call scans again.
int32_t LargestComponentClassID()
{
    if (s_LargestComponentClassID == -1)
        for (int32_t id = 0; id < kClassIdLimit; ++id)
            if (Object::FindClassInfo(id) != nullptr && IsClassDerivedFrom(id, kClassComponent))
                s_LargestComponentClassID = id;
    return s_LargestComponentClassID;
}

dynamic_array<ClassMessageHandlers>& ClassHandlerTable()
{
    if (s_ClassHandlers == nullptr)
    {
        void* memory = TORVO_MALLOC_ALIGNED(kMemBaseObject, sizeof(dynamic_array<ClassMessageHandlers>),
                                            alignof(dynamic_array<ClassMessageHandlers>));
        s_ClassHandlers = new (memory) dynamic_array<ClassMessageHandlers>(kMemBaseObject);
    }
    return *s_ClassHandlers;
}

// Grows the table at once to cover all component classes, so that later registrations seldom
// resize it. With a largest component ID of 300, registering class 5 makes 301 records. The class
// ID must not be negative, which both callers check, and the returned reference should not be held
// across another call, as growth can move the records.
ClassMessageHandlers& ClassHandlersFor(int32_t classID)
{
    dynamic_array<ClassMessageHandlers>& table = ClassHandlerTable();
    const int32_t largest = classID > LargestComponentClassID() ? classID : LargestComponentClassID();
    if (table.size() < static_cast<size_t>(largest) + 1)
        table.resize_initialized(static_cast<size_t>(largest) + 1);
    return table[classID];
}
} // namespace

EngineMessage* GetFirstDeclaredMessage()
{
    LinkBuiltInDeclarations();
    return s_BuiltInMessages[0];
}

// The list links the caller's own struct, so it must stay alive as long as the list is walked. Its
// ID remains -1 until a registry is initialised from the list, and until then
// RegisterMessageCallback and SendMessageToObject ignore it.
void DeclareEngineMessage(EngineMessage& message)
{
    LinkBuiltInDeclarations();
    message.next = nullptr;
    message.messageID = -1;
    s_LastDeclaration->next = &message;
    s_LastDeclaration = &message;
}

// Clearing the flag forces a relink, which cuts off appended declarations. The built-in IDs go
// back to -1, as before any registry numbered them.
void ResetDeclaredMessagesForTests()
{
    s_DeclarationsLinked = false;
    LinkBuiltInDeclarations();
    for (size_t i = 0; i < kBuiltInMessageCount; ++i)
        s_BuiltInMessages[i]->messageID = -1;
}

MessageData MessageData::Float(float value)
{
    MessageData d;
    d.type = kMessageParamFloat;
    uint32_t bits = 0;
    // Copies the bit pattern instead of converting the value: 1.0f is stored as 0x3F800000, not as
    // 1. GetFloat reverses this, so a round trip is exact.
    std::memcpy(&bits, &value, sizeof(bits));
    d.data = bits;
    return d;
}

float MessageData::GetFloat() const
{
    const uint32_t bits = static_cast<uint32_t>(data);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// ---------------------------------------------------------------------------------------------------
// Per-class records

bool ClassMessageHandlers::CanHandle(int32_t messageID, const EngineMessage& message) const
{
    // A class-level answer that needs no receiver, which is why BuildBitTable can use it. A
    // default handler counts only for messages marked for scripts.
    return HasHandler(messageID) || (defaultHandler != nullptr && message.HasOption(kSendToScripts));
}

bool ClassMessageHandlers::WillHandle(Object* receiver, int32_t messageID, const EngineMessage& message) const
{
    if (HasHandler(messageID))
        return true;
    if (defaultHandler == nullptr || !message.HasOption(kSendToScripts))
        return false;
    // A default handler without a query accepts every script message; with one, the particular
    // receiver decides.
    if (canHandleQuery == nullptr)
        return true;
    MessageData empty;
    return canHandleQuery(receiver, messageID, empty);
}

void ClassMessageHandlers::SetHandler(int32_t messageID, MessageHandler handler, int32_t parameterCode)
{
    if (messageID < 0)
        return;
    // Both arrays grow together, so one index serves both. Gaps are filled with a null handler and
    // code 0. Registering the same message again replaces the earlier handler.
    if (handlers.size() <= static_cast<size_t>(messageID))
    {
        handlers.resize_initialized(static_cast<size_t>(messageID) + 1, nullptr);
        parameterCodes.resize_initialized(static_cast<size_t>(messageID) + 1, 0);
    }
    handlers[messageID] = handler;
    parameterCodes[messageID] = parameterCode;
}

// Fills only the empty slots, so a handler the class already has wins over the base's. Its
// parameter code travels with it.
void ClassMessageHandlers::InheritFrom(const ClassMessageHandlers& base)
{
    if (handlers.size() < base.handlers.size())
    {
        handlers.resize_initialized(base.handlers.size(), nullptr);
        parameterCodes.resize_initialized(base.handlers.size(), 0);
    }
    for (size_t i = 0; i < base.handlers.size(); ++i)
    {
        if (handlers[i] == nullptr && base.handlers[i] != nullptr)
        {
            handlers[i] = base.handlers[i];
            parameterCodes[i] = base.parameterCodes[i];
        }
    }
    // Handler and query are taken as a pair. A class with its own default handler keeps its own
    // query, even a null one.
    if (defaultHandler == nullptr)
    {
        defaultHandler = base.defaultHandler;
        canHandleQuery = base.canHandleQuery;
    }
}

// ---------------------------------------------------------------------------------------------------
// The registry

MessageRegistry::MessageRegistry(MemoryLabel label)
    : m_Label(label), m_Bits(label), m_Handlers(label), m_Messages(label)
{
}

// Numbers the messages by sorted name, so IDs do not depend on declaration order. Declarations
// with the same name share one ID: for OnB, OnA, OnB the result is OnA 0 and both OnB 1.
void MessageRegistry::Initialize(EngineMessage* firstDeclaration)
{
    // Keys compare byte by byte (std::string compares its characters as unsigned bytes), and a name
    // that is a prefix of another comes first.
    std::map<std::string, EngineMessage*> firstByName;
    for (EngineMessage* message = firstDeclaration; message != nullptr; message = message->next)
    {
        if (message->HasOption(kDontIndexMessage))
            continue;
        // emplace leaves an existing entry alone, so the first declaration of a name defines it.
        // Later ones are only compared with it, and a difference is logged without stopping the
        // numbering.
        auto inserted = firstByName.emplace(message->name, message);
        if (inserted.second)
            continue;
        const EngineMessage& first = *inserted.first->second;
        if (first.parameterCode != message->parameterCode ||
            !SameScriptType(first.scriptParameterType, message->scriptParameterType))
        {
            const std::string text =
                std::string("There are conflicting definitions of the message: ") + message->name +
                ". The parameter of one message has to be the same across all definitions "
                "of that message.";
            ReportLogEntry(text, __LINE__, kLogModeError);
        }
        if (first.options != message->options)
        {
            const std::string text =
                std::string("There are conflicting options of the message: ") + message->name;
            ReportLogEntry(text, __LINE__, kLogModeError);
        }
    }

    m_Messages.clear();
    m_NameToID.clear();
    int32_t id = 0;
    for (auto& entry : firstByName)
    {
        // The registry keeps its own copy, detached from the declaration list. Copies are pushed
        // in ID order, so a message's ID is also its index in m_Messages.
        EngineMessage copy = *entry.second;
        copy.messageID = id;
        copy.next = nullptr;
        m_Messages.push_back(copy);
        m_NameToID.emplace(entry.first, id);
        ++id;
    }
    m_MessageCount = id;

    // Writes the IDs back into the declarations, duplicates included, since senders and
    // registrations use those structs. A message marked as not indexed gets -1 unless an indexed
    // one has the same name.
    for (EngineMessage* message = firstDeclaration; message != nullptr; message = message->next)
    {
        auto it = m_NameToID.find(message->name);
        message->messageID = it != m_NameToID.end() ? it->second : -1;
    }
}

void MessageRegistry::BuildBitTable(dynamic_array<ClassMessageHandlers>& classHandlers)
{
    m_Handlers = classHandlers;
    m_ClassCount = static_cast<int32_t>(m_Handlers.size());
    const size_t bitCount = static_cast<size_t>(m_ClassCount) * static_cast<size_t>(m_MessageCount);
    // Cleared first so that the resize sets every word to zero and no bit of an earlier build
    // survives.
    m_Bits.clear();
    m_Bits.resize_initialized(BitSetWordCount(bitCount), 0u);

    for (int32_t c = 0; c < m_ClassCount; ++c)
    {
        const ClassMessageHandlers& record = m_Handlers[c];
        for (int32_t m = 0; m < m_MessageCount; ++m)
        {
            const EngineMessage& message = m_Messages[m];
            if (!record.CanHandle(m, message))
                continue;
            // The code array reaches only as far as the highest message ID registered for the
            // class or its bases. Beyond it, and where no type was declared, the code is 0 and the
            // type check is skipped.
            const int32_t declared =
                static_cast<size_t>(m) < record.parameterCodes.size() ? record.parameterCodes[m] : 0;
            if (declared != 0 && declared != message.parameterCode)
            {
                const std::string text =
                    Format("The message: %s in the class with classID: %d uses a parameter type "
                           "that is different from the message's parameter type: %d != %d.",
                           message.name, c, declared, message.parameterCode);
                ReportLogEntry(text, __LINE__, kLogModeError);
                // The bit stays unset, so WillHandleMessage answers false for this pair although
                // the record still holds the handler.
                continue;
            }
            // Bits are grouped by message, one row of m_ClassCount bits each. With 400 classes,
            // message 3 and class 114 give bit 3 * 400 + 114 = 1314, which is bit 2 of word 41.
            const size_t bit = static_cast<size_t>(m) * static_cast<size_t>(m_ClassCount) + c;
            m_Bits[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

const char* MessageRegistry::GetMessageName(int32_t messageID) const
{
    const EngineMessage* message = GetMessage(messageID);
    return message != nullptr ? message->name : "";
}

int32_t MessageRegistry::GetParameterCode(int32_t messageID) const
{
    const EngineMessage* message = GetMessage(messageID);
    return message != nullptr ? message->parameterCode : 0;
}

const EngineMessage* MessageRegistry::GetMessage(int32_t messageID) const
{
    // The unsigned cast turns a negative ID into a huge number, so one comparison rejects both
    // ends of the range.
    if (static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
        return nullptr;
    return &m_Messages[messageID];
}

int32_t MessageRegistry::FindMessageID(const char* name) const
{
    auto it = m_NameToID.find(name);
    return it != m_NameToID.end() ? it->second : -1;
}

bool MessageRegistry::WillHandleMessage(Object* receiver, int32_t classID, int32_t messageID) const
{
    // The bit table settles most cases by class alone. Only when the bit is set is the record
    // consulted, where a script query may still refuse for this receiver.
    if (!HasMessageBit(classID, messageID))
        return false;
    return m_Handlers[classID].WillHandle(receiver, messageID, m_Messages[messageID]);
}

// ---------------------------------------------------------------------------------------------------
// Registration and the two start-up steps

MessageRegistry* GetMessageRegistry()
{
    return s_MessageRegistry;
}

void RegisterMessageCallback(int32_t classID, const EngineMessage& message, MessageHandler handler,
                             int32_t parameterCode)
{
    // A message has an ID only after CreateMessageRegistry, so a registration made earlier is
    // dropped without a log entry.
    if (classID < 0 || message.messageID < 0)
        return;
    ClassHandlersFor(classID).SetHandler(message.messageID, handler, parameterCode);
}

void RegisterDefaultMessageHandler(int32_t classID, MessageHandler handler, CanHandleMessageQuery query)
{
    if (classID < 0)
        return;
    ClassHandlersFor(classID).SetDefaultHandler(handler, query);
}

// Replaces any existing registry, along with registrations still waiting. On return the
// declarations have their IDs and an empty handler table is ready.
void CreateMessageRegistry()
{
    DestroyMessageRegistry();
    void* memory = TORVO_MALLOC_ALIGNED(kMemBaseObject, sizeof(MessageRegistry), alignof(MessageRegistry));
    s_MessageRegistry = new (memory) MessageRegistry(kMemBaseObject);
    ClassHandlerTable();
    s_LargestComponentClassID = -1;
    s_MessageRegistry->Initialize(GetFirstDeclaredMessage());
}

void BuildMessageTables()
{
    if (s_MessageRegistry == nullptr)
        return;
    dynamic_array<ClassMessageHandlers>& table = ClassHandlerTable();
    int32_t largestRegistered = -1;
    for (int32_t id = 0; id < kClassIdLimit; ++id)
        if (Object::FindClassInfo(id) != nullptr)
            largestRegistered = id;
    // Gives every registered class a record, including those that registered nothing themselves,
    // so that they too can inherit.
    if (table.size() < static_cast<size_t>(largestRegistered + 1))
        table.resize_initialized(static_cast<size_t>(largestRegistered + 1));

    for (int32_t id = 0; id <= largestRegistered; ++id)
    {
        if (Object::FindClassInfo(id) == nullptr)
            continue;
        // Nearer ancestors first, so the nearest definition wins.
        for (int32_t base = Object::GetBaseClassId(id); base != kClassObject;
             base = Object::GetBaseClassId(base))
            if (static_cast<size_t>(base) < table.size())
                table[id].InheritFrom(table[base]);
    }
    s_MessageRegistry->BuildBitTable(table);
    // BuildBitTable has taken the records into the registry, so the waiting table is emptied and a
    // later build starts from new registrations only.
    table.clear();
}

void DestroyMessageRegistry()
{
    if (s_MessageRegistry != nullptr)
    {
        // The registry was built with placement new in labelled memory, so it is destroyed by hand
        // and freed under the same label. Nulling the pointer lets this function be called again,
        // or before any registry exists.
        s_MessageRegistry->~MessageRegistry();
        TORVO_FREE(kMemBaseObject, s_MessageRegistry);
        s_MessageRegistry = nullptr;
    }
    if (s_ClassHandlers != nullptr)
    {
        s_ClassHandlers->~dynamic_array<ClassMessageHandlers>();
        TORVO_FREE(kMemBaseObject, s_ClassHandlers);
        s_ClassHandlers = nullptr;
    }
    // The next registry scans the classes afresh, since the registered set may have changed.
    s_LargestComponentClassID = -1;
}

void SendMessageToObject(Object* object, const EngineMessage& message, MessageData& data)
{
    // Without a registry or a message ID there is nothing to look up, and the message is dropped
    // silently.
    if (object == nullptr || s_MessageRegistry == nullptr || message.messageID < 0)
        return;
    s_MessageRegistry->Deliver(object, object->GetStoredClassID(), message.messageID, data);
}
