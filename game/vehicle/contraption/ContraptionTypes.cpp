/*
 * Builds the vehicle's small record objects and turns a saved layout into XML text and back.
 * Writing walks the dataset's units in order. Reading checks each unit's part type, grid cell and
 * rotation before it goes through AddUnit, so one bad unit costs only itself, and text that can't
 * be used at all gives an empty dataset rather than null. A small state machine runs the vehicle's
 * broken-joint clean-up, either at once or one step later. The last function describes the types
 * to the runtime, field by field.
 */
#include "game/vehicle/contraption/ContraptionTypes.h"

#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Xml.h"

namespace
{
// Every problem found while reading a layout is reported through here as a warning; reading then
// goes on or returns what it has.
void LogLayout(const std::string& text)
{
    TorvoEngine::Debug::LogWarning(rt::StringNew(text.c_str()));
}

// A decimal int of an attribute; false when absent or not a whole number.
bool ReadInt(rt::XmlElement* e, const char* name, int32_t* out)
{
    rt::String* key = rt::StringNew(name);
    if (!e->HasAttribute(key))
        return false;
    const std::string text = rt::StringToUtf8(e->GetAttribute(key));
    // The longest 32-bit value, -2147483648, has 11 characters, so longer text is refused before
    // parsing. Text this short also cannot overflow the long long that stoll returns.
    if (text.empty() || text.size() > 11)
        return false;
    size_t used = 0;
    long long value = 0;
    try
    {
        value = std::stoll(text, &used, 10);
    }
    catch (...)
    {
        // stoll throws when the text holds no leading number, as with "abc".
        return false;
    }
    // stoll stops at the first character it can't use: "12a" gives 12 with used 2 against a size
    // of 3, and is refused. The range test catches values that fit 11 characters but not an int32,
    // such as 9999999999.
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}
} // namespace

PartGroup* PartGroup::Make(int32_t typeKey, int32_t facing, int32_t count, TorvoEngine::Vector3 position)
{
    auto* g = rt::New<PartGroup>();
    g->m_typeKey = typeKey;
    g->m_facing = facing;
    g->m_count = count;
    g->m_position = TorvoEngine::Vector3{};
    g->m_position = position;
    return g;
}

// Keeps the pointers as given; neither the parts nor the joint are tested here.
JointConnectionStruct* JointConnectionStruct::Make(BasePart* a, BasePart* b, TorvoEngine::Component* joint)
{
    auto* j = rt::New<JointConnectionStruct>();
    j->partA = a;
    j->partB = b;
    j->joint = joint;
    return j;
}

// Allocates the two queues and the result list, so that a new builder starts with empty containers
// instead of null ones.
void ComponentBuilder::Ctor()
{
    m_unassigned = rt::NewObject<rt::Queue<BasePart*>>();
    m_frontier = rt::NewObject<rt::Queue<BasePart*>>();
    m_components = rt::NewObject<rt::List<ConnectedComponent*>>();
}

void ComponentSearch::Ctor()
{
    m_queue = rt::NewObject<rt::Queue<int32_t>>();
    m_visited = rt::NewObject<rt::HashSet<int32_t>>();
}

// Each call runs one step, and true means there is more to come. With m_waitFrame the first call
// yields and the second cleans up; without it the first call does the clean-up and returns false
// straight away. After Dispose the state is -1, so a clean-up still waiting is dropped.
bool RemoveBrokenConnectionsRoutine::MoveNext()
{
    if (m_state == 0 && m_waitFrame)
    {
        m_current = rt::BoxValue<int32_t>(0);
        m_state = 1;
        return true;
    }
    if (m_state == 0 || m_state == 1)
    {
        // The state is set to finished before the clean-up runs, so a further MoveNext, even one
        // made after the clean-up threw, does not run it again.
        m_state = -1;
        m_current = nullptr;
        m_vehicle->RemoveBrokenConnectionsNow();
    }
    return false;
}

// The routine runs once; a second clean-up needs a new object.
void RemoveBrokenConnectionsRoutine::Reset()
{
    rt::RaiseNotSupportedException("Specified method is not supported.");
}

void ContraptionDataset::Ctor()
{
    m_units = rt::NewObject<rt::List<ContraptionDatasetUnit*>>();
}

// Stores the values unchecked. FromXml does the grid, type and rotation checks before it calls
// this; other callers must pass values that it would accept if the layout is to be read back
// unchanged.
void ContraptionDataset::AddUnit(int32_t x, int32_t y, int32_t partType, int32_t customPartIndex, int32_t rot,
                                 bool flipped)
{
    auto* u = rt::New<ContraptionDatasetUnit>();
    u->x = x;
    u->y = y;
    u->partType = partType;
    u->customPartIndex = customPartIndex;
    u->rot = rot;
    u->flipped = flipped;
    m_units->Add(u);
}

// Numbers are written as plain decimal text, the form ReadInt takes, and the units keep their list
// order.
rt::String* ContraptionDataset::ToXml()
{
    auto* settings = rt::NewObject<rt::XmlWriterSettings>();
    settings->m_indent = true;
    rt::XmlWriter* w = rt::XmlWriter::Create(settings);
    w->WriteStartDocument();
    w->WriteStartElement(RT_STR("ContraptionDataset"));
    w->WriteStartElement(RT_STR("ContraptionDatasetList"));
    for (int32_t i = 0; i < m_units->get_Count(); ++i)
    {
        ContraptionDatasetUnit* u = m_units->get_Item(i);
        // The part type is saved by name, because FromXml looks it up with PartTypeFromName. A
        // type without a name is written as its number. The temporary string behind that number
        // lives until the end of the whole call statement, long enough for StringNew to read it.
        const char* typeName = vehicle::PartTypeName(u->partType);
        w->WriteStartElement(RT_STR("ContraptionDatasetUnit"));
        w->WriteAttributeString(RT_STR("x"), rt::StringNew(std::to_string(u->x).c_str()));
        w->WriteAttributeString(RT_STR("y"), rt::StringNew(std::to_string(u->y).c_str()));
        w->WriteAttributeString(RT_STR("partType"),
                                rt::StringNew(typeName ? typeName : std::to_string(u->partType).c_str()));
        w->WriteAttributeString(RT_STR("customPartIndex"),
                                rt::StringNew(std::to_string(u->customPartIndex).c_str()));
        w->WriteAttributeString(RT_STR("rot"), rt::StringNew(std::to_string(u->rot).c_str()));
        w->WriteAttributeString(RT_STR("flipped"), u->flipped ? RT_STR("true") : RT_STR("false"));
        w->WriteEndElement();
    }
    // The two outer elements are still open at this point and are closed by ending the document,
    // so the text must not be taken before this call.
    w->WriteEndDocument();
    return w->ToString();
}

// Returns a dataset in every handled case: null text, malformed XML and a wrong root all give one
// with no units. Callers therefore see an empty vehicle and don't need a null check.
ContraptionDataset* ContraptionDataset::FromXml(rt::String* xml)
{
    auto* dataset = rt::NewObject<ContraptionDataset>();
    if (xml == nullptr)
        return dataset;
    auto* doc = rt::NewObject<rt::XmlDocument>();
    try
    {
        doc->LoadXml(xml);
    }
    catch (const rt::ManagedException&)
    {
        LogLayout("Layout: the layout text is not well-formed XML; the vehicle starts empty.");
        return dataset;
    }
    rt::XmlElement* root = doc->get_DocumentElement();
    if (root == nullptr || rt::StringToUtf8(root->get_Name()) != "ContraptionDataset")
    {
        LogLayout("Layout: the layout has no ContraptionDataset root; the vehicle starts empty.");
        return dataset;
    }
    rt::XmlElement* list = root->SelectSingleChild(RT_STR("ContraptionDatasetList"));
    // A root without the list element skips the loop and gives an empty dataset without a warning.
    // The index counts all entries of the child list, so with some other element at 0 the first
    // unit is reported as unit 1.
    for (int32_t i = 0; list != nullptr && i < list->get_ChildNodes()->get_Count(); ++i)
    {
        rt::XmlElement* e = list->get_ChildNodes()->get_Item(i);
        if (rt::StringToUtf8(e->get_Name()) != "ContraptionDatasetUnit")
            continue;
        const std::string typeText = rt::StringToUtf8(e->GetAttribute(RT_STR("partType")));
        // A negative result marks an unknown name. This is tested first, so such a unit is dropped
        // before its other attributes are looked at.
        const int32_t type = vehicle::PartTypeFromName(typeText.c_str());
        if (type < 0)
        {
            LogLayout("Layout: skipped unit " + std::to_string(i) + " with unknown part type \"" + typeText +
                      "\".");
            continue;
        }
        // These are the values that a missing or unreadable attribute leaves in place. A unit
        // without x is thus tested against the grid as x = 0.
        int32_t x = 0, y = 0, custom = 0, rot = 0;
        ReadInt(e, "x", &x);
        ReadInt(e, "y", &y);
        ReadInt(e, "customPartIndex", &custom);
        if (!Contraption::IsInGrid(x, y))
        {
            LogLayout("Layout: skipped unit " + std::to_string(i) + " at (" + std::to_string(x) + ", " +
                      std::to_string(y) + "), outside the grid.");
            continue;
        }
        // An absent rotation is a quiet 0, while one that is present but bad is logged.
        if (e->HasAttribute(RT_STR("rot")) && (!ReadInt(e, "rot", &rot) || rot < 0 || rot > 7))
        {
            LogLayout("Layout: unit " + std::to_string(i) + " has rotation \"" +
                      rt::StringToUtf8(e->GetAttribute(RT_STR("rot"))) +
                      "\" outside 0 to 7; it is read as 0.");
            // Needed because ReadInt succeeds on a number such as 9 and has already stored it;
            // without the reset, 9 would reach the dataset.
            rot = 0;
        }
        // The match is exact: "true" and "1" flip the part, while "True" or any other text does
        // not.
        const std::string flipped = rt::StringToUtf8(e->GetAttribute(RT_STR("flipped")));
        dataset->AddUnit(x, y, type, custom, rot, flipped == "true" || flipped == "1");
    }
    return dataset;
}

// Names each type's fields one by one for the runtime, so a field added to a struct needs its own
// line here as well. Types with a Ctor list it as their constructor; ConnectedComponent has none,
// so its two part lists are not allocated by construction.
void RegisterContraptionTypeClasses(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<PartGroup>(image, ns, "PartGroup", T)
        .TORVO_RT_FIELD(PartGroup, m_typeKey, P)
        .TORVO_RT_FIELD(PartGroup, m_facing, P)
        .TORVO_RT_FIELD(PartGroup, m_position, P)
        .TORVO_RT_FIELD(PartGroup, m_count, P);
    rt::ClassBuilder<JointConnectionStruct>(image, ns, "JointConnectionStruct", T)
        .TORVO_RT_FIELD(JointConnectionStruct, partA, P)
        .TORVO_RT_FIELD(JointConnectionStruct, partB, P)
        .TORVO_RT_FIELD(JointConnectionStruct, joint, P);
    using C = ConnectedComponent;
    rt::ClassBuilder<C>(image, ns, "ConnectedComponent", T)
        .TORVO_RT_FIELD(C, hasEngine, P)
        .TORVO_RT_FIELD(C, hasGearbox, P)
        .TORVO_RT_FIELD(C, gearbox, P)
        .TORVO_RT_FIELD(C, enginePower, P)
        .TORVO_RT_FIELD(C, powerDemand, P)
        .TORVO_RT_FIELD(C, partsOfType23, P)
        .TORVO_RT_FIELD(C, partsOfType35, P)
        .TORVO_RT_FIELD(C, partCount, P)
        .TORVO_RT_FIELD(C, lastContactTime, P)
        .TORVO_RT_FIELD(C, groupEnabled, P);
    using CB = ComponentBuilder;
    rt::ClassBuilder<CB>(image, ns, "ComponentBuilder", T)
        .TORVO_RT_FIELD(CB, m_unassigned, P)
        .TORVO_RT_FIELD(CB, m_frontier, P)
        .TORVO_RT_FIELD(CB, m_currentIndex, P)
        .TORVO_RT_FIELD(CB, m_current, P)
        .TORVO_RT_FIELD(CB, m_components, P)
        .TORVO_RT_FIELD(CB, m_stepCount, P)
        .TORVO_RT_FIELD(CB, m_isDone, P)
        .constructor<&CB::Ctor>();
    rt::ClassBuilder<ComponentSearch>(image, ns, "ComponentSearch", T)
        .TORVO_RT_FIELD(ComponentSearch, m_queue, P)
        .TORVO_RT_FIELD(ComponentSearch, m_visited, P)
        .constructor<&ComponentSearch::Ctor>();
    using R = RemoveBrokenConnectionsRoutine;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    // Declares both interfaces along with the methods that fulfil them. Unlike the record types
    // around it, this class is not marked serializable, and its fields are private.
    rt::ClassBuilder<R>(image, ns, "RemoveBrokenConnectionsRoutine", rt::TypeAttr::Public)
        .implements<rt::IEnumerator>()
        .implements<rt::IDisposable>()
        .TORVO_RT_FIELD(R, m_vehicle, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_waitFrame, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_state, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_current, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(R, MoveNext, V)
        .TORVO_RT_METHOD(R, get_Current, V)
        .TORVO_RT_METHOD(R, Reset, V)
        .TORVO_RT_METHOD(R, Dispose, V);
    using U = ContraptionDatasetUnit;
    rt::ClassBuilder<U>(image, ns, "ContraptionDatasetUnit", T)
        .TORVO_RT_FIELD(U, x, P)
        .TORVO_RT_FIELD(U, y, P)
        .TORVO_RT_FIELD(U, partType, P)
        .TORVO_RT_FIELD(U, customPartIndex, P)
        .TORVO_RT_FIELD(U, rot, P)
        .TORVO_RT_FIELD(U, flipped, P);
    // Only AddUnit and get_Units are registered as methods; ToXml and FromXml are not in the list.
    rt::ClassBuilder<ContraptionDataset>(image, ns, "ContraptionDataset", T)
        .TORVO_RT_FIELD(ContraptionDataset, m_units, P)
        .constructor<&ContraptionDataset::Ctor>()
        .TORVO_RT_METHOD(ContraptionDataset, AddUnit)
        .TORVO_RT_METHOD(ContraptionDataset, get_Units);
}
