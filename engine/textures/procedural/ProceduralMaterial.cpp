/*
 * Loads and saves a material whose textures are generated from a package, and decides when that
 * generation is asked for. AfterLoad resolves the references into m_Data and, for the two at-load
 * behaviours, queues a generation; later requests come through RebuildTextures, which first gives
 * a clone its own textures. The generation system works on copies: TakeSnapshot copies m_Data out,
 * and ApplySnapshot brings the results back while keeping the input values set meanwhile. Linked
 * data and package are reference-counted and change hands only through their setters. kBroken in
 * the flags stops loading from queueing work and stops inputs from being set.
 */
#include "engine/textures/procedural/ProceduralMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/Scripting.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"

TORVO_IMPLEMENT_CLASS(ProceduralMaterial, "ProceduralMaterial")

namespace
{
// Borrowed, not owned: SetSubstanceSystem replaces the pointer without deleting the old system. It
// may be null, so each use in this code tests it first.
ISubstanceSystem* s_System = nullptr;
} // namespace

void SetSubstanceSystem(ISubstanceSystem* system)
{
    s_System = system;
}

ISubstanceSystem* GetSubstanceSystem()
{
    return s_System;
}

int32_t GetSubstanceInputComponentCount(int32_t internalType)
{
    // The float types are numbered from 0, so type 0 has one component and type 3 has four.
    if (internalType >= 0 && internalType <= 3)
        return internalType + 1;
    if (internalType == SubstanceInput::kInteger)
        return 1;
    // The integer vectors start at 8 for two components, hence the 6: type 8 gives 2 and type 10
    // gives 4.
    if (internalType >= SubstanceInput::kInteger2 && internalType <= SubstanceInput::kInteger4)
        return internalType - 6;
    return 0;
}

bool IsSubstanceIntegerInputType(int32_t internalType)
{
    // The integer types are not one run of numbers: the single integer is 4, the vectors are 8 to
    // 10, and image type 5 lies between them.
    return internalType == SubstanceInput::kInteger ||
           (internalType >= SubstanceInput::kInteger2 && internalType <= SubstanceInput::kInteger4);
}

bool IsKnownSubstanceInputType(int32_t internalType)
{
    return (internalType >= 0 && internalType <= SubstanceInput::kImage) ||
           (internalType >= SubstanceInput::kInteger2 && internalType <= SubstanceInput::kInteger4);
}

template <class TransferFunction> void SubstanceValue::Transfer(TransferFunction& transfer)
{
    // Each component is stored as a field of its own under this literal name, so the names are
    // part of the saved format.
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template <class TransferFunction> void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
    transfer.Align();
}

template <class TransferFunction> void SubstanceInput::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored fields. Strings vary in length, so an
    // Align follows each one to bring the next field back to an aligned position; reading and
    // writing share the code and so stay in step.
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(label, "label");
    transfer.Align();
    transfer.Transfer(group, "group");
    transfer.Align();
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    if constexpr (TransferFunction::IsReading())
    {
        // A loaded input has not been pushed to the kit yet, so it starts dirty, and a stored
        // kHint is dropped. Stored flags 0x17 become 0x13 without the two bits and 0x1B with
        // kDirty set.
        flags = (flags & ~(kHint | kDirty)) | kDirty;
        // std::unique removes only neighbouring repeats, so the sort must come first: 7, 3, 7
        // becomes 3, 7, 7 and then 3, 7.
        std::sort(alteredTexturesUID.begin(), alteredTexturesUID.end());
        alteredTexturesUID.erase(std::unique(alteredTexturesUID.begin(), alteredTexturesUID.end()),
                                 alteredTexturesUID.end());
    }
}

// The member initialisers have already set both counted pointers to null when the assignment runs,
// so it finds no old reference to release.
ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
{
    *this = other;
}

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    // The two counted pointers go through their setters so that this copy holds references of its
    // own. The other members are copied by value, the pixels of the input images included, so
    // later changes to the source do not show in the copy. A new field must be added to this list
    // or snapshots will lose it.
    SetLinkedData(other.linkedData);
    SetPackage(other.package);
    owner = other.owner;
    m_PrototypeName = other.m_PrototypeName;
    m_Flags = other.m_Flags;
    m_Inputs = other.m_Inputs;
    inputImages = other.inputImages;
    textureRecords = other.textureRecords;
    m_Hash = other.m_Hash;
    m_LoadingBehavior = other.m_LoadingBehavior;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    // Gives back the references this record holds; a snapshot therefore keeps its linked data and
    // package alive for as long as it exists itself.
    SetLinkedData(nullptr);
    SetPackage(nullptr);
}

void ProceduralMaterialData::SetLinkedData(SubstanceLinkedData* linked)
{
    // The new reference is taken before the old one is released. When both are the same object,
    // the reverse order could drop the last reference and destroy it before it is stored again.
    if (linked != nullptr)
        linked->AddRef();
    if (linkedData != nullptr)
        linkedData->Release(kMemSubstance);
    linkedData = linked;
}

void ProceduralMaterialData::SetPackage(SubstancePackageData* data)
{
    // The same order as in SetLinkedData, for the same reason: setting the package that is already
    // held must not let its count reach zero.
    if (data != nullptr)
        data->Acquire();
    if (package != nullptr)
        package->Drop();
    package = data;
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, CreationRegistration mode) : Material(label, mode)
{
}

ProceduralMaterial::~ProceduralMaterial() = default;

ProceduralMaterial* ProceduralMaterial::Create(int32_t mode)
{
    ProceduralMaterial* material =
        static_cast<ProceduralMaterial*>(Object::CreateByClassId(kClassID, 0, kMemBaseObject, kRegisterNow));
    if (material == nullptr)
        return nullptr;
    // The object must be reset before AfterLoad runs. At this point it has no textures, so
    // ResolveReferences marks it kBroken and nothing is queued for it; Clone later overwrites that
    // mark.
    material->Reset();
    material->AfterLoad(mode);
    return material;
}

void ProceduralMaterial::SetPackage(SubstanceArchive* package)
{
    m_SubstancePackage = package;
}

int32_t ProceduralMaterial::GetPackageInstanceID() const
{
    return m_SubstancePackage.GetInstanceID();
}

// Sets kDirty on the inputs and leaves their kChanged bits as they are. The material's own
// kAllOutputsDirty goes with it, so that the outputs count as out of date too.
void ProceduralMaterial::MarkAllInputsDirty()
{
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= SubstanceInput::kDirty;
    m_Data.m_Flags |= kAllOutputsDirty;
}

void ProceduralMaterial::AfterLoad(int32_t awakeMode)
{
    Material::AfterLoad(awakeMode);
    // Snapshots copy this ID along with the rest of the record, which ties a result to its
    // material without a pointer to it.
    m_Data.owner = GetInstanceID();
    // Must run before the loop below, because it fills textureRecords from the textures.
    ResolveReferences();
    // An output whose alpha comes from another output by kind learns that output's package UID.
    for (ProceduralTextureRecord& record : m_Data.textureRecords)
    {
        // Zero means that no other output supplies the alpha, and a UID that is already known is
        // kept.
        if (record.AlphaSource == 0 || record.GetAlphaSourcePackageUID() != 0)
            continue;
        // The first output of the wanted type wins when several have it.
        for (const ProceduralTextureRecord& source : m_Data.textureRecords)
            if (source.Type == record.AlphaSource)
            {
                record.SetAlphaSourcePackageUID(source.GetPackageUID());
                break;
            }
    }
    if ((m_Data.m_LoadingBehavior == kGenerateAtLoad || m_Data.m_LoadingBehavior == kGenerateAtLoadCached) &&
        !IsBroken())
    {
        // Set to 1 rather than raised, so loading starts a new count. It is set even when no
        // system is installed, and the generation then stays pending.
        m_PendingGenerations = 1;
        if (s_System != nullptr)
            s_System->QueueSubstance(*this);
    }
    if (s_System != nullptr)
        s_System->AddAnimated(*this);
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Material::CleanupBeforeDestroy();
    // Goes through ReleaseLinkedData instead of leaving it to the record's destructor, since the
    // system must also be told that this material no longer uses the kit handle.
    ReleaseLinkedData();
    if (s_System != nullptr && (m_Data.m_Flags & kAnimated) != 0)
        s_System->RemoveAnimated(*this);
}

// Rebuilds the parts of m_Data that come from object references: the package, the image inputs'
// texture IDs and the texture records. It must be called again whenever m_Textures changes.
// Nothing in it clears kBroken, so a material that failed once stays broken even if a later call
// finds every object.
void ProceduralMaterial::ResolveReferences()
{
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= kBroken;
        return;
    }
    SubstanceArchive* package = m_SubstancePackage;
    if (package == nullptr)
    {
        // The ID of a package that cannot be found is cleared, so the dangling reference is not
        // kept.
        m_SubstancePackage.SetInstanceID(0);
        // Only a bake-and-discard material may go on without its package; it then continues with a
        // null package while its textures are still resolved.
        if (m_Data.m_LoadingBehavior != kBakeAndDiscard)
        {
            m_Data.m_Flags |= kBroken;
            return;
        }
    }
    m_Data.SetPackage(package != nullptr ? &package->GetPackageData() : nullptr);

    // Counts image inputs only, so it differs from the position in m_Inputs. With inputs float,
    // image, float, image, the images take slots 0 and 1.
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != SubstanceInput::kImage)
            continue;
        Texture2D* texture = input.value.texture;
        if (texture == nullptr)
            input.value.texture.SetInstanceID(0);
        if (m_Data.inputImages.size() <= imageIndex)
            m_Data.inputImages.resize(imageIndex + 1);
        // A missing texture still takes its slot, with ID 0, so the images after it keep their
        // places. Only the ID is set here; size and pixels are left as they were.
        m_Data.inputImages[imageIndex++].texture = texture != nullptr ? texture->GetInstanceID() : 0;
    }

    m_Data.textureRecords.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
        {
            // One missing output breaks the whole material. The loop stops here, so the textures
            // after this one neither refresh their records nor get this material set.
            m_Textures[i].SetInstanceID(0);
            m_Data.textureRecords[i] = ProceduralTextureRecord();
            m_Data.m_Flags |= kBroken;
            return;
        }
        // Replaces the record with the texture's own, so changes made only in m_Data's copy are
        // lost at each call.
        m_Data.textureRecords[i] = texture->GetRecord();
        texture->SetMaterial(this);
    }
}

void ProceduralMaterial::QueueGeneration()
{
    // The count goes up before the system is called, so the system already sees this request as
    // pending. It goes up without a system as well.
    ++m_PendingGenerations;
    if (s_System != nullptr)
        s_System->QueueSubstance(*this);
}

void ProceduralMaterial::RebuildTextures()
{
    // The outputs still belong jointly to this material and the one it was cloned from. Generating
    // into them would change both, so replacements are made first.
    if ((m_Data.m_Flags & kSharedOutputs) != 0)
    {
        RecreateTextures();
        return;
    }
    // While the world plays, a bake-and-discard material keeps the textures it has; outside play
    // it may still be generated.
    if (IsWorldPlayingForScripts() && m_Data.m_LoadingBehavior == kBakeAndDiscard)
        return;
    QueueGeneration();
}

void ProceduralMaterial::RecreateTextures()
{
    m_Data.m_Flags &= ~kSharedOutputs;
    if (IsWorldPlayingForScripts() && m_Data.m_LoadingBehavior == kBakeAndDiscard)
        return;
    // Each replacement is made from the texture it replaces. Null entries are skipped here, and
    // ResolveReferences then marks the material broken because of them.
    for (PPtr<ProceduralTexture>& entry : m_Textures)
        if (ProceduralTexture* old = entry)
            entry = ProceduralTexture::CreateReplacement(*old, *this);
    MarkAllInputsDirty();
    // Must follow the replacement loop: the records and the textures' link to their material have
    // to come from the new objects.
    ResolveReferences();
    // These two behaviours generate only when asked, so the rebuild is marked as such a request.
    if (m_Data.m_LoadingBehavior == kGenerateOnRequest ||
        m_Data.m_LoadingBehavior == kGenerateOnRequestCached)
        m_Data.m_Flags |= kExplicitRequest;
    // A material that holds its linked data gets no link request (QueueLinking does nothing for it): its
    // new outputs are queued for generation here, else they would stay placeholders with a generation
    // pending for good.
    if (m_Data.linkedData != nullptr && !IsBroken())
    {
        QueueGeneration();
        return;
    }
    const bool alreadyQueued = s_System != nullptr && s_System->QueueLinking(*this);
    // A link request that was already in the queue has been counted before, so the count rises
    // only for a new one, or when there is no system.
    if (!alreadyQueued)
        ++m_PendingGenerations;
}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    // Create already gives the clone its own instance ID as owner, which is why the fields are
    // copied one by one below: assigning all of m_Data would overwrite that ID.
    ProceduralMaterial* clone = Create(4);
    if (clone == nullptr)
        return nullptr;
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.m_PrototypeName = m_Data.m_PrototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (ProceduralTexture* texture = m_Textures[i])
            texture->SetName((std::string(texture->GetName()) + " (Clone)").c_str());
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.m_Inputs = m_Data.m_Inputs;
    // Replaces the kBroken mark that Create left on the still empty clone, unless the source is
    // broken itself. kSharedOutputs makes the clone's first RebuildTextures create textures of its
    // own; until then it refers to the source's.
    clone->m_Data.m_Flags = (m_Data.m_Flags & ~kConstantSizeAndSeed) | kShareLinkedData | kSharedOutputs;
    clone->m_Data.SetPackage(m_Data.package);
    clone->m_Data.m_LoadingBehavior = m_Data.m_LoadingBehavior;
    clone->m_Data.m_Hash = m_Data.m_Hash;
    // A frozen source gives a clone whose references are not resolved here.
    if ((m_Data.m_Flags & kFrozen) == 0)
        clone->ResolveReferences();
    return clone;
}

// Looks through all names before any label, so an input whose label equals another input's name
// cannot hide it. Both comparisons are exact and the first match wins. The name must not be null,
// and the returned pointer is good only until m_Inputs is assigned or resized, as ApplySnapshot
// does.
SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

// The array must hold four floats even for a one-component input, because all four are copied. An
// unknown name is ignored silently. Nothing is generated here: the new value shows only after a
// rebuild is requested.
void ProceduralMaterial::SetInputValue(const char* inputName, const float value[4])
{
    if (m_Data.m_LoadingBehavior == kBakeAndDiscard && IsWorldPlayingForScripts())
    {
        TORVO_WARNING_OBJ(
            Format("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.",
                   GetName())
                .c_str(),
            GetInstanceID());
        return;
    }
    SubstanceInput* input = FindInput(inputName);
    if (input == nullptr)
        return;
    SubstanceValue v;
    std::memcpy(v.scalar, value, sizeof(v.scalar));
    ApplyInputValue(*input, v);
}

void ProceduralMaterial::ApplyInputValue(SubstanceInput& input, const SubstanceValue& value)
{
    if (IsBroken())
        return;
    SubstanceValue v = value;
    const bool integer = IsSubstanceIntegerInputType(input.internalType);
    if (input.type == SubstanceInput::kEditEnum && !input.enumValues.empty())
    {
        // Only the first component selects the enum item, and its fraction is cut off. A number
        // that no item has falls back to the first item: with items 1, 4 and 9, a request for 5
        // stores 1. Minimum and maximum do not apply in this branch.
        const int32_t chosen = static_cast<int32_t>(v.scalar[0]);
        bool found = false;
        for (const SubstanceEnumItem& item : input.enumValues)
            found = found || item.value == chosen;
        v.scalar[0] = static_cast<float>(found ? chosen : input.enumValues[0].value);
    }
    else
    {
        for (float& component : v.scalar)
        {
            if (integer)
            {
                component = std::trunc(component + 0.5f);
                // The limits are cut to whole numbers too, so the result stays whole: a maximum of
                // 7.9 clamps 9 to 7.
                if ((input.flags & SubstanceInput::kClamp) != 0)
                    component = std::clamp(component, std::trunc(input.minimum), std::trunc(input.maximum));
            }
            else if ((input.flags & SubstanceInput::kClamp) != 0)
            {
                if (component < input.minimum)
                    component = input.minimum;
                if (component > input.maximum)
                    component = input.maximum;
            }
        }
    }

    if (input.type == SubstanceInput::kEditTexture)
        input.value.texture = v.texture;
    else
    {
        // Only the components the type has are compared and stored. For a two-component input, a
        // different third number is no change. Images and unsupported types have none and end
        // here.
        const int32_t count = GetSubstanceInputComponentCount(input.internalType);
        if (count == 0)
            return;
        bool same = true;
        for (int32_t i = 0; i < count; ++i)
            same = same && input.value.scalar[i] == v.scalar[i];
        // Setting the value an input already has leaves every flag alone, so it neither spoils the
        // output cache nor drops the linked data. Texture inputs skip this test and count as
        // changed each time.
        if (same)
            return;
        for (int32_t i = 0; i < count; ++i)
            input.value.scalar[i] = v.scalar[i];
    }

    input.flags |= SubstanceInput::kChanged;
    if (m_Data.m_LoadingBehavior == kGenerateAtLoadCached ||
        m_Data.m_LoadingBehavior == kGenerateOnRequestCached)
    {
        // The cached behaviours may reuse saved outputs, which no longer fit once an input
        // differs. So all inputs and outputs become dirty, not just this input.
        m_Data.m_Flags |= kInputChangedSinceSave;
        MarkAllInputsDirty();
    }
    // The flag says that size and seed were linked as constants, so a new value for either cannot
    // reach the existing linked data. That data is dropped and the flag cleared, which makes later
    // changes to these two inputs skip this step.
    if ((m_Data.m_Flags & kConstantSizeAndSeed) != 0 &&
        (input.name == "$outputsize" || input.name == "$randomseed"))
    {
        m_Data.m_Flags &= ~kConstantSizeAndSeed;
        SubstancePackageData* package = m_Data.package;
        // This extra reference keeps the package alive while the linked data, which may hold it
        // too, is released. It is given back once the record has its own again, so the counts
        // balance.
        if (package != nullptr)
            package->Acquire();
        ReleaseLinkedData();
        m_Data.SetPackage(package);
        if (package != nullptr)
            package->Drop();
    }
}

void* ProceduralMaterial::GetKitHandle() const
{
    // Null until the material has linked data. The handle belongs to that data, so it must not be
    // kept past ReleaseLinkedData.
    return m_Data.linkedData != nullptr ? m_Data.linkedData->kitHandle : nullptr;
}

void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_Data.linkedData == nullptr)
        return;
    // Must come before the reference is dropped: that may be the last one, and the handle is read
    // from the linked data.
    if (s_System != nullptr)
        s_System->RemoveUser(*this, m_Data.linkedData->kitHandle);
    m_Data.SetLinkedData(nullptr);
    // What was pushed to the old handle is gone with it, so every input has to be sent again after
    // the next link.
    MarkAllInputsDirty();
}

void ProceduralMaterial::CheckNotFrozen(const char* operation) const
{
    if ((m_Data.m_Flags & kFrozen) != 0)
        Scripting::RaiseInvalidOperationException(
            "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() "
            "and %s() cannot be used anymore.",
            GetName(), operation);
}

void ProceduralMaterial::TakeSnapshot(ProceduralMaterialData& snapshot) const
{
    // Copies everything and takes references on the linked data and the package, so the snapshot
    // stays usable while the material changes or releases its own.
    snapshot = m_Data;
    for (ProceduralTextureRecord& record : snapshot.textureRecords)
    {
        const bool listed = std::any_of(m_Textures.begin(), m_Textures.end(),
                                        [&](const PPtr<ProceduralTexture>& t)
                                        { return t.GetInstanceID() == record.texture; });
        // For outputs the material still lists, hasData is set by whether the texture object
        // exists now, not by what the record said. Other records keep their copied value.
        if (listed)
            record.hasData = Object::IDToPointer(record.texture) != nullptr;
    }
}

void ProceduralMaterial::ApplySnapshot(const ProceduralMaterialData& snapshot)
{
    // The live values are set aside because scripts may have changed inputs after the snapshot was
    // taken, and the assignment below would bring the old ones back.
    std::vector<SubstanceValue> values;
    values.reserve(m_Data.m_Inputs.size());
    for (const SubstanceInput& input : m_Data.m_Inputs)
        values.push_back(input.value);
    m_Data = snapshot;
    // Values are matched by position, so the order of the inputs must not change between the two
    // calls. Everything else about an input, its flags included, comes from the snapshot.
    for (size_t i = 0; i < m_Data.m_Inputs.size() && i < values.size(); ++i)
        m_Data.m_Inputs[i].value = values[i];
    for (ProceduralTextureRecord& record : m_Data.textureRecords)
    {
        ProceduralTexture* texture =
            dynamic_instanceID_cast<ProceduralTexture>(Object::IDToPointer(record.texture));
        // A texture destroyed while the generation ran is skipped.
        if (texture == nullptr)
            continue;
        texture->UpdateFromRecord(record);
        // Read back after the update, so that m_Data agrees with what the texture itself now
        // records.
        record.hasData = texture->GetRecord().hasData;
    }
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    dynamic_array<Object*, alignof(Object*)> materials;
    Object::FindObjectsOfType(kClassID, materials, true);
    if (materials.empty())
        return;
    // Lets running generations finish first, so that none delivers results while textures are
    // being unloaded.
    if (s_System != nullptr)
        s_System->WaitForAll();
    for (Object* object : materials)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
        // Stays true when nothing is unloaded, so a call with only `reload` set renews every
        // material.
        bool regenerate = true;
        if (unload)
            for (PPtr<ProceduralTexture>& entry : material->m_Textures)
            {
                ProceduralTexture* texture = entry;
                if (texture == nullptr)
                    continue;
                // Only textures with baked or generated pixels are unloaded. A single texture in
                // another state keeps its whole material from being reloaded below, though its
                // other textures are still unloaded.
                const int32_t state = texture->GetRecord().uploadState;
                if (state == ProceduralTextureRecord::kBakedPixels ||
                    state == ProceduralTextureRecord::kGeneratedPixels)
                {
                    texture->ClearUploadedSize();
                    texture->UnloadFromGfxDevice(false);
                }
                else
                    regenerate = false;
            }
        if (!reload || !regenerate)
            continue;
        // These materials are not generated during play, so their textures upload the pixels they
        // have. All others are marked dirty and generated again.
        if (material->m_Data.m_LoadingBehavior == kBakeAndDiscard)
        {
            for (PPtr<ProceduralTexture>& entry : material->m_Textures)
                if (ProceduralTexture* texture = entry)
                    texture->UploadToGfxDevice();
        }
        else
        {
            material->MarkAllInputsDirty();
            material->RebuildTextures();
        }
    }
    // The rebuilds above only queue work; this second wait finishes it before the caller goes on.
    if (s_System != nullptr)
        s_System->WaitForAll();
}

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // This pass visits object references only, so each one the material holds must be listed here
    // as well as in the full transfer. A new reference field that is missing here would keep its
    // old ID.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Data.m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsSafeBinaryReader())
        {
            bool sizeRead = false;
            // Versions up to 2 may store one size for both sides: an m_MaximumSize of 10 gives
            // width 10 and height 10. If the field is absent, the separate sizes are read instead.
            if (transfer.IsVersionAtMost(2))
            {
                int32_t maximumSize = 0;
                transfer.Transfer(maximumSize, "m_MaximumSize");
                if (transfer.DidReadLastProperty())
                {
                    m_Width = maximumSize;
                    m_Height = maximumSize;
                    sizeRead = true;
                }
            }
            if (!sizeRead)
            {
                transfer.Transfer(m_Width, "m_Width");
                transfer.Transfer(m_Height, "m_Height");
            }
            transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
            // Data without this field means mipmaps are on.
            if (!transfer.DidReadLastProperty())
                m_GenerateMipmaps = true;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
            transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        }
        transfer.Align();
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Data.m_Flags, "m_Flags");
        if constexpr (TransferFunction::IsReading())
        {
            // Older files keep the loading behaviour in bit 0 of the flags.
            m_Data.m_LoadingBehavior = static_cast<int32_t>(m_Data.m_Flags & 0x1);
            // Bit 0 is removed once the behaviour has been taken from it, and every loaded
            // material starts with its outputs dirty and no input change noted. Stored flags
            // 0x20005 give behaviour 1 and become 0x80004.
            m_Data.m_Flags =
                (m_Data.m_Flags & ~(0x1u | kInputChangedSinceSave | kAllOutputsDirty)) | kAllOutputsDirty;
        }
        else if constexpr (TransferFunction::IsWriting() || TransferFunction::IsTypeTreeWriter())
            m_Data.m_Flags &= ~kInputChangedSinceSave; // a saved material may use its output cache again
        // Must come after the value taken from bit 0, which is only a fallback: a stored
        // m_LoadingBehavior replaces it.
        transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
        if constexpr (TransferFunction::IsReading())
        {
            // A stored input of a type the kit does not know can't be pushed: the material is refused.
            for (const SubstanceInput& input : m_Data.m_Inputs)
                if (!IsKnownSubstanceInputType(input.internalType))
                {
                    TORVO_ERROR_OBJ(Format("ProceduralMaterial %s has an input '%s' of unknown type %d",
                                           GetName(), input.name.c_str(), input.internalType)
                                        .c_str(),
                                    GetInstanceID());
                    m_Data.m_Flags |= kBroken;
                    break;
                }
        }
        transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
        transfer.Align();
        // A material without a stored graph name uses its own object name. The test runs when
        // writing too, so the name is filled in for later saves.
        if (m_Data.m_PrototypeName.empty())
            m_Data.m_PrototypeName = GetName();
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Data.m_Hash, "m_Hash");
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

void RegisterProceduralClassCallbacks()
{
    RegisterClassCallbacks(SubstanceArchive::kClassID, &SubstanceArchive::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(ProceduralMaterial::kClassID, &ProceduralMaterial::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ProceduralTexture::kClassID, &ProceduralTexture::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    // ReloadAll looks up the existing materials itself, so this single registration covers those
    // created later.
    SetTexturesReloadedCallback(&ProceduralMaterial::ReloadAll);
}
