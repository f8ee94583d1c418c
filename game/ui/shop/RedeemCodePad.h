// The on-screen keypad of redeem codes (exactly 11 characters): it builds its keys at start from three
// rows of characters (each row shifted by one key like a typewriter), shows the typed code, has the shop
// check the code once each time the 11th character is typed while no request is pending, and shows the
// valid or invalid indicator. Confirming sends a complete code for redemption and closes the pad (a
// shorter code just closes it); the answer shows a message popup: the reward with its icon and count, or
// the reason it failed, after which the player returns to the pad.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

struct RedeemRewardIcon : rt::Object
{
    int32_t m_productType;
    TorvoEngine::GameObject* m_iconPrefab;
    void Ctor() {}
};

struct RedeemCodePad : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kCodeLength = 11;
    static constexpr const char* kDefaultRows[3] = {"1234567890", "QWERTYUIOP", "ASDFGHJKLZ"};
    static constexpr const char* kPopupAnchorTag = "PopupAnchor";
    static constexpr const char* kIconAnchorName = "IconAnchor";
    static constexpr const char* kBusyKey = "REDEEM_BUSY";
    static constexpr const char* kErrorKeys[3] = {"REDEEM_ERROR_OFFLINE", "REDEEM_ERROR_INVALID",
                                                  "REDEEM_ERROR"};
    static constexpr const char* kRefusedKey = "REDEEM_REFUSED";
    static constexpr const char* kCountKey = "REDEEM_SUCCESS_COUNT";
    static constexpr const char* kSingleKey = "REDEEM_SUCCESS";

    TorvoEngine::GameObject* m_keyPrefab;
    TorvoEngine::GameObject* m_display;
    TorvoEngine::GameObject* m_validIndicator;
    TorvoEngine::GameObject* m_invalidIndicator;
    TorvoEngine::GameObject* m_messagePrefab;
    float m_keySpacing;
    float m_rowSpacing;
    TorvoEngine::Vector3 m_keyOrigin;
    rt::List<RedeemRewardIcon*>* m_rewardIcons;
    int32_t m_padState; // 0 typing, 1 a request is pending, 2 an answer arrived
    rt::Array<rt::String*>* m_keyRows;
    TorvoEngine::GameObject* m_messagePopup;
    rt::String* m_code;        // the typed code (what the display shows)
    rt::String* m_lastMessage; // the text of the last message shown

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void TypeCharacter(rt::String* character);
    void DeleteCharacter();
    void Confirm();
    void OnCodeChecked(rt::String* code, int32_t valid);
    void OnRedeemSucceeded(int32_t product);
    void OnRedeemError(rt::String* code, int32_t reason);
    void OnRedeemRefused();
    void ShowMessage(rt::String* text, TorvoEngine::GameObject* iconPrefab, bool returnToPad);
    void OnMessageClosed();
    void Hide();
    rt::String* get_Code() { return m_code; }

    static void RegisterClass(rt::Image* image);

private:
    void SetDisplay(rt::String* text);
    void RemoveResultHandlers();
};
