// Script code using the social facade and TorvoEngine.SocialPlatforms.GameCenter over the shell's bodies and
// the local game centre service (platform/gamekit), with the runtime started by the player's start-up. A
// frame here is what the player loop does for the game centre: a run-loop turn (data results) and one
// entry of the callback queue at its end.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "Classes/GameCenter.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/textures/Texture2D.h"
#include "platform/appkit/Foundation.h"
#include "platform/gamekit/GameKit.h"
#include "platform/runtime/Runtime.h"

namespace gamecenter_script_tests
{
namespace icall = TorvoEngine::icall;
using namespace TorvoEngine::SocialPlatforms;
using namespace TorvoEngine::SocialPlatforms::GameCenter;
using TorvoEngine::SocialFacade;

std::string Text(rt::String* s)
{
    return s == nullptr ? std::string("<null>") : rt::StringToUtf8(s);
}

// What the script callbacks heard, in order.
std::vector<std::string> g_Heard;
bool g_CalledDuringAuthenticate = false;

void OnAuthenticated(bool ok)
{
    g_Heard.push_back(std::string("authenticated ") + (ok ? "1" : "0"));
}
void OnFirstBoard(bool ok)
{
    g_Heard.push_back(std::string("first ") + (ok ? "1" : "0"));
}
void OnSecondBoard(bool ok)
{
    g_Heard.push_back(std::string("second ") + (ok ? "1" : "0"));
}
void OnReported(bool ok)
{
    g_Heard.push_back(std::string("reported ") + (ok ? "1" : "0"));
}
rt::Array<SocialScore*>* g_Scores = nullptr;
void OnScores(rt::Array<SocialScore*>* scores)
{
    g_Scores = scores;
    g_Heard.push_back("scores " + std::to_string(scores != nullptr ? scores->Length() : -1));
}
rt::Array<SocialUserProfile*>* g_Users = nullptr;
void OnUsers(rt::Array<SocialUserProfile*>* users)
{
    g_Users = users;
    g_Heard.push_back("users " + std::to_string(users != nullptr ? users->Length() : -1));
}
void OnFriends(bool ok)
{
    g_Heard.push_back(std::string("friends ") + (ok ? "1" : "0"));
}
rt::Array<SocialAchievementDescription*>* g_Descriptions = nullptr;
void OnDescriptions(rt::Array<SocialAchievementDescription*>* descriptions)
{
    g_Descriptions = descriptions;
    g_Heard.push_back("descriptions " +
                      std::to_string(descriptions != nullptr ? descriptions->Length() : -1));
}
rt::Array<SocialAchievement*>* g_Achievements = nullptr;
void OnAchievements(rt::Array<SocialAchievement*>* achievements)
{
    g_Achievements = achievements;
    g_Heard.push_back("achievements " +
                      std::to_string(achievements != nullptr ? achievements->Length() : -1));
}

// Holds the service's worker just before the next completion of an operation (and so every completion
// after it) until released, at the latest when it goes out of scope: a frame then runs while those
// completions are still outstanding, whatever the worker's speed.
class HeldCompletions
{
public:
    explicit HeldCompletions(const char* operation)
    {
        std::shared_future<void> open = m_Gate.get_future().share();
        gk::BeforeNext(operation, [open] { open.wait(); });
    }
    ~HeldCompletions() { Release(); }
    void Release()
    {
        if (!m_Released)
            m_Gate.set_value();
        m_Released = true;
    }

private:
    std::promise<void> m_Gate;
    bool m_Released = false;
};

class GameCenterScript : public testing::Test
{
protected:
    void SetUp() override
    {
        gk::ResetForTests();
        gk::SetInstalled(true);
        ::GameCenter::ResetForTests();
        GameCenterCallbackQueue::ClearForTests();
        ResetGameCenterPlatformForTests();
        g_Heard.clear();
        g_Scores = nullptr;
        g_Achievements = nullptr;
        g_Users = nullptr;
        g_Descriptions = nullptr;
    }
    void TearDown() override
    {
        Frames(3);
        ResetGameCenterPlatformForTests();
        gk::SetInstalled(false);
    }
    static void SignIn(const char* id = "G:1")
    {
        gk::SetLocalPlayerForTests(gk::LocalPlayerInfo{true, "Rusty", id, false});
    }
    // Asks to authenticate a signed-out player, who signs in as "G:5" with a 4 x 3 photo of
    // (200, 100, 50) while the service asks; the callback comes in a later frame.
    static SocialLocalUser* AuthenticateSigningInWithAPhoto();
    // Frames of the player loop's game centre work; answers how many queued callbacks ran.
    static int Frames(int n)
    {
        int ran = 0;
        for (int i = 0; i < n; ++i)
        {
            gk::WaitForCompletions();
            ak::RunLoop::Main().RunOnce();
            ran += GameCenterCallbackQueue::RunOne() ? 1 : 0;
        }
        return ran;
    }
    static SocialLeaderboard* Board(const char* id)
    {
        SocialLeaderboard* board = SocialFacade::CreateLeaderboard();
        board->id = rt::StringNew(id);
        return board;
    }
    static void ReportScores(const char* board, std::initializer_list<std::pair<const char*, int64_t>> scores)
    {
        for (const auto& [player, value] : scores)
        {
            SignIn(player);
            ::GameCenter::ReportScore(value, board);
        }
        gk::WaitForCompletions();
        GameCenterCallbackQueue::ClearForTests(); // the reports' own signals
    }
};

TEST(GameCenterScriptStartup, ThePlayersStartUpRegistersEveryGameCentreBody)
{
    const std::string prefix = "TorvoEngine.SocialPlatforms.GameCenter.";
    for (const char* name : icall::ListUnregistered())
        EXPECT_NE(std::string(name).rfind(prefix, 0), 0u) << name;
}

TEST_F(GameCenterScript, AuthenticateWhileSignedInAnswersBeforeItReturnsAndFillsTheLocalUser)
{
    SignIn("G:7");
    SocialLocalUser* user = SocialFacade::get_localUser();
    // Signed in already: the first read fills the user from the service.
    EXPECT_TRUE(user->authenticated);
    EXPECT_EQ(Text(user->userName), "Rusty");
    EXPECT_EQ(Text(user->userId), "G:7");
    EXPECT_NE(user->image, nullptr);
    user->Authenticate(rt::NewDelegate<BoolCallback, &OnAuthenticated>());
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"authenticated 1"}));
    EXPECT_EQ(GameCenterPlatform::authenticateCallback, nullptr); // cleared after its call
    EXPECT_EQ(Frames(2), 0);
    EXPECT_EQ(g_Heard.size(), 1u);
}

TEST_F(GameCenterScript, WithoutTheServiceOrSignInTheCallsAnswerAtOnceWithFalseOrNothing)
{
    gk::SetInstalled(false);
    SocialLocalUser* user = SocialFacade::get_localUser();
    EXPECT_FALSE(user->authenticated);
    EXPECT_EQ(Text(GameCenterPlatform::Internal_UserName()), "");
    user->Authenticate(rt::NewDelegate<BoolCallback, &OnAuthenticated>());
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"authenticated 0"}));
    EXPECT_FALSE(user->authenticated);

    gk::SetInstalled(true);
    SocialFacade::ReportScore(5, rt::StringNew("best"), rt::NewDelegate<BoolCallback, &OnReported>());
    SocialFacade::LoadAchievements(rt::NewDelegate<AchievementsCallback, &OnAchievements>());
    Board("best")->LoadScores(rt::NewDelegate<BoolCallback, &OnFirstBoard>());
    EXPECT_EQ(g_Heard,
              (std::vector<std::string>{"authenticated 0", "reported 0", "achievements 0", "first 0"}));
    EXPECT_TRUE(gk::ScoresForTests("best").empty());
    // An absent callback of a refused call raises.
    EXPECT_EQ(apitest::Raised([] { SocialFacade::ReportScore(5, rt::StringNew("best"), nullptr); }),
              "NullReferenceException: Object reference not set to an instance of an object");
}

TEST_F(GameCenterScript, ALeaderboardLoadsOverFramesAndItsCallbackRunsOnceOnTheMainThread)
{
    ReportScores("best", {{"G:1", 30}, {"G:2", 50}, {"G:3", 40}});
    gk::SetLeaderboardTitleForTests("best", "Best distance");
    SignIn("G:3");
    SocialLeaderboard* board = Board("best");
    board->range = ScoreRange{1, 2};
    gk::DelayNext("loadScores", 20);
    board->LoadScores(rt::NewDelegate<BoolCallback, &OnFirstBoard>());
    EXPECT_TRUE(board->get_loading());
    EXPECT_TRUE(g_Heard.empty());
    EXPECT_EQ(GameCenterPlatform::nativeBoards->get_Count(), 1);
    // The worker ends the load; the records arrive on the next turn, the callback at that frame's end.
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first 1"}));
    ASSERT_NE(board->scores, nullptr);
    ASSERT_EQ(board->scores->Length(), 2);
    EXPECT_EQ(Text((*board->scores)[0]->userId), "G:2");
    EXPECT_EQ((*board->scores)[0]->value, 50);
    EXPECT_EQ((*board->scores)[1]->rank, 2);
    EXPECT_EQ(Text(board->localUserScore->userId), "G:3");
    EXPECT_EQ(board->localUserScore->value, 40);
    EXPECT_EQ(Text(board->title), "Best distance");
    EXPECT_EQ(board->maxRange, 3u);
    // The finished load leaves the platform's list and is no longer loading.
    EXPECT_EQ(GameCenterPlatform::nativeBoards->get_Count(), 0);
    EXPECT_FALSE(board->get_loading());
    EXPECT_EQ(Frames(3), 0);
    EXPECT_EQ(g_Heard.size(), 1u);
}

TEST_F(GameCenterScript, TwoLeaderboardsLoadedInTurnEachReachTheirOwnCallback)
{
    ReportScores("best", {{"G:1", 30}});
    ReportScores("fast", {{"G:1", 7}, {"G:2", 9}});
    SocialLeaderboard* first = Board("best");
    SocialLeaderboard* second = Board("fast");
    gk::DelayNext("loadScores", 10);
    first->LoadScores(rt::NewDelegate<BoolCallback, &OnFirstBoard>());
    second->LoadScores(rt::NewDelegate<BoolCallback, &OnSecondBoard>());
    EXPECT_EQ(GameCenterPlatform::nativeBoards->get_Count(), 2);
    // Each board's loading flag is its own entry's.
    EXPECT_TRUE(first->get_loading());
    EXPECT_TRUE(second->get_loading());
    // One callback per frame, in the order the loads ended.
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first 1"}));
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first 1", "second 1"}));
    EXPECT_EQ(first->scores->Length(), 1);
    EXPECT_EQ(second->scores->Length(), 2);
    EXPECT_EQ(GameCenterPlatform::nativeBoards->get_Count(), 0);
}

TEST_F(GameCenterScript, AFailedLoadAnswersFalseWithoutTouchingTheLeaderboard)
{
    SignIn();
    SocialLeaderboard* board = Board("best");
    rt::Array<SocialScore*>* before = board->scores;
    gk::FailNext("loadScores", "offline");
    board->LoadScores(rt::NewDelegate<BoolCallback, &OnFirstBoard>());
    Frames(2);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first 0"}));
    EXPECT_EQ(board->scores, before);
    EXPECT_EQ(GameCenterPlatform::nativeBoards->get_Count(), 0);
}

TEST_F(GameCenterScript, AFilteredLeaderboardLoadsOnlyItsPlayersWhateverItsRangeSays)
{
    ReportScores("best", {{"G:1", 30}, {"G:2", 50}, {"G:3", 40}});
    SocialLeaderboard* board = Board("best");
    board->range = ScoreRange{2, 1};
    board->userScope = 1;
    auto* ids = rt::NewArray<rt::String*>(2);
    (*ids)[0] = rt::StringNew("G:1");
    (*ids)[1] = rt::StringNew("G:3");
    board->SetUserFilter(ids);
    board->LoadScores(rt::NewDelegate<BoolCallback, &OnFirstBoard>());
    Frames(3);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first 1"}));
    ASSERT_EQ(board->scores->Length(), 2);
    EXPECT_EQ(Text((*board->scores)[0]->userId), "G:3");
    EXPECT_EQ(Text((*board->scores)[1]->userId), "G:1");
}

TEST_F(GameCenterScript, ScoresOfABoardKeepTheirFullValueAndTheAchievementsTheirState)
{
    // A low word with its top bit set stays positive; 2^32 + 5 arrives whole.
    ReportScores("big", {{"G:1", 3000000000LL}, {"G:2", (1LL << 32) + 5}});
    SignIn();
    SocialFacade::get_Active()->LoadScores(rt::StringNew("big"),
                                           rt::NewDelegate<ScoresCallback, &OnScores>());
    Frames(2);
    ASSERT_NE(g_Scores, nullptr);
    // The board load by identifier asks for the first place only.
    ASSERT_EQ(g_Scores->Length(), 1);
    EXPECT_EQ((*g_Scores)[0]->value, (1LL << 32) + 5);
    EXPECT_EQ(Text((*g_Scores)[0]->leaderboardId), "big");

    GcScoreData record{};
    record.m_ValueLow = static_cast<int32_t>(3000000000u);
    record.m_ValueHigh = 0;
    record.m_Date = 86400;
    EXPECT_EQ(record.ToScore()->value, 3000000000LL);
    EXPECT_EQ(record.ToScore()->date.get_Ticks(), rt::DateTime::Create(1970, 1, 2).get_Ticks());

    gk::Achievement wheels;
    wheels.identifier = "wheels";
    wheels.percentComplete = 100;
    wheels.lastReportedDate = 60;
    gk::ReportAchievement(wheels, [](const gk::Error&) {});
    gk::WaitForCompletions();
    SocialFacade::LoadAchievements(rt::NewDelegate<AchievementsCallback, &OnAchievements>());
    Frames(2);
    ASSERT_NE(g_Achievements, nullptr);
    ASSERT_EQ(g_Achievements->Length(), 1);
    SocialAchievement* a = (*g_Achievements)[0];
    EXPECT_EQ(Text(a->id), "wheels");
    EXPECT_TRUE(a->completed);
    EXPECT_FALSE(a->hidden);
    EXPECT_EQ(a->percentCompleted, 100.0);
    // The service stamps the report; the script reads those seconds after 1970.
    const int64_t stamped = gk::AchievementsForTests()[0].lastReportedDate;
    EXPECT_EQ(a->lastReportedDate.get_Ticks(),
              rt::DateTime::Create(1970, 1, 1).get_Ticks() + stamped * 10000000LL);
}

TEST_F(GameCenterScript, ASecondLoadOnOneRequestReleasesTheFirstRecordAndDisposeTwiceIsHarmless)
{
    SignIn();
    auto* request = rt::NewObject<GcLeaderboard>(Board("best"));
    request->Internal_LoadScores(rt::StringNew("best"), 1, 10, 0, 2);
    void* first = request->nativeHandle;
    ASSERT_NE(first, nullptr);
    request->Internal_LoadScoresWithUsers(rt::StringNew("best"), 2, rt::NewArray<rt::String*>(0));
    EXPECT_NE(request->nativeHandle, nullptr);
    request->Dispose();
    EXPECT_EQ(request->nativeHandle, nullptr);
    EXPECT_FALSE(request->Loading());
    request->Dispose();
    // Late results of the released records reach nobody (the leak checker sees the first record freed).
    EXPECT_EQ(Frames(3), 0);
}

TEST_F(GameCenterScript, NativeCallsWithBadIndexesLogAndChangeNothing)
{
    SignIn(); // the user image is cached while signed in
    GameCenterPlatform::ClearAchievementDescriptions(3);
    auto* texture = GameCenterPlatform::Internal_UserImage();
    GameCenterPlatform::SetAchievementDescriptionImage(texture, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*GameCenterPlatform::descriptionCache)[i], nullptr);
    GameCenterPlatform::ClearUsers(2);
    GcUserProfileData profile{rt::StringNew("Ann"), rt::StringNew("G:9"), 1, nullptr};
    GameCenterPlatform::SetUser(profile, 2);
    GameCenterPlatform::SetUser(profile, 1);
    EXPECT_EQ((*GameCenterPlatform::userCache)[0], nullptr);
    ASSERT_NE((*GameCenterPlatform::userCache)[1], nullptr);
    EXPECT_TRUE((*GameCenterPlatform::userCache)[1]->isFriend);
    EXPECT_EQ((*GameCenterPlatform::userCache)[1]->presence, 3);
    GameCenterPlatform::SetUserImage(texture, 1);
    EXPECT_EQ((*GameCenterPlatform::userCache)[1]->image, texture);
    GameCenterPlatform::SetUserImage(texture, 7); // logged, nothing set
    // The user image is made once and kept.
    EXPECT_EQ(GameCenterPlatform::Internal_UserImage(), texture);
}
TEST_F(GameCenterScript, FriendsUsersAndDescriptionsArriveAsTheirCachesThenTheirCallbacks)
{
    gk::SetPlayersForTests({{"G:2", "Ann", true}, {"G:3", "Bo", false}, {"G:4", "Cy", true}});
    gk::SetAchievementDescriptionsForTests({{"wheels", "Wheels", "All four", "Find the wheels", false, 10},
                                            {"secret", "Secret", "Found it", "???", true, 50}});
    // Not signed in: the friends load answers 0 at once.
    SocialLocalUser* user = SocialFacade::get_localUser();
    user->LoadFriends(rt::NewDelegate<BoolCallback, &OnFriends>());
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"friends 0"}));
    g_Heard.clear();

    SignIn();
    HeldCompletions photos("loadPhoto");
    user->LoadFriends(rt::NewDelegate<BoolCallback, &OnFriends>());
    // The list arrives on the next turn, the photos on a later one, the signal at that frame's end.
    EXPECT_EQ(Frames(1), 0);
    photos.Release();
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"friends 1"}));
    ASSERT_EQ(user->friends->Length(), 2);
    EXPECT_EQ(Text((*user->friends)[0]->userName), "Ann");
    EXPECT_EQ(Text((*user->friends)[1]->userId), "G:4");
    EXPECT_TRUE((*user->friends)[1]->isFriend);
    EXPECT_NE((*user->friends)[0]->image, nullptr); // nobody has a photo: the placeholder stays

    auto* ids = rt::NewArray<rt::String*>(3);
    (*ids)[0] = rt::StringNew("G:3");
    (*ids)[1] = rt::StringNew("G:9"); // unknown: left out
    (*ids)[2] = rt::StringNew("G:2");
    SocialFacade::get_Active()->LoadUsers(ids, rt::NewDelegate<UserProfilesCallback, &OnUsers>());
    Frames(2);
    ASSERT_NE(g_Users, nullptr);
    ASSERT_EQ(g_Users->Length(), 2);
    EXPECT_EQ(Text((*g_Users)[0]->userName), "Bo");
    EXPECT_FALSE((*g_Users)[0]->isFriend);
    EXPECT_EQ(Text((*g_Users)[1]->userName), "Ann");

    SocialFacade::LoadAchievementDescriptions(
        rt::NewDelegate<AchievementDescriptionsCallback, &OnDescriptions>());
    // The list arrives on the next turn, the images (here none: each load fails) on the one after.
    Frames(2);
    ASSERT_NE(g_Descriptions, nullptr);
    ASSERT_EQ(g_Descriptions->Length(), 2);
    SocialAchievementDescription* secret = (*g_Descriptions)[1];
    EXPECT_EQ(Text(secret->id), "secret");
    EXPECT_EQ(Text(secret->title), "Secret");
    EXPECT_EQ(Text(secret->unachievedDescription), "???");
    EXPECT_TRUE(secret->hidden);
    EXPECT_EQ(secret->points, 50);
    EXPECT_EQ(secret->image, nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"friends 1", "users 2", "descriptions 2"}));

    // An empty description list still reaches the callback (after a log line).
    gk::SetAchievementDescriptionsForTests({});
    SocialFacade::LoadAchievementDescriptions(
        rt::NewDelegate<AchievementDescriptionsCallback, &OnDescriptions>());
    Frames(1);
    EXPECT_EQ(g_Heard.back(), "descriptions 0");
}

// The live 2D textures that have a script object.
int ScriptTextures()
{
    dynamic_array<int32_t, alignof(int32_t)> ids;
    ::Object::FindObjectIdsOfType(::Texture2D::kClassID, ids, false);
    int count = 0;
    for (int32_t id : ids)
        if (::Object* texture = ::Object::IDToPointer(id);
            texture != nullptr && texture->GetCachedScriptObject() != nullptr)
            ++count;
    return count;
}

// A photo of one colour; its top-left pixel another, to show the rows' order.
gk::Photo SolidPhoto(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    gk::Photo photo{width, height, {}};
    for (int32_t i = 0; i < width * height; ++i)
        photo.rgba.insert(photo.rgba.end(), {r, g, b, 255});
    photo.rgba[0] = 1; // top-left red
    return photo;
}

// The image's size, its colour at the middle and its bottom-left and top-left red, in bytes.
std::string Pixels(TorvoEngine::Texture2D* image)
{
    if (image == nullptr)
        return "null";
    const int32_t w = image->get_width(), h = image->get_height();
    rt::Array<TorvoEngine::Color>* colors = image->GetPixels();
    auto byte = [](float v) { return std::to_string(static_cast<int>(v * 255.0f + 0.5f)); };
    const TorvoEngine::Color middle = (*colors)[(h / 2) * w + w / 2];
    return std::to_string(w) + "x" + std::to_string(h) + " " + byte(middle.r) + "," + byte(middle.g) + "," +
           byte(middle.b) + "," + byte(middle.a) + " bottom-left r " + byte((*colors)[0].r) + " top-left r " +
           byte((*colors)[(h - 1) * w].r);
}

SocialLocalUser* GameCenterScript::AuthenticateSigningInWithAPhoto()
{
    gk::SetLocalPlayerForTests(gk::LocalPlayerInfo{false, "", "", false});
    gk::SetPhotoForTests("G:5", SolidPhoto(4, 3, 200, 100, 50));
    gk::BeforeNext("authenticate", [] { SignIn("G:5"); });
    SocialLocalUser* user = SocialFacade::get_localUser();
    user->Authenticate(rt::NewDelegate<BoolCallback, &OnAuthenticated>());
    return user;
}

TEST_F(GameCenterScript, ASignedInPlayersPhotoBecomesTheUserImageBeforeTheAuthenticateCallback)
{
    SocialLocalUser* user = AuthenticateSigningInWithAPhoto();
    EXPECT_TRUE(g_Heard.empty());
    Frames(3);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"authenticated 1"}));
    EXPECT_EQ(Pixels(user->image), "4x3 200,100,50,255 bottom-left r 200 top-left r 1");
    // The image is cached: each read gives the same one.
    EXPECT_EQ(GameCenterPlatform::Internal_UserImage(), user->image);
}

TEST_F(GameCenterScript, AFailedOrMalformedLocalPhotoGivesABlankUserImage)
{
    for (const bool malformed : {false, true})
    {
        ::GameCenter::ResetForTests();
        ResetGameCenterPlatformForTests();
        g_Heard.clear();
        gk::SetLocalPlayerForTests(gk::LocalPlayerInfo{false, "", "", false});
        if (malformed)
            gk::SetPhotoForTests("G:6", gk::Photo{4, 4, std::vector<uint8_t>(7, 9)});
        gk::BeforeNext("authenticate", [] { SignIn("G:6"); });
        SocialLocalUser* user = SocialFacade::get_localUser();
        user->Authenticate(rt::NewDelegate<BoolCallback, &OnAuthenticated>());
        Frames(3);
        EXPECT_EQ(g_Heard, (std::vector<std::string>{"authenticated 1"})) << malformed;
        ASSERT_NE(user->image, nullptr) << malformed;
        EXPECT_EQ(user->image->get_width(), 76) << malformed;
        EXPECT_EQ(user->image->get_height(), 76) << malformed;
        EXPECT_EQ(GameCenterPlatform::Internal_UserImage(), user->image) << malformed;
    }
}

TEST_F(GameCenterScript, EachFriendsPhotoArrivesAtItsIndexAndTheBatchEndsOnceWithTheLast)
{
    // Bo (G:3) has no photo: his load fails.
    gk::SetPlayersForTests({{"G:2", "Ann", true}, {"G:3", "Bo", true}, {"G:4", "Cy", true}});
    gk::SetPhotoForTests("G:2", SolidPhoto(2, 2, 10, 20, 30));
    gk::SetPhotoForTests("G:4", SolidPhoto(3, 5, 90, 80, 70));
    SignIn();
    SocialLocalUser* user = SocialFacade::get_localUser();
    HeldCompletions photos("loadPhoto");
    user->LoadFriends(rt::NewDelegate<BoolCallback, &OnFriends>());
    EXPECT_EQ(Frames(1), 0); // the list; its photos are still loading
    ASSERT_NE(GameCenterPlatform::friendCache, nullptr);
    ASSERT_EQ(GameCenterPlatform::friendCache->Length(), 3);
    TorvoEngine::Texture2D* placeholder = (*GameCenterPlatform::friendCache)[1]->image;
    EXPECT_EQ(Pixels(placeholder).substr(0, 5), "76x76");
    photos.Release();
    EXPECT_EQ(Frames(1), 1); // the photos, then the one signal
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"friends 1"}));
    ASSERT_NE(user->friends, nullptr);
    EXPECT_EQ(Pixels((*user->friends)[0]->image), "2x2 10,20,30,255 bottom-left r 10 top-left r 1");
    EXPECT_EQ((*user->friends)[1]->image, placeholder); // a failed photo keeps the placeholder
    EXPECT_EQ(Pixels((*user->friends)[2]->image), "3x5 90,80,70,255 bottom-left r 90 top-left r 1");
    EXPECT_EQ(Frames(3), 0); // nothing more

    // Two batches of users at once: each ends once, when its own photos are in.
    auto ids = [](std::vector<const char*> list)
    {
        auto* a = rt::NewArray<rt::String*>(static_cast<int32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            (*a)[static_cast<int32_t>(i)] = rt::StringNew(list[i]);
        return a;
    };
    SocialFacade::get_Active()->LoadUsers(ids({"G:4", "G:2"}),
                                          rt::NewDelegate<UserProfilesCallback, &OnUsers>());
    SocialFacade::get_Active()->LoadUsers(ids({"G:3"}), rt::NewDelegate<UserProfilesCallback, &OnUsers>());
    EXPECT_EQ(Frames(4), 2);
    ASSERT_EQ(g_Heard.size(), 3u);
    EXPECT_EQ(g_Heard[1].rfind("users ", 0), 0u);
    EXPECT_EQ(g_Heard[2].rfind("users ", 0), 0u);
}

std::vector<gk::AchievementDescription> ThreeDescriptions()
{
    return {{"wheels", "Wheels", "All four", "Find the wheels", false, 10},
            {"wings", "Wings", "Airborne", "Fly", false, 20},
            {"engine", "Engine", "Running", "Start it", true, 30}};
}

// The pixels each description's image is given: index i's own size and colour.
gk::Photo DescriptionImage(int i)
{
    return SolidPhoto(2 + i, 4 - i, static_cast<uint8_t>(10 + 40 * i), 20, 30);
}

std::string ExpectedPixels(int i)
{
    return std::to_string(2 + i) + "x" + std::to_string(4 - i) + " " + std::to_string(10 + 40 * i) +
           ",20,30,255 bottom-left r " + std::to_string(10 + 40 * i) + " top-left r 1";
}

TEST_F(GameCenterScript, EachDescriptionsImageReachesItsIndexAndTheCallbackComesOnceAfterTheLast)
{
    enum Failure
    {
        kServiceFails,
        kNoImage,
        kMalformed
    };
    const struct
    {
        Failure how;
        int failing;
    } cases[] = {{kServiceFails, 0}, {kNoImage, 1}, {kMalformed, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "failure " << c.how << " at " << c.failing);
        gk::ResetForTests();
        gk::SetInstalled(true);
        SignIn();
        g_Heard.clear();
        g_Descriptions = nullptr;
        gk::SetAchievementDescriptionsForTests(ThreeDescriptions());
        for (int i = 0; i < 3; ++i)
        {
            const std::string id = ThreeDescriptions()[i].identifier;
            if (i != c.failing)
                gk::SetAchievementImageForTests(id, DescriptionImage(i));
            else if (c.how == kMalformed)
                gk::SetAchievementImageForTests(id, gk::Photo{4, 4, std::vector<uint8_t>(7, 9)});
            else if (c.how == kServiceFails)
            {
                gk::SetAchievementImageForTests(id, DescriptionImage(i));
                gk::FailNext("loadAchievementImage", "offline"); // the first image asked for
            }
        }

        HeldCompletions images("loadAchievementImage");
        SocialFacade::LoadAchievementDescriptions(
            rt::NewDelegate<AchievementDescriptionsCallback, &OnDescriptions>());
        // The descriptions arrive without images while the images are still loading.
        EXPECT_EQ(Frames(1), 0);
        ASSERT_NE(GameCenterPlatform::descriptionCache, nullptr);
        ASSERT_EQ(GameCenterPlatform::descriptionCache->Length(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ((*GameCenterPlatform::descriptionCache)[i]->image, nullptr) << i;
        EXPECT_TRUE(g_Heard.empty());
        // Every image has completed: the one callback.
        images.Release();
        EXPECT_EQ(Frames(1), 1);
        EXPECT_EQ(g_Heard, (std::vector<std::string>{"descriptions 3"}));
        ASSERT_NE(g_Descriptions, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Pixels((*g_Descriptions)[i]->image), i == c.failing ? "null" : ExpectedPixels(i)) << i;
        EXPECT_EQ(Frames(3), 0);
        EXPECT_EQ(g_Heard.size(), 1u);
    }
}

TEST_F(GameCenterScript, EveryDescriptionLoadEndsOnceWithItsOwnImagesAndAFailedOneEmptiesTheList)
{
    SignIn();
    gk::SetAchievementDescriptionsForTests(ThreeDescriptions());
    for (int i = 0; i < 3; ++i)
        gk::SetAchievementImageForTests(ThreeDescriptions()[i].identifier, DescriptionImage(i));
    auto load = []
    {
        SocialFacade::LoadAchievementDescriptions(
            rt::NewDelegate<AchievementDescriptionsCallback, &OnDescriptions>());
    };
    load();
    EXPECT_EQ(Frames(2), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"descriptions 3"}));

    // A second load of fewer descriptions counts its own images from none.
    gk::SetAchievementDescriptionsForTests({ThreeDescriptions()[2], ThreeDescriptions()[0]});
    load();
    EXPECT_EQ(Frames(2), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"descriptions 3", "descriptions 2"}));
    EXPECT_EQ(Pixels((*g_Descriptions)[0]->image), ExpectedPixels(2));
    EXPECT_EQ(Pixels((*g_Descriptions)[1]->image), ExpectedPixels(0));

    // Two loads asked for in one frame: the later one's list and images, and one callback.
    g_Heard.clear();
    load();
    gk::SetAchievementDescriptionsForTests({ThreeDescriptions()[1]});
    load();
    EXPECT_EQ(Frames(2), 1);
    EXPECT_EQ(Frames(3), 0);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"descriptions 1"}));
    EXPECT_EQ(Text((*g_Descriptions)[0]->id), "wings");
    EXPECT_EQ(Pixels((*g_Descriptions)[0]->image), ExpectedPixels(1));

    // A failed load clears the list in one frame and calls back in the next.
    g_Heard.clear();
    gk::FailNext("loadAchievementDescriptions", "offline");
    load();
    EXPECT_EQ(Frames(1), 1);
    EXPECT_TRUE(g_Heard.empty());
    EXPECT_EQ(GameCenterPlatform::descriptionCache->Length(), 0);
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"descriptions 0"}));
}

// The textures scripts were given (the profiles' own images, the player's photo) belong to no file and to
// no game object: the player's stop destroys them, and the scripts' textures no longer refer to them.
TEST_F(GameCenterScript, ThePlayersStopDestroysTheImagesMadeForScripts)
{
    SocialLocalUser* user = AuthenticateSigningInWithAPhoto();
    Frames(3);
    ASSERT_EQ(g_Heard, (std::vector<std::string>{"authenticated 1"}));
    ASSERT_NE(user->image, nullptr);
    ::Object* image = bindings::NativeOf(user->image);
    ASSERT_NE(image, nullptr);
    const int32_t imageID = image->GetInstanceID();
    // The local user's own blank image and the photo's texture at least.
    EXPECT_GE(ScriptTextures(), 2);

    DestroyRunTimeScriptAssets();
    EXPECT_EQ(::Object::IDToPointer(imageID), nullptr);
    EXPECT_EQ(bindings::NativeOf(user->image), nullptr);
    EXPECT_EQ(ScriptTextures(), 0);
}

} // namespace gamecenter_script_tests
