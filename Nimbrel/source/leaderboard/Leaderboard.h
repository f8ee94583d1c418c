#pragma once
// The client of the maker's leaderboard service: the player's own score and rank on a level, the scores
// of a list of accounts, matchmaking candidates and the top scores of a level. Scores are queued, kept in
// the account's enciphered score cache file until delivered, and leave in one enciphered POST before every
// other operation; a fetch of the player's own score that the server cannot answer is answered from the
// cache. Every operation returns at once and reports through one of its callbacks on the game thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class Leaderboard
{
public:
    enum ErrorCode : int32_t
    {
        NotFound = 0,
        InvalidRequest = 1,
        Unavailable = 2,
        RequestFailed = 3
    };

    // One player's score on one level; points -1 means not set. Comparisons look at the points alone.
    class Score
    {
    public:
        using Properties = std::map<std::string, std::string>;

        Score();
        explicit Score(const std::string& level);
        Score(const std::string& level, const std::string& accountId);
        Score(const Score& other);
        Score& operator=(const Score& other);
        ~Score();

        const std::string& getLevel() const;
        const std::string& getAccountId() const;
        int64_t getPoints() const;
        void setPoints(int64_t points);
        void setProperty(const std::string& key, const std::string& value);
        bool hasProperty(const std::string& key) const;
        // A shared empty text for a missing key (nothing is inserted).
        const std::string& getProperty(const std::string& key) const;
        const Properties& getProperties() const;

        bool operator==(const Score& other) const { return getPoints() == other.getPoints(); }
        bool operator!=(const Score& other) const { return getPoints() != other.getPoints(); }
        bool operator<(const Score& other) const { return getPoints() < other.getPoints(); }
        bool operator<=(const Score& other) const { return getPoints() <= other.getPoints(); }
        bool operator>(const Score& other) const { return getPoints() > other.getPoints(); }
        bool operator>=(const Score& other) const { return getPoints() >= other.getPoints(); }

        // The stored text form {"accountId","level","points","properties"} and back; reading lets the
        // JSON errors (missing member, wrong type, parse failure) escape.
        std::string toJsonString() const;
        static Score fromJsonString(const std::string& text);

    private:
        struct Data;
        std::unique_ptr<Data> m_data;
    };

    // A score as the server reports it, with its rank (-1 when the server gave none).
    class Result
    {
    public:
        Result();
        Result(int64_t rank, const Score& score);
        Result(const Result& other);
        Result& operator=(const Result& other);
        ~Result();

        int64_t getRank() const;
        const Score& getScore() const;

    private:
        struct Data;
        std::unique_ptr<Data> m_data;
    };

    using SuccessCallback = std::function<void()>;
    using ErrorCallback = std::function<void(ErrorCode)>;
    using ResultCallback = std::function<void(const Result&)>;
    using ResultsCallback = std::function<void(const std::vector<Result>&)>;

    // Throws hxn::Exception "Leaderboard::Leaderboard: Invalid 'identity' argument." (code -1) without an
    // identity; otherwise loads the score cache of the identity's account.
    explicit Leaderboard(std::shared_ptr<IdentitySessionBase> identity);
    virtual ~Leaderboard();
    Leaderboard(const Leaderboard&) = delete;
    Leaderboard& operator=(const Leaderboard&) = delete;

    // An empty level is refused with InvalidRequest (after the queued scores were delivered).
    void fetchScore(const std::string& level, ResultCallback onSuccess, ErrorCallback onError);
    void fetchScores(const std::vector<std::string>& accountIds, const std::string& level,
                     ResultsCallback onSuccess, ErrorCallback onError);
    // An offset of 0 is not sent; an amount of 0 is refused with InvalidRequest.
    void matchmake(const std::string& level, int32_t offset, uint32_t amount, ResultsCallback onSuccess,
                   ErrorCallback onError);
    void fetchTopScores(const std::string& level, uint32_t amount, ResultsCallback onSuccess,
                        ErrorCallback onError);
    // A score with an empty level or points below 0 is refused with InvalidRequest and nothing is sent.
    void submitScore(const Score& score, SuccessCallback onSuccess, ErrorCallback onError);
    // The callbacks follow the last score of the list; an empty list is refused with InvalidRequest.
    void submitScores(const std::vector<Score>& scores, SuccessCallback onSuccess, ErrorCallback onError);

    // Binding hooks; the service never calls them. The base versions do nothing.
    virtual void relayResults(void* handle, const std::vector<Result>& results);
    virtual void relaySuccess(void* handle);
    virtual void relayResult(void* handle, const Result& result);
    virtual void relayFailure(void* handle, ErrorCode code);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
