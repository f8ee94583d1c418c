/*
 * Treats module pointers as independent global slots: one test walks a table of setter and getter
 * pairs, another reads slots that are expected to be null, and a third drives the color space
 * query and its cache through a replaceable function. All of this is process-wide state, so the
 * checks for null and -1 depend on nothing having touched it before. The first test puts its
 * pointers back to null, while the last one leaves 0 in the color space cache.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
// The interfaces are opaque here; a setter only keeps the address it is given.
char g_ModuleStorage[16];
// The result is only an address to compare, since no object of type T lives there, and nothing may
// be called through it. The index has to stay below 16, the size of the storage; the table uses 0
// to 9.
template <class T> T* FakeModule(int index)
{
    return reinterpret_cast<T*>(&g_ModuleStorage[index]);
}

struct Accessor
{
    const char* name;
    std::function<void(int)> set; // index of the fake module, -1 for null
    std::function<const void*()> get;
};

// Each use yields lambdas over different types, and std::function hides the difference so that one
// vector can hold them all. The stringised name labels a failed check.
#define TORVO_ACCESSOR(Type, Name)                                                                           \
    Accessor                                                                                                 \
    {                                                                                                        \
#Name, [](int i)                                                                                     \
        { Set##Name(i < 0 ? nullptr : FakeModule<Type>(i)); }, []() -> const void* { return Get##Name(); }   \
    }

std::vector<Accessor> AllAccessors()
{
    return {
        TORVO_ACCESSOR(IAnimationStateNetworkProvider, AnimationStateNetworkProvider),
        TORVO_ACCESSOR(IAnimation, AnimationModule),
        TORVO_ACCESSOR(IEnlighten, EnlightenModule),
        TORVO_ACCESSOR(IIMGUI, IMGUIModule),
        TORVO_ACCESSOR(IPhysics2D, Physics2DModule),
        TORVO_ACCESSOR(IPhysics, PhysicsModule),
        TORVO_ACCESSOR(TextRendering::ITextRendering, TextRenderingModule),
        TORVO_ACCESSOR(IRaycast, RaycastModule),
        TORVO_ACCESSOR(IAudio, AudioModule),
        TORVO_ACCESSOR(IParticleSystem, ParticlesModule),
    };
}
#undef TORVO_ACCESSOR

// DesiredColorSpace reads this on each call, so a test can change the answer after the function is
// installed.
int32_t g_Desired = 1;
int32_t DesiredColorSpace()
{
    return g_Desired;
}
} // namespace

TEST(ModuleInterfaces, EachPointerStartsNullAndKeepsOnlyItsOwnValue)
{
    const std::vector<Accessor> accessors = AllAccessors();
    for (const Accessor& a : accessors)
        EXPECT_EQ(a.get(), nullptr) << a.name;

    // Every setter stores a distinct module; none disturbs another pointer.
    for (size_t i = 0; i < accessors.size(); ++i)
        accessors[i].set(static_cast<int>(i));
    // Reading back only after all setters have run is what reveals a setter that writes into a
    // neighbour's slot.
    for (size_t i = 0; i < accessors.size(); ++i)
        EXPECT_EQ(accessors[i].get(), static_cast<const void*>(&g_ModuleStorage[i])) << accessors[i].name;

    // A module's clean-up clears its pointer again.
    accessors[4].set(-1);
    // Index 4 is Physics2DModule, so reordering AllAccessors breaks this pair of checks.
    EXPECT_EQ(GetPhysics2DModule(), nullptr);
    EXPECT_NE(GetPhysicsModule(), nullptr);
    for (const Accessor& a : accessors)
        a.set(-1);
    for (const Accessor& a : accessors)
        EXPECT_EQ(a.get(), nullptr) << a.name;
}

TEST(ModuleInterfaces, ModulesNoPlayerModuleFillsAreAbsent)
{
    EXPECT_EQ(GetStereoDeviceModule(), nullptr);
    EXPECT_EQ(GetFrameStartModule(), nullptr);
    EXPECT_EQ(GetCullingModule(), nullptr);
    EXPECT_EQ(GetLightingModule(), nullptr);
    EXPECT_EQ(GetPauseModule(), nullptr);
}

TEST(ModuleInterfaces, ColorSpaceIsUnknownUntilThePlayerSettingsAnswer)
{
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(GetCachedColorSpace(), -1);

    SetDesiredColorSpaceFunction(&DesiredColorSpace);
    g_Desired = 1;
    EXPECT_EQ(GetActiveColorSpace(), 1);
    EXPECT_EQ(GetCachedColorSpace(), 1);
    g_Desired = 0; // e.g. linear asked for on a device without linear support
    // The cached getter does not ask the function: it still gives 1 although g_Desired is 0, until
    // GetActiveColorSpace asks again and stores 0.
    EXPECT_EQ(GetCachedColorSpace(), 1);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    EXPECT_EQ(GetCachedColorSpace(), 0);

    // Without the settings the cache keeps the last answer.
    SetDesiredColorSpaceFunction(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(GetCachedColorSpace(), 0);
}
