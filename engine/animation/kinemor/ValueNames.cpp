/*
 * Turns a fixed list of names into a table of ID and text, both reached by position. The first
 * call of either getter hashes the whole list; later calls only index the finished table, which
 * never changes again.
 */
#include "engine/animation/kinemor/ValueNames.h"

#include "engine/core/utilities/Hash.h"

#include <cstring>

namespace kinemor
{
namespace
{
// The order is part of the interface, since ValueNameIndex refers to positions: "GravityWeight"
// must stay at 43 and "PositionX" at 92. Adding a name means raising kValueNameCount as well; a
// count larger than the list would leave null entries that strlen cannot take.
constexpr const char* kValueNames[kValueNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin",
    "MinMax", "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA",
    "WeightB", "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem",
    "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX",
    "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime",
    "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime",
    "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX",
    "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt",
    "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ",
    "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ",
    "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX",
    "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ",
    "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

struct ValueNameEntry
{
    uint32_t id;
    const char* name;
};

struct ValueNameTable
{
    ValueNameEntry entries[kValueNameCount];

    ValueNameTable()
    {
        // The hash covers the characters without the terminating zero. The stored pointers refer
        // to string literals, so they stay valid for the whole run.
        for (int i = 0; i < kValueNameCount; ++i)
            entries[i] = {CRC32(kValueNames[i], std::strlen(kValueNames[i])), kValueNames[i]};
    }
};

// Built on first use; the thread-safe initialisation of the static makes concurrent first callers wait.
const ValueNameTable& Table()
{
    static const ValueNameTable table;
    return table;
}
} // namespace

uint32_t GetValueNameID(uint32_t index)
{
    // The index is not checked against the table size.
    return Table().entries[index].id;
}

const char* GetValueName(uint32_t index)
{
    return Table().entries[index].name;
}
} // namespace kinemor
