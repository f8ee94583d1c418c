/*
 * Keeps one installable pointer per service and hands out a reference, falling back to a static
 * base-class object while none is set, so callers need no null check; setting null brings the
 * fallback back.
 */
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/PlayerInterface.h"

namespace
{
PersistentObjectProvider s_NoFiles;
PersistentObjectProvider* s_PersistentObjectProvider = nullptr;
PlayerServices s_NoPlayer;
PlayerServices* s_PlayerServices = nullptr;
} // namespace

PersistentObjectProvider& GetPersistentObjectProvider()
{
    return s_PersistentObjectProvider != nullptr ? *s_PersistentObjectProvider : s_NoFiles;
}

void SetPersistentObjectProvider(PersistentObjectProvider* provider)
{
    s_PersistentObjectProvider = provider;
}

PlayerServices& GetPlayerServices()
{
    return s_PlayerServices != nullptr ? *s_PlayerServices : s_NoPlayer;
}

void SetPlayerServices(PlayerServices* services)
{
    s_PlayerServices = services;
}
