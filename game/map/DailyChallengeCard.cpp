/*
 * Runs one card through its states: a press checks the connection, then waits for the challenge
 * data and the online services, then asks the asset service for the slot's preview. SetState is
 * where the state changes and the child objects are switched to match, while ShowOffline changes
 * only the look. The download's callbacks come back through Find, which checks the two static maps
 * filled in Awake, and OnPreviewLoaded reads, checks and decodes the file before the card becomes
 * loaded. LoadPreview refuses to start while m_loading is set, so a card has one download running
 * from its own point of view.
 */
#include "game/map/DailyChallengeCard.h"

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DailyChallenge.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "engine/scripting/api/input/Time.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Files.h"

namespace TE = TorvoEngine;

namespace challenge_card
{
// Asks the engine's null test instead of comparing pointers. OnTimeout puts this question to its
// own object, where a pointer compare would tell nothing.
bool Alive(TE::Object* object)
{
    return !TE::Object::RtIsNull(object);
}
// Lets SetState and ShowOffline switch optional children without a test at each call: a child that
// is not assigned is skipped.
void SetActive(TE::GameObject* object, bool active)
{
    if (Alive(object))
        object->SetActive(active);
}
void Warn(const std::string& text)
{
    TE::Debug::LogWarning(rt::StringNew(("Daily challenge card: " + text).c_str()));
}
// Reads the high byte first, as JPEG stores its lengths and sizes: the bytes 0x01 0x2C give 256 +
// 44 = 300. The caller must have checked that two bytes are there.
uint32_t BigEndian16(const uint8_t* p)
{
    return (uint32_t{p[0]} << 8) | p[1];
}
// Each byte is widened to uint32_t before the shift, because a first byte of 0x80 or more shifted
// by 24 would not fit a signed int. The bytes 00 00 04 00 give 1024.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
} // namespace challenge_card

// Reads only the header and decodes no pixels, so the size is known before memory is spent on the
// image. The outputs are written only when it returns true. Each read is covered by a size test
// before it, so a truncated file ends in false.
bool PreviewImageCheck::HeaderSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes are the 8 of the signature, 4 of the chunk length, 4 of the chunk type and 4 each
    // for width and height. A shorter PNG falls through to the JPEG test, fails it on its first
    // byte and returns false.
    if (size >= 24 && std::equal(kPng, kPng + 8, data))
    {
        // The first chunk of a PNG must be IHDR with 13 bytes of data. With anything else there,
        // bytes 16 to 23 would not be the width and height.
        if (challenge_card::BigEndian32(data + 8) != 13 || data[12] != 'I' || data[13] != 'H' || data[14] != 'D' ||
            data[15] != 'R')
            return false;
        *width = challenge_card::BigEndian32(data + 16);
        *height = challenge_card::BigEndian32(data + 20);
        return true;
    }
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8)
    {
        // The markers up to the first start-of-frame, whose header holds the height and width.
        size_t at = 2;
        // A marker with its length field takes four bytes, so the loop stops when fewer are left.
        // Every pass moves forward by at least one byte, so it ends on any input.
        while (at + 4 <= size)
        {
            if (data[at] != 0xFF)
                return false;
            const uint8_t marker = data[at + 1];
            // A marker may be preceded by extra 0xFF bytes. Moving by one keeps the last 0xFF as
            // the start of the marker.
            if (marker == 0xFF)
            {
                ++at; // fill byte
                continue;
            }
            // These markers stand alone with no length field, so reading one would take the next
            // marker's bytes for a length.
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            {
                at += 2;
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA)
                return false; // the image data starts (or ends) before any frame header
            // The length counts its own two bytes but not the two of the marker, so a value under
            // 2 is malformed. A segment at 2 with length 16 puts the next marker at 2 + 2 + 16 =
            // 20.
            const uint32_t length = challenge_card::BigEndian16(data + at + 2);
            if (length < 2)
                return false;
            // The range 0xC0 to 0xCF holds the start-of-frame markers except for three: 0xC4
            // (Huffman tables), 0xC8 (reserved) and 0xCC (arithmetic coding conditioning), which
            // are skipped like other segments.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame)
            {
                // The frame header goes on after the marker with length (2), precision (1), height
                // (2) and width (2). That makes 7 bytes of segment and 9 from the marker on, with
                // the height at offset 5, ahead of the width at 7.
                if (at + 9 > size || length < 7)
                    return false;
                *height = challenge_card::BigEndian16(data + at + 5);
                *width = challenge_card::BigEndian16(data + at + 7);
                return true;
            }
            at += 2 + length;
        }
    }
    return false;
}

// Tests run from cheap to costly and the first failure gives the text that OnPreviewLoaded logs.
// The limits themselves are allowed: 8388608 bytes pass and 8388609 do not.
std::string PreviewImageCheck::Check(const uint8_t* data, size_t size)
{
    if (size == 0)
        return "the preview file is empty";
    if (size > static_cast<size_t>(kMaxBytes))
        return "the preview file is larger than 8 MiB";
    int64_t width = 0, height = 0;
    if (!HeaderSize(data, size, &width, &height))
        return "the preview file is no PNG or JPEG image";
    // PNG sizes are 32-bit unsigned, so they are held in int64_t, where 4294967295 stays positive
    // and is refused as too large instead of wrapping to a negative number. A side of 16384
    // passes, 16385 does not, and a zero side is refused too.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return "the preview image is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels (at most 16384 a side)";
    return {};
}

// The counter is raised before it is read, so the first card gets 1. The serial tells apart two
// cards that hold the same slot one after the other.
void DailyChallengeCard::Ctor()
{
    m_serial = ++s_nextSerial;
    GameBehaviour::Ctor();
}

// Enters the card in both static maps under its slot, which must happen before a download is
// asked, since Find looks there for the answers.
void DailyChallengeCard::Awake()
{
    m_servicesAwaited = false;
    if (s_cards == nullptr)
        s_cards = rt::NewObject<rt::Dictionary<int32_t, DailyChallengeCard*>>(10);
    if (s_materials == nullptr)
        s_materials = rt::NewObject<rt::Dictionary<int32_t, TE::Material*>>(10);
    // Replaces an earlier card's entry for the same slot. From here on answers meant for that card
    // fail the serial test in Find.
    s_cards->set_Item(m_slot, this);
    TE::Renderer* renderer = challenge_card::Alive(m_previewQuad) ? m_previewQuad->GetComponent<TE::Renderer>() : nullptr;
    // The entry is written even without a renderer, with null as the material. Find refuses such a
    // card, so download answers do not reach it.
    s_materials->set_Item(m_slot, challenge_card::Alive(renderer) ? renderer->get_material() : nullptr);
    SetState(kIdle);
}

// Undoes the registrations made in Awake, Press, OnConnectionChecked and WaitForServices, so that
// none of these sources calls back into a destroyed card.
void DailyChallengeCard::OnDestroy()
{
    // Only this card's own entries: a stale card never removes its successor of the slot.
    DailyChallengeCard* registered = nullptr;
    if (s_cards != nullptr && s_cards->TryGetValue(m_slot, &registered) && registered == this)
    {
        s_cards->Remove(m_slot);
        if (s_materials != nullptr)
            s_materials->Remove(m_slot);
    }
    // The instance is read directly after the test, so tearing down a card does not go through
    // get_Instance.
    if (Singleton<DailyChallenge>::IsInstantiated())
    {
        DailyChallenge* daily = Singleton<DailyChallenge>::s_instance;
        daily->remove_OnInitialized(m_waitHandler);
        daily->remove_OnSetChanged(m_loadHandler);
    }
    OnlineServicesManager::remove_ServicesReady(m_waitHandler);
    // The delegate is built again from the same object and method as the one handed over in Press.
    if (InternetReachability::Exists())
        InternetReachability::RemoveCallback(
            rt::NewDelegate<ConnectivityCallback, &DailyChallengeCard::OnConnectionChecked>(this));
}

// Switches the children, flags and events that belong to a state. It may be called again with the
// current state: Press does so with kLoaded to refresh the completed look without a download. A
// value outside the five constants is stored but switches none of the indicator objects.
void DailyChallengeCard::SetState(int32_t state)
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    // The slot is range-checked because the set may be absent or hold fewer entries than there are
    // cards. In those cases the card counts as not completed.
    const bool completed = challenge_card::Alive(daily) && daily->HasSet() && m_slot >= 0 &&
                           m_slot < daily->SetCount() && daily->IsCompleted(m_slot);
    m_state = state;
    const bool keepsModel = state == kLoaded;
    // The model is only hidden here. BuildPreview destroys it and makes a new one when the card is
    // loaded again.
    if (!keepsModel && challenge_card::Alive(m_model))
        m_model->SetActive(false);
    switch (state)
    {
    case kIdle:
        challenge_card::SetActive(m_hiddenObject, false);
        challenge_card::SetActive(m_previewQuad, false);
        challenge_card::SetActive(m_completedMarker, false);
        challenge_card::SetActive(m_loadingIndicator, false);
        m_loaded = false;
        break;
    case kLoading:
        challenge_card::SetActive(m_retryIndicator, false);
        challenge_card::SetActive(m_hiddenObject, false);
        challenge_card::SetActive(m_previewQuad, false);
        challenge_card::SetActive(m_completedMarker, false);
        challenge_card::SetActive(m_loadingIndicator, true);
        m_loaded = false;
        // Unlike m_loadedEvent, this event keeps its handlers, so they run at the start of every
        // load.
        if (m_loadingStartedEvent != nullptr)
            m_loadingStartedEvent->Invoke();
        break;
    case kFailed:
        challenge_card::SetActive(m_retryIndicator, true);
        challenge_card::SetActive(m_previewQuad, false);
        challenge_card::SetActive(m_completedMarker, false);
        challenge_card::SetActive(m_loadingIndicator, false);
        m_loaded = false;
        break;
    case kLoaded:
    {
        challenge_card::SetActive(m_retryIndicator, false);
        challenge_card::SetActive(m_hiddenObject, false);
        challenge_card::SetActive(m_previewQuad, true);
        challenge_card::SetActive(m_completedMarker, completed);
        challenge_card::SetActive(m_loadingIndicator, false);
        challenge_card::SetActive(m_readyObject, true);
        TE::Material* material = nullptr;
        // The completed look is a number on the quad's material, 1 or 0. It is written on each
        // pass, so a card that was shown completed goes back to normal when a new set arrives.
        if (s_materials != nullptr && s_materials->TryGetValue(m_slot, &material) && challenge_card::Alive(material))
            material->SetFloat(rt::StringNew(kCompletedProperty), completed ? 1.0f : 0.0f);
        BuildPreview(completed);
        m_loaded = true;
        // The handlers run once per registration. The field is cleared before the call, so a
        // handler that registers itself again during the call is kept for the next load.
        GameAction* loaded = m_loadedEvent;
        m_loadedEvent = nullptr;
        if (loaded != nullptr)
            loaded->Invoke();
        break;
    }
    case kTimedOut:
        challenge_card::SetActive(m_hiddenObject, false);
        challenge_card::SetActive(m_previewQuad, false);
        challenge_card::SetActive(m_completedMarker, false);
        challenge_card::SetActive(m_loadingIndicator, false);
        // The coroutine is started only while the object is active in the scene. A card that times
        // out while hidden keeps state 4 and gets no automatic retry.
        if (get_gameObject()->get_activeInHierarchy())
            StartCoroutine(Retry());
        m_loaded = false;
        break;
    default:
        break;
    }
    // Set last, after the events above, so their handlers still see the value from the previous
    // state.
    m_loading = state == kLoading;
}

// Changes only what is visible and leaves m_state and the flags alone. The ready object switched
// off here comes back on in the kLoaded state.
void DailyChallengeCard::ShowOffline()
{
    challenge_card::SetActive(m_readyObject, false);
    challenge_card::SetActive(m_hiddenObject, false);
    challenge_card::SetActive(m_loadingIndicator, false);
    challenge_card::SetActive(m_completedMarker, false);
    challenge_card::SetActive(m_previewQuad, true);
    challenge_card::SetActive(m_retryIndicator, true);
}

// Ignored while a download runs. A loaded card only redraws itself, which picks up a challenge
// completed since. Any other card starts over with a connection check and shows the offline look
// until the answer comes.
void DailyChallengeCard::Press()
{
    if (m_loading)
        return;
    if (m_loaded)
    {
        if (m_state == kLoaded)
            SetState(kLoaded);
        if (m_state != kIdle && m_state != kFailed)
            return;
    }
    ShowOffline();
    InternetReachability::CheckConnection(
        rt::NewDelegate<ConnectivityCallback, &DailyChallengeCard::OnConnectionChecked>(this));
}

// Takes the card to the first step still missing: the challenge data, then the services, then the
// download. Once the services have been reached, later presses go straight to LoadPreview.
void DailyChallengeCard::OnConnectionChecked(bool online)
{
    if (!online)
    {
        ShowOffline();
        return;
    }
    if (m_servicesAwaited)
    {
        LoadPreview();
        return;
    }
    // The handler is created once and kept, so the same delegate object serves for adding and
    // removing in every later call.
    if (m_waitHandler == nullptr)
        m_waitHandler = rt::NewDelegate<GameAction, &DailyChallengeCard::WaitForServices>(this);
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (challenge_card::Alive(daily) && daily->IsInitialized())
    {
        WaitForServices();
        return;
    }
    ShowOffline();
    if (challenge_card::Alive(daily))
    {
        // Removed before it is added, so several presses before the data arrives still leave one
        // subscription and one call.
        daily->remove_OnInitialized(m_waitHandler);
        daily->add_OnInitialized(m_waitHandler);
    }
}

// Reached directly from OnConnectionChecked, or as the handler of OnInitialized or ServicesReady.
// While the services' flag is false it subscribes to ServicesReady and returns, and that event
// brings it back here.
void DailyChallengeCard::WaitForServices()
{
    if (m_waitHandler == nullptr)
        m_waitHandler = rt::NewDelegate<GameAction, &DailyChallengeCard::WaitForServices>(this);
    if (!OnlineServicesManager::get_IsSecondaryFlag())
    {
        OnlineServicesManager::remove_ServicesReady(m_waitHandler);
        OnlineServicesManager::add_ServicesReady(m_waitHandler);
        return;
    }
    // From now on OnConnectionChecked skips the waiting steps.
    m_servicesAwaited = true;
    if (m_loadHandler == nullptr)
        m_loadHandler = rt::NewDelegate<GameAction, &DailyChallengeCard::LoadPreview>(this);
    if (DailyChallenge* daily = DailyChallenge::get_Instance(); challenge_card::Alive(daily))
    {
        // Makes the card load again when the challenge set changes, with no press needed. Removing
        // first keeps it to one subscription when this method runs more than once.
        daily->remove_OnSetChanged(m_loadHandler);
        daily->add_OnSetChanged(m_loadHandler);
    }
    OnlineServicesManager::remove_ServicesReady(m_waitHandler);
    LoadPreview();
}

// Starts one download for the slot's current entry. It returns without touching the state when a
// load is running, the asset service is missing, or the set has no entry for this slot.
void DailyChallengeCard::LoadPreview()
{
    game::Assets* assets = OnlineServicesManager::get_Assets();
    if (m_loading || assets == nullptr)
        return;
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (!challenge_card::Alive(daily) || !daily->HasSet() || m_slot < 0 || m_slot >= daily->SetCount())
        return;
    // The entry comes from the live events' data: an episode or level outside the tables has no preview
    // name, and the card shows the failed look instead of asking for one.
    ChallengeInfo entry = daily->get_Challenges()->Data()[m_slot];
    try
    {
        m_assetKey = entry.GetAssetKey();
    }
    catch (const rt::ManagedException&)
    {
        challenge_card::Warn("no preview for episode index " + std::to_string(entry.episodeIndex) +
                             ", level index " + std::to_string(entry.levelIndex));
        m_assetKey = nullptr;
        SetState(kFailed);
        return;
    }
    // Set before the request, so m_loading already blocks a second load and an answer that came
    // during the call would find the card in the loading state.
    SetState(kLoading);
    // Without a runner the download still goes ahead, only with no time limit.
    if (CoroutineRunner* runner = CoroutineRunner::get_Instance(); challenge_card::Alive(runner))
        runner->StartDelayedCall(rt::NewDelegate<GameAction, &DailyChallengeCard::OnTimeout>(this), true,
                                 kTimeoutSeconds);
    ++m_loads;
    const int32_t slot = m_slot;
    const int32_t serial = m_serial;
    // The callbacks capture two numbers and not this, because the card can be destroyed while the
    // download is running. The fourth callback, for progress, is left empty.
    assets->load(
        {rt::StringToUtf8(m_assetKey)},
        [slot, serial](const std::map<std::string, std::string>& paths) { OnLoadSucceeded(slot, serial, paths); },
        [slot, serial](const game::Assets::Names&, const game::Assets::Names&) { OnLoadFailed(slot, serial); },
        [](const std::map<std::string, std::string>&, const game::Assets::Names&, double, double) {});
}

// The timer is not cancelled when a load ends, so it can fire on a card that is already loaded or
// failed. The state test then leaves the card as it is.
void DailyChallengeCard::OnTimeout()
{
    if (challenge_card::Alive(this) && m_state == kLoading)
        SetState(kTimedOut);
}

// Waits on real time, one frame per pass, so a changed or paused game time does not stretch the
// wait.
rt::Iterator DailyChallengeCard::Retry()
{
    const float until = TE::Time::get_realtimeSinceStartup() + kRetrySeconds;
    while (TE::Time::get_realtimeSinceStartup() < until)
        co_yield nullptr;
    // During the wait a press may have started another load, or the late download may have arrived
    // and been shown. In both cases the state is no longer kTimedOut and nothing is asked again.
    if (m_state == kTimedOut)
        LoadPreview();
}

// Beyond slot and serial it requires a live material, and OnPreviewLoaded relies on that when it
// sets the texture. Example: card 4 of slot 2 is replaced by card 7, so an answer carrying (2, 4)
// finds card 7, the serials differ, and null is returned.
DailyChallengeCard* DailyChallengeCard::Find(int32_t slot, int32_t serial)
{
    DailyChallengeCard* card = nullptr;
    if (s_cards == nullptr || s_materials == nullptr || !s_cards->TryGetValue(slot, &card))
        return nullptr;
    if (!challenge_card::Alive(card) || card->m_serial != serial)
        return nullptr;
    TE::Material* material = nullptr;
    if (!s_materials->TryGetValue(slot, &material) || !challenge_card::Alive(material))
        return nullptr;
    return card;
}

// Find does not look at the state, so a download that completes after the timeout is still shown.
void DailyChallengeCard::OnLoadSucceeded(int32_t slot, int32_t serial, const std::map<std::string, std::string>& paths)
{
    if (DailyChallengeCard* card = Find(slot, serial))
        OnPreviewLoaded(card, paths);
}

void DailyChallengeCard::OnLoadFailed(int32_t slot, int32_t serial)
{
    if (DailyChallengeCard* card = Find(slot, serial))
    {
        challenge_card::Warn("the preview " + rt::StringToUtf8(card->m_assetKey) + " could not be downloaded");
        OnPreviewFailed(card);
    }
}

// Carries the file from disk to the quad. Each failure puts its text in problem, so that after the
// stream is closed a single place logs it and sets the failed state.
void DailyChallengeCard::OnPreviewLoaded(DailyChallengeCard* card, const std::map<std::string, std::string>& paths)
{
    // LoadPreview clears the key when the current entry has no preview name. An answer to an
    // earlier request is then dropped.
    if (card->m_assetKey == nullptr || rt::StringLength(card->m_assetKey) == 0)
        return;
    const std::string key = rt::StringToUtf8(card->m_assetKey);
    const auto found = paths.find(key);
    rt::String* path = found == paths.end() ? nullptr : rt::StringNew(found->second.c_str());
    if (path == nullptr || !rt::File::Exists(path))
    {
        challenge_card::Warn("no preview file for " + key);
        OnPreviewFailed(card);
        return;
    }
    // Downloaded bytes: opened read-only, refused past 8 MiB or 16384 pixels a side before decoding.
    rt::FileStream* stream = nullptr;
    std::string problem;
    try
    {
        stream = rt::File::OpenRead(path);
        const int64_t length = stream->get_Length();
        // Tested before the array is made. It bounds the memory used and also keeps the cast of
        // the length to int32_t in range.
        if (length > PreviewImageCheck::kMaxBytes)
            problem = "the preview file is larger than 8 MiB";
        else
        {
            auto* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(length));
            int32_t read = 0;
            // Read may return fewer bytes than asked, so it is repeated from where it stopped.
            // Zero means the file ended early, and the count test below reports that.
            while (read < bytes->Length())
            {
                const int32_t got = stream->Read(bytes, read, bytes->Length() - read);
                if (got <= 0)
                    break;
                read += got;
            }
            if (read != bytes->Length())
                problem = "the preview file could not be read whole";
            else
                problem = PreviewImageCheck::Check(bytes->Data(), static_cast<size_t>(bytes->Length()));
            if (problem.empty())
            {
                // The engine makes no texture of 0 x 0: a small one, which the decoded image resizes.
                auto* texture = rt::NewObject<TE::Texture2D>(2, 2, 5, true);
                // Decoding comes after the header check, yet it can still fail, as a valid header
                // may be followed by damaged data.
                if (!texture->LoadImage(bytes))
                    problem = "the preview image could not be decoded";
                else
                {
                    TE::Material* material = nullptr;
                    s_materials->TryGetValue(card->m_slot, &material);
                    material->set_mainTexture(texture);
                }
            }
        }
    }
    catch (const rt::ManagedException& e)
    {
        problem = "the preview file could not be read: " + e.Message();
    }
    // Closed on the success and failure paths alike, and before SetState runs the loaded handlers.
    if (stream != nullptr)
        stream->Dispose();
    if (!problem.empty())
    {
        challenge_card::Warn(problem + " (" + key + ")");
        OnPreviewFailed(card);
        return;
    }
    card->SetState(kLoaded);
}

// Common end for a refused download and an unusable file. Unlike a timeout, the failed state
// starts no Retry.
void DailyChallengeCard::OnPreviewFailed(DailyChallengeCard* card)
{
    card->m_loading = false;
    card->SetState(kFailed);
}

// Rebuilds the 3D model from nothing at each call, so a changed challenge type never leaves the
// old model behind. A completed challenge gets none, as its marker is shown instead.
void DailyChallengeCard::BuildPreview(bool completed)
{
    if (challenge_card::Alive(m_model))
        TE::Object::Destroy(m_model);
    m_model = nullptr;
    if (completed)
        return;
    DailyChallenge* daily = DailyChallenge::get_Instance();
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (!challenge_card::Alive(daily) || !challenge_card::Alive(data) || data->m_challengePrefabs == nullptr ||
        !challenge_card::Alive(m_modelParent))
        return;
    const int32_t type = daily->GetChallengeType(m_slot);
    if (type < 0 || type >= data->m_challengePrefabs->get_Count())
        return; // an unknown type from the live events: no model
    TE::GameObject* prefab = data->m_challengePrefabs->get_Item(type);
    // Only the named child of the prefab is copied, not the prefab as a whole. A prefab without
    // that child gives a card without a model.
    TE::Transform* child = challenge_card::Alive(prefab) ? prefab->get_transform()->Find(rt::StringNew(kModelChild)) : nullptr;
    if (!challenge_card::Alive(child))
        return;
    m_model = rt::Cast<TE::GameObject>(TE::Object::Instantiate(child->get_gameObject()));
    const int32_t layer = m_modelParent->get_gameObject()->get_layer();
    m_model->set_layer(layer);
    m_model->get_transform()->set_parent(m_modelParent);
    // Set after the parent, because a local position is measured from the parent: zero puts the
    // model on the parent's origin.
    m_model->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    TE::Transform* model = m_model->get_transform();
    // The layer is applied to the model and its direct children. Objects nested deeper keep the
    // layer they have in the prefab.
    for (int32_t i = 0; i < model->get_childCount(); ++i)
        model->GetChild(i)->get_gameObject()->set_layer(layer);
    // Passing true includes inactive renderers, so a part that is switched on later is already in
    // the right sorting layer.
    for (TE::Renderer* renderer : *m_model->GetComponentsInChildren<TE::Renderer>(true))
        renderer->set_sortingLayerName(rt::StringNew(kModelSortingLayer));
}

// Describes the class to the runtime. The Stored fields, among them the slot number and the child
// objects, are public and serialized, while the P fields are run state and marked as not
// serialized.
void DailyChallengeCard::RegisterClass(rt::Image* image)
{
    using C = DailyChallengeCard;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "DailyChallengeCard",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_loadedEvent, P)
        .TORVO_RT_FIELD(C, m_loadingStartedEvent, P)
        .TORVO_RT_FIELD(C, m_hiddenObject, Stored)
        .TORVO_RT_FIELD(C, m_loadingIndicator, Stored)
        .TORVO_RT_FIELD(C, m_previewQuad, Stored)
        .TORVO_RT_FIELD(C, m_retryIndicator, Stored)
        .TORVO_RT_FIELD(C, m_modelParent, Stored)
        .TORVO_RT_FIELD(C, m_completedMarker, Stored)
        .TORVO_RT_FIELD(C, m_readyObject, Stored)
        .TORVO_RT_FIELD(C, m_slot, Stored)
        .TORVO_RT_FIELD(C, m_loading, P)
        .TORVO_RT_FIELD(C, m_loaded, P)
        .TORVO_RT_FIELD(C, m_servicesAwaited, P)
        .TORVO_RT_FIELD(C, m_assetKey, P)
        .TORVO_RT_FIELD(C, m_model, P)
        .TORVO_RT_FIELD(C, m_state, P)
        .TORVO_RT_FIELD(C, m_serial, P)
        .TORVO_RT_FIELD(C, m_loads, P)
        .TORVO_RT_FIELD(C, m_waitHandler, P)
        .TORVO_RT_FIELD(C, m_loadHandler, P)
        .TORVO_RT_STATIC_FIELD(C, s_cards, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(C, s_materials, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(C, s_nextSerial, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Press)
        .TORVO_RT_METHOD(C, SetState)
        .TORVO_RT_METHOD(C, ShowOffline)
        .TORVO_RT_METHOD(C, OnConnectionChecked)
        .TORVO_RT_METHOD(C, WaitForServices)
        .TORVO_RT_METHOD(C, LoadPreview)
        .TORVO_RT_METHOD(C, OnTimeout)
        .TORVO_RT_METHOD(C, Retry)
        .TORVO_RT_METHOD(C, get_IsLoaded)
        .TORVO_RT_METHOD(C, get_State)
        .TORVO_RT_METHOD(C, add_Loaded)
        .TORVO_RT_METHOD(C, remove_Loaded)
        .TORVO_RT_METHOD(C, add_LoadingStarted)
        .TORVO_RT_METHOD(C, remove_LoadingStarted);
}
