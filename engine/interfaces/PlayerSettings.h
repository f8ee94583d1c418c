#pragma once
// PlayerSettings: the project-wide settings of the player (names, bundle identity, orientation rules,
// rendering path and colour space, stack-trace policy, background behaviour, default cursor, and the
// stored settings of other platforms). Global manager slot 0.
#include <cstdint>
#include <string>

#include "engine/core/math/Vector2.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/PPtr.h"

class Texture2D;

// Four unsigned 32-bit words "data[0]".."data[3]".
struct PlayerSettingsGUID
{
    uint32_t data[4] = {};

    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// In memory indexed 0 Others, 1 4:3, 2 5:4, 3 16:10, 4 16:9; stored as the four ratios, then Others.
struct AspectRatios
{
    enum : int32_t
    {
        kOthers = 0,
        k4by3 = 1,
        k5by4 = 2,
        k16by10 = 3,
        k16by9 = 4,
        kCount = 5
    };
    bool m_Ratios[kCount] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// What the settings need of the graphics side, installed by it; without hooks there is no device,
// linear colour space is not allowed and no cursor is set.
struct PlayerSettingsHooks
{
    bool (*hasGraphicsDevice)() = nullptr;
    bool (*allowsLinearColorSpace)() = nullptr;
    void (*setDefaultCursor)(Object* texture, const Vector2f& hotspot) = nullptr;
};
void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks);

class PlayerSettings : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(PlayerSettings, GlobalGameManager, 129)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PlayerSettings(MemoryLabel label, CreationRegistration mode);
    ~PlayerSettings() override {}

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    bool GetAutoRotationAllowed(int32_t index) const;
    int32_t GetDesiredColorSpace() const;
    int32_t GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    // The audio category for the audio kit and its companion flag (not Override IPod Music).
    int32_t GetAudioCategory(bool& mixWithOthers) const;
    // Hands defaultCursor and cursorHotspot to the cursor; nothing when the texture is absent.
    void InstallDefaultCursor() const;

    static void InitializeClass();
    static void PostInitializeClass();

    PlayerSettingsGUID productGUID;
    bool AndroidProfiler;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    std::string companyName;
    std::string productName;
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_RenderingPath;
    int32_t m_MobileRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;
    bool prepareIOSForRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    bool gpuSkinning;
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t macFullscreenMode;
    int32_t d3d9FullscreenMode;
    int32_t d3d11FullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    bool uiUse16BitDepthBuffer;
    bool ignoreAlphaClear;
    int32_t xboxOneResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    PPtr<Texture2D> ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution;
    int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    int32_t wiiUControllerCount;
    AspectRatios m_SupportedAspectRatios;
    std::string bundleIdentifier;
    std::string bundleVersion;
    dynamic_array<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource;
    bool xboxOneDisableKinectGpuReservation;
    bool singlePassStereoRendering;
    bool protectGraphicsMemory;
    std::string cloudProjectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled;
};

// Manager slot 0; null before start-up has loaded the settings.
PlayerSettings* GetPlayerSettingsPtr();

void RegisterPlayerSettingsClassCallbacks();
