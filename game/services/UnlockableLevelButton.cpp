/*
 * Sets up a level button as locked or unlocked and carries out the purchase that unlocks it. Start
 * finds the pack screen and the button, reads the stored flag and binds the button's target to one
 * route: open the level, its own dialog, the shared dialog, the shop or the pack screen's page. A
 * LevelUnlockPurchase holds what one sale needs; its Run takes the coins, sets the flag and
 * reloads the scene, after which Start shows the level unlocked. Ordinary buttons share one static
 * dialog, so Offer must fill it in before it is opened.
 */
#include "game/services/UnlockableLevelButton.h"

#include <climits>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/LevelPackScreen.h"
#include "game/ui/menus/PackSelectScreen.h"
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

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// Accepts null, and also turns down a non-null pointer whose object fails the engine's own test.
// Most engine objects here are checked this way before use.
bool Alive(TE::Object* object)
{
    return object != nullptr && TE::Object::op_Implicit(object);
}

// A null name matches nothing. The comparison is exact, including upper and lower case.
bool IsNamed(rt::String* name, const char* text)
{
    return name != nullptr && rt::StringToUtf8(name) == text;
}

// Without a build configuration the game counts as an ordinary build.
bool IsSpecialBuild()
{
    BuildConfig* config = BuildConfig::get_Instance();
    return !TE::Object::RtIsNull(config) && config->IsText3Matching();
}

// Gives null for a missing button as well as for one without a target, so callers need a single
// test.
MethodReference* TargetOf(PressButton* button)
{
    return Alive(button) ? button->get_Target() : nullptr;
}

// The purchase dialog of a game-data prefab, placed in front of the screen.
PurchaseDialog* MakeDialog(TE::GameObject* prefab)
{
    // Callers get null when the prefab is missing, when it cannot be instantiated or when the new
    // object has no PurchaseDialog on it.
    if (!Alive(prefab))
        return nullptr;
    auto* object = rt::As<TE::GameObject>(
        TE::Object::Instantiate(prefab, TE::Vector3{0.0f, 0.0f, -10.0f}, TE::Quaternion::get_identity()));
    if (!Alive(object))
        return nullptr;
    PurchaseDialog* dialog = object->GetComponent<PurchaseDialog>();
    return Alive(dialog) ? dialog : nullptr;
}

void OpenShopPage(GameAction* onClosed)
{
    // Without a shop nothing happens and onClosed is not called, so a caller that depends on the
    // callback has to check for the shop first.
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
    {
        TE::Debug::Log(S((std::string("UnlockableLevelButton: the shop's page \"") + UnlockableLevelButton::kShopPage +
                          "\"")
                             .c_str()));
        shop->ForwardToPanel(onClosed, S(UnlockableLevelButton::kShopPage));
    }
}
} // namespace

// --- the affordability test and the purchase
// ----------------------------------------------------------------

bool LevelUnlockPrice::CanAfford()
{
    // A balance equal to the price is enough: 500 coins buy a level at 500, 499 do not. The
    // balance is read at each call, while the price stays as it was set.
    return GameProgress::GetBalance() >= m_price;
}

void LevelUnlockPrice::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<LevelAffordability>(image, game::kGameNamespace, "LevelAffordability");
    rt::ClassBuilder<LevelUnlockPrice>(image, game::kGameNamespace, "LevelUnlockPrice", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LevelUnlockPrice, m_price, rt::FieldAttr::Public)
        .constructor<&LevelUnlockPrice::Ctor>()
        .TORVO_RT_METHOD(LevelUnlockPrice, CanAfford);
}

// Returns true just when the level was bought in this call. The other ways out close the dialog
// and leave the balance and the flag as they were.
bool LevelUnlockPurchase::Run()
{
    // Tested before any coins are taken, because the same answer is needed again below, to tell a
    // player short of coins from the other cases. A missing test counts as not affordable.
    const bool affordable = m_canAfford != nullptr && m_canAfford->Invoke();
    // The order of the conditions matters: TrySpendBalance comes last because it takes the coins.
    // A level already unlocked or a failed test stops the chain before it, so nobody pays twice.
    if (!GameProgress::GetPrefixedFlag(m_levelName) && affordable && GameProgress::TrySpendBalance(m_price))
    {
        GameProgress::SetPrefixedFlag(m_levelName, true);
        // The value 0 means unlocked but not yet announced: after the reload ShowUnlocked finds it
        // and puts the new-level marker on the button.
        PackProgress::SetAnnouncedValue(m_levelName, 0);
        UnlockableLevelButton::ReportUnlock(m_price, m_levelName);
        // With the flag set, the sound waits for the dialog's closing command. The listener is
        // added before the dialog is closed further down, so that the command cannot be missed.
        if (m_soundAfterClose)
            EventManager::AddListener<UICommandEvent>(
                EventManager::Handler<UICommandEvent, &UnlockableLevelButton::OnUnlockDialogClosed>(nullptr));
        else
            UnlockableLevelButton::PlayUnlockSound();
        // The screen comes back with the level shown unlocked.
        if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
            session->ReloadActiveScene(true);
        if (Alive(m_dialog))
            m_dialog->Close();
        return true;
    }
    // The shop helps just when coins are short and a shop exists. If the price is covered but the
    // sale did not go through, or there is no shop, the dialog closes and that is all.
    if (affordable || !ShopManager::IsInstantiated())
    {
        if (Alive(m_dialog))
            m_dialog->Close();
        return false;
    }
    // Short of the price: the shop's currency page, and the dialog again once it closes.
    if (Alive(m_dialog))
        m_dialog->Close();
    // With 30 coins and a price of 50, the player lands on the currency page, and closing it calls
    // Reopen on this same purchase. Nothing is bought automatically; the player has to confirm
    // again.
    OpenShopPage(rt::NewDelegate<GameAction, &LevelUnlockPurchase::Reopen>(this));
    return false;
}

// Prepares the sale but does not open the dialog; OnUnlockPressed does that afterwards. With no
// dialog to ask through, the purchase runs at once.
void LevelUnlockPurchase::Offer()
{
    if (!Alive(m_dialog))
    {
        Run();
        return;
    }
    // The shared dialog serves every button: it takes this level's name, price and purchase.
    m_dialog->set_ItemText(m_levelName);
    m_dialog->set_Price(m_price);
    // The handler is tied to this purchase, so the confirmation reaches the level whose button was
    // pressed last and not one that used the dialog earlier.
    m_dialog->SetConfirmedHandler(
        rt::NewDelegate<DialogConfirmedHandler, &LevelUnlockPurchase::OnConfirmed>(this));
    m_dialog->Refresh();
}

void LevelUnlockPurchase::Reopen()
{
    // The dialog may have gone while the shop was open, hence the test. Its texts are not set
    // again here.
    if (Alive(m_dialog))
        m_dialog->Open();
}

void LevelUnlockPurchase::RegisterClass(rt::Image* image)
{
    using P = LevelUnlockPurchase;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "LevelUnlockPurchase", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_levelName, Pub)
        .TORVO_RT_FIELD(P, m_dialog, Pub)
        .TORVO_RT_FIELD(P, m_price, Pub)
        .TORVO_RT_FIELD(P, m_canAfford, Pub)
        .TORVO_RT_FIELD(P, m_button, Pub)
        .TORVO_RT_FIELD(P, m_soundAfterClose, Pub)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Run)
        .TORVO_RT_METHOD(P, OnConfirmed)
        .TORVO_RT_METHOD(P, Offer)
        .TORVO_RT_METHOD(P, Reopen);
}

// The marker has no fields or methods to register: its presence on the button's object is the
// whole information.
void NewLevelMarker::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<NewLevelMarker, TE::MonoBehaviour>(image, game::kGameNamespace, "NewLevelMarker",
                                                        rt::TypeAttr::Public)
        .constructor<&NewLevelMarker::Ctor>();
}

// --- UnlockableLevelButton -------------------------------------------------------------------------------

void UnlockableLevelButton::Ctor()
{
    MonoBehaviour::Ctor();
    m_levelName = nullptr;
    m_progressSource = nullptr;
    m_countLabel = nullptr;
    m_findInParent = false;
    m_unlockedObjects = nullptr;
    m_lockedObjects = nullptr;
    m_onUnlockPressed = nullptr;
    m_priceChild = nullptr;
    m_specialTarget = nullptr;
    m_button = nullptr;
    m_priceLabels = nullptr;
    m_shownUnlocked = false;
    m_purchase = nullptr;
}

// The result is an index into kPriceKeys: 0 for group A, 1 for group B, 2 for the first special
// level. -1 means that the level has no price here. Group A is searched first, so it would win for
// a name in both.
int32_t UnlockableLevelButton::PriceCase(rt::String* levelName)
{
    if (levelName == nullptr)
        return -1;
    const std::string name = rt::StringToUtf8(levelName);
    for (const char* entry : kGroupA)
        if (name == entry)
            return 0;
    for (const char* entry : kGroupB)
        if (name == entry)
            return 1;
    return name == kFirstSpecialLevel ? 2 : -1;
}

// Answers INT32_MAX whenever no real price is known, which keeps the level out of reach of the
// affordability test instead of making it free.
int32_t UnlockableLevelButton::GetPrice(rt::String* levelName)
{
    if (levelName == nullptr || !GameConfiguration::IsInstantiated())
        return INT32_MAX;
    const int32_t group = PriceCase(levelName);
    if (group < 0)
        return INT32_MAX;
    // A configuration not arrived yet, or one without the key, reads 0: that would give the level away.
    rt::String* section = S(kPriceSection);
    rt::String* key = S(kPriceKeys[group]);
    if (!GameConfiguration::get_IsReady() || !GameConfiguration::HasValue(section, key))
        return INT32_MAX;
    return GameConfiguration::GetValue<int32_t>(section, key);
}

// The price is fixed in the new object, and the delegate bound to it can be invoked later without
// the button.
LevelAffordability* UnlockableLevelButton::MakeAffordability(int32_t price)
{
    auto* test = rt::NewObject<LevelUnlockPrice>();
    test->m_price = price;
    return rt::NewDelegate<LevelAffordability, &LevelUnlockPrice::CanAfford>(test);
}

// The steps depend on each other: the pack screen and the button are found first, the price labels
// are collected before a dialog setup writes to them, and the locked or unlocked look is applied
// last.
void UnlockableLevelButton::Start()
{
    TE::Transform* parent = get_transform()->get_parent();
    // The parent is tried just when m_findInParent is set; the grandparent is the fallback in both
    // cases.
    if (m_findInParent && Alive(parent))
        m_progressSource = parent->GetComponent<LevelPackScreen>();
    if (!Alive(m_progressSource) && Alive(parent))
        if (TE::Transform* grandparent = parent->get_parent(); Alive(grandparent))
            m_progressSource = grandparent->GetComponent<LevelPackScreen>();
    // Turned into a plain null so that the code below can do with a simple pointer test.
    if (!Alive(m_progressSource))
        m_progressSource = nullptr;
    // A button assigned beforehand is kept; the one on the same object is just the default.
    if (m_button == nullptr)
        if (PressButton* own = get_gameObject()->GetComponent<PressButton>(); Alive(own))
            m_button = own;

    m_priceChild = get_transform()->Find(S(kPriceChildName));
    if (!Alive(m_priceChild))
        m_priceChild = nullptr;
    // The child has to be found before this move, since the search starts at the button's own
    // transform. Afterwards it is a sibling of the button and no longer follows it.
    if (m_priceChild != nullptr && !m_findInParent && Alive(parent))
        m_priceChild->SetParent(parent);
    ClearPriceLabels();

    const bool first = IsNamed(m_levelName, kFirstSpecialLevel);
    const bool second = IsNamed(m_levelName, kSecondSpecialLevel);
    bool unlocked = GameProgress::GetPrefixedFlag(m_levelName);
    // In the special build both special levels count as unlocked whatever the stored flag says.
    if (IsSpecialBuild() && (first || second))
        unlocked = true;
    m_shownUnlocked = unlocked;

    if (!unlocked)
    {
        if (first)
        {
            TE::Debug::LogError(S("UnlockableLevelButton: the first special level is locked"));
            // The price is read once, here, and goes into both the dialog and the affordability
            // test, so the amount shown and the amount tested agree.
            const int32_t price = GetPrice(m_levelName);
            SetupDialogButton(m_button, price, m_levelName, MakeAffordability(price));
        }
        else if (second)
        {
            // This level is not sold for coins through a dialog: its button leads to the shop, and
            // no purchase object is made.
            SetupSpecialButton();
        }
        else if (IsSpecialBuild())
        {
            // The special build sells its levels through the pack screen's own page.
            if (MethodReference* target = TargetOf(m_button);
                target != nullptr && m_progressSource != nullptr)
                target->Bind(m_progressSource, S(kSpecialBuildMethod));
        }
        else
        {
            // The first locked button that needs the dialog creates it, and later ones reuse it.
            // The test also covers a dialog that has since been destroyed, in which case a new one
            // is made.
            if (!Alive(s_sharedDialog))
            {
                GameData* data = GameData::get_Instance();
                s_sharedDialog =
                    TE::Object::RtIsNull(data) ? nullptr : MakeDialog(data->m_purchaseDialogPrefab);
                // Closed straight away so that it stays hidden until a button is pressed.
                if (s_sharedDialog != nullptr)
                    s_sharedDialog->Close();
            }
            const int32_t price = GetPrice(m_levelName);
            // The shared dialog may be null here, when the game data or its prefab is missing;
            // Offer then buys without asking.
            SetupUnlockButton(m_button, s_sharedDialog, m_levelName, price, MakeAffordability(price));
        }
    }
    if (unlocked)
        ShowUnlocked();
    else
        ShowLocked();
}

void UnlockableLevelButton::ShowUnlocked()
{
    const int32_t visitValue = PackProgress::GetAnnouncedValue(m_levelName);
    // The check for an existing marker matters because RefreshProgress can call this method again
    // on the same object.
    if (visitValue == 0 && !Alive(get_gameObject()->GetComponent<NewLevelMarker>()))
        get_gameObject()->AddComponent<NewLevelMarker>();
    // The level's name is bound as the argument, so one method of the pack screen serves every
    // level.
    if (MethodReference* target = TargetOf(m_button); target != nullptr && m_progressSource != nullptr)
        target->BindWithArgument(m_progressSource, S(kOpenMethod), m_levelName);
    if (Alive(m_countLabel))
        if (rt::String* counts = LevelPackTile::CountText(m_progressSource, m_levelName); counts != nullptr)
            m_countLabel->set_text(counts);
    // Just the other state's objects are hidden; the unlocked ones are left as they are.
    // RefreshProgress, which can follow a locked display, switches those on itself.
    SetShown(m_lockedObjects, false);
}

void UnlockableLevelButton::ShowLocked()
{
    if (Alive(m_countLabel) && m_progressSource != nullptr)
        if (LevelPackEntry* entry = m_progressSource->FindPack(m_levelName); entry != nullptr)
            m_countLabel->set_text(S("0" + std::string(kCountSeparator) + std::to_string(entry->m_count)));
    SetShown(m_unlockedObjects, false);
}

void UnlockableLevelButton::SetShown(rt::Array<TE::GameObject*>* objects, bool shown)
{
    // A null array is an empty one, and entries that are missing or destroyed are skipped.
    for (int32_t i = 0; objects != nullptr && i < objects->Length(); ++i)
        if (TE::GameObject* object = (*objects)[i]; Alive(object))
            object->SetActive(shown);
}

void UnlockableLevelButton::ClearPriceLabels()
{
    // Just the first special level has price labels that are filled in from code; for the others
    // m_priceLabels stays null.
    if (!IsNamed(m_levelName, kFirstSpecialLevel) || m_priceChild == nullptr)
        return;
    rt::Array<TE::Component*>* meshes =
        m_priceChild->get_gameObject()->GetComponentsInChildren(TE::TypeOf<TE::TextMesh>(), true);
    const int32_t count = meshes != nullptr ? meshes->Length() : 0;
    // The array is as long as the search result, and a component that is not a TextMesh leaves a
    // null slot. The labels stay blank until SetupDialogButton writes the price.
    m_priceLabels = rt::NewArray<TE::TextMesh*>(count);
    for (int32_t i = 0; i < count; ++i)
        if (auto* mesh = rt::As<TE::TextMesh>((*meshes)[i]); mesh != nullptr)
        {
            (*m_priceLabels)[i] = mesh;
            mesh->set_text(S(""));
        }
}

void UnlockableLevelButton::RefreshProgress()
{
    // Meant for the second special level, which can become unlocked while the screen is open. For
    // other levels, without a pack screen or while still locked, the call does nothing.
    if (m_progressSource == nullptr || !IsNamed(m_levelName, kSecondSpecialLevel) ||
        !(GameProgress::GetPrefixedFlag(m_levelName) || IsSpecialBuild()))
        return;
    ShowUnlocked();
    SetShown(m_unlockedObjects, true);
}

LevelUnlockPurchase* UnlockableLevelButton::MakePurchase(rt::String* levelName, PurchaseDialog* dialog,
                                                         int32_t price, LevelAffordability* canAfford,
                                                         bool soundAfterClose)
{
    auto* purchase = rt::NewObject<LevelUnlockPurchase>();
    purchase->m_levelName = levelName;
    purchase->m_dialog = dialog;
    purchase->m_price = price;
    purchase->m_canAfford = canAfford;
    // The purchase and the button refer to each other: the button keeps the latest purchase in
    // m_purchase, and a further call replaces it.
    purchase->m_button = this;
    purchase->m_soundAfterClose = soundAfterClose;
    m_purchase = purchase;
    return purchase;
}

// This level gets a dialog of its own, so its texts and its handler are set once here and not at
// each press.
void UnlockableLevelButton::SetupDialogButton(PressButton* button, int32_t price, rt::String* levelName,
                                              LevelAffordability* canAfford)
{
    GameData* data = GameData::get_Instance();
    // Without the prefab the method leaves before anything is bound, so the button's target stays
    // as it was and the price labels stay blank.
    if (TE::Object::RtIsNull(data) || !Alive(data->m_simplePurchaseDialogPrefab))
        return;
    PurchaseDialog* dialog = MakeDialog(data->m_simplePurchaseDialogPrefab);
    if (dialog == nullptr)
        return;
    if (MethodReference* target = TargetOf(button))
        target->Bind(dialog, S(kDialogOpenMethod));
    rt::String* priceText = S(std::to_string(price));
    dialog->set_Price(price);
    dialog->set_ItemText(levelName);
    // Refreshed after both values are set, and closed so that it first appears when the button is
    // pressed.
    dialog->Refresh();
    dialog->Close();
    // The last argument delays the unlock sound until the dialog's closing command;
    // SetupUnlockButton passes false and gets the sound at once.
    LevelUnlockPurchase* purchase = MakePurchase(levelName, dialog, price, canAfford, true);
    dialog->SetConfirmedHandler(
        rt::NewDelegate<DialogConfirmedHandler, &LevelUnlockPurchase::OnConfirmed>(purchase));
    for (int32_t i = 0; m_priceLabels != nullptr && i < m_priceLabels->Length(); ++i)
        if (TE::TextMesh* label = (*m_priceLabels)[i]; Alive(label))
            label->set_text(priceText);
}

void UnlockableLevelButton::SetupUnlockButton(PressButton* button, PurchaseDialog* dialog,
                                              rt::String* levelName, int32_t price,
                                              LevelAffordability* canAfford)
{
    // The method is bound by its name, so the text has to match a name registered in
    // RegisterClass; renaming the method means changing both.
    if (MethodReference* target = TargetOf(button))
        target->Bind(this, S("OnUnlockPressed"));
    LevelUnlockPurchase* purchase = MakePurchase(levelName, dialog, price, canAfford, false);
    m_onUnlockPressed = rt::NewDelegate<GameAction, &LevelUnlockPurchase::Offer>(purchase);
}

void UnlockableLevelButton::OnUnlockPressed()
{
    // Offer has to come first, because the shared dialog may still hold another level's name,
    // price and handler. Without a dialog this call has already run the purchase and there is
    // nothing to open.
    if (m_onUnlockPressed != nullptr)
        m_onUnlockPressed->Invoke();
    if (Alive(s_sharedDialog))
        s_sharedDialog->Open();
}

void UnlockableLevelButton::SetupSpecialButton()
{
    // The scene object is optional: when it is not found, the press and close handlers leave out
    // hiding and showing it.
    m_specialTarget = TE::GameObject::Find(S(kSpecialTargetName));
    if (!Alive(m_specialTarget))
        m_specialTarget = nullptr;
    if (MethodReference* target = TargetOf(m_button))
        target->Bind(this, S("OnSpecialPressed"));
    if (Alive(m_button))
        m_button->m_buttonEnabled = false;
}

void UnlockableLevelButton::OnSpecialPressed()
{
    // Checked before the object is hidden, because just the shop's closing callback shows it
    // again. Without a shop it would stay hidden.
    if (!ShopManager::IsInstantiated())
        return;
    if (m_specialTarget != nullptr && Alive(m_specialTarget))
        m_specialTarget->SetActive(false);
    OpenShopPage(rt::NewDelegate<GameAction, &UnlockableLevelButton::OnSpecialClosed>(this));
}

void UnlockableLevelButton::OnSpecialClosed()
{
    // Tested again because the object may have been destroyed while the shop was open.
    if (m_specialTarget != nullptr && Alive(m_specialTarget))
        m_specialTarget->SetActive(true);
}

void UnlockableLevelButton::OnDisable()
{
    if (Alive(m_button))
        m_button->m_buttonEnabled = false;
}

// Registered with a null target, so it does not depend on a button that the scene reload may have
// destroyed.
void UnlockableLevelButton::OnUnlockDialogClosed(UICommandEvent event)
{
    // The purchase dialog's closing command.
    if (event.command != 55)
        return;
    // Removed on the first closing command so that later dialogs do not play the sound. The
    // handler is built exactly as in LevelUnlockPurchase::Run, with the same function and the same
    // null target, so that the two match.
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &UnlockableLevelButton::OnUnlockDialogClosed>(nullptr));
    PlayUnlockSound();
}

void UnlockableLevelButton::PlayUnlockSound()
{
    GameData* data = GameData::get_Instance();
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // The sound is optional: without game data, audio manager or sound prefab the unlock goes on
    // silently.
    if (TE::Object::RtIsNull(data) || TE::Object::RtIsNull(audio) || !Alive(data->m_unlockSound))
        return;
    // The sound outlives the screen the unlock reloads: a one-shot under the audio manager lives as long
    // as the manager does, one at the root is kept over the load.
    if (TE::GameObject* sound = audio->SpawnOneShot(data->m_unlockSound);
        Alive(sound) && TE::Object::RtIsNull(sound->get_transform()->get_parent()))
        TE::Object::DontDestroyOnLoad(sound);
}

// Called after the coins are taken, so just completed sales are reported. A price of 120 for level
// "X" gives the amount "120" and the item "level_X".
void UnlockableLevelButton::ReportUnlock(int32_t price, rt::String* levelName)
{
    BuildConfig* config = BuildConfig::get_Instance();
    if (TE::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(S("event"), S("level_unlock"));
    parameters->set_Item(S("currency"), S("coins"));
    parameters->set_Item(S("amount"), S(std::to_string(price)));
    parameters->set_Item(S("item"), rt::StringConcat(S("level_"), levelName));
    parameters->set_Item(S("flow"), S("spend"));
    parameters->set_Item(S("category"), S("level"));
    AnalyticsReporter::ReportSimpleEvent(parameters);
}

void UnlockableLevelButton::ResetShared()
{
    // Just the reference is dropped; the dialog object itself is not destroyed. The next ordinary
    // locked button makes a new one.
    s_sharedDialog = nullptr;
}

void UnlockableLevelButton::RegisterClass(rt::Image* image)
{
    using B = UnlockableLevelButton;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Fields with these flags are found or built at run time by Start and the setup methods, while
    // the public ones can be assigned from outside.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "UnlockableLevelButton",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_levelName, Pub)
        .TORVO_RT_FIELD(B, m_progressSource, H)
        .TORVO_RT_FIELD(B, m_countLabel, Pub)
        .TORVO_RT_FIELD(B, m_findInParent, Pub)
        .TORVO_RT_FIELD(B, m_unlockedObjects, Pub)
        .TORVO_RT_FIELD(B, m_lockedObjects, Pub)
        .TORVO_RT_FIELD(B, m_onUnlockPressed, H)
        .TORVO_RT_FIELD(B, m_priceChild, H)
        .TORVO_RT_FIELD(B, m_specialTarget, H)
        .TORVO_RT_FIELD(B, m_button, Pub)
        .TORVO_RT_FIELD(B, m_priceLabels, H)
        .TORVO_RT_FIELD(B, m_shownUnlocked, H)
        .TORVO_RT_FIELD(B, m_purchase, H)
        .TORVO_RT_STATIC_FIELD(B, s_sharedDialog, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, RefreshProgress)
        .TORVO_RT_METHOD(B, OnUnlockPressed)
        .TORVO_RT_METHOD(B, OnSpecialPressed)
        .TORVO_RT_METHOD(B, OnSpecialClosed)
        .TORVO_RT_METHOD(B, OnDisable)
        .TORVO_RT_METHOD(B, get_IsShownUnlocked)
        .TORVO_RT_METHOD(B, get_Purchase);
}

void RegisterUnlockableLevelButtonClasses(rt::Image* image)
{
    // LevelUnlockPrice comes first and registers the LevelAffordability delegate too, the type of
    // a field in LevelUnlockPurchase.
    LevelUnlockPrice::RegisterClass(image);
    LevelUnlockPurchase::RegisterClass(image);
    NewLevelMarker::RegisterClass(image);
    UnlockableLevelButton::RegisterClass(image);
}
