#pragma once
// A fake flow router for the tests of the flow client: TCP listeners on 127.0.0.1 ports A and B that
// speak the router's framed protocol with a codec of their own (hand-written varints, no generated
// messages), flows made by its HTTP routes or by the lobby matches, and scripted faults. Together with
// installFlowRoutes it also answers the "flowrouter" 1.0 and "matchmaking" 1.0 HTTP routes of a
// TestServer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testserver
{

class TestServer;

class FlowRouter
{
public:
    using Bytes = std::vector<uint8_t>;

    enum class Fault
    {
        None,
        SilentHandshake,      // handshakes get no answer
        RefuseHandshake3,     // handshakes are answered with code 3
        RefuseHandshake1,     // ... with code 1
        EmptyHandshakeAnswer, // ... with a Response frame of no payload
        NoPongs,              // pings get no answer
        CloseMidFrame,        // the next data frame relayed stops half-way and the connection closes
        SplitFrames,          // every frame sent goes out one byte per write
        MergedFrames,         // frames sent are held and written together with the next one
        TypesTwoAndNine,      // every frame sent is preceded by frames of types 2 and 9
        HugeLength            // the next data frame relayed announces 4 GiB
    };

    // A frame a client sent, in arrival order.
    struct Received
    {
        std::string account; // empty before a handshake was accepted
        int listener = 0;    // 0 for port A, 1 for port B
        uint8_t type = 0;
        Bytes payload;
    };

    FlowRouter();
    ~FlowRouter();
    FlowRouter(const FlowRouter&) = delete;
    FlowRouter& operator=(const FlowRouter&) = delete;

    void start();
    void stop();
    int portA() const;
    int portB() const;

    // The account an access token stands for (the HTTP routes learn the caller from it).
    void addAccount(const std::string& accessToken, const std::string& accountId);
    std::string accountForToken(const std::string& accessToken) const;

    // A new flow "flow-N" of the accounts in their order.
    std::string createFlow(const std::vector<std::string>& accounts, int64_t ttlMs);
    bool hasFlow(const std::string& flowId) const;
    std::string flowInfoJson(const std::string& flowId) const;
    // The session id of an account of a flow; empty for an unknown flow or account.
    std::string sessionFor(const std::string& flowId, const std::string& account) const;
    // What the flow information gives as "hostname"; empty (the default) gives "127.0.0.1:" port A.
    void setAnnouncedAddress(std::string address);

    void setFault(Fault fault);
    // Sends a switchover request naming the address to every client on port A (only the account's when
    // one is given); each acknowledgement closes that client's connection.
    void switchover(const std::string& address, const std::string& account = std::string());
    // A join (7) or leave (6) notification for the position, sent to every accepted client.
    void sendNotification(uint8_t type, int32_t index);
    // Closes every client connection.
    void closeAll();

    // Matchmaking: the players a lobby match takes (2 by default), a stall before every match answer,
    // the lobbies the lobby list names ("L" by default).
    void setLobbyPlayers(size_t players);
    void setLobbyStallMs(int ms);
    void setLobbies(std::vector<std::string> names);
    // The accounts waiting in the lobby's match requests.
    size_t lobbyWaiting(const std::string& lobby) const;
    // The account's stored attributes as JSON object text ("{}" when none).
    std::string storedAttributes(const std::string& account) const;

    std::vector<Received> received() const;
    size_t acceptedCount() const; // clients whose handshake was accepted and whose connection is open
    size_t handshakeCount() const;

    // The codec of the fake router's own side, for seeds and tests.
    static Bytes frame(uint8_t type, const Bytes& payload);
    static void putVarint(Bytes& out, uint64_t value);
    static bool getVarint(const Bytes& in, size_t& at, uint64_t& value);
    static Bytes responsePayload(int code, uint32_t requestType, const std::string& message);
    static Bytes notificationPayload(int32_t index);
    static Bytes switchoverPayload(const std::string& address);
    // Field 1 of a length-delimited message (the handshake's session id, the switchover's address).
    static std::string stringField1(const Bytes& payload);
    // The repeated varint field 1, unpacked or packed (the recipients).
    static std::vector<int32_t> varintField1(const Bytes& payload);

    struct Impl;
    // The state the HTTP routes share with the TCP side.
    Impl& state() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// The "flowrouter" 1.0 routes over the router's flows, and the "matchmaking" 1.0 routes: attributes,
// matches by definition, and lobbies whose match request is a long poll that ends in a flow of the
// router (answered 204 once the waiting account cancels). The caller is the account of its access token.
void installFlowRoutes(TestServer& server, FlowRouter& router);
// Removes every route under "/flowrouter/" and "/matchmaking/", scripted ones included.
void removeFlowRoutes(TestServer& server);

} // namespace testserver
