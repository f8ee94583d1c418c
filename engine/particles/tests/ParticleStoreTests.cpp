/*
 * Pins down the exact output of Rand and the per-particle draws built on it, then checks how
 * ParticleStore grows, switches optional arrays on and off, and removes particles. Fill sizes a
 * store and writes values derived from the index, so a test can tell after a growth, a switch or a
 * kill which particle a slot holds. Optional arrays are switched on after Fill, because switching
 * one on also gives the particles already present their starting values. Capacity moves in steps
 * of 64 particles, and the trigger bits follow the capacity rather than the particle count.
 */
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// Fixed numbers guard the sequence itself: a generator that is equally random but different would
// change every effect replayed from a stored seed. The first draw can be checked by hand as an
// xorshift step. The first word is 0 and adds nothing, so the result is the last word xor itself
// shifted right by 19: 0x714ACB3F ^ 0xE29 = 0x714AC516.
TEST(ParticleRandomTests, SeedZeroGivesTheKnownWordsAndDraws)
{
    Rand rand(0);
    uint32_t words[4];
    rand.GetState(words);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], 0x6C078966u);
    EXPECT_EQ(words[3], 0x714ACB3Fu);
    EXPECT_EQ(rand.Get(), 0x714AC516u);
    EXPECT_EQ(rand.Get(), 0x714AC336u);
    EXPECT_EQ(rand.Get(), 0x215638C0u);
}

// Both helpers must equal a fresh generator's first draw, so a particle's value depends on its
// seed and the salt alone, not on how many particles were handled before it.
TEST(ParticleRandomTests, PerParticleValuesComeFromTheFirstDrawOfSeedPlusSalt)
{
    struct Case
    {
        const char* name;
        uint32_t seed;
        uint32_t salt;
    };
    const Case cases[] = {
        {"zero", 0, 0},
        {"salt wraps", 0xFFFFFFF0u, 0x20u},
        {"start speed salt", 12345u, 0x96AA4DE3u},
        {"negative salt", 7u, uint32_t(-13913692)},
    };
    for (const Case& c : cases)
    {
        Rand rand(c.seed + c.salt);
        const uint32_t d = rand.Get();
        EXPECT_EQ(ParticleRandom01(c.seed, c.salt), float(d & 0x7FFFFF) / 8388608.0f) << c.name;
        // The byte is bits 15 to 22 of the draw, the top eight of the 23 bits the float uses, so
        // both describe the same random value. For 0x714AC516 the low 23 bits are 0x4AC516, giving
        // about 0.584 as a float and 0x95 = 149 as a byte, and 149 / 256 is about 0.582.
        EXPECT_EQ(ParticleRandomByte(c.seed, c.salt), (d >> 15) & 0xFF) << c.name;
    }
    EXPECT_EQ(ParticleRandom01(0, 0), float(0x714AC516u & 0x7FFFFF) / 8388608.0f);
}

// Only the low 23 bits count. The largest result is 0x7FFFFF / 8388608 = 1 - 2^-23, which a float
// holds exactly, so no rounding lifts it to 1. 0x800000 has just bit 23 set, which the mask drops,
// leaving 0.
TEST(ParticleRandomTests, TheLargestDrawStaysBelowOne)
{
    EXPECT_LT(Rand::ToFloat(0xFFFFFFFFu), 1.0f);
    EXPECT_LT(Rand::ToFloat(0x7FFFFFu), 1.0f);
    EXPECT_EQ(Rand::ToFloat(0x800000u), 0.0f);
}

// A store of n particles whose attributes are their index.
void Fill(ParticleStore& store, size_t n)
{
    store.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float f = float(i);
        store.positionX[i] = store.positionY[i] = store.positionZ[i] = f;
        store.velocityX[i] = store.velocityY[i] = store.velocityZ[i] = f;
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = f;
        store.rotationZ[i] = f;
        // The extra half keeps the size apart from the other attributes, so a value taken from the
        // wrong array shows up in a comparison.
        store.sizeX[i] = f + 0.5f;
        store.color[i] = ColorRGBA32(uint8_t(i), 0, 0, 255);
        store.randomSeed[i] = uint32_t(i);
        store.agePercent[i] = f;
        store.invStartLifetime[i] = f;
    }
}

// Requests round up to the next multiple of 64: 1 gives 64, 65 gives 128 and 130 gives 192. The
// last one also shows that growth does not double, which would give 256. Resize applies the same
// rounding as Reserve, and the single arrays must agree with the capacity the store reports.
TEST(ParticleStoreTests, CapacityIsReservedInMultiplesOf64AndNeverShrinks)
{
    ParticleStore store;
    store.Reserve(1);
    EXPECT_EQ(store.array_capacity(), 64u);
    EXPECT_EQ(store.invStartLifetime.capacity(), 64u);
    store.Reserve(65);
    EXPECT_EQ(store.array_capacity(), 128u);
    store.Reserve(10);
    EXPECT_EQ(store.array_capacity(), 128u);
    store.Resize(130);
    EXPECT_EQ(store.array_size(), 130u);
    EXPECT_EQ(store.array_capacity(), 192u);
    EXPECT_EQ(store.randomSeed.capacity(), 192u);
    EXPECT_EQ(store.color.size(), 130u);
}

TEST(ParticleStoreTests, SwitchingOn3DSizeCopiesTheXSize)
{
    ParticleStore store;
    Fill(store, 5);
    store.Enable3DSize();
    ASSERT_EQ(store.sizeY.size(), 5u);
    ASSERT_EQ(store.sizeZ.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(store.sizeY[i], store.sizeX[i]);
        EXPECT_EQ(store.sizeZ[i], store.sizeX[i]);
    }
    // A late array needs room for the store's whole capacity, not just for the five particles
    // present, as the store can grow to that capacity without reserving again.
    EXPECT_GE(store.sizeY.capacity(), store.array_capacity());
}

// The X and Y angular velocities exist only while both features are on, so whichever switch comes
// second has to create them. Testing one order alone would miss a switch that forgets to look at
// the other.
TEST(ParticleStoreTests, AngularVelocityAnd3DRotationCreateEachOthersArraysInEitherOrder)
{
    ParticleStore afterRotation;
    Fill(afterRotation, 3);
    afterRotation.Enable3DRotation();
    afterRotation.EnableAngularVelocity();
    ParticleStore afterVelocity;
    Fill(afterVelocity, 3);
    afterVelocity.EnableAngularVelocity();
    EXPECT_EQ(afterVelocity.angularVelocityX.size(), 0u);
    afterVelocity.Enable3DRotation();
    for (ParticleStore* store : {&afterRotation, &afterVelocity})
    {
        for (auto* array : {&store->angularVelocityX, &store->angularVelocityY, &store->angularVelocityZ,
                            &store->rotationX, &store->rotationY})
        {
            ASSERT_EQ(array->size(), 3u);
            for (float v : *array)
                EXPECT_EQ(v, 0.0f);
        }
        // Going from 3 to 70 particles passes the first capacity step of 64, so the arrays made by
        // the switches must take part in a real growth.
        store->Resize(70);
        EXPECT_EQ(store->angularVelocityX.size(), 70u);
        EXPECT_EQ(store->rotationY.size(), 70u);
    }
}

// The default axis is (0, 1, 0), a unit vector, whereas the other arrays start at 0. The particles
// were there before the switches, so a switch that only sized its arrays would leave these values
// unset.
TEST(ParticleStoreTests, SwitchesFillTheirArraysForThePresentParticles)
{
    ParticleStore store;
    Fill(store, 6);
    store.EnableAxisOfRotation();
    store.EnableEmitterVelocity();
    store.SetSubEmitterAccumulatorCount(2);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(store.axisOfRotationX[i], 0.0f);
        EXPECT_EQ(store.axisOfRotationY[i], 1.0f);
        EXPECT_EQ(store.axisOfRotationZ[i], 0.0f);
        EXPECT_EQ(store.emitterVelocityAtBirthY[i], 0.0f);
        EXPECT_EQ(store.subEmitterAccumulators[1][i], 0.0f);
    }
    // A second switch on keeps the values the particles have.
    store.axisOfRotationY[2] = 5.0f;
    store.EnableAxisOfRotation();
    EXPECT_EQ(store.axisOfRotationY[2], 5.0f);
}

// Every per-particle array of a store starts at its own address modulo 4 KiB, none overlapping another,
// whatever the capacity and whichever arrays are on; values survive the moves a growth or a switch makes.
TEST(ParticleStoreTests, NoTwoArraysStartAtTheSameAddressModulo4KiB)
{
    // Tightly packed arrays would fail here. At capacity 1024 each float array takes exactly 4096
    // bytes, so all of them would start at the same offset in a page; at 64 each takes 256 bytes,
    // and the offsets would repeat after 16 arrays, fewer than the 30 compared. On many
    // processors, loads and stores whose addresses agree in the low 12 bits can hold each other
    // up.
    for (size_t capacity : {size_t(64), size_t(1024), size_t(4096), size_t(50048)})
    {
        SCOPED_TRACE(capacity);
        ParticleStore store;
        Fill(store, 6);
        store.Enable3DRotation();
        store.EnableAngularVelocity();
        store.Enable3DSize();
        store.EnableAxisOfRotation();
        store.EnableEmitterVelocity();
        store.SetSubEmitterAccumulatorCount(2);
        // Fill already brought the capacity to 64, so the first case checks the layout the
        // switches leave, and the larger ones the layout after a move.
        store.Reserve(capacity);
        ASSERT_EQ(store.array_capacity(), capacity);
        std::vector<std::pair<uintptr_t, size_t>> arrays;
        for (const auto* a :
             {&store.positionX, &store.positionY, &store.positionZ, &store.velocityX, &store.velocityY,
              &store.velocityZ, &store.animatedVelocityX, &store.animatedVelocityY, &store.animatedVelocityZ,
              &store.emitterVelocityAtBirthX, &store.emitterVelocityAtBirthY, &store.emitterVelocityAtBirthZ,
              &store.axisOfRotationX, &store.axisOfRotationY, &store.axisOfRotationZ, &store.rotationX,
              &store.rotationY, &store.rotationZ, &store.angularVelocityX, &store.angularVelocityY,
              &store.angularVelocityZ, &store.sizeX, &store.sizeY, &store.sizeZ, &store.agePercent,
              &store.invStartLifetime, &store.subEmitterAccumulators[0], &store.subEmitterAccumulators[1]})
        {
            ASSERT_EQ(a->size(), 6u);
            ASSERT_GE(a->capacity(), capacity);
            // The extent is taken from the capacity, not from the six particles in use, because an
            // array may later fill all its reserved room. Elements are 4 bytes in every array
            // listed.
            arrays.emplace_back(uintptr_t(a->data()), a->capacity() * 4);
        }
        arrays.emplace_back(uintptr_t(store.color.data()), store.color.capacity() * 4);
        arrays.emplace_back(uintptr_t(store.randomSeed.data()), store.randomSeed.capacity() * 4);
        for (size_t i = 0; i < arrays.size(); ++i)
            for (size_t j = i + 1; j < arrays.size(); ++j)
            {
                EXPECT_NE(arrays[i].first % 4096, arrays[j].first % 4096) << i << " " << j;
                // The ranges are half open, so one array may begin right where another ends.
                const bool apart = arrays[i].first + arrays[i].second <= arrays[j].first ||
                                   arrays[j].first + arrays[j].second <= arrays[i].first;
                EXPECT_TRUE(apart) << i << " " << j;
            }
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(store.positionX[i], float(i));
            EXPECT_EQ(store.sizeZ[i], store.sizeX[i]);
            EXPECT_EQ(store.randomSeed[i], uint32_t(i));
            EXPECT_EQ(store.axisOfRotationY[i], 1.0f);
        }
    }
}

// An array switched off and on again across a growth starts anew, at 0, for the particles present.
TEST(ParticleStoreTests, AnArraySwitchedOffAcrossAGrowthStartsAtZero)
{
    ParticleStore store;
    Fill(store, 5);
    store.SetSubEmitterAccumulatorCount(2);
    store.subEmitterAccumulators[1][3] = 7.0f;
    store.SetSubEmitterAccumulatorCount(1);
    store.Enable3DRotation();
    store.rotationX[2] = 4.0f;
    store.Disable3DRotation();
    // The growth happens while both arrays are off. The 7 and the 4 written earlier must not come
    // back when the arrays are switched on again.
    store.Reserve(1000);
    store.SetSubEmitterAccumulatorCount(2);
    store.Enable3DRotation();
    ASSERT_EQ(store.subEmitterAccumulators[1].size(), 5u);
    ASSERT_EQ(store.rotationX.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(store.subEmitterAccumulators[1][i], 0.0f);
        EXPECT_EQ(store.rotationX[i], 0.0f);
    }
}

// Removal takes constant time but does not keep the order: with particles 0, 1, 2, 3, killing slot
// 1 leaves 0, 3, 2. A loop that kills while walking forward therefore has to look at the same slot
// again. The optional arrays must move along with the fixed ones, or the moved particle would take
// on another's axis.
TEST(ParticleStoreTests, KillingMovesTheLastParticleIntoTheSlot)
{
    ParticleStore store;
    Fill(store, 4);
    store.EnableAxisOfRotation();
    store.axisOfRotationX[3] = 9.0f;
    size_t count = store.array_size();
    store.KillParticle(1, count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(store.positionX[1], 3.0f);
    EXPECT_EQ(store.randomSeed[1], 3u);
    EXPECT_EQ(store.color[1].r, 3);
    EXPECT_EQ(store.sizeX[1], 3.5f);
    EXPECT_EQ(store.axisOfRotationX[1], 9.0f);
    // The last particle only shrinks the count.
    store.KillParticle(2, count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(store.positionX[0], 0.0f);
    EXPECT_EQ(store.positionX[1], 3.0f);
    // KillParticle lowers the caller's count, and Resize then brings the arrays to that length, so
    // several kills can share one resize.
    store.Resize(count);
    EXPECT_EQ(store.array_size(), 2u);
    EXPECT_EQ(store.axisOfRotationZ.size(), 2u);
}

// One bit is kept per particle of capacity, in words of 32 bits: capacity 64 needs two words. With
// no capacity there is nothing to allocate, and the words appear at the first Reserve.
TEST(ParticleStoreTests, TriggerBitsFollowTheCapacityAndStartClear)
{
    ParticleStore empty;
    empty.SetUsesTriggerBits(true);
    EXPECT_EQ(empty.triggerBits.words, nullptr);
    empty.Reserve(10);
    EXPECT_EQ(empty.triggerBits.bitCount, 64u);
    EXPECT_EQ(empty.triggerBits.wordCount, 2u);

    ParticleStore store;
    // With 33 particles the last one has its bit in the second word, so bits 0 and 32 check that
    // growth copies both words. Reserve(200) rounds up to 256, and everything from bit 33 on must
    // read as clear, in the old words as well as the added ones.
    Fill(store, 33);
    store.SetUsesTriggerBits(true);
    ASSERT_EQ(store.triggerBits.wordCount, 2u);
    for (size_t i = 0; i < 33; ++i)
        EXPECT_FALSE(store.triggerBits.Get(i));
    store.triggerBits.Set(0, true);
    store.triggerBits.Set(32, true);
    store.Reserve(200);
    EXPECT_EQ(store.triggerBits.bitCount, 256u);
    EXPECT_TRUE(store.triggerBits.Get(0));
    EXPECT_TRUE(store.triggerBits.Get(32));
    for (size_t i = 33; i < 256; ++i)
        EXPECT_FALSE(store.triggerBits.Get(i)) << i;
    store.SetUsesTriggerBits(false);
    EXPECT_EQ(store.triggerBits.words, nullptr);
}

TEST(ParticleStoreTests, CollisionEventsAndTriggerListsEmptyWhenAsked)
{
    ParticleStore store;
    store.SetKeepsCollisionEvents(true);
    store.collisionEvents.push_back(ParticleCollisionEvent{});
    // Switching on what is already on must not drop events waiting to be read; only switching off
    // empties the list.
    store.SetKeepsCollisionEvents(true);
    EXPECT_EQ(store.collisionEvents.size(), 1u);
    store.SetKeepsCollisionEvents(false);
    EXPECT_TRUE(store.collisionEvents.empty());
    for (auto& list : store.triggerEvents)
        list.push_back(1);
    store.ClearTriggerEvents();
    for (auto& list : store.triggerEvents)
        EXPECT_TRUE(list.empty());
}

// A new store already counts one reference, its creator's, so the first AddReference returns 2.
// RemoveReference only reports the remaining count and does not free the store: whoever receives 0
// has to delete it.
TEST(ParticleStoreTests, TheLastReferenceReportsZero)
{
    auto* store = new ParticleStore();
    EXPECT_EQ(store->AddReference(), 2);
    EXPECT_EQ(store->RemoveReference(), 1);
    EXPECT_EQ(store->RemoveReference(), 0);
    delete store;
}
} // namespace
