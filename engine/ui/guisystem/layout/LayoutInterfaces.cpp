/*
 * Finds the layout components on a rect and resolves the min, preferred and flexible sizes they
 * ask for. While at least one RebuildScope is open, look-ups go through one shared memo: a hash
 * table maps a rect and a kind to a run of items in a flat component list, and each answer is
 * copied into the caller's list. The memo is dropped when the structure version moves and when the
 * outermost scope opens or closes; outside a scope the engine is asked directly. SizesAlongAxis
 * reads its providers through these look-ups, while the single-value queries ask the engine each
 * time. Both choose by priority first, then by the larger value.
 */
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/objects/StructureVersion.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PerClassMemo.h"
#include "engine/ui/guisystem/core/VertexHelper.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Rect and kind (the low bit: drivers) -> the answer's first item << 32 | its count in the list. Open
// addressing over a power-of-two table; the keys are only compared, never followed.
class LookupTable
{
public:
    // Probes linearly from the key's home slot until it meets the key or an empty slot. Insert
    // keeps at least half the slots empty, so the loop ends. On a miss `slot` is left untouched.
    bool Find(uintptr_t key, int64_t* slot) const
    {
        // Also covers the table before its first Insert, when it has no slots and the mask size()
        // - 1 would wrap round.
        if (m_Used == 0)
            return false;
        for (size_t i = Home(key);; i = (i + 1) & (m_Entries.size() - 1))
        {
            if (m_Entries[i].key == key)
            {
                *slot = m_Entries[i].slot;
                return true;
            }
            // Key 0 marks an empty slot, so 0 cannot itself be stored as a key.
            if (m_Entries[i].key == 0)
                return false;
        }
    }
    void Insert(uintptr_t key, int64_t slot)
    {
        // Keeps the table at most half full: 256 slots take 128 keys, and the next insert, (128 +
        // 1) * 2 = 258 > 256, doubles it first. This must come before Home, whose result depends
        // on the table's size.
        if ((m_Used + 1) * 2 > m_Entries.size())
            Grow();
        size_t i = Home(key);
        // Stopping at an equal key as well makes a second insert overwrite the first, without
        // counting it again in m_Used.
        while (m_Entries[i].key != 0 && m_Entries[i].key != key)
            i = (i + 1) & (m_Entries.size() - 1);
        if (m_Entries[i].key == 0)
            ++m_Used;
        m_Entries[i] = Entry{key, slot};
    }
    // Empties the slots but keeps their number, so later rebuilds don't have to grow the table
    // again.
    void Clear()
    {
        if (m_Used == 0)
            return;
        std::fill(m_Entries.begin(), m_Entries.end(), Entry{});
        m_Used = 0;
    }

private:
    struct Entry
    {
        uintptr_t key = 0;
        int64_t slot = 0;
    };
    // The shift leaves 24 bits of the 64-bit product, and the mask cuts them to the table's size,
    // which has to be a power of two.
    size_t Home(uintptr_t key) const
    {
        // The whole key is mixed (its low bits name the kind): the high bits of the product.
        return static_cast<size_t>(key * 0x9E3779B97F4A7C15ull >> 40) & (m_Entries.size() - 1);
    }
    // Every key is inserted afresh, because its home slot changes with the mask. Insert doesn't
    // call Grow again from here: the old keys fill at most a quarter of the doubled table.
    void Grow()
    {
        std::vector<Entry> old;
        old.swap(m_Entries);
        m_Entries.assign(old.empty() ? 256 : old.size() * 2, Entry{});
        // Insert counts the keys up again from here.
        m_Used = 0;
        for (const Entry& e : old)
            if (e.key != 0)
                Insert(e.key, e.slot);
    }
    std::vector<Entry> m_Entries;
    size_t m_Used = 0;
};

// What a look-up asks for; the key's low bits (rects are aligned far beyond them).
enum LookupKind : uintptr_t
{
    kSizeProviders = 0,
    kDrivers = 1,
    kExcludables = 2,
    // The number of kinds, used as a loop bound and not as a kind. The kinds 0 to 2 take the two
    // low bits of a key.
    kLookupKinds = 3,
};

// The kinds a component's class implements (bit k for kind k).
uint32_t WorkOutKinds(rt::Object* component)
{
    uint32_t kinds = 0;
    if (rt::As<ILayoutSizeProvider>(component) != nullptr)
        kinds |= 1u << kSizeProviders;
    if (rt::As<ILayoutDriver>(component) != nullptr)
        kinds |= 1u << kDrivers;
    if (rt::As<ILayoutExcludable>(component) != nullptr)
        kinds |= 1u << kExcludables;
    return kinds;
}

// Worked out once per class: a layout meets the same few classes on every rect.
uint32_t KindsOf(TE::Component* component)
{
    return component == nullptr ? 0 : PerClassMemo<uint32_t, &WorkOutKinds>(component);
}

// Table and component list belong together: an entry holds positions in the list, so one may not
// be cleared without the other. Both lists are made by the first RebuildScope, so Forget may only
// run after that.
struct LookupMemo
{
    LookupTable table;
    rt::List<TE::Component*>* components = nullptr; // every answer's items, one after the other
    rt::List<TE::Component*>* scripts = nullptr;    // a rect's script components, as the engine found them
    uint64_t version = 0;
    int32_t rebuilds = 0; // rebuild scopes open
    uint64_t serial = 0;  // the scopes opened so far, nested ones too

    void Forget()
    {
        table.Clear();
        components->Clear();
    }
    // Compares the structure version the answers were taken at with the current one, and drops
    // them all on any difference; there is no per-rect invalidation.
    void ForgetUnlessCurrent()
    {
        const uint64_t now = StructureVersion::Get();
        if (version == now)
            return;
        Forget();
        version = now;
    }
};
// A static: the collector sees the list it holds.
LookupMemo s_lookups;

// The kept answer of the rect for the kind (its first item << 32 | its count), looked up when missing.
// Only while a rebuild runs.
int64_t KeptAnswer(uintptr_t kind, TE::RectTransform* rect)
{
    LookupMemo& memo = s_lookups;
    memo.ForgetUnlessCurrent();
    const uintptr_t rectKey = reinterpret_cast<uintptr_t>(rect);
    int64_t slot = 0;
    if (memo.table.Find(rectKey | kind, &slot))
        return slot;
    // Only script components implement the layout interfaces: one engine look-up of those answers all
    // three kinds, each in component order.
    rect->GetComponentsForListInternal(TE::TypeOf<TE::MonoBehaviour>(), memo.scripts);
    // A wrapper the look-up replaced is a change: what was kept before goes, this answer is current.
    memo.ForgetUnlessCurrent();
    // Stores all three answers, empty ones too, so a rect without layout components is searched
    // once per version. Example: with 10 items already in the list and two scripts, both size
    // providers and the second also a driver, the entries are (10, 2), (12, 1) and (13, 0) as
    // first item and count.
    for (uintptr_t k = 0; k < kLookupKinds; ++k)
    {
        // Taken after the second ForgetUnlessCurrent, which may have emptied the list; a position
        // read earlier could point past its end.
        const int32_t first = memo.components->get_Count();
        for (int32_t i = 0; i < memo.scripts->get_Count(); ++i)
            if (TE::Component* component = memo.scripts->get_Item(i); (KindsOf(component) >> k & 1u) != 0)
                memo.components->Add(component);
        const int64_t entry = (static_cast<int64_t>(first) << 32) | (memo.components->get_Count() - first);
        memo.table.Insert(rectKey | k, entry);
        if (k == kind)
            slot = entry;
    }
    // Emptied at once so the scratch list doesn't hold on to the components until the next
    // look-up.
    memo.scripts->Clear();
    return slot;
}

void LookUp(uintptr_t kind, rt::Object* type, TE::RectTransform* rect, rt::List<TE::Component*>* out)
{
    LookupMemo& memo = s_lookups;
    if (memo.rebuilds == 0)
    {
        rect->GetComponentsForListInternal(type, out);
        return;
    }
    // Has to run before the list is read: it may clear and refill memo.components, and the
    // position in `slot` is valid only for the list as it stands afterwards.
    const int64_t slot = KeptAnswer(kind, rect);
    out->Clear();
    const int32_t first = static_cast<int32_t>(slot >> 32);
    const int32_t count = static_cast<int32_t>(slot & 0xFFFFFFFF);
    // The items are copied, so the caller's list stays intact if the memo is forgotten while the
    // caller is still calling into the components.
    for (int32_t i = 0; i < count; ++i)
        out->Add(memo.components->get_Item(first + i));
}
} // namespace

// Scopes may nest. Only the outermost one starts with an empty memo; an inner one shares the
// answers already kept.
LayoutLookups::RebuildScope::RebuildScope()
{
    LookupMemo& memo = s_lookups;
    if (memo.components == nullptr)
        memo.components = rt::NewList<TE::Component*>();
    if (memo.scripts == nullptr)
        memo.scripts = rt::NewList<TE::Component*>();
    // Counted for inner scopes too, so CurrentRebuild changes when one opens and doesn't go back
    // when it closes: outer 5, inner 6, and still 6 in the rest of the outer scope.
    ++memo.serial;
    if (memo.rebuilds++ == 0)
    {
        memo.Forget();
        memo.version = StructureVersion::Get();
    }
}

LayoutLookups::RebuildScope::~RebuildScope()
{
    // The components go with the rebuild: a destroyed one is not kept alive by this table.
    if (--s_lookups.rebuilds == 0)
        s_lookups.Forget();
}

// Returns 0 when no scope is open. The serial is raised before its first use, so the first scope
// is 1 and can't be mistaken for that.
uint64_t LayoutLookups::CurrentRebuild()
{
    return s_lookups.rebuilds > 0 ? s_lookups.serial : 0;
}

void LayoutLookups::SizeProvidersOf(TE::RectTransform* rect, rt::List<TE::Component*>* out)
{
    LookUp(kSizeProviders, TE::TypeOf<ILayoutSizeProvider>(), rect, out);
}

void LayoutLookups::DriversOf(TE::RectTransform* rect, rt::List<TE::Component*>* out)
{
    LookUp(kDrivers, TE::TypeOf<ILayoutDriver>(), rect, out);
}

// False outside a rebuild means "not known", not that a driver exists. The low half of the answer
// is its count; asking fills the memo for all kinds of the rect. Enabled state isn't tested here,
// so a disabled driver in the answer still counts.
bool LayoutLookups::KnownToHaveNoDrivers(TE::RectTransform* rect)
{
    return s_lookups.rebuilds > 0 && (KeptAnswer(kDrivers, rect) & 0xFFFFFFFF) == 0;
}

void LayoutLookups::ExcludablesOf(TE::RectTransform* rect, rt::List<TE::Component*>* out)
{
    LookUp(kExcludables, TE::TypeOf<ILayoutExcludable>(), rect, out);
}

float LayoutSizeQuery::MinWidthOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &MinWidth, 0.0f);
}

// Preferred is raised to at least the min: min 80 and preferred 50 give 80. Each of the two values
// may come from a different provider.
float LayoutSizeQuery::PreferredWidthOf(TE::RectTransform* rect)
{
    return std::max(ResolveLayoutValue(rect, &MinWidth, 0.0f), ResolveLayoutValue(rect, &PreferredWidth, 0.0f));
}

float LayoutSizeQuery::FlexibleWidthOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &FlexibleWidth, 0.0f);
}

float LayoutSizeQuery::MinHeightOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &MinHeight, 0.0f);
}

float LayoutSizeQuery::PreferredHeightOf(TE::RectTransform* rect)
{
    return std::max(ResolveLayoutValue(rect, &MinHeight, 0.0f), ResolveLayoutValue(rect, &PreferredHeight, 0.0f));
}

float LayoutSizeQuery::FlexibleHeightOf(TE::RectTransform* rect)
{
    return ResolveLayoutValue(rect, &FlexibleHeight, 0.0f);
}

float LayoutSizeQuery::MinSizeOf(TE::RectTransform* rect, int32_t axis)
{
    return axis == 0 ? MinWidthOf(rect) : MinHeightOf(rect);
}

float LayoutSizeQuery::PreferredSizeOf(TE::RectTransform* rect, int32_t axis)
{
    return axis == 0 ? PreferredWidthOf(rect) : PreferredHeightOf(rect);
}

float LayoutSizeQuery::FlexibleSizeOf(TE::RectTransform* rect, int32_t axis)
{
    return axis == 0 ? FlexibleWidthOf(rect) : FlexibleHeightOf(rect);
}

float LayoutSizeQuery::ResolveLayoutValue(TE::RectTransform* rect, Selector selector, float defaultValue)
{
    ILayoutSizeProvider* source = nullptr;
    return ResolveLayoutValue(rect, selector, defaultValue, &source);
}

// The highest priority with a non-negative value wins, and among equal priorities the largest
// value. `source` receives the provider chosen, or null if none was. Values 50 at priority 0, then
// 30 and 40 at priority 1, give 40, whatever the order of the components.
float LayoutSizeQuery::ResolveLayoutValue(TE::RectTransform* rect, Selector selector, float defaultValue,
                                          ILayoutSizeProvider** source)
{
    *source = nullptr;
    // A missing rect gives 0 here, not `defaultValue`.
    if (TE::Object::op_Equality(rect, nullptr))
        return 0.0f;
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    rect->GetComponentsForListInternal(TE::TypeOf<ILayoutSizeProvider>(), components);
    float best = defaultValue;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        TE::Component* component = components->get_Item(i);
        // Disabled or inactive behaviours don't take part; a component that isn't a Behaviour has
        // no such state and always does.
        if (auto* behaviour = rt::As<TE::Behaviour>(component); behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        auto* provider = reinterpret_cast<ILayoutSizeProvider*>(component);
        const int32_t priority = provider->get_LayoutPriority();
        if (priority < bestPriority)
            continue;
        const float value = selector(provider);
        // A negative value means the provider has no say in this one value. It is skipped before
        // bestPriority is raised, so a provider of lower priority can still answer.
        if (value < 0.0f)
            continue;
        // The first provider accepted replaces the default even with a smaller value, because
        // bestPriority starts at the lowest int: default 10 and a provider's 5 give 5.
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            *source = provider;
        }
        else if (value > best)
        {
            best = value;
            *source = provider;
        }
    }
    PooledLists<TE::Component*>::Recycle(components);
    return best;
}

namespace
{
// One value's choice over the providers, as ResolveLayoutValue makes it with the default 0.
struct BestValue
{
    float value = 0.0f;
    int32_t priority = std::numeric_limits<int32_t>::min();

    // `read` is called only if the priority can still win, so a provider already outranked for
    // this value isn't asked for it.
    template <class Read> void Offer(int32_t providerPriority, Read read)
    {
        if (providerPriority < priority)
            return;
        const float v = read();
        if (v < 0.0f)
            return;
        if (providerPriority > priority)
        {
            value = v;
            priority = providerPriority;
        }
        else if (v > value)
            value = v;
    }
};
} // namespace

// Gives the three sizes of one axis from a single look-up and a single walk over the providers,
// where the separate queries would need four. The list is borrowed from the pool and goes back
// once the sizes are computed.
LayoutSizeQuery::AxisSizes LayoutSizeQuery::SizesAlongAxis(TE::RectTransform* rect, int32_t axis)
{
    if (TE::Object::op_Equality(rect, nullptr))
        return AxisSizes{0.0f, 0.0f, 0.0f};
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    LayoutLookups::SizeProvidersOf(rect, components);
    const AxisSizes sizes = SizesFromProviders(components, 0, components->get_Count(), axis);
    PooledLists<TE::Component*>::Recycle(components);
    return sizes;
}

// Reads the providers in the half-open range begin to end, so a caller can keep several rects'
// providers in one list. Any axis other than 0 is taken as vertical.
LayoutSizeQuery::AxisSizes LayoutSizeQuery::SizesFromProviders(rt::List<TE::Component*>* providers,
                                                               int32_t begin, int32_t end, int32_t axis)
{
    // Each size keeps its own best priority, so they can come from different providers. With A at
    // priority 1 giving min 20, preferred -1, flexible -1, and B at priority 0 giving 50, 100, 1,
    // the result is 20, 100, 1.
    BestValue min, preferred, flexible;
    const bool horizontal = axis == 0;
    // The count is read each time: a provider's code may have made the list's owner gather again.
    for (int32_t i = begin; i < end && i < providers->get_Count(); ++i)
    {
        TE::Component* component = providers->get_Item(i);
        if (auto* behaviour = rt::As<TE::Behaviour>(component); behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        auto* provider = reinterpret_cast<ILayoutSizeProvider*>(component);
        const int32_t priority = provider->get_LayoutPriority();
        min.Offer(priority, [&] { return horizontal ? provider->get_MinWidth() : provider->get_MinHeight(); });
        preferred.Offer(priority,
                        [&] { return horizontal ? provider->get_PreferredWidth() : provider->get_PreferredHeight(); });
        flexible.Offer(priority,
                       [&] { return horizontal ? provider->get_FlexibleWidth() : provider->get_FlexibleHeight(); });
    }
    return AxisSizes{min.value, std::max(min.value, preferred.value), flexible.value};
}

// Declares the layout interfaces to the scripting runtime, tying each abstract method to its
// static slot in the C++ type.
void RegisterLayoutInterfaceClasses(rt::Image* image)
{
    using namespace rt;
    using P = ILayoutSizeProvider;
    constexpr uint32_t I = TypeAttr::Public | TypeAttr::Interface;
    ClassBuilder<P>(image, kNamespace, "ILayoutSizeProvider", I)
        .abstractMethod<void()>("ComputeHorizontalSizes", &P::s_ComputeHorizontalSizes)
        .abstractMethod<void()>("ComputeVerticalSizes", &P::s_ComputeVerticalSizes)
        .abstractMethod<float()>("get_MinWidth", &P::s_MinWidth)
        .abstractMethod<float()>("get_PreferredWidth", &P::s_PreferredWidth)
        .abstractMethod<float()>("get_FlexibleWidth", &P::s_FlexibleWidth)
        .abstractMethod<float()>("get_MinHeight", &P::s_MinHeight)
        .abstractMethod<float()>("get_PreferredHeight", &P::s_PreferredHeight)
        .abstractMethod<float()>("get_FlexibleHeight", &P::s_FlexibleHeight)
        .abstractMethod<int32_t()>("get_LayoutPriority", &P::s_LayoutPriority);
    ClassBuilder<ILayoutDriver>(image, kNamespace, "ILayoutDriver", I)
        .abstractMethod<void()>("ApplyHorizontalLayout", &ILayoutDriver::s_ApplyHorizontalLayout)
        .abstractMethod<void()>("ApplyVerticalLayout", &ILayoutDriver::s_ApplyVerticalLayout);
    // The container and self-driver interfaces add no methods here; they only build on
    // ILayoutDriver, whose two apply steps they share.
    ClassBuilder<ILayoutContainer>(image, kNamespace, "ILayoutContainer", I).implements<ILayoutDriver>();
    ClassBuilder<ILayoutSelfDriver>(image, kNamespace, "ILayoutSelfDriver", I).implements<ILayoutDriver>();
    ClassBuilder<ILayoutExcludable>(image, kNamespace, "ILayoutExcludable", I)
        .abstractMethod<bool()>("get_IgnoreLayout", &ILayoutExcludable::s_IgnoreLayout);
}
} // namespace guisystem
