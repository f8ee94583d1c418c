#pragma once
// The avatar asset an animator maps its skeleton and human description through. It holds the avatar
// constant the evaluation reads; animators link themselves to its users and hear "OnDidModifyAvatar" when
// the constant changes or the avatar goes away. Its stored form (AvatarStoredForm.h) holds the skeleton,
// poses and human description; loading builds the constant from it in the avatar's own arena, and data
// whose indexes do not hold leaves the avatar without one (the animator then makes a default one).
#include <memory>

#include "engine/animation/animator/AvatarStoredForm.h"
#include "engine/objects/DependentList.h"
#include "engine/objects/NamedObject.h"

namespace kinemor
{
struct AvatarConstant;
namespace memory
{
class ChainedAllocator;
}
} // namespace kinemor

class Avatar : public NamedObject
{
    TORVO_DECLARE_CLASS(Avatar, NamedObject, 90)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Avatar(MemoryLabel label, CreationRegistration mode);
    ~Avatar() override;

    // Tells every user "OnDidModifyAvatar", then dissolves the links.
    void CleanupBeforeDestroy() override;
    // Builds the constant from the stored form (none for an empty one).
    void AfterLoad(int32_t awakeMode) override;

    // Null for an avatar without a constant.
    const kinemor::AvatarConstant* GetAvatarConstant() const { return m_AvatarConstant; }
    // The constant stays the caller's; the users hear of the change.
    void SetAvatarConstant(const kinemor::AvatarConstant* constant);
    DependentList& GetUsers() { return m_Users; }
    // The stored form: what a writer stores is that of the constant in use.
    const StoredAvatar& GetStoredForm() const { return m_Stored; }
    void SetStoredForm(const StoredAvatar& stored) { m_Stored = stored; }

private:
    void ReleaseOwnedConstant();

    const kinemor::AvatarConstant* m_AvatarConstant = nullptr;
    DependentList m_Users;
    StoredAvatar m_Stored;
    // The arena of a constant built from the stored form, and that constant.
    std::unique_ptr<kinemor::memory::ChainedAllocator> m_Arena;
    const kinemor::AvatarConstant* m_OwnedConstant = nullptr;
};

void RegisterAvatarClassCallbacks();
