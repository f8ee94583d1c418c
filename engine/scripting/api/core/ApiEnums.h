// Enumerations of the script-side engine classes; each crosses internal calls as its int32 value.
#pragma once

#include <cstdint>

namespace TorvoEngine
{
// Hide flags of an engine object (six bits).
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

// A higher number is a less severe type, Exception excepted.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

enum class RuntimePlatform : int32_t
{
    IPhonePlayer = 8,
};

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

enum class NPOTSupport : int32_t
{
    None = 0,
    Restricted = 1,
    Full = 2,
};

enum class DeviceType : int32_t
{
    Unknown = 0,
    Handheld = 1,
    Console = 2,
    Desktop = 3,
};

// Value lists of these come with the subsystems that own them; here they are only passed through.
enum class SystemLanguage : int32_t
{
};
enum class GraphicsDeviceType : int32_t
{
};
enum class RenderTextureFormat : int32_t
{
};
enum class RenderTextureReadWrite : int32_t
{
};
} // namespace TorvoEngine
