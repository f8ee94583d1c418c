#pragma once
// The inside of the fake flow router, shared by its TCP side (FlowRouter.cpp) and its HTTP routes
// (FlowRoutes.cpp).
#include "tools/testserver/FlowRouter.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace testserver
{

struct FlowRouter::Impl
{
    struct Connection
    {
        int fd = -1;
        int listener = 0;
        std::string account;
        std::string flowId;
        int position = -1;
        bool accepted = false;
        bool open = true;
        bool switching = false;
        bool hasRecipients = false;
        std::vector<int32_t> recipients;
        std::mutex writeMutex;
        Bytes held; // frames kept back by the merging fault
        int heldFrames = 0;
    };
    struct FlowRecord
    {
        std::vector<std::string> accounts;
        int64_t ttlMs = 0;
    };
    // One account waiting in a lobby.
    struct Waiter
    {
        std::string account;
        bool cancelled = false;
        std::string flowId; // set when the match is made
        std::vector<std::string> accounts;
    };

    void write(const std::shared_ptr<Connection>& c, const Bytes& bytes);
    std::vector<std::shared_ptr<Connection>> members(const std::string& flowId);
    void handle(const std::shared_ptr<Connection>& c, uint8_t type, const Bytes& payload);
    void serve(std::shared_ptr<Connection> c);
    void acceptLoop(int listener);
    std::string createFlowLocked(const std::vector<std::string>& accounts, int64_t ttlMs);

    mutable std::mutex mutex;
    std::atomic<bool> running{false};
    int listenFd[2] = {-1, -1};
    int port[2] = {0, 0};
    std::thread acceptThreads[2];
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Connection>> connections;
    std::map<std::string, FlowRecord> flows;
    std::map<std::string, std::pair<std::string, int>> sessions; // session id -> (flow, position)
    std::map<std::string, std::string> tokens;                   // access token -> account
    Fault fault = Fault::None;
    std::string announced;
    std::vector<Received> received;
    size_t handshakes = 0;
    int serial = 0;

    // Matchmaking: the lobbies with their waiting accounts, the players of a match, stored attributes.
    std::condition_variable lobbyWake;
    std::map<std::string, std::vector<std::shared_ptr<Waiter>>> lobbies;
    size_t lobbyPlayers = 2;
    int lobbyStallMs = 0; // a match request first waits this long, whatever its timeout
    std::map<std::string, std::string> attributes; // account -> JSON object text
    std::vector<std::string> lobbyNames{"L"};
};

} // namespace testserver
