// Decodes one script RPC's arguments. Byte 0 picks a method signature from a fixed table (modulo its size);
// the rest is the call's argument stream. The decoder may refuse the call; whatever it accepts must fit in
// what the call carried (no array larger than the input, no string beyond the limit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/network/NetworkRPCArguments.h"
#include "platform/rudp/BitStream.h"

namespace
{
using K = RPCArgumentKind;
struct Signature
{
    RPCParameterType types[8];
    int32_t count;
};
// The signatures of the seeds' writers (engine/network/tests/CorpusTests.cpp), then some only the fuzzer
// explores.
const Signature kSignatures[] = {
    {{{K::kBool}, {K::kInt}, {K::kFloat}, {K::kString}, {K::kVector3}, {K::kQuaternion}, {K::kArray, 4},
      {K::kMessageInfo}},
     8},
    {{{K::kArray, 1}, {K::kArray, 12}, {K::kViewID}, {K::kPlayer}}, 4},
    {{{K::kString}, {K::kString}, {K::kArray, 16}}, 3},
    {{{K::kArray, 4}, {K::kUnsupported}}, 2},
    {{}, 0},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const Signature& signature = kSignatures[data[0] % (sizeof(kSignatures) / sizeof(kSignatures[0]))];
    RakNet::BitStream stream(data + 1, static_cast<uint32_t>(size - 1));
    NetworkMessageInfo info;
    std::vector<RPCArgument> arguments;
    const bool ok = DecodeRPCArguments(signature.types, signature.count, stream, info, arguments);
    size_t carried = 0;
    for (const RPCArgument& argument : arguments)
    {
        if (argument.text.size() >= kRPCStringLimit)
            std::abort();
        carried += argument.bytes.size() + argument.text.size();
    }
    if (carried > size)
        std::abort();
    (void)ok;
    return 0;
}
