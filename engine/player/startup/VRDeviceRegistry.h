#pragma once
// Virtual-reality devices that native plug-ins announce: the engine publishes an interface table in the
// plug-in interface registry, and a device a plug-in registers through it is kept when the build lists it
// among its enabled VR devices.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/gfx/PluginInterfaces.h"

// A plug-in's device description: 304 bytes that begin with the device's NUL-terminated name; the
// registry reads nothing else of it.
struct VRDeviceRecord
{
    static constexpr size_t kSize = 304;
    char bytes[kSize];

    // The name, read no further than the record's end.
    std::string GetName() const;
};
static_assert(sizeof(VRDeviceRecord) == VRDeviceRecord::kSize);

// What a plug-in finds under kVRDeviceInterfaceGUID.
struct VRDeviceInterface
{
    void (*RegisterDevice)(const VRDeviceRecord* record);
    // The stereo device module's state query; null, since no stereo device module exists here.
    void* (*GetStereoDeviceState)();
};
constexpr PluginInterfaceGUID kVRDeviceInterfaceGUID = {0x3c1feeff22f14e65ull, 0x80ccba4f19682df3ull};

namespace VRDeviceRegistry
{
// Keeps a copy of the record when the build settings' "enabledVRDevices" lists its name (letter case
// aside), replacing a record of the same name.
void RegisterDevice(const VRDeviceRecord* record);
// The same against the given list of enabled devices.
void RegisterDevice(const VRDeviceRecord* record, const std::vector<std::string>& enabledDevices);
// The first record whose name equals name letter case aside, or null.
const VRDeviceRecord* FindDevice(const std::string& name);
const std::vector<VRDeviceRecord>& GetDevices();
void Clear();
} // namespace VRDeviceRegistry

// Adds the publication of the interface table to the static callback list that the runtime start-up
// creates (after the plug-in interface registry); safe to call more than once.
void RegisterVRDeviceInterfaceStartup();
// Publishes the table now (processes without the callback list's start-up).
void PublishVRDeviceInterface();
