#include "game/ui/menus/PackSelectScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/WebViewOverlay.h"
#include "game/ui/GameCenterBackend.h"
#include "game/ui/GameData.h"
#include "game/ui/TransformUtil.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
constexpr int32_t kPackStore = 1;

rt::String* PackKey(const char* prefix, rt::String* name, const char* suffix = "")
{
    return rt::StringNew(
        (std::string(prefix) + (name != nullptr ? rt::StringToUtf8(name) : "") + suffix).c_str());
}

} // namespace

namespace pack_select
{
// The shared panel selector of the unlock dialogs: always the buy panel.
struct PanelSelector : rt::Object
{
    void Ctor() {}
    bool Answer() { return true; }
    static void RegisterClass(rt::Image* image)
    {
        rt::ClassBuilder<PanelSelector>(image, game::kGameNamespace, "PackPanelSelector",
                                        rt::TypeAttr::Public)
            .constructor<&PanelSelector::Ctor>()
            .TORVO_RT_METHOD(PanelSelector, Answer);
    }
};
} // namespace pack_select

bool PackProgress::IsPackUnlocked(rt::String* packId)
{
    return GameProgress::GetMark(PackKey("", packId));
}
void PackProgress::SetPackUnlocked(rt::String* packId, bool value)
{
    GameProgress::SetMark(PackKey("", packId), value);
}
bool PackProgress::GetAllPacksOpen()
{
    return GameProgress::GetBool(rt::StringNew("all_packs_open"), false, kPackStore, nullptr);
}
bool PackProgress::IsPackCompleted(rt::String* packId)
{
    return GameProgress::GetBool(PackKey("pack_completed_", packId), false, kPackStore, nullptr);
}
int32_t PackProgress::GetStars(rt::String* levelName)
{
    return GameProgress::GetInt(PackKey("", levelName, "_stars"), 0, kPackStore, nullptr);
}
void PackProgress::SetStars(rt::String* levelName, int32_t stars)
{
    GameProgress::SetInt(PackKey("", levelName, "_stars"), stars, kPackStore);
}
bool PackProgress::HasBestTime(rt::String* levelName)
{
    return GameProgress::HasKey(PackKey("", levelName, "_best_time"), kPackStore, nullptr);
}
float PackProgress::GetBestTime(rt::String* levelName)
{
    return GameProgress::GetFloat(PackKey("", levelName, "_best_time"), 0.0f, kPackStore, nullptr);
}
void PackProgress::SetBestTime(rt::String* levelName, float seconds)
{
    GameProgress::SetFloat(PackKey("", levelName, "_best_time"), seconds, kPackStore);
}
int32_t PackProgress::GetAnnouncedValue(rt::String* packId)
{
    return GameProgress::GetState(PackKey(game::kPackAnnouncedPrefix, packId));
}
void PackProgress::SetAnnouncedValue(rt::String* packId, int32_t value)
{
    GameProgress::SetState(PackKey(game::kPackAnnouncedPrefix, packId), value);
}

void SocialServices::Awake()
{
    SetAsPersistentInstance();
    m_implementation = GetComponent<FacebookIntegration>();
    if (!TE::Object::op_Implicit(m_implementation))
        m_implementation = get_gameObject()->AddComponent<FacebookIntegration>();
}

bool SocialServices::IsActive()
{
    return FacebookIntegration::get_IsLoggedIn();
}

void SocialServices::Activate()
{
    if (TE::Object::op_Implicit(m_implementation))
        m_implementation->Login();
}

void SocialServices::Deactivate()
{
    if (TE::Object::op_Implicit(m_implementation))
        m_implementation->Logout();
}

void SocialServices::OpenPage()
{
    ++m_pageOpens;
    rt::String* address = rt::StringNew(kPageAddress);
    WebViewOverlay* view = WebViewOverlay::IsInstantiated() ? WebViewOverlay::get_Instance() : nullptr;
    if (view != nullptr)
    {
        if (!view->get_IsCreated())
            view->Create(0.0f, 0.0f, static_cast<float>(TE::Screen::get_width()),
                         static_cast<float>(TE::Screen::get_height()));
        view->LoadURL(address);
        view->Show();
        m_overlayShown = true;
    }
    else
        TE::Application::OpenURL(address);
    TE::Debug::Log(rt::StringNew("SocialServices: page opened"));
}

void SocialServices::HideOverlay()
{
    if (!m_overlayShown)
        return;
    m_overlayShown = false;
    if (WebViewOverlay::IsInstantiated())
        WebViewOverlay::get_Instance()->Hide();
}

void SocialServices::RegisterClass(rt::Image* image)
{
    using F = SocialServices;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassOf<Singleton<F>>();
    rt::ClassBuilder<F, Singleton<SocialServices>>(image, game::kGameNamespace, "SocialServices",
                                                   rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_implementation, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(F, m_overlayShown, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(F, m_pageOpens, P | rt::FieldAttr::NotSerialized)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, IsActive)
        .TORVO_RT_METHOD(F, Activate)
        .TORVO_RT_METHOD(F, Deactivate)
        .TORVO_RT_METHOD(F, OpenPage)
        .TORVO_RT_METHOD(F, IsOverlayShown)
        .TORVO_RT_METHOD(F, HideOverlay);
}

void PackSelectScreen::OnSocialButton()
{
    if (SocialServices* social = SocialServices::get_Instance(); social != nullptr)
        social->OpenPage();
}

void PackSelectScreen::RefreshSocialButton(bool force)
{
    SocialServices* social = SocialServices::get_Instance();
    if (social == nullptr)
        return;
    rt::Frame frame;
    TE::Transform* child = get_transform()->Find(rt::StringNew(kSocialChild));
    if (TE::Object::op_Implicit(child))
        child->get_gameObject()->SetActive(force || social->IsActive());
}

void PackSelectScreen::Ctor()
{
    MonoBehaviour::Ctor();
    m_levelTable = nullptr;
    m_unlockDialogPrefab = nullptr;
    m_priceTagPrefab = nullptr;
}

void PackSelectScreen::Awake()
{
    if (GameTime::get_IsPaused())
        GameTime::SetPaused(false);
}

void PackSelectScreen::RememberScene()
{
    // The scene to come back to from a pack is this one.
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->RememberActiveScene();
    RefreshSocialButton(false);
}

void PackSelectScreen::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &PackSelectScreen::OnKey>(this));
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &PackSelectScreen::OnUiEvent>(this));
    GameCenterBackend::add_AuthenticationFinished(
        rt::NewDelegate<TE::SocialPlatforms::BoolCallback, &PackSelectScreen::RefreshSocialButton>(this));
    ShopManager::add_ProductGranted(
        rt::NewDelegate<ShopKindEvent, &PackSelectScreen::OnProductGranted>(this));
}

void PackSelectScreen::OnDisable()
{
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &PackSelectScreen::OnKey>(this));
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &PackSelectScreen::OnUiEvent>(this));
    GameCenterBackend::remove_AuthenticationFinished(
        rt::NewDelegate<TE::SocialPlatforms::BoolCallback, &PackSelectScreen::RefreshSocialButton>(this));
    ShopManager::remove_ProductGranted(
        rt::NewDelegate<ShopKindEvent, &PackSelectScreen::OnProductGranted>(this));
}

rt::List<LevelPackEntry*>* PackSelectScreen::GetLevels()
{
    return TE::Object::op_Implicit(m_levelTable) ? m_levelTable->get_Levels() : nullptr;
}

LevelPackEntry* PackSelectScreen::FindLevel(rt::String* id)
{
    if (TE::Object::op_Implicit(m_levelTable))
        return m_levelTable->Find(id);
    // A screen without its own table looks in the game data's.
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    return TE::Object::op_Implicit(data) ? data->FindLevelReference(id) : nullptr;
}

rt::String* PackSelectScreen::GetLevelName(rt::String* id)
{
    LevelPackEntry* entry = FindLevel(id);
    return entry != nullptr ? entry->get_LevelName() : rt::StringNew(kDefaultLevelName);
}

void PackSelectScreen::OpenPack(rt::String* packId)
{
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->OpenLevelPack(packId, GetLevelName(packId));
}

void PackSelectScreen::Back()
{
    // Laid over the title as its second page, the screen gives way to the title's main page; in a scene
    // of its own it goes back to the fixed scene.
    if (auto* menu = TE::Object::FindObjectOfType<MainMenu>();
        TE::Object::op_Implicit(menu) && menu->m_secondPage == get_gameObject())
    {
        menu->BackToMainPage();
        return;
    }
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->LoadFixedScene(true);
}

void PackSelectScreen::OnKey(int32_t key)
{
    if (key == 27)
        Back();
}

void PackSelectScreen::OnUiEvent(UICommandEvent event)
{
    if (event.command != 31)
        return;
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->ForwardToPanel(nullptr, rt::StringNew(PurchaseDialog::kCurrencyPage));
}

int32_t PackSelectScreen::UnlockPrice()
{
    ItemCatalog* catalog = Singleton<ItemCatalog>::get_Instance();
    const int32_t price =
        TE::Object::RtIsNull(catalog) ? -1 : catalog->GetEntryValue(rt::StringNew(kUnlockPriceKey));
    return price > 0 ? price : kDefaultUnlockPrice;
}

void PackSelectScreen::RegisterClass(rt::Image* image)
{
    using P = PackSelectScreen;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PackSelectScreen",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_levelTable, Pub)
        .TORVO_RT_FIELD(P, m_unlockDialogPrefab, Pub)
        .TORVO_RT_FIELD(P, m_priceTagPrefab, Pub)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, RememberScene)
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, GetLevels)
        .TORVO_RT_METHOD(P, FindLevel)
        .TORVO_RT_METHOD(P, GetLevelName)
        .TORVO_RT_METHOD(P, OpenPack)
        .TORVO_RT_METHOD(P, Back)
        .TORVO_RT_METHOD(P, OnKey)
        .TORVO_RT_METHOD(P, OnUiEvent)
        .TORVO_RT_METHOD(P, OnSocialButton)
        .TORVO_RT_METHOD(P, RefreshSocialButton)
        .TORVO_RT_METHOD(P, OnProductGranted);
}

bool PackUnlockOffer::CanAfford()
{
    return m_canAfford != nullptr && m_canAfford->Invoke();
}

void PackUnlockOffer::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<PackCanAfford>(image, game::kGameNamespace, "PackCanAfford");
    using O = PackUnlockOffer;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<O>(image, game::kGameNamespace, "PackUnlockOffer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_packId, Pub)
        .TORVO_RT_FIELD(O, m_canAfford, Pub)
        .TORVO_RT_FIELD(O, m_price, Pub)
        .TORVO_RT_FIELD(O, m_button, Pub)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, CanAfford);
}

void PackUnlockConfirm::ReportUnlock(rt::String* pack, int32_t price)
{
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    auto set = [parameters](const char* key, rt::String* value)
    { parameters->set_Item(rt::StringNew(key), value); };
    set("event", rt::StringNew(PackButton::kUnlockEventName));
    set("currency", rt::StringNew("coins"));
    set("amount", rt::StringNew(std::to_string(price).c_str()));
    set("item", pack);
    set("item_type", rt::StringNew("level_pack"));
    set("source", rt::StringNew("pack_select"));
    AnalyticsReporter::ReportSimpleEvent(parameters);
}

bool PackUnlockConfirm::OnConfirmed()
{
    rt::String* pack = m_offer->m_packId;
    const bool canAfford = m_offer->CanAfford();
    if (!PackProgress::IsPackUnlocked(pack) && !PackProgress::IsPackCompleted(pack) && canAfford &&
        GameProgress::TrySpendBalance(m_offer->m_price))
    {
        PackProgress::SetPackUnlocked(pack, true);
        PackProgress::SetAnnouncedValue(pack, 0);
        if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
            session->ReloadActiveScene(true);
        ReportUnlock(pack, m_offer->m_price);
        if (TE::Object::op_Implicit(m_button))
            EventManager::AddListener<CurrentModeEvent>(
                EventManager::Handler<CurrentModeEvent, &PackButton::OnGameModeEvent>(m_button));
        return true;
    }
    const bool closeOnly = canAfford || !ShopManager::IsInstantiated();
    if (TE::Object::op_Implicit(m_dialog))
        m_dialog->Close();
    if (!closeOnly)
        PurchaseDialog::OpenCurrencyShop();
    return false;
}

void PackUnlockConfirm::RegisterClass(rt::Image* image)
{
    using C = PackUnlockConfirm;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "PackUnlockConfirm", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_dialog, Pub)
        .TORVO_RT_FIELD(C, m_offer, Pub)
        .TORVO_RT_FIELD(C, m_button, Pub)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, OnConfirmed)
        .TORVO_RT_METHOD(C, Confirmed);
}

void PackButton::Ctor()
{
    MonoBehaviour::Ctor();
    m_packId = nullptr;
    m_packIndex = 0;
    m_screen = nullptr;
    m_lockedClip = nullptr;
    m_offer = nullptr;
    m_open = false;
    m_offered = false;
}

TE::GameObject* PackButton::Child(const char* name)
{
    TE::Transform* t = TransformUtil::FindChildRecursive(get_transform(), rt::StringNew(name));
    return TE::Object::op_Implicit(t) ? t->get_gameObject() : nullptr;
}

void PackButton::Show(const char* name, bool shown)
{
    if (TE::GameObject* child = Child(name); TE::Object::op_Implicit(child))
        child->SetActive(shown);
}

rt::String* PackButton::FormatBestTime(float seconds)
{
    const float t = std::clamp(seconds, 0.0f, 3599.99f);
    // A time span of the seconds, to the nearest millisecond.
    const int64_t total = std::llround(static_cast<double>(t) * 1000.0);
    const int32_t whole = static_cast<int32_t>(total / 1000);
    const int32_t milliseconds = static_cast<int32_t>(total % 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", whole / 60, whole % 60, milliseconds / 10);
    return rt::StringNew(text);
}

bool PackButton::CanAffordPrice()
{
    return GameProgress::GetBalance() >= PackSelectScreen::UnlockPrice();
}

void PackButton::Start()
{
    // A tile made under its screen finds it there.
    if (!TE::Object::op_Implicit(m_screen))
        if (TE::Transform* parent = get_transform()->get_parent(); TE::Object::op_Implicit(parent))
            m_screen = parent->GetComponent<PackSelectScreen>();
    const bool allOpen = PackProgress::GetAllPacksOpen();
    const bool open = PackProgress::IsPackUnlocked(m_packId) || allOpen;
    bool gated = PackGate::IsGated(-1, m_packIndex);
    const bool completed = PackProgress::IsPackCompleted(m_packId);
    const int32_t position =
        TE::Object::op_Implicit(m_screen) && TE::Object::op_Implicit(m_screen->m_levelTable)
            ? m_screen->m_levelTable->IndexOf(m_packId)
            : -1;
    bool previousStarred = false;
    bool previousOpen = false;
    if (position > 0)
    {
        LevelPackEntry* previous = m_screen->m_levelTable->get_Levels()->get_Item(position - 1);
        const bool previousUnlocked = PackProgress::IsPackUnlocked(previous->m_id);
        previousStarred = PackProgress::GetStars(previous->get_LevelName()) > 0 && previousUnlocked;
        previousOpen = previousUnlocked || allOpen;
    }
    BuildConfig* config = BuildConfig::get_Instance();
    const bool variant = !TE::Object::RtIsNull(config) && config->IsText3Matching();
    if (!open && previousOpen && !variant)
    {
        SetUpUnlockOffer(m_packId, PackSelectScreen::UnlockPrice(),
                         rt::NewDelegate<PackCanAfford, &PackButton::CanAffordPrice>(this));
    }
    else if (!open)
        ShowLockedLook();
    // A pack after a starred, unlocked one opens from the next start on.
    if (!open && previousStarred && !gated)
        PackProgress::SetPackUnlocked(m_packId, true);
    const bool announced = PackProgress::GetAnnouncedValue(m_packId) != 0;
    gated = gated && !(previousStarred || previousOpen || completed);
    m_open = open && !gated;
    if (open && !gated && !announced)
        StartCoroutine(Announce());
    if (gated || !open)
    {
        if (TE::Object::op_Implicit(Child(kLockChild)))
        {
            Show(kStarsChild, false);
            Show(kTimeChild, false);
            Show(kExtraChild, false);
            // Tiles that hold their stars directly (no stars group) hide each: a locked pack has
            // earned none, and its drawn stars read as three won.
            for (const char* star : kStarNames)
                Show(star, false);
        }
        return;
    }
    Show(kLockChild, false);
    if (PressButton* button = get_gameObject()->GetComponent<PressButton>(); TE::Object::op_Implicit(button))
        TE::Deref(button->get_Target())->BindWithArgument(m_screen, rt::StringNew("OpenPack"), m_packId);
    if (!TE::Object::op_Implicit(m_screen) || m_screen->FindLevel(m_packId) == nullptr)
        return;
    rt::String* levelName = m_screen->GetLevelName(m_packId);
    int32_t special = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (GameProgress::IsIndexedCountAboveOne(levelName, i))
            ++special;
    const bool hasTime = PackProgress::HasBestTime(levelName);
    const PackTileLook look = ComputeLook(PackProgress::GetStars(levelName), special, variant, hasTime,
                                          hasTime ? PackProgress::GetBestTime(levelName) : 0.0f);
    for (int32_t i = 0; i < 3; ++i)
    {
        Show(kStarNames[i], (look.normalStars >> i & 1) != 0);
        Show(kStarNames[i + 3], (look.specialStars >> i & 1) != 0);
    }
    if (look.timeText != nullptr)
    {
        if (TE::GameObject* time = Child(kTimeChild); TE::Object::op_Implicit(time))
        {
            if (TE::TextMesh* mesh = time->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
                mesh->set_text(look.timeText);
            time->SetActive(true);
        }
        Show(kExtraChild, true);
    }
    else
    {
        Show(kTimeChild, false);
        Show(kExtraChild, false);
    }
}

PackTileLook PackButton::ComputeLook(int32_t stars, int32_t special, bool variant, bool hasBestTime,
                                     float bestTime)
{
    PackTileLook look{0, 0, nullptr};
    for (int32_t i = 0; i < 3; ++i)
    {
        const bool isSpecial = i < special || variant;
        if (i < stars)
            (isSpecial ? look.specialStars : look.normalStars) |= static_cast<uint8_t>(1 << i);
    }
    if (hasBestTime)
        look.timeText = FormatBestTime(bestTime);
    return look;
}

void PackButton::SetUpUnlockOffer(rt::String* packId, int32_t price, PackCanAfford* canAfford)
{
    auto* offer = rt::NewObject<PackUnlockOffer>();
    offer->m_packId = packId;
    offer->m_canAfford = canAfford;
    offer->m_price = price;
    offer->m_button = this;
    auto* confirm = rt::NewObject<PackUnlockConfirm>();
    confirm->m_offer = offer;
    confirm->m_button = this;
    m_offer = confirm;
    m_offered = true;
    if (!TE::Object::op_Implicit(m_screen) || !TE::Object::op_Implicit(m_screen->m_unlockDialogPrefab) ||
        !TE::Object::op_Implicit(m_screen->m_priceTagPrefab))
        return;
    if (TE::GameObject* lock = Child(kLockChild); TE::Object::op_Implicit(lock))
        if (TE::Renderer* renderer = lock->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
            renderer->set_enabled(true);
    auto* dialogObject = rt::As<TE::GameObject>(TE::Object::Instantiate(
        m_screen->m_unlockDialogPrefab, TE::Vector3{0.0f, 0.0f, -15.0f}, TE::Quaternion::get_identity()));
    PurchaseDialog* dialog =
        TE::Object::op_Implicit(dialogObject) ? dialogObject->GetComponent<PurchaseDialog>() : nullptr;
    confirm->m_dialog = dialog;
    auto* tag = rt::As<TE::GameObject>(TE::Object::Instantiate(m_screen->m_priceTagPrefab));
    if (TE::Object::op_Implicit(tag))
    {
        tag->get_transform()->SetParent(get_transform());
        tag->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -1.0f});
        tag->get_transform()->set_localRotation(TE::Quaternion::get_identity());
        if (TE::TextMesh* mesh = tag->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
            mesh->set_text(rt::StringNew(std::to_string(price).c_str()));
    }
    if (!TE::Object::op_Implicit(dialog))
        return;
    rt::String* open = rt::StringNew("Open");
    if (PressButton* button = get_gameObject()->GetComponent<PressButton>(); TE::Object::op_Implicit(button))
        TE::Deref(button->get_Target())->Bind(dialog, open);
    if (TE::Object::op_Implicit(tag))
        if (PressButton* button = tag->GetComponent<PressButton>(); TE::Object::op_Implicit(button))
            TE::Deref(button->get_Target())->Bind(dialog, open);
    dialog->set_Price(price);
    dialog->SetText(rt::StringNew(("Unlock for " + std::to_string(price)).c_str()));
    dialog->set_PanelSelector(rt::NewDelegate<DialogPanelSelector, &pack_select::PanelSelector::Answer>(
        rt::NewObject<pack_select::PanelSelector>()));
    dialog->Close();
    dialog->SetConfirmedHandler(
        rt::NewDelegate<DialogConfirmedHandler, &PackUnlockConfirm::Confirmed>(confirm));
}

void PackButton::OnGameModeEvent(CurrentModeEvent)
{
    EventManager::RemoveListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &PackButton::OnGameModeEvent>(this));
    // The bought pack's sound: a one-shot of the game data's unlock sound, kept over the reload.
    GameData* data = GameData::get_Instance();
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (TE::Object::RtIsNull(data) || TE::Object::RtIsNull(audio) ||
        !TE::Object::op_Implicit(data->m_unlockSound))
        return;
    if (TE::GameObject* sound = audio->SpawnOneShot(data->m_unlockSound);
        TE::Object::op_Implicit(sound) && TE::Object::RtIsNull(sound->get_transform()->get_parent()))
        TE::Object::DontDestroyOnLoad(sound);
}

rt::Iterator PackButton::Announce()
{
    co_yield nullptr;
    PackProgress::SetAnnouncedValue(m_packId, 1);
    if (TE::GameObject* lock = Child(kLockChild); TE::Object::op_Implicit(lock))
        if (auto* effect = lock->GetComponent<UnlockEffect>(); TE::Object::op_Implicit(effect))
            effect->Play();
}

void PackButton::ShowLockedLook()
{
    auto* clip = rt::As<TE::AnimationClip>(m_lockedClip);
    if (TE::Object::op_Implicit(clip))
    {
        rt::String* name = clip->get_name();
        auto* animation = get_gameObject()->AddComponent<TE::Animation>();
        if (TE::Object::op_Implicit(animation))
            animation->AddClip(clip, name);
        auto* player = get_gameObject()->AddComponent<PressAnimation>();
        if (TE::Object::op_Implicit(player))
        {
            player->set_WaitForClip(true);
            player->set_ClipName(name);
        }
    }
    get_gameObject()->AddComponent<LockedTileMarker>();
}

void LockedTileMarker::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LockedTileMarker, TE::MonoBehaviour>(image, game::kGameNamespace, "LockedTileMarker",
                                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&LockedTileMarker::Ctor>();
}

void UnlockEffect::Ctor()
{
    MonoBehaviour::Ctor();
    m_effectEnabled = true;
}

void UnlockEffect::Play()
{
    if (!m_effectEnabled)
        return;
    ++m_plays;
    if (auto* particles = get_gameObject()->GetComponent<TE::ParticleSystem>();
        TE::Object::op_Implicit(particles))
        particles->Play();
    if (auto* animation = get_gameObject()->GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
        animation->Play();
}

void UnlockEffect::RegisterClass(rt::Image* image)
{
    using U = UnlockEffect;
    rt::ClassBuilder<U, TE::MonoBehaviour>(image, game::kGameNamespace, "UnlockEffect",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(U, m_effectEnabled, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(U, m_plays, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&U::Ctor>()
        .TORVO_RT_METHOD(U, Play);
}

void PackButton::RegisterClass(rt::Image* image)
{
    using B = PackButton;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PackButton", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_packId, Pub)
        .TORVO_RT_FIELD(B, m_packIndex, Pub)
        .TORVO_RT_FIELD(B, m_screen, Pub)
        .TORVO_RT_FIELD(B, m_lockedClip, Pub)
        .TORVO_RT_FIELD(B, m_offer, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_open, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_offered, P | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnGameModeEvent)
        .TORVO_RT_METHOD(B, Announce)
        .TORVO_RT_METHOD(B, CanAffordPrice)
        .TORVO_RT_METHOD(B, get_Offer)
        .TORVO_RT_METHOD(B, get_IsOpen);
}

void RegisterPackSelectClasses(rt::Image* image)
{
    pack_select::PanelSelector::RegisterClass(image);
    SocialServices::RegisterClass(image);
    PackSelectScreen::RegisterClass(image);
    PackUnlockOffer::RegisterClass(image);
    PackUnlockConfirm::RegisterClass(image);
    PackButton::RegisterClass(image);
    LockedTileMarker::RegisterClass(image);
    UnlockEffect::RegisterClass(image);
}
