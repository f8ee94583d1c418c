/*
 * Passes the game's achievement and leaderboard requests to an exchangeable backend and reports
 * progress once a condition on a stored threshold holds. The backend is an abstract managed
 * interface: registration fills a table of method slots, and each call dispatches through its
 * slot, so registration must come before the first call. SetBackend finds or creates the manager
 * and stores the backend that later calls go to. ReportProgressIfTracked reads a limit from the
 * data table and puts it to a condition made by AchievementCount or AchievementMeasure. Without a
 * backend calls raise, except progress reports, which are dropped with one warning.
 */
#include "game/ui/AchievementManager.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "game/core/GameConstants.h"
#include "game/level/KeyedDataTable.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TorvoEngine::SocialPlatforms::BoolCallback;

namespace
{
using Ops = AchievementBackend;

// The operations' names, in their order (the positions the manager forwards by).
constexpr const char* kOpNames[13] = {
    "get_IsAvailable",       "Authenticate",    "ShowAchievements", "ShowLeaderboards", "LoadAchievements",
    "LoadLeaderboardScores", "OnResetFinished", "ReportProgress",   "ReportScore",      "ResetAchievements",
    "ShowSignInPrompt",      "Shutdown",        "get_Achievements"};
} // namespace

bool AchievementBackend::get_IsAvailable()
{
    // The slot number ties this call to the entry with the same index in kOpNames and
    // RegisterClass. The signature given to Dispatch has to match the registered one as well; the
    // same holds for the methods below.
    return rt::Dispatch<bool()>(this, s_ops[0]);
}
void AchievementBackend::Authenticate()
{
    rt::Dispatch<void()>(this, s_ops[1]);
}
void AchievementBackend::ShowAchievements()
{
    rt::Dispatch<void()>(this, s_ops[2]);
}
void AchievementBackend::ShowLeaderboards()
{
    rt::Dispatch<void()>(this, s_ops[3]);
}
void AchievementBackend::LoadAchievements()
{
    rt::Dispatch<void()>(this, s_ops[4]);
}
void AchievementBackend::LoadLeaderboardScores()
{
    rt::Dispatch<void()>(this, s_ops[5]);
}
void AchievementBackend::OnResetFinished(bool success)
{
    rt::Dispatch<void(bool)>(this, s_ops[6], success);
}
void AchievementBackend::ReportProgress(rt::String* achievementId, double percent)
{
    rt::Dispatch<void(rt::String*, double)>(this, s_ops[7], achievementId, percent);
}
void AchievementBackend::ReportScore(rt::String* leaderboardId, int64_t score, BoolCallback* done)
{
    // Slot 8 is registered with this same triple of string, 64-bit score and callback. A change to
    // the parameters has to be made in both places.
    rt::Dispatch<void(rt::String*, int64_t, BoolCallback*)>(this, s_ops[8], leaderboardId, score, done);
}
void AchievementBackend::ResetAchievements()
{
    rt::Dispatch<void()>(this, s_ops[9]);
}
void AchievementBackend::ShowSignInPrompt()
{
    rt::Dispatch<void()>(this, s_ops[10]);
}
void AchievementBackend::Shutdown()
{
    rt::Dispatch<void()>(this, s_ops[11]);
}
rt::Object* AchievementBackend::get_Achievements()
{
    return rt::Dispatch<rt::Object*()>(this, s_ops[12]);
}

// Declares the operations as an interface without bodies and gives the builder the address of each
// slot that Dispatch later reads. Name, slot and signature go together by index: swapping two
// names alone would, for example, send ReportProgress to another operation's implementation.
void AchievementBackend::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<Ops>(image, game::kGameNamespace, "AchievementBackend",
                          rt::TypeAttr::Public | rt::TypeAttr::Interface)
        .abstractMethod<bool()>(kOpNames[0], &s_ops[0])
        .abstractMethod<void()>(kOpNames[1], &s_ops[1])
        .abstractMethod<void()>(kOpNames[2], &s_ops[2])
        .abstractMethod<void()>(kOpNames[3], &s_ops[3])
        .abstractMethod<void()>(kOpNames[4], &s_ops[4])
        .abstractMethod<void()>(kOpNames[5], &s_ops[5])
        .abstractMethod<void(bool)>(kOpNames[6], &s_ops[6])
        .abstractMethod<void(rt::String*, double)>(kOpNames[7], &s_ops[7])
        .abstractMethod<void(rt::String*, int64_t, BoolCallback*)>(kOpNames[8], &s_ops[8])
        .abstractMethod<void()>(kOpNames[9], &s_ops[9])
        .abstractMethod<void()>(kOpNames[10], &s_ops[10])
        .abstractMethod<void()>(kOpNames[11], &s_ops[11])
        .abstractMethod<rt::Object*()>(kOpNames[12], &s_ops[12]);
}

// Builds the object that carries the count for a condition. The delegate itself is handed only the
// limit, so the value to test against it has to travel in its target.
AchievementCount* AchievementCount::Make(int32_t count)
{
    auto* closure = rt::NewObject<AchievementCount>();
    closure->m_count = count;
    return closure;
}

// Each call makes a new delegate with this object as its target, ready to be passed to
// ReportProgressIfTracked.
AchievementCondition* AchievementCount::AtLeast()
{
    return rt::NewDelegate<AchievementCondition, &AchievementCount::IsAtLeast>(this);
}

AchievementCondition* AchievementCount::Above()
{
    return rt::NewDelegate<AchievementCondition, &AchievementCount::IsAbove>(this);
}

void AchievementCount::RegisterClass(rt::Image* image)
{
    // The delegate type is registered here for both condition classes. AchievementMeasure uses it
    // without registering it again, and the manager registers that class after this one.
    rt::RegisterDelegate<AchievementCondition>(image, game::kGameNamespace, "AchievementCondition");
    using C = AchievementCount;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "AchievementCount", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_count, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, IsAtLeast)
        .TORVO_RT_METHOD(C, IsAbove)
        .TORVO_RT_METHOD(C, AtLeast)
        .TORVO_RT_METHOD(C, Above);
}

// Counterpart of AchievementCount for fractional values. The limit its condition receives is still
// a whole number, and Above is the one comparison offered.
AchievementMeasure* AchievementMeasure::Make(float value)
{
    auto* closure = rt::NewObject<AchievementMeasure>();
    closure->m_value = value;
    return closure;
}

AchievementCondition* AchievementMeasure::Above()
{
    return rt::NewDelegate<AchievementCondition, &AchievementMeasure::IsAbove>(this);
}

void AchievementMeasure::RegisterClass(rt::Image* image)
{
    using C = AchievementMeasure;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "AchievementMeasure", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_value, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, IsAbove)
        .TORVO_RT_METHOD(C, Above);
}

void AchievementManager::Awake()
{
    SetAsPersistentInstance();
}

// Static, so the platform can install its backend before any manager exists. Passing null removes
// the backend: progress reports are then dropped and the other calls raise.
void AchievementManager::SetBackend(AchievementBackend* backend)
{
    AchievementManager* manager = get_Instance();
    // RtIsNull also covers an instance whose engine object has been destroyed; a new manager is
    // made in that case too.
    if (TE::Object::RtIsNull(manager))
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("AchievementManager"));
        manager = go->AddComponent<AchievementManager>();
        // Set explicitly, so the new manager is the remembered instance whatever its wake-up did.
        s_instance = manager;
    }
    manager->m_backend = backend;
}

// Common gate of the forwarding calls: it never returns null, so they can use the result directly.
// This includes get_IsAvailable, which raises without a backend and does not answer false.
AchievementBackend* AchievementManager::Backend()
{
    if (m_backend == nullptr)
        rt::RaiseNullReferenceException("The achievement manager has no backend installed.");
    return m_backend;
}

bool AchievementManager::get_IsAvailable()
{
    return Backend()->get_IsAvailable();
}
void AchievementManager::Authenticate()
{
    Backend()->Authenticate();
}
void AchievementManager::ShowAchievements()
{
    Backend()->ShowAchievements();
}
void AchievementManager::ShowLeaderboards()
{
    Backend()->ShowLeaderboards();
}
void AchievementManager::LoadAchievements()
{
    Backend()->LoadAchievements();
}
void AchievementManager::LoadLeaderboardScores()
{
    Backend()->LoadLeaderboardScores();
}
void AchievementManager::OnResetFinished(bool success)
{
    Backend()->OnResetFinished(success);
}

// Reads m_backend directly and not through Backend(), because a missing backend is tolerated here
// and must not raise into the game code that reports.
void AchievementManager::ReportProgress(rt::String* achievementId, double percent)
{
    if (m_backend == nullptr)
    {
        // A report made before the platform installed its backend has nowhere to go.
        if (!s_missingBackendLogged)
        {
            // The flag is static and SetBackend does not reset it, so the warning appears once for
            // all managers, even if a backend is installed and removed again later.
            s_missingBackendLogged = true;
            TE::Debug::LogWarning(rt::StringNew(
                ("The achievement manager has no backend: the report of " +
                 (achievementId != nullptr ? rt::StringToUtf8(achievementId) : std::string("(null)")) +
                 " and any later one without a backend are dropped.")
                    .c_str()));
        }
        // The report is not queued: a backend installed afterwards will not receive it.
        return;
    }
    m_backend->ReportProgress(achievementId, percent);
}

void AchievementManager::ReportScore(rt::String* leaderboardId, int64_t score, BoolCallback* done)
{
    // Unlike a progress report, a score without a backend raises. The callback is only passed
    // along and is not called here.
    Backend()->ReportScore(leaderboardId, score, done);
}
void AchievementManager::ResetAchievements()
{
    Backend()->ResetAchievements();
}
void AchievementManager::ShowSignInPrompt()
{
    Backend()->ShowSignInPrompt();
}
void AchievementManager::Shutdown()
{
    Backend()->Shutdown();
}
rt::Object* AchievementManager::get_Achievements()
{
    return Backend()->get_Achievements();
}

// Returns true when the condition held and the report was handed to ReportProgress, which may
// still drop it for lack of a backend. A missing table, an undefined key and a failed condition
// all give false. The percentage plays no part in the decision. The condition must not be null
// once the key is defined.
bool AchievementManager::ReportProgressIfTracked(rt::String* achievementId, AchievementCondition* condition,
                                                 double percent)
{
    KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
    if (TE::Object::RtIsNull(table))
        return false;
    int32_t limit = 0;
    try
    {
        limit = table->GetThreshold(achievementId);
    }
    catch (const rt::ManagedException& e)
    {
        // Only an undefined key is an answer; any other failure goes on to the caller.
        if (!e.Is(rt::ClassOf<rt::KeyNotFoundException>()))
            throw;
        return false;
    }
    // The condition is asked only after a limit was found, so the initial 0 is never tested as if
    // it were a real threshold.
    if (!condition->Invoke(limit))
        return false;
    // Goes through the tolerant method, so an achievement reached before the backend is installed
    // costs a warning and not an exception.
    ReportProgress(achievementId, percent);
    return true;
}

// Registers the backend interface and the condition classes first, because the manager's field and
// method signatures refer to them.
void AchievementManager::RegisterClass(rt::Image* image)
{
    AchievementBackend::RegisterClass(image);
    AchievementCount::RegisterClass(image);
    AchievementMeasure::RegisterClass(image);
    using A = AchievementManager;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // Called for its effect, with the result unused: the singleton base class is looked up before
    // the builder names it as the parent.
    rt::ClassOf<Singleton<A>>();
    rt::ClassBuilder<A, Singleton<A>>(image, game::kGameNamespace, "AchievementManager", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_backend, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(A, s_missingBackendLogged, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Awake)
        .TORVO_RT_METHOD(A, SetBackend, S)
        .TORVO_RT_METHOD(A, get_Backend)
        .TORVO_RT_METHOD(A, get_IsAvailable)
        .TORVO_RT_METHOD(A, Authenticate)
        .TORVO_RT_METHOD(A, ShowAchievements)
        .TORVO_RT_METHOD(A, ShowLeaderboards)
        .TORVO_RT_METHOD(A, LoadAchievements)
        .TORVO_RT_METHOD(A, LoadLeaderboardScores)
        .TORVO_RT_METHOD(A, OnResetFinished)
        .TORVO_RT_METHOD(A, ReportProgress)
        .TORVO_RT_METHOD(A, ReportScore)
        .TORVO_RT_METHOD(A, ResetAchievements)
        .TORVO_RT_METHOD(A, ShowSignInPrompt)
        .TORVO_RT_METHOD(A, Shutdown)
        .TORVO_RT_METHOD(A, get_Achievements)
        .TORVO_RT_METHOD(A, ReportProgressIfTracked);
}
