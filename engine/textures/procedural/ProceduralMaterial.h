#pragma once
// ProceduralMaterial (class 185): a material whose textures the procedural-texture kit generates at run
// time from a package. It keeps the package, the graph's name, its output textures and its inputs with
// their values; it decides by its loading behaviour when the outputs are generated, hands snapshots of
// its data record to the generation system and takes the results back.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/objects/PPtr.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/shaders/Material.h"
#include "engine/textures/procedural/ProceduralTextureRecord.h"

class ProceduralMaterial;
class ProceduralTexture;
class SubstanceArchive;
class Texture2D;
struct SubstancePackageData;

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One input of the graph.
struct SubstanceInput
{
    enum Flags : uint32_t
    {
        kNeverHint = 0x1,
        kChanged = 0x2,
        kHint = 0x4,
        kDirty = 0x8,
        kClamp = 0x10
    };
    enum EditType : int32_t
    {
        kEditEnum = 7,
        kEditTexture = 8
    };
    enum InternalType : int32_t
    {
        kFloat1 = 0,
        kFloat4 = 3,
        kInteger = 4,
        kImage = 5,
        kInteger2 = 8,
        kInteger4 = 10
    };

    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    int32_t type = 0;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t currentUID = 0; // the input's UID after linking; not saved
    std::vector<std::string> componentLabels;
    float minimum = 0;
    float maximum = 0;
    float step = 0;
    uint32_t flags = 0;
    std::vector<uint32_t> alteredTexturesUID; // sorted, without repeats
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Components of a kit input type: 1 to 4 for the float vectors, 1 for an integer, 2 to 4 for the
// integer vectors; 0 for images and the unsupported types.
int32_t GetSubstanceInputComponentCount(int32_t internalType);
bool IsSubstanceIntegerInputType(int32_t internalType);
// The kit input types a stored material may carry (0 to 5 and 8 to 10).
bool IsKnownSubstanceInputType(int32_t internalType);

// The image of an image input as the kit gets it when the input is pushed.
struct SubstanceInputImage
{
    int32_t texture = 0; // instance ID of the image input's texture, 0 when missing
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // RGBA8, owned
};

// The linked form of the package for the materials linked together (made by linking on the generation
// worker); reference-counted. The last release forgets it in the generation system and releases its kit
// handle.
struct SubstanceLinkedData : public ThreadSharedObject
{
    SubstanceLinkedData() = default;
    ~SubstanceLinkedData() override;

    std::vector<uint8_t> data;          // the linked bytes, unless package-owned
    void* kitHandle = nullptr;          // the kit handle created from the bytes (owned)
    std::atomic<uint32_t> inUse{0};     // materials whose generated results are not yet uploaded
    bool packageOwned = false;          // the bytes are the package's saved linked data
    SubstancePackageData* package = nullptr; // held while package-owned
    int32_t budgetLevel = 0;
    int32_t inactiveBudgetLevel = 4;
};

// Everything the generation worker needs of a material; also the snapshot type of the generation system.
struct ProceduralMaterialData
{
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    void SetLinkedData(SubstanceLinkedData* linked);
    void SetPackage(SubstancePackageData* package);

    int32_t owner = 0;
    SubstanceLinkedData* linkedData = nullptr;
    SubstancePackageData* package = nullptr;
    std::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceInputImage> inputImages;
    std::vector<ProceduralTextureRecord> textureRecords;
    Hash128 m_Hash;
    int32_t m_LoadingBehavior = 1;
};

// What the material asks of the generation system. The system installs itself when it is created; while
// none is installed nothing is queued (the material still loads and keeps its placeholders).
// What a wait for the generation reports while it waits: the link snapshots it waits for are added to
// `total`, those linked since to `done` (at most the total), and `*progress` (when set) becomes
// done x scale / total, or 1 while the total is 0. A load waiting on the preload thread hands over its
// operation's progress, which the main thread reads meanwhile.
struct SubstanceWaitProgress
{
    std::atomic<float>* progress = nullptr;
    float scale = 1.0f;
    int32_t total = 0;
    int32_t done = 0;
};

class ISubstanceSystem
{
public:
    virtual ~ISubstanceSystem() = default;
    virtual void QueueSubstance(ProceduralMaterial& material) = 0;
    // True when a link request for the material was already queued.
    virtual bool QueueLinking(ProceduralMaterial& material) = 0;
    virtual void AddAnimated(ProceduralMaterial& material) = 0;
    virtual void RemoveAnimated(ProceduralMaterial& material) = 0;
    virtual void RemoveUser(ProceduralMaterial& material, void* kitHandle) = 0;
    virtual void WaitForAll(SubstanceWaitProgress* progress) = 0;
    void WaitForAll() { WaitForAll(nullptr); }
    // The player loop's step (and the load integration's, with the load's blocking flag).
    virtual void Update(bool blocking) = 0;
    // True while messages, results or device waits are outstanding.
    virtual bool IsBusy() const = 0;
    // A load operation starts: the load generation rises.
    virtual void BeginLoad() = 0;
};
void SetSubstanceSystem(ISubstanceSystem* system);
ISubstanceSystem* GetSubstanceSystem();

class ProceduralMaterial : public Material
{
    TORVO_DECLARE_CLASS(ProceduralMaterial, Material, 185)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    enum Flags : uint32_t
    {
        kAnimated = 0x4,
        kSharedOutputs = 0x8,
        kConstantSizeAndSeed = 0x20,
        kExplicitRequest = 0x40,
        kShareLinkedData = 0x80,
        kBroken = 0x800,
        kReadable = 0x1000,
        kHoldsLinkedData = 0x8000,
        kOutputsCached = 0x10000,
        kInputChangedSinceSave = 0x20000,
        kFrozen = 0x40000,
        kAllOutputsDirty = 0x80000
    };
    enum LoadingBehavior : int32_t
    {
        kGenerateOnRequest = 0,
        kGenerateAtLoad = 1,
        kBaked = 2,
        kBakeAndDiscard = 3,
        kGenerateAtLoadCached = 4,
        kGenerateOnRequestCached = 5
    };

    ProceduralMaterial(MemoryLabel label, CreationRegistration mode);
    ~ProceduralMaterial() override;

    static ProceduralMaterial* Create(int32_t mode);
    void AfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;

    // The copy made when a material of this class is instantiated.
    ProceduralMaterial* Clone();
    void ResolveReferences();
    void RebuildTextures();
    void SetInputValue(const char* inputName, const float value[4]);
    void ApplyInputValue(SubstanceInput& input, const SubstanceValue& value);
    SubstanceInput* FindInput(const char* name);
    void* GetKitHandle() const;
    void ReleaseLinkedData();
    // Throws the script's InvalidOperationException when the material was frozen.
    void CheckNotFrozen(const char* operation) const;
    void TakeSnapshot(ProceduralMaterialData& snapshot) const;
    void ApplySnapshot(const ProceduralMaterialData& snapshot);
    // The texture reload step for all procedural materials (installed as the textures' reload callback).
    static void ReloadAll(bool unload, bool reload);

    bool IsBroken() const { return (m_Data.m_Flags & kBroken) != 0; }
    int32_t GetLoadingBehavior() const { return m_Data.m_LoadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.m_LoadingBehavior = behavior; }
    uint32_t GetFlags() const { return m_Data.m_Flags; }
    void SetFlags(uint32_t flags) { m_Data.m_Flags = flags; }
    int32_t GetPendingGenerations() const { return m_PendingGenerations; }
    void SetPendingGenerations(int32_t count) { m_PendingGenerations = count; }
    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    std::vector<SubstanceInput>& GetInputs() { return m_Data.m_Inputs; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    void SetPackage(SubstanceArchive* package);
    int32_t GetPackageInstanceID() const;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastTime = 0;

private:
    void MarkAllInputsDirty();
    void RecreateTextures();
    void QueueGeneration();

    int32_t m_PendingGenerations = 0;
    PPtr<SubstanceArchive> m_SubstancePackage;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
};

void RegisterProceduralClassCallbacks();
