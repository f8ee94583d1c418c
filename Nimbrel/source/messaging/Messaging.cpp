/*
 * Sends requests about actors and their messages over the HTTP calls of an identity session and
 * reports each outcome through posted callbacks. The public methods forward to Impl, which tests
 * the arguments, wraps the request in a builder and passes it to performRequest. A 2xx answer goes
 * to the handler of the operation, which parses it and posts the result; other answers go to fail,
 * which posts an error code or, for status 410, stores the node named in the answer and sends
 * again. Nodes are kept in local storage under one cache name and are read back each time an actor
 * request is built. Message pointers handed in stay the caller's and, where a callback uses them,
 * must live until it has run.
 */
#include "Nimbrel/source/messaging/Messaging.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/messaging/MessagingJsonParser.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <exception>
#include <mutex>
#include <utility>

namespace hxn
{

namespace
{

constexpr const char* kServiceVersion = "1.0";
constexpr const char* kSourceFile = "Nimbrel/source/messaging/Messaging";
constexpr const char* kNodeCacheName = "corvane_messaging_";
// Sent when no usable node is stored, so a request for an actor carries a Node-Key line either
// way.
constexpr const char* kNoNode = "Node-Key: _index";
constexpr int kLastRedirectedAttempt = 9; // attempts 0 to 9: ten sends at most
// In bytes, inclusive: a node of 256 bytes is accepted, one of 257 refused.
constexpr size_t kMaxNodeLength = 256;

// One cache serves every service of the process; reads and rewrites of it take turns.
std::mutex g_nodeCacheMutex;

// A node goes back to the service verbatim in a header line: control bytes (CR and LF above all) or an
// overlong text would let an answer write header lines of its own.
bool isUsableNode(const std::string& node)
{
    if (node.empty() || node.size() > kMaxNodeLength)
        return false;
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative,
    // compare below 0x20 and be refused, although only control bytes are meant to fail.
    for (const char c : node)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Key of an actor in the "nodes" object: type "player" with id "42" gives "player42". A handle
// without an id is filed under its type alone, which is the entry that creating an actor of that
// type uses.
std::string cacheKey(const Messaging::ActorHandle& actor)
{
    return actor.getType() + actor.getId();
}

// Maps the status of a failed request. A 410 has no case of its own because fail deals with it
// first; once the resends are used up it lands in the default and becomes RequestFailed.
Messaging::ErrorCode errorForStatus(int32_t status)
{
    switch (status)
    {
    case 400:
        return Messaging::InvalidRequest;
    case 403:
        return Messaging::PermissionDenied;
    case -1:
        return Messaging::NoStatus;
    default:
        return Messaging::RequestFailed;
    }
}

// The answer of a batched ask: one object per message, separated by white space; white space inside the
// objects is removed too.
std::vector<std::string> splitObjects(const std::string& body)
{
    // Counts braces and cuts a piece whenever the outermost one closes. For {"a":{"b":1}} {"c":2}
    // the depth runs 1, 2, 1 and the second closing brace ends the first piece; the blank after it
    // starts the second piece and is then stripped.
    std::vector<std::string> pieces;
    std::string piece;
    int depth = 0;
    for (const char c : body)
    {
        piece += c;
        if (c == '{')
            ++depth;
        else if (c == '}' && depth == 1)
        {
            pieces.push_back(MessagingJsonParser::removeWhiteSpace(piece));
            piece.clear();
            depth = 0;
        }
        else if (c == '}')
            --depth;
    }
    // Text after the last complete object is dropped, and an empty body gives an empty list.
    return pieces;
}

} // namespace

// Does the work behind Messaging. Every operation supplies three things: a Builder that makes the
// request, a Method that picks the session's GET, POST or DELETE call, and a Handler for 2xx
// answers. The Builder is a function and not a finished request because it runs again for each
// resend and must then pick up the node stored in between.
class Messaging::Impl : public core::AsyncServiceBase
{
public:
    using Builder = std::function<ServiceRequest(const ActorHandle&)>;
    using Method = void (core::AsyncServiceBase::*)(SessionRef, const ServiceRequest&, core::SuccessCallback,
                                                    core::ErrorCallback, bool);
    using Handler = std::function<void(const net::HttpResponse&)>;

    // Relies on the Messaging constructor to have refused a null session and an empty service
    // name; neither is tested again here.
    Impl(std::shared_ptr<IdentitySessionBase> identity, std::string serviceName)
        : AsyncServiceBase(false), m_serviceName(std::move(serviceName)), m_identity(std::move(identity))
    {
    }
    ~Impl() override
    {
        // Must come first: the callbacks and delayed resends capture a bare this and use the
        // members, so the thread has to stop while those members still exist. Left to the base
        // destructor it would come too late, as the members are gone by then.
        stopThread();
        m_identity.reset();
    }

    const std::string& serviceName() const { return m_serviceName; }

    // Type "player" with id "42" gives "actor/player-42", and without an id "actor/player". The
    // two parts are encoded separately, so the slash and dash that join them stay as written.
    static std::string actorPath(const ActorHandle& actor)
    {
        std::string path = "actor/" + Utils::urlEncode(actor.getType());
        if (!actor.getId().empty())
            path += "-" + Utils::urlEncode(actor.getId());
        return path;
    }
    static std::string messagePath(const ActorHandle& actor) { return actorPath(actor) + "/message"; }

    // Gives the complete header line for an actor. An exception from storage or parser, an absent
    // entry and an unusable node all end in kNoNode, so a damaged cache costs the stored node but
    // does not stop the request.
    static std::string nodeKeyHeader(const ActorHandle& actor)
    {
        try
        {
            std::lock_guard<std::mutex> lock(g_nodeCacheMutex);
            const LocalStorage storage(kNodeCacheName);
            const util::JSON document = util::JSON::parse(storage.getData());
            // Both pointers lead into document, so they are valid only while it lives; the text is
            // copied into the result before the function returns.
            const util::JSON* nodes = document.tryGetObject("nodes");
            const util::JSON* node = nodes ? nodes->tryGetString(cacheKey(actor)) : nullptr;
            // Tested again although fail tests before saving, since the storage can hold text that
            // did not come through fail.
            if (node && isUsableNode(node->getString()))
                return "Node-Key: " + node->getString();
        }
        catch (const std::exception&)
        {
        }
        return kNoNode;
    }

    // Adds or replaces one entry and keeps the others. The lock covers reading, changing and
    // saving as one step; with a gap between them, two services saving at once could each write
    // back a document lacking the other's entry. Failures are swallowed: the resend still goes
    // out, with whatever header the cache yields.
    static void saveActorNode(const ActorHandle& actor, const std::string& node)
    {
        try
        {
            std::lock_guard<std::mutex> lock(g_nodeCacheMutex);
            LocalStorage storage(kNodeCacheName);
            // Empty storage starts a new object. Text that cannot be parsed throws instead, which
            // leaves the stored data as it was and the node unsaved.
            util::JSON document = storage.getData().empty() ? util::JSON(util::JSON::Type::Object)
                                                            : util::JSON::parse(storage.getData());
            // A document that is valid JSON but not an object is left untouched, since there is no
            // place in it for "nodes".
            if (document.type() != util::JSON::Type::Object)
                return;
            if (util::JSON* nodes = document.tryGetObject("nodes"))
                (*nodes)[cacheKey(actor)] = util::JSON(node);
            else
            {
                // First node ever stored: the result has the form {"nodes":{"player42":"..."}}.
                util::JSON fresh(util::JSON::Type::Object);
                fresh[cacheKey(actor)] = util::JSON(node);
                document["nodes"] = std::move(fresh);
            }
            storage.setData(document.toString(false));
            storage.save();
        }
        catch (const std::exception&)
        {
        }
    }

    // Errors travel as events, like results. The callback is copied into the event, so it does not
    // depend on the caller's variables; an empty one means the error goes unreported.
    void postError(const ErrorCallback& onError, ErrorCode code) const
    {
        if (onError)
            postEvent([onError, code] { onError(code); });
    }

    // Common start of every request. A null actor leaves out the Node-Key line, which fetchMany
    // needs because its batch is not tied to one actor.
    ServiceRequest request(const std::string& path, const ActorHandle* actor) const
    {
        ServiceRequest out(m_serviceName, kServiceVersion, path, false);
        if (actor)
            out.addHeader(nodeKeyHeader(*actor));
        return out;
    }

    // Sends one attempt. The two callbacks hold copies of everything needed for another attempt,
    // because they run after this call has returned and its parameters are gone.
    void performRequest(int attempt, Builder builder, Method method, ActorHandle actor, Handler handler,
                        ErrorCallback onError)
    {
        // Built anew for each attempt, so the header is read from the cache again and a resend
        // carries the node that fail has just saved.
        const ServiceRequest built = builder(actor);
        (this->*method)(
            m_identity, built,
            [this, attempt, builder, method, actor, handler, onError](const net::HttpResponse&& response)
            {
                // All of 200 to 299 counts as answered here; the handler then decides which of
                // these statuses it takes.
                if (response.statusCode >= 200 && response.statusCode <= 299)
                {
                    // An answer the readers refuse, or one that does not match what was sent, is a failed
                    // request: nothing escapes onto the service thread.
                    try
                    {
                        handler(response);
                    }
                    catch (const std::exception&)
                    {
                        postError(onError, RequestFailed);
                    }
                    return;
                }
                // A transport error takes the same way below with status 500, so it is reported as
                // RequestFailed and is not sent again. The text is used only for a 410.
                fail(attempt, builder, method, actor, handler, onError, response.statusCode, response.body);
            },
            [this, attempt, builder, method, actor, handler, onError](const net::HttpError&& error)
            { fail(attempt, builder, method, actor, handler, onError, 500, error.message); },
            false);
    }

    // Decides between reporting and sending again. Only a 410 with attempts left and a usable node
    // in its body leads to a resend; all other paths post exactly one error and stop.
    void fail(int attempt, const Builder& builder, Method method, const ActorHandle& actor,
              const Handler& handler, const ErrorCallback& onError, int32_t status, const std::string& text)
    {
        // A 410 on attempts 0 to 8 may schedule the next one; on attempt 9 it is reported through
        // errorForStatus as RequestFailed.
        if (status != 410 || attempt >= kLastRedirectedAttempt)
        {
            postError(onError, errorForStatus(status));
            return;
        }
        std::string node;
        try
        {
            // A body that is not JSON or has no "node" throws and ends as InvalidRequest, not as
            // RequestFailed.
            node = util::JSON::parse(text).at("node").getString();
        }
        catch (const std::exception&)
        {
            lang::log::print("Messaging", kSourceFile, "performRequest", __LINE__, lang::log::INFO,
                             "Error! Failed to save actor url!");
            postError(onError, InvalidRequest);
            return;
        }
        if (!isUsableNode(node))
        {
            // Only the length is logged, which keeps the refused bytes out of the log.
            lang::log::print(
                "Messaging", kSourceFile, "performRequest", __LINE__, lang::log::WARNING,
                "redirect refused: a node of %ld bytes that is empty, too long or holds control bytes",
                long(node.size()));
            postError(onError, InvalidRequest);
            return;
        }
        // Has to come before the resend is scheduled: the node is not passed along, and the next
        // attempt finds it only by reading the cache.
        saveActorNode(actor, node);
        // The resend is a callable of this service: a service destroyed before it runs drops it, so the
        // resend is not sent and nothing is reported, as for its other requests. Holding the service here
        // instead would end it right after the resend and lose that answer, or end it on its own thread.
        postEventDelay([this, attempt, builder, method, actor, handler, onError]
                       { performRequest(attempt + 1, builder, method, actor, handler, onError); },
                       1.0f);
    }

    // Runs the request unless the argument test failed, which posts InvalidRequest and sends nothing.
    void start(bool accepted, Builder builder, Method method, const ActorHandle& actor, Handler handler,
               const ErrorCallback& onError)
    {
        if (!accepted)
        {
            // A refused argument is reported through the same event path as a failed request, so
            // callers have one place to handle both.
            postError(onError, InvalidRequest);
            return;
        }
        // Attempts count from 0, which is what the limit in fail assumes.
        performRequest(0, std::move(builder), method, actor, std::move(handler), onError);
    }

    // A handler that takes the success status alone; any other status of 200 to 299 is RequestFailed.
    Handler expect(int32_t success, std::function<void(const net::HttpResponse&)> onSuccess,
                   const ErrorCallback& onError)
    {
        // With 201 expected, for example, a 200 is reported as RequestFailed and onSuccess is not
        // run. The returned handler owns copies of both callbacks, as it is called after the
        // operation has returned.
        return [this, success, onSuccess, onError](const net::HttpResponse& response)
        {
            if (response.statusCode != success)
            {
                postError(onError, RequestFailed);
                return;
            }
            // May throw: performRequest catches it and posts RequestFailed. That is why the
            // operations parse first and post their result last.
            onSuccess(response);
        };
    }

    // The new actor's id is chosen by the service, so the request names only the type and the
    // handle given to onCreated is put together from that type and the id in the answer.
    void createActor(const std::string& type, const ActorPermissions& permissions,
                     const std::string& metadata, uint64_t ttl, uint64_t timeToWrite, ActorCallback onCreated,
                     ErrorCallback onError)
    {
        const ActorHandle actor(type);
        // Written once, before the type is tested and outside the guarded handler, so an exception
        // from the writer reaches the caller directly. Resends reuse this copy.
        const util::JSON body =
            MessagingJsonParser::writeCreateActor(permissions, metadata, ttl, timeToWrite);
        start(
            !type.empty(),
            [this, body](const ActorHandle& a)
            {
                ServiceRequest r = request(actorPath(a), &a);
                r.setBody(JsonBody(body));
                return r;
            },
            &AsyncServiceBase::sessionHttpPost, actor,
            expect(
                201,
                [this, type, onCreated](const net::HttpResponse& response)
                {
                    // Without a callback the body is not read, so an answer of 201 with an
                    // unreadable body is not reported as an error.
                    if (!onCreated)
                        return;
                    const ActorHandle created(type, MessagingJsonParser::parseActorId(response.body));
                    postEvent([onCreated, created] { onCreated(created); });
                },
                onError),
            onError);
    }

    // Unlike most operations this one needs an id as well as a type; without it the path would
    // name the type alone. Success is status 205 here, the same status that fetch reports as an
    // error.
    void deleteActor(const ActorHandle& actor, ActorCallback onDeleted, ErrorCallback onError)
    {
        start(
            !actor.getType().empty() && !actor.getId().empty(),
            [this](const ActorHandle& a) { return request(actorPath(a), &a); },
            &AsyncServiceBase::sessionHttpDel, actor,
            expect(
                205,
                [this, actor, onDeleted](const net::HttpResponse&)
                {
                    if (onDeleted)
                        postEvent([onDeleted, actor] { onDeleted(actor); });
                },
                onError),
            onError);
    }

    // An id is optional: with a type alone the request goes to the path of that type.
    void queryActor(const ActorHandle& actor, ActorInfoCallback onInfo, ErrorCallback onError)
    {
        start(
            !actor.getType().empty(), [this](const ActorHandle& a) { return request(actorPath(a), &a); },
            &AsyncServiceBase::sessionHttpGet, actor,
            expect(
                200,
                [this, onInfo](const net::HttpResponse& response)
                {
                    if (!onInfo)
                        return;
                    // Parsed before the event is posted, so an unreadable answer becomes
                    // RequestFailed and onInfo does not run.
                    const ActorInfo info = MessagingJsonParser::parseActorInfo(response.body);
                    postEvent([onInfo, info] { onInfo(info); });
                },
                onError),
            onError);
    }

    // Only an empty type is refused. Permissions and cursor go to the body writer without a test
    // here, and the answer's body is ignored.
    void modifyActorPermissions(const ActorHandle& actor, const ActorPermissions& permissions,
                                const std::string& cursor, DoneCallback onModified, ErrorCallback onError)
    {
        const util::JSON body = MessagingJsonParser::writeModifyPermissions(permissions, cursor);
        start(
            !actor.getType().empty(),
            [this, body](const ActorHandle& a)
            {
                ServiceRequest r = request(actorPath(a) + "/modify", &a);
                r.setBody(JsonBody(body));
                return r;
            },
            &AsyncServiceBase::sessionHttpPost, actor,
            expect(
                200, [this, onModified](const net::HttpResponse&) { postEvent(onModified); }, onError),
            onError);
    }

    // Serves all four sending operations. plain is true for a single message, whose text is the
    // body as it stands, and false for a list joined by contents; wait is true for ask and false
    // for tell. The builder owns the text, so a resend repeats what was first given even if the
    // caller has changed the message since.
    Builder messageBuilder(std::string content, bool plain, bool wait)
    {
        return [this, content = std::move(content), plain, wait](const ActorHandle& a)
        {
            ServiceRequest r = request(messagePath(a), &a);
            if (wait)
                r.addParameter({"wait", "true"});
            if (plain)
                r.setBody(PlainBody(&content));
            else
                r.setBody(MultiJsonBody(content));
            return r;
        };
    }

    // Joins without a separator: {"a":1} and {"b":2} become {"a":1}{"b":2}. The contents are not
    // checked here.
    static std::string contents(const std::vector<Message>& messages)
    {
        std::string text;
        for (const Message& m : messages)
            text += m.getContent();
        return text;
    }

    // Sends one message without waiting for a reply. With onSent set, the caller's object receives
    // the id when the answer is handled and is passed on by reference when the event runs, so it
    // must stay alive and unmoved until then. Without onSent it is not used after this call
    // returns.
    void tell(const ActorHandle& actor, Message* message, MessageCallback onSent, ErrorCallback onError)
    {
        // Tested ahead of start because the arguments of start are evaluated even when the request
        // is refused; reading the content directly would go through a null pointer.
        const bool accepted = message && !actor.getType().empty();
        start(accepted, messageBuilder(accepted ? message->getContent() : "", true, false),
              &AsyncServiceBase::sessionHttpPost, actor,
              expect(
                  202,
                  [this, message, onSent](const net::HttpResponse& response)
                  {
                      if (!onSent)
                          return;
                      // Set before the event is posted, so onSent sees the message with its id.
                      message->setId(MessagingJsonParser::parseMessageId(response.body));
                      postEvent([onSent, message] { onSent(*message); });
                  },
                  onError),
              onError);
    }

    // Sends a list in one request. With onSent set, the vector is used again when the answer
    // arrives: it must stay alive and keep its size until the callback has run.
    void tell(const ActorHandle& actor, std::vector<Message>* messages, MessagesCallback onSent,
              ErrorCallback onError)
    {
        const bool accepted = messages && !messages->empty() && !actor.getType().empty();
        start(accepted, messageBuilder(accepted ? contents(*messages) : "", false, false),
              &AsyncServiceBase::sessionHttpPost, actor,
              expect(
                  202,
                  [this, messages, onSent](const net::HttpResponse& response)
                  {
                      if (!onSent)
                          return;
                      const std::vector<std::string> ids =
                          MessagingJsonParser::parseMessageIds(response.body);
                      // Ids are matched by position. For three messages, two ids throw and end as
                      // RequestFailed, while a fourth id would be ignored. The test comes before
                      // the loop, so a short answer leaves every message unchanged.
                      if (ids.size() < messages->size())
                          throw Exception("fewer message ids than messages", -2);
                      for (size_t i = 0; i < messages->size(); ++i)
                          (*messages)[i].setId(ids[i]);
                      postEvent([onSent, messages] { onSent(*messages); });
                  },
                  onError),
              onError);
    }

    // Sends one message and takes both its id and the reply from the same answer. As in tell, the
    // message must live until onSent has run; with onReply alone it is not used after the call
    // returns.
    void ask(const ActorHandle& actor, Message* message, MessageCallback onSent, ReplyCallback onReply,
             ErrorCallback onError)
    {
        const bool accepted = message && !actor.getType().empty();
        start(accepted, messageBuilder(accepted ? message->getContent() : "", true, true),
              &AsyncServiceBase::sessionHttpPost, actor,
              expect(
                  200,
                  [this, message, onSent, onReply](const net::HttpResponse& response)
                  {
                      // Both are read before anything is posted: a reply that cannot be read reports one
                      // error.
                      std::string id;
                      // The id is read only if someone wants it, so an answer without a readable
                      // id does not fail a caller who asked for the reply alone.
                      if (onSent)
                          id = MessagingJsonParser::parseMessageId(response.body);
                      const Message reply =
                          onReply ? MessagingJsonParser::parseResponse(response.body) : Message();
                      if (onSent)
                      {
                          message->setId(id);
                          postEvent([onSent, message] { onSent(*message); });
                      }
                      if (onReply)
                          postEvent([onReply, reply] { onReply(reply); });
                  },
                  onError),
              onError);
    }

    // Sends a list and waits for the replies. If either callback is set, ids are written into the
    // vector when the answer arrives, so it must live that long even for a caller who passes only
    // onReplies, and longer, until onSent has run, for one who passes that.
    void ask(const ActorHandle& actor, std::vector<Message>* messages, MessagesCallback onSent,
             RepliesCallback onReplies, ErrorCallback onError)
    {
        const bool accepted = messages && !messages->empty() && !actor.getType().empty();
        start(accepted, messageBuilder(accepted ? contents(*messages) : "", false, true),
              &AsyncServiceBase::sessionHttpPost, actor,
              expect(
                  200,
                  [this, messages, onSent, onReplies](const net::HttpResponse& response)
                  {
                      if (!onSent && !onReplies)
                          return;
                      const std::vector<std::string> pieces = splitObjects(response.body);
                      // Fewer replies than messages are accepted. With three messages and two
                      // objects, the first two messages get ids, onSent still receives all three
                      // and onReplies receives two. More objects than messages would make the loop
                      // below write past the end of the vector, hence the exception.
                      if (pieces.size() > messages->size())
                          throw Exception("more replies than messages", -2);
                      std::vector<std::string> ids;
                      std::vector<Message> replies;
                      replies.reserve(messages->size());
                      for (const std::string& piece : pieces)
                      {
                          // Id and reply are both read from every object, whichever callback is
                          // set, so one unreadable object fails the whole answer.
                          ids.push_back(MessagingJsonParser::parseMessageId(piece));
                          replies.push_back(MessagingJsonParser::parseResponse(piece));
                      }
                      // Kept apart from the reading loop: if a later object throws, no message has
                      // been given an id yet.
                      for (size_t i = 0; i < ids.size(); ++i)
                          (*messages)[i].setId(ids[i]);
                      if (onSent)
                          postEvent([onSent, messages] { onSent(*messages); });
                      if (onReplies)
                          postEvent([onReplies, replies = std::move(replies)] { onReplies(replies); });
                  },
                  onError),
              onError);
    }

    // Does not use expect, because three statuses have a meaning: 200 brings messages, 204 means
    // there are none and gives an empty list, and 205 is reported as ResetContent. Any other 2xx
    // is RequestFailed.
    void fetch(const ActorHandle& actor, const std::string& cursor, FetchDirection direction, uint32_t amount,
               FetchedCallback onFetched, ErrorCallback onError)
    {
        start(
            !actor.getType().empty(),
            [this, cursor, direction, amount](const ActorHandle& a)
            {
                // The cursor becomes a further path segment, as in "actor/player-42/message/17";
                // when empty, the path ends at "message".
                ServiceRequest r =
                    request(messagePath(a) + (cursor.empty() ? "" : "/" + Utils::urlEncode(cursor)), &a);
                // Zero is not sent, which leaves the number of messages to the service.
                if (amount != 0)
                    r.addParameter({"amount", std::to_string(amount)});
                // Only Backward is spelled out; any other direction sends no parameter.
                if (direction == Backward)
                    r.addParameter({"backwards", "true"});
                return r;
            },
            &AsyncServiceBase::sessionHttpGet, actor,
            [this, onFetched, onError](const net::HttpResponse& response)
            {
                // Has to be handled here: 205 lies within 200 to 299, so it does not pass through
                // fail and errorForStatus.
                if (response.statusCode == 205)
                    postError(onError, ResetContent);
                else if (response.statusCode == 204)
                {
                    if (onFetched)
                        postEvent([onFetched] { onFetched({}); });
                }
                else if (response.statusCode == 200)
                {
                    if (!onFetched)
                        return;
                    std::vector<Message> messages = MessagingJsonParser::parseMessages(response.body);
                    postEvent([onFetched, messages = std::move(messages)] { onFetched(messages); });
                }
                else
                    postError(onError, RequestFailed);
            },
            onError);
    }

    // Asks for the messages of several actors in one request. The path is fixed and the handle
    // given to start is an empty one, since each entry in the body says what it wants. The body is
    // written before the list is tested, so the writer also runs for an empty list, which is then
    // refused.
    void fetchMany(const std::vector<FetchRequest>& requests, FetchResponsesCallback onFetched,
                   ErrorCallback onError)
    {
        const util::JSON body = MessagingJsonParser::writeFetchMany(requests);
        start(
            !requests.empty(),
            [this, body](const ActorHandle&)
            {
                ServiceRequest r = request("batch/message", nullptr);
                r.setBody(JsonBody(body));
                return r;
            },
            &AsyncServiceBase::sessionHttpPost, ActorHandle(),
            expect(
                200,
                [this, onFetched](const net::HttpResponse& response)
                {
                    if (!onFetched)
                        return;
                    std::vector<FetchResponse> responses = MessagingJsonParser::parseFetchMany(response.body);
                    postEvent([onFetched, responses = std::move(responses)] { onFetched(responses); });
                },
                onError),
            onError);
    }

    // The message id goes into a parameter, not into the path as the cursor of fetch does. It must
    // not be empty, but the actor may be given by type alone.
    void deleteMessage(const ActorHandle& actor, const std::string& messageId, DoneCallback onDeleted,
                       ErrorCallback onError)
    {
        start(
            !actor.getType().empty() && !messageId.empty(),
            [this, messageId](const ActorHandle& a)
            {
                ServiceRequest r = request(messagePath(a), &a);
                r.addParameter({"id", messageId});
                return r;
            },
            &AsyncServiceBase::sessionHttpDel, actor,
            expect(
                200, [this, onDeleted](const net::HttpResponse&) { postEvent(onDeleted); }, onError),
            onError);
    }

private:
    const std::string m_serviceName;
    // Shared with the caller, so the session stays alive as long as this service may send,
    // including delayed resends.
    std::shared_ptr<IdentitySessionBase> m_identity;
};

// Both arguments are tested before Impl is made, so a refused construction starts nothing. These
// are thrown as exceptions, unlike bad arguments to the operations, which arrive through onError.
Messaging::Messaging(std::shared_ptr<IdentitySessionBase> identity, const std::string& serviceName)
{
    if (!identity)
        throw Exception("Messaging::Messaging: Invalid 'identity' argument.");
    if (serviceName.empty())
        throw Exception("Messaging::Messaging: Invalid 'serviceName' argument.");
    m_impl = std::make_shared<Impl>(std::move(identity), serviceName);
}

// Lets go of Impl, whose own destructor stops the thread before the session is released; requests
// still pending then are not reported.
Messaging::~Messaging() = default;

std::string Messaging::getServiceName() const
{
    return m_impl->serviceName();
}

// Passes 0 for both ttl and timeToWrite; what a zero leads to in the body is up to
// writeCreateActor.
void Messaging::createActor(const std::string& type, const ActorPermissions& permissions,
                            const std::string& metadata, ActorCallback onCreated, ErrorCallback onError)
{
    m_impl->createActor(type, permissions, metadata, 0, 0, std::move(onCreated), std::move(onError));
}

void Messaging::createActor(const std::string& type, const ActorPermissions& permissions,
                            const std::string& metadata, uint64_t ttl, uint64_t timeToWrite,
                            ActorCallback onCreated, ErrorCallback onError)
{
    m_impl->createActor(type, permissions, metadata, ttl, timeToWrite, std::move(onCreated),
                        std::move(onError));
}

void Messaging::deleteActor(const ActorHandle& actor, ActorCallback onDeleted, ErrorCallback onError)
{
    m_impl->deleteActor(actor, std::move(onDeleted), std::move(onError));
}

void Messaging::queryActor(const ActorHandle& actor, ActorInfoCallback onInfo, ErrorCallback onError)
{
    m_impl->queryActor(actor, std::move(onInfo), std::move(onError));
}

void Messaging::modifyActorPermissions(const ActorHandle& actor, const ActorPermissions& permissions,
                                       const std::string& cursor, DoneCallback onModified,
                                       ErrorCallback onError)
{
    m_impl->modifyActorPermissions(actor, permissions, cursor, std::move(onModified), std::move(onError));
}

// The pointer is forwarded untested: Impl reports a null as InvalidRequest through onError.
void Messaging::tell(const ActorHandle& actor, Message* message, MessageCallback onSent,
                     ErrorCallback onError)
{
    m_impl->tell(actor, message, std::move(onSent), std::move(onError));
}

void Messaging::tell(const ActorHandle& actor, std::vector<Message>* messages, MessagesCallback onSent,
                     ErrorCallback onError)
{
    m_impl->tell(actor, messages, std::move(onSent), std::move(onError));
}

void Messaging::ask(const ActorHandle& actor, Message* message, MessageCallback onSent, ReplyCallback onReply,
                    ErrorCallback onError)
{
    m_impl->ask(actor, message, std::move(onSent), std::move(onReply), std::move(onError));
}

void Messaging::ask(const ActorHandle& actor, std::vector<Message>* messages, MessagesCallback onSent,
                    RepliesCallback onReplies, ErrorCallback onError)
{
    m_impl->ask(actor, messages, std::move(onSent), std::move(onReplies), std::move(onError));
}

void Messaging::fetch(const ActorHandle& actor, const std::string& cursor, FetchDirection direction,
                      uint32_t amount, FetchedCallback onFetched, ErrorCallback onError)
{
    m_impl->fetch(actor, cursor, direction, amount, std::move(onFetched), std::move(onError));
}

void Messaging::fetchMany(const std::vector<FetchRequest>& requests, FetchResponsesCallback onFetched,
                          ErrorCallback onError)
{
    m_impl->fetchMany(requests, std::move(onFetched), std::move(onError));
}

void Messaging::deleteMessage(const ActorHandle& actor, const std::string& messageId, DoneCallback onDeleted,
                              ErrorCallback onError)
{
    m_impl->deleteMessage(actor, messageId, std::move(onDeleted), std::move(onError));
}

// The request code above runs its callbacks itself and does not pass through these relays. The
// bodies here ignore what they are given, so calling one of them does not run the callback.
void Messaging::relayMessageSent(MessageCallback*, Message&) {}
void Messaging::relayMessagesFetched(FetchedCallback*, const std::vector<Message>&) {}
void Messaging::relayActorDeleted(ActorCallback*, const ActorHandle&) {}
void Messaging::relayFetchResponses(FetchResponsesCallback*, const std::vector<FetchResponse>&) {}
void Messaging::relayReply(ReplyCallback*, const Message&) {}
void Messaging::relayReplies(RepliesCallback*, const std::vector<Message>&) {}
void Messaging::relayMessagesSent(MessagesCallback*, std::vector<Message>&) {}
void Messaging::relayPermissionsModified(DoneCallback*) {}
void Messaging::relayActorInfo(ActorInfoCallback*, const ActorInfo&) {}
void Messaging::relayActorCreated(ActorCallback*, const ActorHandle&) {}
void Messaging::relayError(ErrorCallback*, ErrorCode) {}
void Messaging::relayMessageDeleted(DoneCallback*) {}

} // namespace hxn
