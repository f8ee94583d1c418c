// The texts of the current maker session as the game backend's login reads them: the account id (the
// backend login's custom id), a short id (in display names), the backend id and player id, the display
// name and the social token (empty when the player has not linked a social account). Empty when unknown.
#pragma once

#include "platform/runtime/Runtime.h"

struct OnlineSessionInfo : rt::Object
{
    rt::String* m_accountId;
    rt::String* m_shortId;
    rt::String* m_backendId;
    rt::String* m_playerId;
    rt::String* m_displayName;
    rt::String* m_facebookToken;

    void Ctor() {}
    static rt::String* OrEmpty(rt::String* text) { return text != nullptr ? text : rt::StringEmpty(); }
    rt::String* get_AccountId() { return OrEmpty(m_accountId); }
    rt::String* get_ShortId() { return OrEmpty(m_shortId); }
    rt::String* get_BackendId() { return OrEmpty(m_backendId); }
    rt::String* get_PlayerId() { return OrEmpty(m_playerId); }
    rt::String* get_DisplayName() { return OrEmpty(m_displayName); }
    void set_DisplayName(rt::String* name) { m_displayName = name; }
    rt::String* get_FacebookToken() { return OrEmpty(m_facebookToken); }

    static void RegisterClass(rt::Image* image);
};
