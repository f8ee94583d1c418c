#pragma once
// The arguments of a script RPC as they travel: each parameter of the receiving method, by its type, takes
// its value from the call's stream (the state packer without a reference, strings in the library's string
// coding, arrays as an element count and that many raw elements). The decoding knows nothing of scripts:
// the method's parameter types come in as kinds, and the values go out as bytes, texts and element blocks
// for the caller to turn into script values.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/NetworkViewID.h"

namespace RakNet
{
class BitStream;
}

enum class RPCArgumentKind : uint8_t
{
    kBool,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kMessageInfo,
    kArray, // of raw elements of RPCParameterType::elementSize bytes
    kUnsupported,
};

struct RPCParameterType
{
    RPCArgumentKind kind = RPCArgumentKind::kUnsupported;
    int32_t elementSize = 0;
};

// The script-side layouts of a view ID and of the message information.
struct ScriptViewIDValue
{
    int32_t levelPrefix;
    int32_t id;
    int32_t type;
};
struct ScriptMessageInfoValue
{
    double timestamp;
    int32_t sender;
    ScriptViewIDValue viewID;
};
static_assert(sizeof(ScriptViewIDValue) == 12 && sizeof(ScriptMessageInfoValue) == 24);
ScriptViewIDValue ToScriptViewID(const NetworkViewID& viewID);

// One decoded argument: a value type in `value` (its script layout), a string in `text` (`decoded` false for
// a string that did not decode, passed as null), an array's elements in `bytes` with their `count`. Only the
// fields of the argument's kind are written: an argument reused from an earlier call may keep others.
struct RPCArgument
{
    alignas(8) unsigned char value[32] = {};
    std::string text;
    bool decoded = true;
    std::vector<unsigned char> bytes;
    int32_t count = 0;
};

// The longest string an RPC carries.
constexpr uint32_t kRPCStringLimit = 4096;

// Reads one argument per parameter type; false when a type cannot be carried, an array count is negative or
// claims more bytes than the call has left (refused before anything is allocated), or the stream runs short.
bool DecodeRPCArguments(const RPCParameterType* types, int32_t count, RakNet::BitStream& stream,
                        const NetworkMessageInfo& info, std::vector<RPCArgument>& arguments);
