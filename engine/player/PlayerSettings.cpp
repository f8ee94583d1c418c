/*
 * Keeps the project-wide player settings in one manager object and hands them on to the cursor,
 * colour space, audio, rotation and log code that asks for them. The constructor takes its
 * defaults from Reset, Transfer then moves the fields in a fixed stored order, and
 * CheckConsistency pulls bad values back into range. AfterLoad applies what was loaded by
 * installing the cursor and setting the stack trace policy. Graphics code is reached through the
 * function pointers in g_Hooks, which are tested for null before each use. InitializeClass
 * publishes the colour space query and the older field names, and PostInitializeClass installs the
 * cursor of settings that already exist.
 */
#include "engine/interfaces/PlayerSettings.h"

#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/textures/Texture2D.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(PlayerSettings, "PlayerSettings")

namespace
{
// Shared by all PlayerSettings objects. Each use tests its pointer first, so a caller may fill in
// some hooks and leave the others null.
PlayerSettingsHooks g_Hooks;

// The stored form of a Vector2f ("x", "y") around a live field.
struct Vector2fField
{
    // A reference and not a copy, so a reading transfer writes straight into the wrapped vector.
    // The wrapper must not outlive that vector.
    Vector2f& value;
    static const char* GetTypeString() { return "Vector2f"; }
    // Two floats hold no object references, so there is nothing here for a reference remap.
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};

template <class TransferFunction>
void TransferTexture(TransferFunction& transfer, PPtr<Texture2D>& ref, const char* name)
{
    transfer.Transfer(ref, name);
}
} // namespace

void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks)
{
    // Copies the whole struct, so a later call replaces every hook, including those the new struct
    // leaves null. A cursor loaded earlier is not sent to the new hook here; that waits for the
    // next InstallDefaultCursor.
    g_Hooks = hooks;
}

template <class TransferFunction> void PlayerSettingsGUID::Transfer(TransferFunction& transfer)
{
    // The bracketed text is the literal name of a separate field, not an index into a stored
    // array. The four names and their order are part of the stored form.
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}

template <class TransferFunction> void AspectRatios::Transfer(TransferFunction& transfer)
{
    // The stored names are the ratios as text and do not follow the enumerators. Renaming an
    // enumerator leaves stored data readable, while changing one of these strings does not.
    transfer.Transfer(m_Ratios[k4by3], "4:3");
    transfer.Transfer(m_Ratios[k5by4], "5:4");
    transfer.Transfer(m_Ratios[k16by10], "16:10");
    transfer.Transfer(m_Ratios[k16by9], "16:9");
    transfer.Transfer(m_Ratios[kOthers], "Others");
    // Pads after the fifth entry, so the field that follows this block in PlayerSettings, a
    // string, starts on an aligned position.
    transfer.Align();
}

// Both arrays receive the object's own memory label. The other members get their starting values
// in the body.
PlayerSettings::PlayerSettings(MemoryLabel label, CreationRegistration mode)
    : GlobalGameManager(label, mode), m_StackTraceTypes(label), preloadedAssets(label)
{
    cursorHotspot = Vector2f(0.0f, 0.0f);
    // Called from a constructor, this runs PlayerSettings::Reset even if a derived class overrides
    // it, because the derived part does not exist yet.
    Reset();
}

// Supplies the defaults a new object starts with and the values that remain for fields a read does
// not fill. A new scalar field needs a line here as well as one in Transfer, since the constructor
// sets none of the scalars itself.
void PlayerSettings::Reset()
{
    Super::Reset();
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    // An empty reference means no custom cursor: InstallDefaultCursor stops at instance ID 0.
    defaultCursor = PPtr<Texture2D>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    // Must lie within 0 to 3, the range CheckConsistency enforces.
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    // The same value GetDesiredColorSpace falls back to when linear colour is not allowed.
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    // GetAutoRotationAllowed reports these four flags under the indices 0 to 3, in this order.
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    // With this and the recording flag both false, GetAudioCategory answers 1 and allows mixing.
    overrideIPodMusic = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    // Must not be 0, because Transfer turns 0 into 1.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    metroEnableIndependentInputSource = false;
    xboxOneDisableKinectGpuReservation = false;
    singlePassStereoRendering = false;
    protectGraphicsMemory = false;
    cloudEnabled = false;
    // One entry for each log type. CheckConsistency insists on the same count, and AfterLoad reads
    // the entries by log type index.
    m_StackTraceTypes.resize_initialized(6, 1);
}

// One body serves each kind of transfer, chosen by the template argument. For a transfer that goes
// by position, the order of the calls and the Align calls are the format itself; for one that goes
// by name, the strings are. Adding, moving or renaming a field therefore affects data already
// stored.
template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);

    // Decided at compile time. A remap is interested in object references alone, so it visits
    // those and returns before the plain fields. A new PPtr member has to be added both here and
    // in the full list below, or its reference would keep the old ID after a remap.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the references, with the fullscreen-mode rule between the second and the third.
        transfer.Transfer(defaultCursor, "defaultCursor");
        transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
        // Sits at the same point as in the full pass, so a remap also leaves a non-zero mode
        // behind, although this field is not a reference.
        if (macFullscreenMode == 0)
            macFullscreenMode = 1;
        transfer.Transfer(ps3SplashScreen, "ps3SplashScreen");
        // Elements are taken by reference so that a changed ID lands in the array itself and not
        // in a copy.
        for (PPtr<Object>& asset : preloadedAssets)
            transfer.Transfer(asset, "data");
        return;
    }

    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // A lone flag would leave the next integer on an unaligned position. The other Align calls
    // after flags do the same job, and removing one shifts everything behind it for a reader that
    // goes by position.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    TransferTexture(transfer, defaultCursor, "defaultCursor");
    // The wrapper gives the two coordinates their stored names. On a read the values reach
    // cursorHotspot through its reference, so nothing has to be copied back.
    Vector2fField hotspot{cursorHotspot};
    transfer.Transfer(hotspot, "cursorHotspot", kMetaFlagCompoundValue);
    TransferTexture(transfer, m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    // This run of flags is stored back to back and padded once at its end. A flag inserted in the
    // middle moves the ones after it.
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // This stored name and the next contain spaces and differ from the member names. They are keys
    // in existing data, so they have to stay exactly as written.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    // Transferred before the test below, so a reading pass tests the value just read: a stored 0
    // becomes 1, while a stored 2 stays 2.
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // A stored 0 is no longer a valid mode; every pass leaves 1 instead.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    // From here three flags are each padded separately, unlike the packed groups above. Joining
    // them into one group would change the layout.
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    // The third reference, in the same relative order as in the remap branch.
    TransferTexture(transfer, ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    // Goes out as a whole array here, whereas the remap branch visits its elements one by one.
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(singlePassStereoRendering, "singlePassStereoRendering");
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

// Transfer is a template whose body lives in this source file, so its instantiations have to be
// produced where that body is visible.
TORVO_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Clamps to 0 through 3: a stored -1 becomes 0 and a stored 7 becomes 3.
    m_RenderingPath = m_RenderingPath < 0 ? 0 : (m_RenderingPath > 3 ? 3 : m_RenderingPath);
    // Clamps to 0 or 1, so GetDesiredColorSpace can hand the value on without checking it again.
    m_ActiveColorSpace = m_ActiveColorSpace < 0 ? 0 : (m_ActiveColorSpace > 1 ? 1 : m_ActiveColorSpace);
    // Data may hold an array of another length, even an empty one. It is brought to six so that
    // AfterLoad has a policy for each log type, with 1 for added entries.
    if (m_StackTraceTypes.size() != 6)
        m_StackTraceTypes.resize_initialized(6, 1);
}

void PlayerSettings::InstallDefaultCursor() const
{
    // The ID is tested first, so an empty reference does not go through Dereference, which may
    // have to load an object.
    Object* texture = defaultCursor.GetInstanceID() != 0 ? defaultCursor.Dereference() : nullptr;
    // Both the texture and the hook must be present. With no texture the hook is not called at
    // all, so this method does not take away a cursor set earlier.
    if (texture != nullptr && g_Hooks.setDefaultCursor != nullptr)
        g_Hooks.setDefaultCursor(texture, cursorHotspot);
}

void PlayerSettings::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // The pointer test comes before the call, so a missing hook counts as having no graphics
    // device. In that case the cursor is skipped here, while PostInitializeClass calls
    // InstallDefaultCursor without asking about a device.
    if ((awakeMode == 1 || awakeMode == 2) && g_Hooks.hasGraphicsDevice != nullptr &&
        g_Hooks.hasGraphicsDevice())
        InstallDefaultCursor();
    // The settings' policy replaces what the command line set for all six log types.
    for (int32_t i = 0; i < kLogTypeCount && static_cast<size_t>(i) < m_StackTraceTypes.size(); ++i)
        SetStackTraceLogType(static_cast<LogType>(i), static_cast<StackTraceLogType>(m_StackTraceTypes[i]));
}

// The index follows the order portrait, portrait upside down, landscape right, landscape left. Any
// other value, such as -1 or 4, logs an error and counts as not allowed.
bool PlayerSettings::GetAutoRotationAllowed(int32_t index) const
{
    switch (index)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        TORVO_ERROR("orientation out of range");
        return false;
    }
}

// The stored choice counts only if the hook is installed and agrees. With a stored 1 and no hook
// the answer is 0.
int32_t PlayerSettings::GetDesiredColorSpace() const
{
    if (g_Hooks.allowsLinearColorSpace != nullptr && g_Hooks.allowsLinearColorSpace())
        return m_ActiveColorSpace;
    return 0;
}

int32_t PlayerSettings::GetAudioCategory(bool& mixWithOthers) const
{
    // Set before the early return, so the caller's variable is filled on both paths.
    mixWithOthers = !overrideIPodMusic;
    // Recording takes precedence over the music flag: with both set the category is 4 and mixing
    // is off.
    if (prepareIOSForRecording)
        return 4;
    return overrideIPodMusic ? 2 : 1;
}

namespace
{
int32_t LoadedSettingsColorSpace()
{
    // The manager is looked up on each call, so this function can be registered before any
    // settings exist.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // -1 stands for no settings and cannot be confused with the clamped values 0 and 1.
    return settings != nullptr ? settings->GetDesiredColorSpace() : -1;
}
} // namespace

void PlayerSettings::InitializeClass()
{
    SetDesiredColorSpaceFunction(&LoadedSettingsColorSpace);
    // The old name comes first, then the current one, which must match the string used in
    // Transfer. These entries let data stored under the old names still fill the fields.
    RegisterRenamedField("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterRenamedField("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterRenamedField("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterRenamedField("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterRenamedField("PlayerSettings", "enableHWStatistics", "submitAnalytics");
}

void PlayerSettings::PostInitializeClass()
{
    // Covers settings that were present before this point. If there are none yet, nothing happens
    // and AfterLoad can install the cursor later.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->InstallDefaultCursor();
}

PlayerSettings* GetPlayerSettingsPtr()
{
    // Looked up by manager slot and checked for type, so the result can be null; callers have to
    // test it.
    return dynamic_instanceID_cast<PlayerSettings>(GetManagerFromContext(kPlayerSettings));
}

void RegisterPlayerSettingsClassCallbacks()
{
    RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClassInfoStatic,
                           &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass, nullptr);
}
