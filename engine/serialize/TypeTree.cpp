/*
 * Builds and walks a field tree stored as one flat, depth-first node array in which a node's depth
 * is the sole record of its place. Iterators find children, siblings and fathers by scanning
 * neighbouring nodes and comparing depths. Names and type names are kept as references into the
 * common string table or the tree's own buffer, and turn back into text through the tree that owns
 * them. Equality and the dump treat a subtree as a contiguous index range that ends at the first
 * later node no deeper than its start.
 */
#include "engine/serialize/TypeTree.h"

#include <cstdio>
#include <cstring>

#include "engine/core/utilities/SharedConstantStrings.h"

namespace
{
TypeTreeNode MakeDefaultNode()
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Depth = 0;
    node.m_IsArray = 0;
    node.m_TypeRef = 0;
    node.m_NameRef = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}
} // namespace

bool FindCommonStringReference(const char* text, uint32_t* reference)
{
    *reference = 0;
    if (text == nullptr)
        return false;
    // A pointer accepted here becomes an offset by subtracting the buffer's start, so no text is
    // compared.
    if (IsCommonString(text))
    {
        *reference = (uint32_t)(text - CommonStringBuffer) | kTypeTreeCommonStringBit;
        return true;
    }
    if (const CommonStringIndex* index = GetCommonStringIndex())
    {
        const char* found = index->Lookup(text);
        if (found == nullptr)
            return false;
        *reference = (uint32_t)(found - CommonStringBuffer) | kTypeTreeCommonStringBit;
        return true;
    }
    // Before start-up (or after shut-down) the table is scanned directly.
    for (size_t offset = 0; offset < kCommonStringBufferSize;)
    {
        const char* entry = CommonStringBuffer + offset;
        const size_t length = std::strlen(entry);
        if (std::strcmp(entry, text) == 0)
        {
            *reference = (uint32_t)offset | kTypeTreeCommonStringBit;
            return true;
        }
        // Entries lie back to back, each ended by a zero byte, so a 3-letter entry at offset 0
        // puts the next one at offset 4.
        offset += length + 1;
    }
    return false;
}

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_Strings(label), m_FieldOffsets(label)
{
    // Node 0 exists from construction on, so Root() has a node to point at and TypeTreeWriter can
    // fill it in instead of adding one.
    m_Nodes.push_back(MakeDefaultNode());
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes), m_Strings(other.m_Strings), m_FieldOffsets(other.m_FieldOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        m_Nodes = other.m_Nodes;
        m_Strings = other.m_Strings;
        m_FieldOffsets = other.m_FieldOffsets;
    }
    return *this;
}

void TypeTree::Clear()
{
    m_Nodes.clear();
    m_Nodes.push_back(MakeDefaultNode());
    m_Strings.clear();
    m_FieldOffsets.clear();
}

// The node goes to the end of the array, so it belongs to the given parent only while no node of
// the parent's depth or less has been added after that parent. Fields must therefore be added in
// depth-first order.
TypeTreeIterator TypeTree::AddChildNode(const TypeTreeIterator& parent)
{
    TypeTreeNode node = MakeDefaultNode();
    node.m_Depth = (uint8_t)(m_Nodes[parent.GetIndex()].m_Depth + 1);
    m_Nodes.push_back(node);
    return TypeTreeIterator(this, (uint32_t)(m_Nodes.size() - 1));
}

uint32_t TypeTree::AddString(const char* text)
{
    if (text == nullptr)
        text = "";
    uint32_t reference;
    if (FindCommonStringReference(text, &reference))
        return reference;
    const size_t length = std::strlen(text);
    const size_t total = m_Strings.size();
    // The tree's own buffer is searched from entry to entry, so a repeated name is stored once.
    // strnlen is limited to the bytes left, which keeps the scan inside the buffer even if the
    // last entry has no terminator.
    for (size_t offset = 0; offset < total;)
    {
        const char* entry = m_Strings.data() + offset;
        const size_t entryLength = strnlen(entry, total - offset);
        if (entryLength == length && std::memcmp(entry, text, length) == 0)
            return (uint32_t)offset;
        offset += entryLength + 1;
    }
    // The terminator is copied along, and the old buffer size is the new string's reference. After
    // "abc" in an empty buffer, the next new string gets reference 4.
    m_Strings.insert(m_Strings.end(), text, text + length + 1);
    return (uint32_t)total;
}

const char* TypeTree::GetString(uint32_t ref) const
{
    if ((ref & kTypeTreeCommonStringBit) != 0)
    {
        const uint32_t offset = ref & ~kTypeTreeCommonStringBit;
        return offset < kCommonStringBufferSize ? CommonStringBuffer + offset : "";
    }
    return ref < m_Strings.size() ? m_Strings.data() + ref : "";
}

void TypeTree::SetByteOffset(uint32_t node, uint32_t value)
{
    // The array grows only as far as the highest node with an offset, and the gaps are filled with
    // the no-offset mark. GetByteOffset answers the same mark for nodes past its end.
    if (m_FieldOffsets.size() < (size_t)node + 1)
        m_FieldOffsets.resize_initialized((size_t)node + 1, kTypeTreeNoByteOffset);
    m_FieldOffsets[node] = value;
}

const TypeTreeNode* TypeTreeIterator::GetNode() const
{
    return &m_Tree->GetNode(m_Index);
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode()->m_NameRef);
}

const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode()->m_TypeRef);
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    // In depth-first order a first child directly follows its parent. If the next node is not
    // exactly one level deeper, this node has no children.
    const uint32_t next = m_Index + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(next).m_Depth == GetNode()->m_Depth + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    const uint8_t depth = GetNode()->m_Depth;
    const uint32_t count = m_Tree->GetNodeCount();
    // Deeper nodes are descendants and are skipped, while a shallower one means the father's
    // children are over. With depths 0, 1, 2, 1 the sibling of node 1 is node 3, and node 3 has
    // none.
    for (uint32_t i = m_Index + 1; i < count; ++i)
    {
        const uint8_t d = m_Tree->GetNode(i).m_Depth;
        if (d == depth)
            return TypeTreeIterator(m_Tree, i);
        if (d < depth)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    const uint8_t depth = GetNode()->m_Depth;
    // The index is tested before it is decremented, so the scan starts just before this node,
    // includes node 0 and never wraps. The nearest earlier node of smaller depth is the father,
    // and the root gets the end iterator.
    for (uint32_t i = m_Index; i-- > 0;)
    {
        if (m_Tree->GetNode(i).m_Depth < depth)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = last.Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

uint32_t TypeTreeIterator::GetByteOffset() const
{
    return m_Tree->GetByteOffset(m_Index);
}

bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    const TypeTree& ta = *a.GetTree();
    const TypeTree& tb = *b.GetTree();
    const int32_t baseA = ta.GetNode(a.GetIndex()).m_Depth;
    const int32_t baseB = tb.GetNode(b.GetIndex()).m_Depth;
    uint32_t i = a.GetIndex();
    uint32_t j = b.GetIndex();
    for (;; ++i, ++j)
    {
        // The start node counts although its depth equals the base. Later nodes count while they
        // are deeper than it.
        const bool inA = i < ta.GetNodeCount() && (i == a.GetIndex() || ta.GetNode(i).m_Depth > baseA);
        const bool inB = j < tb.GetNodeCount() && (j == b.GetIndex() || tb.GetNode(j).m_Depth > baseB);
        // The subtrees are equal only if both ranges end at the same step; if one ends first, the
        // other has extra nodes.
        if (!inA || !inB)
            return inA == inB;
        const TypeTreeNode& na = ta.GetNode(i);
        const TypeTreeNode& nb = tb.GetNode(j);
        // Depths are compared relative to the start nodes, so a subtree nested at depth 3 can
        // equal a whole tree.
        if (na.m_Depth - baseA != nb.m_Depth - baseB || na.m_IsArray != nb.m_IsArray ||
            na.m_Version != nb.m_Version || na.m_ByteSize != nb.m_ByteSize || na.m_MetaFlag != nb.m_MetaFlag)
            return false;
        // The texts are compared, not the references, because the same name can sit at different
        // offsets in two trees' buffers.
        if (std::strcmp(ta.GetString(na.m_TypeRef), tb.GetString(nb.m_TypeRef)) != 0 ||
            std::strcmp(ta.GetString(na.m_NameRef), tb.GetString(nb.m_NameRef)) != 0)
            return false;
    }
}

bool IsTypeTreeEqual(const TypeTree& a, const TypeTree& b)
{
    return IsTypeTreeEqual(a.Root(), b.Root());
}

std::string DumpTypeTree(const TypeTreeIterator& root)
{
    std::string out;
    if (root.IsNull())
        return out;
    const TypeTree& tree = *root.GetTree();
    const uint8_t baseDepth = tree.GetNode(root.GetIndex()).m_Depth;
    for (uint32_t i = root.GetIndex(); i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        if (i != root.GetIndex() && node.m_Depth <= baseDepth)
            break;
        char line[512];
        // The empty string printed with a width of two per level makes the indentation. snprintf
        // cuts a line that is longer than the buffer.
        std::snprintf(line, sizeof(line), "%*s%s (%s) %d 0x%x%s\n", (int)(node.m_Depth - baseDepth) * 2, "",
                      tree.GetString(node.m_NameRef), tree.GetString(node.m_TypeRef), (int)node.m_ByteSize,
                      (unsigned)node.m_MetaFlag, node.m_IsArray ? " array" : "");
        out += line;
    }
    return out;
}
