#pragma once
// The transfer kind that runs a transfer function without touching data and
// records one type-tree node per field.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferBase.h"
#include "engine/serialize/TypeTree.h"

class TypeTreeWriter : public TransferBase
{
public:
    TypeTreeWriter(TypeTree& tree, TransferInstructionFlags flags = kNoTransferInstructionFlags);

    static constexpr bool IsTypeTreeWriter() { return true; }

    // The native object's memory: fields inside it get their byte offset recorded.
    void SetObjectRange(const void* start, size_t byteSize)
    {
        m_ObjectStart = start;
        m_ObjectSize = byteSize;
    }
    // A script instance's field data: offsets inside it are recorded OR 0x80000000.
    void SetSecondRange(const void* start, size_t byteSize)
    {
        m_SecondStart = start;
        m_SecondSize = byteSize;
    }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    // A basic value of n bytes sets the active node's byte size to n.
    template <class T> void TransferBasicData(T&) { SetActiveByteSize((int32_t)sizeof(T)); }

    template <class Container>
    void TransferSTLStyleArray(Container&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", &size, metaFlags);
        Element element{};
        Transfer(element, "data", metaFlags);
        EndArrayTransfer();
    }
    template <class Map> void TransferSTLStyleMap(Map&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Element;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", &size, metaFlags);
        Element element{};
        Transfer(element, "data", metaFlags);
        EndArrayTransfer();
    }

    // Adds a node for a field and makes it the active node (the root when none is active).
    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                       TransferMetaFlags metaFlags);
    // Closes the active node, adding its size to its father's.
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                            TransferMetaFlags metaFlags);
    void EndArrayTransfer();

    void SetVersion(int32_t version);
    // Marks the field just closed as followed by alignment.
    void Align();

    void TransferTypeless(uint32_t* byteSize, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t, void*) {}
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    void SetActiveByteSize(int32_t byteSize);
    TypeTreeIterator GetActiveNode() const { return m_ActiveNode; }
    TypeTree& GetTree() { return *m_Tree; }

private:
    TypeTree* m_Tree;
    TypeTreeIterator m_ActiveNode;
    const void* m_ObjectStart = nullptr;
    size_t m_ObjectSize = 0;
    const void* m_SecondStart = nullptr;
    size_t m_SecondSize = 0;
    int32_t m_NextIndex = 0;
};

// The tree of a whole object: a root named "Base" whose type name is the class
// name, holding the object's fields.
template <class T> void TransferRootTypeTree(T& object, const char* className, TypeTreeWriter& writer)
{
    writer.BeginTransfer("Base", className, &object, kNoTransferFlags);
    object.Transfer(writer);
    writer.EndTransfer();
}

// Replaces the tree with that of a value or object transferred under a
// "Base" root, with the object range set to the value itself.
template <class T>
void GenerateTypeTree(T& object, const char* className, TypeTree& tree,
                      TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    tree.Clear();
    TypeTreeWriter writer(tree, flags);
    writer.SetObjectRange(&object, sizeof(T));
    TransferRootTypeTree(object, className, writer);
}
