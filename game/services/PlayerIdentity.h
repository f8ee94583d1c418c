// Who the player is, as the services' login flow learns it: the maker session's player id and customer
// id, the game backend's id of the player (and a second value its login reports), and the social
// network's token and user id of the linked account. Every field is a text; empty means unknown.
#pragma once

#include "platform/runtime/Runtime.h"

struct PlayerIdentity : rt::Object
{
    rt::String* m_playerId;
    rt::String* m_customerId;
    rt::String* m_backendId;
    rt::String* m_backendValue;
    rt::String* m_facebookToken;
    rt::String* m_facebookUserId;

    void Ctor(rt::String* playerId, rt::String* customerId)
    {
        m_playerId = playerId;
        m_customerId = customerId;
    }
    rt::String* get_PlayerId() { return m_playerId; }
    void set_PlayerId(rt::String* value) { m_playerId = value; }
    rt::String* get_CustomerId() { return m_customerId; }
    void set_CustomerId(rt::String* value) { m_customerId = value; }
    rt::String* get_BackendId() { return m_backendId; }
    void set_BackendId(rt::String* value) { m_backendId = value; }
    rt::String* get_BackendValue() { return m_backendValue; }
    void set_BackendValue(rt::String* value) { m_backendValue = value; }
    rt::String* get_FacebookToken() { return m_facebookToken; }
    void set_FacebookToken(rt::String* value) { m_facebookToken = value; }
    rt::String* get_FacebookUserId() { return m_facebookUserId; }
    void set_FacebookUserId(rt::String* value) { m_facebookUserId = value; }
    void SetFacebook(rt::String* token, rt::String* userId)
    {
        m_facebookToken = token;
        m_facebookUserId = userId;
    }
    bool HasBackendId() { return rt::StringLength(m_backendId) > 0; }
    bool HasFacebookUserId() { return rt::StringLength(m_facebookUserId) > 0; }

    static void RegisterClass(rt::Image* image);
};
