// The serialized form of Transform in every transfer kind and the repair pass that runs after a
// transform has been read.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/StructureVersion.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// Field views laid over the pose values, so that readers and conversions write straight into them.
struct __attribute__((may_alias)) SerializedQuaternion
{
    float x, y, z, w;
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
struct __attribute__((may_alias)) SerializedVector3
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
// The asserts compare sizes alone. The views must also list their components in the order the math
// types store them, because Transfer casts the pose members to these views and reads and writes
// through them.
static_assert(sizeof(SerializedQuaternion) == sizeof(Quaternionf), "pose view layout");
static_assert(sizeof(SerializedVector3) == sizeof(Vector3f), "pose view layout");

// A pose field: begun with 0x800, with 0x200000 added to its node right after it is begun.
template <class View, class TransferFunction>
void TransferPose(View& view, const char* name, TransferFunction& transfer)
{
    // The extra flag goes in before the components are transferred, while the node just begun is
    // still the active one; the tree is then addressed by that node's index.
    if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        transfer.BeginTransfer(name, View::GetTypeString(), &view, kMetaFlagSetting);
        const uint32_t index = transfer.GetActiveNode().GetIndex();
        transfer.GetTree().GetNode(index).m_MetaFlag |= kMetaFlagCompoundValue;
        view.Transfer(transfer);
        transfer.EndTransfer();
    }
    else
    {
        transfer.TransferWithTypeString(view, name, View::GetTypeString(), kMetaFlagSetting);
    }
}

bool IsNonFinite(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // An exponent with all bits set means infinity or NaN. For example, 1.0f is 0x3F800000 and
    // fails the test, while infinity is 0x7F800000 and passes it.
    return (bits & 0x7F800000u) == 0x7F800000u;
}
} // namespace

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // This has to come before the three pose transfers, which take the members directly. Other
    // transfer kinds use the members as they stand.
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryWriter>)
    {
        // A written transform carries its current local pose.
        if (m_Tree != nullptr)
            SyncSerializedFromTree();
    }
    TransferPose(reinterpret_cast<SerializedQuaternion&>(m_LocalRotation), "m_LocalRotation", transfer);
    TransferPose(reinterpret_cast<SerializedVector3&>(m_LocalPosition), "m_LocalPosition", transfer);
    TransferPose(reinterpret_cast<SerializedVector3&>(m_LocalScale), "m_LocalScale", transfer);
    // A live copy ends after the pose, so the child list and the father stay out of it and no
    // structure change is noted.
    if (transfer.IsCopyingLiveObject())
        return;
    if constexpr (TransferFunction::IsReading())
    {
        // The label is set before the transfer below can fill the array, and an array that already
        // has storage keeps the label it has.
        if (m_Children.capacity() == 0)
            m_Children.set_label(transfer.GetMemoryLabel());
    }
    transfer.Transfer(m_Children, "m_Children",
                      kMetaFlagHierarchyLink | kMetaFlagOwningReference | kMetaFlagHidden);
    transfer.Transfer(m_Father, "m_Father", kMetaFlagHierarchyLink | kMetaFlagHidden);
    // Reading replaces the links on both sides, so the change is noted without comparing old and
    // new values.
    if constexpr (TransferFunction::IsReading())
        StructureVersion::NoteChanged();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Transform)

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    // The pointers lead into the members themselves, so the loop repairs the pose in place.
    float* const pose[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                           &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                           &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : pose)
    {
        // This must come before the length is computed: a single NaN would make the length NaN,
        // pass the small-length test below and spread to all four components. A non-finite scale
        // component also becomes 0, not 1.
        if (IsNonFinite(*value))
            *value = 0.0f;
    }

    Quaternionf& q = m_LocalRotation;
    // A rotation of (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1); one that is all zeros has
    // no direction to keep and becomes the identity.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 1e-5f)
        q = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    else
        q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);

    // A transform read as its own father would close a cycle every walk up the hierarchy loops in: it
    // becomes a root, and its entry in its own child list goes below as a child of another parent.
    if (m_Father.Get() == this)
    {
        m_Father = DirectRef<Transform>(nullptr);
        StructureVersion::NoteChanged();
    }
    if (Transform* father = m_Father.Get())
    {
        bool listed = false;
        // The father's list is searched to the end, and a missing entry is appended last, so that
        // the link can be followed from both sides.
        for (const DirectRef<Transform>& child : father->m_Children)
            listed |= child.Get() == this;
        if (!listed)
        {
            father->m_Children.push_back(DirectRef<Transform>(this));
            StructureVersion::NoteChanged();
        }
    }

    // The loop below removes entries and adds none, so comparing with this count at the end is
    // enough to tell whether the list changed.
    const size_t listed = m_Children.size();
    size_t i = 0;
    // The index moves on only past an entry that is kept. With {A, null, B}, erasing index 1 moves
    // B there, and B is the next one checked.
    while (i < m_Children.size())
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            m_Children.erase(m_Children.begin() + i);
            ReportLogEntry("CheckConsistency: Transform child can't be loaded", __LINE__, kLogModeError,
                           GetInstanceID());
            continue;
        }
        // The child's own father link decides. An entry that disagrees with it is dropped here and
        // the child is left untouched.
        if (child->m_Father.Get() != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ReportLogEntry("CheckConsistency: Transform child has another parent", __LINE__, kLogModeError,
                           child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // The first entry of a child keeps its place and later ones go, so {A, B, A} becomes {A,
        // B}. The log gets one entry per child, however many duplicates there were.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                j++;
        }
        if (removed)
            ReportLogEntry("CheckConsistency: Transform child is linked multiple times to parent; removed "
                           "extraneous links from parent",
                           __LINE__, kLogModeError, child->GetInstanceID());
        i++;
    }
    if (m_Children.size() != listed)
        StructureVersion::NoteChanged();
}
