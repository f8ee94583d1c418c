/*
 * Keeps copies of plug-in device records in one process-wide vector and gives plug-ins a function
 * table for adding to it. The start-up callback publishes the table. A plug-in's call then reaches
 * the one-argument RegisterDevice, which takes the enabled names from the build settings, and goes
 * on to the two-argument one, which filters and stores. The shutdown callback empties the vector.
 */
#include "engine/player/startup/VRDeviceRegistry.h"

#include <cstring>
#include <strings.h>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/interfaces/BuildSettings.h"

namespace
{
std::vector<VRDeviceRecord> g_Devices;
// The interface registry is given this object's address, so it has to outlive the publishing call.
VRDeviceInterface g_Interface;
bool g_StartupRegistered = false;

void RegisterDeviceFromPlugin(const VRDeviceRecord* record)
{
    VRDeviceRegistry::RegisterDevice(record);
}

void* GetStereoDeviceState()
{
    return nullptr;
}

void PublishAtStartup(void*)
{
    PublishVRDeviceInterface();
}

void ClearAtShutdown(void*)
{
    VRDeviceRegistry::Clear();
}
} // namespace

std::string VRDeviceRecord::GetName() const
{
    // A plug-in's record need not hold a NUL: the name ends with the record at the latest.
    return std::string(bytes, strnlen(bytes, kSize));
}

namespace VRDeviceRegistry
{
void RegisterDevice(const VRDeviceRecord* record)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings the list is empty, so no record is kept.
    RegisterDevice(record, settings != nullptr ? settings->enabledVRDevices : std::vector<std::string>());
}

void RegisterDevice(const VRDeviceRecord* record, const std::vector<std::string>& enabledDevices)
{
    if (record == nullptr)
        return;
    const std::string name = record->GetName();
    bool enabled = false;
    for (const std::string& device : enabledDevices)
        enabled = enabled || strcasecmp(device.c_str(), name.c_str()) == 0;
    if (!enabled)
        return;
    // FindDevice points into the vector, so the subtraction gives the index to erase. The
    // replacement goes to the end: A, B followed by a new A leaves B, A. Pointers obtained earlier
    // from FindDevice do not survive this.
    if (const VRDeviceRecord* known = FindDevice(name))
        g_Devices.erase(g_Devices.begin() + (known - g_Devices.data()));
    g_Devices.push_back(*record);
}

const VRDeviceRecord* FindDevice(const std::string& name)
{
    for (const VRDeviceRecord& device : g_Devices)
        if (strcasecmp(device.GetName().c_str(), name.c_str()) == 0)
            return &device;
    return nullptr;
}

const std::vector<VRDeviceRecord>& GetDevices()
{
    return g_Devices;
}

void Clear()
{
    // Swapping with a temporary also gives back the capacity, which clear() would keep.
    std::vector<VRDeviceRecord>().swap(g_Devices);
}
} // namespace VRDeviceRegistry

void PublishVRDeviceInterface()
{
    g_Interface.RegisterDevice = &RegisterDeviceFromPlugin;
    g_Interface.GetStereoDeviceState = &GetStereoDeviceState;
    if (PluginInterfaceRegistry* registry = GetPluginInterfaces())
        registry->RegisterInterface(kVRDeviceInterfaceGUID, &g_Interface);
}

void RegisterVRDeviceInterfaceStartup()
{
    if (g_StartupRegistered)
        return;
    g_StartupRegistered = true;
    // The plug-in interface registry starts at order -1.
    GetStaticCallbackList().Add(&PublishAtStartup, &ClearAtShutdown, 0, nullptr);
}
