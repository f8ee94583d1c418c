/*
 * Runs the pack selection screen: its tiles find the screen in the hierarchy, decide in Start
 * whether their pack is open, and point their buttons at the screen or at an unlock dialog. The
 * screen looks packs up in its LevelReferenceCopy and leaves the loading of scenes to GameSession.
 * A closed LockedPackTile prepares an offer, a dialog and a context that ties them together;
 * confirming spends the balance, sets the pack's flag in GameProgress and reloads the scene, whose
 * tiles then read that flag. The current AnchoredPanel is shared state: it steps aside for the
 * shop and stores its page before the reload.
 */
#include "game/ui/menus/LevelPackScreen.h"

#include <climits>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/PressButton.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/level/MethodReference.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/GameData.h"
#include "game/ui/InlineIconText.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/UserSettings.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/ui/screens/ScreenUtilities.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// What the engine's own conversion counts as missing is turned into a plain null, so callers can
// test the result with an ordinary pointer comparison.
TE::Transform* NamedChild(TE::Component* owner, const char* name)
{
    TE::Transform* child = owner->get_transform()->Find(S(name));
    return TE::Object::op_Implicit(child) ? child : nullptr;
}

// Accepts null, so a tile built without the marker child needs no check at the call.
void SetShown(TE::Transform* t, bool shown)
{
    if (t != nullptr && TE::Object::op_Implicit(t))
        t->get_gameObject()->SetActive(shown);
}

// Gives null when the object has no PressButton, so callers test the target before they bind it.
MethodReference* ButtonTarget(TE::Component* owner)
{
    PressButton* button = owner->get_gameObject()->GetComponent<PressButton>();
    return TE::Object::op_Implicit(button) ? button->get_Target() : nullptr;
}

// Binds the button to the screen's open-pack action with the pack's identifier.
void BindOpen(MethodReference* target, LevelPackScreen* screen, rt::String* packId)
{
    // The action is given by name, not by pointer, so the compiler does not notice if kOpenMethod
    // and the screen's registered method stop matching.
    if (target != nullptr && TE::Object::op_Implicit(screen))
        target->BindWithArgument(screen, S(PackTileNames::kOpenMethod), packId);
}

// The unlock dialogs' panel selector: always the buy panel.
struct AlwaysBuyPanel : rt::Object
{
    void Ctor() {}
    bool Answer() { return true; }
    static void RegisterClass(rt::Image* image)
    {
        // The registered name differs from the C++ name, which is local to this file.
        rt::ClassBuilder<AlwaysBuyPanel>(image, game::kGameNamespace, "PackUnlockPanelSelector",
                                         rt::TypeAttr::Public)
            .constructor<&AlwaysBuyPanel::Ctor>()
            .TORVO_RT_METHOD(AlwaysBuyPanel, Answer);
    }
};
} // namespace

// --- LevelPackScreen ---------------------------------------------------------------------------------------

void LevelPackScreen::Ctor()
{
    MonoBehaviour::Ctor();
    m_levelPacks = nullptr;
}

// The keys are runtime strings, so they are made when the runtime runs this static constructor.
void LevelPackScreen::Cctor()
{
    s_titleKey = S("PACKS_TITLE");
    s_subtitleKey = S("PACKS_SUBTITLE");
}

// A pause still in force when the screen wakes is lifted here.
void LevelPackScreen::Awake()
{
    if (GameTime::get_IsPaused())
        GameTime::SetPaused(false);
}

// Gives the session a reference to this screen; without a session the screen still works as a
// list, but OpenPack and GoToStartScene then do nothing.
void LevelPackScreen::Start()
{
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->RememberPackScreen(this);
}

rt::List<LevelPackEntry*>* LevelPackScreen::get_Entries()
{
    return TE::Object::op_Implicit(m_levelPacks) ? m_levelPacks->get_Data() : nullptr;
}

// Null means either that no pack data is attached or that the identifier is unknown; callers
// cannot tell the two apart.
LevelPackEntry* LevelPackScreen::FindPack(rt::String* id)
{
    return TE::Object::op_Implicit(m_levelPacks) ? m_levelPacks->FindById(id) : nullptr;
}

// An unknown identifier gives kDefaultLevelName instead of null, so a caller that must know
// whether the pack exists has to ask FindPack first, as CountText does.
rt::String* LevelPackScreen::GetLevelNameById(rt::String* id)
{
    LevelPackEntry* entry = FindPack(id);
    return entry != nullptr ? entry->get_LevelName() : S(kDefaultLevelName);
}

void LevelPackScreen::OpenPack(rt::String* id)
{
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->OpenPack(id);
}

void LevelPackScreen::GoToStartScene()
{
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->LoadFixedScene(true);
}

void LevelPackScreen::BackToPackSelection()
{
    // The page to return to is set before the scene load is requested, so the choice is already
    // made when the menu comes up.
    MainMenu::ReturnTo(MainMenu::kReturnSecondPage);
    GoToStartScene();
}

// Subscribes to keys and joins the listener stack together; OnKey needs both, as it acts only
// while this screen is on top.
void LevelPackScreen::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &LevelPackScreen::OnKey>(this));
    InputListenerHub::Push(this);
}

void LevelPackScreen::OnDisable()
{
    // This is a new delegate object, so the removal depends on delegates being matched by target
    // and method; both must stay the same as in OnEnable.
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &LevelPackScreen::OnKey>(this));
    InputListenerHub::Remove(this);
}

void LevelPackScreen::OnKey(int32_t key)
{
    // A dialog or the shop opened over the screen is above it on the stack and takes the key itself.
    if (key == game::kEscapeKey && InputListenerHub::IsTop(this))
        BackToPackSelection();
}

// Clears the shared pointer only if it is still this panel's. If another panel has become current
// before this one is disabled, that one stays current.
void AnchoredPanel::OnDisable()
{
    if (s_current == this)
        s_current = nullptr;
}

// Filters out a panel the engine no longer counts as present, so callers can compare the result
// with nullptr.
AnchoredPanel* AnchoredPanel::get_Current()
{
    return TE::Object::op_Implicit(s_current) ? s_current : nullptr;
}

// The setting has one key for all panels, so the last page stored is the one GetStoredPage gives
// back, whichever panel stored it.
void AnchoredPanel::StorePage()
{
    UserSettings::SetInt(S(kPageSetting), m_page);
}

int32_t AnchoredPanel::GetStoredPage(int32_t fallback)
{
    return UserSettings::GetInt(S(kPageSetting), fallback);
}

void AnchoredPanel::RegisterClass(rt::Image* image)
{
    using A = AnchoredPanel;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "AnchoredPanel", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_page, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(A, s_current, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, OnEnable)
        .TORVO_RT_METHOD(A, OnDisable)
        .TORVO_RT_METHOD(A, get_Current)
        .TORVO_RT_METHOD(A, StorePage);
    // The shower is registered along with the panel, since RegisterLevelPackScreenClasses does not
    // call for it separately.
    rt::ClassBuilder<AnchoredPanelShower>(image, game::kGameNamespace, "AnchoredPanelShower",
                                          rt::TypeAttr::Public)
        .TORVO_RT_FIELD(AnchoredPanelShower, m_panel, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(AnchoredPanelShower, Run);
}

// Runs when the shop reports that its page is done; the panel may have been destroyed by then,
// hence the check.
void AnchoredPanelShower::Run()
{
    if (TE::Object::op_Implicit(m_panel))
        m_panel->SetActive(true);
}

// The shop is checked before the panel is hidden: without a shop nothing would call the shower,
// and the panel would stay hidden. With no current panel the shop gets a null callback.
void LevelPackScreen::ShowHostPage()
{
    ShopManager* shop = ShopManager::get_Instance();
    if (TE::Object::RtIsNull(shop))
        return;
    // The anchored panel gives way to the shop's page and comes back when the page closes.
    GameAction* done = nullptr;
    if (AnchoredPanel* panel = AnchoredPanel::get_Current(); panel != nullptr)
    {
        // Switching the panel's object off runs AnchoredPanel::OnDisable, which clears s_current.
        // The shower therefore takes its own reference first, as get_Current could no longer find
        // the panel afterwards.
        auto* shower = rt::NewObject<AnchoredPanelShower>();
        shower->m_panel = panel->get_gameObject();
        panel->get_gameObject()->SetActive(false);
        done = rt::NewDelegate<GameAction, &AnchoredPanelShower::Run>(shower);
    }
    // The shop's currency page, which also sells the full game.
    shop->ForwardToPanel(done, S(ItemListScreen::kCurrencyPage));
}

void LevelPackScreen::RegisterClass(rt::Image* image)
{
    using P = LevelPackScreen;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelPackScreen",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_levelPacks, Pub)
        .TORVO_RT_STATIC_FIELD(P, s_titleKey, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, s_subtitleKey, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .staticConstructor(&P::Cctor)
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, get_Entries)
        .TORVO_RT_METHOD(P, FindPack)
        .TORVO_RT_METHOD(P, GetLevelNameById)
        .TORVO_RT_METHOD(P, OpenPack)
        .TORVO_RT_METHOD(P, GoToStartScene)
        .TORVO_RT_METHOD(P, BackToPackSelection)
        .TORVO_RT_METHOD(P, ShowHostPage)
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, OnKey);
}

// --- LevelPackTile -----------------------------------------------------------------------------------------

void LevelPackTile::Ctor()
{
    MonoBehaviour::Ctor();
    m_packId = nullptr;
    m_screen = nullptr;
    m_countText = nullptr;
    m_floatingChild = nullptr;
}

// Gives null when the screen or the pack is missing, which callers take as "leave the text as it
// is". With 3 collected and a count of 10 the text is "3", the separator, then "10".
rt::String* LevelPackTile::CountText(LevelPackScreen* screen, rt::String* packId)
{
    if (!TE::Object::op_Implicit(screen))
        return nullptr;
    LevelPackEntry* entry = screen->FindPack(packId);
    if (entry == nullptr)
        return nullptr;
    // Progress is stored under the level name, not the pack identifier: a pack at
    // Packs/Desert_Night_Pack.asset is counted under Desert_Night. Renaming the asset file thus
    // changes which progress is read.
    const int32_t collected = GameProgress::GetSuffixedInt(screen->GetLevelNameById(packId));
    return S(
        (std::to_string(collected) + PackTileNames::kSeparator + std::to_string(entry->m_count)).c_str());
}

void LevelPackTile::Start()
{
    // This tile sits two levels below the screen, whereas LockedPackTile looks for it on its
    // direct parent. Moving the tile in the hierarchy leaves m_screen null, and then neither the
    // button nor the count is set.
    TE::Transform* parent = get_transform()->get_parent();
    if (TE::Object::op_Implicit(parent))
        if (TE::Transform* grandparent = parent->get_parent(); TE::Object::op_Implicit(grandparent))
            m_screen = grandparent->GetComponent<LevelPackScreen>();
    m_floatingChild = NamedChild(this, PackTileNames::kOpenChild);
    // The child becomes a sibling of the tile. It must be found before this step, since NamedChild
    // looks under the tile, and m_floatingChild is the tile's remaining link to it.
    if (m_floatingChild != nullptr && TE::Object::op_Implicit(parent))
        m_floatingChild->SetParent(parent);
    // Comes after the search for the screen, because both branches bind the button to m_screen.
    if (IsPackAvailable())
        ShowAvailable();
    else
        ShowUnavailable();
}

// The event belongs to ShopManager and not to the tile, so OnDisable has to remove the same target
// and method, or the event would keep a reference to a disabled tile.
void LevelPackTile::OnEnable()
{
    ShopManager::add_ProductGranted(rt::NewDelegate<ShopKindEvent, &LevelPackTile::OnRefresh>(this));
}

void LevelPackTile::OnDisable()
{
    ShopManager::remove_ProductGranted(rt::NewDelegate<ShopKindEvent, &LevelPackTile::OnRefresh>(this));
}

void LevelPackTile::OnRefresh(int32_t)
{
    ShowAvailable();
}

// The checks run from general to specific: without a config, or with its option off, the pack is
// available; a matching config text also makes it available; otherwise the full-game flag decides.
// m_packId plays no part, so all tiles of this type get the same answer.
bool LevelPackTile::IsPackAvailable()
{
    BuildConfig* config = BuildConfig::get_Instance();
    if (TE::Object::RtIsNull(config) || !config->get_Option07())
        return true;
    if (config->IsText3Matching())
        return true;
    return GameProgress::GetPrefixedFlag(S(PackTileNames::kFullGameKey));
}

// With no screen both the binding and the count are skipped, but the lock marker is still hidden.
void LevelPackTile::ShowAvailable()
{
    BindOpen(ButtonTarget(this), m_screen, m_packId);
    SetShown(NamedChild(this, PackTileNames::kLockedChild), false);
    if (rt::String* text = CountText(m_screen, m_packId);
        text != nullptr && TE::Object::op_Implicit(m_countText))
        m_countText->set_text(text);
}

void LevelPackTile::ShowUnavailable()
{
    // Replaces the button's action with one that takes no pack identifier; a later ShowAvailable
    // binds the open action again.
    if (MethodReference* target = ButtonTarget(this); target != nullptr && TE::Object::op_Implicit(m_screen))
        target->Bind(m_screen, S(PackTileNames::kUnavailableMethod));
    // A pack the build does not offer yet looks locked and counts nothing: its count text kept its
    // placeholder ("-") under the tile's picture, which read as a pack that is open but empty.
    SetShown(NamedChild(this, PackTileNames::kLockedChild), true);
    if (TE::Object::op_Implicit(m_countText))
        m_countText->set_text(S(""));
}

void LevelPackTile::RegisterClass(rt::Image* image)
{
    using T = LevelPackTile;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Marks the fields that Start finds in the hierarchy; they are looked up anew in each scene
    // and kept out of the serialized data.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelPackTile", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_packId, Pub)
        .TORVO_RT_FIELD(T, m_screen, H)
        .TORVO_RT_FIELD(T, m_countText, Pub)
        .TORVO_RT_FIELD(T, m_floatingChild, H)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnEnable)
        .TORVO_RT_METHOD(T, OnDisable)
        .TORVO_RT_METHOD(T, OnRefresh);
}

// --- the unlock offer --------------------------------------------------------------------------------------

bool UnlockCostCheck::CanAfford()
{
    // A balance equal to the cost is enough: 300 coins pay a cost of 300. The balance is read at
    // the moment of the call, so coins gained after the offer was prepared count, while m_cost
    // stays as it was.
    return GameProgress::GetBalance() >= m_cost;
}

void UnlockCostCheck::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<UnlockCostCheck>(image, game::kGameNamespace, "UnlockCostCheck", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(UnlockCostCheck, m_cost, rt::FieldAttr::Public)
        .constructor<&UnlockCostCheck::Ctor>()
        .TORVO_RT_METHOD(UnlockCostCheck, CanAfford);
}

void UnlockOffer::RegisterClass(rt::Image* image)
{
    // The delegate type is registered ahead of UnlockOffer, whose m_canAfford field uses it.
    rt::RegisterDelegate<UnlockAffordability>(image, game::kGameNamespace, "UnlockAffordability");
    using O = UnlockOffer;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<O>(image, game::kGameNamespace, "UnlockOffer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_packId, Pub)
        .TORVO_RT_FIELD(O, m_canAfford, Pub)
        .TORVO_RT_FIELD(O, m_cost, Pub)
        .TORVO_RT_FIELD(O, m_tile, Pub)
        .constructor<&O::Ctor>();
}

// Returns true only when the pack was bought in this call. On that path flag and page are stored
// first and the reload is requested after, because the new scene's tiles and panel depend on them.
bool UnlockDialogContext::Confirm()
{
    rt::String* pack = m_offer->m_packId;
    // An offer without an affordability check counts as not affordable.
    const bool affordable = m_offer->m_canAfford != nullptr && m_offer->m_canAfford->Invoke();
    // The order matters: TrySpendBalance is the one condition that changes anything, so it comes
    // last and is not reached for a pack already unlocked or too expensive. It can still refuse,
    // and then nothing is unlocked.
    if (!GameProgress::GetPrefixedFlag(pack) && affordable && GameProgress::TrySpendBalance(m_offer->m_cost))
    {
        GameProgress::SetPrefixedFlag(pack, true);
        PackProgress::SetAnnouncedValue(pack, 0);
        // The tile's panel remembers its page for the reloaded screen.
        if (auto* panel = rt::As<AnchoredPanel>(m_pageMemory); TE::Object::op_Implicit(panel))
            panel->StorePage();
        // A tile decides whether it is open only in Start, so the reload is what makes the
        // purchase visible.
        if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
            session->ReloadActiveScene(true);
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(S("event"), S("pack_unlock"));
        parameters->set_Item(S("currency"), S("coins"));
        parameters->set_Item(S("flow"), S("spend"));
        parameters->set_Item(S("category"), S("pack"));
        parameters->set_Item(S("amount"), S(std::to_string(m_offer->m_cost).c_str()));
        parameters->set_Item(S("item"), rt::StringConcat(S("pack_"), pack));
        AnalyticsReporter::ReportSimpleEvent(parameters);
        // LockedPackTile::OnGameModeStarted removes this listener again at the first event.
        if (TE::Object::op_Implicit(m_tile))
            EventManager::AddListener<CurrentModeEvent>(
                EventManager::Handler<CurrentModeEvent, &LockedPackTile::OnGameModeStarted>(m_tile));
        if (TE::Object::op_Implicit(m_dialog))
            m_dialog->Close();
        return true;
    }
    if (TE::Object::op_Implicit(m_dialog))
        m_dialog->Close();
    // The currency shop opens only for lack of coins. If the balance was enough but the purchase
    // did not go through, for instance because the pack was already unlocked, the dialog just
    // closes.
    if (!affordable && ShopManager::IsInstantiated())
        PurchaseDialog::OpenCurrencyShop();
    return false;
}

void UnlockDialogContext::RegisterClass(rt::Image* image)
{
    using C = UnlockDialogContext;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "UnlockDialogContext", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_pageMemory, Pub)
        .TORVO_RT_FIELD(C, m_dialog, Pub)
        .TORVO_RT_FIELD(C, m_offer, Pub)
        .TORVO_RT_FIELD(C, m_tile, Pub)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Confirm)
        .TORVO_RT_METHOD(C, OnConfirmed);
}

// --- LockedPackTile ----------------------------------------------------------------------------------------

void LockedPackTile::Ctor()
{
    MonoBehaviour::Ctor();
    m_collectibleKind = 0;
    m_packId = nullptr;
    m_screen = nullptr;
    m_countText = nullptr;
    m_requirementText = nullptr;
    m_requiredCount = kRequiredCount;
    m_openMarker = nullptr;
    m_lockMarker = nullptr;
    m_open = false;
    m_context = nullptr;
}

// For "Crates", 12 owned and 50 required this gives "Crates 12/50".
rt::String* LockedPackTile::RequirementText(const char* word, int32_t owned, int32_t required)
{
    // kRequirementFormat: "{0} {1}/{2}".
    return S((std::string(word) + " " + std::to_string(owned) + "/" + std::to_string(required)).c_str());
}

// Prices the missing items only: 50 required, 20 owned and a unit price of 10 give 30 * 10 = 300.
// A unit price of 0 or less, such as the -1 Start passes without a catalog, is replaced by
// kFallbackUnitPrice.
int32_t LockedPackTile::UnlockCost(int32_t required, int32_t owned, int32_t unitPrice)
{
    const int32_t price = unitPrice > 0 ? unitPrice : kFallbackUnitPrice;
    // The widening comes before the multiplication, so 50,000 missing at 50,000 each gives
    // 2,500,000,000 instead of overflowing; the next line then limits it to INT32_MAX.
    const int64_t cost = static_cast<int64_t>(required - owned) * price;
    return cost > INT32_MAX ? INT32_MAX : static_cast<int32_t>(cost);
}

// Settles the tile's state once per scene. An open tile is bound to its pack and shows its count;
// a closed one shows what is missing and, unless the config text matches, gets a priced unlock
// dialog.
void LockedPackTile::Start()
{
    if (TE::Transform* parent = get_transform()->get_parent(); TE::Object::op_Implicit(parent))
        m_screen = parent->GetComponent<LevelPackScreen>();
    m_openMarker = NamedChild(this, PackTileNames::kOpenChild);
    m_lockMarker = NamedChild(this, PackTileNames::kLockedChild);
    m_requiredCount = DebugHelper::IsDebugBuild() ? kDebugRequiredCount : kRequiredCount;
    BuildConfig* config = BuildConfig::get_Instance();
    const bool variant = !TE::Object::RtIsNull(config) && config->IsText3Matching();
    int32_t owned = 0;
    const char* kindName = "";
    const char* word = "";
    bool open = false;
    // Any other kind keeps an owned count of 0 and stays closed; its flag is not read.
    if (m_collectibleKind == 0 || m_collectibleKind == 1)
    {
        owned =
            m_collectibleKind == 0 ? GameProgress::GetCollectedCountA() : GameProgress::GetCollectedCountB();
        kindName = m_collectibleKind == 0 ? "crates" : "golden crates";
        word = m_collectibleKind == 0 ? "Crates" : "Golden crates";
        // Either way opens the pack: enough items collected, or the flag that
        // UnlockDialogContext::Confirm sets after a purchase. Owning exactly the required count is
        // enough.
        open = owned >= m_requiredCount || GameProgress::GetPrefixedFlag(m_packId);
    }
    m_open = open;
    PressButton* button = get_gameObject()->GetComponent<PressButton>();
    MethodReference* target = TE::Object::op_Implicit(button) ? button->get_Target() : nullptr;
    if (open)
    {
        // A pack opened since the last start is announced once (no unlock effect in this game yet: the
        // announced value stays 0 until the pack screen's effect exists).
        BindOpen(target, m_screen, m_packId);
        SetShown(m_lockMarker, false);
        SetShown(m_openMarker, true);
        if (rt::String* text = LevelPackTile::CountText(m_screen, m_packId);
            text != nullptr && TE::Object::op_Implicit(m_countText))
            m_countText->set_text(text);
        // An open tile stops here, so no dialog is created for it and m_context stays null.
        return;
    }
    SetShown(m_openMarker, false);
    if (TE::Object::op_Implicit(m_requirementText))
    {
        m_requirementText->set_text(RequirementText(word, owned, m_requiredCount));
        // Tells the components on the text's object that its text has changed; DontRequireReceiver
        // keeps this from being an error when none of them listens.
        m_requirementText->get_gameObject()->SendMessage(S(TextMeshHelper::kTextChangedMessage), nullptr,
                                                         TE::SendMessageOptions::DontRequireReceiver);
    }
    // In this variant a closed tile shows its requirement but has no offer, and its button keeps
    // the target it came with.
    if (variant)
        return;
    ItemCatalog* catalog = Singleton<ItemCatalog>::get_Instance();
    // Without a catalog the price is -1, which UnlockCost turns into the fallback price, so the
    // offer still gets a cost.
    const int32_t unitPrice =
        TE::Object::RtIsNull(catalog)
            ? -1
            : catalog->GetEntryValue(S(m_collectibleKind == 1 ? kPriceKeyB : kPriceKeyA));
    const int32_t cost = UnlockCost(m_requiredCount, owned, unitPrice);
    // The check, the offer, the dialog and the lock label all get this one cost, so the amount
    // shown is the amount tested and spent.
    auto* check = rt::NewObject<UnlockCostCheck>();
    check->m_cost = cost;
    PrepareUnlockDialog(button, m_packId, S(kindName), owned, m_requiredCount, cost,
                        rt::NewDelegate<UnlockAffordability, &UnlockCostCheck::CanAfford>(check));
}

// Builds the offer and its context even when no dialog can be created; the context then holds a
// null dialog, which Confirm allows for.
void LockedPackTile::PrepareUnlockDialog(PressButton* button, rt::String* packId, rt::String* kindName,
                                         int32_t owned, int32_t required, int32_t cost,
                                         UnlockAffordability* canAfford)
{
    auto* offer = rt::NewObject<UnlockOffer>();
    offer->m_packId = packId;
    offer->m_canAfford = canAfford;
    offer->m_cost = cost;
    offer->m_tile = this;
    PurchaseDialog* dialog = nullptr;
    GameData* data = GameData::get_Instance();
    // Both prefabs must be present, although only the first is instantiated here.
    if (!TE::Object::RtIsNull(data) && TE::Object::op_Implicit(data->m_purchaseDialogPrefab) &&
        TE::Object::op_Implicit(data->m_simplePurchaseDialogPrefab))
    {
        auto* dialogObject = rt::As<TE::GameObject>(TE::Object::Instantiate(
            data->m_purchaseDialogPrefab, TE::Vector3{0.0f, 0.0f, -10.0f}, TE::Quaternion::get_identity()));
        if (TE::Object::op_Implicit(dialogObject))
            dialog = dialogObject->GetComponent<PurchaseDialog>();
    }
    if (TE::Object::op_Implicit(dialog))
    {
        // From here on the button opens the dialog instead of a pack.
        if (TE::Object::op_Implicit(button))
            TE::Deref(button->get_Target())->Bind(dialog, S("Open"));
        dialog->set_Price(cost);
        // The dialog speaks of what is missing, not of the total: with 50 required and 20 owned
        // the amount is 30 and the text "30 crates".
        dialog->set_Amount(required - owned);
        dialog->set_ItemText(kindName);
        dialog->SetText(rt::StringConcat(S((std::to_string(required - owned) + " ").c_str()), kindName));
        dialog->set_PanelSelector(
            rt::NewDelegate<DialogPanelSelector, &AlwaysBuyPanel::Answer>(rt::NewObject<AlwaysBuyPanel>()));
        // Refresh follows the setters so that it works with their values. The dialog is then
        // closed and waits for the button's Open.
        dialog->Refresh();
        dialog->Close();
    }
    auto* context = rt::NewObject<UnlockDialogContext>();
    // The panel anchored over the screen remembers the page across the purchase's reload.
    context->m_pageMemory = AnchoredPanel::get_Current();
    context->m_dialog = dialog;
    context->m_offer = offer;
    context->m_tile = this;
    // Keeps the context reachable from the tile through get_Context, also when there is no dialog
    // to hold a handler.
    m_context = context;
    // The handler is attached once the context is filled, because Confirm reads m_offer without a
    // null check.
    if (TE::Object::op_Implicit(dialog))
        dialog->SetConfirmedHandler(
            rt::NewDelegate<DialogConfirmedHandler, &UnlockDialogContext::OnConfirmed>(context));
    // The rest only writes the price on the lock marker, so a tile without one is finished here.
    if (m_lockMarker == nullptr)
        return;
    rt::String* costText = S(std::to_string(cost).c_str());
    // The last argument includes inactive children, so labels that are hidden at this moment get
    // the price too.
    rt::Array<TE::Component*>* meshes =
        m_lockMarker->get_gameObject()->GetComponentsInChildren(TE::TypeOf<TE::TextMesh>(), true);
    for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
        if (auto* mesh = rt::As<TE::TextMesh>((*meshes)[i]); mesh != nullptr)
        {
            // The text is set before the icon step, so that step works on the new cost and not on
            // the label's earlier text.
            mesh->set_text(costText);
            InlineIconText::EnsureAndApply(mesh);
        }
}

// A one-time listener: it ignores the event's content and only takes back the subscription made in
// Confirm. Target and method must match those used there for the removal to find it.
void LockedPackTile::OnGameModeStarted(CurrentModeEvent)
{
    EventManager::RemoveListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &LockedPackTile::OnGameModeStarted>(this));
}

void LockedPackTile::RegisterClass(rt::Image* image)
{
    using T = LockedPackTile;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Marks state that Start and the constructor set up; the tile works it out again in each scene
    // instead of loading it.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "LockedPackTile",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_collectibleKind, Pub)
        .TORVO_RT_FIELD(T, m_packId, Pub)
        .TORVO_RT_FIELD(T, m_screen, H)
        .TORVO_RT_FIELD(T, m_countText, Pub)
        .TORVO_RT_FIELD(T, m_requirementText, Pub)
        .TORVO_RT_FIELD(T, m_requiredCount, H)
        .TORVO_RT_FIELD(T, m_openMarker, H)
        .TORVO_RT_FIELD(T, m_lockMarker, H)
        .TORVO_RT_FIELD(T, m_open, H)
        .TORVO_RT_FIELD(T, m_context, H)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnGameModeStarted)
        .TORVO_RT_METHOD(T, get_IsOpen)
        .TORVO_RT_METHOD(T, get_Context);
}

// The single entry point for this file's runtime types. AlwaysBuyPanel can only be registered from
// here, as it is local to this file; AnchoredPanelShower and the UnlockAffordability delegate are
// covered by the calls for AnchoredPanel and UnlockOffer.
void RegisterLevelPackScreenClasses(rt::Image* image)
{
    AlwaysBuyPanel::RegisterClass(image);
    AnchoredPanel::RegisterClass(image);
    LevelPackScreen::RegisterClass(image);
    LevelPackTile::RegisterClass(image);
    UnlockCostCheck::RegisterClass(image);
    UnlockOffer::RegisterClass(image);
    UnlockDialogContext::RegisterClass(image);
    LockedPackTile::RegisterClass(image);
}
