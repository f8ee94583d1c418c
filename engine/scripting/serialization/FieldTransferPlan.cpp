// The plan builder (the same for every transfer kind but for the step functions it installs), field
// eligibility, the depth limit, plan sets and their publication, and running plans.
#include "engine/scripting/serialization/FieldTransferPlan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/serialization/ArrayFieldAccessor.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"

using namespace fieldsteps;
using scripting_detail::F;

namespace
{
// Plans, plan sets and their step lists are all allocated under this label, and the frees in this
// unit must name the same one.
constexpr MemoryLabel kPlanLabel = kMemScriptManager;
// Fields of the root class have depth 0, and each nested class or array adds one. At depth 8 a
// class, array or list field is refused, while plain values such as an int are still taken, so a
// cyclic composition of classes ends here.
constexpr int kMaxSerializationDepth = 8;

// Each PlanBuilder reads this by reference and without a lock, so it must be filled before plans
// are built and left alone while a build runs.
FieldSerializationClasses g_Classes;
std::atomic<int32_t> g_DiscardedPlanSets{0};

// The mutex and the list below are function-local statics, built on first use, so a builder can be
// registered from another unit's static initialiser whatever the initialisation order.
std::mutex& ExtraBuildersMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}
std::vector<ExtraFieldTransferPlanBuilder>& ExtraBuilders()
{
    static std::vector<ExtraFieldTransferPlanBuilder> s_builders;
    return s_builders;
}

// Describes one field while its steps are being built. The contexts live on the stack of the
// recursive build and link to the enclosing field through parent, so no pointer to one may be kept
// once the build returns.
struct FieldBuildContext
{
    rt::Field* field = nullptr;
    rt::Class* klass = nullptr;
    int32_t typeCode = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const FieldBuildContext* parent = nullptr;
    // Set only in the copy that AddArrayFieldSteps makes for the elements; null for a field that
    // is not an array or list.
    rt::Class* elementClass = nullptr;
};

// Builds one plan by walking a class recursively. The result is a flat list in which a nested
// class or an array of classes is one step followed directly by its children, with childCount
// telling how many steps belong to it.
struct PlanBuilder
{
    const FieldStepTable& table;
    const FieldSerializationClasses& classes;
    // When set, value and array steps are kept only if SelectValueKind reports references, and a
    // nested or class-array step only if its own plan came out non-empty.
    bool referencesOnly;
    // The run of fixed-size value steps that the next such step of the same plan may join (see
    // FieldStepPayload::runFollowing): its plan and its head's position; no run when the plan is null.
    // Any other step appended ends the run.
    FieldTransferPlan* runPlan = nullptr;
    size_t runHead = 0;

    void AddClassSteps(rt::Class* klass, FieldTransferPlan& plan, const FieldBuildContext* parent,
                       int32_t depth, bool asBase);
    bool CheckFieldSerializable(FieldTransferPlan& plan, rt::Class* declaring, FieldBuildContext& context);
    void AddFieldSteps(FieldBuildContext& context, FieldTransferPlan& plan);
    void AddArrayFieldSteps(FieldBuildContext& context, FieldTransferPlan& plan);
    void AddNestedArraySteps(FieldBuildContext& context, FieldTransferPlan& plan,
                             const FieldStepPayload& payload);
    FieldValueKind SelectValueKind(rt::Class* klass, int32_t typeCode, const FieldBuildContext& context,
                                   uint32_t& metaFlags, bool& hasReferences);
    void AddCallbackStep(rt::Class* klass, FieldTransferPlan& plan, bool before);
    void AppendValueStep(FieldTransferPlan& plan, FieldStepFn function, const FieldStepPayload& payload);
    void ReportDepthLimit(FieldTransferPlan& plan, const FieldBuildContext& context);
};

// A null candidate matches nothing, so an entry left unset in the class table just switches off
// its special case instead of matching a null class.
bool ClassIs(rt::Class* klass, ScriptingClassPtr candidate)
{
    return candidate != nullptr && klass == C(candidate);
}

// Builds the name used in the depth warning: class Enemy in namespace Game with field hp gives
// "Game::Enemy.hp", and without a namespace "Enemy.hp". The class is the one that declares the
// field, so an inherited field shows its base class.
std::string GetFieldFullName(const FieldBuildContext& context)
{
    rt::Class* declaring = rt::FieldGetParent(context.field);
    const char* nameSpace = rt::ClassGetNamespace(declaring);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return Format("%s::%s.%s", nameSpace, rt::ClassGetName(declaring), context.name);
    return Format("%s.%s", rt::ClassGetName(declaring), context.name);
}

// Decides whether a class or struct may be expanded into its own fields. It must be marked
// serializable, be concrete, be no open generic definition and come from outside the core library.
bool IsSerializableScriptClass(rt::Class* klass, const FieldSerializationClasses& classes)
{
    if (klass == nullptr)
        return false;
    const uint32_t flags = rt::ClassGetFlags(klass);
    if ((flags & rt::TypeAttr::Serializable) == 0 || (flags & rt::TypeAttr::Abstract) != 0 ||
        (flags & rt::TypeAttr::Interface) != 0)
        return false;
    if (rt::ClassIsGenericDefinition(klass))
        return false;
    rt::Image* image = rt::ClassGetImage(klass);
    if (image == rt::GetCorlib())
        return false;
    // The image filter is optional: with no callback installed, an image other than the core
    // library is accepted.
    if (classes.isScriptImage != nullptr && !classes.isScriptImage(scripting_detail::I(image)))
        return false;
    return true;
}

// The returned reference is good only until the next append to the same plan, since growing the
// list may move the steps.
FieldTransferStep& AppendStep(FieldTransferPlan& plan)
{
    plan.m_Steps.push_back(FieldTransferStep());
    return plan.m_Steps.back();
}

// Steps can be copied to a new position unchanged because childCount and runFollowing are counts
// relative to their own step, not indices into the plan.
void AppendSteps(FieldTransferPlan& plan, const FieldTransferPlan& nested)
{
    for (const FieldTransferStep& step : nested.m_Steps)
        plan.m_Steps.push_back(step);
}

// Takes type and class from the field itself. metaFlags is not filled in here, since it depends on
// the value kind; the callers set it later.
ScriptFieldDescriptor FillScriptFieldDescriptor(rt::Field* field)
{
    ScriptFieldDescriptor descriptor;
    const rt::Type* type = rt::FieldGetType(field);
    rt::Class* klass = rt::ClassFromType(type);
    descriptor.field = F(field);
    descriptor.name = rt::FieldGetName(field);
    descriptor.klass = scripting_detail::C(klass);
    descriptor.typeName = klass != nullptr ? rt::ClassGetName(klass) : "";
    descriptor.typeCode = rt::TypeGetKind(type);
    descriptor.offset = rt::FieldGetOffset(field);
    return descriptor;
}

// Appends the steps of one class in a fixed order: the before-callback, the base class fields, the
// class's own fields, the after-callback. asBase marks a recursive call for a base class, which
// adds no callbacks, so an object gets at most one pair however deep its inheritance.
void PlanBuilder::AddClassSteps(rt::Class* klass, FieldTransferPlan& plan, const FieldBuildContext* parent,
                                int32_t depth, bool asBase)
{
    if (!asBase)
        AddCallbackStep(klass, plan, true);

    // Base fields come first. For Boss : Enemy : MonoBehaviour the walk goes up to Enemy, stops
    // before MonoBehaviour, then appends Enemy's fields followed by Boss's. Inheritance is not
    // nesting, so parent and depth are passed on unchanged.
    rt::Class* base = rt::ClassGetParent(klass);
    if (base != nullptr && !ClassIs(base, classes.monoBehaviour) &&
        !ClassIs(base, classes.scriptableObject) && !ClassIs(base, classes.engineObject) &&
        rt::ClassGetImage(base) != rt::GetCorlib())
        AddClassSteps(base, plan, parent, depth, true);

    std::vector<rt::Field*> fields;
    rt::ClassGetFields(klass, fields);
    for (rt::Field* field : fields)
    {
        FieldBuildContext context;
        context.field = field;
        const rt::Type* type = rt::FieldGetType(field);
        context.klass = rt::ClassFromType(type);
        context.typeCode = rt::TypeGetKind(type);
        context.attributes = rt::FieldGetFlags(field);
        context.name = rt::FieldGetName(field);
        context.depth = depth;
        context.parent = parent;
        // The class at this level of the walk is passed as the declaring class, so the class-wide
        // attribute and the self-reference test are applied to it and not to the most derived
        // class.
        if (CheckFieldSerializable(plan, klass, context))
            AddFieldSteps(context, plan);
    }

    if (!asBase)
        AddCallbackStep(klass, plan, false);
}

// Decides whether a field takes part at all; whether its type can be transferred is settled later
// by AddFieldSteps. The depth test stands before the visibility tests, so a class or array field
// at the limit is reported whether or not it is public.
bool PlanBuilder::CheckFieldSerializable(FieldTransferPlan& plan, rt::Class* declaring,
                                         FieldBuildContext& context)
{
    context.metaFlags = kScriptFieldMetaFlag;
    if ((context.attributes &
         (rt::FieldAttr::Static | rt::FieldAttr::InitOnly | rt::FieldAttr::NotSerialized)) != 0)
        return false;
    // Two sorts of class field are refused here: delegates, and fields whose type is the very
    // class that declares them.
    if (context.typeCode == Scripting::kTypeClass && context.klass != nullptr)
    {
        rt::Class* multicast = C(classes.multicastDelegate);
        // Without a delegate class in the table, the core library's own is looked up by name.
        if (multicast == nullptr)
            multicast = rt::ClassFromNameInImage(rt::GetCorlib(), "System", "MulticastDelegate");
        if (multicast != nullptr && rt::ClassIsSubclassOf(context.klass, multicast, false))
            return false;
        // A class such as Node with a field "Node next" would otherwise expand into itself down to
        // the depth limit. Engine objects are exempt because they are transferred as references
        // and not expanded. A longer cycle, A to B to A, is not caught here and ends at the depth
        // limit.
        if (context.klass == declaring &&
            !(classes.engineObject != nullptr &&
              rt::ClassIsSubclassOf(context.klass, C(classes.engineObject), false)))
            return false;
    }
    if (context.depth >= kMaxSerializationDepth &&
        (context.typeCode == Scripting::kTypeClass || IsArrayOrList(scripting_detail::C(context.klass))))
    {
        ReportDepthLimit(plan, context);
        return false;
    }
    // A name containing a dot rules the field out even if it is public or carries an attribute.
    // The name must not be null.
    if (std::strchr(context.name, '.') != nullptr)
        return false;
    // Access is a value of several bits, so it is masked and compared as a whole; testing for a
    // non-zero result would let other access levels through.
    if ((context.attributes & rt::FieldAttr::AccessMask) == rt::FieldAttr::Public)
        return true;
    // Non-public fields need an opt-in: an attribute on the class covers all fields that got this
    // far, an attribute on the field covers that one.
    if (classes.serializePrivateVariables != nullptr &&
        rt::ClassHasAttribute(declaring, C(classes.serializePrivateVariables)))
        return true;
    if (classes.serializeField != nullptr && rt::FieldHasAttribute(context.field, C(classes.serializeField)))
        return true;
    return false;
}

// Logs the warning at most once per plan. The flag is also handed into nested plans and back out,
// and from plan to plan within a set, so one cycle does not repeat the message for each branch or
// transfer kind.
void PlanBuilder::ReportDepthLimit(FieldTransferPlan& plan, const FieldBuildContext& context)
{
    if (plan.m_DepthWarningReported)
        return;
    std::string hierarchy;
    int32_t number = kMaxSerializationDepth;
    // Walks from the refused field outwards. Each enclosing field is one depth less, so the
    // numbers match the depths: 8 for the refused field, down to 0 for the field of the root
    // class.
    for (const FieldBuildContext* c = &context; c != nullptr; c = c->parent, --number)
        hierarchy += Format("%i: %s\n", number, GetFieldFullName(*c).c_str());
    const std::string message =
        Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in "
               "one or more "
               "of your serialized classes.\n\nSerialization hierarchy:\n%s",
               kMaxSerializationDepth - 1, GetFieldFullName(context).c_str(), hierarchy.c_str());
    // The log entry is tied to a script only on the main thread; elsewhere the lookup is skipped
    // and the id stays 0. The class looked up is the one declaring the refused field, which may
    // differ from the root class.
    int32_t instanceID = 0;
    if (CurrentThread::IsMainThread() && classes.scriptInstanceIdForClass != nullptr)
        instanceID = classes.scriptInstanceIdForClass(scripting_detail::C(rt::FieldGetParent(context.field)));
    ReportLogEntry(message, 0, kLogModeWarning, instanceID);
    plan.m_DepthWarningReported = true;
}

// Maps a type to the kind of a single value. It serves both plain fields and array elements, so
// klass and typeCode may describe the element while context still describes the field. Flags are
// added to metaFlags, hasReferences is reset first, and None tells the caller to try expanding the
// type.
FieldValueKind PlanBuilder::SelectValueKind(rt::Class* klass, int32_t typeCode,
                                            const FieldBuildContext& context, uint32_t& metaFlags,
                                            bool& hasReferences)
{
    hasReferences = false;
    switch (typeCode)
    {
    case Scripting::kTypeBoolean:
        metaFlags |= kScriptBoolMetaFlag;
        return FieldValueKind::Bool;
    case Scripting::kTypeChar:
        metaFlags |= kScriptCharMetaFlag;
        return FieldValueKind::Char;
    case Scripting::kTypeI1:
        return FieldValueKind::SInt8;
    case Scripting::kTypeU1:
        return FieldValueKind::UInt8;
    case Scripting::kTypeI2:
        return FieldValueKind::SInt16;
    case Scripting::kTypeU2:
        return FieldValueKind::UInt16;
    case Scripting::kTypeI4:
        return FieldValueKind::SInt32;
    case Scripting::kTypeU4:
        return FieldValueKind::UInt32;
    case Scripting::kTypeI8:
        return FieldValueKind::SInt64;
    case Scripting::kTypeU8:
        return FieldValueKind::UInt64;
    case Scripting::kTypeR4:
        return FieldValueKind::Float;
    case Scripting::kTypeR8:
        return FieldValueKind::Double;
    case Scripting::kTypeString:
        return FieldValueKind::String;
    default:
        break;
    }
    if (klass == nullptr)
        return FieldValueKind::None;

    // These structs are matched by identity before the caller can consider expanding them, so each
    // is moved as one value and not field by field.
    const std::pair<ScriptingClassPtr, FieldValueKind> kValueClasses[] = {
        {classes.vector3, FieldValueKind::Vector3},       {classes.vector2, FieldValueKind::Vector2},
        {classes.vector4, FieldValueKind::Vector4},       {classes.rect, FieldValueKind::Rect},
        {classes.quaternion, FieldValueKind::Quaternion}, {classes.matrix4x4, FieldValueKind::Matrix4x4},
        {classes.bounds, FieldValueKind::Bounds},         {classes.color, FieldValueKind::Color},
        {classes.color32, FieldValueKind::Color32},       {classes.layerMask, FieldValueKind::LayerMask},
    };
    for (const auto& entry : kValueClasses)
        if (ClassIs(klass, entry.first))
            return entry.second;

    // An enum is transferred as its underlying integer, and only 32-bit signed and 8-bit unsigned
    // ones are supported. One based on a 16-bit integer, for example, logs an error and yields
    // None. For an array of enums the message names the array field.
    if (rt::ClassIsEnum(klass))
    {
        rt::Class* underlying = rt::ClassGetElementType(klass);
        const int32_t code = underlying != nullptr ? rt::TypeGetKind(rt::ClassGetType(underlying)) : 0;
        if (code == Scripting::kTypeI4)
            return FieldValueKind::SInt32;
        if (code == Scripting::kTypeU1)
            return FieldValueKind::UInt8;
        const std::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                           underlying != nullptr ? rt::ClassGetName(underlying) : "",
                                           context.name, rt::ClassGetName(rt::FieldGetParent(context.field)));
        ReportLogEntry(message, 0, kLogModeError);
        return FieldValueKind::None;
    }

    if (ClassIs(klass, classes.animationCurve))
        return FieldValueKind::AnimationCurve;
    if (ClassIs(klass, classes.gradient))
        return FieldValueKind::Gradient;
    if (ClassIs(klass, classes.rectOffset))
        return FieldValueKind::RectOffset;
    if (ClassIs(klass, classes.guiStyle))
    {
        // Marked as holding references so that a plan limited to references keeps the step.
        hasReferences = true;
        return FieldValueKind::GUIStyle;
    }
    // Comes after the exact class matches above, so a class listed there keeps its own kind and is
    // not treated as a reference.
    if (typeCode == Scripting::kTypeClass && classes.engineObject != nullptr &&
        rt::ClassIsSubclassOf(klass, C(classes.engineObject), false))
    {
        hasReferences = true;
        return FieldValueKind::Reference;
    }
    return FieldValueKind::None;
}

// Turns one accepted field into steps, trying array or list first, then single value, then nested
// class. A type that fits none of these adds nothing and logs nothing here.
void PlanBuilder::AddFieldSteps(FieldBuildContext& context, FieldTransferPlan& plan)
{
    if (IsArrayOrList(scripting_detail::C(context.klass)))
    {
        AddArrayFieldSteps(context, plan);
        return;
    }
    FieldStepPayload payload;
    payload.descriptor = FillScriptFieldDescriptor(context.field);
    payload.descriptor.klass = scripting_detail::C(context.klass);
    payload.descriptor.typeCode = context.typeCode;
    uint32_t metaFlags = context.metaFlags;
    bool hasReferences = false;
    const FieldValueKind kind =
        SelectValueKind(context.klass, context.typeCode, context, metaFlags, hasReferences);
    // Once a kind is known the field is settled. If the table has no function for it, or the plan
    // wants references only, the field is dropped and must not fall through to the nested case.
    if (kind != FieldValueKind::None)
    {
        FieldStepFn function = table.valueSteps[(int)kind];
        if (function != nullptr && (!referencesOnly || hasReferences))
        {
            payload.descriptor.metaFlags = metaFlags;
            payload.valueKind = kind;
            payload.stepType = FieldStepType::Value;
            AppendValueStep(plan, function, payload);
        }
        return;
    }
    if ((context.typeCode != Scripting::kTypeValueType && context.typeCode != Scripting::kTypeClass) ||
        !IsSerializableScriptClass(context.klass, classes))
        return;

    // The children go into a plan of their own first, because the parent step needs their number
    // and, in a references-only plan, is left out when there are none.
    FieldTransferPlan nested;
    nested.m_DepthWarningReported = plan.m_DepthWarningReported;
    AddClassSteps(context.klass, nested, &context, context.depth + 1, false);
    if (!referencesOnly || !nested.m_Steps.empty())
    {
        payload.descriptor.metaFlags = metaFlags;
        payload.stepType = FieldStepType::Nested;
        // A class with two int fields and no callbacks gives childCount 2, and the plan receives
        // the nested step followed by two value steps. Callback steps and the steps of deeper
        // levels are counted too.
        payload.childCount = (int32_t)nested.m_Steps.size();
        FieldTransferStep& step = AppendStep(plan);
        step.function = table.nestedStep;
        step.payload = payload;
        AppendSteps(plan, nested);
    }
    plan.m_DepthWarningReported = plan.m_DepthWarningReported || nested.m_DepthWarningReported;
    // The nested plan is gone: no run may name it.
    runPlan = nullptr;
}

// Appends a value step and, where possible, joins it to the run before it, so that neighbouring
// fields can be handled by the head's run function in one go. Runs depend on append order and
// field offsets, so changing the order of steps changes which fields join.
void PlanBuilder::AppendValueStep(FieldTransferPlan& plan, FieldStepFn function,
                                  const FieldStepPayload& payload)
{
    // Bools have a run function of their own, so they never share a run with other kinds. A table
    // that leaves a run function null gets single steps for that sort.
    const bool isBool = payload.valueKind == FieldValueKind::Bool;
    const FieldStepFn runFunction = isBool                                     ? table.boolRunStep
                                    : fieldsteps::IsRunKind(payload.valueKind) ? table.fixedRunStep
                                                                               : nullptr;
    const bool runKind = runFunction != nullptr;
    // A run belongs to one plan. Comparing the plan's address keeps a nested class's first field
    // from joining its parent's run, and the size check guards the index.
    if (runKind && runPlan == &plan && runHead < plan.m_Steps.size())
    {
        FieldStepPayload& head = plan.m_Steps[runHead].payload;
        // The step joins the run when it is the run's next step, of the same sort (bools join bools
        // only), and its field starts where the run's fields end.
        if (runHead + 1 + (size_t)head.runFollowing == plan.m_Steps.size() &&
            (head.valueKind == FieldValueKind::Bool) == isBool &&
            (int64_t)head.descriptor.offset + head.runBytes == (int64_t)payload.descriptor.offset)
        {
            FieldTransferStep& step = AppendStep(plan);
            // A joined step keeps its own function and full payload; only the head's function is
            // exchanged for the run function.
            step.function = function;
            step.payload = payload;
            // The head is fetched again because the append may have moved the steps, which would
            // leave the earlier reference dangling.
            FieldTransferStep& first = plan.m_Steps[runHead];
            // The head is switched over only when a second step joins, with its single-step
            // function saved in runFirst. A run of one therefore stays an ordinary step.
            if (first.payload.runFollowing == 0)
            {
                first.payload.runFirst = first.function;
                first.function = runFunction;
            }
            ++first.payload.runFollowing;
            // With 4-byte fields at offsets 16, 20 and 24, the head ends with runFollowing 2 and
            // runBytes 12. A field at 32 does not join, since 16 + 12 is 28, and starts a new run.
            first.payload.runBytes += fieldsteps::FixedValueSize(payload.valueKind);
            return;
        }
    }
    FieldTransferStep& step = AppendStep(plan);
    step.function = function;
    step.payload = payload;
    runPlan = nullptr;
    // A step that could not join becomes the head of a new run if its kind allows one; other kinds
    // leave no run open.
    if (runKind)
    {
        runPlan = &plan;
        runHead = plan.m_Steps.size() - 1;
        step.payload.runBytes = fieldsteps::FixedValueSize(payload.valueKind);
    }
}

// Handles arrays and lists. Elements that are single values need just one step, while elements
// that are script classes go to AddNestedArraySteps. If no element class can be found, the field
// is skipped.
void PlanBuilder::AddArrayFieldSteps(FieldBuildContext& context, FieldTransferPlan& plan)
{
    rt::Class* elementClass = C(GetArrayFieldElementClass(scripting_detail::F(context.field)));
    if (elementClass == nullptr)
        return;
    const int32_t elementCode = rt::TypeGetKind(rt::ClassGetType(elementClass));
    // The elements count as one level deeper than the field. The copy keeps the field and parent
    // of the original, so the hierarchy in a depth warning names the array field.
    FieldBuildContext elementContext = context;
    elementContext.depth = context.depth + 1;
    elementContext.elementClass = elementClass;

    FieldStepPayload payload;
    payload.descriptor = FillScriptFieldDescriptor(context.field);
    payload.descriptor.klass = scripting_detail::C(context.klass);
    payload.descriptor.typeCode = context.typeCode;
    payload.stepType = FieldStepType::Array;
    payload.elementClass = scripting_detail::C(elementClass);
    payload.elementClassName = rt::ClassGetName(elementClass);
    payload.elementTypeCode = elementCode;

    uint32_t metaFlags = context.metaFlags;
    bool hasReferences = false;
    // Flags and errors are worked out from the element's type but with the field's own context, so
    // messages carry the field's name and depth.
    const FieldValueKind kind = SelectValueKind(elementClass, elementCode, context, metaFlags, hasReferences);
    payload.descriptor.metaFlags = metaFlags;
    if (kind != FieldValueKind::None)
    {
        ArrayElementsFn elements = table.arrayElements[(int)kind];
        if (elements != nullptr && (!referencesOnly || hasReferences))
        {
            payload.valueKind = kind;
            payload.arrayElements = elements;
            // runPlan is left as it is here. The extra step makes the position test in
            // AppendValueStep fail for the next value, and that ends the run.
            FieldTransferStep& step = AppendStep(plan);
            step.function = table.arrayFieldStep;
            step.payload = payload;
        }
        return;
    }
    if (elementCode == Scripting::kTypeValueType || elementCode == Scripting::kTypeClass)
        AddNestedArraySteps(elementContext, plan, payload);
}

// Adds the array step followed by the steps of a single element. The children describe the element
// class and not the contents, so childCount does not depend on how long an array is at run time.
void PlanBuilder::AddNestedArraySteps(FieldBuildContext& context, FieldTransferPlan& plan,
                                      const FieldStepPayload& arrayPayload)
{
    if (!IsSerializableScriptClass(context.elementClass, classes))
        return;
    FieldTransferPlan elementPlan;
    elementPlan.m_DepthWarningReported = plan.m_DepthWarningReported;
    // The depth was already raised by the caller, so it is passed on without adding one, unlike in
    // AddFieldSteps.
    AddClassSteps(context.elementClass, elementPlan, &context, context.depth, false);
    if (!referencesOnly || !elementPlan.m_Steps.empty())
    {
        FieldTransferStep& step = AppendStep(plan);
        step.function = table.arrayFieldStep;
        step.payload = arrayPayload;
        step.payload.arrayElements = table.classArrayElements;
        step.payload.childCount = (int32_t)elementPlan.m_Steps.size();
        AppendSteps(plan, elementPlan);
    }
    plan.m_DepthWarningReported = plan.m_DepthWarningReported || elementPlan.m_DepthWarningReported;
    // elementPlan ends with this call, and a later local plan could get the same address and be
    // mistaken for the one holding the open run.
    runPlan = nullptr;
}

// Adds a step that calls the class's callback before or after its fields. Nothing is added if the
// receiver interface is unset, the table has no callback step or the class does not implement the
// interface.
void PlanBuilder::AddCallbackStep(rt::Class* klass, FieldTransferPlan& plan, bool before)
{
    rt::Class* receiver = C(classes.serializationCallbackReceiver);
    if (receiver == nullptr || table.callbackStep == nullptr || !rt::ClassIsSubclassOf(klass, receiver, true))
        return;
    rt::Method* declared =
        rt::ClassGetMethodFromName(receiver, before ? "OnBeforeSerialize" : "OnAfterDeserialize", 0);
    if (declared == nullptr)
        return;
    // The interface only declares the method, so an instance is created to find out which
    // implementation klass really uses. It serves just this lookup; if it cannot be created, the
    // plan goes without the callback.
    rt::Object* instance = scripting_detail::O(Scripting::ObjectNew(scripting_detail::C(klass)));
    rt::Method* implementation =
        instance != nullptr ? rt::ObjectGetVirtualMethod(instance, declared) : nullptr;
    if (implementation == nullptr)
        return;
    FieldTransferStep& step = AppendStep(plan);
    step.function = table.callbackStep;
    step.payload.stepType = FieldStepType::Callback;
    step.payload.callback = scripting_detail::M(implementation);
    step.payload.beforeSerialize = before ? 1 : 0;
    step.payload.afterDeserialize = before ? 0 : 1;
}

// Starts the walk at the root: depth 0, no enclosing field, callbacks included. The plan may
// already carry a set m_DepthWarningReported, which silences the warning for this build.
void BuildPlanInto(FieldTransferPlan& plan, ScriptingClassPtr klass, const FieldStepTable& table)
{
    PlanBuilder builder{table, g_Classes, (table.key & 0xFF00) != 0};
    builder.AddClassSteps(C(klass), plan, nullptr, 0, false);
}

// Owns a plan built for a single run and frees it on leaving the scope; when no plan was built the
// pointer is null and nothing happens.
struct TemporaryPlan
{
    FieldTransferPlan* plan = nullptr;
    ~TemporaryPlan() { DestroyFieldTransferPlan(plan); }
};
} // namespace

FieldTransferPlan::FieldTransferPlan() : m_Steps(kPlanLabel) {}

// Plans handed out by GetFieldTransferPlan live inside this set, so none may be in use when the
// cache is destroyed.
FieldTransferPlanCache::~FieldTransferPlanCache()
{
    DestroyFieldTransferPlanSet(m_PlanSet.exchange(nullptr));
}

// Plans that are already built keep the choices made with the earlier classes; only later builds
// see the new ones.
void SetFieldSerializationClasses(const FieldSerializationClasses& classes)
{
    g_Classes = classes;
}

const FieldSerializationClasses& GetFieldSerializationClasses()
{
    return g_Classes;
}

// Sets only the entries named below. Others, such as guiStyle, isScriptImage and
// scriptInstanceIdForClass, keep the value they had and have to be supplied by the caller.
void FillFieldSerializationClassesByName(FieldSerializationClasses& classes)
{
    auto find = [](const char* name) { return scripting_detail::C(rt::ClassFromName("TorvoEngine", name)); };
    classes.vector3 = find("Vector3");
    classes.vector2 = find("Vector2");
    classes.vector4 = find("Vector4");
    classes.rect = find("Rect");
    classes.quaternion = find("Quaternion");
    classes.matrix4x4 = find("Matrix4x4");
    classes.bounds = find("Bounds");
    classes.color = find("Color");
    classes.color32 = find("Color32");
    classes.layerMask = find("LayerMask");
    classes.animationCurve = find("AnimationCurve");
    classes.gradient = find("Gradient");
    classes.rectOffset = find("RectOffset");
    classes.engineObject = find("Object");
    classes.monoBehaviour = find("MonoBehaviour");
    classes.scriptableObject = find("ScriptableObject");
    classes.serializationCallbackReceiver = find("ISerializationCallbackReceiver");
    classes.serializeField = find("SerializeField");
    classes.serializePrivateVariables = find("SerializePrivateVariables");
    classes.multicastDelegate =
        scripting_detail::C(rt::ClassFromNameInImage(rt::GetCorlib(), "System", "MulticastDelegate"));
}

// A key without a table gives null, which BuildFieldTransferPlan passes on as "no plan".
const FieldStepTable* GetStepTableForKey(FieldTransferPlanKey key)
{
    switch (key)
    {
    case kPlanKeyStreamedRead:
        return &GetStreamedReadStepTable();
    case kPlanKeyStreamedReadSwapped:
        return &GetSwappedReadStepTable();
    case kPlanKeyStreamedWrite:
        return &GetWriteStepTable();
    case kPlanKeySafeRead:
        return &GetSafeReadStepTable();
    case kPlanKeyTypeTree:
        return &GetTypeTreeStepTable();
    case kPlanKeyRemap:
        return &GetRemapStepTable();
    default:
        return nullptr;
    }
}

// Builds a single plan outside any set. The caller owns it and releases it with
// DestroyFieldTransferPlan. reported is optional: it carries in whether the depth warning was
// already given and carries out whether it has been by now.
FieldTransferPlan* BuildFieldTransferPlan(ScriptingClassPtr klass, FieldTransferPlanKey key, bool* reported)
{
    const FieldStepTable* table = GetStepTableForKey(key);
    if (table == nullptr || klass == nullptr)
        return nullptr;
    void* memory = TORVO_MALLOC_ALIGNED(kPlanLabel, sizeof(FieldTransferPlan), 16);
    FieldTransferPlan* plan = new (memory) FieldTransferPlan();
    if (reported != nullptr)
        plan->m_DepthWarningReported = *reported;
    BuildPlanInto(*plan, klass, *table);
    if (reported != nullptr)
        *reported = plan->m_DepthWarningReported;
    return plan;
}

void DestroyFieldTransferPlan(FieldTransferPlan* plan)
{
    if (plan == nullptr)
        return;
    // The plan was made by placement new in raw memory, so the destructor is called by hand and
    // the memory returned separately; plain delete would not match.
    plan->~FieldTransferPlan();
    TORVO_FREE(kPlanLabel, plan);
}

// Builds the plans for the five keys below, then lets the registered extra builders add to the
// set. The caller owns the result until it is published in a cache.
FieldTransferPlanSet* BuildFieldTransferPlanSet(ScriptingClassPtr klass, bool* reportedInOut)
{
    void* memory = TORVO_MALLOC_ALIGNED(kPlanLabel, sizeof(FieldTransferPlanSet), 16);
    FieldTransferPlanSet* set = new (memory) FieldTransferPlanSet();
    bool reported = reportedInOut != nullptr ? *reportedInOut : false;
    // kPlanKeyStreamedReadSwapped is not in this list, so TransferWithKey does not look for it. A
    // key added here needs a table in GetStepTableForKey, whose result is dereferenced unchecked,
    // and room in m_Entries.
    static const FieldTransferPlanKey kOrder[] = {kPlanKeyStreamedRead, kPlanKeyStreamedWrite,
                                                  kPlanKeyTypeTree, kPlanKeyRemap, kPlanKeySafeRead};
    for (FieldTransferPlanKey key : kOrder)
    {
        FieldTransferPlanSet::Entry& entry = set->m_Entries[set->m_Count++];
        entry.key = key;
        entry.plan.m_DepthWarningReported = reported;
        BuildPlanInto(entry.plan, klass, *GetStepTableForKey(key));
        reported = entry.plan.m_DepthWarningReported;
    }
    // The list is copied under the lock and the builders run after it is released, so a builder
    // may itself register or unregister without deadlocking on the non-recursive mutex. One that
    // is removed meanwhile can still be called from this copy.
    std::vector<ExtraFieldTransferPlanBuilder> extras;
    {
        std::lock_guard<std::mutex> lock(ExtraBuildersMutex());
        extras = ExtraBuilders();
    }
    for (ExtraFieldTransferPlanBuilder builder : extras)
        builder(klass, *set, reported);
    if (reportedInOut != nullptr)
        *reportedInOut = reported;
    return set;
}

void DestroyFieldTransferPlanSet(FieldTransferPlanSet* set)
{
    if (set == nullptr)
        return;
    set->~FieldTransferPlanSet();
    TORVO_FREE(kPlanLabel, set);
}

// Returns the plan for a key, building the whole set on first use. The set is made for the class
// passed at that time and later calls do not compare classes, so a cache must serve one class
// only. The plan belongs to the cache.
const FieldTransferPlan* GetFieldTransferPlan(FieldTransferPlanCache* cache, ScriptingClassPtr klass,
                                              FieldTransferPlanKey key, bool* reported)
{
    if (cache == nullptr)
        return nullptr;
    // Acquire makes the contents of a set published by another thread visible before its pointer
    // is used.
    FieldTransferPlanSet* set = cache->m_PlanSet.load(std::memory_order_acquire);
    if (set == nullptr)
    {
        FieldTransferPlanSet* built = BuildFieldTransferPlanSet(klass, reported);
        FieldTransferPlanSet* expected = nullptr;
        // Several threads may build at once without a lock, and the first to swap its set in wins.
        // A loser finds the winner's set in expected, destroys its own, which nobody else has
        // seen, and goes on with the published one.
        if (cache->m_PlanSet.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            set = built;
        else
        {
            DestroyFieldTransferPlanSet(built);
            CountDiscardedPlanSet();
            set = expected;
        }
    }
    return FindFieldTransferPlan(set, key);
}

// Returns null if the set is null or holds no such key. The result points into the set and is
// valid as long as the set is.
const FieldTransferPlan* FindFieldTransferPlan(const FieldTransferPlanSet* set, FieldTransferPlanKey key)
{
    if (set == nullptr)
        return nullptr;
    for (int32_t i = 0; i < set->m_Count; ++i)
        if (set->m_Entries[i].key == key)
            return &set->m_Entries[i].plan;
    return nullptr;
}

void CountDiscardedPlanSet()
{
    // Relaxed order is enough because the number is only a tally and no other data is published
    // through it.
    g_DiscardedPlanSets.fetch_add(1, std::memory_order_relaxed);
}

// Affects sets built from now on; sets already in a cache are not extended. Registering the same
// builder twice makes it run twice per set.
void RegisterExtraFieldTransferPlanBuilder(ExtraFieldTransferPlanBuilder builder)
{
    std::lock_guard<std::mutex> lock(ExtraBuildersMutex());
    ExtraBuilders().push_back(builder);
}

void UnregisterExtraFieldTransferPlanBuilder(ExtraFieldTransferPlanBuilder builder)
{
    std::lock_guard<std::mutex> lock(ExtraBuildersMutex());
    auto& builders = ExtraBuilders();
    // Removes every registration of the builder; one that was never registered is simply not
    // found.
    builders.erase(std::remove(builders.begin(), builders.end(), builder), builders.end());
}

int32_t GetDiscardedPlanSetCount()
{
    return g_DiscardedPlanSets.load();
}

// Runs the steps from the cursor to its end against one piece of data. The cursor is shared by
// reference, so a step function can move it past the children or run members it handles itself;
// whatever it leaves is run by this loop with the same data.
void RunNestedSteps(StepCursor& cursor, void* transfer, const ScriptDataRef& data)
{
    StepRunContext context;
    context.data = data;
    context.cursor = &cursor;
    context.transfer = transfer;
    while (cursor.current != cursor.end)
    {
        // The cursor moves on before the call, so a step function finds it at the step after its
        // own, which is its first child or run member if it has one. left must stay in line with
        // current.
        const FieldTransferStep* step = cursor.current++;
        --cursor.left;
        step->function(step->payload, context);
    }
}

void RunFieldTransferPlan(const FieldTransferPlan& plan, void* transfer, const ScriptDataRef& data)
{
    StepCursor cursor;
    cursor.begin = plan.m_Steps.begin();
    cursor.current = cursor.begin;
    cursor.end = plan.m_Steps.end();
    cursor.left = plan.m_Steps.size();
    RunNestedSteps(cursor, transfer, data);
}

// Runs a given plan on an instance, or builds one for this call if none is given. A key without a
// step table yields no plan, and then nothing is transferred.
void RunScriptFieldTransfer(FieldTransferPlanKey key, void* transfer, ScriptingObjectPtr instance,
                            ScriptingClassPtr klass, const FieldTransferPlan* plan)
{
    if (klass == nullptr)
        return;
    // Declared at function level so that a plan built here outlives the run below.
    TemporaryPlan temporary;
    if (plan == nullptr)
    {
        temporary.plan = BuildFieldTransferPlan(klass, key);
        plan = temporary.plan;
    }
    if (plan == nullptr)
        return;
    ScriptDataRef data;
    data.isObject = true;
    data.address = instance;
    data.klass = klass;
    // The scope object stays alive until the function returns and so covers the whole run.
    ScriptTransferRootScope root(instance);
    RunFieldTransferPlan(*plan, transfer, data);
}

namespace
{
void TransferWithKey(FieldTransferPlanKey key, void* transfer, ScriptingObjectPtr instance,
                     ScriptingClassPtr klass, FieldTransferPlanCache* cache)
{
    if (klass == nullptr)
        return;
    // The set holds no plan for the swapped reader, so looking one up would build a whole set for
    // nothing. Null makes RunScriptFieldTransfer build a plan for this call, and the same happens
    // when there is no cache.
    const FieldTransferPlan* plan =
        key == kPlanKeyStreamedReadSwapped ? nullptr : GetFieldTransferPlan(cache, klass, key);
    RunScriptFieldTransfer(key, transfer, instance, klass, plan);
}
} // namespace

// Each overload pairs a transfer type with its key. The pointer loses its type on the way to the
// step functions, so the key alone tells which type it is; a wrong pairing would compile and then
// treat the object as another type.
void TransferScriptFields(StreamedBinaryReader& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, FieldTransferPlanCache* cache)
{
    TransferWithKey(kPlanKeyStreamedRead, &transfer, instance, klass, cache);
}
void TransferScriptFields(StreamedBinaryReaderSwapped& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, FieldTransferPlanCache* cache)
{
    TransferWithKey(kPlanKeyStreamedReadSwapped, &transfer, instance, klass, cache);
}
void TransferScriptFields(StreamedBinaryWriter& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, FieldTransferPlanCache* cache)
{
    TransferWithKey(kPlanKeyStreamedWrite, &transfer, instance, klass, cache);
}
void TransferScriptFields(SafeBinaryReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          FieldTransferPlanCache* cache)
{
    TransferWithKey(kPlanKeySafeRead, &transfer, instance, klass, cache);
}
void TransferScriptFields(TypeTreeWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          FieldTransferPlanCache* cache)
{
    TransferWithKey(kPlanKeyTypeTree, &transfer, instance, klass, cache);
}
void TransferScriptFields(PPtrRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          FieldTransferPlanCache* cache)
{
    TransferWithKey(kPlanKeyRemap, &transfer, instance, klass, cache);
}
