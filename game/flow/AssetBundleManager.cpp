/*
 * Keeps a catalogue of asset bundles, finds a local copy for each, has outdated ones downloaded
 * and opens those marked for the start. Awake waits for the online services, and StartupPass then
 * fills s_entries from the definitions and the stored keys. Online, UpdateCheck asks for the files
 * and the static answer handlers move each entry from Checking to Ready, Outdated or a failed
 * state. ProcessBundles acts once no entry is waiting: it starts the loads, shows a notice if a
 * bundle has no copy, and ends the pass. CheckAllLoaded raises the ready flag when the start-up
 * loads have finished or failed. The catalogue and flags are static, while path and hash of each
 * copy persist through GameProgress.
 */
#include "game/flow/AssetBundleManager.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BundleLoader.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/PressButton.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/SmallHudComponents.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Crypto.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Text.h"

namespace
{
namespace TE = TorvoEngine;
constexpr int32_t kLocal = 1;
// Characters per line of the notice's texts, in the languages of wide glyphs and in the others.
constexpr int32_t kNoticeLineSpecial = 16, kNoticeLine = 32;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
rt::String* S(const std::string& text)
{
    return rt::StringNewWithLength(text.data(), text.size());
}
// A null text becomes "", so the result can go into maps and comparisons without a test.
std::string U(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}
bool Empty(rt::String* text)
{
    return rt::StringIsNullOrEmpty(text);
}
rt::String* Cat(const char* a, rt::String* b)
{
    return rt::StringConcat(S(a), b != nullptr ? b : S(""));
}
void Log(rt::String* line)
{
    TE::Debug::Log(line);
}
rt::String* ActiveSceneName()
{
    return TE::SceneManagement::SceneManager::GetActiveScene().get_name();
}
bool InStartScene()
{
    rt::String* name = ActiveSceneName();
    return name != nullptr && U(name) == game::kBundleStartScene;
}
} // namespace

namespace bundle_manager
{
// Disposes the download when the routine ends, also when its frame is destroyed while waiting.
struct DownloadGuard
{
    TorvoEngine::WWW* www;
    ~DownloadGuard()
    {
        if (www != nullptr)
            www->Dispose();
    }
};
} // namespace bundle_manager

void GameAssetBundleManager::Ctor()
{
    MonoBehaviour::Ctor();
    // Created empty so that the loops over the definitions have a list even when none were set.
    m_definitions = rt::NewObject<rt::List<BundleSpec*>>();
}

// Gives the GameProgress key of one stored value of a bundle. The suffix tells apart the path of
// the copy, its hash and the hash of the built-in file.
rt::String* GameAssetBundleManager::Key(rt::String* bundleName, const char* suffix)
{
    return rt::StringConcat(bundleName, S(suffix));
}

// Null stands for three cases alike: no catalogue, a null name and an unknown name. The callers
// count on this, because service answers can arrive after OnDestroy has dropped the catalogue.
BundleEntry* GameAssetBundleManager::FindEntry(rt::String* name)
{
    BundleEntry* entry = nullptr;
    if (s_entries == nullptr || name == nullptr || !s_entries->TryGetValue(name, &entry))
        return nullptr;
    return entry;
}

// The service speaks of file names while the catalogue is keyed by bundle names. Only the part
// after the last dot is cut: "home.v2.bundle" gives "home.v2", and a name without a dot comes back
// unchanged.
rt::String* GameAssetBundleManager::BundleNameOf(rt::String* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    const int32_t dot = rt::StringLastIndexOfChar(fileName, u'.');
    return dot < 0 ? fileName : rt::StringSubstring(fileName, 0, dot);
}

// Gives the MD5 digest as 32 lower-case hex digits, or "" when there is no such file. The text is
// compared character by character with the server's hash, so changing the case or format would
// make each bundle look outdated.
rt::String* GameAssetBundleManager::GetFileHash(rt::String* path)
{
    if (Empty(path) || !rt::File::Exists(path))
        return S("");
    // Read in pieces: a bundle is hashed without holding the whole file in memory.
    rt::FileStream* stream = rt::File::OpenRead(path);
    rt::Array<uint8_t>* digest;
    try
    {
        digest = rt::MD5::Create()->ComputeHashStream(stream);
    }
    catch (...)
    {
        // The file is closed on the failure path too; an open handle could hinder the later delete
        // or replacement of the bundle.
        stream->Dispose();
        throw;
    }
    stream->Dispose();
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int32_t i = 0; i < digest->Length(); ++i)
    {
        text += kDigits[digest->Data()[i] >> 4];
        text += kDigits[digest->Data()[i] & 15];
    }
    return S(text);
}

rt::String* GameAssetBundleManager::GetDownloadFolder()
{
    return rt::Path::Combine(TE::Application::get_persistentDataPath(), S(game::kAssetDownloadFolder));
}

// Tells whether a path lies inside the download folder or the built-in bundle folder. It is asked
// before a stored or delivered path is read, opened or deleted. An empty path, or one that cannot
// be resolved, is refused.
bool GameAssetBundleManager::IsAllowedBundlePath(rt::String* path)
{
    if (Empty(path))
        return false;
    rt::String* full;
    try
    {
        // Resolving comes first, so that a path with ".." parts is judged by where it ends up and
        // not by how it begins.
        full = rt::Path::GetFullPath(path);
    }
    catch (const rt::ManagedException&)
    {
        return false;
    }
    rt::String* folders[] = {
        GetDownloadFolder(),
        rt::Path::Combine(TE::Application::get_streamingAssetsPath(), S(game::kBundleStreamingFolder))};
    for (rt::String* folder : folders)
    {
        // The slash at the end keeps a neighbour out: with the root "/data/bundles/",
        // "/data/bundles2/x" does not match. The length test refuses the bare root itself.
        rt::String* root = rt::StringConcat(rt::Path::GetFullPath(folder), S("/"));
        if (rt::StringStartsWith(full, root) && rt::StringLength(full) > rt::StringLength(root))
            return true;
    }
    return false;
}

// Builds the place where a bundle shipped with the game would lie, as a plain path for file calls
// (raw) or with the file URL prefix. True means only that a name was given; whether the file
// exists is left to the caller.
bool GameAssetBundleManager::GetBuiltInPath(rt::String* fileName, rt::String** path, bool raw)
{
    if (Empty(fileName))
    {
        *path = S("");
        return false;
    }
    rt::String* sub = rt::Path::Combine(S(game::kBundleStreamingFolder), fileName);
    rt::String* full = rt::Path::Combine(TE::Application::get_streamingAssetsPath(), sub);
    *path = raw ? full : Cat(game::kFileUrlPrefix, full);
    return true;
}

// --- Start-up ---------------------------------------------------------------------------------------

void GameAssetBundleManager::Awake()
{
    rt::Frame frame;
    // A second live manager removes itself and leaves the first in charge. If the remembered one
    // has already been destroyed, the new one takes its place.
    if (s_instance != nullptr && !TE::Object::RtIsNull(s_instance) && s_instance != this)
    {
        TE::Object::Destroy(this);
        return;
    }
    s_instance = this;
    // The reset has to come before any pass starts, because StartupPass reads the keys that the
    // reset rewrites. Clearing the request first keeps a later manager from resetting again.
    if (s_resetRequested)
    {
        s_resetRequested = false;
        ResetToBuiltIn();
    }
    // Stays set until ProcessBundles finds nothing missing or OnServicesFailed gives up on the
    // online part.
    s_isBusy = true;
    // When the flag is already set the handler runs directly and no subscription is made;
    // otherwise one of the two events starts the first pass.
    if (OnlineServicesManager::get_IsSecondaryFlag())
        OnServicesReady();
    else
    {
        OnlineServicesManager::add_ServicesReady(
            rt::NewDelegate<GameAction, &GameAssetBundleManager::OnServicesReady>(this));
        OnlineServicesManager::add_ServicesFailed(
            rt::NewDelegate<GameAction, &GameAssetBundleManager::OnServicesFailed>(this));
    }
    TE::Object::DontDestroyOnLoad(get_gameObject());
    EventManager::AddListener<ModeChangedEvent>(
        EventManager::Handler<ModeChangedEvent, &GameAssetBundleManager::OnModeChanged>(this));
}

void GameAssetBundleManager::OnDestroy()
{
    rt::Frame frame;
    // The duplicate that Awake removed also comes through here. Without this test it would take
    // down the catalogue and state of the manager that stays.
    if (s_instance != this)
        return;
    // The delegates are made anew; removal works because delegates are compared by target and
    // method, not by identity.
    OnlineServicesManager::remove_ServicesReady(
        rt::NewDelegate<GameAction, &GameAssetBundleManager::OnServicesReady>(this));
    OnlineServicesManager::remove_ServicesFailed(
        rt::NewDelegate<GameAction, &GameAssetBundleManager::OnServicesFailed>(this));
    EventManager::RemoveListener<ModeChangedEvent>(
        EventManager::Handler<ModeChangedEvent, &GameAssetBundleManager::OnModeChanged>(this));
    // Open bundles are closed before the catalogue goes, as the entries hold the references needed
    // to close them. With s_isReady cleared, the next manager has to complete a pass of its own.
    if (s_entries != nullptr)
        for (auto kv : *s_entries)
            kv.Value->Unload(true);
    s_entries = nullptr;
    s_isReady = false;
    s_instance = nullptr;
}

void GameAssetBundleManager::StartPass(bool offline)
{
    StartCoroutine(StartupPass(offline));
}

void GameAssetBundleManager::OnServicesReady()
{
    rt::Frame frame;
    // Online needs both a reachable network and an asset service; if either is lacking, the pass
    // uses the copies already here.
    bool offline = true;
    if (TE::Application::get_internetReachability() != TE::NetworkReachability::NotReachable)
        offline = OnlineServicesManager::get_Assets() == nullptr;
    if (InStartScene())
        StartPass(offline);
    else
        StartCoroutine(SceneWait(true));
}

// Has two callers: the services' failure event and the button of the optional notice. By the time
// a notice is up a pass has run, so the button takes the lower branch and just lets the game go
// on.
void GameAssetBundleManager::OnServicesFailed()
{
    rt::Frame frame;
    m_noticeShown = false;
    if (m_initCount == 0)
    {
        // No pass ran yet: without it there is no catalogue; decide offline on what is here.
        StartPass(true);
        return;
    }
    s_isBusy = false;
    s_isReady = true;
}

void GameAssetBundleManager::StartInitialisation()
{
    // Started this way, a build outside the editor runs offline, while the editor checks with the
    // server.
    rt::Frame frame;
    if (InStartScene())
        StartPass(!TE::Application::get_isEditor());
    else
        StartCoroutine(SceneWait(false));
}

// Holds a pass back until the start scene is active, then waits one more frame before starting it.
rt::Iterator GameAssetBundleManager::SceneWait(bool fromServices)
{
    while (!InStartScene())
        co_yield nullptr;
    co_yield nullptr;
    // From the services the pass is started as online; StartupPass still turns it into an offline
    // one if there is no asset service.
    StartPass(fromServices ? false : !TE::Application::get_isEditor());
}

rt::Iterator GameAssetBundleManager::StartupPass(bool offline)
{
    // A repeated pass keeps the catalogue, because its entries hold the bundles that are already
    // open. A new one here would lose track of them.
    if (m_initCount == 0 || s_entries == nullptr)
        s_entries = rt::NewObject<BundleCatalogue>();
    // Both belong to one pass: an old server hash must not judge a new download, and a load that
    // failed last time must not count as finished this time.
    s_serverHashes = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    s_failedStartLoads = rt::NewObject<rt::HashSet<rt::String*>>();
    s_isReady = false;
    // From here on OnServicesFailed no longer starts an offline pass but ends the waiting.
    ++m_initCount;
    rt::List<rt::String*>* files = rt::NewObject<rt::List<rt::String*>>();
    for (int32_t i = 0; i < m_definitions->get_Count(); ++i)
    {
        BundleSpec* spec = m_definitions->get_Item(i);
        if (spec == nullptr || Empty(spec->m_name))
            continue;
        BundleEntry* entry = FindEntry(spec->m_name);
        // A name listed twice in the definitions finds the entry added on its first turn, so the
        // catalogue never gets the same key twice.
        const bool known = entry != nullptr;
        if (!known)
        {
            entry = rt::NewObject<BundleEntry>();
            entry->Ctor(spec->m_name, S(game::kBundleExtension), spec->m_loadAtStart ? 1 : 0, S(""));
        }
        // Checking means that an answer is awaited. OnMetadata accepts answers for entries in this
        // state only, so an entry left in another state would not be checked.
        entry->SetState(BundleState::Checking);
        rt::String* pathKey = Key(entry->m_name, game::kBundlePathKeySuffix);
        rt::String* stored = GameProgress::GetString(pathKey, S(""), kLocal, nullptr);
        // A refused path is treated as if none were stored: the key is deleted below and the
        // built-in copy is looked for instead.
        if (!Empty(stored) && !IsAllowedBundlePath(stored))
        {
            Log(Cat(game::kLogBundlePathRefused, stored));
            stored = S("");
        }
        files->Add(entry->GetFileName());
        // Without a usable stored copy the entry falls back to the built-in file. A remembered
        // built-in hash saves reading the whole file; with no hash and no file the entry gets no
        // path here, and a new one is later counted as missing.
        if (Empty(stored) || !rt::File::Exists(stored))
        {
            GameProgress::DeleteKey(pathKey, kLocal);
            rt::String* builtInHash = GameProgress::GetString(
                Key(entry->m_name, game::kBundleBuiltInHashKeySuffix), S(""), kLocal, nullptr);
            rt::String* builtInPath = nullptr;
            GetBuiltInPath(entry->GetFileName(), &builtInPath, true);
            rt::String* hash = nullptr;
            if (Empty(builtInHash) && !Empty(builtInPath) && rt::File::Exists(builtInPath))
                hash = GetFileHash(builtInPath);
            else if (!Empty(builtInHash))
                hash = builtInHash;
            if (hash != nullptr)
            {
                entry->m_hash = hash;
                entry->m_path = builtInPath;
                // Offline no check will follow, so the built-in copy counts at once. Online the
                // entry stays in Checking until its hash has been compared with the server's.
                if (offline)
                    entry->SetState(BundleState::Ready);
            }
        }
        else
        {
            // The stored hash goes with the stored path and is not computed again here. Offline
            // this entry is still in Checking, and ProcessBundles makes it Ready because it has a
            // path.
            entry->m_hash = GameProgress::GetString(Key(entry->m_name, game::kBundleHashKeySuffix), S(""),
                                                    kLocal, nullptr);
            entry->m_path = stored;
        }
        if (!known)
            s_entries->Add(entry->m_name, entry);
    }
    // Without the asset service nothing would ever answer a check: decide offline.
    const bool haveService = OnlineServicesManager::get_Assets() != nullptr;
    if (haveService && !offline && files->get_Count() > 0)
        StartCoroutine(UpdateCheck(files));
    else
        ProcessBundles(offline || !haveService);
    // The yield is what makes this function a coroutine; without one the body would have to return
    // an iterator itself.
    co_yield nullptr;
}

namespace
{
game::Assets::Names ToNames(rt::List<rt::String*>* files)
{
    game::Assets::Names names;
    for (int32_t i = 0; i < files->get_Count(); ++i)
        names.push_back(U(files->get_Item(i)));
    return names;
}

void DownloadThroughService(const game::Assets::Names& names)
{
    game::Assets* assets = OnlineServicesManager::get_Assets();
    if (assets == nullptr)
        return;
    // The callbacks capture nothing and go to static methods. An answer that comes after the
    // manager is gone therefore meets null statics, which the handlers test for, and not a
    // destroyed object.
    assets->load(
        names,
        [](const std::map<std::string, std::string>& paths) { GameAssetBundleManager::OnDownloaded(paths); },
        [](const game::Assets::Names& failed, const game::Assets::Names& missing)
        { GameAssetBundleManager::OnDownloadFailed(failed, missing); },
        [](const std::map<std::string, std::string>& files, const game::Assets::Names& left, double first,
           double second) { GameAssetBundleManager::OnProgress(files, left, first, second); });
}

// Reports the position within the file list, such as file 2 of 5. The file maps that OnProgress
// fills in are not set here, so a listener has to allow for their absence.
void NotifyProgress(int32_t total, int32_t current)
{
    if (GameAssetBundleManager::OnDownloadProgress == nullptr)
        return;
    auto* info = rt::NewObject<BundleProgressInfo>();
    info->m_number1 = 1;
    info->m_number2 = 0;
    info->m_total = total;
    info->m_current = current;
    GameAssetBundleManager::OnDownloadProgress->Invoke(info);
}

// Entries still waiting for an answer after the timeout: a check that never came is a failed check,
// a download that never came a failed download.
void TimeOut(BundleEntry* entry)
{
    if (entry->State() == BundleState::Checking)
        entry->SetState(BundleState::CheckFailed);
    else if (entry->State() == BundleState::Outdated)
        entry->SetState(BundleState::DownloadFailed);
    else
        return;
    Log(Cat(game::kLogBundleTimedOut, entry->m_name));
}
} // namespace

rt::Iterator GameAssetBundleManager::UpdateCheck(rt::List<rt::String*>* files)
{
    m_progressTotal = files->get_Count();
    m_progressCurrent = 1;
    // In this mode no metadata is asked for: all files are requested together and the answer
    // handlers call ProcessBundles. The waiting routine is there for answers that never come, so
    // this one ends here.
    if (m_downloadAllAtOnce)
    {
        StartCoroutine(AwaitDownloadAll(files));
        DownloadThroughService(ToNames(files));
        co_return;
    }
    for (int32_t i = 0; i < files->get_Count(); ++i)
    {
        m_progressCurrent = i + 1;
        rt::String* file = files->get_Item(i);
        // The files are asked for one at a time; the next request waits for the loop below. Should
        // the service be gone by now, the entry stays in Checking and runs into the timeout.
        if (game::Assets* assets = OnlineServicesManager::get_Assets())
            assets->loadMetadataAsync(
                {U(file)},
                [](const std::map<std::string, game::Assets::Info>& infos)
                {
                    std::map<std::string, std::string> hashes;
                    for (const auto& [name, info] : infos)
                        hashes[name] = info.hash;
                    GameAssetBundleManager::OnMetadata(hashes);
                },
                [](const game::Assets::Names& failed, const game::Assets::Names& missing)
                { GameAssetBundleManager::OnMetadataFailed(failed, missing); });
        NotifyProgress(m_progressTotal, m_progressCurrent);
        BundleEntry* entry = FindEntry(BundleNameOf(file));
        // Taken once per file, so the check and a download that follows share one time limit.
        // Three files that get no answer take about three times the limit.
        const float started = TE::Time::get_realtimeSinceStartup();
        // OnMetadata turns Checking into Ready or into Outdated, and Outdated lasts while the
        // download runs. Ready or one of the failed states ends the wait.
        while (entry != nullptr &&
               (entry->State() == BundleState::Outdated || entry->State() == BundleState::Checking))
        {
            if (TE::Time::get_realtimeSinceStartup() - started > game::kBundleAnswerTimeout)
            {
                TimeOut(entry);
                break;
            }
            co_yield nullptr;
        }
        if (entry != nullptr && entry->State() == BundleState::Ready)
            NotifyProgress(m_progressTotal, m_progressCurrent);
    }
    // Each entry asked for has by now been answered or timed out, so this call can settle the
    // pass.
    ProcessBundles(false);
}

rt::Iterator GameAssetBundleManager::AwaitDownloadAll(rt::List<rt::String*>* files)
{
    const float started = TE::Time::get_realtimeSinceStartup();
    for (;;)
    {
        bool waiting = false;
        for (int32_t i = 0; i < files->get_Count(); ++i)
            if (BundleEntry* entry = FindEntry(BundleNameOf(files->get_Item(i))))
                waiting = waiting || entry->State() == BundleState::Checking;
        // Nothing is waiting any more, so the handler of the last answer has already called
        // ProcessBundles; a second call here would start the loads again.
        if (!waiting)
            co_return;
        if (TE::Time::get_realtimeSinceStartup() - started > game::kBundleAnswerTimeout)
            break;
        co_yield nullptr;
    }
    // Only entries still in Checking are given up; those answered in time keep their result.
    // ProcessBundles then has to be called here, as no answer will do it.
    for (int32_t i = 0; i < files->get_Count(); ++i)
        if (BundleEntry* entry = FindEntry(BundleNameOf(files->get_Item(i))))
            if (entry->State() == BundleState::Checking)
            {
                entry->SetState(BundleState::DownloadFailed);
                Log(Cat(game::kLogBundleTimedOut, entry->m_name));
            }
    ProcessBundles(false);
}

// Compares the server's hashes with those of the local copies and requests the files that differ.
// It goes through the catalogue and not through the answer, so names the catalogue does not know
// are ignored.
void GameAssetBundleManager::OnMetadata(const std::map<std::string, std::string>& hashes)
{
    rt::Frame frame;
    if (s_entries == nullptr)
        return;
    game::Assets::Names outdated;
    for (auto kv : *s_entries)
    {
        BundleEntry* entry = kv.Value;
        const std::string file = U(entry->GetFileName());
        auto found = hashes.find(file);
        // An answer that arrives after its check timed out changes nothing.
        if (found == hashes.end() || entry->State() != BundleState::Checking)
            continue;
        rt::String* serverHash = S(found->second);
        // Kept for OnDownloaded, which measures the delivered file against this hash.
        s_serverHashes->set_Item(entry->GetFileName(), serverHash);
        // An empty hash on either side is no match, not even when both are empty; such an entry is
        // downloaded again.
        if (!Empty(entry->m_hash) && !Empty(serverHash) && rt::StringEquals(entry->m_hash, serverHash))
            entry->SetState(BundleState::Ready);
        else
        {
            entry->SetState(BundleState::Outdated);
            outdated.push_back(file);
        }
    }
    // The request goes out after the loop, when all its entries are in Outdated. OnDownloaded
    // drops files whose entry is not waiting, so the states have to be set first.
    if (!outdated.empty())
        DownloadThroughService(outdated);
}

// Sets one failed state for the names of both lists, which hold file names and are cut to bundle
// names first. With onlyPending an entry that is no longer waiting is passed over, so a late
// failure cannot undo a Ready.
void GameAssetBundleManager::MarkFailed(const std::vector<std::string>& failed,
                                    const std::vector<std::string>& missing, BundleState state,
                                    bool onlyPending)
{
    for (const auto* list : {&failed, &missing})
        for (const std::string& name : *list)
            if (BundleEntry* entry = FindEntry(BundleNameOf(S(name))))
            {
                if (onlyPending && entry->State() != BundleState::Checking &&
                    entry->State() != BundleState::Outdated)
                    continue;
                entry->SetState(state);
            }
}

void GameAssetBundleManager::OnMetadataFailed(const std::vector<std::string>& failed,
                                          const std::vector<std::string>& missing)
{
    rt::Frame frame;
    MarkFailed(failed, missing, BundleState::CheckFailed, true);
}

// Takes in the delivered files. The order matters: the path is checked before the file is read or
// deleted, the hash before anything is stored, and the entry turns Ready last, when path and hash
// belong together.
void GameAssetBundleManager::OnDownloaded(const std::map<std::string, std::string>& paths)
{
    rt::Frame frame;
    for (const auto& [file, localPath] : paths)
    {
        rt::String* name = BundleNameOf(S(file));
        BundleEntry* entry = FindEntry(name);
        if (entry == nullptr)
            continue;
        if (entry->State() != BundleState::Outdated && entry->State() != BundleState::Checking)
            continue; // a late answer after a timeout
        rt::String* path = S(localPath);
        if (!IsAllowedBundlePath(path))
        {
            Log(Cat(game::kLogBundlePathRefused, path));
            entry->SetState(BundleState::DownloadFailed);
            continue;
        }
        rt::String* hash = GetFileHash(path);
        rt::String* serverHash = nullptr;
        if (s_serverHashes != nullptr)
            s_serverHashes->TryGetValue(S(file), &serverHash);
        // Without a remembered hash there is nothing to compare; that is so when all files are
        // requested at once, since no metadata was asked for.
        if (!Empty(serverHash) && !rt::StringEquals(hash, serverHash))
        {
            // The earlier copy and its keys stay as they were.
            Log(Cat(game::kLogBundleHashMismatch, path));
            rt::File::Delete(path);
            // The entry keeps its earlier path if it had one, and ProcessBundles then falls back
            // to that copy.
            entry->SetState(BundleState::DownloadFailed);
            continue;
        }
        Log(rt::StringConcat(
            rt::StringConcat(Cat(game::kLogBundleDownloaded, name), S(game::kLogBundleDownloadedTo)), path));
        // Both keys are written together because the next StartupPass reads them as a pair: the
        // hash says which version lies at the path.
        GameProgress::SetString(Key(name, game::kBundlePathKeySuffix), path, kLocal);
        GameProgress::SetString(Key(name, game::kBundleHashKeySuffix), hash, kLocal);
        entry->m_path = path;
        entry->m_hash = hash;
        entry->SetState(BundleState::Ready);
    }
    // When all files are requested at once, no UpdateCheck loop follows up, so each answer tries
    // to finish the pass. The call returns without effect on the loads while other entries still
    // wait.
    if (s_instance != nullptr && s_instance->m_downloadAllAtOnce)
        s_instance->ProcessBundles(false);
}

void GameAssetBundleManager::OnDownloadFailed(const std::vector<std::string>& failed,
                                          const std::vector<std::string>& missing)
{
    rt::Frame frame;
    MarkFailed(failed, missing, BundleState::DownloadFailed, true);
    // A failure can be the last answer outstanding, so it has to try to finish the pass just as a
    // success does.
    if (s_instance != nullptr && s_instance->m_downloadAllAtOnce)
        s_instance->ProcessBundles(false);
}

void GameAssetBundleManager::OnProgress(const std::map<std::string, std::string>& files,
                                    const std::vector<std::string>& left, double first, double second)
{
    rt::Frame frame;
    // Without a listener the managed copies below would be built for nothing; without a manager
    // there are no counts to report.
    if (OnDownloadProgress == nullptr || s_instance == nullptr)
        return;
    auto* done = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    for (const auto& [file, path] : files)
        done->set_Item(S(file), S(path));
    auto* names = rt::NewObject<rt::List<rt::String*>>();
    for (const std::string& name : left)
        names->Add(S(name));
    auto* info = rt::NewObject<BundleProgressInfo>();
    info->m_number1 = first;
    info->m_number2 = second;
    info->m_files = done;
    info->m_failed = names;
    info->m_total = s_instance->m_progressTotal;
    info->m_current = s_instance->m_progressCurrent;
    OnDownloadProgress->Invoke(info);
}

// Settles the entries and, once none is waiting, starts the start-up loads and ends the pass or
// shows the notice. It may be called early: as long as an answer is outstanding, it starts nothing
// and a later call finishes the work.
void GameAssetBundleManager::ProcessBundles(bool offline)
{
    rt::Frame frame;
    if (s_entries == nullptr)
        return;
    bool pending = false, missing = false;
    for (auto kv : *s_entries)
    {
        BundleEntry* entry = kv.Value;
        if (entry->State() == BundleState::Ready)
            continue;
        // Offline no answer will come, so the waiting states are not honoured and the entry is
        // judged by whether it has a copy.
        if (!offline && (entry->State() == BundleState::Outdated || entry->State() == BundleState::Checking))
        {
            pending = true;
            continue;
        }
        // A failed check or download does no harm when some copy exists: an entry in CheckFailed
        // with a built-in path becomes Ready. Only an entry without a path is missing.
        if (!Empty(entry->m_path))
            entry->SetState(BundleState::Ready);
        else
            missing = true;
    }
    if (pending)
        return;
    int32_t notReady = 0, started = 0;
    for (auto kv : *s_entries)
    {
        BundleEntry* entry = kv.Value;
        if (!entry->get_LoadAtStart())
            continue;
        // A start-up bundle without a copy is counted here and its load is started all the same.
        // That load ends as failed and is noted, so CheckAllLoaded can still reach its full count.
        if (entry->State() != BundleState::Ready)
            ++notReady;
        // LoadBundleRoutine recognises a start-up load by this very callback; with a different one
        // a failed load would not be recorded and the pass could wait for ever.
        StartCoroutine(LoadBundleRoutine(
            entry->m_name, rt::NewDelegate<GameAction, &GameAssetBundleManager::CheckAllLoaded>()));
        ++started;
    }
    // The notice is the required kind only if a start-up bundle is not ready. If just an on-demand
    // bundle lacks a copy, notReady is 0 and the optional one appears. The busy flag stays set
    // until its button is pressed.
    if (missing)
    {
        StartCoroutine(ShowNotice(notReady > 0));
        return;
    }
    s_isBusy = false;
    // With no start-up bundle to load nothing will call CheckAllLoaded: the pass is done now, online as
    // offline (the start-up waits on the flag, and would wait for ever).
    if (started == 0 || OnlineServicesManager::get_Assets() == nullptr)
        s_isReady = true;
}

// Drops the downloaded copies and records the built-in files in their place. A bundle without a
// stored path is left alone.
void GameAssetBundleManager::ResetToBuiltIn()
{
    rt::Frame frame;
    for (int32_t i = 0; i < m_definitions->get_Count(); ++i)
    {
        BundleSpec* spec = m_definitions->get_Item(i);
        if (spec == nullptr)
            continue;
        rt::String* name = spec->m_name;
        Log(Cat(game::kLogResetBundle, name));
        rt::String* pathKey = Key(name, game::kBundlePathKeySuffix);
        if (!GameProgress::HasKey(pathKey, kLocal, nullptr))
        {
            Log(Cat(game::kLogResetNoKey, name));
            continue;
        }
        rt::String* path = GameProgress::GetString(pathKey, S(""), kLocal, nullptr);
        if (!IsAllowedBundlePath(path) || !rt::File::Exists(path))
        {
            // Only files of the bundle folders are ever deleted; another stored path is forgotten.
            Log(Cat(IsAllowedBundlePath(path) ? game::kLogResetNoFile : game::kLogBundlePathRefused, path));
            // The hash key may stay behind here: StartupPass reads it only together with a path
            // that is accepted and exists.
            GameProgress::DeleteKey(pathKey, kLocal);
            continue;
        }
        rt::File::Delete(path);
        Log(Cat(game::kLogResetDeleted, path));
        GameProgress::DeleteKey(pathKey, kLocal);
        GameProgress::DeleteKey(Key(name, game::kBundleHashKeySuffix), kLocal);
        GameProgress::DeleteKey(Key(name, game::kBundleBuiltInHashKeySuffix), kLocal);
        // Put together from the name, because in Awake there may be no catalogue entry yet to ask
        // for its file name.
        rt::String* fileName = rt::StringConcat(rt::StringConcat(name, S(game::kBundleFileSeparator)),
                                                S(game::kBundleExtension));
        rt::String* builtIn = nullptr;
        if (GetBuiltInPath(fileName, &builtIn, true) && rt::File::Exists(builtIn))
        {
            rt::String* hash = GetFileHash(builtIn);
            // Before the first pass there is no entry to update, and the keys written below carry
            // the result over to StartupPass. With a catalogue present, the entry must be changed
            // too or it would go on naming the deleted file.
            if (BundleEntry* entry = FindEntry(name))
            {
                entry->m_path = builtIn;
                entry->m_hash = hash;
                entry->SetState(BundleState::Ready);
            }
            GameProgress::SetString(pathKey, builtIn, kLocal);
            GameProgress::SetString(Key(name, game::kBundleHashKeySuffix), hash, kLocal);
            GameProgress::SetString(Key(name, game::kBundleBuiltInHashKeySuffix), hash, kLocal);
            Log(Cat(game::kLogResetBuiltIn, builtIn));
        }
        else
            Log(Cat(game::kLogResetNoBuiltIn, name));
    }
}

// Closes the episode bundles when the home scene or the set selection is entered, where their
// levels are no longer shown. Other scenes, and bundles without the episode prefix, are not
// affected.
void GameAssetBundleManager::OnModeChanged(ModeChangedEvent event)
{
    rt::Frame frame;
    if (event.sceneName == nullptr || m_definitions == nullptr)
        return;
    const std::string scene = rt::StringToUtf8(event.sceneName);
    if (scene != game::kSceneHome && scene != game::kSceneSetASelect)
        return;
    for (int32_t i = 0; i < m_definitions->get_Count(); ++i)
    {
        BundleSpec* definition = m_definitions->get_Item(i);
        if (definition != nullptr && rt::StringStartsWith(definition->m_name, S(game::kEpisodeBundlePrefix)))
            UnloadBundle(definition->m_name, true);
    }
}

// --- Loading and queries ------------------------------------------------------------------------------

void GameAssetBundleManager::LoadBundle(rt::String* name, GameAction* onLoaded)
{
    rt::Frame frame;
    // For a bundle that is already open nothing happens and onLoaded is not called, so a caller
    // that waits for the callback has to ask IsBundleLoaded first.
    if (IsBundleLoaded(name) || s_instance == nullptr || TE::Object::RtIsNull(s_instance))
        return;
    s_instance->StartCoroutine(s_instance->LoadBundleRoutine(name, onLoaded));
}

// Opens the bundle from its local path over several frames. The callback runs on success or if the
// bundle is already open. An unknown name ends silently, and a failed load requested on demand
// leaves the caller without a callback.
rt::Iterator GameAssetBundleManager::LoadBundleRoutine(rt::String* name, GameAction* onLoaded)
{
    BundleEntry* entry = FindEntry(name);
    if (entry == nullptr)
        co_return;
    // A new delegate for CheckAllLoaded equals the one that ProcessBundles passed, as both name
    // the same static method.
    const bool startLoad =
        onLoaded != nullptr && entry->get_LoadAtStart() &&
        rt::DelegateEquals(onLoaded, rt::NewDelegate<GameAction, &GameAssetBundleManager::CheckAllLoaded>());
    if (entry->get_IsLoaded())
    {
        if (onLoaded != nullptr)
            onLoaded->Invoke();
        co_return;
    }
    TE::AssetBundle* bundle = nullptr;
    // The path is checked again right before it is opened, since m_path can come from a stored
    // key, a download or a reset.
    if (!Empty(entry->m_path) && IsAllowedBundlePath(entry->m_path))
    {
        entry->SetState(BundleState::Loading);
        rt::String* url = entry->m_path;
        // The loader takes URLs. A plain path gets the file prefix, while one that already begins
        // with the file or archive prefix is left as it is.
        if (!rt::StringStartsWith(url, S(game::kFileUrlPrefix), rt::StringComparison::CurrentCulture) &&
            !rt::StringStartsWith(url, S(game::kArchiveUrlPrefix), rt::StringComparison::CurrentCulture))
            url = Cat(game::kFileUrlPrefix, url);
        // Lives to the end of this block, so the download is disposed after the bundle has been
        // taken from it, or when the routine is stopped in the middle of the wait.
        bundle_manager::DownloadGuard guard{rt::NewObject<TE::WWW>(url)};
        while (!guard.www->get_isDone())
            co_yield nullptr;
        if (Empty(guard.www->get_error()))
        {
            bundle = guard.www->get_assetBundle();
            if (bundle == nullptr)
                TE::Debug::LogWarning(S(game::kLogBundleNoAssetBundle));
            else
                bundle->set_name(entry->m_name);
        }
    }
    else if (!Empty(entry->m_path))
        Log(Cat(game::kLogBundlePathRefused, entry->m_path));
    if (bundle != nullptr)
    {
        // The entry is completed before the callback runs, because CheckAllLoaded and other
        // callbacks look at the entry to see whether the bundle is open.
        entry->m_bundle = bundle;
        entry->SetState(BundleState::Ready);
        if (onLoaded != nullptr)
            onLoaded->Invoke();
        co_return;
    }
    // Leaves Loading, or AnyBundleLoading would stay true. The path is kept, so a later request
    // can try again.
    entry->SetState(BundleState::None);
    if (startLoad)
    {
        // A start-up load that failed still ends: the game goes on with the bundles it has.
        Log(Cat(game::kLogBundleLoadFailed, entry->m_name));
        if (s_failedStartLoads != nullptr)
            s_failedStartLoads->Add(entry->m_name);
        // The failed load still has to be counted, and it may be the last one the pass was waiting
        // for. It is added to the set first, as the count reads it.
        CheckAllLoaded();
    }
}

bool GameAssetBundleManager::IsBundleLoaded(rt::String* name)
{
    BundleEntry* entry = FindEntry(name);
    return entry != nullptr && entry->get_IsLoaded();
}

// True as soon as a path is known, whether or not the bundle is open or its check has ended.
bool GameAssetBundleManager::HasLocalCopy(rt::String* name)
{
    BundleEntry* entry = FindEntry(name);
    return entry != nullptr && !Empty(entry->m_path);
}

// An entry is in Outdated from the moment its hash was found to differ until the download is
// answered or times out.
bool GameAssetBundleManager::IsBundleDownloading(rt::String* name)
{
    BundleEntry* entry = FindEntry(name);
    return entry != nullptr && entry->State() == BundleState::Outdated;
}

bool GameAssetBundleManager::AnyBundleLoading()
{
    if (s_entries == nullptr)
        return false;
    for (auto kv : *s_entries)
        if (kv.Value->State() == BundleState::Loading)
            return true;
    return false;
}

void GameAssetBundleManager::UnloadBundle(rt::String* name, bool unloadAllLoadedObjects)
{
    rt::Frame frame;
    if (BundleEntry* entry = FindEntry(name))
        entry->Unload(unloadAllLoadedObjects);
}

rt::String* GameAssetBundleManager::GetEpisodeBundleName(int32_t episodeIndex)
{
    // Turns an episode index into a position in m_definitions: episode 1 uses definition 2 and
    // episode 3 uses definition 1. The table depends on the order of that list, so reordering the
    // definitions means changing it as well. Indexes outside 0 to 5 use definition 0.
    static const int32_t kDefinitionOfEpisode[] = {0, 2, 3, 1, 4, 5};
    const int32_t index = episodeIndex >= 0 && episodeIndex < 6 ? kDefinitionOfEpisode[episodeIndex] : 0;
    // A list shorter than the table asks for gives null, so callers have to allow for an episode
    // without a bundle.
    if (s_instance == nullptr || index >= s_instance->m_definitions->get_Count())
        return nullptr;
    BundleSpec* spec = s_instance->m_definitions->get_Item(index);
    return spec != nullptr ? spec->m_name : nullptr;
}

void GameAssetBundleManager::CheckAllLoaded()
{
    rt::Frame frame;
    if (s_entries == nullptr)
        return;
    // Only the start-up bundles count: a bundle opened on demand (a level's) stays open across scenes
    // and passes, and counting it would end a later pass early or never.
    int32_t finished = 0, atStart = 0;
    for (auto kv : *s_entries)
    {
        BundleEntry* entry = kv.Value;
        if (!entry->get_LoadAtStart())
            continue;
        ++atStart;
        if (entry->get_IsLoaded() ||
            (s_failedStartLoads != nullptr && s_failedStartLoads->Contains(entry->m_name)))
            ++finished;
    }
    // Also true with no start-up bundles, 0 of 0. The event can be raised more than once: in a
    // repeated pass with two bundles already open, both callbacks find 2 of 2, so listeners must
    // bear a second call.
    if (finished == atStart)
    {
        s_isReady = true;
        if (GameAction* ready = OnBundlesReady)
            ready->Invoke();
    }
}

// Gives an asset from an open bundle, and null for anything else: a closed or unknown bundle, a
// missing asset, one of the wrong type or a managed exception while loading. It does not open a
// bundle itself.
TE::Object* GameAssetBundleManager::LoadAssetTyped(rt::String* bundleName, rt::String* assetName,
                                                   rt::Class* type)
{
    rt::Frame frame;
    if (Empty(bundleName) || Empty(assetName))
        return nullptr;
    BundleEntry* entry = FindEntry(bundleName);
    if (entry == nullptr || !entry->get_IsLoaded())
        return nullptr;
    try
    {
        TE::Object* asset = entry->m_bundle->LoadAsset(assetName, rt::ClassGetTypeObject(type));
        // The loaded object's own class is checked, so a caller can cast the result to the type it
        // asked for.
        return asset != nullptr && rt::ClassIsSubclassOf(rt::ObjectGetClass(asset), type) ? asset : nullptr;
    }
    catch (const rt::ManagedException&)
    {
        return nullptr;
    }
}

TE::Object* GameAssetBundleManager::FindAssetTyped(rt::String* assetName, rt::Class* type)
{
    if (Empty(assetName) || s_entries == nullptr)
        return nullptr;
    // The first open bundle holding a fitting asset wins; if two bundles use the same asset name,
    // the catalogue's order decides.
    for (auto kv : *s_entries)
        if (TE::Object* found = LoadAssetTyped(kv.Key, assetName, type))
            return found;
    return nullptr;
}

// Run by the button of the required notice. The flag is cleared so that the new pass can show a
// notice again if the bundle is still missing, and the pass goes online because only a download
// can help.
void GameAssetBundleManager::RetryAfterNotice()
{
    rt::Frame frame;
    m_noticeShown = false;
    if (!TE::Object::RtIsNull(m_notice))
        TE::Object::Destroy(m_notice);
    m_notice = nullptr;
    StartPass(false);
}

// The notice's texts (its text meshes, inactive ones included) with their renderers switched on or off.
void GameAssetBundleManager::SetNoticeTextsVisible(bool visible)
{
    rt::Frame frame;
    if (TE::Object::RtIsNull(m_notice))
        return;
    rt::Array<TE::TextMesh*>* texts = m_notice->GetComponentsInChildren<TE::TextMesh>(true);
    // The language matters for wrapping alone, so it is not looked up when the texts are being
    // hidden.
    const bool special = visible && TextLocalization::IsCurrentLanguageSpecial();
    for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
    {
        TE::TextMesh* text = (*texts)[i];
        if (auto* renderer = text->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
            renderer->set_enabled(visible);
        // Wrapping is left out while hiding, because the texts have not been laid out at that
        // point.
        if (visible)
            TextLocalization::WrapText(text, special ? kNoticeLineSpecial : kNoticeLine);
    }
}

rt::Iterator GameAssetBundleManager::ShowNotice(bool required)
{
    // A notice that is already up is not put on top of itself; RetryAfterNotice and
    // OnServicesFailed clear the flag.
    if (m_noticeShown)
        co_return;
    TE::Object* prefab =
        TE::Resources::Load(S(required ? game::kRequiredBundleNotice : game::kOptionalBundleNotice));
    if (prefab != nullptr)
        m_notice = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    // The texts stay hidden until they have been laid out, two frames on, and are wrapped then.
    SetNoticeTextsVisible(false);
    // A missing required bundle offers a new try; without an optional one the game goes on with what it has.
    rt::Array<PressButton*>* buttons =
        TE::Object::RtIsNull(m_notice) ? nullptr : m_notice->GetComponentsInChildren<PressButton>(true);
    // Only the first button found gets the action, so the prefab's order decides which one it is.
    if (buttons != nullptr && buttons->Length() > 0)
    {
        auto* action = rt::NewObject<MethodReference>();
        // The method is bound by its name as text. Renaming either method means changing it here
        // and keeping it registered in RegisterClass; the compiler would not notice a mismatch.
        action->Bind(this, S(required ? "RetryAfterNotice" : "OnServicesFailed"));
        (*buttons)[0]->m_action = action;
    }
    // A test-device build (option 4) adds its developer overlay to the notice, so that a tester whose
    // bundles are missing can register the device for the test content from there.
    BuildConfig* config = BuildConfig::get_Instance();
    // The tests run from left to right: the option is asked for only once the configuration is
    // known to be live and to have its data.
    if (!TE::Object::RtIsNull(m_notice) && !TE::Object::RtIsNull(config) && config->m_data != nullptr &&
        config->get_Option04())
        m_notice->AddComponent<TestDeviceOverlay>();
    co_yield nullptr;
    co_yield nullptr;
    SetNoticeTextsVisible(true);
    m_noticeShown = true;
}

// Registers the loader first and then this class under the name "AssetBundleManager", which
// differs from the C++ name. Fields and methods are found by the names listed here, among them the
// two that the notice button is bound to.
void GameAssetBundleManager::RegisterClass(rt::Image* image)
{
    BundleLoader::RegisterClass(image);
    using M = GameAssetBundleManager;
    // Inside this method S is a set of method flags and hides the text helper S() from the top of
    // the file.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t PS = rt::FieldAttr::Public;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "AssetBundleManager",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(M, OnBundlesReady, PS)
        .TORVO_RT_STATIC_FIELD(M, OnDownloadProgress, PS)
        .TORVO_RT_STATIC_FIELD(M, s_instance, P)
        .TORVO_RT_STATIC_FIELD(M, s_entries, P)
        .TORVO_RT_STATIC_FIELD(M, s_isBusy, P)
        .TORVO_RT_STATIC_FIELD(M, s_isReady, PS)
        .TORVO_RT_STATIC_FIELD(M, s_resetRequested, P)
        .TORVO_RT_STATIC_FIELD(M, s_serverHashes, P)
        .TORVO_RT_STATIC_FIELD(M, s_failedStartLoads, P)
        .TORVO_RT_FIELD(M, m_noticeShown, P)
        .TORVO_RT_FIELD(M, m_initCount, P)
        .TORVO_RT_FIELD(M, m_definitions, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_progressTotal, P)
        .TORVO_RT_FIELD(M, m_progressCurrent, P)
        .TORVO_RT_FIELD(M, m_downloadAllAtOnce, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_notice, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, OnServicesReady)
        .TORVO_RT_METHOD(M, OnServicesFailed)
        .TORVO_RT_METHOD(M, StartInitialisation)
        .TORVO_RT_METHOD(M, RequestReset, S)
        .TORVO_RT_METHOD(M, ResetToBuiltIn)
        .TORVO_RT_METHOD(M, get_IsBusy, S)
        .TORVO_RT_METHOD(M, LoadBundle, S)
        .TORVO_RT_METHOD(M, IsBundleLoaded, S)
        .TORVO_RT_METHOD(M, HasLocalCopy, S)
        .TORVO_RT_METHOD(M, IsBundleDownloading, S)
        .TORVO_RT_METHOD(M, AnyBundleLoading, S)
        .TORVO_RT_METHOD(M, UnloadBundle, S)
        .TORVO_RT_METHOD(M, OnModeChanged)
        .TORVO_RT_METHOD(M, GetEpisodeBundleName, S)
        .TORVO_RT_METHOD(M, CheckAllLoaded, S)
        .TORVO_RT_METHOD(M, GetFileHash, S)
        .TORVO_RT_METHOD(M, RetryAfterNotice);
}
