#include "engine/network/NetworkRPCArguments.h"

#include <cstring>

#include "engine/network/StatePacker.h"
#include "platform/rudp/BitStream.h"

ScriptViewIDValue ToScriptViewID(const NetworkViewID& viewID)
{
    return {static_cast<int32_t>(viewID.levelPrefix), static_cast<int32_t>(viewID.id),
            static_cast<int32_t>(viewID.type)};
}

namespace
{
template <typename T> void Store(RPCArgument& argument, const T& value)
{
    static_assert(sizeof(T) <= sizeof(argument.value));
    std::memcpy(argument.value, &value, sizeof(T));
}

bool DecodeOne(const RPCParameterType& type, StatePacker& packer, RakNet::BitStream& stream,
               const NetworkMessageInfo& info, RPCArgument& argument)
{
    switch (type.kind)
    {
    case RPCArgumentKind::kBool:
    {
        bool value = false;
        packer.SerializeBool(value);
        Store(argument, value);
        return true;
    }
    case RPCArgumentKind::kInt:
    case RPCArgumentKind::kPlayer:
    {
        int32_t value = 0;
        packer.SerializeInt(value);
        Store(argument, value);
        return true;
    }
    case RPCArgumentKind::kFloat:
    {
        float value = 0;
        packer.SerializeFloat(value);
        Store(argument, value);
        return true;
    }
    case RPCArgumentKind::kString:
        argument.decoded = stream.DecodeString(argument.text, kRPCStringLimit);
        return true;
    case RPCArgumentKind::kViewID:
    {
        NetworkViewID viewID;
        packer.SerializeViewID(viewID);
        Store(argument, ToScriptViewID(viewID));
        return true;
    }
    case RPCArgumentKind::kVector3:
    {
        Vector3f value(0, 0, 0);
        packer.SerializeVector3(value);
        const float xyz[3] = {value.x, value.y, value.z};
        Store(argument, xyz);
        return true;
    }
    case RPCArgumentKind::kQuaternion:
    {
        Quaternionf value(0, 0, 0, 1);
        packer.SerializeQuaternion(value);
        const float xyzw[4] = {value.x, value.y, value.z, value.w};
        Store(argument, xyzw);
        return true;
    }
    case RPCArgumentKind::kMessageInfo:
        Store(argument, ScriptMessageInfoValue{info.timestamp, info.sender, ToScriptViewID(info.viewID)});
        return true;
    case RPCArgumentKind::kArray:
    {
        int32_t count = 0;
        packer.SerializeInt(count);
        // The count comes from the sender: it must fit in what is left of the call before anything is
        // allocated for it.
        const uint64_t bytesLeft = stream.GetNumberOfUnreadBits() / 8;
        if (!packer.ReadOk() || count < 0 || type.elementSize <= 0 ||
            static_cast<uint64_t>(count) * static_cast<uint64_t>(type.elementSize) > bytesLeft)
            return false;
        argument.count = count;
        argument.bytes.resize(static_cast<size_t>(count) * static_cast<size_t>(type.elementSize));
        if (!argument.bytes.empty())
            packer.SerializeBytes(reinterpret_cast<char*>(argument.bytes.data()),
                                  static_cast<int32_t>(argument.bytes.size()));
        return true;
    }
    case RPCArgumentKind::kUnsupported:
        return false;
    }
    return false;
}
} // namespace

bool DecodeRPCArguments(const RPCParameterType* types, int32_t count, RakNet::BitStream& stream,
                        const NetworkMessageInfo& info, std::vector<RPCArgument>& arguments)
{
    // Reused between calls: each argument is emptied without giving its memory back.
    arguments.resize(static_cast<size_t>(count > 0 ? count : 0));
    for (RPCArgument& argument : arguments)
    {
        argument.text.clear();
        argument.decoded = true;
        argument.bytes.clear();
        argument.count = 0;
    }
    StatePacker packer(stream, true);
    for (int32_t i = 0; i < count; ++i)
        if (!DecodeOne(types[i], packer, stream, info, arguments[static_cast<size_t>(i)]))
            return false;
    return packer.ReadOk();
}
