#pragma once
// The avatar asset an animator maps its skeleton and human description through. It holds the avatar
// constant the evaluation reads; animators link themselves to its users and hear "OnDidModifyAvatar" when
// the constant changes or the avatar goes away. Its stored form carries only the name so far: an avatar
// read from a file holds no constant (the animator then makes a default one).
#include "engine/objects/DependentList.h"
#include "engine/objects/NamedObject.h"

namespace kinemor
{
struct AvatarConstant;
}

class Avatar : public NamedObject
{
    TORVO_DECLARE_CLASS(Avatar, NamedObject, 90)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Avatar(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode), m_Users(this) {}
    ~Avatar() override {}

    // Tells every user "OnDidModifyAvatar", then dissolves the links.
    void CleanupBeforeDestroy() override;

    // Null for an avatar without a constant.
    const kinemor::AvatarConstant* GetAvatarConstant() const { return m_AvatarConstant; }
    // The constant stays the caller's; the users hear of the change.
    void SetAvatarConstant(const kinemor::AvatarConstant* constant);
    DependentList& GetUsers() { return m_Users; }

private:
    const kinemor::AvatarConstant* m_AvatarConstant = nullptr;
    DependentList m_Users;
};

void RegisterAvatarClassCallbacks();
