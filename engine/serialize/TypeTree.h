#pragma once
// The in-memory description of a class's serialized fields: a depth-first
// node array, a string buffer, and per-node field offsets.
//
// Strings are referenced by 32-bit values: with bit 31 clear an offset into
// the tree's own buffer, with bit 31 set (offset into CommonStringBuffer)
// OR 0x80000000.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/DynamicArray.h"

// One field. The layout (24 bytes) is the one stored in engine object files.
struct TypeTreeNode
{
    int16_t m_Version;   // version of the field's type; 1 unless the transfer sets another
    uint8_t m_Depth;     // 0 for the root, parent's depth + 1 for a child
    uint8_t m_IsArray;   // 1 for an array node (children "size" and "data")
    uint32_t m_TypeRef;  // type name reference
    uint32_t m_NameRef;  // field name reference
    int32_t m_ByteSize;  // bytes of a fixed-size field; -1 when variable
    int32_t m_Index;     // running field number in creation order
    uint32_t m_MetaFlag; // meta flags (TransferFlags.h)
};
static_assert(sizeof(TypeTreeNode) == 24, "type-tree node layout");

constexpr uint32_t kTypeTreeCommonStringBit = 0x80000000u;
constexpr uint32_t kTypeTreeNoByteOffset = 0xFFFFFFFFu;

class TypeTree;

// A position in a tree: (tree, node index); a null tree is the end iterator.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    uint32_t GetIndex() const { return m_Index; }

    const TypeTreeNode* GetNode() const;
    const TypeTreeNode* operator->() const { return GetNode(); }

    // The field's name and type name, resolved through the tree's buffer or the common table.
    const char* Name() const;
    const char* Type() const;

    TypeTreeIterator FirstChild() const;
    // The next sibling, or end.
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    // The last sibling from here (this one when it has no later sibling).
    TypeTreeIterator Last() const;
    // The node's byte offset in the object; kTypeTreeNoByteOffset when none was recorded.
    uint32_t GetByteOffset() const;

    friend bool operator==(const TypeTreeIterator& a, const TypeTreeIterator& b)
    {
        return a.m_Tree == b.m_Tree && (a.m_Tree == nullptr || a.m_Index == b.m_Index);
    }
    friend bool operator!=(const TypeTreeIterator& a, const TypeTreeIterator& b) { return !(a == b); }

private:
    const TypeTree* m_Tree;
    uint32_t m_Index;
};

class TypeTree
{
public:
    // A new tree holds exactly its root node: version 1, depth 0, not an
    // array, both strings 0, byte size -1, index -1, meta flags 0.
    explicit TypeTree(MemoryLabel label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    uint32_t GetNodeCount() const { return (uint32_t)m_Nodes.size(); }
    TypeTreeNode& GetNode(uint32_t index) { return m_Nodes[index]; }
    const TypeTreeNode& GetNode(uint32_t index) const { return m_Nodes[index]; }

    // Appends a node at the end: depth = parent's + 1, otherwise the root's defaults.
    TypeTreeIterator AddChildNode(const TypeTreeIterator& parent);

    // Stores a string as a common-table reference when the common table has
    // it, else once in the tree's buffer; answers the reference.
    uint32_t AddString(const char* text);
    void SetNodeType(uint32_t node, const char* type) { m_Nodes[node].m_TypeRef = AddString(type); }
    void SetNodeName(uint32_t node, const char* name) { m_Nodes[node].m_NameRef = AddString(name); }
    // The text a reference names; "" for a reference outside both buffers.
    const char* GetString(uint32_t ref) const;

    void SetByteOffset(uint32_t node, uint32_t value);
    uint32_t GetByteOffset(uint32_t node) const
    {
        return node < m_FieldOffsets.size() ? m_FieldOffsets[node] : kTypeTreeNoByteOffset;
    }

    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_Strings; }
    const dynamic_array<uint32_t>& GetFieldOffsets() const { return m_FieldOffsets; }
    dynamic_array<TypeTreeNode>& GetNodes() { return m_Nodes; }
    dynamic_array<char>& GetStringBuffer() { return m_Strings; }
    MemoryLabel GetMemoryLabel() const { return m_Nodes.get_label(); }

    // Back to the state of a new tree.
    void Clear();

private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_Strings;
    dynamic_array<uint32_t> m_FieldOffsets;
};

// The common-table reference of a string (offset OR bit 31), or 0 with false
// when the common table lacks it. Uses the start-up index when it exists.
bool FindCommonStringReference(const char* text, uint32_t* reference);

// Structural equality: the same nodes in the same order with equal names,
// type names, byte sizes, array marks, versions and meta flags (field numbers
// and byte offsets are not compared).
bool IsTypeTreeEqual(const TypeTree& a, const TypeTree& b);
bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b);

// One line per node ("  name (type) size flags"), for messages and tests.
std::string DumpTypeTree(const TypeTreeIterator& root);
