/*
 * Shows two kinds of content, an item offer and a named panel, on one shared screen object that is
 * loaded from a prefab when none is set. Each kind keeps its own key and callback, and closing one
 * hides the screen only if the other is not using it. ForwardToPanel tries the host's own panels
 * first and then the shop's currency page, which reports back through ClosePanel. Closing clears
 * the stored fields before it invokes the callback, so a callback may open something new straight
 * away.
 */
#include "game/level/ScreenHost.h"

#include <cctype>
#include <charconv>
#include <string>

#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/shop/ItemListScreen.h"

namespace TE = TorvoEngine;

namespace
{
constexpr float kInFrontDistance = 10.0f;

bool SameKey(rt::String* a, const char* b)
{
    const std::string text = rt::StringToUtf8(a);
    const std::string other = b;
    if (text.size() != other.size())
        return false;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of non-ASCII text can have where char is signed.
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// A label with a localised-text helper takes the text as its key and shows it in the player's language
// (while the game's texts are there); a plain label shows the text itself.
void SetLabel(TE::GameObject* screen, const char* child, rt::String* text)
{
    TE::Transform* label = screen->get_transform()->Find(rt::StringNew(child));
    if (!TE::Object::op_Implicit(label))
        return;
    auto* mesh = rt::As<TE::TextMesh>(label->GetComponent<TE::TextMesh>());
    if (!TE::Object::op_Implicit(mesh))
        return;
    // The text is set before the helper runs, since the helper reads its key from the label. Null
    // empties the label, which ForwardToPanel uses to wipe an offer's words.
    mesh->set_text(text != nullptr ? text : rt::StringNew(""));
    if (auto* helper = rt::As<TextMeshHelper>(label->GetComponent<TextMeshHelper>());
        TE::Object::op_Implicit(helper) && LocalizationManager::get_Instance() != nullptr)
        helper->SetText(nullptr);
}

// The screen's panel children (those whose names a caller may forward to) hide; the offer's labels stay.
void ShowOnly(TE::GameObject* screen, TE::GameObject* shown)
{
    TE::Transform* root = screen->get_transform();
    // Only direct children are considered. Passing null for the shown panel matches no child, so
    // every panel hides.
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        if (TE::GameObject* child = root->GetChild(i)->get_gameObject();
            rt::As<ScreenPanel>(child->GetComponent<ScreenPanel>()) != nullptr)
            child->SetActive(child == shown);
}
} // namespace

void ScreenHost::Awake()
{
    SetAsPersistentInstance();
    const int32_t codes = m_itemCodes != nullptr ? m_itemCodes->Length() : 0;
    const int32_t names = m_itemNameKeys != nullptr ? m_itemNameKeys->Length() : 0;
    // Codes and names pair up by index as far as the shorter array reaches: three codes and two
    // names leave the third code unnamed. Empty names are skipped, and the first name given for a
    // code wins.
    for (int32_t i = 0; i < codes && i < names; ++i)
        if (rt::String* name = (*m_itemNameKeys)[i];
            rt::StringLength(name) > 0 && !m_itemNames->ContainsKey((*m_itemCodes)[i]))
            m_itemNames->set_Item((*m_itemCodes)[i], name);
}

void ScreenPanel::Close()
{
    ScreenHost* host = Singleton<ScreenHost>::get_Instance();
    if (TE::Object::RtIsNull(host))
        return;
    // The offer is closed first, so its callback runs before the panel's. With the offer gone,
    // ClosePanel is then free to hide the shared screen.
    host->CloseItemOffer();
    host->ClosePanel();
}

TE::GameObject* ScreenHost::GetScreen()
{
    if (TE::Object::op_Implicit(m_screen))
        return m_screen;
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kScreenPrefabPath)));
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    m_screen = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (!TE::Object::op_Implicit(m_screen))
        return m_screen = nullptr;
    m_panel = nullptr;
    m_madeScreen = true;
    // Kept inactive until PresentScreen has placed it, so it does not show at the prefab's own
    // position.
    m_screen->SetActive(false);
    return m_screen;
}

void ScreenHost::PresentScreen()
{
    // A screen made here stands before the main camera wherever the camera is when it shows.
    if (m_madeScreen)
        if (TE::Camera* camera = TE::Camera::get_main(); TE::Object::op_Implicit(camera))
        {
            TE::Transform* view = camera->get_transform();
            m_screen->get_transform()->set_position(view->get_position() +
                                                    view->get_forward() * kInFrontDistance);
        }
    m_screen->SetActive(true);
}

void ScreenHost::ShowItemOffer(rt::String* code, rt::String* text, rt::String* secondText, bool flag,
                               GameAction* closed)
{
    // The previous offer is ended before the fields are overwritten, otherwise its closed callback
    // would be lost.
    CloseItemOffer();
    m_offerCode = code;
    m_offerText = text;
    m_offerSecondText = secondText;
    m_offerFlag = flag;
    m_offerClosed = closed;
    TE::GameObject* screen = GetScreen();
    if (screen == nullptr)
        return;
    // The title is the item's name for a numeric code, else the code itself.
    const std::string digits = rt::StringToUtf8(code);
    int32_t itemCode = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), itemCode);
    // The whole text has to be a number that fits: "12" is looked up as an item, while "12a", an
    // empty code or one too large for 32 bits is used as the title itself.
    const bool numeric = error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
    SetLabel(screen, kTitleLabel, numeric ? GetItemName(itemCode) : code);
    SetLabel(screen, kTextLabel, text);
    SetLabel(screen, kSecondLabel, secondText);
    ShowOnly(screen, nullptr);
    PresentScreen();
}

void ScreenHost::CloseItemOffer()
{
    GameAction* closed = m_offerClosed;
    const bool shown = m_offerCode != nullptr;
    m_offerCode = m_offerText = m_offerSecondText = nullptr;
    m_offerFlag = false;
    m_offerClosed = nullptr;
    // The screen stays up while a panel is on it; ClosePanel hides it later.
    if (shown && m_shownPanel == nullptr && TE::Object::op_Implicit(m_screen))
        m_screen->SetActive(false);
    if (shown && closed != nullptr)
        closed->Invoke();
}

void ScreenHost::ForwardToPanel(GameAction* done, rt::String* panel)
{
    ScreenHost* host = Singleton<ScreenHost>::get_Instance();
    if (TE::Object::RtIsNull(host))
    {
        // Without a host nothing can be shown, so the caller is told at once rather than left
        // waiting.
        if (done != nullptr)
            done->Invoke();
        return;
    }
    host->ClosePanel();
    // Stored before the lookup because the shop route hands ClosePanel to the shop, and ClosePanel
    // finds the caller's callback here. The earlier panel was closed just above, so its own
    // callback has already run.
    host->m_panelKey = panel;
    host->m_panelDone = done;
    // One of the host's own panels.
    TE::GameObject* screen = panel != nullptr ? host->GetScreen() : nullptr;
    TE::Transform* own = screen != nullptr ? screen->get_transform()->Find(panel) : nullptr;
    // The child must carry a ScreenPanel, so the name of a label or other child does not open as a
    // panel.
    if (TE::Object::op_Implicit(own) &&
        rt::As<ScreenPanel>(own->get_gameObject()->GetComponent<ScreenPanel>()) != nullptr)
    {
        host->m_shownPanel = own->get_gameObject();
        ShowOnly(screen, host->m_shownPanel);
        SetLabel(screen, kTitleLabel, nullptr);
        SetLabel(screen, kTextLabel, nullptr);
        SetLabel(screen, kSecondLabel, nullptr);
        host->PresentScreen();
        return;
    }
    // The shop's currency page, when the scene has the shop's screen.
    if (panel != nullptr && SameKey(panel, ItemListScreen::kCurrencyPage) && ShopManager::IsInstantiated())
        if (ShopManager* shop = ShopManager::get_Instance(); shop->HasShopScreen())
            shop->ForwardToPanel(rt::NewDelegate<GameAction, &ScreenHost::ClosePanel>(host),
                                 rt::StringNew(ItemListScreen::kCurrencyPage));
}

void ScreenHost::ClosePanel()
{
    GameAction* done = m_panelDone;
    // Judged by the key and not by m_shownPanel, which stays null when the shop shows the page;
    // the callback has to run in that case too.
    const bool shown = m_panelKey != nullptr;
    m_panelKey = nullptr;
    m_panelDone = nullptr;
    if (TE::Object::op_Implicit(m_shownPanel))
    {
        m_shownPanel->SetActive(false);
        // An offer that is still open keeps the screen active.
        if (m_offerCode == nullptr && TE::Object::op_Implicit(m_screen))
            m_screen->SetActive(false);
    }
    m_shownPanel = nullptr;
    if (shown && done != nullptr)
        done->Invoke();
}
