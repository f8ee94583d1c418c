/*
 * Holds one process-wide table that gives each slot a manager object and a class ID, and fills it
 * from manager files. InitializeManagerContext must run before loading, because a loaded object is
 * accepted only if its class fits the class ID of its slot. Objects come from the file provider
 * through LoadManagerObject and enter the table through InstallLoadedManager, first the few needed
 * before graphics, then those chosen by a mask. A manager being destroyed takes itself out of the
 * table.
 */
#include "engine/objects/GameManager.h"

#include "engine/core/utilities/Format.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtr.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(GameManager, "GameManager")
TORVO_IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager, "GlobalGameManager")
TORVO_IMPLEMENT_ABSTRACT_CLASS(LevelGameManager, "LevelGameManager")

namespace
{
#define TORVO_MANAGER_SLOT_NAME(slot, className) className,
// Expands the same macros as the ManagerSlot enum, so index and slot number agree: entry 8 is
// "DelayedCallManager", matching kDelayedCallManager.
const char* const kManagerClassNames[kManagerCount] = {
    TORVO_GLOBAL_MANAGER_SLOTS(TORVO_MANAGER_SLOT_NAME) TORVO_LEVEL_MANAGER_SLOTS(TORVO_MANAGER_SLOT_NAME)};
#undef TORVO_MANAGER_SLOT_NAME

// The loading order of the managers needed before graphics.
const int32_t kNoGraphicsSlots[] = {kPlayerSettings,   kInputManager,    kBuildSettings,
                                    kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoadManager};

// Initialised at compile time, so constructors of other static objects already find null managers
// and class IDs of -1.
constinit ManagerContext s_Context = []
{
    ManagerContext context;
    for (int32_t i = 0; i < kManagerCount; i++)
    {
        context.m_Managers[i] = nullptr;
        context.m_ManagerClassIDs[i] = -1;
    }
    return context;
}();

// Set from outside and not owned here; while it is null, loading fails.
ManagerFileProvider* s_FileProvider = nullptr;

bool IsValidSlot(int32_t slot)
{
    return slot >= 0 && slot < kManagerCount;
}

// Whether the object may sit in the slot: its class is the slot's registered class or derives from it.
bool IsOfSlotClass(const Object* object, int32_t slot)
{
    const int32_t classID = s_Context.m_ManagerClassIDs[slot];
    // A class ID of -1 means not looked up yet or not registered, and then no object fits the
    // slot.
    return object != nullptr && classID != -1 && IsClassDerivedFrom(object->GetClassID(), classID);
}

// Loads the object at the slot's path ID and answers it only when it is of the slot's class; anything
// else (a damaged or mismatched file) never reaches the slot, whose accessors cast to that class.
Object* LoadManagerObject(const std::string& path, int32_t slot)
{
    if (s_FileProvider == nullptr)
        return nullptr;
    // Path IDs start at 1 while slots start at 0: slot 10, BuildSettings, is read from path ID 11.
    const int32_t instanceID = s_FileProvider->GetInstanceIDFromPathAndFileID(path, slot + 1);
    Object* object = PPtr<Object>::FromInstanceID(instanceID).Dereference();
    return IsOfSlotClass(object, slot) ? object : nullptr;
}

// Puts a manager read from disk into its slot. Reading ran its AfterLoad; a manager new to the slot
// then repairs what it read (a damaged file may hold values its update cannot live with).
void InstallLoadedManager(int32_t slot, Object* manager)
{
    // Must be worked out before the store below overwrites the old pointer. Loading the same
    // object again skips the repair, and a null manager just empties the slot.
    const bool isNew = manager != nullptr && s_Context.m_Managers[slot] != manager;
    s_Context.m_Managers[slot] = manager;
    if (isNew)
        manager->CheckConsistency();
}
} // namespace

void GameManager::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Searches the whole table, because SetManagerPtrInContext can put one manager into several
    // slots. A slot that already holds a successor is left as it is.
    for (int32_t i = 0; i < kManagerCount; i++)
    {
        if (s_Context.m_Managers[i] == this)
            s_Context.m_Managers[i] = nullptr;
    }
}

template <class TransferFunction> void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
TORVO_IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)

const char* GlobalGameManager::GetName() const
{
    return Object::ClassIdToName(GetClassID());
}

const char* LevelGameManager::GetName() const
{
    return Object::ClassIdToName(GetClassID());
}

ManagerContext& GetManagerContext()
{
    return s_Context;
}

const char* GetManagerSlotClassName(int32_t slot)
{
    return IsValidSlot(slot) ? kManagerClassNames[slot] : "";
}

void InitializeManagerContext()
{
    for (int32_t i = 0; i < kManagerCount; i++)
        s_Context.m_ManagerClassIDs[i] = Object::ClassNameToId(kManagerClassNames[i]);
}

Object* GetManagerFromContext(int32_t slot)
{
    return IsValidSlot(slot) ? s_Context.m_Managers[slot] : nullptr;
}

bool HasManagerInContext(int32_t slot)
{
    return GetManagerFromContext(slot) != nullptr;
}

// Stores the pointer as given, without the class test and consistency check of the loading path,
// so the caller must pass an object of the slot's class, or null to empty the slot. A slot number
// out of range is ignored.
void SetManagerPtrInContext(int32_t slot, Object* manager)
{
    if (IsValidSlot(slot))
        s_Context.m_Managers[slot] = manager;
}

ManagerFileProvider* GetManagerFileProvider()
{
    return s_FileProvider;
}

void SetManagerFileProvider(ManagerFileProvider* provider)
{
    s_FileProvider = provider;
}

std::string LoadGlobalManagersNoGraphics(const std::string& path)
{
    for (int32_t slot : kNoGraphicsSlots)
    {
        Object* manager = LoadManagerObject(path, slot);
        InstallLoadedManager(slot, manager);
        // Stops at the first failure: if slot 10 fails, slots 0 and 1 stay filled, slot 10 is now
        // empty, and 6, 11 and 19 are not touched.
        if (manager == nullptr)
        {
            return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or "
                          "built with mismatching\r\neditor and platform support versions.",
                          kManagerClassNames[slot], slot);
        }
    }
    return std::string();
}

std::string LoadGlobalManagersWithGraphics(const std::string& managerPath, const std::string& preloadDataPath,
                                           uint32_t slotMask)
{
    for (int32_t slot = 0; slot < kGlobalManagerCount; slot++)
    {
        // Bit n stands for slot n, so a mask of 6 selects slots 1 and 2. A slot passed over here
        // keeps what it holds, while a selected one whose load fails is emptied and the loop goes
        // on.
        if ((slotMask & (1u << slot)) == 0 || s_Context.m_ManagerClassIDs[slot] == -1)
            continue;
        InstallLoadedManager(slot, LoadManagerObject(managerPath, slot));
    }

    Object* preloadData = nullptr;
    if (s_FileProvider != nullptr)
    {
        const int32_t instanceID = s_FileProvider->GetInstanceIDFromPathAndFileID(preloadDataPath, 1);
        preloadData = PPtr<Object>::FromInstanceID(instanceID).Dereference();
    }
    const int32_t preloadDataClassID = Object::ClassNameToId("PreloadData");
    // Also ends the function when there is no provider, since preloadData is then still null; the
    // calls below can therefore use the provider without a test.
    if (preloadData == nullptr || preloadDataClassID == -1 ||
        !IsClassDerivedFrom(preloadData->GetClassID(), preloadDataClassID))
        return "PreloadData is missing. It should always be there.";

    std::vector<int32_t> assets;
    s_FileProvider->CollectPreloadDataAssets(*preloadData, assets);
    s_FileProvider->LoadObjectsThreaded(assets);
    if (!s_FileProvider->LoadFileCompletely(preloadDataPath))
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return std::string();
}

void RegisterGameManagerClassCallbacks()
{
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(LevelGameManager::kClassID, &LevelGameManager::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
