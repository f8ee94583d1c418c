/*
 * Connects script calls for system information, unhandled exceptions and the touch keyboard to the
 * device settings, graphics capabilities and keyboard functions. InstallShellSystemBindings puts
 * RegisterShellSystemBindings on the engine's registration list, and that function registers the
 * three groups. A script keyboard object owns a native record, whose presence decides whether its
 * calls reach the one shared keyboard. Creating a record only stores the request and raises a
 * pending flag; KeyboardBridgeShowPending later turns that into a show. The cached memory size,
 * its test query and the pending flag are atomics shared by the functions here.
 */
#include "Classes/ShellSystemBindings.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "Classes/DeviceSettings.h"
#include "Classes/Keyboard.h"
#include "Classes/Sensors.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/player/PlatformInfo.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;
using TorvoEngine::TouchScreenKeyboard;

// Render texture formats 0..22 have a support bit in the capability record.
constexpr uint32_t kRenderTextureFormatCount = 23;

// Cached size in megabytes; 0 means not known yet.
std::atomic<uint32_t> g_MemoryMB{0};
std::atomic<uint64_t (*)()> g_MemoryQuery{nullptr};
std::atomic<bool> g_KeyboardShowPending{false};

// Tries the test query, then the physical page count, then the kernel's totals. Returns 0 when all
// of them fail.
uint64_t PhysicalMemoryBytes()
{
    if (uint64_t(*query)() = g_MemoryQuery.load())
        return query();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // Both factors are widened before multiplying, so the product does not overflow where long has
    // 32 bits. A failed sysconf returns -1 and falls through.
    if (pages > 0 && pageSize > 0)
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    // Without the physical size: what the kernel accounts as in use or free.
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return 0;
    // Total RAM plus the swap in use, scaled by the kernel's unit: 4096 RAM, 1000 swap and 400
    // free swap give 4696 units.
    return (static_cast<uint64_t>(info.totalram) + info.totalswap - info.freeswap) * info.mem_unit;
}

rt::String* Text(const std::string& utf8)
{
    return rt::StringNewWithLength(utf8.data(), utf8.size());
}

rt::String* Text(const char* utf8)
{
    // A null C string becomes an empty script string, so callers need not check optional texts.
    return rt::StringNew(utf8 != nullptr ? utf8 : "");
}

// Null either for a null object or for one without a native record; the keyboard calls below treat
// both alike.
KeyboardBridgeRecord* RecordOf(TouchScreenKeyboard* keyboard)
{
    return keyboard != nullptr ? static_cast<KeyboardBridgeRecord*>(keyboard->m_NativeKeyboard) : nullptr;
}

void RegisterSystemInfo()
{
    icall::Register<Id::SystemInfo_get_operatingSystem>([] { return Text(GetOperatingSystemText()); });
    icall::Register<Id::SystemInfo_get_processorType>([] { return Text(GetProcessorTypeText()); });
    icall::Register<Id::SystemInfo_get_processorCount>([] { return GetProcessorCount(); });
    icall::Register<Id::SystemInfo_get_systemMemorySize>(
        [] { return static_cast<int32_t>(GetSystemMemoryMB()); });
    icall::Register<Id::SystemInfo_get_graphicsMemorySize>([] { return GetGraphicsCaps().videoMemoryMB; });
    icall::Register<Id::SystemInfo_get_graphicsDeviceName>(
        [] { return Text(GetGraphicsCaps().rendererString); });
    icall::Register<Id::SystemInfo_get_graphicsDeviceID>([] { return GetGraphicsCaps().rendererID; });
    icall::Register<Id::SystemInfo_get_graphicsDeviceType>(
        [] {
            // Asks for the device only when one exists and otherwise answers with type 0.
            return static_cast<TorvoEngine::GraphicsDeviceType>(IsGfxDevice() ? GetGfxDevice().GetRenderer()
                                                                              : 0);
        });
    icall::Register<Id::SystemInfo_get_graphicsDeviceVersion>(
        [] { return Text(GetGraphicsCaps().driverVersionString); });
    icall::Register<Id::SystemInfo_get_graphicsShaderLevel>([] { return GetGraphicsCaps().shaderLevel; });
    icall::Register<Id::SystemInfo_get_graphicsMultiThreaded>([] { return GetGfxThreadingMode() == 1; });
    icall::Register<Id::SystemInfo_get_supportsRenderTextures>(
        [] { return GetGraphicsCaps().hasRenderTextures; });
    icall::Register<Id::SystemInfo_get_supportsImageEffects>(
        []
        {
            // Image effects need render textures and also some support for sizes that are not
            // powers of two.
            const GraphicsCaps& caps = GetGraphicsCaps();
            return caps.hasRenderTextures && caps.npotRenderTextureLevel > 0;
        });
    icall::Register<Id::SystemInfo_get_supportsComputeShaders>(
        [] { return GetGraphicsCaps().hasComputeShaders; });
    icall::Register<Id::SystemInfo_SupportsRenderTextureFormat>(
        [](TorvoEngine::RenderTextureFormat format)
        {
            // The unsigned cast lets one comparison reject negative values too: -1 becomes
            // 4294967295.
            const uint32_t index = static_cast<uint32_t>(format);
            if (index >= kRenderTextureFormatCount)
                Scripting::RaiseArgumentException(
                    "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
            const GraphicsCaps& caps = GetGraphicsCaps();
            // The check above keeps the shift below 23. Format 5 tests mask bit 0x20, and without
            // render textures no format counts as supported.
            return caps.hasRenderTextures && (caps.renderTextureFormatMask & (1u << index)) != 0;
        });
    icall::Register<Id::SystemInfo_get_npotSupport>(
        [] { return static_cast<TorvoEngine::NPOTSupport>(GetNPOTSupportLevel()); });
    icall::Register<Id::SystemInfo_get_deviceUniqueIdentifier>([] { return Text(DeviceUniqueIdentifier()); });
    icall::Register<Id::SystemInfo_get_deviceName>([] { return Text(DeviceName()); });
    icall::Register<Id::SystemInfo_get_deviceModel>([] { return Text(DeviceMachine()); });
    icall::Register<Id::SystemInfo_get_supportsAccelerometer>(&SupportsAccelerometer);
    icall::Register<Id::SystemInfo_get_supportsGyroscope>([] { return IsGyroAvailable(); });
    icall::Register<Id::SystemInfo_get_supportsLocationService>(&SupportsLocationService);
    icall::Register<Id::SystemInfo_get_deviceType>([] { return TorvoEngine::DeviceType::Handheld; });
}

void RegisterUnhandledException()
{
    icall::Register<Id::UnhandledExceptionHandler_NativeUnhandledExceptionHandler>(
        []
        {
            // An exception that reached the runtime on the main thread leaves the player in no state to
            // go on; elsewhere the thread's owner decides.
            if (CurrentThread::IsMainThread())
                std::abort();
        });
}

void RegisterKeyboard()
{
    icall::Register<Id::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper>(
        [](TouchScreenKeyboard* self,
           TorvoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* args, rt::String* text,
           rt::String* placeholder)
        {
            if (self == nullptr)
                Scripting::RaiseNullException("GetRef");
            // Missing arguments act as all zeros: keyboard type 0 and every option off.
            const TorvoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments none{};
            const auto& a = args != nullptr ? *args : none;
            const std::string utf8 = rt::StringToUtf8(text);
            const std::string hint = rt::StringToUtf8(placeholder);
            // Frees the record of an earlier construction of the same object, which would leak
            // once the pointer is replaced. For a new object the record is null and deleting it
            // does nothing.
            KeyboardBridgeDestroy(RecordOf(self));
            self->m_NativeKeyboard = KeyboardBridgeCreate(utf8.c_str(), static_cast<int32_t>(a.keyboardType),
                                                          a.autocorrection != 0, a.multiline != 0,
                                                          a.secure != 0, a.alert != 0, hint.c_str());
        });
    icall::Register<Id::TouchScreenKeyboard_Destroy>(
        [](TouchScreenKeyboard* self)
        {
            if (KeyboardBridgeRecord* record = RecordOf(self))
            {
                KeyboardBridgeDestroy(record);
                // Clearing the pointer makes a second Destroy harmless and lets later getters see
                // that the record has gone.
                self->m_NativeKeyboard = nullptr;
            }
        });
    // The record only gates the call. The text comes from the shared keyboard, so two live objects
    // read the same text; an object without a record reads an empty one.
    icall::Register<Id::TouchScreenKeyboard_get_text>(
        [](TouchScreenKeyboard* self)
        { return RecordOf(self) != nullptr ? Text(KeyboardGetText()) : Text(""); });
    icall::Register<Id::TouchScreenKeyboard_set_text>(
        [](TouchScreenKeyboard* self, rt::String* value)
        {
            if (RecordOf(self) != nullptr)
                KeyboardSetText(rt::StringToUtf8(value).c_str());
        });
    // A setting of the shared keyboard, applied without needing any keyboard object.
    icall::Register<Id::TouchScreenKeyboard_set_hideInput>([](bool hidden)
                                                           { KeyboardSetInputHidden(hidden); });
    icall::Register<Id::TouchScreenKeyboard_get_active>(
        [](TouchScreenKeyboard* self) { return RecordOf(self) != nullptr && KeyboardIsActive(); });
    icall::Register<Id::TouchScreenKeyboard_set_active>(
        [](TouchScreenKeyboard* self, bool active)
        {
            if (RecordOf(self) == nullptr)
                return;
            // Acts at once, unlike construction, which leaves the show to the pending flag.
            if (active)
                KeyboardShow();
            else
                KeyboardHide();
        });
    icall::Register<Id::TouchScreenKeyboard_get_done>(
        [](TouchScreenKeyboard* self) { return RecordOf(self) != nullptr && KeyboardIsDone(); });
    icall::Register<Id::TouchScreenKeyboard_get_wasCanceled>(
        [](TouchScreenKeyboard* self) { return RecordOf(self) != nullptr && KeyboardWasCanceled(); });
}
} // namespace

// System name, a space, then the version. A null part counts as empty, but the space stays.
std::string GetOperatingSystemText()
{
    std::string text = DeviceSystemName() != nullptr ? DeviceSystemName() : "";
    text += ' ';
    text += DeviceSystemVersion() != nullptr ? DeviceSystemVersion() : "";
    return text;
}

std::string GetProcessorTypeText()
{
    struct utsname name
    {
    };
    // Both a failed call and an empty machine name give the fixed text, so the result is never
    // empty.
    if (uname(&name) != 0 || name.machine[0] == '\0')
        return "UNKNOWN";
    return name.machine;
}

int32_t GetProcessorFrequency()
{
    return 0;
}

// Computes the size on first use and then serves it from the cache. Threads that race here merely
// repeat the work, so relaxed ordering is enough for this single value.
uint32_t GetSystemMemoryMB()
{
    const uint32_t cached = g_MemoryMB.load(std::memory_order_relaxed);
    if (cached != 0)
        return cached;
    // Signed division, as the size is a signed 64-bit count of bytes.
    const int64_t bytes = static_cast<int64_t>(PhysicalMemoryBytes());
    // Whole megabytes, rounded down: 4000000000 bytes give 3814, and anything under one megabyte
    // gives 0.
    const uint32_t mb = static_cast<uint32_t>(bytes / 1048576);
    g_MemoryMB.store(mb, std::memory_order_relaxed); // a zero answer is asked again next time
    return mb;
}

bool IsGyroAvailable()
{
    return MotionManagerGyroAvailable();
}

// Returns a new record that the caller owns and must hand to KeyboardBridgeDestroy. Null texts are
// taken as empty.
KeyboardBridgeRecord* KeyboardBridgeCreate(const char* text, int32_t type, bool autocorrection,
                                           bool multiline, bool secure, bool alert, const char* placeholder)
{
    auto* record = new KeyboardBridgeRecord;
    record->type = type;
    record->placeholder = placeholder != nullptr ? placeholder : "";
    record->autocorrection = autocorrection;
    record->multiline = multiline;
    record->secure = secure;
    record->alert = alert;
    // The request goes to the shared keyboard, so a later creation puts its own settings there.
    // The placeholder is passed from the record's copy, not from the caller's pointer.
    KeyboardSetRequest(type, autocorrection ? 1 : 0, multiline, secure, alert, text != nullptr ? text : "",
                       record->placeholder.c_str());
    KeyboardResetState();
    // Raised last, once the request and the reset state are in place, so that whoever consumes the
    // flag shows the new request.
    g_KeyboardShowPending.store(true);
    return record;
}

void KeyboardBridgeDestroy(KeyboardBridgeRecord* record)
{
    delete record;
}

void KeyboardBridgeShowPending()
{
    // The exchange reads and clears in one step, so a request is shown once even if two threads
    // call this. Two creations before the call also lead to a single show.
    if (g_KeyboardShowPending.exchange(false))
        KeyboardShow();
}

bool KeyboardBridgeIsShowPending()
{
    return g_KeyboardShowPending.load();
}

void KeyboardBridgeHide()
{
    // Cancels a waiting show first; otherwise the next KeyboardBridgeShowPending would bring back
    // the keyboard hidden here.
    g_KeyboardShowPending.store(false);
    KeyboardHide();
}

void InstallShellSystemAnswers()
{
    SetProcessorCountQuery([] { return static_cast<int32_t>(DeviceGetProcessorCount()); });
}

void RegisterShellSystemBindings()
{
    RegisterSystemInfo();
    RegisterUnhandledException();
    RegisterKeyboard();
}

void InstallShellSystemBindings()
{
    static std::once_flag once;
    // However often and from whichever threads this is called, the registration function is added
    // to the list once.
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterShellSystemBindings); });
}

void SetSystemMemoryQueryForTests(uint64_t (*query)())
{
    // The query is replaced before the cache is cleared. In the other order, a call in between
    // could store the old answer again. A null query returns to the real system values.
    g_MemoryQuery.store(query);
    g_MemoryMB.store(0);
}

void ResetKeyboardBridgeForTests()
{
    g_KeyboardShowPending.store(false);
}
