/*
 * Queues scores in memory per account, mirrors queue and cached results to a file, and drives the
 * HTTP calls that deliver and fetch them. The public methods forward to Impl, where
 * submitAllScores is the gate: it sends the queued batch first and then posts a continuation,
 * inside which a fetch issues its own request. Answers arrive in lambdas that update the state
 * under m_lock, save the file and post the caller's callback as an event. followAccount has to run
 * before the queue is touched, so that scores are filed under the account that owns them.
 */
#include "Nimbrel/source/leaderboard/Leaderboard.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/leaderboard/LeaderboardJson.h"
#include "Nimbrel/source/leaderboard/ScoresBody.h"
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

constexpr const char* kServiceName = "leaderboard";
constexpr const char* kServiceVersion = "1.0";
constexpr const char* kSourceFile = "Nimbrel/source/leaderboard/Leaderboard";
// Saved files are found again by this prefix, so changing it would leave queues and results
// already on disk unread.
constexpr const char* kCachePrefix = "corvane_game_scores_";

// Both bounds are inclusive: 400 and 499 match, 399 and 500 do not. A match means the batch is
// dropped, a mismatch means it is kept for another try.
bool isClientError(int32_t status)
{
    return status >= 400 && status <= 499;
}

// The error of a failed fetch other than fetchScore: -1 Unavailable, 400 InvalidRequest, 404 NotFound.
Leaderboard::ErrorCode fetchError(int32_t code)
{
    switch (code)
    {
    case -1:
        return Leaderboard::Unavailable;
    case 400:
        return Leaderboard::InvalidRequest;
    case 404:
        return Leaderboard::NotFound;
    default:
        return Leaderboard::RequestFailed;
    }
}

// An account id of "p7" gives the prefix followed by p7. With no account there is no file: the
// exception is swallowed by the load and save routines that call this, so the state then lives in
// memory only.
std::string cacheFileName(const std::string& accountId)
{
    if (accountId.empty())
        throw Exception("Empty accountID");
    return kCachePrefix + accountId;
}

} // namespace

// HTTP and event lambdas capture a raw this, so the object must outlive them. Queue, cached
// results and loaded account change together and are touched only with m_lock held.
class Leaderboard::Impl : public core::AsyncServiceBase
{
    // A queued score with the callbacks of its submit call. A member type, not one of this file's
    // anonymous namespace: Impl itself has external linkage, and its fields may not use types without it.
    struct ScoreSubmission
    {
        Score score;
        SuccessCallback onSuccess;
        ErrorCallback onError;
    };
    using Submissions = std::vector<ScoreSubmission>;

public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> identity)
        : AsyncServiceBase(false), m_identity(std::move(identity))
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Set before the load, because the file name is derived from m_loadedAccount.
        m_loadedAccount = m_identity->getAccountId();
        loadScoreCache();
    }
    ~Impl() override
    {
        // Stopped here and not left to the base class: by the time a base destructor runs, the
        // mutex, queue and cache of this class have already been destroyed.
        stopThread();
        m_identity.reset();
    }

    // The state in memory belongs to the account it was loaded for, and is saved only under that
    // account's file. When the identity reports another account, that state is saved, dropped and the
    // new account's file loaded; scores queued before any account existed go to the first one.
    void followAccount()
    {
        // Held across the whole switch, so no other thread sees the new account paired with the
        // old queue. The save and load below lock again on the same thread, which the recursive
        // mutex permits.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const std::string account = m_identity->getAccountId();
        if (account == m_loadedAccount)
            return;
        // Scores queued without an account are moved aside because loadScoreCache clears the
        // queue. With A and B queued and a file for the new account holding C, the queue ends as
        // C, A, B, and A and B keep their callbacks.
        Submissions adopted;
        if (m_loadedAccount.empty())
            adopted.swap(m_scoresToSend);
        else
            saveScoreCache();
        // Must sit between the save and the load: the save still needs the old name, the load the
        // new one. If the new account is empty, the load fails on the name and leaves an empty
        // state.
        m_loadedAccount = account;
        loadScoreCache();
        for (ScoreSubmission& submission : adopted)
            m_scoresToSend.push_back(std::move(submission));
    }

    // Reads m_loadedAccount without locking; callers hold m_lock.
    std::string scoreCacheFileName() const { return cacheFileName(m_loadedAccount); }

    // Replaces the state in memory, never merges into it. A file that is absent, unreadable or
    // malformed enough to raise an exception counts as an empty cache.
    void loadScoreCache()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_scoresToSend.clear();
        m_cachedScores.clear();
        try
        {
            std::string value;
            {
                // The inner scope closes the storage before the text is parsed.
                LocalStorage storage(scoreCacheFileName());
                value = storage.getData();
            }
            leaderboard::CacheDocument document = leaderboard::scoreCacheFromJson(value);
            // The file stores scores without callbacks, so a restored score is delivered silently.
            for (const Score& score : document.scoresToSend)
                queueSubmission({score, {}, {}});
            m_cachedScores = std::move(document.cachedScores);
        }
        catch (const std::exception&)
        {
            // Cleared a second time because the exception may come after some scores were already
            // queued; the state is either the whole file or nothing.
            m_scoresToSend.clear();
            m_cachedScores.clear();
        }
    }

    // Best effort: a failed write is swallowed and the state in memory stays as it was. Callers
    // must finish changing the queue or the cache first, since only what is there at this moment
    // is written.
    void saveScoreCache()
    {
        try
        {
            std::string text;
            std::string name;
            {
                // Name and text are taken under one lock, so an account switch on another thread
                // cannot put one account's scores into another's file. The writing itself happens
                // after this lock is released.
                std::lock_guard<std::recursive_mutex> lock(m_lock);
                name = scoreCacheFileName();
                text = leaderboard::scoreCacheToJson(queuedScores(copyScoresToSend()), m_cachedScores);
            }
            LocalStorage storage(name);
            storage.setData(text);
            storage.save();
        }
        catch (const std::exception&)
        {
        }
    }

    void queueSubmission(const ScoreSubmission& submission)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_scoresToSend.push_back(submission);
    }

    // Returns a copy, so the caller can walk it without holding the lock.
    Submissions copyScoresToSend() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_scoresToSend;
    }

    static std::vector<Score> queuedScores(const Submissions& submissions)
    {
        std::vector<Score> scores;
        scores.reserve(submissions.size());
        for (const ScoreSubmission& submission : submissions)
            scores.push_back(submission.score);
        return scores;
    }

    // A missing callback is simply skipped. The event holds its own copy of the callback, so the
    // caller may clear or destroy the original right after this returns, as
    // processSubmitAllRequestError does.
    void postError(const ErrorCallback& onError, ErrorCode code) const
    {
        if (onError)
            postEvent([onError, code] { onError(code); });
    }

    void submitScore(const Score& score, SuccessCallback onSuccess, ErrorCallback onError)
    {
        // Zero points pass; -1, the value of a score whose points were never set, does not. The
        // check comes before any change to the queue.
        if (score.getLevel().empty() || score.getPoints() < 0)
        {
            postError(onError, InvalidRequest);
            return;
        }
        // Has to precede the queueing: a score added first would be saved and dropped with the
        // previous account's state if the account had changed.
        followAccount();
        queueSubmission({score, std::move(onSuccess), std::move(onError)});
        submitAllScores({});
    }

    void submitScores(const std::vector<Score>& scores, SuccessCallback onSuccess, ErrorCallback onError)
    {
        if (scores.empty())
        {
            postError(onError, InvalidRequest);
            return;
        }
        followAccount();
        {
            // One lock for the whole list keeps it contiguous, so a delivery starting on another
            // thread takes all of these scores or none.
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            for (const Score& score : scores)
                m_scoresToSend.push_back({score, {}, {}});
            // Only the last entry carries the callbacks, so a list of three scores reports once,
            // not three times. back() is valid because the empty list was refused above.
            m_scoresToSend.back().onSuccess = std::move(onSuccess);
            m_scoresToSend.back().onError = std::move(onError);
        }
        submitAllScores({});
    }

    // The continuation is posted on each path: no token, nothing queued, batch accepted, batch
    // failed. A fetch passed in here therefore goes ahead even when the delivery did not succeed.
    void submitAllScores(std::function<void()> continuation)
    {
        followAccount();
        const std::string token = m_identity->getAccessTokenString();
        if (token.empty())
        {
            // Without a token nothing can be sent; the queue stays in memory and is written out
            // for a later attempt.
            saveScoreCache();
            postEvent(std::move(continuation));
            return;
        }
        Submissions batch;
        std::string account;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // Swapping empties the queue in one step, so a second call cannot send the same scores
            // while new ones can still be queued. The account is noted under the same lock, as it
            // may have changed by the time the answer arrives.
            batch.swap(m_scoresToSend);
            account = m_loadedAccount;
        }
        if (batch.empty())
        {
            postEvent(std::move(continuation));
            return;
        }
        // The texts of the scores are joined with no separator and no enclosing array: two scores
        // with texts A and B give AB.
        std::string plaintext;
        for (const ScoreSubmission& submission : batch)
            plaintext += leaderboard::toSubmissionJson(submission.score).toString(false);
        ServiceRequest request(kServiceName, kServiceVersion, "score", false);
        {
            const ScoresBody body(plaintext, token);
            request.setBody(body);
        }
        lang::log::print("Leaderboard", kSourceFile, "submitAllScores", __LINE__, lang::log::INFO,
                         "submitting %ld scores, %ld bytes", long(batch.size()), long(plaintext.size()));
        // The lambdas hold copies of the batch because the queue no longer does; on failure those
        // copies are what gets put back.
        sessionHttpPost(
            m_identity, request,
            [this, batch, account, continuation](const net::HttpResponse&& response)
            {
                // Only 200 counts as delivered. Any other status goes to the error routine, where
                // 400 to 499 drops the batch and the rest, 503 for example, keeps it.
                if (response.statusCode == 200)
                {
                    for (const ScoreSubmission& submission : batch)
                        if (submission.onSuccess)
                            postEvent(submission.onSuccess);
                }
                else
                    processSubmitAllRequestError(response.statusCode, batch, account);
                // Comes after the queue is settled: an accepted batch is then missing from the
                // saved queue, and one put back is included in it.
                saveScoreCache();
                postEvent(continuation);
            },
            [this, batch, account, continuation](const net::HttpError&&)
            {
                // A transport failure has no status, so 500 stands for it: outside the 400 to 499
                // range, it makes the batch be kept.
                processSubmitAllRequestError(500, batch, account);
                saveScoreCache();
                postEvent(continuation);
            });
    }

    // A refused batch (400 to 499) is reported and dropped alone: scores queued while it was in flight
    // stay queued for the next delivery. After any other failure the batch goes back at the end of the
    // queue and every queued score with an error callback reports once, losing both callbacks.
    void processSubmitAllRequestError(int32_t status, const Submissions& batch, const std::string& account)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (isClientError(status))
        {
            lang::log::print("Leaderboard", kSourceFile, "processSubmitAllRequestError", __LINE__,
                             lang::log::WARNING, "%ld scores refused with status %d, dropped",
                             long(batch.size()), int(status));
            for (const ScoreSubmission& submission : batch)
                postError(submission.onError, InvalidRequest);
            return;
        }
        // Compared with the account noted at sending. Putting the batch into the present queue
        // would deliver one player's scores under another's token.
        if (account != m_loadedAccount)
        {
            // The batch belongs to an account the service has left: back into that account's own file.
            for (const ScoreSubmission& submission : batch)
                postError(submission.onError, Unavailable);
            returnToAccountFile(account, batch);
            return;
        }
        // The batch must be back before the loop below, which walks the whole queue. If A failed
        // while B was being queued, the queue becomes B, A and both report Unavailable.
        for (const ScoreSubmission& submission : batch)
            m_scoresToSend.push_back(submission);
        for (ScoreSubmission& submission : m_scoresToSend)
            if (submission.onError)
            {
                postError(submission.onError, Unavailable);
                // Clearing both callbacks keeps a later failure from reporting the same score
                // again and a later delivery from reporting success after an error.
                submission.onError = nullptr;
                submission.onSuccess = nullptr;
            }
    }

    // Reads, extends and rewrites the file of an account that is no longer loaded. It is static
    // because the state in memory, which belongs to another account by now, must not be involved.
    static void returnToAccountFile(const std::string& account, const Submissions& batch)
    {
        try
        {
            LocalStorage storage(cacheFileName(account));
            leaderboard::CacheDocument document;
            try
            {
                document = leaderboard::scoreCacheFromJson(storage.getData());
            }
            catch (const std::exception&)
            {
                // An unreadable document is replaced by an empty one, so the batch is still
                // written instead of being lost with it.
                document = {};
            }
            for (const ScoreSubmission& submission : batch)
                document.scoresToSend.push_back(submission.score);
            // The cached results are written back along with the queue, since both share one
            // document and setting the scores alone would erase them.
            storage.setData(leaderboard::scoreCacheToJson(document.scoresToSend, document.cachedScores));
            storage.save();
        }
        catch (const std::exception&)
        {
        }
    }

    // The server's own verdicts, 400 and 404, are reported as they are and never hidden by an old
    // result. For 503 a cached result is delivered as a success; without one the caller gets
    // RequestFailed.
    void fetchScoreLocal(const std::string& level, const ResultCallback& onSuccess,
                         const ErrorCallback& onError, int32_t status)
    {
        if (status == 400)
        {
            postError(onError, InvalidRequest);
            return;
        }
        if (status == 404)
        {
            postError(onError, NotFound);
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Looked up with the same cacheKey that fetchScore stores under; the two must stay in
        // step.
        auto cached = m_cachedScores.find(leaderboard::cacheKey(level));
        if (cached != m_cachedScores.end())
        {
            // A hit without a success callback ends quietly; it is not turned into an error.
            if (onSuccess)
                postEvent([onSuccess, result = cached->second] { onSuccess(result); });
            return;
        }
        postError(onError, status == -1 ? Unavailable : RequestFailed);
    }

    void fetchScore(const std::string& level, ResultCallback onSuccess, ErrorCallback onError)
    {
        // The level is checked inside the continuation, so even a refused fetch first triggers
        // delivery of the queue.
        submitAllScores(
            [this, level, onSuccess, onError]
            {
                if (level.empty())
                {
                    postError(onError, InvalidRequest);
                    return;
                }
                const ServiceRequest request(kServiceName, kServiceVersion, leaderboard::levelSegment(level),
                                             false);
                sessionHttpGet(
                    m_identity, request,
                    [this, level, onSuccess, onError](const net::HttpResponse&& response)
                    {
                        try
                        {
                            // Raising here sends a bad status and a parse failure of the same
                            // exception type down one path, the catch below, which falls back to
                            // the cache.
                            if (response.statusCode != 200)
                                throw Exception(response.body, response.statusCode);
                            const Result result = leaderboard::parseResult(response.body, level);
                            {
                                // The lock covers only the store; saveScoreCache takes it again by
                                // itself. The result is cached and saved even when nobody passed a
                                // success callback.
                                std::lock_guard<std::recursive_mutex> lock(m_lock);
                                m_cachedScores[leaderboard::cacheKey(level)] = result;
                            }
                            saveScoreCache();
                            if (onSuccess)
                                postEvent([onSuccess, result] { onSuccess(result); });
                        }
                        catch (const Exception& e)
                        {
                            fetchScoreLocal(level, onSuccess, onError, e.getErrorCode());
                        }
                    },
                    [this, level, onSuccess, onError](const net::HttpError&&)
                    { fetchScoreLocal(level, onSuccess, onError, 500); });
            });
    }

    // The shape of fetchScores, matchmake and fetchTopScores: a refused request reports InvalidRequest;
    // a status other than 200 raises with the message; the results are read only when someone takes them,
    // unless readAlways (fetchScores reads first).
    void fetchList(bool refused, ServiceRequest request, bool post, const char* failure, bool readAlways,
                   const std::string& level, ResultsCallback onSuccess, ErrorCallback onError)
    {
        // The request and callbacks are captured by value because this function returns before the
        // continuation runs. The refusal, too, is reported only after the queue was dealt with.
        submitAllScores(
            [this, refused, request, post, failure, readAlways, level, onSuccess, onError]
            {
                if (refused)
                {
                    postError(onError, InvalidRequest);
                    return;
                }
                auto answered =
                    [this, failure, readAlways, level, onSuccess, onError](const net::HttpResponse&& response)
                {
                    try
                    {
                        if (response.statusCode != 200)
                            throw Exception(failure, response.statusCode);
                        // With nobody to take the results, a 200 ends here silently. When
                        // readAlways is set the body is parsed anyway, so a parse exception can
                        // still reach the error callback.
                        if (!onSuccess && !readAlways)
                            return;
                        std::vector<Result> results = leaderboard::parseResults(response.body, level);
                        if (onSuccess)
                            postEvent([onSuccess, results = std::move(results)] { onSuccess(results); });
                    }
                    catch (const Exception& e)
                    {
                        // A 404 becomes NotFound, a 503 RequestFailed. Unlike fetchScore, lists
                        // have no cache to fall back on.
                        postError(onError, fetchError(e.getErrorCode()));
                    }
                };
                auto failed = [this, onError](const net::HttpError&&) { postError(onError, RequestFailed); };
                if (post)
                    sessionHttpPost(m_identity, request, answered, failed);
                else
                    sessionHttpGet(m_identity, request, answered, failed);
            });
    }

    // Sent as a POST because the ids travel in the body: for ids a and b it is
    // {"query":{"ids":["a","b"]},"type":"friends"}. An empty id list is not refused but sent as an
    // empty array.
    void fetchScores(const std::vector<std::string>& accountIds, const std::string& level,
                     ResultsCallback onSuccess, ErrorCallback onError)
    {
        util::JSON ids(util::JSON::Type::Array);
        for (const std::string& id : accountIds)
            ids.append(util::JSON(id));
        util::JSON query(util::JSON::Type::Object);
        query["ids"] = std::move(ids);
        util::JSON body(util::JSON::Type::Object);
        body["query"] = std::move(query);
        body["type"] = util::JSON("friends");
        ServiceRequest request(kServiceName, kServiceVersion, leaderboard::levelSegment(level) + "/query",
                               false);
        request.setBody(JsonBody(body));
        fetchList(level.empty(), request, true, "failed to fetch scores", true, level, std::move(onSuccess),
                  std::move(onError));
    }

    // Amount 10 with offset -5 sends both parameters; offset 0 sends the amount alone. The request
    // is built even for refused arguments, but fetchList then discards it unsent.
    void matchmake(const std::string& level, int32_t offset, uint32_t amount, ResultsCallback onSuccess,
                   ErrorCallback onError)
    {
        ServiceRequest request(kServiceName, kServiceVersion, leaderboard::levelSegment(level) + "/match",
                               false);
        request.addParameter({"amount", std::to_string(amount)});
        if (offset != 0)
            request.addParameter({"offset", std::to_string(offset)});
        fetchList(level.empty() || amount == 0, request, false, "matchmake request failed", false, level,
                  std::move(onSuccess), std::move(onError));
    }

    // A GET on "/query/top" below the level, distinct from the POST on "/query" that fetchScores
    // uses.
    void fetchTopScores(const std::string& level, uint32_t amount, ResultsCallback onSuccess,
                        ErrorCallback onError)
    {
        ServiceRequest request(kServiceName, kServiceVersion, leaderboard::levelSegment(level) + "/query/top",
                               false);
        request.addParameter({"amount", std::to_string(amount)});
        fetchList(level.empty() || amount == 0, request, false, "failed to fetch top scores", false, level,
                  std::move(onSuccess), std::move(onError));
    }

private:
    std::shared_ptr<IdentitySessionBase> m_identity;
    // Recursive because locked methods call others that lock too, such as followAccount calling
    // saveScoreCache; mutable so that the const copyScoresToSend can lock it.
    mutable std::recursive_mutex m_lock;
    // Scores waiting for delivery; a batch in flight is not in here.
    Submissions m_scoresToSend;
    // Last result received per level, keyed by cacheKey(level) and saved in the same document as
    // the queue.
    std::map<std::string, Result> m_cachedScores;
    // Empty while no account is known. Assigned only in the constructor and followAccount, each
    // time followed by a load.
    std::string m_loadedAccount; // the account whose file the state in memory mirrors
};

Leaderboard::Leaderboard(std::shared_ptr<IdentitySessionBase> identity)
{
    // Checked before Impl is built, whose constructor dereferences the identity at once.
    if (!identity)
        throw Exception("Leaderboard::Leaderboard: Invalid 'identity' argument.", -1);
    m_impl = std::make_unique<Impl>(std::move(identity));
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl
// type.
Leaderboard::~Leaderboard() = default;

void Leaderboard::fetchScore(const std::string& level, ResultCallback onSuccess, ErrorCallback onError)
{
    m_impl->fetchScore(level, std::move(onSuccess), std::move(onError));
}

// The ids are turned into JSON and the level is copied before this returns, so the caller's
// arguments need not outlive the call.
void Leaderboard::fetchScores(const std::vector<std::string>& accountIds, const std::string& level,
                              ResultsCallback onSuccess, ErrorCallback onError)
{
    m_impl->fetchScores(accountIds, level, std::move(onSuccess), std::move(onError));
}

void Leaderboard::matchmake(const std::string& level, int32_t offset, uint32_t amount,
                            ResultsCallback onSuccess, ErrorCallback onError)
{
    m_impl->matchmake(level, offset, amount, std::move(onSuccess), std::move(onError));
}

void Leaderboard::fetchTopScores(const std::string& level, uint32_t amount, ResultsCallback onSuccess,
                                 ErrorCallback onError)
{
    m_impl->fetchTopScores(level, amount, std::move(onSuccess), std::move(onError));
}

void Leaderboard::submitScore(const Score& score, SuccessCallback onSuccess, ErrorCallback onError)
{
    m_impl->submitScore(score, std::move(onSuccess), std::move(onError));
}

void Leaderboard::submitScores(const std::vector<Score>& scores, SuccessCallback onSuccess,
                               ErrorCallback onError)
{
    m_impl->submitScores(scores, std::move(onSuccess), std::move(onError));
}

// Empty bodies instead of pure virtuals let Leaderboard itself be instantiated and a subclass
// override just the hooks it wants.
void Leaderboard::relayResults(void*, const std::vector<Result>&) {}
void Leaderboard::relaySuccess(void*) {}
void Leaderboard::relayResult(void*, const Result&) {}
void Leaderboard::relayFailure(void*, ErrorCode) {}

} // namespace hxn
