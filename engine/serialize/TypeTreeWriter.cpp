/*
 * Turns the calls of a transfer function into type-tree nodes. Opening a field adds a node below
 * the active one and makes it active; closing it hands its byte size and alignment mark to its
 * father, so sizes build up from the leaves. The first field opened takes over the tree's existing
 * root. Begin and end calls must pair up, because the active node alone decides where the next
 * field goes.
 */
#include "engine/serialize/TypeTreeWriter.h"

TypeTreeWriter::TypeTreeWriter(TypeTree& tree, TransferInstructionFlags flags)
    : TransferBase(flags, tree.GetMemoryLabel()), m_Tree(&tree)
{
}

void TypeTreeWriter::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                   TransferMetaFlags metaFlags)
{
    uint32_t index = 0;
    if (!m_ActiveNode.IsNull())
    {
        // The flags are copied out before AddChildNode, which may move the node array.
        const uint32_t parentFlags = m_Tree->GetNode(m_ActiveNode.GetIndex()).m_MetaFlag;
        index = m_Tree->AddChildNode(m_ActiveNode).GetIndex();
        // A child inherits its father's flags except the any-child-aligned mark, which travels
        // upwards only.
        m_Tree->GetNode(index).m_MetaFlag =
            (metaFlags | parentFlags) & ~(uint32_t)kMetaFlagAnyChildUsesAlignBytes;
    }
    else
    {
        m_Tree->GetNode(0).m_MetaFlag = metaFlags;
    }

    m_Tree->SetNodeType(index, typeName);
    m_Tree->SetNodeName(index, name);
    TypeTreeNode& node = m_Tree->GetNode(index);
    // The default of -1 would make EndTransfer treat the field as variable, so the sum starts at
    // 0.
    node.m_ByteSize = 0;
    node.m_Index = m_NextIndex++;

    // The second range is looked at only when an object range is set as well.
    if (fieldAddress != nullptr && m_ObjectStart != nullptr)
    {
        // The subtraction is unsigned, so an address 4 bytes before the start becomes 0xFFFFFFFC
        // and the single size comparison covers both ends of the range.
        const uint32_t objectOffset = (uint32_t)((uintptr_t)fieldAddress - (uintptr_t)m_ObjectStart);
        const uint32_t secondOffset = (uint32_t)((uintptr_t)fieldAddress - (uintptr_t)m_SecondStart);
        if (objectOffset < m_ObjectSize)
            m_Tree->SetByteOffset(index, objectOffset);
        else if (m_SecondStart != nullptr && secondOffset < m_SecondSize)
            m_Tree->SetByteOffset(index, secondOffset | 0x80000000u);
    }

    m_ActiveNode = TypeTreeIterator(m_Tree, index);
}

void TypeTreeWriter::EndTransfer()
{
    if (m_ActiveNode.IsNull())
        return;
    const TypeTreeIterator closed = m_ActiveNode;
    const TypeTreeIterator father = closed.Father();
    m_ActiveNode = father;
    if (father.IsNull())
        return;
    const TypeTreeNode& child = m_Tree->GetNode(closed.GetIndex());
    TypeTreeNode& parent = m_Tree->GetNode(father.GetIndex());
    // Fixed children of 4 and 1 bytes give 5. One variable child turns the father to -1, and later
    // children cannot change it back.
    if (parent.m_ByteSize != -1 && child.m_ByteSize != -1)
        parent.m_ByteSize += child.m_ByteSize;
    else
        parent.m_ByteSize = -1;
    if ((child.m_MetaFlag & kMetaFlagAnyChildUsesAlignBytes) != 0)
        parent.m_MetaFlag |= kMetaFlagAnyChildUsesAlignBytes;
}

void TypeTreeWriter::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                                        TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree->GetNode(m_ActiveNode.GetIndex()).m_IsArray = 1;
    BeginTransfer("size", "int", sizeAddress, kNoTransferFlags);
    SetActiveByteSize(4);
    EndTransfer();
}

void TypeTreeWriter::EndArrayTransfer()
{
    // Replaces the sum of the size field and one element. When the array closes, the -1 passes on
    // to its father and so on upwards.
    SetActiveByteSize(-1);
    EndTransfer();
}

void TypeTreeWriter::SetActiveByteSize(int32_t byteSize)
{
    if (!m_ActiveNode.IsNull())
        m_Tree->GetNode(m_ActiveNode.GetIndex()).m_ByteSize = byteSize;
}

void TypeTreeWriter::SetVersion(int32_t version)
{
    if (!m_ActiveNode.IsNull())
        m_Tree->GetNode(m_ActiveNode.GetIndex()).m_Version = (int16_t)version;
}

void TypeTreeWriter::Align()
{
    if (m_ActiveNode.IsNull())
        return;
    // The field has already been closed, so the active node is its father and the field is the
    // last child. Without children there is nothing to mark.
    const TypeTreeIterator firstChild = m_ActiveNode.FirstChild();
    if (firstChild.IsNull())
        return;
    m_Tree->GetNode(firstChild.Last().GetIndex()).m_MetaFlag |= kMetaFlagAlignBytes;
    m_Tree->GetNode(m_ActiveNode.GetIndex()).m_MetaFlag |= kMetaFlagAnyChildUsesAlignBytes;
}

void TypeTreeWriter::TransferTypeless(uint32_t* byteSize, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", byteSize, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetActiveByteSize(1);
    EndTransfer();
    EndArrayTransfer();
    // Must come after EndArrayTransfer, so that the mark lands on the typeless array itself and
    // not on its "data" child.
    Align();
}

void TypeTreeWriter::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    BeginTransfer(name, "StreamingInfo", &info, kNoTransferFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}
