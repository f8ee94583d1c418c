/*
 * Pins down the stored form of the player settings and what the object does around loading:
 * repairing bad values, setting the stack trace policy, choosing a colour space and setting the
 * default cursor. The layout tests compare the type tree and the written bytes with hand-made
 * tables, while the others set fields directly and watch the results. Several tests change state
 * shared by the whole process, namely the hooks, the manager slot and the stack trace types, and
 * put it back at the end so that later tests are not affected. Adding a stored field means
 * updating the name table, the alignment set and the byte offsets together.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/tests/settings/SettingsTestSupport.h"
#include "engine/textures/Texture2D.h"
#include "engine/serialize/GenerateIDFunctor.h"
#include "engine/serialize/PPtrRemapper.h"

using namespace settings_test;
using objects_test::LogCapture;

namespace
{
// Sole owner of a settings object for the length of a scope. Copying the holder would lead to a
// double delete.
struct PlayerSettingsHolder
{
    PlayerSettings* settings = CreateObjectOfClass<PlayerSettings>();
    ~PlayerSettingsHolder() { Object::DeleteInstance(settings); }
};

// The 93 stored fields in order.
const char* const kFieldNames[93] = {"productGUID",
                                     "AndroidProfiler",
                                     "defaultScreenOrientation",
                                     "targetDevice",
                                     "useOnDemandResources",
                                     "accelerometerFrequency",
                                     "companyName",
                                     "productName",
                                     "defaultCursor",
                                     "cursorHotspot",
                                     "m_VirtualRealitySplashScreen",
                                     "defaultScreenWidth",
                                     "defaultScreenHeight",
                                     "defaultScreenWidthWeb",
                                     "defaultScreenHeightWeb",
                                     "m_RenderingPath",
                                     "m_MobileRenderingPath",
                                     "m_ActiveColorSpace",
                                     "m_MTRendering",
                                     "m_MobileMTRendering",
                                     "m_StackTraceTypes",
                                     "iosShowActivityIndicatorOnLoading",
                                     "androidShowActivityIndicatorOnLoading",
                                     "iosAppInBackgroundBehavior",
                                     "displayResolutionDialog",
                                     "iosAllowHTTPDownload",
                                     "allowedAutorotateToPortrait",
                                     "allowedAutorotateToPortraitUpsideDown",
                                     "allowedAutorotateToLandscapeRight",
                                     "allowedAutorotateToLandscapeLeft",
                                     "useOSAutorotation",
                                     "use32BitDisplayBuffer",
                                     "disableDepthAndStencilBuffers",
                                     "defaultIsFullScreen",
                                     "defaultIsNativeResolution",
                                     "runInBackground",
                                     "captureSingleScreen",
                                     "Override IPod Music",
                                     "Prepare IOS For Recording",
                                     "submitAnalytics",
                                     "usePlayerLog",
                                     "bakeCollisionMeshes",
                                     "forceSingleInstance",
                                     "resizableWindow",
                                     "gpuSkinning",
                                     "graphicsJobs",
                                     "xboxPIXTextureCapture",
                                     "xboxEnableAvatar",
                                     "xboxEnableKinect",
                                     "xboxEnableKinectAutoTracking",
                                     "xboxEnableFitness",
                                     "visibleInBackground",
                                     "allowFullscreenSwitch",
                                     "macFullscreenMode",
                                     "d3d9FullscreenMode",
                                     "d3d11FullscreenMode",
                                     "xboxSpeechDB",
                                     "xboxEnableHeadOrientation",
                                     "xboxEnableGuest",
                                     "xboxEnablePIXSampling",
                                     "n3dsDisableStereoscopicView",
                                     "n3dsEnableSharedListOpt",
                                     "n3dsEnableVSync",
                                     "uiUse16BitDepthBuffer",
                                     "ignoreAlphaClear",
                                     "xboxOneResolution",
                                     "xboxOneMonoLoggingLevel",
                                     "xboxOneLoggingLevel",
                                     "ps3SplashScreen",
                                     "videoMemoryForVertexBuffers",
                                     "psp2PowerMode",
                                     "psp2AcquireBGM",
                                     "wiiUTVResolution",
                                     "wiiUGamePadMSAA",
                                     "wiiUSupportsNunchuk",
                                     "wiiUSupportsClassicController",
                                     "wiiUSupportsBalanceBoard",
                                     "wiiUSupportsMotionPlus",
                                     "wiiUSupportsProController",
                                     "wiiUAllowScreenCapture",
                                     "wiiUControllerCount",
                                     "m_SupportedAspectRatios",
                                     "bundleIdentifier",
                                     "bundleVersion",
                                     "preloadedAssets",
                                     "metroEnableIndependentInputSource",
                                     "xboxOneDisableKinectGpuReservation",
                                     "singlePassStereoRendering",
                                     "protectGraphicsMemory",
                                     "cloudProjectId",
                                     "projectName",
                                     "organizationId",
                                     "cloudEnabled"};
// Field numbers (1-based) followed by an alignment point.
const std::set<int> kAlignedFields = {2, 5, 6, 20, 33, 53, 56, 58, 59, 60, 65, 72, 80, 87, 89};

TEST(PlayerSettingsTest, DefaultsAfterConstruction)
{
    PlayerSettingsHolder h;
    const PlayerSettings& s = *h.settings;
    EXPECT_EQ(s.bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(s.bundleVersion, "1.0");
    EXPECT_EQ(s.defaultScreenOrientation, 4);
    // Later tests write to index 5 straight after construction, which relies on these six entries
    // being there from the start.
    ASSERT_EQ(s.m_StackTraceTypes.size(), 6u);
    for (int32_t v : s.m_StackTraceTypes)
        EXPECT_EQ(v, 1);
    EXPECT_EQ(s.macFullscreenMode, 2);
    EXPECT_EQ(s.accelerometerFrequency, 60);
    EXPECT_EQ(s.iosShowActivityIndicatorOnLoading, -1);
    EXPECT_TRUE(s.submitAnalytics);
    EXPECT_TRUE(s.allowFullscreenSwitch);
    for (bool ratio : s.m_SupportedAspectRatios.m_Ratios)
        EXPECT_TRUE(ratio);
}

TEST(PlayerSettingsTest, TypeTreeHasTheFieldsInOrderWithTheirAlignmentPoints)
{
    PlayerSettingsHolder h;
    TypeTree tree;
    TypeTreeOf(*h.settings, tree);
    EXPECT_STREQ(tree.Root().Type(), "PlayerSettings");
    int index = 0;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next(), ++index)
    {
        // Stops before the name table is read out of bounds if the tree has a 94th field.
        ASSERT_LT(index, 93);
        EXPECT_STREQ(it.Name(), kFieldNames[index]);
        // Strings are left out because the alignment set does not list them, although the stream
        // does pad after their characters.
        const bool isString = std::string(it.Type()) == "string";
        if (!isString)
        {
            // The set counts from 1 and the loop from 0, hence the + 1: AndroidProfiler has index
            // 1 and is looked up as 2.
            EXPECT_EQ((it->m_MetaFlag & kMetaFlagAlignBytes) != 0, kAlignedFields.count(index + 1) == 1)
                << kFieldNames[index];
        }
        const std::string name = it.Name();
        if (name == "cursorHotspot")
        {
            EXPECT_STREQ(it.Type(), "Vector2f");
            EXPECT_EQ(it->m_MetaFlag & 0x200000u, 0x200000u);
        }
        if (name == "defaultCursor" || name == "ps3SplashScreen")
        {
            EXPECT_STREQ(it.Type(), "PPtr<Texture2D>");
        }
        if (name == "productGUID")
        {
            EXPECT_STREQ(it.Type(), "GUID");
            // The GUID is stored as four separate words, so three steps from the first child reach
            // the last one.
            EXPECT_STREQ(it.FirstChild().Next().Next().Next().Name(), "data[3]");
            EXPECT_STREQ(it.FirstChild().Type(), "unsigned int");
        }
        if (name == "m_SupportedAspectRatios")
        {
            std::vector<std::string> ratios;
            for (TypeTreeIterator r = it.FirstChild(); !r.IsNull(); r = r.Next())
                ratios.push_back(r.Name());
            EXPECT_EQ(ratios, (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
        }
    }
    // Catches a tree that is too short, which the checks inside the loop cannot notice.
    EXPECT_EQ(index, 93);
}

TEST(PlayerSettingsTest, StreamLayoutAndRoundTrip)
{
    PlayerSettingsHolder h;
    {
        // From bundleIdentifier at 280 the identifier takes 4 + 23 bytes padded to 28, the version
        // 8, the empty asset list 4, two aligned pairs of flags 8 and three empty strings 12,
        // which makes 340. cloudEnabled is the last byte, with no padding after it, so the size is
        // 341.
        const dynamic_array<uint8_t> bytes = WriteObject(*h.settings);
        // Offsets worked out from the field table and its alignment points.
        EXPECT_EQ(bytes.size(), 341u);
        EXPECT_EQ(ReadAt<int32_t>(bytes, 20), 4);   // defaultScreenOrientation after GUID, bool, align
        EXPECT_EQ(ReadAt<int32_t>(bytes, 32), 60);  // accelerometerFrequency
        EXPECT_EQ(ReadAt<int32_t>(bytes, 108), 6);  // m_StackTraceTypes count
        // The stack trace list ends at 108 + 4 + 24 = 136. Four ints lead to 152, eight flags to
        // 160 and twenty more to 180.
        EXPECT_EQ(ReadAt<int32_t>(bytes, 180), 2);  // macFullscreenMode
        EXPECT_EQ(ReadAt<int32_t>(bytes, 280), 23); // bundleIdentifier length
    }

    PlayerSettings& s = *h.settings;
    s.productGUID.data[0] = 0x11111111u;
    s.productGUID.data[3] = 0x44444444u;
    // The names move later fields: "Company" needs 4 + 7 bytes padded to 12 and "Game" needs 8,
    // where an empty string takes 4. That is 8 + 4 = 12 extra bytes, so the aspect ratios go from
    // 272 to 284.
    s.companyName = "Company";
    s.productName = "Game";
    s.cursorHotspot = Vector2f(3.5f, -2.0f);
    s.m_RenderingPath = 2;
    s.m_StackTraceTypes[5] = 2;
    // Two ratios are cleared and the ones beside them stay set, so an entry stored at the wrong
    // position is noticed.
    s.m_SupportedAspectRatios.m_Ratios[AspectRatios::kOthers] = false;
    s.m_SupportedAspectRatios.m_Ratios[AspectRatios::k16by10] = false;
    // The highest unsigned value shows that the field keeps all 32 bits on the way through.
    s.xboxSpeechDB = 0xffffffffu;
    s.cloudEnabled = true;
    s.organizationId = "org";
    s.macFullscreenMode = 0;
    const dynamic_array<uint8_t> bytes = WriteObject(s);
    // Aspect ratios in stored order (4:3, 5:4, 16:10, 16:9, Others) after the names' 8 and 4 bytes.
    EXPECT_EQ(bytes[272 + 12 + 2], 0);
    // Others is the fifth stored ratio, at 284 + 4 = 288.
    EXPECT_EQ(bytes[272 + 12 + 4], 0);
    EXPECT_EQ(bytes[272 + 12 + 3], 1);

    PlayerSettingsHolder copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.settings, bytes, 0));
    const PlayerSettings& c = *copy.settings;
    EXPECT_EQ(c.productGUID.data[0], 0x11111111u);
    EXPECT_EQ(c.productGUID.data[3], 0x44444444u);
    EXPECT_EQ(c.companyName, "Company");
    EXPECT_EQ(c.productName, "Game");
    EXPECT_EQ(c.cursorHotspot.x, 3.5f);
    EXPECT_EQ(c.cursorHotspot.y, -2.0f);
    EXPECT_EQ(c.m_RenderingPath, 2);
    EXPECT_EQ(c.m_StackTraceTypes[5], 2);
    EXPECT_FALSE(c.m_SupportedAspectRatios.m_Ratios[AspectRatios::kOthers]);
    EXPECT_FALSE(c.m_SupportedAspectRatios.m_Ratios[AspectRatios::k16by10]);
    EXPECT_TRUE(c.m_SupportedAspectRatios.m_Ratios[AspectRatios::k16by9]);
    EXPECT_TRUE(c.m_SupportedAspectRatios.m_Ratios[AspectRatios::k4by3]);
    EXPECT_EQ(c.xboxSpeechDB, 0xffffffffu);
    EXPECT_TRUE(c.cloudEnabled);
    EXPECT_EQ(c.organizationId, "org");
    EXPECT_EQ(c.macFullscreenMode, 1); // a stored 0 never survives a read
}

// The remapper visits the four kinds of references, in order.
class RecordingIDs : public GenerateIDFunctor
{
public:
    // Notes the ID and returns a different one, so a test can check both the order of the visits
    // and that the new ID is written back, as when 11 becomes 1011.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        m_Seen.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<int32_t> m_Seen;
};

// A mode of 0 is replaced by 1 whenever the fields are transferred, whatever the purpose of the
// pass. Even passes that look read-only, such as building a type tree or writing, therefore change
// the object, and the 0 has to be set again before each one.
TEST(PlayerSettingsTest, MacFullscreenModeRuleInEveryPass)
{
    PlayerSettingsHolder h;
    PlayerSettings& s = *h.settings;

    s.macFullscreenMode = 0;
    TypeTree tree;
    TypeTreeOf(s, tree);
    EXPECT_EQ(s.macFullscreenMode, 1);

    s.macFullscreenMode = 0;
    RecordingIDs ids;
    PPtrRemapper remapper(0, false, &ids);
    s.TransferRemapPPtrs(remapper);
    EXPECT_EQ(s.macFullscreenMode, 1);

    s.macFullscreenMode = 0;
    WriteObject(s);
    EXPECT_EQ(s.macFullscreenMode, 1);

    // A type-tree-matching read of a stored 0.
    PlayerSettingsHolder other;
    other.settings->macFullscreenMode = 3;
    // Setting the field to 0 and writing would not do here, as the write itself changes the value.
    // A 3 is written instead and overwritten in the bytes.
    dynamic_array<uint8_t> bytes = WriteObject(*other.settings);
    // Confirms that 180 is still the offset of this field before four bytes are patched there. It
    // holds only while the strings before it are empty.
    ASSERT_EQ(ReadAt<int32_t>(bytes, 180), 3);
    const int32_t zero = 0;
    std::memcpy(bytes.data() + 180, &zero, 4);
    // The tree was built from another object, which is fine because it describes the fields and
    // not their values.
    SafeRead(*other.settings, tree, bytes);
    EXPECT_EQ(other.settings->macFullscreenMode, 1);
}

TEST(PlayerSettingsTest, RemapVisitsReferencesInOrder)
{
    PlayerSettingsHolder h;
    PlayerSettings& s = *h.settings;
    s.defaultCursor = PPtr<Object>::FromInstanceID(11);
    s.m_VirtualRealitySplashScreen = PPtr<Object>::FromInstanceID(12);
    s.ps3SplashScreen = PPtr<Object>::FromInstanceID(13);
    // Two entries show that each element of the list is visited in turn, after the three single
    // references.
    s.preloadedAssets.push_back(PPtr<Object>::FromInstanceID(14));
    s.preloadedAssets.push_back(PPtr<Object>::FromInstanceID(15));
    RecordingIDs ids;
    PPtrRemapper remapper(0, true, &ids);
    s.TransferRemapPPtrs(remapper);
    EXPECT_EQ(ids.m_Seen, (std::vector<int32_t>{11, 12, 13, 14, 15}));
    EXPECT_EQ(s.defaultCursor.GetInstanceID(), 1011);
    EXPECT_EQ(s.preloadedAssets[1].GetInstanceID(), 1015);
}

// An older object: renamed fields and many fields missing from its type tree.
struct OldPlayerSettings
{
    int32_t defaultWebScreenWidth = 800;
    int32_t defaultWebScreenHeight = 500;
    // False differs from the default of submitAnalytics, the field it is read into, so a missed
    // rename would leave true behind.
    bool enableHWStatistics = false;
    std::string iPhoneBundleIdentifier = "com.old.game";
    std::string iPhoneBundleVersion = "0.9";
    int32_t m_RenderingPath = 7;
    // Only four entries, where the current settings keep six. The repair step has to add the last
    // two.
    std::vector<int32_t> m_StackTraceTypes = {2, 0, 2, 0};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
        transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // The single flag byte must be padded here so that the length of the next string starts at
        // a multiple of four.
        transfer.Align();
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
    }
};

TEST(PlayerSettingsTest, OldFieldNamesAreReadByTypeTreeMatching)
{
    OldPlayerSettings old;
    TypeTree tree;
    // The tree carries the name of the current class although it is built from the old struct, so
    // the read treats the bytes as older data of the same type.
    GenerateTypeTree(old, "PlayerSettings", tree);
    const dynamic_array<uint8_t> bytes = WriteStruct(old);

    PlayerSettingsHolder h;
    // Set before the read to show that a field absent from the stored tree keeps the value it had,
    // rather than being reset.
    h.settings->companyName = "kept";
    SafeRead(*h.settings, tree, bytes);
    const PlayerSettings& s = *h.settings;
    EXPECT_EQ(s.defaultScreenWidthWeb, 800);
    EXPECT_EQ(s.defaultScreenHeightWeb, 500);
    EXPECT_FALSE(s.submitAnalytics);
    EXPECT_EQ(s.bundleIdentifier, "com.old.game");
    EXPECT_EQ(s.bundleVersion, "0.9");
    EXPECT_EQ(s.companyName, "kept"); // missing from the stored tree
    // This field and the one below are absent from the old data too and still hold their
    // construction defaults.
    EXPECT_EQ(s.defaultScreenOrientation, 4);
    EXPECT_EQ(s.macFullscreenMode, 2);

    // The repair pass then fixes what the old data got wrong.
    h.settings->CheckConsistency();
    // The stored 7 is above the highest allowed rendering path and is lowered to 3.
    EXPECT_EQ(s.m_RenderingPath, 3);
    ASSERT_EQ(s.m_StackTraceTypes.size(), 6u);
    EXPECT_EQ(s.m_StackTraceTypes[0], 2);
    EXPECT_EQ(s.m_StackTraceTypes[3], 0);
    // Entries 4 and 5 were never stored and are filled with 1, while the stored zero at index 3 is
    // valid and stays.
    EXPECT_EQ(s.m_StackTraceTypes[4], 1);
    EXPECT_EQ(s.m_StackTraceTypes[5], 1);
}

TEST(PlayerSettingsTest, CheckConsistencyClamps)
{
    struct Case
    {
        int32_t renderingPath, colorSpace, expectedPath, expectedSpace;
        size_t stackTraces;
    };
    // The rendering path is held to 0 to 3 and the colour space to 0 or 1, so 7 and 5 become 3 and
    // 1, and -2 and -1 both become 0. The last number is the length of the list before the repair:
    // too long, empty, exact and too short.
    const Case cases[] = {{7, 5, 3, 1, 8}, {-2, -1, 0, 0, 0}, {2, 1, 2, 1, 6}, {3, 0, 3, 0, 1}};
    for (const Case& c : cases)
    {
        PlayerSettingsHolder h;
        PlayerSettings& s = *h.settings;
        s.m_RenderingPath = c.renderingPath;
        s.m_ActiveColorSpace = c.colorSpace;
        s.m_StackTraceTypes.clear();
        for (size_t i = 0; i < c.stackTraces; ++i)
            s.m_StackTraceTypes.push_back(2);
        s.CheckConsistency();
        EXPECT_EQ(s.m_RenderingPath, c.expectedPath);
        EXPECT_EQ(s.m_ActiveColorSpace, c.expectedSpace);
        ASSERT_EQ(s.m_StackTraceTypes.size(), 6u);
        // Entries that existed keep their 2 and added ones get 1. A list of eight is cut to six,
        // and a list of one becomes 2, 1, 1, 1, 1, 1.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(s.m_StackTraceTypes[i], i < c.stackTraces ? 2 : 1);
    }
}

TEST(PlayerSettingsTest, AfterLoadWritesTheStackTracePolicy)
{
    // The setting is kept per log type for the whole process, so each value is saved separately
    // and restored below.
    StackTraceLogType before[kLogTypeCount];
    for (int i = 0; i < kLogTypeCount; ++i)
        before[i] = GetStackTraceLogType(static_cast<LogType>(i));
    // Gives the types one common starting value, so the mixed policy checked later can only come
    // from AfterLoad.
    SetStackTraceLogTypeForAll(kStackTraceLogFull);

    PlayerSettingsHolder h;
    // One entry per log type, read up to kLogTypeCount, which therefore must not exceed six. The
    // second half repeats the first, so each policy value is tried on two types.
    const int32_t policy[6] = {0, 2, 1, 0, 2, 1};
    for (int i = 0; i < 6; ++i)
        h.settings->m_StackTraceTypes[i] = policy[i];
    h.settings->AfterLoad(0);
    for (int i = 0; i < kLogTypeCount; ++i)
        EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(i)), policy[i]) << i;

    // Reached even after a failed check above, because EXPECT does not leave the test.
    for (int i = 0; i < kLogTypeCount; ++i)
        SetStackTraceLogType(static_cast<LogType>(i), before[i]);
}

TEST(PlayerSettingsTest, QueriesAndHooks)
{
    PlayerSettingsHolder h;
    PlayerSettings& s = *h.settings;
    s.allowedAutorotateToPortrait = true;
    s.allowedAutorotateToPortraitUpsideDown = false;
    s.allowedAutorotateToLandscapeRight = true;
    s.allowedAutorotateToLandscapeLeft = false;
    {
        // Each capture has its own scope, so the messages of one query are not counted for the
        // next. The four valid orientations must log nothing.
        LogCapture log;
        EXPECT_TRUE(s.GetAutoRotationAllowed(0));
        EXPECT_FALSE(s.GetAutoRotationAllowed(1));
        EXPECT_TRUE(s.GetAutoRotationAllowed(2));
        EXPECT_FALSE(s.GetAutoRotationAllowed(3));
        EXPECT_TRUE(log.Entries().empty());
    }
    // The first value past the range and the first one below it. Both are refused with exactly one
    // error.
    for (int32_t bad : {4, -1})
    {
        LogCapture log;
        EXPECT_FALSE(s.GetAutoRotationAllowed(bad));
        ASSERT_EQ(log.CountExact("orientation out of range"), 1u);
        EXPECT_EQ(log.Entries()[0].mode & kLogModeError, static_cast<uint32_t>(kLogModeError));
    }

    // Recording decides the category first, giving 4. Without it the category is 2 when music is
    // overridden and 1 when not. Mixing is allowed exactly when music is not overridden.
    const struct
    {
        bool recording, overrideMusic;
        int32_t category;
        bool mix;
    } audio[] = {
        {false, false, 1, true}, {false, true, 2, false}, {true, false, 4, true}, {true, true, 4, false}};
    for (const auto& a : audio)
    {
        s.prepareIOSForRecording = a.recording;
        s.overrideIPodMusic = a.overrideMusic;
        // Starts as the opposite of the expected result, so the check fails if the call leaves its
        // output argument untouched.
        bool mix = !a.mix;
        EXPECT_EQ(s.GetAudioCategory(mix), a.category);
        EXPECT_EQ(mix, a.mix);
    }

    s.m_ActiveColorSpace = 1;
    // With no hook to allow linear, the stored 1 is not enough and the answer falls back to 0.
    SetPlayerSettingsHooks(PlayerSettingsHooks());
    EXPECT_EQ(s.GetDesiredColorSpace(), 0);
    PlayerSettingsHooks hooks;
    hooks.allowsLinearColorSpace = [] { return true; };
    SetPlayerSettingsHooks(hooks);
    EXPECT_EQ(s.GetDesiredColorSpace(), 1);
    // Hooks outlive the test, so the empty set is installed again.
    SetPlayerSettingsHooks(PlayerSettingsHooks());
}

// The engine's colour-space query answers through the settings in slot 0: unknown before they are
// loaded, gamma on a device that does not allow linear even when linear is stored.
TEST(PlayerSettingsTest, ActiveColorSpaceComesFromTheLoadedSettings)
{
    SetPlayerSettingsHooks(PlayerSettingsHooks());
    // The slot may already hold a manager from start-up, which has to be put back afterwards.
    Object* previous = GetManagerFromContext(kPlayerSettings);
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);

    PlayerSettingsHolder h;
    h.settings->m_ActiveColorSpace = 1;
    SetManagerPtrInContext(kPlayerSettings, h.settings);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    // The cached value is read after the query and must agree with it.
    EXPECT_EQ(GetCachedColorSpace(), 0);

    PlayerSettingsHooks hooks;
    hooks.allowsLinearColorSpace = [] { return true; };
    SetPlayerSettingsHooks(hooks);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    SetPlayerSettingsHooks(PlayerSettingsHooks());

    // Must happen before h goes out of scope, or the slot would be left pointing at a deleted
    // object.
    SetManagerPtrInContext(kPlayerSettings, previous);
}

struct CursorCall
{
    int32_t texture;
    float x, y;
};
// The cursor hook is a lambda without captures and cannot reach a local list, so it records here.
// The list lasts until the process ends, which is why the test clears it before use.
std::vector<CursorCall>& CursorCalls()
{
    static std::vector<CursorCall> calls;
    return calls;
}

TEST(PlayerSettingsTest, DefaultCursorOnlyWithDeviceAndTexture)
{
    PlayerSettingsHooks hooks;
    hooks.hasGraphicsDevice = [] { return true; };
    // Dereferences the texture without a check, so it relies on being called only when the
    // reference leads to a texture.
    hooks.setDefaultCursor = [](Object* texture, const Vector2f& hotspot) {
        CursorCalls().push_back({texture->GetInstanceID(), hotspot.x, hotspot.y});
    };
    SetPlayerSettingsHooks(hooks);

    PlayerSettingsHolder h;
    // Plays the part of the settings holder for a texture, but releases it through DestroyObject.
    struct TextureHolder
    {
        Texture2D* settings = CreateObjectOfClass<Texture2D>();
        ~TextureHolder() { DestroyObject(settings); }
    } texture;
    h.settings->cursorHotspot = Vector2f(4.0f, 8.0f);
    CursorCalls().clear();
    h.settings->AfterLoad(1); // empty reference: nothing recorded
    EXPECT_TRUE(CursorCalls().empty());

    h.settings->defaultCursor = PPtr<Texture2D>(texture.settings);
    for (int32_t mode : {0, 3, 1, 2})
        h.settings->AfterLoad(mode);
    // Four loads with different modes give only two calls: the load mode decides whether the
    // cursor is set.
    ASSERT_EQ(CursorCalls().size(), 2u);
    EXPECT_EQ(CursorCalls()[0].texture, texture.settings->GetInstanceID());
    EXPECT_EQ(CursorCalls()[0].x, 4.0f);
    EXPECT_EQ(CursorCalls()[0].y, 8.0f);

    // The texture reference is still in place, so the missing graphics device alone has to keep
    // the count at 2.
    hooks.hasGraphicsDevice = [] { return false; };
    SetPlayerSettingsHooks(hooks);
    h.settings->AfterLoad(1);
    EXPECT_EQ(CursorCalls().size(), 2u);
    SetPlayerSettingsHooks(PlayerSettingsHooks());
}
} // namespace
