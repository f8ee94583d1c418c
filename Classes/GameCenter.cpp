/*
 * Connects the scripts' game centre platform with the game service. Requests go out through gk
 * calls; their callbacks turn the results into plain records and pass them to a
 * GameCenterDelivery, by default one that invokes script methods by name. Data reach the delivery
 * on the main thread, while many closing signals wait in a callback queue that RunOne empties one
 * entry a call, so the data come before the signal that announces them. An achievement cache holds
 * back reports without progress, and each leaderboard shares its state with its loads in flight.
 */
#include "Classes/GameCenter.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "Classes/PlayerEntryPoints.h"
#include "Classes/TorvoAppController.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/appkit/Foundation.h"
#include "platform/gamekit/GameCenterView.h"
#include "platform/gamekit/GameKit.h"

namespace
{
using TorvoEngine::SocialPlatforms::GameCenter::GcAchievementData;
using TorvoEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData;
using TorvoEngine::SocialPlatforms::GameCenter::GcScoreData;
using TorvoEngine::SocialPlatforms::GameCenter::GcUserProfileData;
constexpr const char* kPlatformNamespace = "TorvoEngine.SocialPlatforms.GameCenter";
constexpr const char* kPlatformClass = "GameCenterPlatform";

// One queued callback: either a method name with its argument, or an action, which wins when set.
// The name is kept as a bare pointer, so it must outlive its stay in the queue; the callers here
// pass string literals.
struct QueueEntry
{
    const char* method = nullptr;
    int32_t argument = 0;
    std::function<void()> action;
};

// The mutex and the queue are allocated once and never destroyed, so a service callback that
// arrives while static objects are being torn down still finds them.
std::mutex& QueueMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::deque<QueueEntry>& Queue()
{
    static std::deque<QueueEntry>* q = new std::deque<QueueEntry>;
    return *q;
}

// Passes the length along, so the text is not cut at a null character inside it.
rt::String* ScriptText(const std::string& text)
{
    return rt::StringNewWithLength(text.data(), text.size());
}

GcScoreData ToScriptRecord(const GcScoreRecord& r)
{
    GcScoreData d{};
    d.m_Board = ScriptText(r.leaderboardID);
    d.m_ValueLow = r.valueLow;
    d.m_ValueHigh = r.valueHigh;
    d.m_Date = r.date;
    d.m_Formatted = ScriptText(r.formattedValue);
    d.m_Player = ScriptText(r.playerID);
    d.m_Rank = r.rank;
    return d;
}

// Keeps the order of the scores; an empty list gives an array of length 0, not null.
rt::Array<GcScoreData>* ToScriptRecords(const std::vector<GcScoreRecord>& scores)
{
    auto* out = rt::NewArray<GcScoreData>(static_cast<int32_t>(scores.size()));
    for (size_t i = 0; i < scores.size(); ++i)
        (*out)[static_cast<int32_t>(i)] = ToScriptRecord(scores[i]);
    return out;
}

// A blank image: a player's image before (or without) a photo of their own.
TorvoEngine::Texture2D* BlankImage()
{
    return rt::NewObject<TorvoEngine::Texture2D>(76, 76);
}

// A texture of the photo's size (RGBA, 32 bits a pixel) holding its pixels; the texture's rows run from
// the bottom, the photo's from the top.
TorvoEngine::Texture2D* ImageFromPhoto(const GcPhotoRecord& photo)
{
    auto* texture = rt::NewObject<TorvoEngine::Texture2D>(photo.width, photo.height);
    auto* colors = rt::NewArray<TorvoEngine::Color>(photo.width * photo.height);
    for (int32_t y = 0; y < photo.height; ++y)
        for (int32_t x = 0; x < photo.width; ++x)
        {
            // Turns the rows over: in a photo 3 wide and 2 high, texture row 0 reads photo row 1,
            // which starts at byte (2 - 1 - 0) * 3 * 4 = 12. Bytes 0 to 255 become 0.0 to 1.0.
            const uint8_t* p = &photo.rgba[(static_cast<size_t>(photo.height - 1 - y) * photo.width + x) * 4];
            (*colors)[y * photo.width + x] =
                TorvoEngine::Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        }
    texture->SetPixels(colors);
    texture->Apply();
    return texture;
}

// The layer's cached image of the local player.
uint32_t g_UserImage = 0;

// The old handle is freed before the new one is stored, so at most one image is held at a time.
// Null leaves handle 0, which stands for no image.
void CacheUserImage(TorvoEngine::Texture2D* image)
{
    rt::GCHandleFree(g_UserImage);
    g_UserImage = image != nullptr ? rt::GCHandleNew(image) : 0;
}

// The script side's delivery: static methods of GameCenterPlatform, and the methods of the GcLeaderboard
// whose load ended, found by name.
class ScriptDelivery : public GameCenterDelivery
{
public:
    void Call(const char* method, int32_t argument) override
    {
        InvokeOnPlatform(method,
                         [&](ScriptingInvocation& invocation)
                         {
                             // kNoArgument is a marker, not a value: the method is then invoked
                             // with no argument at all. An argument equal to the marker therefore
                             // cannot be delivered.
                             if (argument != GameCenterCallbackQueue::kNoArgument)
                                 invocation.AddInt(argument);
                         });
    }
    void Scores(const char* method, const std::vector<GcScoreRecord>& scores) override
    {
        InvokeOnPlatform(
            method, [&](ScriptingInvocation& invocation)
            { invocation.AddArray(reinterpret_cast<ScriptingArrayPtr>(ToScriptRecords(scores))); });
    }
    void Achievements(const char* method, const std::vector<GcAchievementRecord>& achievements) override
    {
        InvokeOnPlatform(method,
                         [&](ScriptingInvocation& invocation)
                         {
                             auto* records =
                                 rt::NewArray<GcAchievementData>(static_cast<int32_t>(achievements.size()));
                             for (size_t i = 0; i < achievements.size(); ++i)
                             {
                                 const GcAchievementRecord& a = achievements[i];
                                 (*records)[static_cast<int32_t>(i)] =
                                     GcAchievementData{ScriptText(a.identifier), a.percentCompleted,
                                                       a.completed, a.hidden, a.lastReportedDate};
                             }
                             invocation.AddArray(reinterpret_cast<ScriptingArrayPtr>(records));
                         });
    }
    // Fills the script leaderboard step by step: scores, the local player's score if there is one,
    // the range, the title. It does not say that the load has ended; LeaderboardCompleted does
    // that later from the queue, when these values are in place.
    void LeaderboardLoaded(void* owner, const std::vector<GcScoreRecord>& scores,
                           const GcScoreRecord* localScore, uint32_t maxRange,
                           const std::string& title) override
    {
        auto* target = static_cast<ScriptingObjectPtr>(owner);
        {
            ScriptingInvocation set(target, "SetScores");
            set.AddArray(reinterpret_cast<ScriptingArrayPtr>(ToScriptRecords(scores)));
            set.InvokeIgnoringException();
        }
        if (localScore != nullptr)
        {
            // The invocation gets the address of this record, so the record must live until the
            // invoke below has run.
            GcScoreData record = ToScriptRecord(*localScore);
            ScriptingInvocation set(target, "SetLocalScore");
            set.AddPointer(&record);
            set.InvokeIgnoringException();
        }
        {
            ScriptingInvocation set(target, "SetMaxRange");
            set.AddInt(static_cast<int32_t>(maxRange));
            set.InvokeIgnoringException();
        }
        {
            ScriptingInvocation set(target, "SetTitle");
            set.AddString(title.c_str());
            set.InvokeIgnoringException();
        }
    }
    void Profiles(const char* clear, const char* set, const std::vector<GcProfileRecord>& profiles) override
    {
        // The clearing method hears the number of profiles before the first is set, and each
        // profile then goes in under its index. ProfileImage later uses the same index, so the
        // order of the list must not change in between.
        Call(clear, static_cast<int32_t>(profiles.size()));
        ScriptingClassPtr klass = Platform();
        if (klass == nullptr)
            return;
        for (size_t i = 0; i < profiles.size(); ++i)
        {
            const GcProfileRecord& p = profiles[i];
            // Every profile starts with the shared placeholder, so it has an image before its
            // photo arrives.
            GcUserProfileData record{ScriptText(p.displayName), ScriptText(p.playerID), p.friendFlag,
                                     Placeholder()};
            ScriptingInvocation invocation(klass, set);
            // Stops at the first failure: the same method would be missing for the rest of the
            // list, and the error is logged once, not once a profile.
            if (!Found(invocation, set))
                return;
            invocation.AddPointer(&record);
            invocation.AddInt(static_cast<int32_t>(i));
            invocation.InvokeIgnoringException();
        }
    }
    void Descriptions(const std::vector<GcDescriptionRecord>& descriptions) override
    {
        // As with profiles, the count goes first and each description is set under its index, the
        // one DescriptionImage uses afterwards.
        Call("ClearAchievementDescriptions", static_cast<int32_t>(descriptions.size()));
        ScriptingClassPtr klass = Platform();
        if (klass == nullptr)
            return;
        for (size_t i = 0; i < descriptions.size(); ++i)
        {
            const GcDescriptionRecord& d = descriptions[i];
            // The image comes later, through SetAchievementDescriptionImage, when it loads.
            GcAchievementDescriptionData record{ScriptText(d.identifier),
                                                ScriptText(d.caption),
                                                nullptr,
                                                ScriptText(d.achievedText),
                                                ScriptText(d.lockedText),
                                                d.hidden,
                                                d.points};
            ScriptingInvocation invocation(klass, "SetAchievementDescription");
            if (!Found(invocation, "SetAchievementDescription"))
                return;
            invocation.AddPointer(&record);
            invocation.AddInt(static_cast<int32_t>(i));
            invocation.InvokeIgnoringException();
        }
    }
    void DescriptionImage(const GcPhotoRecord& image, int32_t index) override
    {
        InvokeOnPlatform("SetAchievementDescriptionImage",
                         [&](ScriptingInvocation& invocation)
                         {
                             invocation.AddObject(
                                 reinterpret_cast<ScriptingObjectPtr>(ImageFromPhoto(image)));
                             invocation.AddInt(index);
                         });
    }
    void ProfileImage(const char* method, const GcPhotoRecord* photo, int32_t index) override
    {
        InvokeOnPlatform(method,
                         [&](ScriptingInvocation& invocation)
                         {
                             // No photo, whether it failed to load or had the wrong size, still
                             // reaches the script as an image: the placeholder.
                             rt::Object* picture = photo != nullptr ? ImageFromPhoto(*photo) : Placeholder();
                             invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(picture));
                             invocation.AddInt(index);
                         });
    }
    void LocalPlayerImage(const GcPhotoRecord* photo) override
    {
        // Invokes no script method. The image is only cached here, and UserImage hands it out when
        // asked.
        CacheUserImage(photo != nullptr ? ImageFromPhoto(*photo) : BlankImage());
    }
    void LeaderboardCompleted(void* owner, bool loaded) override
    {
        ScriptingInvocation done(static_cast<ScriptingObjectPtr>(owner), "LoadCompleted");
        done.AddInt(loaded ? 1 : 0);
        done.InvokeIgnoringException();
    }

private:
    // The image of a player until their own arrives: one texture, made once.
    TorvoEngine::Texture2D* Placeholder()
    {
        // The handle is asked each time, so when it yields nothing a new blank texture takes its
        // place and the old handle is freed.
        if (rt::Object* cached = rt::GCHandleGetTarget(m_Placeholder))
            return static_cast<TorvoEngine::Texture2D*>(cached);
        TorvoEngine::Texture2D* texture = BlankImage();
        rt::GCHandleFree(m_Placeholder);
        m_Placeholder = rt::GCHandleNew(texture);
        return texture;
    }
    uint32_t m_Placeholder = 0;
    // Looks the class up on each call, so a class that turns up later is used from then on. The
    // missing class is logged once for each delivery object, not for every dropped result.
    ScriptingClassPtr Platform()
    {
        ScriptingClassPtr klass = Scripting::ClassFromName(kPlatformNamespace, kPlatformClass);
        if (klass == nullptr)
            std::call_once(m_Once,
                           []
                           {
                               TORVO_ERROR("The script classes of the game centre platform are missing; its "
                                           "results are dropped");
                           });
        return klass;
    }
    static bool Found(const ScriptingInvocation& invocation, const char* method)
    {
        if (invocation.HasMethod())
            return true;
        TORVO_ERROR(Format("GameCenterPlatform has no method %s", method).c_str());
        return false;
    }
    // Invokes a static method of GameCenterPlatform with the arguments `addArguments` puts on the
    // invocation; without the platform class or the method it logs and does nothing.
    template <typename AddArguments> void InvokeOnPlatform(const char* method, AddArguments&& addArguments)
    {
        ScriptingClassPtr klass = Platform();
        if (klass == nullptr)
            return;
        ScriptingInvocation invocation(klass, method);
        // The method is looked up before addArguments runs, so no arrays or textures are built for
        // a call that cannot be made.
        if (!Found(invocation, method))
            return;
        addArguments(invocation);
        invocation.InvokeIgnoringException();
    }
    std::once_flag m_Once;
};

std::mutex g_DeliveryMutex;
// Empty until someone asks for it or a test sets one. Setting null makes the next Delivery()
// create the script delivery again.
std::shared_ptr<GameCenterDelivery> g_Delivery;

// Returns a shared pointer of its own to the caller, so a delivery replaced in the middle of a
// call lives until that call ends. The lock covers only the lookup, not the work done with the
// delivery.
std::shared_ptr<GameCenterDelivery> Delivery()
{
    std::lock_guard<std::mutex> lock(g_DeliveryMutex);
    if (!g_Delivery)
        g_Delivery = std::make_shared<ScriptDelivery>();
    return g_Delivery;
}

// Runs on the main thread: at once when already there, else on the next run-loop turn.
template <class F> void OnMain(F&& fn)
{
    if (ak::IsMainThread())
        fn();
    else
        ak::DispatchMainAsync(std::forward<F>(fn));
}

GcScoreRecord ToRecord(const gk::Score& score)
{
    GcScoreRecord r;
    r.leaderboardID = score.leaderboardIdentifier;
    const uint64_t value = static_cast<uint64_t>(score.value);
    // Splits the 64-bit score into two 32-bit halves by its bits. A score of 5000000000 gives high
    // 1 and low 705032704, since 4294967296 + 705032704 is the score; -1 gives -1 in both halves.
    // The low half can come out negative and must be read as unsigned when the two are joined
    // again.
    r.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    r.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    r.date = static_cast<int32_t>(score.date);
    r.formattedValue = score.formattedValue;
    r.playerID = score.playerID;
    r.rank = static_cast<int32_t>(score.rank);
    return r;
}

std::vector<GcScoreRecord> ToRecords(const std::vector<gk::Score>& scores)
{
    std::vector<GcScoreRecord> records;
    records.reserve(scores.size());
    for (const gk::Score& s : scores)
        records.push_back(ToRecord(s));
    return records;
}

// The achievement cache: absent until the first successful load; touched by the main thread and the
// service's worker.
struct AchievementCache
{
    std::mutex mutex;
    // Absent and empty differ: absent means the achievements were not loaded yet, so
    // ReportProgress loads them first; an empty map means they were loaded and there were none.
    std::optional<std::map<std::string, gk::Achievement>> entries;
    // Applied to an achievement when it is reported. Filling the cache leaves it alone.
    bool defaultBanner = false;
};

AchievementCache& Cache()
{
    static AchievementCache* c = new AchievementCache;
    return *c;
}

// With replace false an existing cache stays. Two reports may both find no cache and start a load
// each; the first to finish fills the cache and records its progress, and the second load's list
// must not overwrite that. An explicit load passes true and takes the service's list as the new
// state.
void FillCache(const std::vector<gk::Achievement>& list, bool replace)
{
    AchievementCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.entries && !replace)
        return;
    // Starts from an empty map, so achievements missing from the new list are gone. When an
    // identifier occurs twice, the later entry wins.
    c.entries.emplace();
    for (const gk::Achievement& a : list)
        (*c.entries)[a.identifier] = a;
}

// Needs a filled cache: the entries are used without a check, and both callers make sure of them
// first. Decides under the lock whether there is anything to report, and answers through
// ProgressCallbackWrapper on each path.
void ReportWithCache(const std::string& identifier, double progress)
{
    std::optional<gk::Achievement> report;
    {
        AchievementCache& c = Cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        std::map<std::string, gk::Achievement>& entries = *c.entries;
        auto it = entries.find(identifier);
        if (it != entries.end())
        {
            gk::Achievement& a = it->second;
            // Only real progress is sent: with 40 cached, 60 goes out and 30 or 40 does not. An
            // achievement at 100 is finished and is not reported again.
            if (a.percentComplete < 100.0 && progress > a.percentComplete)
            {
                a.showsCompletionBanner = c.defaultBanner;
                a.percentComplete = progress;
                report = a;
            }
        }
        else
        {
            // An identifier the cache does not know is added and reported at whatever progress was
            // given, even 0.
            gk::Achievement a;
            a.identifier = identifier;
            a.percentComplete = progress;
            a.showsCompletionBanner = c.defaultBanner;
            entries[identifier] = a;
            report = a;
        }
    }
    // Nothing was sent, and the script gets 0, the same answer as for a report that failed.
    if (!report)
    {
        GameCenterCallbackQueue::Push("ProgressCallbackWrapper", 0);
        return;
    }
    // Works on a copy taken under the lock, so the cache is free for other threads while the
    // service handles the report.
    gk::ReportAchievement(*report,
                          [](const gk::Error& error) {
                              GameCenterCallbackQueue::Push("ProgressCallbackWrapper", error.empty() ? 1 : 0);
                          });
}
} // namespace

void GameCenterCallbackQueue::Push(const char* method, int32_t argument)
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    QueueEntry entry;
    entry.method = method;
    entry.argument = argument;
    Queue().push_back(std::move(entry));
}

// Runs the oldest entry and answers whether there was one. Entries pushed while it runs wait for
// later calls, so a callback that queues another cannot keep this call going.
bool GameCenterCallbackQueue::RunOne()
{
    QueueEntry entry;
    {
        std::lock_guard<std::mutex> lock(QueueMutex());
        if (Queue().empty())
            return false;
        // The entry is taken out and the lock released before it runs. A callback may push to the
        // queue itself, and the mutex cannot be locked twice by the same thread.
        entry = Queue().front();
        Queue().pop_front();
    }
    if (entry.action)
        entry.action();
    else if (entry.method != nullptr)
        Delivery()->Call(entry.method, entry.argument);
    return true;
}

// For work that must decide at delivery time what to do, such as checking whether a load was
// superseded or a leaderboard released. Shares the queue with Push, so both kinds run in the order
// they were pushed.
void GameCenterCallbackQueue::PushAction(std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    QueueEntry entry;
    entry.action = std::move(action);
    Queue().push_back(std::move(entry));
}

size_t GameCenterCallbackQueue::Count()
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    return Queue().size();
}

void GameCenterCallbackQueue::ClearForTests()
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    Queue().clear();
}

void GameCenterRunOneCallback()
{
    GameCenterCallbackQueue::RunOne();
}

void SetGameCenterDelivery(std::shared_ptr<GameCenterDelivery> delivery)
{
    std::lock_guard<std::mutex> lock(g_DeliveryMutex);
    g_Delivery = std::move(delivery);
}

namespace
{
// The photo (or image) a load brought, when it is one (pixels that do not match its size count as failed).
std::optional<GcPhotoRecord> ToPhotoRecord(const std::optional<gk::Photo>& photo,
                                           const char* what = "A player photo")
{
    // No photo is an ordinary outcome and gives an empty result without a log; only a photo with
    // the wrong amount of data is logged.
    if (!photo)
        return std::nullopt;
    GcPhotoRecord record{photo->width, photo->height, photo->rgba};
    if (!record.Valid())
    {
        TORVO_ERROR(Format("%s of %dx%d came with %d bytes; it is not used", what, (int)photo->width,
                           (int)photo->height, (int)photo->rgba.size())
                        .c_str());
        return std::nullopt;
    }
    return record;
}
} // namespace

namespace GameCenter
{
// Ends with AuthenticateCallbackWrapper, 1 for signed in and 0 otherwise. When the answer is known
// at once, without the service or with a player already signed in, it goes straight to the
// delivery on the main thread; after a real sign-in it goes through the queue.
void Authenticate()
{
    if (!gk::IsInstalled())
    {
        OnMain([] { Delivery()->Call("AuthenticateCallbackWrapper", 0); });
        return;
    }
    if (gk::LocalPlayer().authenticated)
    {
        OnMain([] { Delivery()->Call("AuthenticateCallbackWrapper", 1); });
        return;
    }
    gk::Authenticate(
        [](const gk::Error& error)
        {
            const gk::LocalPlayerInfo player = gk::LocalPlayer();
            // An empty error is not enough: the player must also be signed in for the sign-in to
            // count.
            if (!error.empty() || !player.authenticated)
            {
                GameCenterCallbackQueue::Push("AuthenticateCallbackWrapper", 0);
                return;
            }
            // Signed in: the player's photo becomes the user image before the scripts hear of it.
            gk::LoadPhoto(player.playerID, gk::kPhotoSizeSmall,
                          [](const std::optional<gk::Photo>& photo, const gk::Error&)
                          {
                              const std::optional<GcPhotoRecord> record = ToPhotoRecord(photo);
                              // The record is copied into the task, because the photo belongs to
                              // the service's callback and the task runs after it. A missing photo
                              // does not fail the sign-in: null makes a blank user image and the
                              // answer is still 1.
                              ak::DispatchMainAsync(
                                  [record]
                                  {
                                      Delivery()->LocalPlayerImage(record ? &*record : nullptr);
                                      GameCenterCallbackQueue::Push("AuthenticateCallbackWrapper", 1);
                                  });
                          });
        });
}

// The cached image counts only while a player is signed in. Otherwise, or when nothing is cached,
// a fresh blank image is made and takes the place of the cached one, so a signed-out player's
// photo is not handed out.
TorvoEngine::Texture2D* UserImage()
{
    if (IsAuthenticated())
        if (rt::Object* cached = rt::GCHandleGetTarget(g_UserImage))
            return static_cast<TorvoEngine::Texture2D*>(cached);
    TorvoEngine::Texture2D* image = BlankImage();
    CacheUserImage(image);
    return image;
}

bool IsAuthenticated()
{
    // The service is asked for its player only when it is installed; the other questions about the
    // player keep the same order.
    return gk::IsInstalled() && gk::LocalPlayer().authenticated;
}

std::string UserName()
{
    return gk::IsInstalled() ? gk::LocalPlayer().alias : std::string();
}

std::string UserID()
{
    return gk::IsInstalled() ? gk::LocalPlayer().playerID : std::string();
}

bool IsUnderage()
{
    return gk::IsInstalled() && gk::LocalPlayer().underage;
}

// The script hears back in either case: after an error it gets an empty list, and the cache keeps
// what it had. A good load replaces the cache first, so reports made from the delivered list
// compare against the same state.
void LoadAchievements()
{
    gk::LoadAchievements(
        [](const std::vector<gk::Achievement>& list, const gk::Error& error)
        {
            std::vector<GcAchievementRecord> records;
            if (!error.empty())
                TORVO_ERROR(Format("Failed to load achievements %s\n", error.c_str()).c_str());
            else
            {
                FillCache(list, true);
                for (size_t i = 0; i < list.size(); ++i)
                {
                    const gk::Achievement& a = list[i];
                    TORVO_LOG(Format("Nr %d: %s - %d - %lld\n", (int)i, a.identifier.c_str(),
                                     a.completed() ? 1 : 0, (long long)a.lastReportedDate)
                                  .c_str());
                    records.push_back(GcAchievementRecord{a.identifier, a.percentComplete,
                                                          a.completed() ? 1 : 0, a.hidden ? 1 : 0,
                                                          static_cast<int32_t>(a.lastReportedDate)});
                }
            }
            // The list is copied into the task, since the service's own list is only at hand
            // during its callback.
            ak::DispatchMainAsync([records]
                                  { Delivery()->Achievements("AchievementCallbackWrapper", records); });
        });
}

namespace
{
std::vector<GcProfileRecord> ToProfiles(const std::vector<gk::PlayerProfile>& players)
{
    std::vector<GcProfileRecord> out;
    for (const gk::PlayerProfile& p : players)
        out.push_back(GcProfileRecord{p.alias, p.playerID, p.isFriend ? 1 : 0});
    return out;
}

// On the main thread: delivers a list of players, then loads each one's photo; every photo reaches its
// index through `setImage`, and the batch ends (`end`) when the last has arrived, or at once for an empty
// list. Each batch counts its own photos, so batches that overlap end each when their own photos are in.
void DeliverPlayersWithPhotos(const char* clear, const char* set, const char* setImage,
                              const std::vector<GcProfileRecord>& records, std::function<void()> end)
{
    Delivery()->Profiles(clear, set, records);
    if (records.empty())
    {
        end();
        return;
    }
    struct Batch
    {
        size_t total = 0;
        size_t arrived = 0; // touched on the main thread only
        std::function<void()> end;
    };
    // Shared by all the photo callbacks, so it lives until the last of them is done, long after
    // this function has returned.
    auto batch = std::make_shared<Batch>();
    batch->total = records.size();
    batch->end = std::move(end);
    for (size_t i = 0; i < records.size(); ++i)
        gk::LoadPhoto(records[i].playerID, gk::kPhotoSizeSmall,
                      [batch, setImage, i](const std::optional<gk::Photo>& photo, const gk::Error&)
                      {
                          const std::optional<GcPhotoRecord> record = ToPhotoRecord(photo);
                          ak::DispatchMainAsync(
                              [batch, setImage, i, record]
                              {
                                  Delivery()->ProfileImage(setImage, record ? &*record : nullptr,
                                                           static_cast<int32_t>(i));
                                  // Missing photos count as arrived as well. With three players
                                  // the end runs once, on the third arrival, whatever the order.
                                  // The count needs no lock, because each increment happens in a
                                  // main-thread task.
                                  if (++batch->arrived == batch->total)
                                      batch->end();
                              });
                      });
}
} // namespace

// Ends with TriggerFriendsCallbackWrapper: 0 at once when nobody is signed in, 0 through the queue
// when the load fails, and 1 when every friend's photo has been dealt with. After a failure the
// script's present list of friends is not cleared.
void LoadFriends()
{
    if (!IsAuthenticated())
    {
        OnMain([] { Delivery()->Call("TriggerFriendsCallbackWrapper", 0); });
        return;
    }
    gk::LoadFriends(
        [](const std::vector<gk::PlayerProfile>& friends, const gk::Error& error)
        {
            if (!error.empty())
                TORVO_ERROR(Format("Failed to load friends %s\n", error.c_str()).c_str());
            const std::vector<GcProfileRecord> records = ToProfiles(friends);
            const bool ok = error.empty();
            ak::DispatchMainAsync(
                [records, ok]
                {
                    if (!ok)
                    {
                        GameCenterCallbackQueue::Push("TriggerFriendsCallbackWrapper", 0);
                        return;
                    }
                    DeliverPlayersWithPhotos(
                        "ClearFriends", "SetFriends", "SetFriendImage", records,
                        [] { GameCenterCallbackQueue::Push("TriggerFriendsCallbackWrapper", 1); });
                });
        });
}

void LoadUsers(const std::vector<std::string>& ids)
{
    gk::LoadPlayerProfiles(ids,
                           [](const std::vector<gk::PlayerProfile>& players, const gk::Error& error)
                           {
                               if (!error.empty())
                                   TORVO_ERROR(Format("Failed to load users %s\n", error.c_str()).c_str());
                               const std::vector<GcProfileRecord> records = ToProfiles(players);
                               ak::DispatchMainAsync(
                                   [records]
                                   {
                                       // An error was only logged: whatever players came with it
                                       // are delivered, and the trigger carries no argument, so
                                       // the script cannot tell a failed load from an empty one.
                                       DeliverPlayersWithPhotos(
                                           "ClearUsers", "SetUser", "SetUserImage", records,
                                           []
                                           { GameCenterCallbackQueue::Push("TriggerUsersCallbackWrapper"); });
                                   });
                           });
}

namespace
{
// The latest achievement-description load; a load whose number is no longer the latest is superseded (the
// script side keeps one callback and one cache, both the latest load's).
std::atomic<uint64_t> g_DescriptionLoad{0};

// Queues a signal of load `load`; when it runs after a newer load was asked for, it does nothing.
void QueueDescriptionSignal(uint64_t load, const char* method,
                            int32_t argument = GameCenterCallbackQueue::kNoArgument)
{
    GameCenterCallbackQueue::PushAction(
        [load, method, argument]
        {
            // Checked when the entry runs, not when it is queued, because a newer load may be
            // asked for while the entry waits.
            if (load == g_DescriptionLoad.load())
                Delivery()->Call(method, argument);
        });
}

// On the main thread: delivers the descriptions of load `load`, then loads each one's image; every image
// that arrives reaches its index, and once the last has completed (failed ones count) the trigger is
// queued. Each load counts its own images, so a second load starts from none.
void DeliverDescriptionsWithImages(uint64_t load, const std::vector<GcDescriptionRecord>& records)
{
    // A superseded load must not clear and refill the descriptions the newer load is responsible
    // for.
    if (load != g_DescriptionLoad.load())
        return;
    Delivery()->Descriptions(records);
    if (records.empty())
    {
        QueueDescriptionSignal(load, "TriggerAchievementDescriptionCallback");
        return;
    }
    struct Batch
    {
        uint64_t load = 0;
        size_t total = 0;
        size_t completed = 0; // touched on the main thread only
    };
    auto batch = std::make_shared<Batch>();
    batch->load = load;
    batch->total = records.size();
    for (size_t i = 0; i < records.size(); ++i)
        gk::LoadAchievementImage(
            records[i].identifier,
            [batch, i](const std::optional<gk::Photo>& image, const gk::Error& error)
            {
                // An image that came with an error is ignored; the error alone decides, before the
                // pixels are looked at.
                const std::optional<GcPhotoRecord> record =
                    error.empty() ? ToPhotoRecord(image, "An achievement image") : std::nullopt;
                ak::DispatchMainAsync(
                    [batch, i, record]
                    {
                        // Indexes belong to the list of their own load. An image of an older load
                        // could land on a different achievement, so it is dropped, and that older
                        // batch never reaches its trigger.
                        if (batch->load != g_DescriptionLoad.load())
                            return;
                        if (record)
                            Delivery()->DescriptionImage(*record, static_cast<int32_t>(i));
                        // With two achievements of which one image failed, the second completion
                        // still makes 2 == 2 and queues the trigger. A failed image leaves the
                        // description with the null image it was delivered with.
                        if (++batch->completed == batch->total)
                            QueueDescriptionSignal(batch->load, "TriggerAchievementDescriptionCallback");
                    });
            });
}
} // namespace

void LoadAchievementDescriptions()
{
    // The number is taken before the request goes out, so from here on what earlier loads still
    // bring is stale, even if it arrives before this load's answer.
    const uint64_t load = ++g_DescriptionLoad;
    gk::LoadAchievementDescriptions(
        [load](const std::vector<gk::AchievementDescription>& list, const gk::Error& error)
        {
            if (!error.empty())
            {
                TORVO_ERROR(Format("Failed to load achievement descriptions %s\n", error.c_str()).c_str());
                // After a failure the script's list is emptied first and the trigger follows. Both
                // wait in the queue in this order and take two RunOne calls.
                QueueDescriptionSignal(load, "ClearAchievementDescriptions", 0);
                QueueDescriptionSignal(load, "TriggerAchievementDescriptionCallback");
                return;
            }
            std::vector<GcDescriptionRecord> records;
            for (const gk::AchievementDescription& d : list)
                records.push_back(GcDescriptionRecord{d.identifier, d.title, d.achievedDescription,
                                                      d.unachievedDescription, d.hidden ? 1 : 0,
                                                      d.maximumPoints});
            ak::DispatchMainAsync([load, records] { DeliverDescriptionsWithImages(load, records); });
        });
}

void ReportProgress(const std::string& identifier, double progress)
{
    // Only the question is asked under the lock. ReportWithCache locks the same mutex again, which
    // would hang if it were still held here.
    bool cached;
    {
        AchievementCache& c = Cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        cached = c.entries.has_value();
    }
    if (cached)
    {
        ReportWithCache(identifier, progress);
        return;
    }
    // Without a cache the achievements load first; a failed load ends the report without a callback.
    gk::LoadAchievements(
        [identifier, progress](const std::vector<gk::Achievement>& list, const gk::Error& error)
        {
            if (!error.empty())
                return;
            // Keeps a cache that another load filled in the meantime, so the comparison in
            // ReportWithCache sees progress already reported.
            FillCache(list, false);
            ReportWithCache(identifier, progress);
        });
}

void ResetAllAchievements()
{
    gk::ResetAchievements(
        [](const gk::Error& error)
        { GameCenterCallbackQueue::Push("TriggerResetAchievementCallback", error.empty() ? 1 : 0); });
}

void ShowDefaultAchievementBanner(bool value)
{
    AchievementCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Takes effect with the next report; one already handed to the service keeps the setting it
    // was given.
    c.defaultBanner = value;
}

void ReportScore(int64_t value, const std::string& leaderboardID)
{
    gk::Score score;
    score.leaderboardIdentifier = leaderboardID;
    score.value = value;
    gk::ReportScore(score, [](const gk::Error& error)
                    { GameCenterCallbackQueue::Push("ScoreCallbackWrapper", error.empty() ? 1 : 0); });
}

void LoadScores(const std::string& category)
{
    gk::Leaderboard query;
    query.identifier = category;
    query.timeScope = gk::kTimeScopeAllTime;
    // Asks for one entry, starting at the first, over all time. Unlike a NativeLeaderboard load,
    // the result goes to a static method of the platform class, and an error still delivers
    // whatever scores came.
    query.rangeFrom = 1;
    query.rangeLength = 1;
    gk::LoadScores(query,
                   [](const std::vector<gk::Score>& scores, const gk::Leaderboard&, const gk::Error& error)
                   {
                       if (!error.empty())
                           TORVO_ERROR(Format("Failed to load scores %s\n", error.c_str()).c_str());
                       std::vector<GcScoreRecord> records = ToRecords(scores);
                       ak::DispatchMainAsync([records]
                                             { Delivery()->Scores("ScoreLoaderCallbackWrapper", records); });
                   });
}

void ResetForTests()
{
    ++g_DescriptionLoad; // what an earlier test's loads still bring is dropped
    CacheUserImage(nullptr);
    AchievementCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Back to absent, so the next ReportProgress loads the achievements again.
    c.entries.reset();
    c.defaultBanner = false;
}
} // namespace GameCenter

// The leaderboard's state lives as long as its record or a load in flight, whichever is longer; a
// released record's late results are dropped.
struct NativeLeaderboard::State
{
    std::mutex mutex;
    void* owner = nullptr; // null once released
    gk::Leaderboard query;
    bool playersPending = false; // the players are still being resolved
    bool loadWanted = false;     // a load was asked for while they were
    int loads = 0;               // loads in flight
};

namespace
{
void StartLoad(const std::shared_ptr<NativeLeaderboard::State>& state);
}

NativeLeaderboard::NativeLeaderboard(void* owner) : m_State(std::make_shared<State>())
{
    m_State->owner = owner;
}

NativeLeaderboard::NativeLeaderboard(void* owner, const std::vector<std::string>& playerIDs)
    : NativeLeaderboard(owner)
{
    // Set before the request goes out, so a callback that comes quickly cannot clear the flag
    // first and leave later loads waiting.
    m_State->playersPending = true;
    // A weak pointer: a leaderboard released while its players are being resolved is not kept
    // alive for them, and the callback then finds nothing to do.
    std::weak_ptr<State> weak = m_State;
    gk::LoadPlayers(
        playerIDs,
        [weak, playerIDs](const std::vector<std::string>& found, const gk::Error& error)
        {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            bool load;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (!error.empty())
                    TORVO_ERROR(
                        Format("Failed to init leaderboard with player ids %s\n", error.c_str()).c_str());
                // The identifier, scopes and range set meanwhile stay; the players arrive.
                state->query.playerIDs = error.empty() ? found : std::vector<std::string>();
                state->playersPending = false;
                // The wish is copied and cleared under the lock and the load starts after it,
                // because StartLoad locks the same mutex.
                load = state->loadWanted;
                state->loadWanted = false;
            }
            if (load)
                StartLoad(state);
        });
}

NativeLeaderboard::~NativeLeaderboard()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    // The state may live on in a load's callbacks; the null owner tells them there is nobody left
    // to deliver to.
    m_State->owner = nullptr;
}

// Stores the query and starts a load, or leaves a note when the players are not known yet. Several
// calls made while they are pending become one load with the last values given: loads of "a" and
// then "b" send only "b".
void NativeLeaderboard::Load(const std::string& identifier, int32_t timeScope, int32_t playerScope,
                             int64_t from, int64_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->query.identifier = identifier;
        m_State->query.timeScope = timeScope;
        m_State->query.playerScope = playerScope;
        m_State->query.rangeFrom = from;
        m_State->query.rangeLength = count;
        if (m_State->playersPending)
        {
            m_State->loadWanted = true;
            return;
        }
    }
    StartLoad(m_State);
}

// True from the request on, also while it still waits for the players. The count drops before the
// results are delivered, so inside LeaderboardCompleted this load no longer counts, though another
// one may.
bool NativeLeaderboard::Loading() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->loads > 0 || m_State->loadWanted;
}

namespace
{
void StartLoad(const std::shared_ptr<NativeLeaderboard::State>& state)
{
    gk::Leaderboard query;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Each load takes its own copy of the query, so a later Load call changes the stored one
        // without touching requests under way. Loads that overlap are all delivered, in the order
        // their results reach the main thread.
        query = state->query;
        ++state->loads;
    }
    gk::LoadScores(
        query,
        [state](const std::vector<gk::Score>& scores, const gk::Leaderboard& loaded, const gk::Error& error)
        {
            if (!error.empty())
                TORVO_ERROR(Format("Failed to load scores %s\n", error.c_str()).c_str());
            std::vector<GcScoreRecord> records = ToRecords(scores);
            std::optional<GcScoreRecord> local;
            if (loaded.localPlayerScore)
                local = ToRecord(*loaded.localPlayerScore);
            const uint32_t maxRange = loaded.maxRange;
            const std::string title = loaded.title;
            const bool ok = error.empty();
            ak::DispatchMainAsync(
                [state, records, local, maxRange, title, ok]
                {
                    void* owner;
                    {
                        std::lock_guard<std::mutex> lock(state->mutex);
                        // Counted down before the owner is looked at, so a load of a released
                        // leaderboard is settled as well.
                        --state->loads;
                        owner = state->owner;
                    }
                    if (owner == nullptr)
                        return;
                    // A failed load sets nothing, and the script leaderboard keeps its earlier
                    // values; the completion below still comes, with false. The local score's
                    // address points into this task's copy and holds only during the call.
                    if (ok)
                        Delivery()->LeaderboardLoaded(owner, records, local ? &*local : nullptr, maxRange,
                                                      title);
                    // The end reaches this load's owner in its frame, unless it was released meanwhile.
                    GameCenterCallbackQueue::PushAction(
                        [state, ok]
                        {
                            void* current;
                            {
                                std::lock_guard<std::mutex> lock(state->mutex);
                                // Asked again, because the leaderboard can be released between the
                                // delivery of the results and the frame in which this entry runs.
                                current = state->owner;
                            }
                            if (current != nullptr)
                                Delivery()->LeaderboardCompleted(current, ok);
                        });
                });
        });
}
} // namespace

namespace
{
// The single wrapper of each kind of game centre screen: the screen's delegate while it is shown.
class GameCenterViewWrapper : public gk::GameCenterControllerDelegate
{
public:
    explicit GameCenterViewWrapper(std::shared_ptr<GameCenterViewWrapper>* slot) : m_Slot(slot) {}
    // Undoes what ShowGameCenterView did: dismisses the screen, gives the player its focus back
    // and empties the slot, so that the next show makes a new wrapper. Focus returns even when
    // there is no application controller or root to dismiss from.
    void GameCenterViewControllerDidFinish(gk::GameCenterViewController&) override
    {
        if (TorvoAppController* app = GetAppController())
            if (ak::ViewController* root = app->rootController())
                root->DismissPresentedViewController();
        PlayerSetFocusIOS(true);
        // The slot may hold the last reference to this object. Moving it into a local keeps the
        // object alive for the reset below, which touches a member; without it the wrapper could
        // be destroyed in the middle of its own method.
        std::shared_ptr<GameCenterViewWrapper> keep = std::move(*m_Slot); // released after this call
        m_Controller.reset();
    }
    std::shared_ptr<gk::GameCenterViewController> m_Controller;

private:
    // Points at one of the two static slots, which outlive any screen.
    std::shared_ptr<GameCenterViewWrapper>* m_Slot;
};

std::shared_ptr<GameCenterViewWrapper> g_AchievementView, g_LeaderboardView;

// Reuses the wrapper in the slot or makes one, then presents a new controller with the wrapper as
// its delegate. Delegate and view state are set before the screen is presented, so it opens on the
// right page and can report its end.
void ShowGameCenterView(std::shared_ptr<GameCenterViewWrapper>& slot, int viewState)
{
    if (!slot)
        slot = std::make_shared<GameCenterViewWrapper>(&slot);
    std::shared_ptr<gk::GameCenterViewController> controller = gk::GameCenterViewController::Create();
    TorvoAppController* app = GetAppController();
    ak::ViewController* root = app != nullptr ? app->rootController() : nullptr;
    // Without a controller or a root view controller nothing is shown and the player keeps its
    // focus; the way back, DidFinish, would never come to restore it.
    if (controller == nullptr || root == nullptr)
        return;
    slot->m_Controller = controller;
    controller->SetGameCenterDelegate(slot);
    controller->viewState = viewState;
    root->PresentViewController(controller);
    // Taken away only once the screen is presented, and given back in
    // GameCenterViewControllerDidFinish.
    PlayerSetFocusIOS(false);
}
} // namespace

namespace GameCenter
{
void ShowAchievementsUI()
{
    ShowGameCenterView(g_AchievementView, gk::kGameCenterViewStateAchievements);
}

void ShowLeaderboardUI()
{
    // The identifier and time scope a caller names are not applied: the screen opens as it chooses.
    ShowGameCenterView(g_LeaderboardView, gk::kGameCenterViewStateLeaderboards);
}
} // namespace GameCenter
