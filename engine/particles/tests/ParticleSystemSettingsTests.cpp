#include "engine/particles/ParticleSystemSettings.h"
#include "engine/particles/modules/ParticleSystemModule.h"

#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace particle_tests;

// The settings inside a record of the current version.
struct SettingsRecord
{
    // Both record types report the same type string, so stored data and reader describe one type
    // and differ only in version and fields.
    ParticleSystemSettings settings;
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(kParticleSystemVersion);
        settings.Transfer(transfer);
    }
};

// Settings as an older version stored them: version 1 has a float start delay and no scaling mode.
struct StoredSettings
{
    // Selects the layout Transfer writes, so it must be set before the read. The tests use 1, 3
    // and 4.
    int32_t version = 4;
    float lengthInSec = 5.0f;
    float startDelayValue = 0.0f;
    MinMaxCurve startDelay;
    float speed = 1.0f;
    bool looping = true, prewarm = false, playOnAwake = true, moveWithTransform = true, autoRandomSeed = true;
    int32_t scalingMode = 1;
    int32_t randomSeed = 0;
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lengthInSec, "lengthInSec");
        // Both branches use the name "startDelay" with different types, so reading version 1 has
        // to turn a plain float into a curve.
        if (version <= 1)
            transfer.Transfer(startDelayValue, "startDelay");
        else
            transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        transfer.Transfer(autoRandomSeed, "autoRandomSeed");
        // Five one-byte flags come just before this; without the padding the next 32-bit field
        // would start off a four-byte boundary.
        transfer.Align();
        if (version > 1)
            transfer.Transfer(scalingMode, "scalingMode");
        transfer.Transfer(randomSeed, "randomSeed");
    }
};

// Takes a non-const reference because Transfer is a non-const member, even when it is used for
// writing.
ParticleSystemSettings ReadSettings(StoredSettings& stored)
{
    SettingsRecord record;
    // A value the version-1 data does not hold, to see it replaced.
    record.settings.scalingMode = kParticleScalingHierarchy;
    SafeRead(stored, record);
    return record.settings;
}

TEST(ParticleSystemSettingsTests, DefaultsAndClamps)
{
    ParticleSystemSettings settings;
    EXPECT_EQ(settings.lengthInSec, 5.0f);
    EXPECT_EQ(settings.startDelay.scalar, 0.0f);
    EXPECT_TRUE(settings.startDelay.fastValid);
    EXPECT_EQ(settings.scalingMode, kParticleScalingLocal);
    EXPECT_TRUE(settings.looping && settings.playOnAwake && settings.moveWithTransform &&
                settings.autoRandomSeed);

    struct Case
    {
        const char* name;
        float length, speed, delay;
        bool looping, prewarm;
        float wantLength, wantSpeed, wantDelay;
    };
    // Each row is stored at version 4 and compared after the read. Length is held to 0.1 through
    // 100000, while speed and delay have a floor of 0. NaN ends at the lower bound, so a length of
    // NaN reads as 0.1. A delay of 4 becomes 0 only when looping and prewarm are both set.
    const Case cases[] = {
        {"zero length", 0.0f, 1.0f, 0.5f, false, false, 0.1f, 1.0f, 0.5f},
        {"huge length", 1e9f, 1.0f, 0.0f, false, false, 100000.0f, 1.0f, 0.0f},
        {"not a number", NAN, NAN, NAN, false, false, 0.1f, 0.0f, 0.0f},
        {"negative speed and delay", 2.0f, -3.0f, -1.0f, false, false, 2.0f, 0.0f, 0.0f},
        {"prewarmed loop has no delay", 2.0f, 1.0f, 4.0f, true, true, 2.0f, 1.0f, 0.0f},
        {"prewarm without loop keeps it", 2.0f, 1.0f, 4.0f, false, true, 2.0f, 1.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        StoredSettings stored;
        stored.lengthInSec = c.length;
        stored.speed = c.speed;
        stored.startDelay.scalar = c.delay;
        stored.looping = c.looping;
        stored.prewarm = c.prewarm;
        const ParticleSystemSettings read = ReadSettings(stored);
        EXPECT_EQ(read.lengthInSec, c.wantLength) << c.name;
        EXPECT_EQ(read.speed, c.wantSpeed) << c.name;
        EXPECT_EQ(read.startDelay.scalar, c.wantDelay) << c.name;
    }
}

TEST(ParticleSystemSettingsTests, OlderVersionsConvert)
{
    struct Case
    {
        const char* name;
        int32_t version;
        int32_t storedSeed;
        bool storedAuto;
        int32_t wantScaling;
        bool wantAuto;
        uint32_t wantSeed;
    };
    // Before version 4 the seed decides autoRandomSeed: 0 turns it on, and 1234 turns it off. Both
    // version 3 rows store the opposite flag, so a reader that merely kept it would fail. Version
    // 4 keeps the flag whatever the seed: 77 with true stays true.
    const Case cases[] = {
        {"v1", 1, 0, false, kParticleScalingShapeOnly, true, 0},
        {"v3 seed 0", 3, 0, false, kParticleScalingLocal, true, 0},
        {"v3 seed 1234", 3, 1234, true, kParticleScalingLocal, false, 1234},
        {"v4 keeps the flag", 4, 0, false, kParticleScalingLocal, false, 0},
        {"v4 seed", 4, 77, true, kParticleScalingLocal, true, 77},
    };
    for (const Case& c : cases)
    {
        StoredSettings stored;
        stored.version = c.version;
        stored.randomSeed = c.storedSeed;
        stored.autoRandomSeed = c.storedAuto;
        // Both forms of the delay are set because the version decides which one is written; every
        // row must then read back a scalar curve of 0.75.
        stored.startDelayValue = 0.75f;
        stored.startDelay.scalar = 0.75f;
        const ParticleSystemSettings read = ReadSettings(stored);
        EXPECT_EQ(read.scalingMode, c.wantScaling) << c.name;
        EXPECT_EQ(read.autoRandomSeed, c.wantAuto) << c.name;
        EXPECT_EQ(read.randomSeed, c.wantSeed) << c.name;
        EXPECT_EQ(read.startDelay.scalar, 0.75f) << c.name;
        EXPECT_EQ(read.startDelay.minMaxState, kMinMaxScalar) << c.name;
    }
}

TEST(ParticleSystemSettingsTests, StreamedSettingsRoundTripByteForByte)
{
    SettingsRecord record;
    record.settings.lengthInSec = 2.0f;
    record.settings.speed = 0.5f;
    record.settings.looping = false;
    record.settings.autoRandomSeed = false;
    // The top bit is set, so the seed has to survive as a full unsigned 32-bit value.
    record.settings.randomSeed = 0xDEADBEEFu;
    record.settings.scalingMode = kParticleScalingShapeOnly;
    const dynamic_array<uint8_t> bytes = WriteStream(record);
    SettingsRecord read;
    ReadStream(read, bytes);
    EXPECT_EQ(read.settings.randomSeed, 0xDEADBEEFu);
    EXPECT_FALSE(read.settings.autoRandomSeed);
    EXPECT_EQ(read.settings.scalingMode, kParticleScalingShapeOnly);
    const dynamic_array<uint8_t> again = WriteStream(read);
    // Must stop the test on a mismatch: the std::equal below takes its length from the first range
    // alone and would run past a shorter second one.
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.begin()));
}

struct TestModule : ParticleSystemModule
{
    TestModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "TestModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer) { TransferModuleBase(transfer); }
};

TEST(ParticleSystemSettingsTests, TheModuleBaseStoresEnabledPaddedToFourBytes)
{
    TestModule module;
    module.enabled = true;
    const dynamic_array<uint8_t> bytes = WriteStream(module);
    // The flag takes one byte and three zero bytes pad it, so fields a module transfers after its
    // base start on a four-byte boundary.
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
}
} // namespace
