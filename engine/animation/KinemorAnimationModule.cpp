/*
 * Connects custom bindings, skinned meshes and job fences from other modules to the animation
 * system. RegisterBinding wraps a binding in an adapter and stores it in the slot of its kind; the
 * binding cache gets the adapter directly if it exists, and through a provider function that reads
 * the slot when it is made later. From then on the adapter translates each call between the two
 * binding interfaces. The slots and the single live module are file-wide state: the start-up
 * callback creates the module, and destroying it empties the slots.
 */
#include "engine/animation/KinemorAnimationModule.h"

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorSkinMatrices.h"
#include "engine/animation/animator/Avatar.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

#include <array>
#include <new>
#include <utility>

namespace
{
// Carries a binding written against the object model's binding records onto the binding cache's
// interface; the bound curve keeps the index the binding chose in its target address.
class ObjectModelBindingAdapter final : public IAnimationBinding
{
public:
    // Holds a reference and does not own the binding, which must outlive the adapter.
    explicit ObjectModelBindingAdapter(Kinemor::IAnimationBinding& binding) : m_Binding(binding) {}

    float GetFloatValue(const BoundCurve& bound) const override
    {
        return m_Binding.GetFloatValue(Value(bound));
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        m_Binding.SetFloatValue(Value(bound), value);
    }
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override
    {
        m_Binding.SetReferenceValue(Value(bound), instanceID);
    }
    int32_t GetPPtrValue(const BoundCurve& bound) const override
    {
        return m_Binding.GetReferenceValue(Value(bound));
    }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        Kinemor::BindingRecord record;
        if (!m_Binding.GenerateBinding(attribute, pptrCurve, record))
            return false;
        // Only the attribute crosses over; the other fields keep what the caller put there, and on
        // failure nothing is written.
        binding.attribute = record.attribute;
        return true;
    }
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        Kinemor::BindingRecord record;
        record.attribute = binding.attribute;
        Kinemor::BoundValue value;
        const int32_t type = m_Binding.BindToTarget(&target, record, value);
        // The target pointer carries a number here, not an address, and must not be dereferenced.
        // An index of 3 is stored as pointer value 3, and Value() casts it back to 3 for the later
        // reads and writes.
        bound.targetPtr = reinterpret_cast<void*>(static_cast<intptr_t>(value.boundIndex));
        return type;
    }
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override
    {
        return m_Binding.GetAttributeName(&target, path);
    }
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override
    {
        // The path is looked up from the index alone; the record names no target object.
        Kinemor::BindingRecord record;
        record.boundIndex = static_cast<int32_t>(reinterpret_cast<intptr_t>(bound.targetPtr));
        return m_Binding.GetPropertyPath(record);
    }

private:
    static Kinemor::BoundValue Value(const BoundCurve& bound)
    {
        Kinemor::BoundValue value;
        value.targetObject = bound.targetObject;
        value.boundIndex = static_cast<int32_t>(reinterpret_cast<intptr_t>(bound.targetPtr));
        return value;
    }

    Kinemor::IAnimationBinding& m_Binding;
};

// One adapter per binding kind, owned by the live module.
std::array<ObjectModelBindingAdapter*, kCustomBindingTypeCount> s_Adapters{};
KinemorAnimationModule* s_Module = nullptr;

// Unregisters before destroying, so that the cache is not left with a pointer to freed memory. The
// memory came from LabeledAllocate with placement new, hence the explicit destructor call and
// LabeledFree. An empty slot returns early, which lets callers free any kind without checking.
void FreeAdapter(int32_t kind)
{
    ObjectModelBindingAdapter*& adapter = s_Adapters[size_t(kind)];
    if (adapter == nullptr)
        return;
    UnregisterIAnimationBinding(kind, adapter);
    adapter->~ObjectModelBindingAdapter();
    LabeledFree(adapter, kMemAnimation);
    adapter = nullptr;
}

// The cache asks its providers again whenever it is made anew, so a binding registered before the cache
// exists (or survives a rebuilt cache) still binds.
template <size_t Kind> IAnimationBinding* ProvideAdapter()
{
    return s_Adapters[Kind];
}

// A provider takes no argument and so cannot be told which kind is wanted. Each kind therefore
// gets its own instantiation: the sequence 0, 1, 2 and so on expands to a table whose entry 2 is
// the function that returns s_Adapters[2].
template <size_t... Kinds>
constexpr std::array<AnimationBindingProvider, sizeof...(Kinds)> MakeProviders(std::index_sequence<Kinds...>)
{
    return {&ProvideAdapter<Kinds>...};
}
constexpr std::array<AnimationBindingProvider, kCustomBindingTypeCount> kProviders =
    MakeProviders(std::make_index_sequence<kCustomBindingTypeCount>());

// The module needs nothing when graphics start.
void InitializeAnimationModuleGraphics() {}

void CreateAnimationModule()
{
    if (s_Module != nullptr)
        return;
    void* memory = LabeledAllocate(sizeof(KinemorAnimationModule), alignof(KinemorAnimationModule),
                                   kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    s_Module = new (memory) KinemorAnimationModule();
    Kinemor::SetKinemorAnimation(s_Module);
    // Skinned meshes whose bones stand on an animator's skeleton take their matrices from its pose.
    SetAnimatorSkinMatricesFunction(&ComputeAnimatorSkinMatrices);
}

void DestroyAnimationModule()
{
    if (s_Module == nullptr)
        return;
    // Hook and module pointer are cleared only while they are still the ones set here; a
    // replacement installed since then stays.
    if (GetAnimatorSkinMatricesFunction() == &ComputeAnimatorSkinMatrices)
        SetAnimatorSkinMatricesFunction(nullptr);
    if (Kinemor::GetKinemorAnimation() == s_Module)
        Kinemor::SetKinemorAnimation(nullptr);
    s_Module->~KinemorAnimationModule();
    LabeledFree(s_Module, kMemAnimation);
    s_Module = nullptr;
}
} // namespace

KinemorAnimationModule::~KinemorAnimationModule()
{
    // The slots belong to the file and not to the instance, so destroying any module object frees
    // the adapters of all kinds.
    for (int32_t kind = 0; kind < kCustomBindingTypeCount; ++kind)
        FreeAdapter(kind);
}

// Writes for each bone hash the index of the first skeleton node with that ID, by a linear search
// per bone. Returns false without a message when the object is no animator, still has its
// transform hierarchy or has no skeleton. The first unmatched bone logs an error and ends the
// call, so `out` is then filled only up to that bone. A count of 0 succeeds.
bool KinemorAnimationModule::MapBones(Object* object, const uint32_t* boneHashes, int32_t count,
                                      uint16_t* out)
{
    Animator* animator = dynamic_instanceID_cast<Animator>(object);
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    // Binds the avatar first if the animator has not done so yet, so this call can change the
    // animator.
    const kinemor::AvatarConstant* avatar = animator->GetAvatarConstant();
    const kinemor::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton : nullptr;
    if (skeleton == nullptr)
        return false;
    const uint32_t* ids = skeleton->m_IDs.Get();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t found = -1;
        for (uint32_t node = 0; ids != nullptr && node < skeleton->m_NodeCount; ++node)
            if (ids[node] == boneHashes[i])
            {
                found = int32_t(node);
                break;
            }
        // A missing bone stores -1 as 65535.
        out[i] = static_cast<uint16_t>(found);
        if (found >= 0)
            continue;
        // The asset can be null even though a skeleton was found: an animator without a usable
        // avatar builds a default one from its transforms.
        Avatar* asset = animator->GetAvatar();
        TORVO_ERROR_OBJ(
            Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the "
                   "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                   "SkinnedMeshRenderer.",
                   asset != nullptr ? asset->GetName() : "NULL")
                .c_str(),
            asset != nullptr ? asset->GetInstanceID() : 0);
        return false;
    }
    return true;
}

// The fence lives inside the animator, so the pointer is good only as long as the animator is.
JobFence* KinemorAnimationModule::GetJobFence(Object* object)
{
    Animator* animator = dynamic_cast<Animator*>(object);
    return animator != nullptr ? &animator->GetJobFence() : nullptr;
}

void KinemorAnimationModule::RegisterBinding(int32_t classID, int32_t bindingKind,
                                             Kinemor::IAnimationBinding* binding)
{
    if (bindingKind < 0 || bindingKind >= kCustomBindingTypeCount || binding == nullptr)
        return;
    // Slots are keyed by kind alone: registering a kind again, even for another class ID, first
    // frees the adapter that held it.
    FreeAdapter(bindingKind);
    void* memory = LabeledAllocate(sizeof(ObjectModelBindingAdapter), alignof(ObjectModelBindingAdapter),
                                   kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    ObjectModelBindingAdapter* adapter = new (memory) ObjectModelBindingAdapter(*binding);
    s_Adapters[size_t(bindingKind)] = adapter;
    // The slot is filled before this, since the provider reads it whenever it is asked.
    RegisterIAnimationBindingProvider(classID, bindingKind, kProviders[size_t(bindingKind)]);
    if (GetAnimationBindingCache() != nullptr)
        RegisterIAnimationBinding(classID, bindingKind, adapter);
}

IAnimationBinding* KinemorAnimationModule::GetRegisteredBinding(int32_t bindingKind) const
{
    if (bindingKind < 0 || bindingKind >= kCustomBindingTypeCount)
        return nullptr;
    return s_Adapters[size_t(bindingKind)];
}

void RegisterAnimationModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // The three callbacks are added together, so finding the first one stands for all of them.
    if (callbacks.initialize.IsRegistered(&CreateAnimationModule))
        return;
    callbacks.initialize.Register(&CreateAnimationModule);
    callbacks.initializeGraphics.Register(&InitializeAnimationModuleGraphics);
    callbacks.cleanup.Register(&DestroyAnimationModule);
}
