// The screen host: the item name of an item code from its table (the empty text when the code is not in
// it; the scene lists the codes and their names, which the table takes when the host wakes); the item offer
// its screen shows (the offer's texts on the screen's labels), whose caller is told when it closes; and the
// panels it opens for others (one of its screen's own panels, else the shop's currency page), whose caller is
// told when they are done. The screen is the scene's (`m_screen`) or, without one, made from the resources'
// prefab on first need, in front of the main camera.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/lib/Collections.h"

// The panel component of the host's screen object: its inner panel (optional) and one number that
// starts at -1.
struct ScreenPanel : GameBehaviour
{
    int32_t m_value;
    TorvoEngine::GameObject* m_innerPanel;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_value = -1;
    }
    TorvoEngine::GameObject* get_InnerPanel() { return m_innerPanel; }
    // The screen's close button: the host's offer and panel on show close.
    void Close();

    static void RegisterClass(rt::Image* image)
    {
        rt::ClassBuilder<ScreenPanel, GameBehaviour>(image, game::kGameNamespace, "ScreenPanel",
                                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
            .TORVO_RT_FIELD(ScreenPanel, m_value, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(ScreenPanel, m_innerPanel, rt::FieldAttr::Public)
            .constructor<&ScreenPanel::Ctor>()
            .TORVO_RT_METHOD(ScreenPanel, get_InnerPanel)
            .TORVO_RT_METHOD(ScreenPanel, Close);
    }
};

struct ScreenHost : Singleton<ScreenHost>
{
    rt::Dictionary<int32_t, rt::String*>* m_itemNames;
    // Scene settings: item codes and, at the same places, their names (text keys the screen shows in the
    // player's language); an entry without a name, or a code given twice after its first, is left out.
    rt::Array<int32_t>* m_itemCodes;
    rt::Array<rt::String*>* m_itemNameKeys;
    // The item offer on show: its code as text and its offer text (null when none was asked for).
    rt::String* m_offerCode;
    rt::String* m_offerText;
    rt::String* m_offerSecondText;
    bool m_offerFlag;
    // Told once when the offer on show closes (null: nobody waits).
    GameAction* m_offerClosed;
    // The building screen's controller that switched this screen last (null before any).
    TorvoEngine::MonoBehaviour* m_owner;
    // The panel forwarded to (null when none shows) and the caller told when it is done.
    rt::String* m_panelKey;
    GameAction* m_panelDone;
    // The screen object the host holds (scene setting) and its panel component, found on first use; the
    // screen's child shown for the panel on show.
    TorvoEngine::GameObject* m_screen;
    ScreenPanel* m_panel;
    TorvoEngine::GameObject* m_shownPanel;
    bool m_madeScreen;

    void Ctor()
    {
        Singleton<ScreenHost>::Ctor();
        m_itemNames = rt::NewObject<rt::Dictionary<int32_t, rt::String*>>();
    }
    // The host of the scene is the one the level asks for its offers; its table takes the scene's names.
    void Awake();
    rt::String* GetItemName(int32_t code)
    {
        rt::String* name = nullptr;
        return m_itemNames != nullptr && m_itemNames->TryGetValue(code, &name) && name ? name
                                                                                       : rt::StringNew("");
    }

    TorvoEngine::MonoBehaviour* get_Owner() { return m_owner; }
    void set_Owner(TorvoEngine::MonoBehaviour* owner) { m_owner = owner; }

    // Shows the item offer of the code on the host's screen; `closed` is called when it closes. An offer
    // asked for while another is on show replaces it, and the earlier caller is told first.
    void ShowItemOffer(rt::String* code, rt::String* text, rt::String* secondText, bool flag,
                       GameAction* closed);
    bool get_IsOfferShown() { return m_offerCode != nullptr; }
    // Closes the offer on show, if any, and tells its caller.
    void CloseItemOffer();

    // Opens the host's panel of the key: its screen's child of that name, else the shop's currency page
    // for that page's key; `done` is called when it is done. A key nothing shows stays recorded until
    // ClosePanel. Without a host nothing can show, and the caller is told at once.
    static void ForwardToPanel(GameAction* done, rt::String* panel);
    rt::String* get_PanelKey() { return m_panelKey; }
    // The panel component of the screen object, cached; null without a live one.
    ScreenPanel* get_Panel()
    {
        if (!TorvoEngine::Object::op_Implicit(m_panel) && TorvoEngine::Object::op_Implicit(m_screen))
            m_panel = m_screen->GetComponent<ScreenPanel>();
        return TorvoEngine::Object::op_Implicit(m_panel) ? m_panel : nullptr;
    }
    void ClosePanel();
    // The screen object: the scene's, else one made from kScreenPrefabPath (null without either).
    TorvoEngine::GameObject* GetScreen();
    void PresentScreen();
    static constexpr const char* kScreenPrefabPath = "GUI/ScreenHost";
    // The screen's labels of the offer: the item's name, the offer text and the second text.
    static constexpr const char* kTitleLabel = "Title";
    static constexpr const char* kTextLabel = "Text";
    static constexpr const char* kSecondLabel = "Second";

    static void RegisterClass(rt::Image* image)
    {
        rt::ClassOf<Singleton<ScreenHost>>();
        rt::ClassBuilder<ScreenHost, Singleton<ScreenHost>>(image, game::kGameNamespace, "ScreenHost",
                                                            rt::TypeAttr::Public)
            .TORVO_RT_FIELD(ScreenHost, m_itemNames, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(ScreenHost, m_itemCodes, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(ScreenHost, m_itemNameKeys, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(ScreenHost, m_offerCode, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(ScreenHost, m_offerText, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(ScreenHost, m_offerSecondText, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(ScreenHost, m_offerFlag, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(ScreenHost, m_offerClosed,
                   rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .TORVO_RT_FIELD(ScreenHost, m_owner, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .TORVO_RT_FIELD(ScreenHost, m_panelKey,
                   rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .TORVO_RT_FIELD(ScreenHost, m_panelDone,
                   rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .TORVO_RT_FIELD(ScreenHost, m_screen, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(ScreenHost, m_panel, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .TORVO_RT_FIELD(ScreenHost, m_shownPanel,
                   rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .TORVO_RT_FIELD(ScreenHost, m_madeScreen,
                   rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .constructor<&ScreenHost::Ctor>()
            .TORVO_RT_METHOD(ScreenHost, Awake)
            .TORVO_RT_METHOD(ScreenHost, GetItemName)
            .TORVO_RT_METHOD(ScreenHost, get_Owner)
            .TORVO_RT_METHOD(ScreenHost, set_Owner)
            .TORVO_RT_METHOD(ScreenHost, ShowItemOffer)
            .TORVO_RT_METHOD(ScreenHost, get_IsOfferShown)
            .TORVO_RT_METHOD(ScreenHost, CloseItemOffer)
            .TORVO_RT_METHOD(ScreenHost, ForwardToPanel,
                                                 rt::MethodAttr::Public | rt::MethodAttr::Static)
            .TORVO_RT_METHOD(ScreenHost, get_PanelKey)
            .TORVO_RT_METHOD(ScreenHost, get_Panel)
            .TORVO_RT_METHOD(ScreenHost, ClosePanel);
    }
};
