/*
 * Runs the redeem keypad from key building to the popup with the shop's answer. Each key calls
 * TypeCharacter, which grows m_code and asks the shop for a check at full length; Confirm sends
 * the code and hides the pad. The check's answer is heard only while the pad is enabled, whereas
 * the redemption handlers stay subscribed while it is hidden and are removed by the first answer.
 * m_padState is shared by both requests, so a pending one blocks starting another.
 */
#include "game/ui/shop/RedeemCodePad.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace redeem_pad
{
rt::String* PadS(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

bool PadAlive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

void PadSetActive(TE::GameObject* object, bool active)
{
    if (PadAlive(object))
        object->SetActive(active);
}

// The code in upper case (the codes' characters are ASCII letters and digits).
rt::String* PadUpper(rt::String* text)
{
    std::string value = text != nullptr ? rt::StringToUtf8(text) : std::string();
    // Bytes outside a to z pass unchanged, digits and multi-byte characters included. The result
    // is a new string, so the display keeps the letters as typed.
    for (char& c : value)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return PadS(value);
}
} // namespace redeem_pad

using namespace redeem_pad;

void RedeemCodePad::Ctor()
{
    MonoBehaviour::Ctor();
    m_keySpacing = 2.0f;
    m_rowSpacing = -2.0f;
    // The rows field is public, so other rows can be set in the editor; these are the defaults.
    m_keyRows = rt::NewArray<rt::String*>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*m_keyRows)[i] = PadS(kDefaultRows[i]);
    m_code = rt::StringEmpty();
}

void RedeemCodePad::Start()
{
    // Each row moves right by a fixed 1 unit, half a key at the default spacing of 2. With the
    // default spacings, the third key of the second row sits at x = 1 + 3 * 2 = 7 and y = 1 * -2 =
    // -2 from m_keyOrigin.
    float shift = 0.0f;
    // Rows past the third are ignored, and a null array builds no keys.
    for (int32_t row = 0; m_keyRows != nullptr && row < m_keyRows->Length() && row < 3; ++row)
    {
        rt::String* keys = (*m_keyRows)[row];
        // Counting from 1 puts the first key one spacing right of the origin, which is why the
        // character is read at j - 1.
        for (int32_t j = 1; j <= rt::StringLength(keys) && PadAlive(m_keyPrefab); ++j)
        {
            auto* key = rt::As<TE::GameObject>(TE::Object::Instantiate(
                m_keyPrefab, m_keyOrigin, m_keyPrefab->get_transform()->get_rotation()));
            if (!PadAlive(key))
                continue;
            // Passing true keeps the world position while parenting, so the offset added next is
            // measured in world units from m_keyOrigin.
            key->get_transform()->SetParent(get_transform(), true);
            key->get_transform()->set_position(key->get_transform()->get_position() +
                                               TE::Vector3{shift + static_cast<float>(j) * m_keySpacing,
                                                           static_cast<float>(row) * m_rowSpacing, 0.0f});
            key->SetActive(true);
            rt::String* character = rt::StringNewUtf16(rt::StringChars(keys) + (j - 1), 1);
            if (auto* mesh = key->GetComponentInChildren<TE::TextMesh>(true); PadAlive(mesh))
                mesh->set_text(character);
            // The key's button types its character on the pad.
            if (auto* button = key->GetComponentInChildren<PressButton>(true); PadAlive(button))
            {
                if (button->m_action == nullptr)
                    button->m_action = rt::NewObject<MethodReference>();
                // The target is bound by name, so renaming TypeCharacter also means changing this
                // string and the registration below.
                button->m_action->BindWithArgument(this, PadS("TypeCharacter"), character);
            }
        }
        shift += 1.0f;
    }
    SetDisplay(rt::StringEmpty());
}

void RedeemCodePad::OnEnable()
{
    ShopManager::add_CodeChecked(rt::NewDelegate<ShopCodeEvent, &RedeemCodePad::OnCodeChecked>(this));
    // Each time the pad is shown again it starts with an empty code.
    SetDisplay(rt::StringEmpty());
}

void RedeemCodePad::OnDisable()
{
    // Removal uses a newly made delegate, so it has to match by target and method. The handlers
    // added by Confirm are left alone here, because their answer comes while the pad is hidden.
    ShopManager::remove_CodeChecked(rt::NewDelegate<ShopCodeEvent, &RedeemCodePad::OnCodeChecked>(this));
}

void RedeemCodePad::SetDisplay(rt::String* text)
{
    // The code is stored before the display is checked, so typing works even without a display
    // object.
    m_code = text;
    if (!PadAlive(m_display))
        return;
    if (auto* mesh = m_display->GetComponentInChildren<TE::TextMesh>(true); PadAlive(mesh))
        mesh->set_text(text);
}

void RedeemCodePad::TypeCharacter(rt::String* character)
{
    // A character past the 11th changes nothing (and checks nothing again).
    if (rt::StringLength(m_code) >= kCodeLength)
        return;
    SetDisplay(PadS(rt::StringToUtf8(m_code) +
                    (character != nullptr ? rt::StringToUtf8(character) : std::string())));
    // While a request is pending, characters are still added and shown, but no second check
    // starts.
    if (m_padState == 1)
        return;
    if (rt::StringLength(m_code) == kCodeLength)
    {
        // Set before the call, so that an answer raised from inside ValidateCode leaves the state
        // at 2 rather than being overwritten with 1.
        m_padState = 1;
        if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
            shop->ValidateCode(PadUpper(m_code));
    }
}

void RedeemCodePad::OnCodeChecked(rt::String*, int32_t valid)
{
    // Leaving state 1 lets the next completed code be checked.
    m_padState = 2;
    PadSetActive(valid != 0 ? m_validIndicator : m_invalidIndicator, true);
}

void RedeemCodePad::DeleteCharacter()
{
    const int32_t length = rt::StringLength(m_code);
    if (length > 0)
        SetDisplay(rt::StringNewUtf16(rt::StringChars(m_code), length - 1));
    // The indicators judged the code before this deletion, so both go out. Going from 11 to 10
    // characters also makes room for a new 11th, which triggers a fresh check.
    PadSetActive(m_validIndicator, false);
    PadSetActive(m_invalidIndicator, false);
}

void RedeemCodePad::Confirm()
{
    rt::String* code = PadUpper(m_code);
    // The pending test comes before the length test, so even a complete code is not sent while a
    // request is running.
    if (m_padState == 1)
        ShowMessage(PadS(kBusyKey), nullptr, true);
    else if (rt::StringLength(code) == kCodeLength)
    {
        // The handlers are added before the request goes out, so an answer raised during
        // RedeemCode is not missed.
        ShopManager::add_RedeemFailed(rt::NewDelegate<ShopCodeEvent, &RedeemCodePad::OnRedeemError>(this));
        ShopManager::add_ProductGranted(
            rt::NewDelegate<ShopKindEvent, &RedeemCodePad::OnRedeemSucceeded>(this));
        ShopManager::add_ProductRefused(
            rt::NewDelegate<ShopNotification, &RedeemCodePad::OnRedeemRefused>(this));
        m_padState = 1;
        if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
            shop->RedeemCode(code);
    }
    Hide();
}

void RedeemCodePad::RemoveResultHandlers()
{
    // One answer ends the request, so all three handlers go, whichever one fired. Left in place,
    // they would react to later shop events and be added a second time by the next Confirm.
    ShopManager::remove_RedeemFailed(rt::NewDelegate<ShopCodeEvent, &RedeemCodePad::OnRedeemError>(this));
    ShopManager::remove_ProductGranted(
        rt::NewDelegate<ShopKindEvent, &RedeemCodePad::OnRedeemSucceeded>(this));
    ShopManager::remove_ProductRefused(
        rt::NewDelegate<ShopNotification, &RedeemCodePad::OnRedeemRefused>(this));
    m_padState = 2;
}

void RedeemCodePad::OnRedeemError(rt::String*, int32_t reason)
{
    RemoveResultHandlers();
    // Reasons 0 and 1 have their own messages; any other value, negative ones included, uses the
    // general third key.
    ShowMessage(PadS(kErrorKeys[reason == 0 ? 0 : reason == 1 ? 1 : 2]), nullptr, true);
    Hide();
}

void RedeemCodePad::OnRedeemRefused()
{
    RemoveResultHandlers();
    ShowMessage(PadS(kRefusedKey), nullptr, true);
    Hide();
}

void RedeemCodePad::OnRedeemSucceeded(int32_t product)
{
    RemoveResultHandlers();
    // Product 0 closes the pad without a message.
    if (product == 0)
    {
        Hide();
        return;
    }
    TE::GameObject* icon = nullptr;
    // The first entry with the product's type wins. With no list or no match the icon stays null
    // and the popup shows text only.
    for (int32_t i = 0; m_rewardIcons != nullptr && i < m_rewardIcons->get_Count(); ++i)
        if ((*m_rewardIcons)[i]->m_productType == product)
        {
            icon = (*m_rewardIcons)[i]->m_iconPrefab;
            break;
        }
    ShopManager* shop = ShopManager::get_Instance();
    // An amount of 3 gives "REDEEM_SUCCESS_COUNT 3"; 1 or less, or no shop instance, gives the
    // single key.
    const int32_t n = TE::Object::RtIsNull(shop) ? 1 : shop->GetAmount(product);
    // Passing false leaves the pad hidden after a success message is closed; the failure and busy
    // messages bring it back.
    ShowMessage(n > 1 ? PadS(std::string(kCountKey) + " " + std::to_string(n)) : PadS(kSingleKey), icon,
                false);
    Hide();
}

void RedeemCodePad::ShowMessage(rt::String* text, TE::GameObject* iconPrefab, bool returnToPad)
{
    m_lastMessage = text;
    TE::GameObject* anchor = TE::GameObject::FindWithTag(PadS(kPopupAnchorTag));
    // Without an anchor the popup goes in front of the pad.
    const TE::Vector3 at =
        (PadAlive(anchor) ? anchor->get_transform()->get_position() : get_transform()->get_position()) +
        TE::Vector3::get_forward() * 1.5f;
    // At most one popup is kept. The field is cleared as well, so it does not point to a destroyed
    // object if no new popup can be made.
    if (PadAlive(m_messagePopup))
        TE::Object::Destroy(m_messagePopup);
    m_messagePopup = nullptr;
    if (!PadAlive(m_messagePrefab))
        return;
    // The popup is created without a parent, so hiding the pad right afterwards does not hide the
    // message.
    m_messagePopup =
        rt::As<TE::GameObject>(TE::Object::Instantiate(m_messagePrefab, at, TE::Quaternion::get_identity()));
    if (!PadAlive(m_messagePopup))
        return;
    m_messagePopup->SetActive(true);
    auto* dialog = m_messagePopup->GetComponentInChildren<DialogWindow>(true);
    if (PadAlive(dialog))
    {
        dialog->SetText(text);
        if (returnToPad)
            dialog->add_Closed(rt::NewDelegate<DialogNotification, &RedeemCodePad::OnMessageClosed>(this));
    }
    if (PadAlive(iconPrefab))
    {
        if (TE::Transform* iconAnchor = m_messagePopup->get_transform()->Find(PadS(kIconAnchorName));
            PadAlive(iconAnchor))
        {
            // Only the height changes, to a fixed world y of 2.5; x and z stay.
            const TE::Vector3 p = iconAnchor->get_position();
            iconAnchor->set_position(TE::Vector3{p.x, 2.5f, p.z});
        }
        auto* made =
            rt::As<TE::GameObject>(TE::Object::Instantiate(iconPrefab, at, TE::Quaternion::get_identity()));
        if (PadAlive(made))
        {
            // As a child of the popup, the icon disappears with it. It then keeps its x and z and
            // drops to world y -1: made at (4, 3, 1.5), it ends at (4, -1, 1.5).
            made->get_transform()->SetParent(m_messagePopup->get_transform(), true);
            made->SetActive(true);
            const TE::Vector3 p = made->get_transform()->get_position();
            made->get_transform()->set_position(TE::Vector3{p.x, -1.0f, p.z});
        }
    }
}

void RedeemCodePad::OnMessageClosed()
{
    // The popup is only switched off here; the next ShowMessage destroys it.
    PadSetActive(m_messagePopup, false);
    // Activating the pad runs OnEnable, which listens for code checks again and clears the typed
    // code.
    get_gameObject()->SetActive(true);
}

void RedeemCodePad::Hide()
{
    PadSetActive(m_validIndicator, false);
    PadSetActive(m_invalidIndicator, false);
    // Deactivating the object runs OnDisable, which stops listening for code checks.
    get_gameObject()->SetActive(false);
}

void RedeemCodePad::RegisterClass(rt::Image* image)
{
    using R = RedeemCodePad;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Request state, popup and typed text belong to the running pad and are not saved; the public
    // fields hold the editor's setup.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<RedeemRewardIcon>(image, game::kGameNamespace, "RedeemRewardIcon",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(RedeemRewardIcon, m_productType, P)
        .TORVO_RT_FIELD(RedeemRewardIcon, m_iconPrefab, P)
        .constructor<&RedeemRewardIcon::Ctor>();
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "RedeemCodePad",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_keyPrefab, P)
        .TORVO_RT_FIELD(R, m_display, P)
        .TORVO_RT_FIELD(R, m_validIndicator, P)
        .TORVO_RT_FIELD(R, m_invalidIndicator, P)
        .TORVO_RT_FIELD(R, m_messagePrefab, P)
        .TORVO_RT_FIELD(R, m_keySpacing, P)
        .TORVO_RT_FIELD(R, m_rowSpacing, P)
        .TORVO_RT_FIELD(R, m_keyOrigin, P)
        .TORVO_RT_FIELD(R, m_rewardIcons, P)
        .TORVO_RT_FIELD(R, m_padState, H)
        .TORVO_RT_FIELD(R, m_keyRows, P)
        .TORVO_RT_FIELD(R, m_messagePopup, H)
        .TORVO_RT_FIELD(R, m_code, H)
        .TORVO_RT_FIELD(R, m_lastMessage, H)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, OnEnable)
        .TORVO_RT_METHOD(R, OnDisable)
        .TORVO_RT_METHOD(R, TypeCharacter)
        .TORVO_RT_METHOD(R, DeleteCharacter)
        .TORVO_RT_METHOD(R, Confirm)
        .TORVO_RT_METHOD(R, OnCodeChecked)
        .TORVO_RT_METHOD(R, OnRedeemSucceeded)
        .TORVO_RT_METHOD(R, OnRedeemError)
        .TORVO_RT_METHOD(R, OnRedeemRefused)
        .TORVO_RT_METHOD(R, OnMessageClosed)
        .TORVO_RT_METHOD(R, Hide);
}
