/*
 * Plays the game centre service in memory: one mutex-guarded state holds players, scores,
 * achievements and test hooks, and one worker thread runs the completions in the order they were
 * queued. An operation takes its hooks on the calling thread, then posts a job that reads or
 * changes the state under the lock, releases the lock and calls the completion. The authenticate
 * handler takes one hop more, from the worker to the main run loop. Test setters write the same
 * state directly, so a job generally answers from what is set when it runs, not when it was asked
 * for.
 */
#include "platform/gamekit/GameKit.h"

#include "platform/appkit/Foundation.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace gk
{
namespace
{
// What tests have queued for one operation. Several calls before the operation add to the same
// entry, so a delay, a failure and a repeat can all hit a single completion.
struct Hooks
{
    // Unset means no forced failure. An optional is needed because an empty Error already means
    // success.
    std::optional<Error> fail;
    int delayMs = 0;
    bool repeat = false;
    std::function<void()> before;
};

// Everything the service knows. The mutex guards each field below it and is not recursive, so it
// must be released before a completion, handler or hook action runs, as those may call back into
// the service.
struct Service
{
    std::mutex mutex;
    // Reported by IsInstalled; the operations below run whether it is set or not.
    bool installed = false;
    LocalPlayerInfo player;
    // Boards by leaderboard identifier, in order of first report. ReportScore keeps at most one
    // entry per player on each.
    std::map<std::string, std::vector<Score>> scores;
    std::map<std::string, std::string> titles;
    std::vector<Achievement> achievements;
    std::vector<PlayerProfile> players;
    std::map<std::string, Photo> photos;
    std::vector<AchievementDescription> descriptions;
    std::map<std::string, Photo> achievementImages;
    // Keyed by operation name and erased when the operation takes them. A name that no operation
    // uses stays here until ResetForTests.
    std::map<std::string, Hooks> hooks;
    AuthenticateHandler authenticateHandler;
    std::shared_ptr<ak::ViewController> signInView;
    // While unset, GenerateIdentityVerificationSignature makes up its own values.
    std::optional<IdentityVerification> identity;
};

Service& State()
{
    // Allocated and not freed, so it outlives the static worker: jobs still queued at process exit
    // run while the worker is being joined, and they need this state and its mutex.
    static Service* s = new Service;
    return *s;
}

// One worker thread runs the completions in order; it is joined when the process ends.
class Worker
{
public:
    ~Worker()
    {
        {
            // The flag is set under the mutex so that the worker cannot miss it between testing
            // its wait condition and going to sleep.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Callable from any thread, also from a job on the worker, because Run holds no lock while a
    // job runs. The thread starts with the first job, so a process that asks for nothing has no
    // worker; the new thread waits in Run for the mutex held here.
    void Post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        m_Jobs.push_back(std::move(job));
        // Counts the job from queueing until it has returned, not just while it sits in the queue.
        // An empty queue alone would not tell WaitIdle that the last job is done.
        ++m_Pending;
        m_Wake.notify_all();
    }
    // Blocks until no job is queued or running. A job must not call this: it counts itself as
    // pending and would wait for its own end.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Idle.wait(lock, [this] { return m_Pending == 0; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Stop || !m_Jobs.empty(); });
            // Reached with an empty queue only when stopping. Jobs left at the stop are therefore
            // still run before the thread ends.
            if (m_Jobs.empty())
                return;
            std::function<void()> job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            // The job runs unlocked so that it can post further jobs and other threads can queue
            // meanwhile.
            lock.unlock();
            job();
            lock.lock();
            // Lowered after the job returns, so work a completion asks for is waited for too. If
            // job A posts job B, the count goes from 1 to 2, falls to 1 when A ends and reaches 0
            // after B; only then are the waiters woken.
            if (--m_Pending == 0)
                m_Idle.notify_all();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Idle;
    std::deque<std::function<void()>> m_Jobs;
    size_t m_Pending = 0;
    bool m_Stop = false;
    std::thread m_Thread;
};

Worker& GetWorker()
{
    static Worker worker;
    return worker;
}

// Removes and returns what is queued for the operation, or neutral hooks when nothing is. Erasing
// the entry is what makes a hook act on one call and not on those after it.
Hooks TakeHooks(const char* operation)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.hooks.find(operation);
    if (it == s.hooks.end())
        return Hooks();
    Hooks h = it->second;
    s.hooks.erase(it);
    return h;
}

// Runs work (which computes the completion's values under the service's lock) and then the completion
// on the worker, with the operation's hooks applied.
template <class Work> void Complete(const char* operation, Work work)
{
    // Taken when the operation is asked for, not when its job runs. A hook set after the call
    // applies to the following call, even if this one is still waiting in the queue.
    const Hooks hooks = TakeHooks(operation);
    GetWorker().Post(
        [hooks, work]() mutable
        {
            // The sleep happens on the single worker, so it holds back every job queued behind
            // this one as well and keeps their order.
            if (hooks.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(hooks.delayMs));
            // Comes after the delay and before the work takes the service's lock, so the action
            // may block here or change the state that the work is about to read.
            if (hooks.before)
                hooks.before();
            const Error error = hooks.fail.value_or(Error());
            // An empty error lets the work go on; a forced one makes it skip the state and pass
            // the error to its completion.
            work(error);
            // Repeats the whole work, not just the completion: the state is read or changed a
            // second time. A repeated ReportScore of 50 finds 50 stored, leaves the board as it is
            // and completes again.
            if (hooks.repeat)
                work(error);
        });
}

int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One run of the handler installed when the run starts (none installed: nothing). The handler presents
// views, so it runs on the main thread, on a later turn of the main run loop, never on the worker.
void RunInstalledHandler(const std::shared_ptr<ak::ViewController>& signInView, const Error& error)
{
    ak::DispatchMainAsync(
        [signInView, error]
        {
            AuthenticateHandler handler;
            {
                Service& s = State();
                std::lock_guard<std::mutex> lock(s.mutex);
                // Looked up when the main loop gets here, so a handler replaced or cleared in the
                // meantime is not called. It is copied out and called after the lock is released,
                // which lets it install another handler or ask the service again.
                handler = s.authenticateHandler;
            }
            if (handler)
                handler(signInView, error);
        });
}

std::vector<uint8_t> RandomBytes(size_t count)
{
    // Each draw changes the shared engine, so callers on different threads take turns. The engine
    // is seeded once, and each byte is the lowest eight bits of its own draw.
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(engine());
    return bytes;
}

const char* const kNotSignedIn =
    "The requested operation could not be completed because local player has not been authenticated.";
} // namespace

bool IsInstalled()
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.installed;
}

void SetInstalled(bool installed)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.installed = installed;
}

// Returns a copy, taking and releasing the lock itself, so it must not be called by code that
// already holds the service's mutex.
LocalPlayerInfo LocalPlayer()
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.player;
}

void Authenticate(std::function<void(const Error&)> completion)
{
    Complete("authenticate",
             [completion](const Error& failed)
             {
                 Error error = failed;
                 // A forced failure keeps its own text; the sign-in state is looked at only when
                 // there is none.
                 if (error.empty() && !LocalPlayer().authenticated)
                     error = "The player cancelled the sign-in.";
                 completion(error);
             });
}

void SetAuthenticateHandler(AuthenticateHandler handler)
{
    {
        Service& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Stored before the run is queued, so that the run finds this handler and not the previous
        // one.
        s.authenticateHandler = std::move(handler);
    }
    // Uses the same hook name as Authenticate, so a queued hook goes to whichever of the two is
    // called first.
    Complete("authenticate",
             [](const Error& failed)
             {
                 std::shared_ptr<ak::ViewController> view;
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::unique_lock<std::mutex> lock(s.mutex);
                     // A signed-in player gives no view and no error. One not signed in gives the
                     // set view with no error, or without a view the cancelled error. A forced
                     // failure skips this block and gives its error with no view.
                     if (!s.player.authenticated)
                     {
                         view = s.signInView;
                         if (!view)
                             error = "The player cancelled the sign-in.";
                     }
                 }
                 RunInstalledHandler(view, error);
             });
}

void GenerateIdentityVerificationSignature(IdentityVerificationCompletion completion)
{
    Complete("generateIdentityVerificationSignature",
             [completion](const Error& failed)
             {
                 Error error = failed;
                 IdentityVerification values;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     if (!s.player.authenticated)
                         error = kNotSignedIn;
                     else if (s.identity)
                         values = *s.identity;
                     else
                     {
                         values.publicKeyUrl = "https://127.0.0.1/gamekit/public-key.cer";
                         values.timestamp =
                             static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count());
                     }
                 }
                 if (error.empty())
                 {
                     // Runs after the service's lock is released. Test values with an empty
                     // signature or salt are filled here too, with 256 and 4 random bytes; their
                     // key URL and timestamp are passed as they were set.
                     if (values.signature.empty())
                         values.signature = RandomBytes(256);
                     if (values.salt.empty())
                         values.salt = RandomBytes(4);
                     completion(values.publicKeyUrl, values.signature, values.salt, values.timestamp, error);
                 }
                 else
                     completion(std::string(), {}, {}, 0, error);
             });
}

void ReportScore(const Score& score, std::function<void(const Error&)> completion)
{
    // The score is the player's who is signed in when it is reported.
    const LocalPlayerInfo reporter = LocalPlayer();
    Complete("reportScore",
             [score, reporter, completion](const Error& failed)
             {
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     // Judged by the player captured at the call. Signing out or switching players
                     // before the job runs changes neither the outcome nor whose score it is.
                     if (!reporter.authenticated)
                         error = kNotSignedIn;
                     else
                     {
                         // The player, date and formatted text are the service's to set, so
                         // whatever the caller put there is overwritten. A value of 1500 is stored
                         // with the text "1500".
                         Score stored = score;
                         stored.playerID = reporter.playerID;
                         stored.date = NowSeconds();
                         stored.formattedValue = std::to_string(score.value);
                         std::vector<Score>& board = s.scores[score.leaderboardIdentifier];
                         auto it =
                             std::find_if(board.begin(), board.end(),
                                          [&](const Score& x) { return x.playerID == stored.playerID; });
                         // Keeps the player's best. With 100 stored, a report of 80 or another 100
                         // changes nothing, not even the date, yet completes without error; 120
                         // replaces the entry in its place on the board.
                         if (it == board.end())
                             board.push_back(stored);
                         else if (stored.value > it->value)
                             *it = stored;
                     }
                 }
                 completion(error);
             });
}

void LoadAchievements(std::function<void(const std::vector<Achievement>&, const Error&)> completion)
{
    Complete("loadAchievements",
             [completion](const Error& failed)
             {
                 std::vector<Achievement> list;
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     if (!s.player.authenticated)
                         error = kNotSignedIn;
                     else
                         list = s.achievements;
                 }
                 completion(list, error);
             });
}

void ReportAchievement(const Achievement& achievement, std::function<void(const Error&)> completion)
{
    Complete("reportAchievement",
             [achievement, completion](const Error& failed)
             {
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     Achievement stored = achievement;
                     stored.lastReportedDate = NowSeconds();
                     auto it = std::find_if(s.achievements.begin(), s.achievements.end(),
                                            [&](const Achievement& a)
                                            { return a.identifier == stored.identifier; });
                     // The latest report wins, higher or not: 80 percent followed by 40 leaves 40.
                     // The position in the list stays that of the first report.
                     if (it == s.achievements.end())
                         s.achievements.push_back(stored);
                     else
                         *it = stored;
                 }
                 completion(error);
             });
}

void ResetAchievements(std::function<void(const Error&)> completion)
{
    Complete("resetAchievements",
             [completion](const Error& error)
             {
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     s.achievements.clear();
                 }
                 completion(error);
             });
}

// Picks by leaderboard identifier, player identifiers and range, and completes with the page and a
// copy of the query filled with the title, board size and local player's score. On a forced
// failure the page is empty and the query comes back as it was passed.
void LoadScores(const Leaderboard& query,
                std::function<void(const std::vector<Score>&, const Leaderboard&, const Error&)> completion)
{
    Complete("loadScores",
             [query, completion](const Error& error)
             {
                 Leaderboard loaded = query;
                 std::vector<Score> page;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     // A copy, so that filtering, sorting and ranking leave the stored board in
                     // its order. An identifier not seen before gets an empty board, which loads
                     // as an empty page without error.
                     std::vector<Score> board = s.scores[query.identifier];
                     if (!query.playerIDs.empty())
                     {
                         // Filtering comes before ranking, so ranks count within the asked
                         // players: someone fifth on the full board is first when asked for alone.
                         const std::set<std::string> wanted(query.playerIDs.begin(), query.playerIDs.end());
                         board.erase(std::remove_if(board.begin(), board.end(),
                                                    [&](const Score& x)
                                                    { return wanted.count(x.playerID) == 0; }),
                                     board.end());
                     }
                     // The stable sort keeps equal values in board order, that is by first report.
                     // They still get separate ranks: 90, 70, 70 become 1, 2, 3.
                     std::stable_sort(board.begin(), board.end(),
                                      [](const Score& a, const Score& b) { return a.value > b.value; });
                     for (size_t i = 0; i < board.size(); ++i)
                     {
                         board[i].rank = static_cast<int64_t>(i) + 1;
                         // Searched over all the filtered scores and not just the page, so the
                         // local player's score is found even when its rank lies outside the
                         // range.
                         if (board[i].playerID == s.player.playerID)
                             loaded.localPlayerScore = board[i];
                     }
                     // Ranks start at 1, so a lower start is raised to 1. With 30 scores, start 26
                     // and length 25, the loop takes ranks 26 to 30 and stops at the end of the
                     // board; a start past the end gives an empty page.
                     const int64_t from = std::max<int64_t>(1, query.rangeFrom);
                     for (int64_t r = from; r < from + query.rangeLength && r <= (int64_t)board.size(); ++r)
                         page.push_back(board[static_cast<size_t>(r - 1)]);
                     // The number of scores after the player filter, not the size of the page.
                     loaded.maxRange = static_cast<uint32_t>(board.size());
                     auto title = s.titles.find(query.identifier);
                     loaded.title = title != s.titles.end() ? title->second : std::string();
                 }
                 completion(page, loaded, error);
             });
}

void LoadPlayers(const std::vector<std::string>& ids,
                 std::function<void(const std::vector<std::string>&, const Error&)> completion)
{
    // Gives the asked identifiers back unchanged and in order, without looking at the stored
    // players.
    Complete("loadPlayers", [ids, completion](const Error& error)
             { completion(error.empty() ? ids : std::vector<std::string>(), error); });
}

void LoadFriends(std::function<void(const std::vector<PlayerProfile>&, const Error&)> completion)
{
    Complete("loadFriends",
             [completion](const Error& failed)
             {
                 std::vector<PlayerProfile> friends;
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     if (!s.player.authenticated)
                         error = kNotSignedIn;
                     else
                         for (const PlayerProfile& p : s.players)
                             if (p.isFriend)
                                 friends.push_back(p);
                 }
                 completion(friends, error);
             });
}

void LoadPlayerProfiles(const std::vector<std::string>& ids,
                        std::function<void(const std::vector<PlayerProfile>&, const Error&)> completion)
{
    Complete("loadPlayerProfiles",
             [ids, completion](const Error& error)
             {
                 std::vector<PlayerProfile> found;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     // The outer loop runs over the request, which sets the order of the answer.
                     // Asking for b, x, a with x unknown gives b, a and no error; an identifier
                     // asked for twice is answered twice.
                     for (const std::string& id : ids)
                         for (const PlayerProfile& p : s.players)
                             if (p.playerID == id)
                             {
                                 found.push_back(p);
                                 // Stops at the first match, so a player listed twice in the
                                 // service is found once per asked identifier.
                                 break;
                             }
                 }
                 completion(found, error);
             });
}

void LoadAchievementDescriptions(
    std::function<void(const std::vector<AchievementDescription>&, const Error&)> completion)
{
    Complete("loadAchievementDescriptions",
             [completion](const Error& failed)
             {
                 std::vector<AchievementDescription> list;
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     if (!s.player.authenticated)
                         error = kNotSignedIn;
                     else
                         list = s.descriptions;
                 }
                 completion(list, error);
             });
}

void LoadPhoto(const std::string& playerID, PhotoSize size,
               std::function<void(const std::optional<Photo>&, const Error&)> completion)
{
    (void)size; // the stand-in keeps one photo per player
    Complete("loadPhoto",
             [playerID, completion](const Error& failed)
             {
                 std::optional<Photo> photo;
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     auto it = s.photos.find(playerID);
                     if (it != s.photos.end())
                         photo = it->second;
                     else
                         error = "The player's photo could not be loaded.";
                 }
                 completion(photo, error);
             });
}

void LoadAchievementImage(const std::string& identifier,
                          std::function<void(const std::optional<Photo>&, const Error&)> completion)
{
    Complete("loadAchievementImage",
             [identifier, completion](const Error& failed)
             {
                 std::optional<Photo> image;
                 Error error = failed;
                 if (error.empty())
                 {
                     Service& s = State();
                     std::lock_guard<std::mutex> lock(s.mutex);
                     auto it = s.achievementImages.find(identifier);
                     if (it != s.achievementImages.end())
                         image = it->second;
                     else
                         error = "The achievement's image could not be loaded.";
                 }
                 completion(image, error);
             });
}

void SetAchievementImageForTests(const std::string& identifier, const Photo& image)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.achievementImages[identifier] = image;
}

void SetPhotoForTests(const std::string& playerID, const Photo& photo)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.photos[playerID] = photo;
}

void SetPlayersForTests(const std::vector<PlayerProfile>& players)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.players = players;
}

void SetAchievementDescriptionsForTests(const std::vector<AchievementDescription>& descriptions)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.descriptions = descriptions;
}

void SetLocalPlayerForTests(const LocalPlayerInfo& player)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.player = player;
}

void SetLeaderboardTitleForTests(const std::string& identifier, const std::string& title)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.titles[identifier] = title;
}

void SetSignInViewForTests(std::shared_ptr<ak::ViewController> view)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.signInView = std::move(view);
}

void RunAuthenticateHandlerForTests(std::shared_ptr<ak::ViewController> signInView, const Error& error)
{
    // Posted without Complete, so it uses up no "authenticate" hooks. Going through the worker
    // keeps it behind the sign-in runs queued earlier.
    GetWorker().Post([signInView, error] { RunInstalledHandler(signInView, error); });
}

bool HasAuthenticateHandlerForTests()
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<bool>(s.authenticateHandler);
}

void SetIdentityVerificationForTests(const IdentityVerification& values)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.identity = values;
}

void FailNext(const std::string& operation, const Error& error)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An empty error would read as success and the operation would go through, so a plain text
    // takes its place. A second call before the operation replaces the first error.
    s.hooks[operation].fail = error.empty() ? Error("failed") : error;
}

void DelayNext(const std::string& operation, int milliseconds)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hooks[operation].delayMs = milliseconds;
}

void BeforeNext(const std::string& operation, std::function<void()> action)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The action later runs on the worker with no service lock held. If it blocks, all later
    // completions wait with it.
    s.hooks[operation].before = std::move(action);
}

void RepeatNext(const std::string& operation)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hooks[operation].repeat = true;
}

// Covers jobs on the worker only. An authenticate handler run has by then been handed to the main
// run loop, which must still turn before the handler is called. Must not be called from a
// completion, which would wait for itself.
void WaitForCompletions()
{
    GetWorker().WaitIdle();
}

std::vector<Score> ScoresForTests(const std::string& leaderboard)
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Entries come in stored order with the rank they were reported with; sorting and ranking
    // happen in LoadScores, on its own copy.
    return s.scores[leaderboard];
}

std::vector<Achievement> AchievementsForTests()
{
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.achievements;
}

void ResetForTests()
{
    // Must come before the lock: queued jobs need the mutex to finish, so waiting while holding it
    // would hang. Waiting first also keeps a late report from writing into the cleared state.
    WaitForCompletions();
    Service& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.installed = false;
    s.player = LocalPlayerInfo();
    s.scores.clear();
    s.titles.clear();
    s.achievements.clear();
    s.players.clear();
    s.photos.clear();
    s.descriptions.clear();
    s.achievementImages.clear();
    s.hooks.clear();
    // A run already handed to the main loop then finds no handler and does nothing.
    s.authenticateHandler = nullptr;
    s.signInView.reset();
    s.identity.reset();
}
} // namespace gk
