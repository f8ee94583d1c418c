/*
 * Keeps an avatar's constant, built from its stored form or lent by a caller, and tells linked
 * users when it changes. Loading builds into a fresh arena and swaps it in only on success;
 * writing first converts a lent constant to the stored form.
 */
#include "engine/animation/animator/Avatar.h"

#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(Avatar, "Avatar")

Avatar::Avatar(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode), m_Users(this) {}

Avatar::~Avatar()
{
    m_AvatarConstant = nullptr;
    ReleaseOwnedConstant();
}

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A writer stores the constant in use, whoever made it.
    if constexpr (!TransferFunction::IsReading())
        if (m_AvatarConstant != nullptr && m_AvatarConstant != m_OwnedConstant)
            m_Stored = StoreAvatarConstant(*m_AvatarConstant);
    transfer.Transfer(m_Stored, "m_Avatar");
}

void Avatar::ReleaseOwnedConstant()
{
    // The constant lives in the arena, so its pointer is dropped before the memory.
    m_OwnedConstant = nullptr;
    m_Arena.reset();
}

void Avatar::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (m_Stored.IsEmpty())
        return;
    auto arena = std::make_unique<kinemor::memory::ChainedAllocator>(16 * 1024);
    std::string error;
    const kinemor::AvatarConstant* built = BuildAvatarConstant(m_Stored, *arena, error);
    // On failure only the new arena is dropped; a constant already in use stays as it was.
    if (built == nullptr)
    {
        ReportLogEntry(Format("The avatar %s has damaged data: %s", GetName(), error.c_str()), __LINE__,
                       kLogModeError, GetInstanceID());
        return;
    }
    // The users hear of the new constant before the old arena goes.
    std::unique_ptr<kinemor::memory::ChainedAllocator> previous = std::move(m_Arena);
    m_Arena = std::move(arena);
    m_OwnedConstant = built;
    // With the old arena still alive, the new constant cannot have the address of the old one in
    // it, so the equality test in SetAvatarConstant does not swallow the change.
    SetAvatarConstant(built);
    previous.reset();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Avatar)

void Avatar::CleanupBeforeDestroy()
{
    MessageData data;
    // Sent while the links still stand; clearing them first would leave nobody to tell.
    m_Users.SendToAll(kOnDidModifyAvatar, data);
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void Avatar::SetAvatarConstant(const kinemor::AvatarConstant* constant)
{
    // The comparison is by address, so contents changed in place go unannounced.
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
