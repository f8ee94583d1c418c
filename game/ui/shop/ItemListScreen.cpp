/*
 * Runs the shop screen: pages with tabs, item views with prices, markers and sale tags, and the
 * currency sub-panel. Awake builds the sub-panel and adds the message listeners, and OnEnable and
 * Start subscribe to store events and ask for products. Store and catalogue answers lead to
 * RefreshItems, which reads each view's prices and hands the view to ConfigureItemView; the
 * sub-panel sends its views down the same path. What a refresh finds in the hierarchy is kept on
 * the view and reused while the structure version stands still. Screen and sub-panel share one
 * count of covers that blanks the main camera.
 */
#include "game/ui/shop/ItemListScreen.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/DeviceInfo.h"
#include "game/scenery/PageSwiper.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/PurchaseManager.h"
#include "game/sprites/IconRegistry.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameData.h"
#include "game/ui/InlineIconText.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/screens/MethodCallButton.h"
#include "platform/runtime/lib/Text.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/ui/shop/ShopItemView.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace shop_screen
{
// The engine's liveness rule (a live object with its native object) without a call: the screen asks it
// many times per item view at every refresh.
inline bool ScAlive(TE::Object* object)
{
    return !TE::Object::RtIsNull(object);
}

rt::String* ScS(const char* text)
{
    return rt::StringNew(text);
}

// The managed string of one of the screen's fixed names (child and component names), made once per name:
// the screen asks for them for every item view at every refresh.
rt::String* ScName(const char* name)
{
    // The map is keyed by the pointer, not by the characters, so callers must pass constants that
    // live and keep their text for the whole run; a reused buffer would get the string of its
    // earlier content. The same text at two addresses makes two entries.
    static std::unordered_map<const char*, rt::String*> names;
    auto [it, added] = names.try_emplace(name, nullptr);
    if (added)
        it->second = rt::StringInternUtf8(name); // interned: kept alive for the run
    return it->second;
}

bool ScEquals(rt::String* a, const char* b)
{
    return a != nullptr && rt::StringToUtf8(a) == b;
}

inline bool ScIsEmpty(rt::String* text)
{
    return text == nullptr || text->m_length == 0;
}

template <class T> rt::Array<TE::Component*>* ScComponentsUnder(TE::GameObject* root, bool includeInactive)
{
    if (!ScAlive(root))
        return nullptr;
    return root->GetComponentsInChildren(TE::TypeOf<T>(), includeInactive);
}

// Searches depth first: a child is compared before its own descendants, and one child's whole
// branch before the next sibling. The first match wins where names repeat, and the parent itself
// is never compared. Returns null when nothing fits or the parent is gone.
TE::Transform* ScFindChildRecursive(TE::Transform* parent, rt::String* name)
{
    if (!ScAlive(parent))
        return nullptr;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        TE::Transform* child = parent->GetChild(i);
        if (rt::StringEquals(child->get_name(), name))
            return child;
        if (TE::Transform* found = ScFindChildRecursive(child, name))
            return found;
    }
    return nullptr;
}

// The child of that name under the anchor, or the prefab made there, named and parented to it, on the
// anchor's layer (the shop's markers are drawn by the camera that draws their item).
TE::GameObject* ScGetOrCreateChild(TE::Transform* anchor, const char* name, TE::GameObject* prefab,
                                   TE::Vector3 offset)
{
    // An existing child is reused, so repeated refreshes do not pile up markers. Without a prefab
    // the result is null, which ScSetActive accepts.
    if (TE::Transform* found = anchor->Find(ScName(name)); ScAlive(found))
        return found->get_gameObject();
    if (!ScAlive(prefab))
        return nullptr;
    auto* made = rt::As<TE::GameObject>(
        TE::Object::Instantiate(prefab, anchor->get_position() + offset, anchor->get_rotation()));
    if (!ScAlive(made))
        return nullptr;
    made->set_name(ScName(name));
    made->get_transform()->SetParent(anchor, true);
    LayerUtil::SetLayerRecursive(made, anchor->get_gameObject()->get_layer(), true);
    return made;
}

void ScSetActive(TE::GameObject* object, bool active)
{
    if (ScAlive(object))
        object->SetActive(active);
}

void ScSendUiEvent(int32_t code)
{
    EventManager::Send<UICommandEvent>(UICommandEvent{code});
}

TE::Vector3 ScInFrontOfCamera(float distance)
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!ScAlive(camera))
        return TE::Vector3{0.0f, 0.0f, 0.0f};
    TE::Transform* t = camera->get_transform();
    return t->get_position() + t->get_forward() * distance;
}
} // namespace shop_screen

using namespace shop_screen;

void ItemListScreen::Ctor()
{
    GameBehaviour::Ctor();
    m_currentPage = -1;
}

// --- engine messages ---

void ItemListScreen::Awake()
{
    SetSaleIndicator(false);
    m_pageScroller = rt::As<PageSwiper>(get_gameObject()->GetComponent<PageSwiper>());
    const int32_t pages = m_pages != nullptr ? m_pages->Length() : 0;
    if (ScAlive(m_pageScroller) && pages > 0)
    {
        m_pageScroller->set_PageCount(pages);
        m_pageScroller->add_PageChanged(
            rt::NewDelegate<PageChangedHandler, &ItemListScreen::OnPageChanged>(this));
    }
    m_currentPage = 0;
    if (ScAlive(m_pageScroller) && pages > 0)
        m_pageScroller->SetPage(0);
    if (m_currentPage == 0)
        OnPageChanged(-1, 0);
    CreateSubPanel();
    ScSetActive(m_badgePrefabA, false);
    ScSetActive(m_badgePrefabB, false);
    // These listeners stay for the life of the object and go in OnDestroy, unlike the store and
    // key listeners of OnEnable and OnDisable, so messages still arrive while the screen is
    // inactive.
    EventManager::AddListener<ShopItemPressedEvent>(
        EventManager::Handler<ShopItemPressedEvent, &ItemListScreen::OnItemPressed>(this));
    EventManager::AddListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &ItemListScreen::OnGameMode>(this));
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &ItemListScreen::OnCommand>(this));
    EventManager::AddListener<BackendStateEvent>(
        EventManager::Handler<BackendStateEvent, &ItemListScreen::OnBackendState>(this));
    if (NotificationScheduler* scheduler = NotificationScheduler::get_Instance();
        !TE::Object::RtIsNull(scheduler))
    {
        scheduler->add_EnabledChanged(
            rt::NewDelegate<PermissionAnswerCallback, &ItemListScreen::OnNotificationsEnabledChanged>(this));
        // With permission already given there is no change to wait for, so the sales are scheduled
        // at once; a later change goes through OnNotificationsEnabledChanged.
        if (scheduler->get_IsPermitted())
            ScheduleSaleNotifications();
    }
    ShopManager::s_screen = this;
}

void ItemListScreen::CreateSubPanel()
{
    if (m_subPanel != nullptr || !ScAlive(m_subPanelPrefab))
        return;
    auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(m_subPanelPrefab));
    if (!ScAlive(made))
        return;
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        made->get_transform()->SetParent(shop->get_transform(), false);
    made->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -6.0f});
    made->set_name(m_subPanelPrefab->get_name());
    // The currency page is drawn as the screen is: on the screen's layer, which the GUI camera leaves out.
    LayerUtil::SetLayerRecursive(made, get_gameObject()->get_layer(), true);
    m_subPanel = rt::As<ShopSubPanel>(made->GetComponent<ShopSubPanel>());
    // Hands the panel its owner after instantiation, when the panel's first OnEnable has already
    // passed without one and announced nothing. The switch-off below then runs OnDisable with an
    // owner; its code 48 has no effect on this screen because m_hiddenBySubPanel is not set.
    if (ScAlive(m_subPanel))
        m_subPanel->RefreshItems(this);
    made->SetActive(false);
}

void ItemListScreen::Start()
{
    ShopManager* shop = ShopManager::get_Instance();
    if (!TE::Object::RtIsNull(shop) && !shop->HasStoreFeature())
        if (TE::Transform* child = get_transform()->Find(ScName(kStoreFeatureChild)); ScAlive(child))
            child->get_gameObject()->SetActive(false);
    // OnEnable runs before Start the first time and leaves EnsureStoreReady alone until this flag
    // is set, so the first request comes from here, after the pages are laid out. Later
    // activations call it from OnEnable, as Start runs once.
    m_started = true;
    LayoutPages();
    if (ScAlive(m_restorePanel))
        m_restorePanel->get_transform()->set_position(ScInFrontOfCamera(5.0f));
    EnsureStoreReady();
}

void ItemListScreen::OnEnable()
{
    if (m_started)
        EnsureStoreReady();
    SubscribeStoreEvents();
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &ItemListScreen::OnBackKey>(this));
    InputListenerHub::Push(this);
    // Sets only the page state; the scroller is not moved. When Open activated the screen it goes
    // on to GoToPage, which takes this number as the current page and raises an index error if it
    // lies outside the page array.
    SetPageState(GameProgress::GetInt(ScName(kPageKey), 0, GameProgress::kLocal, nullptr));
    ReadConfigBadges();
    CoverView(get_gameObject(), m_coversView, true);
}

void ItemListScreen::OnDisable()
{
    // EnsureStoreReady adds these two handlers and sets the flag. Removal passes newly made
    // delegates, so it depends on delegates being matched by target and method, not by address.
    if (m_catalogEventsSubscribed)
    {
        ShopManager::remove_ProductsReceived(
            rt::NewDelegate<ShopProductsEvent, &ItemListScreen::OnProductsReceived>(this));
        ItemCatalog::remove_Loaded(
            rt::NewDelegate<ItemCatalogLoaded, &ItemListScreen::OnVirtualPricesUpdated>(this));
        m_catalogEventsSubscribed = false;
    }
    UnsubscribeStoreEvents();
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &ItemListScreen::OnBackKey>(this));
    InputListenerHub::Remove(this);
    CoverView(get_gameObject(), m_coversView, false);
}

// Counts the covers that hide the game view. The first one saves the main camera's culling mask
// and sets it to 0, and the last one to go puts it back. `covering` is the caller's own flag and
// turns a repeated call with the same value into nothing, so OnDisable and OnDestroy can both
// switch off. Only the step from 0 to 1 saves the mask, since a second save would store the
// blanked 0 and lose the real one.
void ItemListScreen::CoverView(TE::GameObject* cover, bool& covering, bool on)
{
    if (covering == on)
        return;
    if (on)
    {
        // A main camera that draws the cover itself (a scene whose shop has no camera of its own) keeps
        // its layers: the cover is what it shows.
        TE::Camera* camera = get_MainCamera();
        // The mask is tested only for the first cover, because a later one would read the 0 set by
        // the first. Leaving here keeps `covering` false, so the matching switch-off does not
        // lower a count that was never raised.
        if (s_covers == 0 && ScAlive(camera) && ScAlive(cover) &&
            (camera->get_cullingMask() & (1 << cover->get_layer())) != 0)
            return;
        covering = true;
        if (s_covers++ > 0)
            return;
        if (!ScAlive(camera))
            return;
        s_coveredCamera = camera;
        s_coveredLayers = camera->get_cullingMask();
        camera->set_cullingMask(0);
        return;
    }
    covering = false;
    if (--s_covers > 0)
        return;
    if (ScAlive(s_coveredCamera))
        s_coveredCamera->set_cullingMask(s_coveredLayers);
    s_coveredCamera = nullptr;
}

void ItemListScreen::OnDestroy()
{
    EventManager::RemoveListener<ShopItemPressedEvent>(
        EventManager::Handler<ShopItemPressedEvent, &ItemListScreen::OnItemPressed>(this));
    EventManager::RemoveListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &ItemListScreen::OnGameMode>(this));
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &ItemListScreen::OnCommand>(this));
    EventManager::RemoveListener<BackendStateEvent>(
        EventManager::Handler<BackendStateEvent, &ItemListScreen::OnBackendState>(this));
    UnsubscribeStoreEvents();
    if (NotificationScheduler* scheduler = NotificationScheduler::get_Instance();
        !TE::Object::RtIsNull(scheduler))
        scheduler->remove_EnabledChanged(
            rt::NewDelegate<PermissionAnswerCallback, &ItemListScreen::OnNotificationsEnabledChanged>(this));
    // The currency page was made under the shop's object, out of the screen: it goes with the screen (a
    // new screen, as a scene load makes, makes its own).
    if (ScAlive(m_subPanel))
        TE::Object::Destroy(m_subPanel->get_gameObject());
    if (ScAlive(m_purchaseOverlay))
        TE::Object::Destroy(m_purchaseOverlay);
    // Another screen may have put itself in s_screen by now, and its entry must survive this one's
    // end.
    if (ShopManager::s_screen == this)
        ShopManager::s_screen = nullptr;
    CoverView(get_gameObject(), m_coversView, false);
}

// --- opening and closing ---

void ItemListScreen::Open(GameAction* onClosed, rt::String* pageName)
{
    if (BuildConfig* config = BuildConfig::get_Instance();
        !TE::Object::RtIsNull(config) && config->IsText3Matching())
    {
        Close();
        return;
    }
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->PlaceInFrontOfHudCamera();
    // The sub-panel's prefab name acts as a page name: asking for it opens the panel without
    // activating this screen, and the caller's callback goes to the panel, not to m_onClosed. A
    // request while the panel is already showing changes nothing.
    if (ScAlive(m_subPanelPrefab) && pageName != nullptr &&
        rt::StringEquals(m_subPanelPrefab->get_name(), pageName))
    {
        if (!ScAlive(m_subPanel) || m_subPanel->get_gameObject()->get_activeInHierarchy())
            return;
        m_subPanel->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -6.0f});
        SetCurrencyNotice("");
        m_subPanel->Open(onClosed);
        SetPageState(0);
        return;
    }
    // Callbacks add up: opening an already open shop keeps those of earlier callers, and Close
    // runs them together.
    if (onClosed != nullptr)
        m_onClosed = rt::Combine(m_onClosed, onClosed);
    // Code 19 goes out only when the object was inactive, so a second Open merely changes the
    // page. Activation comes before GoToPage because on a first opening it runs Awake, which gives
    // the current page its first valid value.
    if (!get_gameObject()->get_activeSelf())
    {
        ScSendUiEvent(19);
        get_gameObject()->SetActive(true);
    }
    LayoutPages();
    GoToPage(ScIsEmpty(pageName) ? ScName(kDefaultPage) : pageName, true);
    // Every opening is a chance for the notification permission prompt, which decides whether it shows.
    if (NotificationScheduler::IsInstantiated())
        NotificationScheduler::get_Instance()->ShowPermissionPrompt(ScName(kPromptReason), false);
}

void ItemListScreen::Close()
{
    if (get_gameObject()->get_activeSelf())
    {
        ScSendUiEvent(20);
        get_gameObject()->SetActive(false);
    }
    // The callbacks are taken out of the field before they run, so one that opens the shop again
    // registers for the next closing and is not wiped here. They also run when the screen was
    // already inactive.
    GameAction* closed = m_onClosed;
    m_onClosed = nullptr;
    if (closed != nullptr)
        closed->Invoke();
}

void ItemListScreen::OnUiEvent(int32_t code)
{
    // The sub-panel sends 47 when it is shown and 48 when it goes. The screen is switched off
    // directly rather than through Close, so its callbacks stay pending and code 20 is not sent.
    // The flag is set only if the screen was showing, so that 48 does not open a shop that was
    // closed all along.
    if (code == 47)
    {
        if (get_gameObject()->get_activeInHierarchy())
        {
            m_hiddenBySubPanel = true;
            get_gameObject()->SetActive(false);
        }
    }
    else if (code == 48 && m_hiddenBySubPanel)
    {
        get_gameObject()->SetActive(true);
        m_hiddenBySubPanel = false;
    }
}

void ItemListScreen::OnBackKey(int32_t key)
{
    if (key == 27 && !(ScAlive(m_purchaseOverlay) && m_purchaseOverlay->get_activeSelf()))
        Close();
}

void ItemListScreen::OnBackendSync(int32_t state)
{
    if (state == 5)
        RefreshCounters();
}

// --- pages and tabs ---

void ItemListScreen::LayoutPages()
{
    if (m_pages == nullptr)
        return;
    TE::Camera* camera = get_MainCamera();
    const float h = ScAlive(camera) ? camera->get_orthographicSize() : 5.0f;
    const int32_t w = TE::Screen::get_width();
    const int32_t t = TE::Screen::get_height();
    if (t <= 0)
        return;
    // The visible width in world units: twice the orthographic size times the aspect ratio, with
    // the height check above guarding the division. With size 5 on 1920 by 1080 it is about 17.78,
    // so the pages stand at x 0, 17.78, 35.56 and so on, one screen apart.
    const float width = 2.0f * h * static_cast<float>(w) / static_cast<float>(t);
    for (int32_t i = 0; i < m_pages->Length(); ++i)
    {
        TE::GameObject* page = (*m_pages)[i];
        if (!ScAlive(page))
            continue;
        TE::Transform* pt = page->get_transform();
        const TE::Vector3 p = pt->get_localPosition();
        pt->set_localPosition(TE::Vector3{width * static_cast<float>(i), p.y, p.z});
        // Pages out of sight are active too, which RefreshItems needs, as its query skips views on
        // inactive objects.
        page->SetActive(true);
    }
}

bool ItemListScreen::IsConsumableTab(rt::String* name)
{
    for (const char* kind : kConsumableNames)
        if (ScEquals(name, kind))
            return true;
    return false;
}

void ItemListScreen::GoToPage(rt::String* name, bool animate)
{
    if (m_pages == nullptr || m_pages->Length() == 0)
        return;
    const int32_t current = m_currentPage;
    if (current < 0 || current >= m_pages->Length())
        rt::RaiseIndexOutOfRangeException();
    const bool alias = ScEquals(name, kConsumableAlias);
    const bool onConsumable =
        ScAlive((*m_pages)[current]) && IsConsumableTab((*m_pages)[current]->get_name());
    // From another page the alias leads to the first consumable page. From a consumable page it is
    // looked up as it stands, so unless a page bears the alias as its name nothing matches and the
    // screen stays where it is.
    rt::String* target = alias && !onConsumable ? ScS(kConsumableNames[0]) : name;
    for (int32_t k = 0; k < m_pages->Length(); ++k)
    {
        TE::GameObject* page = (*m_pages)[k];
        if (!ScAlive(page) || !rt::StringEquals(page->get_name(), target))
            continue;
        if (ScAlive(m_pageScroller))
        {
            if (animate)
                m_pageScroller->SetPage(k);
            else
                m_pageScroller->SetPageQuiet(k);
        }
        SetPageState(k);
        return;
    }
}

void ItemListScreen::SetPageState(int32_t page)
{
    if (ScAlive(m_pageExtra))
        m_pageExtra->SetActive(DeviceInfo::get_ActivePlatform() == 0 && (page == 6 || page == 7));
    m_currentPage = page;
}

TE::Transform* ItemListScreen::TabContainer()
{
    if (!ScAlive(m_tabBar))
        return nullptr;
    TE::Transform* tabs = m_tabBar->get_transform()->Find(ScName(kTabContainer));
    return ScAlive(tabs) ? tabs : nullptr;
}

void ItemListScreen::OnPageChanged(int32_t oldPage, int32_t newPage)
{
    if (TE::Transform* tabs = TabContainer())
    {
        // Tabs share their index with the pages. An index past the end of the tab bar is ignored,
        // so a page may have no tab. The slide starts from the tab's present position and changes
        // only its y.
        auto slide = [&](int32_t index, float y)
        {
            if (index < 0 || index >= tabs->get_childCount())
                return;
            TE::Transform* tab = tabs->GetChild(index);
            const TE::Vector3 p = tab->get_localPosition();
            StartCoroutine(SlideTab(tab, p, TE::Vector3{p.x, y, p.z}));
        };
        if (oldPage >= 0)
            slide(oldPage, 0.0f);
        if (newPage >= 0)
            slide(newPage, kRaisedTabY);
    }
    SetPageState(newPage);
}

rt::Iterator ItemListScreen::SlideTab(TE::Transform* tab, TE::Vector3 start, TE::Vector3 target)
{
    float elapsed = 0.0f;
    // Ends early if the tab is destroyed or hidden. Time is counted unscaled, so a time scale of 0
    // does not stop the slide. The ratio stays below 1 in the loop, so the exact target is set
    // after it, also when the loop ended early on a hidden tab.
    while (ScAlive(tab) && tab->get_gameObject()->get_activeInHierarchy() && elapsed < kTabSlideSeconds)
    {
        tab->set_localPosition(TE::Vector3::Lerp(start, target, elapsed / kTabSlideSeconds));
        co_yield nullptr;
        elapsed += TE::Time::get_unscaledDeltaTime();
    }
    if (ScAlive(tab))
        tab->set_localPosition(target);
}

void ItemListScreen::RefreshCounters()
{
    TE::Transform* tabs = TabContainer();
    if (tabs == nullptr)
        return;
    for (int32_t i = tabs->get_childCount() - 1; i >= 0; --i)
    {
        TE::Transform* tab = tabs->GetChild(i);
        TE::Transform* label = tab->Find(ScName(kCounterLabel));
        if (!ScAlive(label))
            continue;
        auto* mesh = rt::As<TE::TextMesh>(label->get_gameObject()->GetComponent<TE::TextMesh>());
        if (!ScAlive(mesh))
            continue;
        // The position of the tab's name in kConsumableNames is the counter number, 0 to 4, so the
        // order of those names must follow the counters of GameProgress. A tab with any other name
        // keeps its label.
        for (int32_t kind = 0; kind < 5; ++kind)
            if (ScEquals(tab->get_name(), kConsumableNames[kind]))
                mesh->set_text(ScS(std::to_string(GameProgress::GetCounter(kind)).c_str()));
    }
}

// --- item views and prices ---

void ItemListScreen::EnsureStoreReady()
{
    // Start and later OnEnable calls both come here, so the flag keeps the handlers from being
    // added twice.
    if (!m_catalogEventsSubscribed)
    {
        ShopManager::add_ProductsReceived(
            rt::NewDelegate<ShopProductsEvent, &ItemListScreen::OnProductsReceived>(this));
        ItemCatalog::add_Loaded(
            rt::NewDelegate<ItemCatalogLoaded, &ItemListScreen::OnVirtualPricesUpdated>(this));
        m_catalogEventsSubscribed = true;
    }
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        if (shop->GetProducts() == nullptr && shop->GetState() != 2)
            shop->RequestProducts();
    // Refreshed after the request so that the views take the loading look if the shop's state has
    // become 2, which ConfigureItemView shows as loading.
    RefreshItems(0, true);
    RefreshCounters();
}

void ItemListScreen::OnProductsReceived(rt::List<ProductRecord*>* list, rt::String*)
{
    // A store answer for a screen that is no longer shown is dropped.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    if (m_awaitingProducts && (list == nullptr || list->get_Count() == 0))
        if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
            shop->ShowErrorDialog(ScName(kStoreUnavailableKey));
    m_awaitingProducts = false;
    // Every view took the loading look while the store loaded, the game-currency ones too: all of them
    // are refreshed, or those would keep it after the answer.
    RefreshItems(0, true);
    RefreshCounters();
}

void ItemListScreen::OnVirtualPricesUpdated()
{
    m_awaitingProducts = false;
    RefreshItems(1, false);
    RefreshCounters();
}

// With `all` the group is ignored and each view in the list is refreshed; otherwise only views
// whose m_priceKind equals the group, where 0 depends on ShopManager and 1 on ItemCatalog. A
// partial refresh stops early if that source does not exist yet. The sub-panel is refreshed in
// full either way.
void ItemListScreen::RefreshItems(int32_t group, bool all)
{
    if (!all)
    {
        if (group == 0 && !ShopManager::IsInstantiated())
            return;
        if (group == 1 && !ItemCatalog::IsInstantiated())
            return;
    }
    // From these two assignments to their reset at the end, ApplyLabelIcons keeps the icon
    // keywords it fetched, so one fetch serves the whole refresh. The sub-panel's views come
    // inside that span too.
    m_refreshKeywords = nullptr;
    m_refreshing = true;
    if (ScAlive(m_subPanel))
        m_subPanel->RefreshItems(this);
    // The view list is reused until ShopItemView::s_generation moves, so whatever adds, removes or
    // reactivates views has to be reflected in that counter. The query leaves out inactive
    // objects.
    if (m_views == nullptr || m_viewsGeneration != ShopItemView::s_generation)
    {
        m_views = ScComponentsUnder<ShopItemView>(get_gameObject(), false);
        m_viewsGeneration = ShopItemView::s_generation;
    }
    rt::Array<TE::Component*>* views = m_views;
    for (int32_t i = 0; views != nullptr && i < views->Length(); ++i)
    {
        // The array holds what the component query of the view type found: item views only.
        auto* view = static_cast<ShopItemView*>(views->operator[](i));
        if (!ScAlive(view) || (!all && view->m_priceKind != group))
            continue;
        if (view->m_saleProductId != 0)
            view->RefreshSale();
        else
            view->m_useSaleProduct = false; // no sale product: no sale to look for
        rt::String* sale = view->m_useSaleProduct ? GetPriceText(view->m_saleProductId) : nullptr;
        ConfigureItemView(view, ViewPriceText(view, view->m_productId), sale);
    }
    m_refreshKeywords = nullptr;
    m_refreshing = false;
}

// Replaces angle brackets by their full-width forms, so a price cannot be read as rich-text
// markup: "<b>5" still looks much the same but carries no tag. A text without brackets comes back
// as the same string object, and null as null. Each replacement is one UTF-16 unit for another, so
// the length does not change.
rt::String* ItemListScreen::PlainPriceText(rt::String* text)
{
    if (text == nullptr)
        return nullptr;
    const char16_t* source = rt::StringChars(text);
    const int32_t length = rt::StringLength(text);
    // Most prices hold no markup: those are the store's text as it stands, without a copy.
    int32_t first = 0;
    while (first < length && source[first] != u'<' && source[first] != u'>')
        ++first;
    if (first == length)
        return text;
    std::u16string chars(source, static_cast<size_t>(length));
    for (size_t i = static_cast<size_t>(first); i < chars.size(); ++i)
        if (chars[i] == u'<' || chars[i] == u'>')
            chars[i] = chars[i] == u'<' ? u'\uFF1C' : u'\uFF1E';
    return rt::StringNewUtf16(chars.data(), static_cast<int32_t>(chars.size()));
}

rt::String* ItemListScreen::GetPriceText(int32_t product)
{
    ShopManager* shop = ShopManager::get_Instance();
    if (TE::Object::RtIsNull(shop))
        return nullptr;
    if (!ShopManager::IsStoreKind(product))
    {
        const int32_t price = shop->GetCoinPrice(product);
        // A coin price of 0 or less (or the catalogue's "no price") is no price.
        if (price <= 0 || price == 2147483647)
            return nullptr;
        std::string text = kPriceFormat;
        // kPriceFormat has to contain "{0}": without it find gives npos and replace throws. A
        // price of 250 puts "250" in its place.
        text.replace(text.find("{0}"), 3, std::to_string(price));
        return ScS(text.c_str());
    }
    // The first loaded record of the kind (the shop keeps them by kind for each product list).
    ProductRecord* record = shop->FindProduct(product);
    if (record == nullptr)
        return nullptr;
    return ScIsEmpty(record->m_price) ? nullptr : PlainPriceText(record->m_price);
}

rt::String* ItemListScreen::ViewPriceText(ShopItemView* view, int32_t product)
{
    ShopManager* shop = ShopManager::get_Instance();
    if (TE::Object::RtIsNull(shop) || !ShopManager::IsStoreKind(product))
        return GetPriceText(product);
    ProductRecord* record = shop->FindProduct(product);
    rt::String* source = record != nullptr ? record->m_price : nullptr;
    if (ScIsEmpty(source))
        return nullptr;
    // The source is compared by address, so the text is converted again only when the record
    // carries another string object. The view has a single slot, used for its own product; sale
    // prices go through GetPriceText and do not push it out.
    if (source != view->m_priceSource)
    {
        view->m_priceSource = source;
        view->m_pricePlain = PlainPriceText(source);
    }
    return view->m_pricePlain;
}

// Two caches in one: a found child is reused while it still hangs under the view, and a failed
// search is remembered as the child count at that time. With 5 children and no match missingAt
// becomes 5, and the next call returns null without a search; a sixth child makes the counts
// differ and the search runs again. After a success it is -1, which no count equals, so losing the
// child leads to a new search.
TE::Transform* ItemListScreen::FoundViewChild(TE::Transform* viewTransform, rt::String* name, TE::Transform** found,
                                              int32_t* missingAt)
{
    TE::Transform* child = *found;
    if (ScAlive(child) && child->get_parent() == viewTransform)
        return child;
    *found = nullptr;
    const int32_t children = viewTransform->get_childCount();
    if (*missingAt == children)
        return nullptr;
    child = viewTransform->Find(name);
    if (!ScAlive(child))
    {
        *missingAt = children;
        return nullptr;
    }
    *missingAt = -1;
    *found = child;
    return child;
}

TE::Transform* ItemListScreen::FoundSaleTag(ShopItemView* view, TE::Transform* viewTransform)
{
    static rt::String* const name = ScName(kSaleTag);
    return FoundViewChild(viewTransform, name, &view->m_foundSaleTag, &view->m_saleTagMissingAt);
}

void ItemListScreen::FindAnchorParts(ShopItemView* view, TE::Transform* anchor, int32_t children,
                                     TE::GameObject* loading, TE::GameObject* unavailable, TE::GameObject* owned)
{
    // The earlier find holds only for the same anchor with the same number of children, and only
    // while each found part is alive: a part destroyed and replaced would leave the count
    // unchanged.
    if (view->m_foundPartsAnchor == anchor && view->m_foundPartsChildren == children && view->m_foundRenderers != nullptr &&
        view->m_foundLabels != nullptr && view->m_foundIcons != nullptr)
    {
        bool alive = true;
        for (int32_t i = 0; alive && i < view->m_foundRenderers->Length(); ++i)
            alive = ScAlive((*view->m_foundRenderers)[i]);
        for (int32_t i = 0; alive && i < view->m_foundLabels->Length(); ++i)
            alive = ScAlive((*view->m_foundLabels)[i]);
        if (alive)
            return;
    }
    std::vector<TE::Renderer*> foundRenderers;
    std::vector<TE::TextMesh*> foundLabels;
    for (int32_t i = 0; i < children; ++i)
    {
        // Only direct children count, and the three markers are left out so that hiding the price
        // does not hide them. A child with both a renderer and a text mesh lands in both lists,
        // each in child order.
        TE::GameObject* child = anchor->GetChild(i)->get_gameObject();
        if (child == loading || child == unavailable || child == owned)
            continue;
        if (auto* r = rt::As<TE::Renderer>(child->GetComponent<TE::Renderer>()); ScAlive(r))
            foundRenderers.push_back(r);
        if (auto* m = rt::As<TE::TextMesh>(child->GetComponent<TE::TextMesh>()); ScAlive(m))
            foundLabels.push_back(m);
    }
    view->m_foundRenderers = rt::NewArray<TE::Renderer*>(static_cast<int32_t>(foundRenderers.size()));
    for (size_t i = 0; i < foundRenderers.size(); ++i)
        (*view->m_foundRenderers)[static_cast<int32_t>(i)] = foundRenderers[i];
    view->m_foundLabels = rt::NewArray<TE::TextMesh*>(static_cast<int32_t>(foundLabels.size()));
    view->m_foundIcons = rt::NewArray<InlineIconText*>(static_cast<int32_t>(foundLabels.size()));
    for (size_t i = 0; i < foundLabels.size(); ++i)
        (*view->m_foundLabels)[static_cast<int32_t>(i)] = foundLabels[i];
    view->m_foundPartsAnchor = anchor;
    view->m_foundPartsChildren = children;
}

void ItemListScreen::ApplyLabelIcons(ShopItemView* view, int32_t label, rt::String* text)
{
    // The label's icon text, added on its first price and kept by the view.
    InlineIconText* icons = (*view->m_foundIcons)[label];
    if (!ScAlive(icons))
    {
        TE::GameObject* object = (*view->m_foundLabels)[label]->get_gameObject();
        icons = object->GetComponent<InlineIconText>();
        if (!ScAlive(icons))
            icons = object->AddComponent<InlineIconText>();
        (*view->m_foundIcons)[label] = icons;
    }
    icons->Init();
    // A price without any icon keyword comes out of the icon text as it went in: only its source text
    // follows the label (the text just set), without reading the mesh's text back.
    if (ScAlive(icons->m_textMesh) && rt::StringLength(icons->m_sourceText) > 0 && rt::StringLength(text) > 0)
    {
        // The registry's keywords, asked once per refresh.
        rt::List<rt::String*>* keywords = m_refreshKeywords;
        if (keywords == nullptr)
            if (IconRegistry* registry = IconRegistry::get_Instance(); registry != nullptr)
                keywords = registry->GetKeywords();
        // Kept only during RefreshItems, which clears the list again; a call outside a refresh
        // asks the registry itself.
        if (m_refreshing)
            m_refreshKeywords = keywords;
        if (keywords == nullptr)
        {
            icons->ApplyIcons();
            return;
        }
        bool keyword = false;
        for (int32_t k = 0; !keyword && k < keywords->get_Count(); ++k)
            keyword = rt::StringContains(text, keywords->get_Item(k));
        icons->m_sourceText = text;
        if (!keyword)
            return;
    }
    icons->ApplyIcons();
}

// Brings one view up to date in a fixed order: find the anchor, sale tag and markers, show at most
// one marker, then write the price and last the sale. Early returns mark end states such as
// hidden, loading, owned or no price. An empty price or sale price means there is none. It serves
// the screen's views and the sub-panel's alike.
void ItemListScreen::ConfigureItemView(ShopItemView* view, rt::String* price, rt::String* salePrice)
{
    const int32_t product = view->m_productId;
    if (product == 0 && !view->m_useSaleProduct)
    {
        view->SetShown(false);
        return;
    }
    const bool coins = !ShopManager::IsStoreKind(product);
    TE::Transform* viewTransform = view->OwnTransform();
    // No hierarchy anywhere has changed since this view's finds were last made or confirmed: the anchor,
    // the sale tag (or its absence), the anchor's child count and its parts are all as found then.
    const int64_t structure = TE::Object::GetStructureVersion();
    // m_foundStructure is written below only once an anchor was found, so on the unchanged path
    // the anchor is used without a null test.
    const bool unchanged = view->m_foundStructure == structure;
    TE::Transform* anchor = view->m_foundAnchor;
    TE::Transform* saleTag = view->m_foundSaleTag;
    int32_t anchorChildren = view->m_foundPartsChildren;
    if (!unchanged)
    {
        // The anchor found at an earlier refresh while it is still under the view's hierarchy, else found
        // anew.
        if (!ScAlive(anchor) || !anchor->IsChildOf(viewTransform))
        {
            anchor = ScFindChildRecursive(viewTransform, ScName(kPriceAnchor));
            view->m_foundAnchor = anchor;
        }
        if (anchor == nullptr)
            return;
        saleTag = FoundSaleTag(view, viewTransform);
    }
    // The tag goes off first and comes on only in the last step, so whichever return is taken in
    // between leaves no old sale showing.
    if (saleTag != nullptr)
        saleTag->get_gameObject()->SetActive(false);
    // The anchor as the last refresh left it (the same child count after its markers were made and its
    // parts found): the markers kept then are still its children while they live.
    if (!unchanged)
        anchorChildren = anchor->get_childCount();
    const bool settled = view->m_foundPartsAnchor == anchor && view->m_foundPartsChildren == anchorChildren;
    bool made = false;
    // Each marker found or made at an earlier refresh while it is still the anchor's child.
    auto marker = [&](TE::GameObject*& found, const char* name, TE::GameObject* prefab)
    {
        if (ScAlive(found) && (settled || found->get_transform()->get_parent() == anchor))
            return found;
        // For coin products the offset cancels the anchor's sideways shift: an anchor at local x
        // 0.4 gives -0.4, which puts the marker at the x of the anchor's parent if that parent is
        // neither scaled nor turned. For store products the marker sits on the anchor.
        const TE::Vector3 offset{coins ? -anchor->get_localPosition().x : 0.0f, 0.0f, 0.0f};
        found = ScGetOrCreateChild(anchor, name, prefab, offset);
        made = true;
        return found;
    };
    TE::GameObject* loading = marker(view->m_foundLoading, kLoadingMarker, m_loadingMarkerPrefab);
    TE::GameObject* unavailable = marker(view->m_foundUnavailable, kUnavailableMarker, m_unavailableMarkerPrefab);
    TE::GameObject* owned = marker(view->m_foundOwned, kOwnedMarker, m_ownedMarkerPrefab);
    // The finds stand from here on: a change after this point (the markers' activation below included)
    // moves the version past this reading.
    view->m_foundStructure = unchanged && !made ? structure : TE::Object::GetStructureVersion();

    const bool isOwned = ShopManager::IsOwned(product);
    ShopManager* shop = ShopManager::get_Instance();
    const bool storeLoading = !TE::Object::RtIsNull(shop) && shop->GetState() == 2;
    // A sale price alone counts as a price, so such a view does not get the unavailable marker.
    const bool noPrice = ScIsEmpty(price) && !(view->m_useSaleProduct && !ScIsEmpty(salePrice));
    // The one marker the view shows (loading before owned before unavailable), the others hidden: each
    // set once, so a marker shown at the last refresh stays on (no off and on again, which would restart
    // its scripts and animations).
    TE::GameObject* shown = storeLoading ? loading : isOwned ? owned : noPrice ? unavailable : nullptr;
    // A marker that could not be made is null and equals `shown` when none is due; ScSetActive
    // skips null, so that match does nothing.
    ScSetActive(loading, loading == shown);
    ScSetActive(unavailable, unavailable == shown);
    ScSetActive(owned, owned == shown);
    // The anchor's own renderers and labels (the markers' excluded), in hierarchy order.
    if (!unchanged || made)
        FindAnchorParts(view, anchor, made ? anchor->get_childCount() : anchorChildren, loading, unavailable,
                        owned);
    rt::Array<TE::Renderer*>* renderers = view->m_foundRenderers;
    rt::Array<TE::TextMesh*>* labels = view->m_foundLabels;
    const int32_t rendererCount = renderers->Length();
    // The first two renderers from the given one on switched off.
    auto hideFrom = [&](int32_t from)
    {
        for (int32_t i = from; i < rendererCount && i < 2; ++i)
            (*renderers)[i]->set_enabled(false);
    };
    // A priced view shows the renderers of its labels again below: those are not switched off first.
    const bool showsPrice = !storeLoading && !isOwned && !ScIsEmpty(price);
    // At most the first two renderers are touched. With one label and two renderers, a view with a
    // price has renderer 1 switched off and keeps renderer 0 for the label; without a price both
    // go off. This counts on the labels' own renderers coming first among the anchor's children.
    if (isOwned || view->m_markerMode)
        hideFrom(showsPrice ? labels->Length() : 0);
    // The buying state stays as the last refresh set it until the store answers and the view is
    // refreshed again.
    if (storeLoading)
        return;
    if (isOwned)
    {
        view->SetPurchasable(false);
        static rt::String* const hintName = ScName(kBuyHint);
        if (TE::Transform* hint = FoundViewChild(viewTransform, hintName, &view->m_foundBuyHint, &view->m_buyHintMissingAt))
            hint->get_gameObject()->SetActive(false);
        // The button component is destroyed, not just disabled, and no step here adds it back.
        if (auto* button = view->get_gameObject()->GetComponent<MethodCallButton>(); ScAlive(button))
            TE::Object::Destroy(button);
        return;
    }
    if (noPrice)
    {
        view->SetPurchasable(false);
        if (!view->m_markerMode) // else hidden above already
            hideFrom(0);
        return;
    }
    view->SetPurchasable(true);
    if (!ScIsEmpty(price))
    {
        for (int32_t j = 0; j < labels->Length(); ++j)
        {
            // Label j and renderer j are taken as a pair; the bounds test covers an anchor with
            // fewer renderers than labels. Outside marker mode the labels keep the text they
            // already have and are merely shown.
            if (j < rendererCount)
                (*renderers)[j]->set_enabled(true);
            if (view->m_markerMode)
            {
                (*labels)[j]->set_text(price);
                ApplyLabelIcons(view, j, price);
            }
        }
    }
    if (!view->m_useSaleProduct || !ScAlive(saleTag) || ScIsEmpty(salePrice))
        return;
    // In marker mode coin packs swap the two prices. With a regular price of 100 and a sale price
    // of 60 the tag reads 100 and the anchor's labels 60; for other products the tag reads 60 and
    // the labels keep 100.
    const bool pack = ShopManager::IsCoinPackKind(view->m_saleProductId);
    TE::Transform* saleLabel = saleTag->Find(ScName(pack ? kSaleLabelPack : kSaleLabelStandard));
    if (!ScAlive(saleLabel))
        return;
    // Inactive objects are included because the tag was switched off above, and a search of active
    // ones would miss its meshes.
    auto* saleMeshes = ScComponentsUnder<TE::TextMesh>(saleLabel->get_gameObject(), true);
    for (int32_t j = 0; saleMeshes != nullptr && j < saleMeshes->Length(); ++j)
    {
        auto* mesh = rt::As<TE::TextMesh>(saleMeshes->operator[](j));
        if (auto* r = rt::As<TE::Renderer>(mesh->get_gameObject()->GetComponent<TE::Renderer>()); ScAlive(r))
            r->set_enabled(true);
        if (!view->m_markerMode)
            continue;
        if (pack)
        {
            if (!ScIsEmpty(price))
                mesh->set_text(price);
        }
        else
            mesh->set_text(salePrice);
        InlineIconText::EnsureAndApply(mesh);
    }
    if (pack && view->m_markerMode)
        for (int32_t j = 0; j < labels->Length(); ++j)
        {
            (*labels)[j]->set_text(salePrice);
            ApplyLabelIcons(view, j, salePrice);
        }
    saleTag->get_gameObject()->SetActive(true);
}

// --- the sub-panel ---

void ShopSubPanel::Open(GameAction* onClosed)
{
    // Registration and key handling come before activation, which runs OnEnable and thereby hides
    // the screen through code 47. The callback replaces any earlier one; ItemListScreen::Open does
    // not call this while the panel is showing.
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Register(this);
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &ShopSubPanel::OnKey>(this));
    m_onClosed = onClosed;
    get_gameObject()->SetActive(true);
}

void ShopSubPanel::Close()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Unregister(this);
    InputListenerHub::Remove(this);
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &ShopSubPanel::OnKey>(this));
    // The callback runs while the panel is still active, after the field is cleared and the input
    // released. The switch-off follows and sends 48, which brings back a screen that 47 had
    // hidden.
    GameAction* closed = m_onClosed;
    m_onClosed = nullptr;
    if (closed != nullptr)
        closed->Invoke();
    get_gameObject()->SetActive(false);
}

// Coins that come while the page says the balance falls short (a video's reward, a coin pack) change
// the notice: the new balance, or no notice once the price is covered.
void ShopSubPanel::Update()
{
    // A price of 0 or less means no notice is up. While one is, the balance is read at each
    // update, but the notice is rewritten only when the balance differs from the one it was made
    // for.
    if (m_shortPrice <= 0 || m_owner == nullptr)
        return;
    const int32_t balance = GameProgress::GetBalance();
    if (balance == m_shortBalance)
        return;
    m_owner->ShowShortBalance(m_shortPrice, balance);
}

// A panel made from its prefab is enabled once before its screen takes it: that announces nothing.
void ShopSubPanel::OnEnable()
{
    if (m_owner == nullptr)
        return;
    s_isOpen = true;
    // Covers the view before code 47 makes the screen switch off and give up its own cover, so the
    // count goes 1, 2, 1 and the camera is not restored in between. OnDisable sends 48 before it
    // uncovers for the same reason.
    ItemListScreen::CoverView(get_gameObject(), m_coversView, true);
    ScSendUiEvent(47);
    RefreshItems(nullptr);
}

void ShopSubPanel::OnDisable()
{
    if (m_owner == nullptr)
        return;
    s_isOpen = false;
    ScSendUiEvent(48);
    ItemListScreen::CoverView(get_gameObject(), m_coversView, false);
}

void ShopSubPanel::OnKey(int32_t key)
{
    if (key == 27)
        Close();
}

// Given an owner, the panel keeps it for later; given null, it uses the one it has, and without
// any it does nothing. The views are looked up anew on each call, active ones only, and configured
// through the owner so that they follow the same rules as the screen's.
void ShopSubPanel::RefreshItems(ItemListScreen* owner)
{
    if (owner != nullptr)
        m_owner = owner;
    else
        owner = m_owner;
    if (owner == nullptr)
        return;
    bool anySale = false;
    auto* views = ScComponentsUnder<ShopItemView>(get_gameObject(), false);
    for (int32_t i = 0; views != nullptr && i < views->Length(); ++i)
    {
        auto* view = rt::As<ShopItemView>(views->operator[](i));
        // The panel's buttons buy through the screen: the special offer its own dialog, any other product
        // the view's press (ShopItemPressedEvent).
        if (auto* button = view->get_gameObject()->GetComponent<PressButton>(); ScAlive(button))
        {
            // The reference object is made once and bound again at each refresh, so a view whose
            // product changed gets the right target: product 42 calls the owner, any other product
            // the view itself.
            if (button->m_action == nullptr)
                button->m_action = rt::NewObject<MethodReference>();
            if (view->m_productId == 42)
                button->m_action->Bind(owner, ScName(ItemListScreen::kSpecialOfferMethod));
            else
                button->m_action->Bind(view, ScName(ItemListScreen::kItemPressMethod));
        }
        view->RefreshSale();
        rt::String* sale =
            view->m_useSaleProduct ? ItemListScreen::GetPriceText(view->m_saleProductId) : nullptr;
        owner->ConfigureItemView(view, ItemListScreen::GetPriceText(view->m_productId), sale);
        anySale = anySale || !ScIsEmpty(sale);
    }
    ScSetActive(m_saleIndicator, anySale);
}

// --- registration ---

void ItemListScreen::RegisterClass(rt::Image* image)
{
    using L = ItemListScreen;
    // P fields are open to serialization and so can be filled in a scene or prefab. H fields are
    // marked to stay out of it: they hold run-time state, such as m_coversView or m_currentPage,
    // that must start afresh with each object.
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<ConfigBadgeEntry>(image, game::kGameNamespace, "ConfigBadgeEntry", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ConfigBadgeEntry, m_kind, P)
        .TORVO_RT_FIELD(ConfigBadgeEntry, m_instance, P)
        .TORVO_RT_FIELD(ConfigBadgeEntry, m_targetName, P)
        .constructor<&ConfigBadgeEntry::Ctor>();
    // OpenPurchaseDialog4 is registered as OpenPurchaseDialogWithTexts, apart from
    // OpenPurchaseDialog, so a lookup by its C++ name would not find it.
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "ItemListScreen",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_badgePrefabA, P)
        .TORVO_RT_FIELD(L, m_badgePrefabB, P)
        .TORVO_RT_FIELD(L, m_badgeAnchorRoot, P)
        .TORVO_RT_FIELD(L, m_tabBar, P)
        .TORVO_RT_FIELD(L, m_loadingMarkerPrefab, P)
        .TORVO_RT_FIELD(L, m_unavailableMarkerPrefab, P)
        .TORVO_RT_FIELD(L, m_ownedMarkerPrefab, P)
        .TORVO_RT_FIELD(L, m_restorePanel, P)
        .TORVO_RT_FIELD(L, m_purchaseOverlay, P)
        .TORVO_RT_FIELD(L, m_subPanelPrefab, P)
        .TORVO_RT_FIELD(L, m_promoDialogBPrefab, P)
        .TORVO_RT_FIELD(L, m_promoDialogAPrefab, P)
        .TORVO_RT_FIELD(L, m_saleIndicator, P)
        .TORVO_RT_FIELD(L, m_pageExtra, P)
        .TORVO_RT_FIELD(L, m_subPanel, H)
        .TORVO_RT_FIELD(L, m_specialOfferDialog, H)
        .TORVO_RT_FIELD(L, m_configBadges, H)
        .TORVO_RT_FIELD(L, m_pages, P)
        .TORVO_RT_FIELD(L, m_currentPage, H)
        .TORVO_RT_FIELD(L, m_pageScroller, H)
        .TORVO_RT_FIELD(L, m_onClosed, H)
        .TORVO_RT_FIELD(L, m_catalogEventsSubscribed, H)
        .TORVO_RT_FIELD(L, m_started, H)
        .TORVO_RT_FIELD(L, m_awaitingProducts, H)
        .TORVO_RT_FIELD(L, m_hiddenBySubPanel, H)
        .TORVO_RT_FIELD(L, m_storeEventsSubscribed, H)
        .TORVO_RT_FIELD(L, m_promoAnalyticsPending, H)
        .TORVO_RT_FIELD(L, m_purchaseDialog, H)
        .TORVO_RT_FIELD(L, m_dialogProduct, H)
        .TORVO_RT_FIELD(L, m_dialogIcon, H)
        .TORVO_RT_FIELD(L, m_dialogSecondText, H)
        .TORVO_RT_FIELD(L, m_dialogAmount, H)
        .TORVO_RT_FIELD(L, m_dialogSimple, H)
        .TORVO_RT_FIELD(L, m_dialogFinished, H)
        .TORVO_RT_FIELD(L, m_dialogAffordable, H)
        .TORVO_RT_FIELD(L, m_dialogWasActive, H)
        .TORVO_RT_FIELD(L, m_refreshKeywords, H)
        .TORVO_RT_FIELD(L, m_refreshing, H)
        .TORVO_RT_FIELD(L, m_views, H)
        .TORVO_RT_FIELD(L, m_viewsGeneration, H)
        .TORVO_RT_FIELD(L, m_coversView, H)
        .TORVO_RT_STATIC_FIELD(L, s_coveredCamera, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(L, s_coveredLayers, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(L, s_covers, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(L, m_promoSaleKey3Active, H)
        .TORVO_RT_FIELD(L, m_promoSaleKey1Active, H)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, Open)
        .TORVO_RT_METHOD(L, Close)
        .TORVO_RT_METHOD(L, get_SubPanel)
        .TORVO_RT_METHOD(L, OnUiEvent)
        .TORVO_RT_METHOD(L, OnCommand)
        .TORVO_RT_METHOD(L, OnBackKey)
        .TORVO_RT_METHOD(L, OnBackendState)
        .TORVO_RT_METHOD(L, OnGameMode)
        .TORVO_RT_METHOD(L, OnItemPressed)
        .TORVO_RT_METHOD(L, OnPageChanged)
        .TORVO_RT_METHOD(L, GoToPage)
        .TORVO_RT_METHOD(L, RefreshCounters)
        .TORVO_RT_METHOD(L, OnProductsReceived)
        .TORVO_RT_METHOD(L, OnVirtualPricesUpdated)
        .TORVO_RT_METHOD(L, BuyProduct)
        .TORVO_RT_METHOD(L, OpenPurchaseDialog)
        .method<&L::OpenPurchaseDialog4>("OpenPurchaseDialogWithTexts")
        .TORVO_RT_METHOD(L, OpenSimplePurchaseDialog)
        .TORVO_RT_METHOD(L, OnPurchaseConfirmed)
        .TORVO_RT_METHOD(L, OnPurchaseDialogClosed)
        .TORVO_RT_METHOD(L, OnCurrencyPageClosed)
        .TORVO_RT_METHOD(L, OpenSpecialOffer)
        .TORVO_RT_METHOD(L, OnSpecialOfferConfirmed)
        .TORVO_RT_METHOD(L, HidePurchaseOverlay)
        .TORVO_RT_METHOD(L, OnPurchaseSucceeded)
        .TORVO_RT_METHOD(L, OnRestoreFinished)
        .TORVO_RT_METHOD(L, ShowRestorePanel)
        .TORVO_RT_METHOD(L, ConfirmRestore)
        .TORVO_RT_METHOD(L, OnNotificationsEnabledChanged)
        .TORVO_RT_METHOD(L, OnPromoAClosed)
        .TORVO_RT_METHOD(L, OnPromoANavigated)
        .TORVO_RT_METHOD(L, OnPromoBClosed)
        .TORVO_RT_METHOD(L, OnPromoBNavigated)
        .TORVO_RT_METHOD(L, SlideTab);
    using SP = ShopSubPanel;
    rt::ClassBuilder<SP, GameBehaviour>(image, game::kGameNamespace, "ShopSubPanel",
                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(SP, m_badgePrefabA, P)
        .TORVO_RT_FIELD(SP, m_badgePrefabB, P)
        .TORVO_RT_FIELD(SP, m_saleIndicator, P)
        .TORVO_RT_FIELD(SP, m_owner, H)
        .TORVO_RT_FIELD(SP, m_onClosed, H)
        .TORVO_RT_FIELD(SP, m_shortPrice, H)
        .TORVO_RT_FIELD(SP, m_shortBalance, H)
        .TORVO_RT_FIELD(SP, m_coversView, H)
        .constructor<&SP::Ctor>()
        .TORVO_RT_METHOD(SP, Open)
        .TORVO_RT_METHOD(SP, Close)
        .TORVO_RT_METHOD(SP, Update)
        .TORVO_RT_METHOD(SP, OnEnable)
        .TORVO_RT_METHOD(SP, OnDisable)
        .TORVO_RT_METHOD(SP, OnKey)
        .TORVO_RT_STATIC_FIELD(SP, s_isOpen, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(SP, get_IsOpen, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(SP, RefreshItems);
}
