/*
 * Turns the messaging service's JSON replies into messages, ids, actor details and batch results,
 * and turns permissions and fetch requests into JSON bodies. Each public reader except the one for
 * actor ids, which forwards to the message id reader, does its work in a lambda run by reading(),
 * so JSON errors leave it in one form. Message objects go through readMessageObject, which sorts
 * members into MessageFields; the caller then checks the required ones and builds the Message.
 * Envelopes, alone, in a list or in a batch, share one path, while an ask's reply has its own
 * because it carries no cursor. The parser keeps no state between calls.
 */
#include "Nimbrel/source/messaging/MessagingJsonParser.h"

#include "Nimbrel/source/core/Exception.h"

#include <string_view>
#include <utility>

namespace hxn
{

namespace
{

using util::JSON;

// Shared by the checks made after the JSON itself was read well: required texts that are empty, or
// an actor size out of range.
constexpr const char* kMalformed = "MessagingJsonParser: Malformed JSON response.";

// Runs a reader; a JSON error becomes hxn::Exception with its message and code -2, any other exception
// passes unchanged.
template <class Read> auto reading(Read read) -> decltype(read())
{
    // The whole read sits inside the try because a JSON error can come from the parse or from a
    // later member access. An hxn::Exception raised by a check inside the reader keeps its own
    // code.
    try
    {
        return read();
    }
    catch (const JSON::JSONException& e)
    {
        throw Exception(e.what(), -2);
    }
}

// Collects members in whatever order they arrive, since a Message takes all its texts at once.
// Members that never turn up stay empty or 0, which is what complete() looks for.
struct MessageFields
{
    std::string messageClass, id, sender, from, content;
    uint64_t timestamp = 0;
    Message::Metadata metadata;
};

// The parsed document is the reader's own, so its strings are moved into the fields, not copied.
void readMessageField(MessageFields& fields, std::string_view key, JSON& value)
{
    using namespace std::string_view_literals;
    // Keys with a branch of their own never reach the metadata; every other key does, so a member
    // newly sent by the service shows up there without a change here. Class, id and from must be
    // strings, or getString raises a JSON error.
    if (key == "class"sv)
        fields.messageClass = std::move(value.getString());
    else if (key == "id"sv)
        fields.id = std::move(value.getString());
    else if (key == "from"sv)
        fields.from = std::move(value.getString());
    else if (key == "sender"sv)
    {
        // A sender that is not a string, such as null, leaves the field empty instead of failing
        // the message. Content below is treated the same way.
        if (value.type() == JSON::Type::String)
            fields.sender = std::move(value.getString());
    }
    else if (key == "content"sv)
    {
        if (value.type() == JSON::Type::String)
            fields.content = std::move(value.getString());
    }
    else if (key == "timestamp"sv)
        fields.timestamp = static_cast<uint64_t>(value.getInt() / 1000);
    else
        // The object's keys come in byte order, so each member goes at the end of the map.
        fields.metadata.emplace_hint(fields.metadata.end(), std::string(key),
                                     value.type() == JSON::Type::String ? std::move(value.getString())
                                                                        : value.toString(false));
}

// With skipRequest set, a "request" member is passed over; otherwise it would end up in the
// metadata as JSON text. The object is taken by non-const reference because its strings are moved
// out, so it must not be read again afterwards.
MessageFields readMessageObject(JSON& object, bool skipRequest)
{
    object.checkType(JSON::Type::Object);
    MessageFields fields;
    for (auto& [key, value] : object.getObject())
        if (!(skipRequest && key == "request"))
            readMessageField(fields, key, value);
    return fields;
}

// Sender, content and timestamp are left out on purpose: a message without them is still accepted.
bool complete(const MessageFields& fields)
{
    return !fields.messageClass.empty() && !fields.id.empty() && !fields.from.empty();
}

// Reads one message with its cursor, which stands beside the "message" object and not inside it. A
// missing "cursor" or "message" is a JSON error and ends as code -2, while an empty class, id or
// from raises the exception below with its default code.
Message envelope(JSON& document)
{
    std::string cursor = std::move(document.at("cursor").getString());
    MessageFields fields = readMessageObject(document.at("message"), false);
    if (!complete(fields))
        throw Exception(kMalformed);
    return Message(std::move(fields.messageClass), std::move(fields.id), std::move(cursor),
                   std::move(fields.sender), std::move(fields.from), std::move(fields.content),
                   fields.timestamp, std::move(fields.metadata));
}

// One bad envelope fails the whole list: the exception leaves before anything is returned, so
// callers never see part of a reply. An empty array gives an empty list.
std::vector<Message> messageList(JSON& array)
{
    std::vector<Message> messages;
    messages.reserve(array.getArray().size());
    for (JSON& element : array.getArray())
        messages.push_back(envelope(element));
    return messages;
}

// Only these three exact spellings grant access. Anything else, including "wr" or an empty text,
// gives None, so an unknown attribute never widens an account's rights.
Messaging::ActorPermissions::Permission permissionOf(const std::string& attributes)
{
    if (attributes == "r")
        return Messaging::ActorPermissions::Read;
    if (attributes == "w")
        return Messaging::ActorPermissions::Write;
    if (attributes == "rw")
        return Messaging::ActorPermissions::ReadWrite;
    return Messaging::ActorPermissions::None;
}

// The reverse of permissionOf. None becomes "", which permissionOf reads back as None, so all four
// values survive a round trip.
const char* attributesOf(Messaging::ActorPermissions::Permission permission)
{
    switch (permission)
    {
    case Messaging::ActorPermissions::Read:
        return "r";
    case Messaging::ActorPermissions::Write:
        return "w";
    case Messaging::ActorPermissions::ReadWrite:
        return "rw";
    default:
        return "";
    }
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::vector<Message> MessagingJsonParser::parseMessages(const std::string& text)
{
    return reading(
        [&]
        {
            JSON document = JSON::parse(text);
            return messageList(document.at("messages"));
        });
}

Message MessagingJsonParser::parseMessage(const std::string& text)
{
    return reading(
        [&]
        {
            JSON document = JSON::parse(text);
            return envelope(document);
        });
}

// Differs from an envelope in that the message lies under "response" and has no cursor, so the
// Message is built with an empty one.
Message MessagingJsonParser::parseResponse(const std::string& text)
{
    return reading(
        [&]
        {
            JSON document = JSON::parse(text);
            // The document is local to the lambda, so moving its strings out affects no one else.
            MessageFields fields = readMessageObject(document.at("response"), true);
            if (!complete(fields))
                throw Exception(kMalformed, -2);
            return Message(std::move(fields.messageClass), std::move(fields.id), "", std::move(fields.sender),
                           std::move(fields.from), std::move(fields.content), fields.timestamp,
                           std::move(fields.metadata));
        });
}

std::string MessagingJsonParser::parseMessageId(const std::string& text)
{
    // The lambda returns the text by value. The parsed document is a temporary that is gone once
    // the statement ends, so a reference into it would dangle.
    return reading([&] { return JSON::parse(text).at("id").getString(); });
}

// Cuts the text at each closing brace and parses the pieces one by one, as the whole is not a
// single JSON document. For {"id":"a"} {"id":"b"} the first brace is at 9, so the first piece is
// bytes 0 to 9 and the next starts at 10. This relies on flat objects and on ids without a closing
// brace. A text without such a brace gives an empty list, and whatever follows the last one is
// ignored.
std::vector<std::string> MessagingJsonParser::parseMessageIds(const std::string& text)
{
    return reading(
        [&]
        {
            std::vector<std::string> ids;
            size_t start = 0;
            for (size_t end = text.find('}'); end != std::string::npos; end = text.find('}', start))
            {
                ids.push_back(
                    JSON::parse(removeWhiteSpace(text.substr(start, end + 1 - start))).at("id").getString());
                // Continues just past the brace. At the end of the text, find gets a start equal
                // to the size and returns npos, which ends the loop.
                start = end + 1;
            }
            return ids;
        });
}

std::string MessagingJsonParser::removeWhiteSpace(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (!isWhiteSpace(c))
            out += c;
    return out;
}

// An actor's id comes in the same "id" member as a message's, so one reader serves both.
std::string MessagingJsonParser::parseActorId(const std::string& text)
{
    return parseMessageId(text);
}

// Walks the members once and ignores keys it doesn't know. The order of members doesn't matter,
// because the checks on owner and size come after the loop.
Messaging::ActorInfo MessagingJsonParser::parseActorInfo(const std::string& text)
{
    return reading(
        [&]
        {
            const JSON document = JSON::parse(text);
            document.checkType(JSON::Type::Object);
            std::string owner, metadata;
            Messaging::ActorInfo::Texts relations, properties;
            Messaging::ActorPermissions permissions;
            int32_t entitySize = 0;
            for (const auto& [key, value] : document.getObject())
            {
                if (key == "ownerAccountId")
                {
                    // A null owner is let through here but leaves the text empty, so the check
                    // after the loop refuses it. Null metadata, in contrast, is accepted as empty.
                    if (value.type() != JSON::Type::Null)
                        owner = value.getString();
                }
                else if (key == "relations")
                {
                    // emplace keeps the first owner when a relation name occurs twice.
                    for (const JSON& relation : value.getArray())
                        relations.emplace(relation.at("name").getString(), relation.at("owner").getString());
                }
                else if (key == "entitySize")
                    entitySize = static_cast<int32_t>(static_cast<uint32_t>(value.getInt()));
                else if (key == "properties")
                {
                    value.checkType(JSON::Type::Object);
                    for (const auto& [name, property] : value.getObject())
                        properties[name] = property.getString();
                }
                else if (key == "permissions")
                {
                    for (const JSON& entry : value.getArray())
                    {
                        // Refers into the document, which outlives the loop. An account listed
                        // twice keeps its first permission, and an empty account id makes
                        // setPermission throw an hxn::Exception that reading() passes on.
                        const std::string& attributes = entry.at("attributes").getString();
                        permissions.setPermission(entry.at("accountId").getString(),
                                                  permissionOf(attributes));
                    }
                }
                else if (key == "metadata")
                {
                    if (value.type() != JSON::Type::Null)
                        metadata = value.getString();
                }
            }
            // A size of 2147483648 turns negative in the 32-bit cast above and is refused here. A
            // missing size stays 0 and is accepted; a missing owner is not.
            if (entitySize < 0 || owner.empty())
                throw Exception(kMalformed, -2);
            return Messaging::ActorInfo(owner, relations, properties, permissions, metadata, entitySize);
        });
}

std::vector<Messaging::FetchResponse> MessagingJsonParser::parseFetchMany(const std::string& text)
{
    return reading(
        [&]
        {
            JSON document = JSON::parse(text);
            JSON& batch = document.at("batch");
            batch.checkType(JSON::Type::Object);
            std::vector<Messaging::FetchResponse> results;
            for (auto& [key, value] : batch.getObject())
            {
                // The shortest key that can hold a one-byte type, a separator and an id has three
                // bytes. This also keeps the substr calls below in range.
                if (key.size() < 3)
                    throw Exception("Invalid actor ID", -2);
                // "u-42" gives type "u" and id "42": byte 1 is skipped without being looked at.
                // This undoes actorText() for types of one byte only.
                const Messaging::ActorHandle handle(key.substr(0, 1), key.substr(2));
                std::vector<Message> messages;
                std::string errorCode;
                // An error code wins over messages when both are present. An entry with neither
                // still yields a result, with no messages and an empty code, so every actor in the
                // batch is answered for.
                if (value.type() == JSON::Type::Object && value.hasKey("errorCode"))
                    errorCode = value.at("errorCode").getString();
                else if (value.type() == JSON::Type::Object && value.hasKey("messages"))
                    messages = messageList(value.at("messages"));
                results.emplace_back(handle, std::move(messages), errorCode);
            }
            return results;
        });
}

// Entries come out ordered by account id, since the permissions are held in a std::map. No
// permissions give an empty array, not a missing member.
util::JSON MessagingJsonParser::writePermissions(const Messaging::ActorPermissions& permissions)
{
    JSON out(JSON::Type::Array);
    for (const auto& [accountId, permission] : permissions.getPermissions())
    {
        JSON entry(JSON::Type::Object);
        entry["accountId"] = JSON(accountId);
        entry["attributes"] = JSON(attributesOf(permission));
        out.append(std::move(entry));
    }
    return out;
}

// Empty metadata and a ttl or timeToWrite of 0 are left out of the body, so a caller can't send an
// explicit 0. The permissions are written even when there are none.
util::JSON MessagingJsonParser::writeCreateActor(const Messaging::ActorPermissions& permissions,
                                                 const std::string& metadata, uint64_t ttl,
                                                 uint64_t timeToWrite)
{
    JSON out(JSON::Type::Object);
    if (!metadata.empty())
        out["metadata"] = JSON(metadata);
    out["permissions"] = writePermissions(permissions);
    if (timeToWrite != 0)
        out["timeToWrite"] = JSON(timeToWrite);
    if (ttl != 0)
        out["ttl"] = JSON(ttl);
    return out;
}

util::JSON MessagingJsonParser::writeModifyPermissions(const Messaging::ActorPermissions& permissions,
                                                       const std::string& cursor)
{
    JSON out(JSON::Type::Object);
    out["cursor"] = JSON(cursor.empty() ? std::string("0") : cursor);
    out["permissions"] = writePermissions(permissions);
    return out;
}

// Requests keep the caller's order in the body, but the reply is keyed by actor, so results must
// be matched by actor and not by position.
util::JSON MessagingJsonParser::writeFetchMany(const std::vector<Messaging::FetchRequest>& requests)
{
    JSON list(JSON::Type::Array);
    for (const Messaging::FetchRequest& request : requests)
    {
        JSON entry(JSON::Type::Object);
        entry["actor"] = JSON(request.getActor().actorText());
        if (request.getAmount() != 0)
            entry["amount"] = JSON(request.getAmount());
        // Written for both directions: false for Forward, true for Backward.
        entry["backwards"] = JSON(request.getDirection() == Messaging::Backward);
        if (!request.getCursor().empty())
            entry["cursor"] = JSON(request.getCursor());
        list.append(std::move(entry));
    }
    JSON out(JSON::Type::Object);
    out["requests"] = std::move(list);
    return out;
}

// Takes text that is already joined; getContent returns it unchanged and nothing checks that it is
// JSON.
MultiJsonBody::MultiJsonBody(const std::string& text) : m_text(text) {}

MultiJsonBody::~MultiJsonBody() = default;

HeaderLines MultiJsonBody::getHeaders() const
{
    return {"Content-type: application/json"};
}

std::string MultiJsonBody::getContent() const
{
    return m_text;
}

} // namespace hxn
