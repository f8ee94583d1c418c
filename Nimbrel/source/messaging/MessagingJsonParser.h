#pragma once
// The messaging service's JSON documents: readers of its replies into the messaging records and writers
// of its request bodies. A reply that is not JSON, lacks a required member or holds one of another type
// raises hxn::Exception with that JSON error's message and code -2.
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/messaging/Messaging.h"
#include "Vortel/modules/util/Json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hxn
{

class MessagingJsonParser
{
public:
    // {"messages": [envelope...]}, in order.
    static std::vector<Message> parseMessages(const std::string& text);
    // {"cursor", "message": {...}}; class, id and from must be non-empty ("MessagingJsonParser: Malformed
    // JSON response.", code -1).
    static Message parseMessage(const std::string& text);
    // The reply of an ask, {"id", "response": {...}}; its "request" member is skipped; class, id and from
    // must be non-empty (code -2).
    static Message parseResponse(const std::string& text);
    static std::string parseMessageId(const std::string& text);
    // Flat {"id"} objects written back to back; white space is removed, inside strings too.
    static std::vector<std::string> parseMessageIds(const std::string& text);
    static std::string parseActorId(const std::string& text);
    static Messaging::ActorInfo parseActorInfo(const std::string& text);
    // {"batch": {actor text: {"errorCode"} or {"messages"}}}, in key order; a key under 3 bytes raises
    // "Invalid actor ID" (code -2).
    static std::vector<Messaging::FetchResponse> parseFetchMany(const std::string& text);

    // The text without space, tab, line feed, vertical tab, form feed and carriage return.
    static std::string removeWhiteSpace(const std::string& text);

    static util::JSON writeCreateActor(const Messaging::ActorPermissions& permissions,
                                       const std::string& metadata, uint64_t ttl, uint64_t timeToWrite);
    // An empty cursor is written "0".
    static util::JSON writeModifyPermissions(const Messaging::ActorPermissions& permissions,
                                             const std::string& cursor);
    static util::JSON writeFetchMany(const std::vector<Messaging::FetchRequest>& requests);
    // [{"accountId", "attributes": "r", "w" or "rw"}]; an account with no access is written with "".
    static util::JSON writePermissions(const Messaging::ActorPermissions& permissions);
};

// Several JSON documents in one body, written back to back; "Content-type: application/json".
class MultiJsonBody : public Body
{
public:
    explicit MultiJsonBody(const std::string& text);
    ~MultiJsonBody() override;
    HeaderLines getHeaders() const override;
    std::string getContent() const override;

private:
    std::string m_text;
};

} // namespace hxn
