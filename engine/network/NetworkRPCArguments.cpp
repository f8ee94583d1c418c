#include "engine/network/NetworkRPCArguments.h"

#include <cstring>
#include <type_traits>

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

// The call's values in their plain stream form (the state packer's without a reference): a value whose bits
// are missing reads as zero and clears `ok`, and the reading goes on.
struct ArgumentReader
{
    RakNet::BitStream& stream;
    bool ok = true;

    template <typename T> T Take()
    {
        T value{};
        if constexpr (std::is_same_v<T, NetworkViewID>)
        {
            if (!value.Unpack(stream))
                ok = false;
        }
        else if (!stream.Read(value))
            ok = false;
        return value;
    }
};

bool DecodeOne(const RPCParameterType& type, ArgumentReader& reader, const NetworkMessageInfo& info,
               RPCArgument& argument)
{
    RakNet::BitStream& stream = reader.stream;
    switch (type.kind)
    {
    case RPCArgumentKind::kBool:
        Store(argument, reader.Take<bool>());
        return true;
    case RPCArgumentKind::kInt:
    case RPCArgumentKind::kPlayer:
        Store(argument, reader.Take<int32_t>());
        return true;
    case RPCArgumentKind::kFloat:
        Store(argument, reader.Take<float>());
        return true;
    case RPCArgumentKind::kString:
        argument.decoded = stream.DecodeString(argument.text, kRPCStringLimit);
        return true;
    case RPCArgumentKind::kViewID:
        Store(argument, ToScriptViewID(reader.Take<NetworkViewID>()));
        return true;
    case RPCArgumentKind::kVector3:
    {
        float xyz[3];
        for (float& v : xyz)
            v = reader.Take<float>();
        Store(argument, xyz);
        return true;
    }
    case RPCArgumentKind::kQuaternion:
    {
        float xyzw[4];
        for (float& v : xyzw)
            v = reader.Take<float>();
        Store(argument, xyzw);
        return true;
    }
    case RPCArgumentKind::kMessageInfo:
        Store(argument, ScriptMessageInfoValue{info.timestamp, info.sender, ToScriptViewID(info.viewID)});
        return true;
    case RPCArgumentKind::kArray:
    {
        const int32_t count = reader.Take<int32_t>();
        // The count comes from the sender: it must fit in what is left of the call before anything is
        // allocated for it.
        const uint64_t bytesLeft = stream.GetNumberOfUnreadBits() / 8;
        if (!reader.ok || count < 0 || type.elementSize <= 0 ||
            static_cast<uint64_t>(count) * static_cast<uint64_t>(type.elementSize) > bytesLeft)
            return false;
        argument.count = count;
        argument.bytes.resize(static_cast<size_t>(count) * static_cast<size_t>(type.elementSize));
        if (!argument.bytes.empty() && !stream.Read(reinterpret_cast<char*>(argument.bytes.data()),
                                                    static_cast<uint32_t>(argument.bytes.size())))
            reader.ok = false;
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
    // Reused between calls without giving memory back: each argument's kind writes the fields it is read by
    // (a string its text and whether it decoded, an array its bytes and count, the others their value).
    arguments.resize(static_cast<size_t>(count > 0 ? count : 0));
    ArgumentReader reader{stream};
    for (int32_t i = 0; i < count; ++i)
        if (!DecodeOne(types[i], reader, info, arguments[static_cast<size_t>(i)]))
            return false;
    return reader.ok;
}
