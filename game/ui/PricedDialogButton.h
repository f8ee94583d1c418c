// A screen button that owns its confirmation dialog: made from the prefab at wake-up and kept closed,
// priced by its screen (the price printed on the dialog's two price labels; the dialog's confirm panel
// shows only while the spendable balance covers the price, read each time the dialog asks), opened by
// a press that also stores the button's value in the user settings under the game session's mode text
// and binds the dialog's confirm control back to this button. Confirmed and Second tell the screen.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "game/core/GameBehaviour.h"
#include "game/ui/DialogWindow.h"

namespace TorvoEngine
{
struct BoxCollider;
}
struct SpriteSize;

// The price an affordability test compares the balance with.
struct PriceCheck : rt::Object
{
    int32_t m_price;
    void Ctor() {}
    bool IsAffordable();
    static void RegisterClass(rt::Image* image);
};

struct PricedDialogButton : GameBehaviour
{
    static constexpr const char* kBadgeName = "Badge";
    static constexpr const char* kPriceLabelName = "PriceLabel";
    static constexpr const char* kPriceShadowName = "PriceShadow";
    static constexpr const char* kConfirmName = "ConfirmButton";
    static constexpr const char* kPriceFormat = "0";
    static constexpr const char* kValueKeySuffix = "_pricedItem";
    static constexpr const char* kConfirmMethod = "RaiseConfirmed";

    TorvoEngine::GameObject* m_dialogPrefab;
    TorvoEngine::BoxCollider* m_collider;
    SpriteSize* m_sizeSource;
    float m_badgeOffset;
    DialogWindow* m_dialog;
    TorvoEngine::GameObject* m_badge;
    int32_t m_value;
    DialogNotification* m_confirmedEvent;
    DialogNotification* m_secondEvent;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void Start() { LayoutBadge(); }
    void LayoutBadge();
    TorvoEngine::Vector2 GetScaledSize();
    TorvoEngine::Vector2 GetColliderSize();
    TorvoEngine::Vector2 GetSourceSize();
    void SetScale(TorvoEngine::Vector2 scale);
    void SetPrice(int32_t price);
    void OnPressed();
    void RaiseConfirmed();
    void RaiseSecond();
    void PlayBadgeAnimation();
    DialogWindow* get_Dialog() { return m_dialog; }
    int32_t get_Value() { return m_value; }
    void set_Value(int32_t value) { m_value = value; }
    void add_Confirmed(DialogNotification* h) { m_confirmedEvent = rt::Combine(m_confirmedEvent, h); }
    void remove_Confirmed(DialogNotification* h) { m_confirmedEvent = rt::Remove(m_confirmedEvent, h); }
    void add_Second(DialogNotification* h) { m_secondEvent = rt::Combine(m_secondEvent, h); }
    void remove_Second(DialogNotification* h) { m_secondEvent = rt::Remove(m_secondEvent, h); }

    static void RegisterClass(rt::Image* image);
};
