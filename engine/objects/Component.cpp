/*
 * Ties a component to its game object through m_GameObject: name, messages and active state are
 * all taken from or passed to that object. Each of these methods also copes with a component that
 * has no game object.
 */
#include "engine/objects/Component.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(EditorExtension, "EditorExtension")
TORVO_IMPLEMENT_CLASS(Torvo::Component, "Component")

namespace Torvo
{
template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    // The base fields go first; this order is the layout of the serialized data, for reading as
    // well as writing.
    Super::Transfer(transfer);
    // Copying state between live components keeps the target's own game object.
    if (!transfer.IsCopyingLiveObject())
        transfer.Transfer(m_GameObject, "m_GameObject",
                          kMetaFlagHierarchyLink | kMetaFlagOwningReference | kMetaFlagHidden);
}
} // namespace Torvo

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Torvo::Component)

namespace Torvo
{
void Component::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
}

// Repairs a one-sided link: the component names a game object whose component list lacks it. The
// component is then added to that list, and the error is logged against the game object.
void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject.Get();
    if (gameObject == nullptr)
        return;
    if (gameObject->GetComponentIndex(this) != -1)
        return;
    const std::string message =
        Format("CheckConsistency: GameObject does not reference component %s. Fixing.",
               Object::ClassIdToName(GetClassID()));
    ReportLogEntry(message, __LINE__, kLogModeError, gameObject->GetInstanceID());
    gameObject->AddComponentInternal(this);
}

// Falls back to the class name, so a component without a game object still has a name.
const char* Component::GetName() const
{
    if (GameObject* gameObject = m_GameObject.Get())
        return gameObject->GetName();
    return Object::ClassIdToName(GetClassID());
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SetName(name);
}

void Component::SendMessage(const EngineMessage& message, MessageData& data)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SendMessage(message, data);
}

// A component without a game object counts as inactive.
bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject.Get();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace Torvo
