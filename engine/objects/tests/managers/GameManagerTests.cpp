/*
 * Checks the table of manager slots and the two loads that fill it from global manager files.
 * FakeManagerFiles stands in for the disk: tests enter a class ID under a file name and path ID,
 * run a load, then compare its returned error text, the recorded reads and the slots. The path ID
 * is the slot number plus one. Objects that reach a slot are deleted by the fixture's TearDown;
 * objects that don't, such as preload data or one of the wrong class, have to be deleted by the
 * test through their recorded instance ID.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/managers/ManagersTestClasses.h"

using namespace managers_test;

namespace
{
const char* const kGlobalFile = "globalgamemanagers";
const char* const kPreloadFile = "globalgamemanagers.assets";

// The number in the text is the slot and not the path ID: build settings, at path ID 11, are
// reported as #10. The line breaks are part of the compared text.
std::string LoadFailure(const char* className, int slot)
{
    return std::string("Failed to load ") + className + " (internal index #" + std::to_string(slot) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform "
           "support versions.";
}

class ManagerContextTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t slot = 0; slot < kManagerCount; slot++)
        {
            // The slot is read again on each turn, so a manager held by two slots is found and
            // deleted only once.
            if (Object* manager = GetManagerFromContext(slot))
                Object::DeleteInstance(manager); // empties every slot that holds it
        }
        for (int32_t slot = 0; slot < kManagerCount; slot++)
            SetManagerPtrInContext(slot, nullptr);
    }

    // A "globalgamemanagers" with every registered manager at path ID slot + 1.
    void MakeCompleteManagerFile()
    {
        // Maps path ID to class ID. For example, 141 at path ID 11 belongs to slot 10, the build
        // settings.
        auto& file = m_Files.m_Files[kGlobalFile];
        file[1] = 129;
        file[2] = 13;
        file[7] = 30;
        file[8] = 5;
        file[11] = 141;
        file[12] = 47;
        file[20] = 300;
    }

    // The reads are recorded as instance IDs, so the path ID has to be found through the location
    // kept for each. Both lookups use at(), which throws on an unknown index or ID instead of
    // adding an entry.
    int64_t PathIdOfRead(size_t index) { return m_Files.m_Locations.at(m_Files.m_Reads.at(index)).second; }

    FakeManagerFiles m_Files;
};

TEST(ManagerClassesTest, BaseClassesAreAbstractWithFixedIdsAndBases)
{
    EXPECT_STREQ(Object::ClassIdToName(9), "GameManager");
    EXPECT_STREQ(Object::ClassIdToName(6), "GlobalGameManager");
    EXPECT_STREQ(Object::ClassIdToName(3), "LevelGameManager");
    // The first argument is the derived class and the second the base. 6 and 3 are siblings under
    // 9, so neither derives from the other.
    EXPECT_TRUE(IsClassDerivedFrom(6, 9));
    EXPECT_TRUE(IsClassDerivedFrom(3, 9));
    EXPECT_TRUE(IsClassDerivedFrom(9, 0));
    EXPECT_FALSE(IsClassDerivedFrom(3, 6));
    EXPECT_TRUE(IsClassDerivedFrom(129, 6));
    EXPECT_TRUE(IsClassDerivedFrom(104, 3));
    // The base classes have IDs and names, but asking for an instance of one gives null.
    for (int32_t classID : {9, 6, 3})
        EXPECT_EQ(Object::CreateByClassId(classID, 0, kMemBaseObject, kRegisterNow), nullptr) << classID;
}

TEST(ManagerClassesTest, ManagersAnswerTheirClassNameAndDefaultOperations)
{
    Object* settings = Object::CreateByClassId(129, 0, kMemBaseObject, kRegisterNow);
    Object* render = Object::CreateByClassId(104, 0, kMemBaseObject, kRegisterNow);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(render, nullptr);
    EXPECT_STREQ(settings->GetName(), "PlayerSettings");
    EXPECT_STREQ(render->GetName(), "RenderSettings");
    EXPECT_TRUE(static_cast<GameManager*>(settings)->IsManagerObject());
    Object::DeleteInstance(settings);
    Object::DeleteInstance(render);
}

TEST(ManagerContextTableTest, SlotsHaveFixedClassNamesAndRegisteredClassIds)
{
    struct Slot
    {
        int32_t slot;
        const char* name;
        int32_t classID;
    };
    // A class ID of -1 marks a slot whose class isn't registered here. Such a slot still has its
    // name, but the loads pass over it.
    const Slot slots[] = {
        {0, "PlayerSettings", 129},
        {1, "InputManager", 13},
        {2, "TagManager", -1},
        {5, "MonoManager", -1},
        {6, "GraphicsSettings", 30},
        {7, "TimeManager", 5},
        {10, "BuildSettings", 141},
        {11, "QualitySettings", 47},
        {13, "NetworkManager", -1},
        {14, "MasterServerInterface", -1},
        {15, "NavMeshAreas", -1},
        {17, "TorvoAdsSettings", -1},
        {19, "RuntimeInitializeOnLoadManager", 300},
        {22, "TorvoConnectSettings", -1},
        {23, "SceneSettings", -1},
        {24, "RenderSettings", 104},
        {25, "LightmapSettings", -1},
        {26, "NavMeshSettings", -1},
    };
    for (const Slot& s : slots)
    {
        EXPECT_STREQ(GetManagerSlotClassName(s.slot), s.name) << s.slot;
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[s.slot], s.classID) << s.slot;
    }
    // 27 is just past the last slot, and -1 is just before the first. The name lookup answers with
    // an empty string and the pointer lookup with null.
    EXPECT_STREQ(GetManagerSlotClassName(27), "");
    EXPECT_EQ(GetManagerFromContext(-1), nullptr);
    EXPECT_EQ(GetManagerFromContext(27), nullptr);
}

TEST_F(ManagerContextTest, SettingAndReadingSlots)
{
    Object* render = Object::CreateByClassId(104, 0, kMemBaseObject, kRegisterNow);
    EXPECT_FALSE(HasManagerInContext(kRenderSettings));
    SetManagerPtrInContext(kRenderSettings, render);
    EXPECT_TRUE(HasManagerInContext(kRenderSettings));
    EXPECT_EQ(GetManagerFromContext(kRenderSettings), render);
    EXPECT_EQ(GetManagerPtrFromContext(kRenderSettings), static_cast<void*>(render));
    EXPECT_EQ(GetManagerContext().m_Managers[24], render);
    // No check follows; the call only has to return without writing outside the table.
    SetManagerPtrInContext(99, render); // out of range: ignored
}

TEST_F(ManagerContextTest, DeletingAManagerEmptiesEverySlotHoldingIt)
{
    Object* time = Object::CreateByClassId(5, 0, kMemBaseObject, kRegisterNow);
    Object* other = Object::CreateByClassId(13, 0, kMemBaseObject, kRegisterNow);
    SetManagerPtrInContext(kTimeManager, time);
    SetManagerPtrInContext(kAudioManager, time);
    // A second manager that must survive, showing that only the slots holding the deleted object
    // are emptied.
    SetManagerPtrInContext(kInputManager, other);
    Object::DeleteInstance(time);
    EXPECT_EQ(GetManagerFromContext(kTimeManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kAudioManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kInputManager), other);
}

TEST_F(ManagerContextTest, NoGraphicsLoadsTheSixManagersInOrderFromIndexPlusOne)
{
    MakeCompleteManagerFile();
    EXPECT_EQ(LoadGlobalManagersNoGraphics(kGlobalFile), "");
    ASSERT_EQ(m_Files.m_Reads.size(), 6u);
    // These are slots 0, 1, 10, 6, 11 and 19, each plus one. The order isn't ascending: build
    // settings are read before graphics settings.
    const int64_t expectedPathIDs[] = {1, 2, 11, 7, 12, 20};
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(PathIdOfRead(i), expectedPathIDs[i]) << i;
    for (int32_t slot : {0, 1, 10, 6, 11, 19})
    {
        ASSERT_NE(GetManagerFromContext(slot), nullptr) << slot;
        EXPECT_EQ(GetManagerFromContext(slot)->GetClassID(), GetManagerContext().m_ManagerClassIDs[slot]);
    }
    EXPECT_EQ(GetManagerFromContext(kTimeManager), nullptr); // not a before-graphics manager
}

TEST_F(ManagerContextTest, NoGraphicsMissingBuildSettingsStopsWithItsNameAndNumber)
{
    MakeCompleteManagerFile();
    // Path ID 11 is slot 10, the third in load order. The failed attempt counts as a read too,
    // which makes three, and the input manager loaded before it stays in its slot.
    m_Files.m_Files[kGlobalFile].erase(11);
    EXPECT_EQ(LoadGlobalManagersNoGraphics(kGlobalFile), LoadFailure("BuildSettings", 10));
    EXPECT_EQ(m_Files.m_Reads.size(), 3u); // slots 6, 11 and 19 were not attempted
    EXPECT_NE(GetManagerFromContext(kInputManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kGraphicsSettings), nullptr);
}

TEST_F(ManagerContextTest, NoGraphicsWrongClassFailsTheSlot)
{
    MakeCompleteManagerFile();
    // Path ID 2 is slot 1, which expects class 13.
    m_Files.m_Files[kGlobalFile][2] = 5; // a time manager where the input manager belongs
    EXPECT_EQ(LoadGlobalManagersNoGraphics(kGlobalFile), LoadFailure("InputManager", 1));
    EXPECT_EQ(m_Files.m_Reads.size(), 2u);
    // The object of the wrong class never reaches the slot, whose accessors cast to the slot's class.
    EXPECT_EQ(GetManagerFromContext(kInputManager), nullptr);
    // The object was created by the read but sits in no slot, so TearDown wouldn't find it.
    Object::DeleteInstance(Object::IDToPointer(m_Files.m_IDs.at({kGlobalFile, 2})));
}

TEST_F(ManagerContextTest, WithGraphicsLeavesASlotEmptyWhenItsObjectHasAnotherClass)
{
    MakeCompleteManagerFile();
    // Without an object of class 150 here the load would return the missing preload data error and
    // not the empty string expected below.
    m_Files.m_Files[kPreloadFile][1] = 150;
    m_Files.m_Files[kGlobalFile][kTimeManager + 1] = 13; // an input manager where the time manager belongs
    m_Files.m_Files[kGlobalFile][kQualitySettings + 1] =
        5; // a time manager where the quality settings belong
    // Unlike the load without graphics, this one goes on after a wrong class: it leaves the slot
    // empty and reports no error.
    EXPECT_EQ(LoadGlobalManagersWithGraphics(kGlobalFile, kPreloadFile, 0xFFFFFFFFu), "");
    EXPECT_EQ(GetManagerFromContext(kTimeManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kQualitySettings), nullptr);
    // The slots around them hold their own classes.
    ASSERT_NE(GetManagerFromContext(kInputManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kInputManager)->GetClassID(), 13);
    ASSERT_NE(GetManagerFromContext(kBuildSettings), nullptr);
    EXPECT_EQ(GetManagerFromContext(kBuildSettings)->GetClassID(), 141);
    // These three objects are in no slot: the two of the wrong class and the preload data. Path ID
    // 1 stands for the preload file here, because object 1 of the global file is in its slot and
    // is left to TearDown.
    for (const int64_t pathID : {int64_t(kTimeManager + 1), int64_t(kQualitySettings + 1), int64_t(1)})
    {
        // The conditional yields a character pointer, so a temporary string is made, and binding
        // it to a const reference keeps it alive for the loop body.
        const std::string& file = pathID == 1 ? kPreloadFile : kGlobalFile;
        Object::DeleteInstance(Object::IDToPointer(m_Files.m_IDs.at({file, pathID})));
    }
}

TEST_F(ManagerContextTest, NoGraphicsWithoutAnyFileFailsTheFirstSlot)
{
    // The provider has no entries at all, so the load stops at slot 0, the first in its order.
    EXPECT_EQ(LoadGlobalManagersNoGraphics(kGlobalFile), LoadFailure("PlayerSettings", 0));
}

TEST_F(ManagerContextTest, WithGraphicsLoadsMaskedRegisteredSlotsAndThePreloadData)
{
    MakeCompleteManagerFile();
    // Objects for unregistered slots are never asked for.
    m_Files.m_Files[kGlobalFile][16] = 5;
    m_Files.m_Files[kPreloadFile][1] = 150;
    m_Files.m_PreloadAssets = {40, 42, 44};
    ASSERT_EQ(LoadGlobalManagersNoGraphics(kGlobalFile), "");
    const size_t readsBefore = m_Files.m_Reads.size();

    // Sets all bits but that of slot 7, giving 0xFFFFFF7F. One bit stands for one slot.
    uint32_t mask = 0xFFFFFFFFu & ~(1u << kTimeManager);
    EXPECT_EQ(LoadGlobalManagersWithGraphics(kGlobalFile, kPreloadFile, mask), "");
    // The six managers were already in memory: only the preload data was read.
    ASSERT_EQ(m_Files.m_Reads.size(), readsBefore + 1);
    EXPECT_EQ(m_Files.m_Locations.at(m_Files.m_Reads.back()).first, kPreloadFile);
    EXPECT_EQ(GetManagerFromContext(kTimeManager), nullptr); // masked out
    for (int32_t slot : {15, 17, 18, 20, 21, 22})
        EXPECT_EQ(GetManagerFromContext(slot), nullptr) << slot;
    ASSERT_EQ(m_Files.m_ThreadedLoads.size(), 1u);
    // All the preload assets are handed over in one batch and in the order listed.
    EXPECT_EQ(m_Files.m_ThreadedLoads[0], (std::vector<int32_t>{40, 42, 44}));
    ASSERT_EQ(m_Files.m_CompleteLoads.size(), 1u);
    EXPECT_EQ(m_Files.m_CompleteLoads[0], kPreloadFile);

    // The time manager with its bit set is loaded; preload data is looked up by its ID again.
    Object* preloadData = Object::IDToPointer(m_Files.m_IDs.at({kPreloadFile, 1}));
    EXPECT_EQ(LoadGlobalManagersWithGraphics(kGlobalFile, kPreloadFile, 1u << kTimeManager), "");
    ASSERT_NE(GetManagerFromContext(kTimeManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kTimeManager)->GetClassID(), 5);
    Object::DeleteInstance(preloadData);
}

TEST_F(ManagerContextTest, WithGraphicsFailures)
{
    MakeCompleteManagerFile();
    // The preload file has no entry yet. The slots are filled before that is noticed, which is why
    // the time manager is present despite the error.
    EXPECT_EQ(LoadGlobalManagersWithGraphics(kGlobalFile, kPreloadFile, 0xFFFFFFFFu),
              "PreloadData is missing. It should always be there.");
    EXPECT_NE(GetManagerFromContext(kTimeManager), nullptr); // missing managers are tolerated

    // An object of another class gives the same error as a missing one. The mask of 0 keeps all
    // manager slots out of this load.
    m_Files.m_Files[kPreloadFile][1] = 5; // not a preload data
    EXPECT_EQ(LoadGlobalManagersWithGraphics(kGlobalFile, kPreloadFile, 0),
              "PreloadData is missing. It should always be there.");
    Object::DeleteInstance(Object::IDToPointer(m_Files.m_IDs.at({kPreloadFile, 1})));

    FakeManagerFiles other; // fresh IDs, so the preload data is read anew
    // Only the preload data is entered. With a mask of 0 no manager is asked for, so the global
    // file can stay empty.
    other.m_Files[kPreloadFile][1] = 150;
    // Starts the instance IDs at 1000, away from those handed out by the fixture's provider, whose
    // managers are still in memory.
    other.m_NextID = 1000;
    // The preload data is now found and of the right class, so the load gets as far as its last
    // step before failing.
    other.m_FailCompleteLoad = true;
    EXPECT_EQ(LoadGlobalManagersWithGraphics(kGlobalFile, kPreloadFile, 0),
              "PlayerInitEngineGraphics: Loading game manager assets failed");
    Object::DeleteInstance(Object::IDToPointer(other.m_IDs.at({kPreloadFile, 1})));
    // Puts the fixture's provider back while the local one still exists, so neither setting goes
    // on pointing at an object that is about to go out of scope.
    SetPersistentObjectProvider(&m_Files);
    SetManagerFileProvider(&m_Files);
}
} // namespace
