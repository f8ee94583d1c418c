#pragma once
// Defines the six transfer operations of a class from its one transfer function (include in the
// class's source file only: it pulls in every transfer kind). The type-tree forms wrap the fields in
// a root named "Base" whose type name is the class's registered name.
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/TransferFunctions.h"

#define TORVO_IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                                          \
    void ClassName::TransferStreamWrite(StreamedBinaryWriter& transfer)                                      \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::TransferStreamRead(StreamedBinaryReader& transfer)                                       \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::TransferRemapPPtrs(PPtrRemapper& transfer)                                               \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::TransferTypeTree(TypeTreeWriter& transfer)                                               \
    {                                                                                                        \
        TransferRootTypeTree(*this, ClassName::GetClassStringStatic(), transfer);                            \
    }                                                                                                        \
    void ClassName::TransferStreamReadSwapped(StreamedBinaryReaderSwapped& transfer)                         \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void ClassName::TransferSafeRead(SafeBinaryReader& transfer)                                             \
    {                                                                                                        \
        TransferRootSafeRead(*this, ClassName::GetClassStringStatic(), transfer);                            \
    }                                                                                                        \
    INSTANTIATE_TEMPLATE_TRANSFER(ClassName)
