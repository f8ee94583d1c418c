#pragma once
// Actor messaging: the client of the messaging service (actors created, deleted, queried and given
// permissions; messages told, asked, fetched and deleted), and its records: actors named by type and id,
// the permissions other accounts have to an actor, what the service reports about an actor, messages with
// their place in an actor's stream, and the requests and results of a batched fetch. A request to an
// actor names the service node last reported for it ("Node-Key"); a 410 answer names another node, which
// is kept in the process-wide node cache and the request sent again a second later, ten sends at most.
// Every operation returns at once and reports through one of its callbacks on the game thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

// One message: class, id, cursor (its place in its actor's stream), sender, from, content (the payload
// that is sent), timestamp in whole seconds, and every other member of the message object as metadata.
class Message
{
public:
    using Metadata = std::map<std::string, std::string>;

    // Throws hxn::Exception "Message::Message: Invalid 'content' argument." for an empty content.
    explicit Message(const std::string& content);
    Message(const Message& other);
    Message& operator=(const Message& other);
    // A moved-from message may only be assigned to or destroyed.
    Message(Message&& other) noexcept;
    Message& operator=(Message&& other) noexcept;
    ~Message();

    const std::string& getClass() const;
    const std::string& getId() const;
    const std::string& getSender() const;
    const std::string& getFrom() const;
    const std::string& getCursor() const;
    uint64_t getTimestamp() const;
    const std::string& getContent() const;
    // The value, or an empty text when the key is absent.
    std::string getMetadata(const std::string& key) const;
    const Metadata& getMetadata() const;

    Message();
    // Takes its texts over (a reader's strings move straight into the message).
    Message(std::string&& messageClass, std::string&& id, std::string&& cursor, std::string&& sender,
            std::string&& from, std::string&& content, uint64_t timestamp, Metadata&& metadata);
    void setId(const std::string& id);

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

class IdentitySessionBase;

class Messaging
{
public:
    enum ErrorCode : int32_t
    {
        ResetContent = 0,
        InvalidRequest = 1,
        PermissionDenied = 2,
        RequestFailed = 3,
        NoStatus = 4
    };

    // One actor of the service; type "u" is a player account's actor, an empty id the caller's own.
    class ActorHandle
    {
    public:
        ActorHandle();
        explicit ActorHandle(const std::string& type, const std::string& id = "");
        ActorHandle(const ActorHandle& other);
        ActorHandle& operator=(const ActorHandle& other);
        ~ActorHandle();
        const std::string& getType() const;
        void setId(const std::string& id);
        const std::string& getId() const;
        // The type, then "-" and the id when there is one.
        std::string actorText() const;

    private:
        struct Data;
        std::unique_ptr<Data> m_data;
    };

    // The access each account has to an actor, one entry per account.
    class ActorPermissions
    {
    public:
        enum Permission : int32_t
        {
            None = 0,
            Read = 1,
            Write = 2,
            ReadWrite = 3
        };
        using Map = std::map<std::string, Permission>;

        ActorPermissions();
        ActorPermissions(const ActorPermissions& other);
        ActorPermissions& operator=(const ActorPermissions& other);
        ~ActorPermissions();
        // Adds the entry only when the account has none (remove it first to change it). Throws
        // hxn::Exception for an empty account id or a permission above 3.
        void setPermission(const std::string& accountId, Permission permission);
        // Throws hxn::Exception for an empty account id; an absent account is no error.
        void removePermission(const std::string& accountId);
        const Map& getPermissions() const;

    private:
        struct Data;
        std::unique_ptr<Data> m_data;
    };

    class ActorInfo
    {
    public:
        using Texts = std::map<std::string, std::string>;

        ActorInfo();
        ActorInfo(const std::string& ownerAccountId, const Texts& relations, const Texts& properties,
                  const ActorPermissions& permissions, const std::string& metadata, int32_t entitySize);
        ActorInfo(const ActorInfo& other);
        ActorInfo& operator=(const ActorInfo& other);
        ~ActorInfo();
        const std::string& getOwnerAccountId() const;
        const Texts& getRelations() const;
        const Texts& getProperties() const;
        const ActorPermissions& getPermissions() const;
        const std::string& getMetadata() const;
        int32_t getEntitySize() const;

    private:
        struct Data;
        std::unique_ptr<Data> m_data;
    };

    enum FetchDirection : int32_t
    {
        Forward = 0,
        Backward = 1
    };

    // One request of a batched fetch: an empty cursor and an amount of 0 are not sent.
    class FetchRequest
    {
    public:
        FetchRequest(const ActorHandle& actor, const std::string& cursor, FetchDirection direction,
                     uint32_t amount);
        const ActorHandle& getActor() const { return m_actor; }
        const std::string& getCursor() const { return m_cursor; }
        FetchDirection getDirection() const { return m_direction; }
        uint32_t getAmount() const { return m_amount; }

    private:
        ActorHandle m_actor;
        std::string m_cursor;
        FetchDirection m_direction;
        uint32_t m_amount;
    };

    // One result of a batched fetch: the messages read, or the service's error code for the actor.
    class FetchResponse
    {
    public:
        FetchResponse(const ActorHandle& actor, std::vector<Message> messages, const std::string& errorCode);
        const ActorHandle& getActor() const { return m_actor; }
        const std::vector<Message>& getMessages() const { return m_messages; }
        const std::string& getErrorCode() const { return m_errorCode; }

    private:
        ActorHandle m_actor;
        std::vector<Message> m_messages;
        std::string m_errorCode;
    };

    using ErrorCallback = std::function<void(ErrorCode)>;
    using ActorCallback = std::function<void(const ActorHandle&)>;
    using ActorInfoCallback = std::function<void(const ActorInfo&)>;
    using DoneCallback = std::function<void()>;
    using MessageCallback = std::function<void(Message&)>;
    using MessagesCallback = std::function<void(std::vector<Message>&)>;
    using ReplyCallback = std::function<void(const Message&)>;
    using RepliesCallback = std::function<void(const std::vector<Message>&)>;
    using FetchedCallback = std::function<void(const std::vector<Message>&)>;
    using FetchResponsesCallback = std::function<void(const std::vector<FetchResponse>&)>;

    // Throws hxn::Exception "Messaging::Messaging: Invalid 'identity' argument." without an identity, then
    // "Messaging::Messaging: Invalid 'serviceName' argument." for an empty service name.
    Messaging(std::shared_ptr<IdentitySessionBase> identity, const std::string& serviceName);
    virtual ~Messaging();
    Messaging(const Messaging&) = delete;
    Messaging& operator=(const Messaging&) = delete;

    std::string getServiceName() const;

    void createActor(const std::string& type, const ActorPermissions& permissions,
                     const std::string& metadata, ActorCallback onCreated, ErrorCallback onError);
    void createActor(const std::string& type, const ActorPermissions& permissions,
                     const std::string& metadata, uint64_t ttl, uint64_t timeToWrite, ActorCallback onCreated,
                     ErrorCallback onError);
    void deleteActor(const ActorHandle& actor, ActorCallback onDeleted, ErrorCallback onError);
    void queryActor(const ActorHandle& actor, ActorInfoCallback onInfo, ErrorCallback onError);
    void modifyActorPermissions(const ActorHandle& actor, const ActorPermissions& permissions,
                                const std::string& cursor, DoneCallback onModified, ErrorCallback onError);
    // tell and ask write the ids into the caller's message or list, which must stay alive and untouched
    // until one of the operation's callbacks has run.
    void tell(const ActorHandle& actor, Message* message, MessageCallback onSent, ErrorCallback onError);
    void tell(const ActorHandle& actor, std::vector<Message>* messages, MessagesCallback onSent,
              ErrorCallback onError);
    void ask(const ActorHandle& actor, Message* message, MessageCallback onSent, ReplyCallback onReply,
             ErrorCallback onError);
    void ask(const ActorHandle& actor, std::vector<Message>* messages, MessagesCallback onSent,
             RepliesCallback onReplies, ErrorCallback onError);
    // An empty cursor and an amount of 0 are not sent; 204 gives an empty list, 205 ResetContent.
    void fetch(const ActorHandle& actor, const std::string& cursor, FetchDirection direction, uint32_t amount,
               FetchedCallback onFetched, ErrorCallback onError);
    void fetchMany(const std::vector<FetchRequest>& requests, FetchResponsesCallback onFetched,
                   ErrorCallback onError);
    void deleteMessage(const ActorHandle& actor, const std::string& messageId, DoneCallback onDeleted,
                       ErrorCallback onError);

    // Binding relays; the service never calls them. The base versions do nothing.
    virtual void relayMessageSent(MessageCallback* callback, Message& message);
    virtual void relayMessagesFetched(FetchedCallback* callback, const std::vector<Message>& messages);
    virtual void relayActorDeleted(ActorCallback* callback, const ActorHandle& actor);
    virtual void relayFetchResponses(FetchResponsesCallback* callback,
                                     const std::vector<FetchResponse>& responses);
    virtual void relayReply(ReplyCallback* callback, const Message& reply);
    virtual void relayReplies(RepliesCallback* callback, const std::vector<Message>& replies);
    virtual void relayMessagesSent(MessagesCallback* callback, std::vector<Message>& messages);
    virtual void relayPermissionsModified(DoneCallback* callback);
    virtual void relayActorInfo(ActorInfoCallback* callback, const ActorInfo& info);
    virtual void relayActorCreated(ActorCallback* callback, const ActorHandle& actor);
    virtual void relayError(ErrorCallback* callback, ErrorCode code);
    virtual void relayMessageDeleted(DoneCallback* callback);

    class Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace hxn
