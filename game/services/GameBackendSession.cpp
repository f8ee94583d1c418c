#include "game/services/GameBackendSession.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/GenericRecords.h"
#include "game/flow/GameTime.h"
#include "game/services/BackendIntegration.h"
#include "game/services/BackendServices.h"
#include "game/services/CloudProgressSync.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineSessionInfo.h"
#include "platform/backend/BackendJson.h"
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
std::u16string Utf16(rt::String* text)
{
    const char16_t* chars = rt::StringChars(text);
    return chars != nullptr ? std::u16string(chars, size_t(rt::StringLength(text))) : std::u16string();
}

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

void Log(const std::string& text)
{
    TE::Debug::Log(S("GameBackend: " + text));
}

void SendSync(int32_t code)
{
    EventManager::Send<CloudSyncEvent>(CloudSyncEvent{code});
}

// The session object, held for an answer of the backend client: gone (or destroyed) objects get nothing.
class Kept
{
public:
    explicit Kept(rt::Object* object) : m_handle(object != nullptr ? rt::GCHandleNew(object) : 0) {}
    ~Kept() { rt::GCHandleFree(m_handle); }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    rt::Object* Target() const { return rt::GCHandleGetTarget(m_handle); }
    GameBackendSession* Session() const
    {
        auto* session = static_cast<GameBackendSession*>(Target());
        return TE::Object::RtIsNull(session) ? nullptr : session;
    }

private:
    uint32_t m_handle;
};

std::shared_ptr<Kept> Keep(rt::Object* object)
{
    return std::make_shared<Kept>(object);
}

// The client the session's calls go to; without one the game runs offline.
backend::GameBackend* Client()
{
    return backend::CurrentBackend();
}

// Owned when this machine has no client yet: the session makes one (with its state file when
// TORVO_BACKEND_STATE names one).
backend::GameBackend*& OwnedClient()
{
    static backend::GameBackend* owned = nullptr;
    return owned;
}

// TORVO_BACKEND_HOOKS: "Call:fail=CODE,delay=PUMPS,times=N,drop|Call:..." scripts this machine's client
// (a failing, late or silent backend for a player run).
void InstallHooks(backend::GameBackend& client, const std::string& text)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string rule = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = rule.find(':');
        if (colon == std::string::npos || colon == 0)
        {
            Log("hook '" + rule + "' not understood");
            continue;
        }
        backend::CallHook hook;
        std::string options = rule.substr(colon + 1);
        size_t at = 0;
        while (at <= options.size())
        {
            size_t comma = options.find(',', at);
            if (comma == std::string::npos)
                comma = options.size();
            const std::string option = options.substr(at, comma - at);
            at = comma + 1;
            const size_t eq = option.find('=');
            const std::string name = option.substr(0, eq);
            const int value = eq == std::string::npos ? 0 : std::atoi(option.c_str() + eq + 1);
            if (name == "fail")
                hook.failCode = value;
            else if (name == "delay")
                hook.delayPumps = value;
            else if (name == "times")
                hook.times = value;
            else if (name == "drop")
                hook.drop = true;
            else if (!name.empty())
                Log("hook option '" + option + "' not understood");
        }
        client.SetHook(rule.substr(0, colon), hook);
        Log("hook on " + rule.substr(0, colon));
    }
}

// One entry of the pending differences as the merge function's argument record.
std::string DiffParameter(rt::String* key, RecordDiff* diff)
{
    const std::string kind = cloud::KindName(cloud::RecordValueKind(diff->m_kind));
    return ServerCallParameter(
        rt::NewObject<ServerCallTextArgs>(key, diff->m_diff, rt::StringNew(kind.c_str())));
}
} // namespace

std::string ServerCallParameter(rt::Object* record)
{
    backend::Json parameter = backend::Json::MakeObject();
    if (record == nullptr)
        return parameter.Dump();
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(rt::ObjectGetClass(record), fields);
    for (rt::Field* field : fields)
    {
        if (rt::FieldIsStatic(field))
            continue;
        const auto code = static_cast<rt::TypeCode>(rt::TypeGetKind(rt::FieldGetType(field)));
        if (code == rt::TypeCode::I4)
        {
            int32_t value = 0;
            rt::FieldGetValue(record, field, &value);
            parameter.Set(rt::FieldGetName(field), backend::Json(int{value}));
        }
        else if (code == rt::TypeCode::String)
        {
            rt::String* value = nullptr;
            rt::FieldGetValue(record, field, &value);
            parameter.Set(rt::FieldGetName(field),
                          backend::Json(value != nullptr ? rt::StringToUtf8(value) : std::string()));
        }
    }
    return parameter.Dump();
}

void WriteScriptLogs(const backend::ScriptResult& result)
{
    for (const backend::ScriptLogEntry& entry : result.logs)
    {
        std::string line = "script log:";
        if (!entry.data.empty())
            line += " data " + entry.data;
        if (!entry.level.empty())
            line += " level " + entry.level;
        if (!entry.message.empty())
            line += " message " + entry.message;
        Log(line);
    }
    if (result.hasError)
        Log("script error: " + result.errorName + ": " + result.errorMessage + " at " + result.errorStack);
}

void GameBackendSession::Ctor()
{
    Singleton<GameBackendSession>::Ctor();
    m_titleIdPrimary = rt::StringNew("torvo-live");
    m_titleIdSecondary = rt::StringNew("torvo-dev");
    m_uploadDelay = kUploadDelay;
}

rt::String* GameBackendSession::get_TitleId()
{
    return OnlineServicesManager::UsesPrimaryEnvironment() ? m_titleIdPrimary : m_titleIdSecondary;
}

void GameBackendSession::Awake()
{
    SetAsPersistentInstance();
    m_sendingBatch = rt::NewDictionary<rt::String*, rt::String*>();
    m_isLoggedIn = false;
    if (Client() == nullptr)
    {
        OwnedClient() = new backend::GameBackend();
        if (const char* state = std::getenv("TORVO_BACKEND_STATE"); state != nullptr && *state != '\0')
        {
            std::string reason;
            if (!OwnedClient()->LoadStateFile(state, &reason))
                Log("state file not read (" + reason + "), starting empty");
            OwnedClient()->SetAutoSaveFile(state);
        }
        if (const char* hooks = std::getenv("TORVO_BACKEND_HOOKS"); hooks != nullptr && *hooks != '\0')
            InstallHooks(*OwnedClient(), hooks);
        backend::InstallBackend(OwnedClient());
    }
    TE::GameObject* object = get_gameObject();
    m_leaderboards = object->AddComponent<LeaderboardService>();
    m_cloudScripts = object->AddComponent<CloudScriptService>();
    OnlineServicesManager::add_SessionStarting(
        rt::NewDelegate<ServicesNotification, &GameBackendSession::ResetLogin>(this));
}

void GameBackendSession::Update()
{
    if (backend::GameBackend* client = Client())
        client->Pump();
}

void GameBackendSession::OnDestroy()
{
    OnlineServicesManager::remove_SessionStarting(
        rt::NewDelegate<ServicesNotification, &GameBackendSession::ResetLogin>(this));
    if (s_instance == this)
        s_instance = nullptr;
}

void GameBackendSession::ResetLogin()
{
    m_sendingBatch = rt::NewDictionary<rt::String*, rt::String*>();
    m_isLoggedIn = false;
    ++m_generation;
}

void GameBackendSession::Login(OnlineSessionInfo* info)
{
    if (info == nullptr)
        return;
    m_session = info;
    backend::GameBackend* client = Client();
    const int32_t generation = m_generation;
    auto kept = Keep(this);
    const std::string token = rt::StringToUtf8(info->get_FacebookToken());
    if (!token.empty() && m_isLoggedIn)
    {
        LinkFacebook(info->get_FacebookToken());
        return;
    }
    if (client == nullptr)
    {
        Log("no backend client: offline");
        OnLoginError(generation, 0);
        return;
    }
    backend::LoginRequest request;
    request.titleId = rt::StringToUtf8(get_TitleId());
    if (token.empty())
        request.customId = rt::StringToUtf8(info->get_AccountId());
    request.socialToken = token;
    request.createAccount = true;
    request.info.accountInfo = true;
    request.info.statistics = true;
    client->Login(
        request,
        [kept, generation](const backend::LoginResult& result)
        {
            GameBackendSession* session = kept->Session();
            if (session == nullptr)
                return;
            auto* values = rt::NewDictionary<rt::String*, int32_t>();
            auto* versions = rt::NewDictionary<rt::String*, int32_t>();
            auto* order = rt::NewList<rt::String*>();
            for (const backend::StatisticValue& statistic : result.statistics)
            {
                rt::String* name = S(statistic.name);
                values->set_Item(name, statistic.value);
                versions->set_Item(name, int32_t(statistic.version));
                order->Add(name);
            }
            session->OnLoginSuccess(generation, S(result.playerId), S(result.displayName), result.hasTitleInfo,
                                    S(result.socialName), values, versions, order);
        },
        [kept, generation](int code, const std::string& message)
        {
            if (GameBackendSession* session = kept->Session())
            {
                Log("login failed: " + std::to_string(code) + " " + message);
                session->OnLoginError(generation, code);
            }
        });
}

void GameBackendSession::OnLoginSuccess(int32_t generation, rt::String* playerId, rt::String* displayName,
                                        bool hasTitleInfo, rt::String* socialName,
                                        rt::Dictionary<rt::String*, int32_t>* values,
                                        rt::Dictionary<rt::String*, int32_t>* versions, rt::List<rt::String*>* order)
{
    if (generation != m_generation)
    {
        Log("login answer of a replaced session dropped");
        return;
    }
    const bool had = HasStoredStatistics();
    const std::string overall = rt::StringToUtf8(LeaderboardService::StatisticMemberName(0));
    GameProgress::DeleteKey(S(kStatisticPrefix + overall), GameProgress::kLocal);
    GameProgress::DeleteKey(S(kStatisticPrefix + overall + kStatisticVersionSuffix), GameProgress::kLocal);
    if (hasTitleInfo && rt::StringLength(displayName) > 0 && m_session != nullptr)
        m_session->set_DisplayName(displayName);
    for (int32_t i = 0; i < order->get_Count(); ++i)
    {
        rt::String* name = order->get_Item(i);
        const std::string text = rt::StringToUtf8(name);
        const int32_t value = values->get_Item(name);
        GameProgress::SetInt(S(kStatisticPrefix + text), value, GameProgress::kLocal);
        GameProgress::SetInt(S(kStatisticPrefix + text + kStatisticVersionSuffix), versions->get_Item(name),
                             GameProgress::kLocal);
        if (had && text == overall && value <= 0)
            ClearStoredStatistics();
    }
    m_isLoggedIn = true;
    Log("logged in as " + rt::StringToUtf8(playerId));
    RaiseLoginFinished(playerId, socialName);
    BackendIntegration::RaiseLoggedIn();
    // The display name: the social profile's names when the player is logged in there, else the
    // default name with the session's id.
    if (!FacebookIntegration::get_IsLoggedIn())
        SetDisplayNameFrom(rt::StringEmpty(), rt::StringEmpty());
    else
        FacebookIntegration::RequestProfileNames(
            rt::NewDelegate<UserInfoCallback, &GameBackendSession::SetDisplayNameFrom>(this));
}

void GameBackendSession::OnLoginError(int32_t generation, int32_t code)
{
    if (generation != m_generation)
        return;
    if (code == backend::names::kErrorSessionExpired || code == backend::names::kErrorNotLoggedIn)
    {
        Relogin();
        return;
    }
    RaiseLoginFinished(rt::StringEmpty(), rt::StringEmpty());
}

void GameBackendSession::RaiseLoginFinished(rt::String* backendId, rt::String* playerId)
{
    if (m_loginFinished != nullptr)
        m_loginFinished->Invoke(backendId, playerId);
    OnlineServicesManager::RaiseBackendLoginFinished();
}

void GameBackendSession::Relogin()
{
    OnlineSessionInfo* session = m_session;
    ResetLogin();
    Log("logging in again");
    Login(session);
}

void GameBackendSession::LinkFacebook(rt::String* token)
{
    backend::GameBackend* client = Client();
    if (client == nullptr)
        return OnFacebookLinkFailed();
    auto kept = Keep(this);
    client->LinkSocialAccount(
        rt::StringToUtf8(token),
        [kept]
        {
            if (GameBackendSession* session = kept->Session())
                session->OnFacebookLinked();
        },
        [kept](int code, const std::string& message)
        {
            Log("link failed: " + std::to_string(code) + " " + message);
            if (GameBackendSession* session = kept->Session())
                session->OnFacebookLinkFailed();
        });
}

void GameBackendSession::OnFacebookLinked()
{
    if (m_session == nullptr)
        return;
    FacebookIntegration::RequestProfileNames(
        rt::NewDelegate<UserInfoCallback, &GameBackendSession::SetDisplayNameFrom>(this));
    RaiseLoginFinished(m_session->get_BackendId(), m_session->get_PlayerId());
}

void GameBackendSession::OnFacebookLinkFailed()
{
    if (m_loginFinished != nullptr)
        m_loginFinished->Invoke(rt::StringEmpty(), rt::StringEmpty());
}

rt::String* GameBackendSession::DisplayNameFrom(rt::String* first, rt::String* last, rt::String* idText)
{
    // The id is held to 24 characters, so "24 minus its length" is never negative, and an id shorter
    // than 6 characters gives all it has.
    std::u16string id = Utf16(idText);
    if (id.size() > 24)
        id.resize(24);
    std::u16string name = rt::StringLength(first) > 0 ? Utf16(first) : u"Player";
    const std::u16string lastText = Utf16(last);
    const char16_t initial = !lastText.empty() ? lastText[0] : u'P';
    std::u16string text = name + u' ' + initial + u'.';
    if (lastText.empty())
        text += id.substr(0, std::min<size_t>(6, id.size()));
    const size_t room = 24 - id.size();
    if (text.size() > room)
        text.resize(room);
    const std::u16string full = text + u'#' + id;
    return rt::StringNewUtf16(full.data(), int32_t(full.size()));
}

void GameBackendSession::SetDisplayNameFrom(rt::String* first, rt::String* last)
{
    rt::String* id = m_session != nullptr ? m_session->get_ShortId() : rt::StringEmpty();
    UpdateDisplayName(DisplayNameFrom(first, last, id));
}

void GameBackendSession::UpdateDisplayName(rt::String* name)
{
    if (!m_isLoggedIn)
        return;
    if (m_session != nullptr && rt::StringLength(m_session->get_DisplayName()) > 0 &&
        rt::StringEquals(m_session->get_DisplayName(), name))
        return;
    backend::GameBackend* client = Client();
    if (client == nullptr)
        return;
    auto kept = Keep(this);
    client->UpdateDisplayName(
        rt::StringToUtf8(name),
        [kept](const std::string& shown)
        {
            if (GameBackendSession* session = kept->Session())
                session->OnDisplayNameUpdated(S(shown));
        },
        nullptr); // a failed name update changes nothing
}

void GameBackendSession::OnDisplayNameUpdated(rt::String* name)
{
    if (m_session != nullptr)
        m_session->set_DisplayName(name);
}

void GameBackendSession::ReadTitleData(rt::List<rt::String*>* keys, TitleDataAnswer* onResult,
                                       TitleDataError* onError)
{
    backend::GameBackend* client = Client();
    if (client == nullptr)
    {
        if (onError != nullptr)
            onError->Invoke(0);
        return;
    }
    std::vector<std::string> wanted;
    for (int32_t i = 0; keys != nullptr && i < keys->get_Count(); ++i)
        wanted.push_back(rt::StringToUtf8(keys->get_Item(i)));
    auto answer = Keep(onResult);
    auto error = Keep(onError);
    client->GetTitleData(
        wanted,
        [answer](const std::map<std::string, std::string>& data)
        {
            auto* callback = static_cast<TitleDataAnswer*>(answer->Target());
            if (callback == nullptr)
                return;
            auto* values = rt::NewDictionary<rt::String*, rt::String*>();
            for (const auto& [key, value] : data)
                values->set_Item(S(key), S(value));
            callback->Invoke(values);
        },
        [error](int code, const std::string&)
        {
            if (auto* callback = static_cast<TitleDataError*>(error->Target()))
                callback->Invoke(code);
        });
}

rt::String* GameBackendSession::StoredStatisticKey(int32_t index)
{
    char key[32];
    std::snprintf(key, sizeof key, kStoredStatisticFormat, index);
    return rt::StringNew(key);
}

bool GameBackendSession::HasStoredStatistics()
{
    for (int32_t i = 0; i < kStatisticCount; ++i)
        if (GameProgress::HasKey(StoredStatisticKey(i), GameProgress::kLocal, nullptr))
            return true;
    return false;
}

void GameBackendSession::ClearStoredStatistics()
{
    for (int32_t i = 0; i < kStatisticCount; ++i)
        if (GameProgress::HasKey(StoredStatisticKey(i), GameProgress::kLocal, nullptr))
            GameProgress::DeleteKey(StoredStatisticKey(i), GameProgress::kLocal);
}

// User-data upload.

void GameBackendSession::SaveUserData(rt::Dictionary<rt::String*, rt::String*>* data, int32_t permission)
{
    if (!m_isLoggedIn || data == nullptr)
        return;
    StartCoroutine(UploadRoutine(data, permission));
}

void GameBackendSession::QueueUserData(rt::Dictionary<rt::String*, rt::String*>* data, int32_t permission)
{
    if (m_pendingUserData == nullptr)
        m_pendingUserData = rt::NewDictionary<rt::String*, PendingUserData*>();
    for (auto pair : *data)
    {
        PendingUserData* pending = nullptr;
        if (m_pendingUserData->TryGetValue(pair.Key, &pending) && pending != nullptr)
        {
            pending->m_value = pair.Value;
            pending->m_permission = permission;
            continue;
        }
        pending = rt::New<PendingUserData>();
        pending->Ctor(pair.Value, permission);
        m_pendingUserData->set_Item(pair.Key, pending);
    }
}

rt::Iterator GameBackendSession::UploadRoutine(rt::Dictionary<rt::String*, rt::String*>* data, int32_t permission)
{
    QueueUserData(data, permission);
    if (m_uploadInFlight || m_uploadLoopRunning)
    {
        // The routine that waits or sends picks the new entries up; new data restarts the wait.
        if (m_uploadLoopRunning)
            m_uploadDelay = kUploadDelay;
        co_return;
    }
    m_uploadLoopRunning = true;
    m_uploadDelay = kUploadDelay;
    while (m_uploadDelay > 0.0f)
    {
        co_yield nullptr;
        m_uploadDelay -= GameTime::get_TimeScaleSetting();
    }
    m_uploadLoopRunning = false;
    SendSync(1);
    int32_t p = 0;
    for (;;)
    {
        if (!m_isLoggedIn || !FlushPending(kBatchKeys, p))
        {
            // The last batch may still be in flight: the run ends with its answer, unless it failed and
            // went back into the queue (then it goes again once the 10-second hold is over).
            while (m_uploadInFlight)
                co_yield nullptr;
            if (m_isLoggedIn && m_pendingUserData->get_Count() > 0)
                continue;
            SendSync(2);
            co_return;
        }
        while (m_uploadInFlight)
            co_yield nullptr;
        p = p == 0 ? 1 : 0;
    }
}

bool GameBackendSession::FlushPending(int32_t maxKeys, int32_t permission)
{
    if (m_pendingUserData == nullptr)
        m_pendingUserData = rt::NewDictionary<rt::String*, PendingUserData*>();
    if (m_uploadInFlight)
    {
        if (m_sendingBatch->get_Count() == 0)
            m_uploadInFlight = false;
        return m_pendingUserData->get_Count() > 0;
    }
    m_batchPermission = permission;
    m_uploadInFlight = true;
    m_sendingBatch->Clear();
    rt::List<rt::String*>* keys = m_pendingUserData->KeysToList();
    std::map<std::string, std::string> batch;
    for (int32_t i = 0; i < keys->get_Count() && int32_t(batch.size()) < maxKeys; ++i)
    {
        rt::String* key = keys->get_Item(i);
        PendingUserData* entry = m_pendingUserData->get_Item(key);
        if (entry->m_permission != m_batchPermission)
            break;
        m_sendingBatch->set_Item(key, entry->m_value);
        m_pendingUserData->Remove(key);
        batch[rt::StringToUtf8(key)] = rt::StringToUtf8(entry->m_value);
    }
    backend::GameBackend* client = Client();
    if (batch.empty() || client == nullptr)
        m_uploadInFlight = false;
    else
    {
        Log("uploading " + std::to_string(batch.size()) + " keys with permission " + std::to_string(permission));
        const int32_t generation = m_generation;
        auto kept = Keep(this);
        client->UpdateUserData(
            batch, m_batchPermission,
            [kept, generation](int32_t version)
            {
                if (GameBackendSession* session = kept->Session())
                    session->OnUploadDone(generation, version);
            },
            [kept](int code, const std::string& message)
            {
                Log("upload failed: " + std::to_string(code) + " " + message);
                if (GameBackendSession* session = kept->Session())
                    session->OnUploadFailed(code);
            });
    }
    return m_pendingUserData->get_Count() > 0;
}

void GameBackendSession::OnUploadDone(int32_t generation, int32_t dataVersion)
{
    // Every answer ends the batch, logged in or not: a success arriving after ResetLogin would
    // otherwise leave the flag set for ever (and the services manager waiting to switch players). Only
    // the data version belongs to the session that sent it.
    if (m_isLoggedIn && generation == m_generation)
        CloudProgressSync::NoteDataVersion(dataVersion);
    m_uploadInFlight = false;
    m_sendingBatch->Clear();
}

void GameBackendSession::OnUploadFailed(int32_t)
{
    if (m_sendingBatch->get_Count() > 0)
    {
        // Newer values queued for the same keys stay: only keys without a newer value go back.
        auto* again = rt::NewDictionary<rt::String*, rt::String*>();
        for (auto pair : *m_sendingBatch)
            if (m_pendingUserData == nullptr || !m_pendingUserData->ContainsKey(pair.Key))
                again->set_Item(pair.Key, pair.Value);
        QueueUserData(again, m_batchPermission);
        m_sendingBatch->Clear();
    }
    StartCoroutine(HoldUploadsRoutine());
}

rt::Iterator GameBackendSession::HoldUploadsRoutine()
{
    for (float hold = kFailedBatchHold; hold > 0.0f;)
    {
        co_yield nullptr;
        hold -= GameTime::get_TimeScaleSetting();
    }
    m_uploadInFlight = false;
}

DiffReportCallbacks* GameBackendSession::ReportDiffs(rt::Dictionary<rt::String*, RecordDiff*>* diffs,
                                                     RecordMerged* onMerged, RecordMergeFailed* onFailed)
{
    auto* holder = rt::New<DiffReportCallbacks>();
    holder->m_onMerged = onMerged;
    holder->m_onFailed = onFailed;
    holder->m_generation = m_generation;
    backend::GameBackend* client = Client();
    if (!m_isLoggedIn || client == nullptr || diffs == nullptr)
        return holder;
    auto keptHolder = Keep(holder);
    auto kept = Keep(this);
    for (auto pair : *diffs)
    {
        SendSync(3);
        Log("difference report " + rt::StringToUtf8(pair.Key) + " " + rt::StringToUtf8(pair.Value->m_diff));
        client->ExecuteCloudScript(
            backend::names::kMergeRecordFunction, DiffParameter(pair.Key, pair.Value),
            [keptHolder, kept](const backend::ScriptResult& result)
            {
                GameBackendSession* session = kept->Session();
                auto* holder = static_cast<DiffReportCallbacks*>(keptHolder->Target());
                if (session == nullptr || holder == nullptr)
                    return;
                WriteScriptLogs(result);
                if (holder->m_generation != session->m_generation)
                {
                    Log("difference answer of a replaced session dropped");
                    SendSync(4);
                    return;
                }
                backend::Json answer;
                std::string key, value;
                int32_t code = 0;
                if (backend::Json::Parse(result.functionResult, answer) && answer.IsObject())
                {
                    key = answer.Text(backend::names::kMergeAnswerKey);
                    value = answer.Text(backend::names::kMergeAnswerValue);
                    if (const backend::Json* c = answer.Find(backend::names::kMergeAnswerCode); c && c->IsNumber())
                        code = c->AsInt();
                }
                else
                    Log("difference answer is not an object");
                if (code == 0 && !key.empty() && !value.empty())
                {
                    if (holder->m_onMerged != nullptr)
                        holder->m_onMerged->Invoke(S(key), S(value));
                }
                else if (holder->m_onFailed != nullptr)
                    holder->m_onFailed->Invoke(S(key), code);
                SendSync(4);
            },
            [](int code, const std::string& message)
            {
                Log("difference report failed: " + std::to_string(code) + " " + message);
                SendSync(4);
            });
    }
    return holder;
}

void OnlineSessionInfo::RegisterClass(rt::Image* image)
{
    using T = OnlineSessionInfo;
    rt::ClassBuilder<T>(image, game::kGameNamespace, "OnlineSessionInfo", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_accountId, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_shortId, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_backendId, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_playerId, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_displayName, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_facebookToken, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_AccountId)
        .TORVO_RT_METHOD(T, get_ShortId)
        .TORVO_RT_METHOD(T, get_BackendId)
        .TORVO_RT_METHOD(T, get_PlayerId)
        .TORVO_RT_METHOD(T, get_DisplayName)
        .TORVO_RT_METHOD(T, set_DisplayName)
        .TORVO_RT_METHOD(T, get_FacebookToken);
}

void GameBackendSession::RegisterClass(rt::Image* image)
{
    using T = GameBackendSession;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t Pv = rt::FieldAttr::Private;
    rt::RegisterDelegate<BackendLoginFinished>(image, game::kGameNamespace, "BackendLoginFinished");
    rt::RegisterDelegate<BackendNotification>(image, game::kGameNamespace, "BackendNotification");
    rt::RegisterDelegate<RecordMerged>(image, game::kGameNamespace, "RecordMerged");
    rt::RegisterDelegate<RecordMergeFailed>(image, game::kGameNamespace, "RecordMergeFailed");
    rt::RegisterDelegate<TitleDataAnswer>(image, game::kGameNamespace, "TitleDataAnswer");
    rt::RegisterDelegate<TitleDataError>(image, game::kGameNamespace, "TitleDataError");
    rt::ClassBuilder<PendingUserData>(image, game::kGameNamespace, "PendingUserData", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(PendingUserData, m_value, Pv)
        .TORVO_RT_FIELD(PendingUserData, m_permission, Pv)
        .constructor<&PendingUserData::Ctor>()
        .TORVO_RT_METHOD(PendingUserData, get_Value)
        .TORVO_RT_METHOD(PendingUserData, set_Value)
        .TORVO_RT_METHOD(PendingUserData, get_Permission)
        .TORVO_RT_METHOD(PendingUserData, set_Permission);
    rt::ClassBuilder<DiffReportCallbacks>(image, game::kGameNamespace, "DiffReportCallbacks", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(DiffReportCallbacks, m_onMerged, Pv)
        .TORVO_RT_FIELD(DiffReportCallbacks, m_onFailed, Pv)
        .TORVO_RT_FIELD(DiffReportCallbacks, m_generation, Pv);
    rt::ClassOf<Singleton<T>>();
    rt::ClassBuilder<T, Singleton<T>>(image, game::kGameNamespace, "GameBackendSession", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_titleIdPrimary, Pv)
        .TORVO_RT_FIELD(T, m_titleIdSecondary, Pv)
        .TORVO_RT_FIELD(T, m_isLoggedIn, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_batchPermission, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_sendingBatch, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_pendingUserData, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_loginFinished, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_uploadLoopRunning, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_uploadDelay, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_leaderboards, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_cloudScripts, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_uploadInFlight, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_generation, Pv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_session, Pv | rt::FieldAttr::NotSerialized)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, Update)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, get_IsLoggedIn)
        .TORVO_RT_METHOD(T, get_UploadInFlight)
        .TORVO_RT_METHOD(T, set_UploadInFlight)
        .TORVO_RT_METHOD(T, get_TitleId)
        .TORVO_RT_METHOD(T, Login)
        .TORVO_RT_METHOD(T, Relogin)
        .TORVO_RT_METHOD(T, ResetLogin)
        .TORVO_RT_METHOD(T, UpdateDisplayName)
        .TORVO_RT_METHOD(T, SetDisplayNameFrom)
        .TORVO_RT_METHOD(T, SaveUserData)
        .TORVO_RT_METHOD(T, QueueUserData)
        .TORVO_RT_METHOD(T, FlushPending)
        .TORVO_RT_METHOD(T, ReadTitleData, St)
        .TORVO_RT_METHOD(T, HasStoredStatistics)
        .TORVO_RT_METHOD(T, ClearStoredStatistics);
}
