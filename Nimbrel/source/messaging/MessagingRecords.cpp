/*
 * Holds the data behind the messaging records: messages, actor handles, permissions, actor details
 * and batched fetch entries. Apart from the two fetch records, each class owns a private Data
 * through a unique_ptr, and copying one copies its Data, so two records never share state. Message
 * alone can be moved, which leaves the source without Data; that difference decides how the
 * assignments are written. Checks on arguments are made in the message's content constructor and
 * in the two methods that change permissions, and the other members store what they are given.
 */
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/messaging/Messaging.h"

#include <utility>

namespace hxn
{

// ---- Message ----

struct Message::Data
{
    // The field order is part of the contract: the constructor that takes all the texts fills this
    // struct by position. The six texts share one type, so swapping two of them would still
    // compile and put values in the wrong field.
    std::string messageClass, id, cursor, sender, from, content;
    uint64_t timestamp = 0;
    Metadata metadata;
};

Message::Message() : m_data(std::make_unique<Data>()) {}

// Delegates to the default constructor first, so m_data exists before it is written to. When the
// check throws, the object already counts as constructed and its destructor frees the Data.
Message::Message(const std::string& content) : Message()
{
    if (content.empty())
        throw Exception("Message::Message: Invalid 'content' argument.");
    m_data->content = content;
}

Message::Message(std::string&& messageClass, std::string&& id, std::string&& cursor, std::string&& sender,
                 std::string&& from, std::string&& content, uint64_t timestamp, Metadata&& metadata)
    : m_data(std::make_unique<Data>(std::move(messageClass), std::move(id), std::move(cursor),
                                    std::move(sender), std::move(from), std::move(content), timestamp,
                                    std::move(metadata)))
{
}

// Dereferences the other message's Data, so copying from a moved-from message is undefined
// behaviour.
Message::Message(const Message& other) : m_data(std::make_unique<Data>(*other.m_data)) {}

Message& Message::operator=(const Message& other)
{
    // Builds a new Data instead of assigning into the old one, because this message may have been
    // moved from and then has none. References handed out earlier by the getters dangle
    // afterwards. The test for self-assignment only saves a needless copy.
    if (this != &other)
        m_data = std::make_unique<Data>(*other.m_data);
    return *this;
}

// A moved-from message may only be assigned to or destroyed.
Message::Message(Message&& other) noexcept = default;
// Frees the Data held so far and takes over the other's pointer, leaving the other with null. No
// text is copied, which keeps a std::vector of messages cheap to grow.
Message& Message::operator=(Message&& other) noexcept = default;

// Defined here and not in the class because unique_ptr needs the complete Data type to delete it.
// The other records' destructors are here for the same reason.
Message::~Message() = default;

// Like the other getters, refers into Data without a null check, so it must not be called on a
// moved-from message.
const std::string& Message::getClass() const
{
    return m_data->messageClass;
}
const std::string& Message::getId() const
{
    return m_data->id;
}
const std::string& Message::getSender() const
{
    return m_data->sender;
}
const std::string& Message::getFrom() const
{
    return m_data->from;
}
const std::string& Message::getCursor() const
{
    return m_data->cursor;
}
uint64_t Message::getTimestamp() const
{
    return m_data->timestamp;
}
const std::string& Message::getContent() const
{
    return m_data->content;
}

// Returns a copy, since an absent key leaves nothing to refer to. A key stored with an empty value
// looks the same as an absent one; the whole map tells them apart.
std::string Message::getMetadata(const std::string& key) const
{
    auto it = m_data->metadata.find(key);
    return it == m_data->metadata.end() ? std::string() : it->second;
}

const Message::Metadata& Message::getMetadata() const
{
    return m_data->metadata;
}

void Message::setId(const std::string& id)
{
    m_data->id = id;
}

// ---- ActorHandle ----

struct Messaging::ActorHandle::Data
{
    std::string type, id;
};

Messaging::ActorHandle::ActorHandle() : m_data(std::make_unique<Data>()) {}

// Neither text is checked, so an empty type is accepted as well.
Messaging::ActorHandle::ActorHandle(const std::string& type, const std::string& id)
    : m_data(std::make_unique<Data>(Data{type, id}))
{
}

Messaging::ActorHandle::ActorHandle(const ActorHandle& other) : m_data(std::make_unique<Data>(*other.m_data))
{
}

Messaging::ActorHandle& Messaging::ActorHandle::operator=(const ActorHandle& other)
{
    // Assigning in place is fine here, unlike in Message: declaring the copy operations leaves
    // this class without move operations, so a move falls back to a copy and m_data is never null.
    // ActorPermissions and ActorInfo rely on the same rule.
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

Messaging::ActorHandle::~ActorHandle() = default;

const std::string& Messaging::ActorHandle::getType() const
{
    return m_data->type;
}
void Messaging::ActorHandle::setId(const std::string& id)
{
    m_data->id = id;
}
const std::string& Messaging::ActorHandle::getId() const
{
    return m_data->id;
}

// Type "u" with id "42" gives "u-42", and with an empty id just "u". The batch reader splits such
// a text again at fixed positions, so a change of format has to be made in both places.
std::string Messaging::ActorHandle::actorText() const
{
    return m_data->id.empty() ? m_data->type : m_data->type + "-" + m_data->id;
}

// ---- ActorPermissions ----

struct Messaging::ActorPermissions::Data
{
    Map permissions;
};

Messaging::ActorPermissions::ActorPermissions() : m_data(std::make_unique<Data>()) {}

Messaging::ActorPermissions::ActorPermissions(const ActorPermissions& other)
    : m_data(std::make_unique<Data>(*other.m_data))
{
}

Messaging::ActorPermissions& Messaging::ActorPermissions::operator=(const ActorPermissions& other)
{
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

Messaging::ActorPermissions::~ActorPermissions() = default;

void Messaging::ActorPermissions::setPermission(const std::string& accountId, Permission permission)
{
    if (accountId.empty())
        throw Exception("ActorPermission::setPermission: Invalid 'accountId' parameter.");
    // The cast to unsigned covers both ends with one comparison: -1 becomes 4294967295 and is
    // refused just like 4.
    if (static_cast<uint32_t>(permission) > 3)
        throw Exception("ActorPermission::setPermission: Invalid 'permissions' parameter.");
    // emplace leaves an existing entry as it is and reports nothing to the caller.
    m_data->permissions.emplace(accountId, permission);
}

void Messaging::ActorPermissions::removePermission(const std::string& accountId)
{
    if (accountId.empty())
        throw Exception("ActorPermission::removePermission: Invalid 'accountId' parameter.");
    m_data->permissions.erase(accountId);
}

// A live view, not a snapshot: later calls that set or remove a permission show through it, and it
// is valid only as long as this object.
const Messaging::ActorPermissions::Map& Messaging::ActorPermissions::getPermissions() const
{
    return m_data->permissions;
}

// ---- ActorInfo ----

struct Messaging::ActorInfo::Data
{
    std::string ownerAccountId;
    Texts relations, properties;
    // Has its own deep copy, so copying an ActorInfo also duplicates the permissions and later
    // changes to the source object don't reach it.
    ActorPermissions permissions;
    std::string metadata;
    int32_t entitySize = 0;
};

Messaging::ActorInfo::ActorInfo() : m_data(std::make_unique<Data>()) {}

// The braces fill Data by position. Relations and properties have the same type, so the compiler
// would not notice if they were swapped.
Messaging::ActorInfo::ActorInfo(const std::string& ownerAccountId, const Texts& relations,
                                const Texts& properties, const ActorPermissions& permissions,
                                const std::string& metadata, int32_t entitySize)
    : m_data(std::make_unique<Data>(
          Data{ownerAccountId, relations, properties, permissions, metadata, entitySize}))
{
}

Messaging::ActorInfo::ActorInfo(const ActorInfo& other) : m_data(std::make_unique<Data>(*other.m_data)) {}

Messaging::ActorInfo& Messaging::ActorInfo::operator=(const ActorInfo& other)
{
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

Messaging::ActorInfo::~ActorInfo() = default;

const std::string& Messaging::ActorInfo::getOwnerAccountId() const
{
    return m_data->ownerAccountId;
}
const Messaging::ActorInfo::Texts& Messaging::ActorInfo::getRelations() const
{
    return m_data->relations;
}
const Messaging::ActorInfo::Texts& Messaging::ActorInfo::getProperties() const
{
    return m_data->properties;
}
const Messaging::ActorPermissions& Messaging::ActorInfo::getPermissions() const
{
    return m_data->permissions;
}
const std::string& Messaging::ActorInfo::getMetadata() const
{
    return m_data->metadata;
}
int32_t Messaging::ActorInfo::getEntitySize() const
{
    return m_data->entitySize;
}

// ---- FetchRequest, FetchResponse ----

Messaging::FetchRequest::FetchRequest(const ActorHandle& actor, const std::string& cursor,
                                      FetchDirection direction, uint32_t amount)
    : m_actor(actor), m_cursor(cursor), m_direction(direction), m_amount(amount)
{
}

// The list is taken by value and then moved, so a caller that passes it with std::move, as the
// batch reader does, copies no message. Nothing here stops a result from having both messages and
// an error code.
Messaging::FetchResponse::FetchResponse(const ActorHandle& actor, std::vector<Message> messages,
                                        const std::string& errorCode)
    : m_actor(actor), m_messages(std::move(messages)), m_errorCode(errorCode)
{
}

} // namespace hxn
