#pragma once
// The interface of reference visitors: an instance ID and the current meta
// flags in, an instance ID out (a replacement, or the same ID).
#include <cstdint>

#include "engine/serialize/TransferFlags.h"

class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};
