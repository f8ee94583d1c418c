#pragma once
// The six transfer operations of Object, declared against forward declarations of the transfer kinds
// so that class headers stay lean. A serializable class writes one template transfer function
// and declares the six overrides with TORVO_DECLARE_OBJECT_SERIALIZE; its source file includes
// engine/objects/ObjectTransfer.h and defines them with TORVO_IMPLEMENT_OBJECT_SERIALIZE.
#include "engine/serialize/TransferForward.h"

#define TORVO_OBJECT_TRANSFER_OPERATIONS_ROOT                                                                \
    virtual void TransferStreamWrite(StreamedBinaryWriter&) {}                                               \
    virtual void TransferStreamRead(StreamedBinaryReader&) {}                                                \
    virtual void TransferRemapPPtrs(PPtrRemapper&) {}                                                        \
    virtual void TransferTypeTree(TypeTreeWriter&) {}                                                        \
    virtual void TransferStreamReadSwapped(StreamedBinaryReaderSwapped&) {}                                  \
    virtual void TransferSafeRead(SafeBinaryReader&) {}

#define TORVO_DECLARE_OBJECT_SERIALIZE()                                                                     \
public:                                                                                                      \
    void TransferStreamWrite(StreamedBinaryWriter& transfer) override;                                       \
    void TransferStreamRead(StreamedBinaryReader& transfer) override;                                        \
    void TransferRemapPPtrs(PPtrRemapper& transfer) override;                                                \
    void TransferTypeTree(TypeTreeWriter& transfer) override;                                                \
    void TransferStreamReadSwapped(StreamedBinaryReaderSwapped& transfer) override;                          \
    void TransferSafeRead(SafeBinaryReader& transfer) override;                                              \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                             \
                                                                                                             \
private:
