// The stored form of the audio source: its type tree, the streamed bytes field by field (also byte-swapped),
// the safe reader over data of every stored version with the upgrades of the older ones, and the
// references the remapper visits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/GenerateIDFunctor.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

// Builds stored records by hand and checks the audio classes against them, mostly in three steps:
// make a record or an object, run it through one serializer, compare the result field by field.
// The Stored structs each have a Transfer that lists their fields, and SafeRead uses it for both
// the type tree and the bytes, so a record can claim an older version or leave fields out.
// LayoutBytes spells out the same layout without the engine's writer and so serves as an
// independent reference. The tests share no state; each creates its own objects and releases them
// at the end.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    // The tests create sources, filters and clips by class, and one builds a game object from
    // class names, so the audio classes are registered through this hook rather than in each test.
    startup.registerClasses = &audio_test::RegisterAudioClassesOnGameObjects;
    return startup;
}

namespace
{
// Named arrays, because a string literal cannot be a template argument. StoredRef takes one of
// them as its parameter, so each kind of reference becomes a type of its own with its own type
// string.
constexpr char kGameObjectRef[] = "PPtr<GameObject>";
constexpr char kMixerGroupRef[] = "PPtr<AudioMixerGroup>";
constexpr char kClipRef[] = "PPtr<AudioClip>";

// A stored reference: without file references the file ID is the instance ID.
template <const char* kType> struct StoredRef
{
    // Four bytes of file ID and eight of path ID make the 12 bytes that the type tree test expects
    // of a reference. The instance ID travels in the file ID, so 1234 here must come back from
    // GetInstanceID, and the path ID stays 0.
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return kType; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(fileID, "m_FileID", kMetaFlagHidden);
        transfer.Transfer(pathID, "m_PathID", kMetaFlagHidden);
    }
};

// The component and behaviour fields every stored source begins with, then the source's version.
struct StoredBehaviour
{
    StoredRef<kGameObjectRef> gameObject;
    uint8_t enabled = 1;
    static const char* GetTypeString() { return "AudioSource"; }
    static constexpr bool MightContainPPtr() { return false; }
    // The reference takes 12 bytes and the enabled byte makes 13, so Align pads to 16 and the
    // derived record's own fields start there. The version is a parameter because the same field
    // list is replayed under different version numbers; each derived Transfer has to call this
    // before its own fields.
    template <class T> void TransferBase(T& transfer, int16_t version)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.SetVersion(version);
    }
};

// Keys are added in the order given, which the tests keep ascending in time. The wrap modes and
// the rotation order stay as a new AnimationCurve has them.
AnimationCurve Curve(std::vector<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// The source as data of versions 2 to 4 stores it (one field list).
struct StoredSource : StoredBehaviour
{
    // Goes only into SetVersion. The field list does not depend on it, so changing this number
    // alone makes the reader treat the same fields as older data.
    int16_t version = 4;
    StoredRef<kMixerGroupRef> mixerGroup{77, 0};
    StoredRef<kClipRef> clip{1234, 0};
    bool playOnAwake = false;
    float volume = 0.25f, pitch = -1.5f;
    bool loop = true, mute = true, spatialize = true;
    int32_t priority = 7;
    float doppler = 2.5f, minDistance = 2.0f, maxDistance = 40.0f, pan = -0.5f;
    int32_t rolloff = 1;
    bool bypassEffects = true, bypassListenerEffects = false, bypassReverbZones = true;
    // The second key has different slopes on its two sides (2 in, 3 out), so a reader that mixed
    // them up would not pass ExpectKey.
    AnimationCurve rolloffCurve =
        Curve({Keyframe(0.0f, 1.0f, 0.0f, 0.0f), Keyframe(0.25f, 0.5f, 2.0f, 3.0f)});
    AnimationCurve panCurve = Curve({Keyframe(0.0f, 0.75f, 0.0f, 0.0f)});
    AnimationCurve spreadCurve = Curve({Keyframe(0.0f, 0.5f, 0.0f, 0.0f)});
    AnimationCurve reverbCurve = Curve({Keyframe(0.0f, 1.1f, 0.0f, 0.0f)});

    template <class T> void Transfer(T& transfer)
    {
        TransferBase(transfer, version);
        transfer.Transfer(mixerGroup, "OutputAudioMixerGroup");
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        // Alignment follows each run of one-byte values. With the default curves the offsets run:
        // base to 16, the two references to 40, this flag to 41 and padded to 44, volume and pitch
        // to 52, three flags padded to 56, six 4-byte values to 80, three flags padded to 84, then
        // the curves (48 + 32 + 32 + 32), 228 bytes in all.
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(loop, "Loop");
        transfer.Transfer(mute, "Mute");
        transfer.Transfer(spatialize, "Spatialize");
        transfer.Align();
        transfer.Transfer(priority, "Priority");
        transfer.Transfer(doppler, "DopplerLevel");
        transfer.Transfer(minDistance, "MinDistance");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(pan, "Pan2D");
        transfer.Transfer(rolloff, "rolloffMode");
        transfer.Transfer(bypassEffects, "BypassEffects");
        transfer.Transfer(bypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(bypassReverbZones, "BypassReverbZones");
        transfer.Align();
        transfer.Transfer(rolloffCurve, "rolloffCustomCurve");
        transfer.Transfer(panCurve, "panLevelCustomCurve");
        transfer.Transfer(spreadCurve, "spreadCustomCurve");
        transfer.Transfer(reverbCurve, "reverbZoneMixCustomCurve");
    }
};

// The source as version-1 data stores it: a volume range and rolloff factor instead of the curves.
struct StoredLegacySource : StoredBehaviour
{
    StoredRef<kClipRef> clip{1234, 0};
    bool playOnAwake = false;
    float volume = 1.0f, pitch = 0.5f;
    // When false, the three range fields vanish from the type tree and from the bytes alike,
    // because both come from the same Transfer. The reader then meets a record that never had them
    // and must use its own values.
    bool withRange = true;
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
    bool loop = true;

    template <class T> void Transfer(T& transfer)
    {
        TransferBase(transfer, 1);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        if (withRange)
        {
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        }
        transfer.Transfer(loop, "Loop");
        transfer.Align();
    }
};

// Reads `stored` into `source` through the safe reader over the stored record's own type tree.
template <class Stored, class Target> void SafeRead(Stored& stored, Target& source)
{
    TypeTree tree;
    GenerateTypeTree(stored, Target::GetClassStringStatic(), tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The lambda captures nothing; the record reaches it through the void pointer given as the
    // last argument and is cast back to its own type.
    ASSERT_TRUE(WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<Stored*>(o)->Transfer(w); }, &stored));
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    source.TransferSafeRead(reader);
    reader.EndReading();
}

// The index is asserted first, so a curve with too few keys ends the check here instead of reading
// past its end. The values are compared with EXPECT_FLOAT_EQ, which allows a few units in the last
// place, because rescaled and computed keys carry rounding.
void ExpectKey(const AnimationCurve& curve, int index, const Keyframe& expected)
{
    ASSERT_LT(index, curve.GetKeyCount());
    const Keyframe& key = curve.GetKey(index);
    EXPECT_FLOAT_EQ(key.time, expected.time) << "key " << index;
    EXPECT_FLOAT_EQ(key.value, expected.value) << "key " << index;
    EXPECT_FLOAT_EQ(key.inSlope, expected.inSlope) << "key " << index;
    EXPECT_FLOAT_EQ(key.outSlope, expected.outSlope) << "key " << index;
}

void ExpectSameCurve(const AnimationCurve& a, const AnimationCurve& b, const char* name)
{
    SCOPED_TRACE(name);
    // Equal counts are a precondition of the loop, which uses one index for both curves.
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int i = 0; i < a.GetKeyCount(); ++i)
        ExpectKey(a, i, b.GetKey(i));
    EXPECT_EQ(a.GetPreInfinityInternal(), b.GetPreInfinityInternal());
    EXPECT_EQ(a.GetPostInfinityInternal(), b.GetPostInfinityInternal());
    EXPECT_EQ(a.GetRotationOrder(), b.GetRotationOrder());
}

// The stored fields of versions 2 to 4 (the curves as stored, before any rescaling).
void ExpectStoredFields(const AudioSource& s, const StoredSource& stored)
{
    EXPECT_EQ(s.OutputAudioMixerGroup.GetInstanceID(), stored.mixerGroup.fileID);
    EXPECT_EQ(s.m_audioClip.GetInstanceID(), stored.clip.fileID);
    EXPECT_EQ(s.m_PlayOnAwake, stored.playOnAwake);
    EXPECT_EQ(s.m_Volume, stored.volume);
    EXPECT_EQ(s.m_Pitch, stored.pitch);
    EXPECT_EQ(s.Loop, stored.loop);
    EXPECT_EQ(s.Mute, stored.mute);
    EXPECT_EQ(s.Spatialize, stored.spatialize);
    EXPECT_EQ(s.Priority, stored.priority);
    EXPECT_EQ(s.DopplerLevel, stored.doppler);
    EXPECT_EQ(s.MinDistance, stored.minDistance);
    EXPECT_EQ(s.MaxDistance, stored.maxDistance);
    EXPECT_EQ(s.Pan2D, stored.pan);
    EXPECT_EQ(s.rolloffMode, stored.rolloff);
    EXPECT_EQ(s.BypassEffects, stored.bypassEffects);
    EXPECT_EQ(s.BypassListenerEffects, stored.bypassListenerEffects);
    EXPECT_EQ(s.BypassReverbZones, stored.bypassReverbZones);
    ExpectSameCurve(s.panLevelCustomCurve, stored.panCurve, "pan level");
    ExpectSameCurve(s.reverbZoneMixCustomCurve, stored.reverbCurve, "reverb zone mix");
}

// The streamed layout written out by hand, little-endian or with every 4- and 8-byte value reversed.
class LayoutBytes
{
public:
    explicit LayoutBytes(bool swapped) : m_Swapped(swapped) {}
    // The width written is the width of T, so callers name the stored type wherever the argument
    // has another one, as with bools put as uint8_t. On a little-endian machine the int32 7
    // becomes 07 00 00 00, or 00 00 00 07 when swapped; a single byte is the same either way.
    template <class T> LayoutBytes& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[m_Swapped ? sizeof(T) - 1 - i : i]);
        return *this;
    }
    LayoutBytes& Ref(int32_t fileID) { return Put(fileID).Put<int64_t>(0); }
    // Pads by the size of the whole buffer, which is right only while the record starts at offset
    // 0. Anything put in front of a record, such as the two header bytes of the fuzz inputs,
    // therefore has to be added after the record is finished.
    LayoutBytes& Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // Key count, 16 bytes for each key, then three 4-byte values: 48 bytes for two keys, 32 for
    // one and 16 for an empty curve.
    LayoutBytes& Curve(const AnimationCurve& curve)
    {
        Put<int32_t>(curve.GetKeyCount());
        for (const Keyframe& key : curve.GetKeys())
            Put(key.time).Put(key.value).Put(key.inSlope).Put(key.outSlope);
        return Put<int32_t>(curve.GetPreInfinityInternal())
            .Put<int32_t>(curve.GetPostInfinityInternal())
            .Put<int32_t>(curve.GetRotationOrder());
    }
    std::vector<uint8_t> bytes;

private:
    bool m_Swapped;
};

// The order has to match StoredSource::Transfer line by line. The game object is written as a null
// reference whatever the record holds, matching a source created without one. The version appears
// nowhere in these bytes; it lives only in the type tree, so one layout can be read as version 2
// or version 4.
std::vector<uint8_t> StreamedLayoutOf(const StoredSource& s, bool swapped)
{
    LayoutBytes out(swapped);
    out.Ref(0).Put<uint8_t>(s.enabled).Pad();
    out.Ref(s.mixerGroup.fileID).Ref(s.clip.fileID).Put<uint8_t>(s.playOnAwake).Pad();
    out.Put(s.volume).Put(s.pitch);
    out.Put<uint8_t>(s.loop).Put<uint8_t>(s.mute).Put<uint8_t>(s.spatialize).Pad();
    out.Put(s.priority).Put(s.doppler).Put(s.minDistance).Put(s.maxDistance).Put(s.pan).Put(s.rolloff);
    out.Put<uint8_t>(s.bypassEffects)
        .Put<uint8_t>(s.bypassListenerEffects)
        .Put<uint8_t>(s.bypassReverbZones)
        .Pad();
    out.Curve(s.rolloffCurve).Curve(s.panCurve).Curve(s.spreadCurve).Curve(s.reverbCurve);
    return out.bytes;
}

// A source holding the stored record's values, set field by field.
AudioSource* SourceWith(const StoredSource& s)
{
    AudioSource* source = CreateObjectOfClass<AudioSource>();
    source->OutputAudioMixerGroup.SetInstanceID(s.mixerGroup.fileID);
    source->m_audioClip.SetInstanceID(s.clip.fileID);
    source->m_PlayOnAwake = s.playOnAwake;
    source->m_Volume = s.volume;
    source->m_Pitch = s.pitch;
    source->Loop = s.loop;
    source->Mute = s.mute;
    source->Spatialize = s.spatialize;
    source->Priority = s.priority;
    source->DopplerLevel = s.doppler;
    source->MinDistance = s.minDistance;
    source->MaxDistance = s.maxDistance;
    source->Pan2D = s.pan;
    source->rolloffMode = s.rolloff;
    source->BypassEffects = s.bypassEffects;
    source->BypassListenerEffects = s.bypassListenerEffects;
    source->BypassReverbZones = s.bypassReverbZones;
    source->rolloffCustomCurve = s.rolloffCurve;
    source->panLevelCustomCurve = s.panCurve;
    source->spreadCustomCurve = s.spreadCurve;
    source->reverbZoneMixCustomCurve = s.reverbCurve;
    return source;
}

TEST(AudioSourceSerialization, TheTypeTreeNamesTheFieldsInOrderWithTheirTypesAndAlignment)
{
    AudioSource* source = CreateObjectOfClass<AudioSource>();
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        source->TransferTypeTree(writer);
    }
    EXPECT_STREQ(tree.Root().Type(), "AudioSource");
    EXPECT_EQ(tree.Root()->m_Version, 4);
    struct Field
    {
        const char* name;
        const char* type;
        // A curve has -1 here because its length depends on its number of keys; the other fields
        // listed have a fixed size.
        int32_t size;
        uint32_t flags;
    };
    // The align flag sits on the last field before each padding, not on the field after it:
    // m_Enabled, m_PlayOnAwake, Spatialize and BypassReverbZones. A new bool added after one of
    // these would have to take the flag over.
    const Field kFields[] = {
        {"m_GameObject", "PPtr<GameObject>", 12, 0},
        {"m_Enabled", "UInt8", 1, kMetaFlagAlignBytes},
        {"OutputAudioMixerGroup", "PPtr<AudioMixerGroup>", 12, 0},
        {"m_audioClip", "PPtr<AudioClip>", 12, 0},
        {"m_PlayOnAwake", "bool", 1, 0x800 | kMetaFlagAlignBytes},
        {"m_Volume", "float", 4, 0},
        {"m_Pitch", "float", 4, 0},
        {"Loop", "bool", 1, 0},
        {"Mute", "bool", 1, 0},
        {"Spatialize", "bool", 1, kMetaFlagAlignBytes},
        {"Priority", "int", 4, 0},
        {"DopplerLevel", "float", 4, 0},
        {"MinDistance", "float", 4, 0},
        {"MaxDistance", "float", 4, 0},
        {"Pan2D", "float", 4, 0},
        {"rolloffMode", "int", 4, 0},
        {"BypassEffects", "bool", 1, 0},
        {"BypassListenerEffects", "bool", 1, 0},
        {"BypassReverbZones", "bool", 1, kMetaFlagAlignBytes},
        {"rolloffCustomCurve", "AnimationCurve", -1, 0},
        {"panLevelCustomCurve", "AnimationCurve", -1, 0},
        {"spreadCustomCurve", "AnimationCurve", -1, 0},
        {"reverbZoneMixCustomCurve", "AnimationCurve", -1, 0},
    };
    TypeTreeIterator node = tree.Root().FirstChild();
    // Walks the table and the root's children in step. The null check comes before the node is
    // used, and the check after the loop catches a field that the table does not list.
    for (const Field& field : kFields)
    {
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(node.Name(), field.name);
        EXPECT_STREQ(node.Type(), field.type) << field.name;
        EXPECT_EQ(node->m_ByteSize, field.size) << field.name;
        // The flags the table names; the reference and curve nodes carry others of their children.
        const uint32_t named = 0x800 | kMetaFlagAlignBytes;
        EXPECT_EQ(node->m_MetaFlag & named, field.flags) << field.name;
        node = node.Next();
    }
    EXPECT_TRUE(node.IsNull());

    // A reference is its file ID and path ID; a curve its keys, wrap modes and rotation order.
    const std::string dump = DumpTypeTree(tree.Root());
    for (const char* part : {"m_FileID", "m_PathID", "SInt64", "m_Curve", "Keyframe", "inSlope", "outSlope",
                             "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
        EXPECT_NE(dump.find(part), std::string::npos) << part;
    DestroyObject(source);
}

TEST(AudioSourceSerialization, StreamedBytesFollowTheLayoutInEitherByteOrder)
{
    StoredSource stored;
    AudioSource* source = SourceWith(stored);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source, written, kNoTransferInstructionFlags));
    const std::vector<uint8_t> layout = StreamedLayoutOf(stored, false);
    // The writer is held to the hand-written bytes first. The loop below then feeds the readers
    // from the hand-written layout and not from the writer's output, so an error shared by writer
    // and reader cannot cancel out.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), layout);

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "byte-swapped" : "little-endian");
        const std::vector<uint8_t> input = StreamedLayoutOf(stored, swapped);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        for (uint8_t b : input)
            bytes.push_back(b);
        AudioSource* read = CreateObjectOfClass<AudioSource>();
        MemoryCacheReader cache(bytes);
        if (swapped)
        {
            StreamedBinaryReaderSwapped reader(kNoTransferInstructionFlags, kMemDefault);
            reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
            read->TransferStreamReadSwapped(reader);
            // EndReading gives the position reached. If it equals the size, the reader used all
            // 228 bytes, so no field was missed and no padding was miscounted at the end.
            EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
        }
        else
        {
            StreamedBinaryReader reader(kNoTransferInstructionFlags, kMemDefault);
            reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
            read->TransferStreamRead(reader);
            EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
        }
        ExpectStoredFields(*read, stored);
        ExpectSameCurve(read->rolloffCustomCurve, stored.rolloffCurve, "rolloff");
        ExpectSameCurve(read->spreadCustomCurve, stored.spreadCurve, "spread");
        DestroyObject(read);
    }
    DestroyObject(source);
}

TEST(AudioSourceSerialization, TheCurrentVersionReadsBackUnchangedByEveryReader)
{
    StoredSource stored;
    AudioSource* source = SourceWith(stored);
    TypeTree tree;
    {
        // The tree here comes from the source itself and not from a stored record, so the safe
        // reader meets exactly the layout of the current class.
        TypeTreeWriter writer(tree);
        source->TransferTypeTree(writer);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source, bytes, kNoTransferInstructionFlags));

    AudioSource* streamed = CreateObjectOfClass<AudioSource>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*streamed, bytes, kNoTransferInstructionFlags));
    AudioSource* safe = CreateObjectOfClass<AudioSource>();
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        safe->TransferSafeRead(reader);
        reader.EndReading();
    }
    for (AudioSource* read : {streamed, safe})
    {
        ExpectStoredFields(*read, stored);
        ExpectSameCurve(read->rolloffCustomCurve, stored.rolloffCurve, "rolloff");
        ExpectSameCurve(read->spreadCustomCurve, stored.spreadCurve, "spread");
        // Version 4 is current, so neither reader may mark the source for an upgrade.
        EXPECT_FALSE(read->m_NeedsUpgrade);
        DestroyObject(read);
    }
    DestroyObject(source);
}

TEST(AudioSourceSerialization, StoredVersionsTwoToFourReadEveryFieldAndVersionTwoRescalesTheCurves)
{
    // Versions 2 and 3 both set the upgrade mark, yet only version 2 has its curves changed. Times
    // are divided by MaxDistance and slopes multiplied by it: with 500, time 250 becomes 0.5 and
    // the slopes 2 and 3 become 1000 and 1500; with 40 they become 6.25, 80 and 120.
    struct Case
    {
        int16_t version;
        float maxDistance;
        bool upgrade;
        Keyframe rolloffKey; // the stored key (250, 0.5, 2, 3) as read
    };
    const Case kCases[] = {
        {4, 500.0f, false, Keyframe(250.0f, 0.5f, 2.0f, 3.0f)},
        {3, 500.0f, true, Keyframe(250.0f, 0.5f, 2.0f, 3.0f)},
        {2, 500.0f, true, Keyframe(0.5f, 0.5f, 1000.0f, 1500.0f)},
        {2, 40.0f, true, Keyframe(6.25f, 0.5f, 80.0f, 120.0f)},
        // A damaged distance leaves the curves as stored instead of making them infinite.
        {2, 0.0f, true, Keyframe(250.0f, 0.5f, 2.0f, 3.0f)},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", MaxDistance " << c.maxDistance);
        StoredSource stored;
        stored.version = c.version;
        stored.maxDistance = c.maxDistance;
        stored.rolloffCurve = Curve({Keyframe(0.0f, 1.0f, 0.0f, 0.0f), Keyframe(250.0f, 0.5f, 2.0f, 3.0f)});
        stored.spreadCurve = Curve({Keyframe(250.0f, 0.25f, 4.0f, 0.0f)});
        AudioSource* source = CreateObjectOfClass<AudioSource>();
        SafeRead(stored, *source);
        ExpectStoredFields(*source, stored);
        EXPECT_EQ(source->m_NeedsUpgrade, c.upgrade);
        ASSERT_EQ(source->rolloffCustomCurve.GetKeyCount(), 2);
        ExpectKey(source->rolloffCustomCurve, 0, Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
        ExpectKey(source->rolloffCustomCurve, 1, c.rolloffKey);
        // The spread curve is rescaled as the rolloff curve is; the reverb zone mix curve never is.
        const float factor = c.rolloffKey.time / 250.0f;
        ExpectKey(source->spreadCustomCurve, 0, Keyframe(250.0f * factor, 0.25f, 4.0f / factor, 0.0f));
        DestroyObject(source);
    }
}

TEST(AudioSourceSerialization, AStoredCurveWithoutKeysReadsEmptyAndGetsTheDefaultKeysOnCheck)
{
    StoredSource stored;
    stored.rolloffCurve = AnimationCurve();
    stored.spreadCurve = AnimationCurve();
    AudioSource* source = CreateObjectOfClass<AudioSource>();
    SafeRead(stored, *source);
    EXPECT_EQ(source->rolloffCustomCurve.GetKeyCount(), 0);
    EXPECT_EQ(source->spreadCustomCurve.GetKeyCount(), 0);
    // The empty curves are checked before this call, because reading must leave them empty and
    // only the consistency check fills them. The rolloff then falls from 1 at time 0 to 0 at time
    // 1, and the spread gets a single key of value 0.
    source->CheckConsistency();
    ASSERT_EQ(source->rolloffCustomCurve.GetKeyCount(), 2);
    ExpectKey(source->rolloffCustomCurve, 0, Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
    ExpectKey(source->rolloffCustomCurve, 1, Keyframe(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(source->spreadCustomCurve.GetKeyCount(), 1);
    ExpectKey(source->spreadCustomCurve, 0, Keyframe(0.0f, 0.0f, 0.0f, 0.0f));
    DestroyObject(source);
}

TEST(AudioSourceSerialization, VersionOneBuildsTheLegacyRolloffCurveAndReadsNothingElse)
{
    // With factor 1 the far end is the volume divided by the distance, so 1 / 500 = 0.002, and
    // then the range applies: a minimum of 0.25 lifts that to 0.25, and a maximum of 0.5 cuts the
    // near end from 1 to 0.5.
    struct Case
    {
        const char* name;
        bool withRange;
        float volume, minVolume, maxVolume, rolloffFactor;
        float firstValue; // at distance 0
        float lastValue;  // at MaxDistance 500
    };
    const Case kCases[] = {
        // Denominator 0 at distance 0: the volume itself.
        {"factor 1, range 0..1", true, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f / 500.0f},
        {"a range raises the far end", true, 1.0f, 0.25f, 1.0f, 1.0f, 1.0f, 0.25f},
        {"a range limits the near end", true, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f / 500.0f},
        {"half volume", true, 0.5f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f / 500.0f},
        {"a record without the range", false, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f / 500.0f},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        StoredLegacySource stored;
        stored.withRange = c.withRange;
        stored.volume = c.volume;
        stored.minVolume = c.minVolume;
        stored.maxVolume = c.maxVolume;
        stored.rolloffFactor = c.rolloffFactor;
        AudioSource* source = CreateObjectOfClass<AudioSource>();
        // Set before the read to a value the record cannot supply, so finding 3 afterwards proves
        // that the read left the field alone.
        source->MinDistance = 3.0f;
        SafeRead(stored, *source);
        EXPECT_TRUE(source->m_NeedsUpgrade);
        EXPECT_EQ(source->rolloffMode, 2);
        EXPECT_EQ(source->m_audioClip.GetInstanceID(), 1234);
        EXPECT_FALSE(source->m_PlayOnAwake);
        EXPECT_EQ(source->m_Pitch, 0.5f);
        EXPECT_TRUE(source->Loop);
        EXPECT_EQ(source->MinDistance, 3.0f); // not in version-1 data: kept
        EXPECT_EQ(source->MaxDistance, 500.0f);

        const AnimationCurve& curve = source->rolloffCustomCurve;
        ASSERT_EQ(curve.GetKeyCount(), 15);
        ExpectKey(curve, 0, Keyframe(0.0f, c.firstValue, 0.0f, 0.0f));
        // Key 0 is at distance 0, keys 1 to 13 double from 0.1 up to 0.1 * 4096 = 409.6, and key
        // 14 closes the curve at MaxDistance. The next doubling, 819.2, would lie beyond 500,
        // which gives the 15 keys.
        float t = 0.1f;
        for (int i = 1; i <= 13; ++i, t *= 2.0f)
            EXPECT_FLOAT_EQ(curve.GetKey(i).time, t) << "key " << i;
        EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f);
        ExpectKey(curve, 14, Keyframe(500.0f, c.lastValue, 0.0f, 0.0f));
        DestroyObject(source);
    }

    // The slopes of a key between its neighbours a tenth of its distance away (here 1.6: 1 / d).
    StoredLegacySource stored;
    AudioSource* source = CreateObjectOfClass<AudioSource>();
    SafeRead(stored, *source);
    // Key 5 is at 0.1 * 16 = 1.6, and its neighbours for the slopes are at 1.44 and 1.76. The in
    // slope is (0.625 - 0.6944) / 0.16, about -0.434, and the out slope (0.5682 - 0.625) / 0.16,
    // about -0.355. They differ because 1 / d flattens with distance, so each side needs its own
    // difference.
    ExpectKey(source->rolloffCustomCurve, 5,
              Keyframe(1.6f, 1.0f / 1.6f, (1.0f / 1.6f - 1.0f / 1.44f) / 0.16f,
                       (1.0f / 1.76f - 1.0f / 1.6f) / 0.16f));
    DestroyObject(source);
}

// Records each ID it is asked about, in order, and answers with a different one, so a reference
// that was written back can be told from an untouched one. Null stays null.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<int32_t> seen;
};

TEST(AudioSourceSerialization, TheRemapperVisitsTheMixerGroupThenTheClipAndWritesThemBack)
{
    AudioSource* source = CreateObjectOfClass<AudioSource>();
    source->OutputAudioMixerGroup.SetInstanceID(77);
    source->m_audioClip.SetInstanceID(1234);
    // The pass without write-back must come first. The second pass expects to see 77 and 1234
    // again, which holds only if the first one changed nothing; after it the references are 1077
    // and 2234. Each pass has a fresh functor, so the lists do not run together.
    for (bool writeBack : {false, true})
    {
        RecordingFunctor functor;
        PPtrRemapper remapper(kNoTransferInstructionFlags, writeBack, &functor);
        source->TransferRemapPPtrs(remapper);
        // The component's game object (null) first.
        EXPECT_EQ(functor.seen, (std::vector<int32_t>{0, 77, 1234}));
    }
    EXPECT_EQ(source->OutputAudioMixerGroup.GetInstanceID(), 1077);
    EXPECT_EQ(source->m_audioClip.GetInstanceID(), 2234);
    DestroyObject(source);
}
// Gives the creation of every filter class the same signature, so that the table can hold plain
// function pointers.
template <class T> Object* MakeObject()
{
    return CreateObjectOfClass<T>();
}

// The filters' stored forms: after the behaviour's fields, each value in the order of its stored form,
// with its type; the low-pass filter is at version 3.
TEST(AudioSourceSerialization, EachFilterStoresItsValuesInItsOwnOrder)
{
    struct Case
    {
        Object* (*make)();
        int32_t version;
        // Name and type of each field after the two shared ones. The order is part of the format
        // and differs between similar filters: the chorus filter stores its dry mix first, the
        // echo filter last.
        std::vector<std::pair<const char*, const char*>> fields;
    } cases[] = {
        {&MakeObject<AudioChorusFilter>,
         1,
         {{"m_DryMix", "float"},
          {"m_WetMix1", "float"},
          {"m_WetMix2", "float"},
          {"m_WetMix3", "float"},
          {"m_Delay", "float"},
          {"m_Rate", "float"},
          {"m_Depth", "float"}}},
        {&MakeObject<AudioDistortionFilter>, 1, {{"m_DistortionLevel", "float"}}},
        {&MakeObject<AudioEchoFilter>,
         1,
         {{"m_Delay", "unsigned int"}, {"m_DecayRatio", "float"}, {"m_WetMix", "float"}, {"m_DryMix", "float"}}},
        {&MakeObject<AudioHighPassFilter>, 1, {{"m_CutoffFrequency", "float"}, {"m_HighpassResonanceQ", "float"}}},
        {&MakeObject<AudioLowPassFilter>,
         3,
         {{"m_LowpassResonanceQ", "float"}, {"lowpassLevelCustomCurve", "AnimationCurve"}}},
        {&MakeObject<AudioReverbFilter>,
         1,
         {{"m_DryLevel", "float"},
          {"m_Room", "float"},
          {"m_RoomHF", "float"},
          {"m_RoomRolloff", "float"},
          {"m_DecayTime", "float"},
          {"m_DecayHFRatio", "float"},
          {"m_ReflectionsLevel", "float"},
          {"m_ReverbLevel", "float"},
          {"m_ReverbDelay", "float"},
          {"m_Diffusion", "float"},
          {"m_Density", "float"},
          {"m_HFReference", "float"},
          {"m_RoomLF", "float"},
          {"m_LFReference", "float"},
          {"m_ReflectionsDelay", "float"},
          {"m_ReverbPreset", "int"}}},
    };
    for (const Case& c : cases)
    {
        Object* filter = c.make();
        SCOPED_TRACE(Object::GetClassName(filter));
        TypeTree tree;
        {
            TypeTreeWriter writer(tree);
            filter->TransferTypeTree(writer);
        }
        EXPECT_STREQ(tree.Root().Type(), Object::GetClassName(filter));
        EXPECT_EQ(tree.Root()->m_Version, c.version);
        TypeTreeIterator node = tree.Root().FirstChild();
        for (const char* behaviourField : {"m_GameObject", "m_Enabled"})
        {
            ASSERT_FALSE(node.IsNull());
            EXPECT_STREQ(node.Name(), behaviourField);
            node = node.Next();
        }
        for (const auto& [name, type] : c.fields)
        {
            ASSERT_FALSE(node.IsNull()) << name;
            EXPECT_STREQ(node.Name(), name);
            EXPECT_STREQ(node.Type(), type) << name;
            node = node.Next();
        }
        // A field added to a filter without a matching entry in the table ends up here as a node
        // left over.
        EXPECT_TRUE(node.IsNull());
        Object::DeleteInstance(filter);
    }
}

// The low-pass filter as data of versions 1 to 3 stores it.
struct StoredLowPass : StoredBehaviour
{
    int16_t version = 3;
    float resonance = 2.0f;
    AnimationCurve curve = Curve({Keyframe(0.0f, 1.0f, 0.0f, 0.0f), Keyframe(250.0f, 0.5f, 2.0f, 3.0f)});
    template <class T> void Transfer(T& transfer)
    {
        TransferBase(transfer, version);
        transfer.Transfer(resonance, "m_LowpassResonanceQ");
        transfer.Transfer(curve, "lowpassLevelCustomCurve");
    }
};

// Data of version 2 or older kept the low-pass curve over absolute distance: after loading, on an object
// whose source has MaxDistance 500, its key times are divided by 500 and its slopes multiplied by it.
// Current data, or a filter without a source, keeps the curve as read.
TEST(AudioSourceSerialization, AnOlderLowPassCurveIsRescaledByItsSourcesMaxDistance)
{
    struct Case
    {
        int16_t version;
        bool withSource;
        Keyframe key; // the stored key (250, 0.5, 2, 3) after loading
    } cases[] = {
        {3, true, Keyframe(250.0f, 0.5f, 2.0f, 3.0f)},
        {2, true, Keyframe(0.5f, 0.5f, 1000.0f, 1500.0f)},
        {1, true, Keyframe(0.5f, 0.5f, 1000.0f, 1500.0f)},
        {2, false, Keyframe(250.0f, 0.5f, 2.0f, 3.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.withSource ? " with" : " without")
                                        << " a source");
        GameObject* go = nullptr;
        AudioLowPassFilter* filter = nullptr;
        if (c.withSource)
        {
            // The list of class names ends with a null pointer. The source has to be on the same
            // object as the filter, because its MaxDistance is what the curve is rescaled by.
            const char* const classes[] = {"Transform", "AudioSource", "AudioLowPassFilter", nullptr};
            go = CreateGameObject("speaker", classes);
            go->QueryComponent<AudioSource>()->MaxDistance = 500.0f;
            filter = go->QueryComponent<AudioLowPassFilter>();
        }
        else
            filter = CreateObjectOfClass<AudioLowPassFilter>();
        StoredLowPass stored;
        stored.version = c.version;
        // The record carries the game object reference as well, so it has to name the filter's
        // real owner. A 0 here would describe a filter without one, which is the case without a
        // source.
        stored.gameObject.fileID = go != nullptr ? go->GetInstanceID() : 0;
        SafeRead(stored, *filter);
        // Reading only notes that a conversion is due, with or without a source; the curve itself
        // changes in AfterLoad. This check therefore belongs between the two calls.
        EXPECT_EQ(filter->NeedsDistanceConversion(), c.version <= 2);
        EXPECT_EQ(filter->m_LowpassResonanceQ, 2.0f);
        filter->AfterLoad(0);
        ASSERT_EQ(filter->lowpassLevelCustomCurve.GetKeyCount(), 2);
        ExpectKey(filter->lowpassLevelCustomCurve, 0, Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
        ExpectKey(filter->lowpassLevelCustomCurve, 1, c.key);
        // On a game object the filter is one of its components, so the object is destroyed and not
        // the filter by itself.
        if (go != nullptr)
            DestroyObject(go);
        else
            DestroyObject(filter);
    }
}
// The starting inputs of fuzz_audio_source_records, written with our own writers when
// TORVO_AUDIO_RECORDS_CORPUS names the corpus folder (fuzz/corpus/audio_source_records); otherwise it
// only checks that every input fits the target's cap. Each input is a kind byte (0 source, 1 listener,
// 2 to 7 the filters), a mode byte (0 streamed, 1 byte-swapped, 2 to 5 the safe reader at version 1 to
// 4), then the record.
TEST(AudioSourceSerialization, TheRecordFuzzTargetsStartingInputs)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // Adds the kind and mode bytes in front of a finished record, so the padding inside the record
    // still counts from the record's own start.
    auto input = [](uint8_t kind, uint8_t mode, const std::vector<uint8_t>& record)
    {
        std::vector<uint8_t> out{kind, mode};
        out.insert(out.end(), record.begin(), record.end());
        return out;
    };
    StoredSource stored;
    files.emplace_back("source_streamed.bin", input(0, 0, StreamedLayoutOf(stored, false)));
    files.emplace_back("source_swapped.bin", input(0, 1, StreamedLayoutOf(stored, true)));
    files.emplace_back("source_safe_v4.bin", input(0, 5, StreamedLayoutOf(stored, false)));
    // The same bytes as the version 4 input; only the mode differs. For the safe reader the mode
    // is the version plus one, so 3 stands for version 2 and 5 for version 4.
    files.emplace_back("source_safe_v2.bin", input(0, 3, StreamedLayoutOf(stored, false)));
    LayoutBytes legacy(false);
    // Written by hand in the order of StoredLegacySource: base fields, a null clip, play on awake,
    // then volume 0.5, pitch 1, range 0 to 1, rolloff factor 2 and loop. With the padding that
    // makes 16 + 12 + 4 + 20 + 4 = 56 bytes.
    legacy.Ref(0).Put<uint8_t>(1).Pad().Ref(0).Put<uint8_t>(1).Pad().Put(0.5f).Put(1.0f).Put(0.0f).Put(1.0f);
    legacy.Put(2.0f).Put<uint8_t>(1).Pad();
    files.emplace_back("source_safe_v1.bin", input(0, 2, legacy.bytes));
    LayoutBytes behaviour(false);
    behaviour.Ref(0).Put<uint8_t>(1).Pad();
    files.emplace_back("listener.bin", input(1, 0, behaviour.bytes));
    struct Filter
    {
        const char* name;
        uint8_t kind;
        // The values in stored order for the filters that consist of floats. Each entry is written
        // as a 4-byte float, so the whole numbers in the reverb list are floats too. The echo
        // filter starts with an integer and the low-pass filter ends with a curve, so both are
        // built separately below.
        std::vector<float> values;
    } filters[] = {
        {"chorus", 2, {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f}},
        {"distortion", 3, {0.5f}},
        {"highpass", 5, {5000.0f, 1.0f}},
        {"reverb", 7, {0, 0, 0, 10, 1, 0.5f, -10000, 0, 0.04f, 100, 100, 5000, 0, 250, 0}},
    };
    for (const Filter& f : filters)
    {
        for (const bool swapped : {false, true})
        {
            LayoutBytes record(swapped);
            record.Ref(0).Put<uint8_t>(1).Pad();
            for (float v : f.values)
                record.Put(v);
            // The reverb filter ends with its preset, an int, which cannot go in the list of
            // floats: 1 as a float has other bytes than 1 as an int32.
            if (f.kind == 7)
                record.Put<int32_t>(1);
            files.emplace_back(std::string(f.name) + (swapped ? "_swapped.bin" : ".bin"),
                               input(f.kind, swapped ? 1 : 0, record.bytes));
        }
    }
    LayoutBytes echo(false);
    // The delay is put as uint32_t because it is stored as an unsigned int, then follow decay
    // ratio, wet mix and dry mix.
    echo.Ref(0).Put<uint8_t>(1).Pad().Put<uint32_t>(500).Put(0.5f).Put(1.0f).Put(1.0f);
    files.emplace_back("echo.bin", input(4, 0, echo.bytes));
    for (const int16_t version : {int16_t(2), int16_t(3)})
    {
        LayoutBytes lowPass(false);
        lowPass.Ref(0).Put<uint8_t>(1).Pad().Put(2.0f).Curve(StoredLowPass().curve);
        files.emplace_back("lowpass_v" + std::to_string(version) + ".bin",
                           input(6, uint8_t(version + 1), lowPass.bytes));
    }
    // The largest input is the source, with 228 bytes of record and 2 in front, far below the
    // limit of 64 KiB. This check runs on every test run, before the folder is looked up.
    for (const auto& [name, data] : files)
        EXPECT_LE(data.size(), 64u * 1024u) << name;
    const char* folder = std::getenv("TORVO_AUDIO_RECORDS_CORPUS");
    if (folder == nullptr)
        return;
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes its file at the end of the statement. Opening
    // truncates, so a second run replaces the inputs, and binary mode keeps line-end bytes as they
    // are.
    for (const auto& [name, data] : files)
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A stored value that is not a number would reach the kit as one: the consistency check gives the
// default instead (volume 1, pitch 1, Doppler 1, distances 1 and 500, pan 0).
TEST(AudioSourceSerialization, AStoredNaNSettingReadsAsItsDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    StoredSource stored;
    // ExpectStoredFields is of no use with these values, since NaN never compares equal, not even
    // to itself. The test therefore checks the defaults one by one after the consistency check.
    stored.volume = stored.pitch = stored.doppler = stored.minDistance = stored.maxDistance = stored.pan = nan;
    AudioSource* source = CreateObjectOfClass<AudioSource>();
    SafeRead(stored, *source);
    source->CheckConsistency();
    EXPECT_EQ(source->GetVolume(), 1.0f);
    EXPECT_EQ(source->GetPitch(), 1.0f);
    EXPECT_EQ(source->DopplerLevel, 1.0f);
    EXPECT_EQ(source->GetMinDistance(), 1.0f);
    EXPECT_EQ(source->GetMaxDistance(), 500.0f);
    EXPECT_EQ(source->Pan2D, 0.0f);
    DestroyObject(source);
}
} // namespace

// A clip's type tree names its fields in their stored order with their types and the three alignments;
// a clip stored before the preload flag and the compression format existed reads back with their
// defaults (preloaded, format 0) and every other field as stored, a resource offset past 4 GiB whole.
namespace
{
// Lacks m_PreloadAudioData and m_CompressionFormat, which the current type tree places before
// m_LoadInBackground and after m_Resource. One gap is in the middle and one at the end, so the
// reader has to find fields by name and cannot count positions.
struct StoredOlderClip
{
    EngineString name = "older";
    int32_t loadType = 2, channels = 1, frequency = 22050, bits = 16;
    float length = 0.25f;
    bool tracker = false;
    int32_t subsound = 3;
    bool background = true, legacy3D = true;
    StreamedResource resource;
    static const char* GetTypeString() { return "AudioClip"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(loadType, "m_LoadType");
        transfer.Transfer(channels, "m_Channels");
        transfer.Transfer(frequency, "m_Frequency");
        transfer.Transfer(bits, "m_BitsPerSample");
        transfer.Transfer(length, "m_Length");
        transfer.Transfer(tracker, "m_IsTrackerFormat");
        transfer.Align();
        transfer.Transfer(subsound, "m_SubsoundIndex");
        transfer.Transfer(background, "m_LoadInBackground");
        transfer.Transfer(legacy3D, "m_Legacy3D");
        // Two flags and two bytes of padding here, where the current form has three flags before
        // the same alignment.
        transfer.Align();
        transfer.Transfer(resource, "m_Resource");
    }
};
} // namespace

TEST(AudioClipSerialization, TypeTreeOrderAndOlderDataKeepTheDefaults)
{
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        clip->TransferTypeTree(writer);
    }
    EXPECT_STREQ(tree.Root().Type(), "AudioClip");
    struct Field
    {
        const char* name;
        const char* type;
        bool aligned;
    };
    const Field kFields[] = {
        {"m_Name", "string", false},         {"m_LoadType", "int", false},
        {"m_Channels", "int", false},        {"m_Frequency", "int", false},
        {"m_BitsPerSample", "int", false},   {"m_Length", "float", false},
        {"m_IsTrackerFormat", "bool", true}, {"m_SubsoundIndex", "int", false},
        {"m_PreloadAudioData", "bool", false}, {"m_LoadInBackground", "bool", false},
        {"m_Legacy3D", "bool", true},        {"m_Resource", "StreamedResource", false},
        {"m_CompressionFormat", "int", true},
    };
    TypeTreeIterator node = tree.Root().FirstChild();
    for (const Field& field : kFields)
    {
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(node.Name(), field.name);
        EXPECT_STREQ(node.Type(), field.type) << field.name;
        // The align flag is not compared for the name and the resource, so their false entries in
        // the table are placeholders that nothing checks.
        if (std::strcmp(field.name, "m_Name") != 0 && std::strcmp(field.name, "m_Resource") != 0)
        {
            EXPECT_EQ((node->m_MetaFlag & kMetaFlagAlignBytes) != 0, field.aligned) << field.name;
        }
        node = node.Next();
    }
    EXPECT_TRUE(node.IsNull());
    const std::string dump = DumpTypeTree(tree.Root());
    for (const char* part : {"m_Source", "m_Offset", "m_Size", "UInt64"})
    {
        EXPECT_NE(dump.find(part), std::string::npos) << part;
    }

    StoredOlderClip stored;
    stored.resource.m_Source = "older.resource";
    // Both numbers need more than 32 bits, and their low halves are small and different: the
    // offset is 21474836492 and would shrink to 12, the size is 4294967297 and would shrink to 1.
    // A cut to 32 bits anywhere on the way fails the resource comparison at the end.
    stored.resource.m_Offset = (uint64_t(5) << 32) + 12;
    stored.resource.m_Size = (uint64_t(1) << 32) + 1;
    SafeRead(stored, *clip);
    EXPECT_STREQ(clip->GetName(), "older");
    EXPECT_EQ(clip->m_LoadType, 2);
    EXPECT_EQ(clip->m_Channels, 1);
    EXPECT_EQ(clip->m_Frequency, 22050);
    EXPECT_EQ(clip->m_BitsPerSample, 16);
    EXPECT_EQ(clip->m_Length, 0.25f);
    EXPECT_EQ(clip->m_SubsoundIndex, 3);
    EXPECT_TRUE(clip->m_LoadInBackground);
    EXPECT_TRUE(clip->m_Legacy3D);
    // The record has no such field, so this is the value the clip had from its creation; the same
    // goes for the compression format below.
    EXPECT_TRUE(clip->m_PreloadAudioData);
    EXPECT_EQ(clip->GetCompressionFormat(), 0);
    EXPECT_EQ(clip->GetResource(), stored.resource);
    Object::DeleteInstance(clip);
}
