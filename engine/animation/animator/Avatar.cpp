#include "engine/animation/animator/Avatar.h"

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(Avatar, "Avatar")

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Avatar)

void Avatar::CleanupBeforeDestroy()
{
    MessageData data;
    m_Users.SendToAll(kOnDidModifyAvatar, data);
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void Avatar::SetAvatarConstant(const kinemor::AvatarConstant* constant)
{
    if (constant == m_AvatarConstant)
        return;
    m_AvatarConstant = constant;
    MessageData data;
    m_Users.SendToAll(kOnDidModifyAvatar, data);
}

void RegisterAvatarClassCallbacks()
{
    RegisterClassCallbacks(Avatar::kClassID, &Avatar::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
