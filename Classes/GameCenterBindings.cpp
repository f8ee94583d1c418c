/*
 * Connects the script side's GameCenterPlatform and GcLeaderboard internal calls to the native
 * game centre layer. InstallGameCenterBindings queues the registration function once; when that
 * function runs, it binds each call id to a small lambda that converts script strings and arrays
 * to standard ones and forwards them. The platform calls keep no state here. A leaderboard instead
 * owns a native record through its nativeHandle, which a load replaces and Dispose frees.
 */
#include "Classes/GameCenterBindings.h"

#include <mutex>
#include <string>
#include <vector>

#include "Classes/GameCenter.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;
using TorvoEngine::SocialPlatforms::GameCenter::GcLeaderboard;

// A null script string becomes an empty one, so the native layer cannot tell the two apart.
std::string Utf8(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string();
}

// Passes the byte count along, so the length does not depend on a terminator.
rt::String* Text(const std::string& s)
{
    return rt::StringNewWithLength(s.data(), s.size());
}

// A null array gives an empty list. Null elements stay as empty strings, so count and positions
// are kept: {"a", null, "b"} becomes {"a", "", "b"}.
std::vector<std::string> Strings(rt::Array<rt::String*>* array)
{
    std::vector<std::string> out;
    const int32_t n = array != nullptr ? array->Length() : 0;
    for (int32_t i = 0; i < n; ++i)
        out.push_back(Utf8((*array)[i]));
    return out;
}

// The cast is unchecked, so pass only objects that come from GcLeaderboard's own calls. Null stays
// null.
GcLeaderboard* Board(rt::Object* self)
{
    return static_cast<GcLeaderboard*>(self);
}

// Frees the record the handle holds, so that a second load on one GcLeaderboard does not leak the first.
void ReleaseRecord(GcLeaderboard* board)
{
    auto* record = static_cast<NativeLeaderboard*>(board->nativeHandle);
    // Cleared before the delete, so the board never points at a freed record. With no record the
    // delete does nothing, which makes a first load or a repeated Dispose harmless.
    board->nativeHandle = nullptr;
    delete record;
}

void RegisterPlatform()
{
    icall::Register<Id::GameCenterPlatform_Internal_Authenticate>([] { GameCenter::Authenticate(); });
    icall::Register<Id::GameCenterPlatform_Internal_Authenticated>([]
                                                                   { return GameCenter::IsAuthenticated(); });
    icall::Register<Id::GameCenterPlatform_Internal_UserName>([] { return Text(GameCenter::UserName()); });
    icall::Register<Id::GameCenterPlatform_Internal_UserID>([] { return Text(GameCenter::UserID()); });
    icall::Register<Id::GameCenterPlatform_Internal_Underage>([] { return GameCenter::IsUnderage(); });
    icall::Register<Id::GameCenterPlatform_Internal_UserImage>([] { return GameCenter::UserImage(); });
    icall::Register<Id::GameCenterPlatform_Internal_LoadAchievements>([] { GameCenter::LoadAchievements(); });
    icall::Register<Id::GameCenterPlatform_Internal_LoadFriends>([] { GameCenter::LoadFriends(); });
    // The ids are copied into native strings first, so the layer below holds no reference to the
    // script array.
    icall::Register<Id::GameCenterPlatform_Internal_LoadUsers>([](rt::Array<rt::String*>* ids)
                                                               { GameCenter::LoadUsers(Strings(ids)); });
    icall::Register<Id::GameCenterPlatform_Internal_LoadAchievementDescriptions>(
        [] { GameCenter::LoadAchievementDescriptions(); });
    icall::Register<Id::GameCenterPlatform_Internal_ReportProgress>(
        [](rt::String* id, double progress) { GameCenter::ReportProgress(Utf8(id), progress); });
    icall::Register<Id::GameCenterPlatform_Internal_ReportScore>(
        [](int64_t score, rt::String* board) { GameCenter::ReportScore(score, Utf8(board)); });
    icall::Register<Id::GameCenterPlatform_Internal_LoadScores>([](rt::String* category)
                                                                { GameCenter::LoadScores(Utf8(category)); });
    icall::Register<Id::GameCenterPlatform_Internal_ShowAchievementsUI>(
        [] { GameCenter::ShowAchievementsUI(); });
    icall::Register<Id::GameCenterPlatform_Internal_ShowLeaderboardUI>([]
                                                                       { GameCenter::ShowLeaderboardUI(); });
    icall::Register<Id::GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>(
        [](rt::String*, int32_t) { GameCenter::ShowLeaderboardUI(); });
    icall::Register<Id::GameCenterPlatform_Internal_ResetAllAchievements>(
        [] { GameCenter::ResetAllAchievements(); });
    icall::Register<Id::GameCenterPlatform_Internal_ShowDefaultAchievementBanner>(
        [](bool value) { GameCenter::ShowDefaultAchievementBanner(value); });
}

void RegisterLeaderboard()
{
    icall::Register<Id::GcLeaderboard_Internal_LoadScores>(
        [](rt::Object* self, rt::String* category, int32_t from, int32_t count, int32_t playerScope,
           int32_t timeScope)
        {
            // A load needs a board to store its record in, hence the null check here, while
            // Loading and Dispose accept null.
            GcLeaderboard* board = Board(rt::NullCheck(self));
            ReleaseRecord(board);
            auto* record = new NativeLeaderboard(board);
            // Stored before Load starts, so a Loading query made during the load already finds
            // this record.
            board->nativeHandle = record;
            // The script passes playerScope before timeScope, but Load takes timeScope first. All
            // four are integers, so the compiler would not notice a swap.
            record->Load(Utf8(category), timeScope, playerScope, from, count);
        });
    icall::Register<Id::GcLeaderboard_Internal_LoadScoresWithUsers>(
        [](rt::Object* self, rt::String* category, int32_t timeScope, rt::Array<rt::String*>* userIDs)
        {
            GcLeaderboard* board = Board(rt::NullCheck(self));
            ReleaseRecord(board);
            auto* record = new NativeLeaderboard(board, Strings(userIDs));
            board->nativeHandle = record;
            // The script gives no player scope or range here: scope 0 is passed, and the range
            // starts at 1 with a count of 10.
            record->Load(Utf8(category), timeScope, 0, 1, 10);
        });
    icall::Register<Id::GcLeaderboard_Loading>(
        [](rt::Object* self)
        {
            const auto* record =
                self != nullptr ? static_cast<NativeLeaderboard*>(Board(self)->nativeHandle) : nullptr;
            // False for a null board, before the first load and after Dispose, since the handle is
            // null in those cases.
            return record != nullptr && record->Loading();
        });
    icall::Register<Id::GcLeaderboard_Dispose>(
        [](rt::Object* self)
        {
            if (self != nullptr)
                ReleaseRecord(Board(self));
        });
}
} // namespace

void RegisterGameCenterBindings()
{
    RegisterPlatform();
    RegisterLeaderboard();
}

void InstallGameCenterBindings()
{
    // Repeated or concurrent calls add the registration function to the list only once. It is
    // handed over here, not called.
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterGameCenterBindings); });
}
