// The layout tree's measure and arrange passes. Widths are measured and arranged for the whole tree before
// any height is measured, so an item whose height depends on its width sees its placed width.
#include "engine/imgui/script/GUILayoutItems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
namespace
{
// Indent repeats this piece s_DumpIndent times, so the step of 4 used by a stack's dump shifts
// nested items four columns right.
constexpr const char* kDumpIndentPiece = " ";

// The weight is clamped first, so the result stays between a and b: Lerp(50, 100, 0.5) gives 75
// and a weight of 2 still gives 100.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * ClampLayoutValue(t, 0.0f, 1.0f);
}

// One axis of the tree: which sizes, margins, weights and style fields a pass on it reads and writes.
struct Axis
{
    float GUILayoutItem::*min;
    float GUILayoutItem::*max;
    // Zero means the item is held to its min..max range when arranged. Another value is its share
    // of leftover space along a stack's main axis.
    int32_t GUILayoutItem::*stretch;
    // The content sizes are written by the measure pass and read by the arrange pass, so a stack
    // with children must be measured on an axis before it is arranged on it.
    float GUILayoutStack::*contentMin;
    float GUILayoutStack::*contentMax;
    int32_t GUILayoutStack::*weightSum;
    bool GUILayoutStack::*crossHinted; // the flag the other axis's hints raise
    int32_t (RectOffset::*nearOf)();
    int32_t (RectOffset::*farOf)();
    void (RectOffset::*setNear)(int32_t);
    void (RectOffset::*setFar)(int32_t);
    bool (GUIStyle::*styleStretch)();
    float (GUIStyle::*styleFixed)();
    float Rect::*position;
    float Rect::*size;
    // These two point at the dispatching methods and not at the Body methods, so a pass over the
    // children reaches the right body for each child's class.
    void (GUILayoutItem::*measure)();
    void (GUILayoutItem::*arrange)(float, float);
    bool mainIsColumn;     // a column lays its children out along this axis
    bool crossAddsMargins; // the cross-axis sums include the children's margins (widths only)
};

// The initializers are positional and must stay in the order of Axis's fields. The object is also
// a template argument of MeasureStack and ArrangeStack, which needs a constant with static
// storage.
constexpr Axis kHorizontal = {&GUILayoutItem::m_MinWidth,
                          &GUILayoutItem::m_MaxWidth,
                          &GUILayoutItem::m_StretchX,
                          &GUILayoutStack::m_ContentMinWidth,
                          &GUILayoutStack::m_ContentMaxWidth,
                          &GUILayoutStack::m_WeightSumX,
                          &GUILayoutStack::m_HeightHinted,
                          &RectOffset::get_left,
                          &RectOffset::get_right,
                          &RectOffset::set_left,
                          &RectOffset::set_right,
                          &GUIStyle::get_stretchWidth,
                          &GUIStyle::get_fixedWidth,
                          &Rect::x,
                          &Rect::width,
                          &GUILayoutItem::MeasureWidth,
                          &GUILayoutItem::ArrangeHorizontal,
                          false,
                          true};

// This mirrors kHorizontal field by field. The two flags at the end differ: a column stacks its
// children along this axis, and in a row the children's vertical margins are left out of the
// content height.
constexpr Axis kVertical = {&GUILayoutItem::m_MinHeight,
                        &GUILayoutItem::m_MaxHeight,
                        &GUILayoutItem::m_StretchY,
                        &GUILayoutStack::m_ContentMinHeight,
                        &GUILayoutStack::m_ContentMaxHeight,
                        &GUILayoutStack::m_WeightSumY,
                        &GUILayoutStack::m_WidthHinted,
                        &RectOffset::get_top,
                        &RectOffset::get_bottom,
                        &RectOffset::set_top,
                        &RectOffset::set_bottom,
                        &GUIStyle::get_stretchHeight,
                        &GUIStyle::get_fixedHeight,
                        &Rect::y,
                        &Rect::height,
                        &GUILayoutItem::MeasureHeight,
                        &GUILayoutItem::ArrangeVertical,
                        true,
                        false};

// A null entry in the list raises here, before one of its members is read. The passes fetch each
// child through this function.
GUILayoutItem* Child(GUILayoutStack* stack, int32_t i)
{
    GUILayoutItem* child = (*stack->m_Items)[i];
    if (child == nullptr)
        rt::RaiseNullReferenceException();
    return child;
}

// Adds both edges of the offset on the given axis, so with kVertical the result is top plus
// bottom.
int32_t Horizontal(RectOffset* offset, const Axis& a)
{
    return (offset->*a.nearOf)() + (offset->*a.farOf)();
}

// Each pass is made for its axis, so the axis's fields and getters are reached directly.
template <const Axis& a> void MeasureStack(GUILayoutStack* s)
{
    // Measures children first, then the stack: the children's sizes give the content size, margins
    // and padding are folded around it, and the style's fixed size has the last word. Everything
    // the matching ArrangeStack needs is left in the stack's content and weight fields.
    GUIStyle* style = s->m_Style;
    RectOffset* padding = style->get_padding();
    const int32_t count = s->m_Items->get_Count();
    // An empty stack is as large as its padding. Its content sizes and weight sum keep their
    // earlier values here, which is harmless to ArrangeStack because that returns on an empty list
    // before reading them.
    if (count == 0)
    {
        s->*a.min = s->*a.max = (float)Horizontal(padding, a);
        return;
    }
    // These are references into the stack, so the loops below accumulate straight into the fields
    // that ArrangeStack reads later.
    float& contentMin = s->*a.contentMin;
    float& contentMax = s->*a.contentMax;
    contentMin = contentMax = 0.0f;
    // The sum is built up with += in the loops, so it must restart from zero on each measure.
    s->*a.weightSum = 0;
    int32_t nearMargin = 0;
    int32_t farMargin = 0;
    // True when the stack lays its children out along this axis, where sizes add up. Otherwise the
    // children share the same span and the largest one decides.
    const bool main = s->m_IsColumn == a.mainIsColumn;
    if (!main)
    {
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutItem* child = Child(s, i);
            (child->*a.measure)();
            RectOffset* m = child->get_margin();
            // A gap has no say in the cross size or the shared margins, though its stretch weight
            // is still added below.
            if (!child->IsGap())
            {
                const int32_t mNear = (m->*a.nearOf)();
                const int32_t mFar = (m->*a.farOf)();
                // The smallest margin of the children wins on each side. The first real child has
                // to set it outright, since taking the minimum with the initial 0 would always
                // give 0 for positive margins.
                nearMargin = first ? mNear : std::min(nearMargin, mNear);
                farMargin = first ? mFar : std::min(farMargin, mFar);
                first = false;
                // Worked for widths: a child of 100 with margins 4 and 6 needs 110, one of 50 with
                // margins 10 and 10 needs 70. The larger is 110 and the smallest margins are 4 and
                // 6, so the subtraction after the loop leaves a content width of 100.
                const float around = a.crossAddsMargins ? (float)(mNear + mFar) : 0.0f;
                contentMin = std::max(contentMin, child->*a.min + around);
                contentMax = std::max(contentMax, child->*a.max + around);
            }
            s->*a.weightSum += child->*a.stretch;
        }
        // The shared margins are taken out again because they are handled below, as padding or as
        // the stack's own margin. Heights never had margins added, so there is nothing to take
        // out.
        if (a.crossAddsMargins)
        {
            contentMin -= (float)(nearMargin + farMargin);
            contentMax -= (float)(nearMargin + farMargin);
        }
    }
    else
    {
        int32_t lastFar = 0;
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutItem* child = Child(s, i);
            (child->*a.measure)();
            RectOffset* m = child->get_margin();
            // A gap adds its bare size: no margin, no separation. It also leaves lastFar alone, so
            // the margins of the items on either side of it still collapse with each other.
            if (child->IsGap())
            {
                contentMin += child->*a.min;
                contentMax += child->*a.max;
            }
            else
            {
                // Neighbouring margins overlap instead of adding up. Widths 100 and 50 with
                // margins 4/4 and 8/8 and a separation of 2 give 102, then 8 + 50 + 2, so 162, and
                // 160 once the trailing separation is removed after the loop.
                const float step = first ? 0.0f : (float)std::max(lastFar, (m->*a.nearOf)());
                contentMin += step + child->*a.min + s->m_Separation;
                contentMax += step + child->*a.max + s->m_Separation;
                lastFar = (m->*a.farOf)();
                first = false;
            }
            s->*a.weightSum += child->*a.stretch;
        }
        // Each item in the loop added a separation after itself, so one too many is removed here.
        contentMin -= s->m_Separation;
        contentMax -= s->m_Separation;
        // The outer margins were not counted in the loop: the first child's near step is 0 and the
        // last far margin is only remembered. They go into the padding or the stack's own margin
        // below.
        nearMargin = (Child(s, 0)->get_margin()->*a.nearOf)();
        farMargin = lastFar;
    }

    float padNear = 0.0f;
    float padFar = 0.0f;
    // A stack that draws a style, or was hinted on the other axis, keeps the outer margins inside
    // its own size. A plain one passes them outward through m_OwnMargin, where the parent can
    // collapse them with the margins of neighbours.
    if (style != GUIStyle::get_none() || s->*a.crossHinted)
    {
        // Padding and child margin overlap, so the larger is used: padding 10 with margin 4 gives
        // 10, not 14. ArrangeStack uses the same rule for styled stacks, and the two must stay in
        // step.
        padNear = (float)std::max((padding->*a.nearOf)(), nearMargin);
        padFar = (float)std::max((padding->*a.farOf)(), farMargin);
    }
    else
    {
        (s->m_OwnMargin->*a.setNear)(nearMargin);
        (s->m_OwnMargin->*a.setFar)(farMargin);
    }
    // A minimum already on the stack, such as one from a hint, acts as a floor, and content can
    // still push it higher.
    s->*a.min = std::max(s->*a.min, contentMin + padNear + padFar);
    // A maximum of 0 means that none was set, so the content decides it and the children's weights
    // make the stack itself stretch. With a maximum present the stack does not stretch.
    if (s->*a.max == 0.0f)
    {
        s->*a.stretch += s->*a.weightSum + ((style->*a.styleStretch)() ? 1 : 0);
        s->*a.max = contentMax + padNear + padFar;
    }
    else
    {
        s->*a.stretch = 0;
    }
    // Keeps min <= max, which the clamp and the interpolation in ArrangeStack count on when this
    // stack is a child.
    s->*a.max = std::max(s->*a.max, s->*a.min);
    const float fixed = (style->*a.styleFixed)();
    // The style's fixed size overrides both content and hints, so this step has to come last.
    if (fixed != 0.0f)
    {
        s->*a.min = s->*a.max = fixed;
        s->*a.stretch = 0;
    }
}

// Places the stack, then hands each child its position and size. The rectangle is written before
// the early return, so an empty stack is placed too.
template <const Axis& a> void ArrangeStack(GUILayoutStack* s, float position, float size)
{
    s->m_LayoutRect.*a.position = position;
    s->m_LayoutRect.*a.size = size;
    const int32_t count = s->m_Items->get_Count();
    if (count == 0)
        return;
    // With m_OriginAtZero the children are placed in the stack's own coordinates. Only their
    // origin changes: m_LayoutRect above still holds the position given by the parent.
    float c = s->m_OriginAtZero ? 0.0f : position;
    GUIStyle* style = s->m_Style;
    RectOffset* p = style->get_padding();
    const bool unstyled = style == GUIStyle::get_none();
    // Across the stack's direction each child is placed independently of the others, over the full
    // span less margins or padding.
    if (s->m_IsColumn != a.mainIsColumn)
    {
        // The stack's own margin or its padding, read once for all children.
        RectOffset* own = s->get_margin();
        const int32_t ownNear = unstyled ? (own->*a.nearOf)() : 0;
        const int32_t ownFar = unstyled ? (own->*a.farOf)() : 0;
        const int32_t padNear = unstyled ? 0 : (p->*a.nearOf)();
        const int32_t padFar = unstyled ? 0 : (p->*a.farOf)();
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutItem* child = Child(s, i);
            RectOffset* m = child->get_margin();
            const int32_t mNear = (m->*a.nearOf)();
            const int32_t mFar = (m->*a.farOf)();
            float at;
            float w;
            // An unstyled stack has its children's shared margins outside its rectangle, so the
            // span is widened by them before each child's own margins come off. At position 20 and
            // size 100, own margins 4 and 4 and child margins 10 and 6 give a start of 26 and a
            // size of 92.
            if (unstyled)
            {
                w = size + (float)(ownNear + ownFar) - (float)(mNear + mFar);
                at = c - (float)ownNear + (float)mNear;
            }
            else
            {
                const float l = (float)std::max(mNear, padNear);
                const float r = (float)std::max(mFar, padFar);
                w = size - r - l;
                at = c + l;
            }
            // A child that does not stretch is limited to its measured range and keeps its start,
            // so it sits at the near edge. A stretching child takes the whole span, even beyond
            // its maximum.
            if (child->*a.stretch == 0)
                w = ClampLayoutValue(w, child->*a.min, child->*a.max);
            (child->*a.arrange)(at, w);
        }
        return;
    }

    // Matches the padding rule of MeasureStack. An unstyled stack skips it because its outer
    // margins already lie outside its rectangle.
    if (!unstyled)
    {
        const float padNear = (float)std::max((p->*a.nearOf)(), (Child(s, 0)->get_margin()->*a.nearOf)());
        const float padFar =
            (float)std::max((p->*a.farOf)(), (Child(s, count - 1)->get_margin()->*a.farOf)());
        c += padNear;
        size -= padNear + padFar;
    }
    size -= s->m_Separation * (float)(count - 1);
    const float contentMin = s->*a.contentMin;
    const float contentMax = s->*a.contentMax;
    // How far between minimum and maximum the children are set, the same fraction for all: content
    // 100 to 200 in a size of 150 gives 0.5. Equal bounds must be caught first, as they would
    // divide by zero.
    const float t = contentMin == contentMax
                        ? 0.0f
                        : ClampLayoutValue((size - contentMin) / (contentMax - contentMin), 0, 1);
    const int32_t weights = s->*a.weightSum;
    // Space beyond the content maximum is shared by weight. A size of 260 with a maximum of 200
    // and a weight sum of 3 gives 20 per unit, so a child of weight 2 gets 40 more. Without
    // weights the surplus stays empty at the far end.
    const float extra = size > contentMax && weights >= 1 ? (size - contentMax) / (float)weights : 0.0f;
    int32_t lastFar = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutItem* child = Child(s, i);
        float w = Lerp(child->*a.min, child->*a.max, t);
        // Margins collapse as in MeasureStack: the first real item adds none before itself, and a
        // gap neither adds a margin nor changes lastFar.
        if (!child->IsGap())
        {
            RectOffset* m = child->get_margin();
            c += (float)std::max(lastFar, first ? 0 : (m->*a.nearOf)());
            lastFar = (m->*a.farOf)();
            first = false;
        }
        w += extra * (float)(child->*a.stretch);
        (child->*a.arrange)(RoundLayoutValue(c), RoundLayoutValue(w));
        // The cursor moves on by the unrounded size, so rounding errors do not build up. Three
        // items of 33.4 from 0 have cursors 0, 33.4 and 66.8 and are placed at 0, 33 and 67.
        c += w + s->m_Separation;
    }
}

// The hints given as an array, each checked before it is read.
template <class F> void ForEachHint(rt::Array<GUILayoutHint*>* hints, F&& apply)
{
    // The array itself is not checked here, so callers return early on a null array. Hints are
    // applied in array order, which matters where a later one overwrites what an earlier one set.
    for (int32_t i = 0; i < hints->Length(); ++i)
    {
        GUILayoutHint* hint = hints->Data()[i];
        if (hint == nullptr)
            rt::RaiseNullReferenceException();
        apply(static_cast<GUILayoutHintKind>(hint->m_Kind), hint);
    }
}

// The hint's kind decides the type in the box: the size kinds are read as float here, while the
// weights and the separation are read through IntOf. A hint has to be made with the matching
// overload of Make.
float FloatOf(GUILayoutHint* hint)
{
    return rt::UnboxValue<float>(hint->m_Value);
}

int32_t IntOf(GUILayoutHint* hint)
{
    return rt::UnboxValue<int32_t>(hint->m_Value);
}
} // namespace

// The lower bound is tested first, so it wins for a value below it even if lo is greater than hi.
float ClampLayoutValue(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Uses the current floating-point rounding mode. In the default mode halves go to the even
// neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
float RoundLayoutValue(float value)
{
    return std::nearbyint(value);
}

// --- GUILayoutHint ------------------------------------------------------------------------------------

void GUILayoutHint::Ctor(int32_t kind, rt::Object* value)
{
    m_Kind = kind;
    m_Value = value;
}

// The value is boxed as a float, the type that the fixed, at-least and at-most kinds are read back
// as.
GUILayoutHint* GUILayoutHint::Make(GUILayoutHintKind kind, float value)
{
    auto* hint = rt::New<GUILayoutHint>();
    hint->Ctor((int32_t)kind, rt::BoxValue(value));
    return hint;
}

// The value is boxed as an int32_t, the type that the weight and separation kinds are read back
// as.
GUILayoutHint* GUILayoutHint::Make(GUILayoutHintKind kind, int32_t value)
{
    auto* hint = rt::New<GUILayoutHint>();
    hint->Ctor((int32_t)kind, rt::BoxValue(value));
    return hint;
}

// --- GUILayoutItem ------------------------------------------------------------------------------------

void GUILayoutItem::Ctor(GUIStyle* style, float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    m_LayoutRect = Rect{0, 0, 0, 0};
    m_MinWidth = minWidth;
    m_MaxWidth = maxWidth;
    m_MinHeight = minHeight;
    m_MaxHeight = maxHeight;
    // Goes through set_style and so through ApplyStyle, which picks the body by the object's
    // class. A stack under construction therefore already gets its own ApplyStyleBody here. A null
    // style becomes the none style.
    set_style(style != nullptr ? style : GUIStyle::get_none());
}

void GUILayoutItem::CtorWithHints(GUIStyle* style, rt::Array<GUILayoutHint*>* hints, float minWidth,
                                  float maxWidth, float minHeight, float maxHeight)
{
    // Unlike Ctor, this form raises on a null style instead of replacing it.
    if (style == nullptr)
        rt::RaiseNullReferenceException();
    m_LayoutRect = Rect{0, 0, 0, 0};
    m_MinWidth = minWidth;
    m_MaxWidth = maxWidth;
    m_MinHeight = minHeight;
    m_MaxHeight = maxHeight;
    set_style(style);
    // Hints come after the style because ApplyStyle sets the stretch values from the style, and a
    // hint such as WidthFixed must be able to override them.
    ApplyHints(hints);
}

// The style must not be null: ApplyStyleBody reads its fixed sizes at once. Sizes are left as they
// are, while the stretch values are derived anew, replacing any that a hint had set.
void GUILayoutItem::set_style(GUIStyle* style)
{
    m_Style = style;
    ApplyStyle(style);
}

// A gap is recognised by identity with the one shared style object, so an equal copy of that style
// would not count.
bool GUILayoutItem::IsGap() const
{
    return m_Style != nullptr && m_Style == GUILayoutUtility::s_GapStyle;
}

namespace
{
// The layout's own two classes answer their operations directly; any other class (the scroll stack, the
// wrapped item, a class derived in script) through the virtual lookup. The layout run calls these for
// every item of the tree, several times.
enum class ItemKind
{
    Item,
    Stack,
    Other,
};

[[gnu::always_inline]] inline ItemKind KindOf(GUILayoutItem* item)
{
    // The comparison is with the exact class. A class derived from the stack is therefore Other,
    // and its overrides are still found through the virtual lookup.
    rt::Class* klass = item->m_class;
    if (klass == rt::ClassOf<GUILayoutItem>())
        return ItemKind::Item;
    if (klass == rt::ClassOf<GUILayoutStack>())
        return ItemKind::Stack;
    return ItemKind::Other;
}
} // namespace

// The qualified cast selects the stack's own body. A margin can thus come from the item's style
// or, for a stack, from the stack's own answer, and callers need not know which.
RectOffset* GUILayoutItem::get_margin()
{
    switch (KindOf(this))
    {
    case ItemKind::Item:
        return MarginBody();
    case ItemKind::Stack:
        return static_cast<GUILayoutStack*>(this)->MarginBody();
    default:
        return rt::Virtual<&GUILayoutItem::MarginBody>(this);
    }
}

// On a stack this recurses: its body measures each child through this same method. A child's
// m_MinWidth, m_MaxWidth and m_StretchX are current only after it returns.
void GUILayoutItem::MeasureWidth()
{
    switch (KindOf(this))
    {
    case ItemKind::Item:
        return MeasureWidthBody();
    case ItemKind::Stack:
        return static_cast<GUILayoutStack*>(this)->MeasureWidthBody();
    default:
        return rt::Virtual<&GUILayoutItem::MeasureWidthBody>(this);
    }
}

// Must run after the horizontal arrange pass, since a wrapped item computes its height from the
// width in its m_LayoutRect.
void GUILayoutItem::MeasureHeight()
{
    switch (KindOf(this))
    {
    case ItemKind::Item:
        return MeasureHeightBody();
    case ItemKind::Stack:
        return static_cast<GUILayoutStack*>(this)->MeasureHeightBody();
    default:
        return rt::Virtual<&GUILayoutItem::MeasureHeightBody>(this);
    }
}

void GUILayoutItem::ArrangeHorizontal(float x, float width)
{
    switch (KindOf(this))
    {
    case ItemKind::Item:
        return ArrangeHorizontalBody(x, width);
    case ItemKind::Stack:
        return static_cast<GUILayoutStack*>(this)->ArrangeHorizontalBody(x, width);
    default:
        return rt::Virtual<&GUILayoutItem::ArrangeHorizontalBody>(this, x, width);
    }
}

// The last of the passes on an item. For a stack it relies on the content heights left by
// MeasureHeight.
void GUILayoutItem::ArrangeVertical(float y, float height)
{
    switch (KindOf(this))
    {
    case ItemKind::Item:
        return ArrangeVerticalBody(y, height);
    case ItemKind::Stack:
        return static_cast<GUILayoutStack*>(this)->ArrangeVerticalBody(y, height);
    default:
        return rt::Virtual<&GUILayoutItem::ArrangeVerticalBody>(this, y, height);
    }
}

void GUILayoutItem::ApplyStyle(GUIStyle* style)
{
    switch (KindOf(this))
    {
    case ItemKind::Item:
        return ApplyStyleBody(style);
    case ItemKind::Stack:
        return static_cast<GUILayoutStack*>(this)->ApplyStyleBody(style);
    default:
        return rt::Virtual<&GUILayoutItem::ApplyStyleBody>(this, style);
    }
}

void GUILayoutItem::ApplyHints(rt::Array<GUILayoutHint*>* hints)
{
    switch (KindOf(this))
    {
    case ItemKind::Item:
        return ApplyHintsBody(hints);
    case ItemKind::Stack:
        return static_cast<GUILayoutStack*>(this)->ApplyHintsBody(hints);
    default:
        return rt::Virtual<&GUILayoutItem::ApplyHintsBody>(this, hints);
    }
}

// Always takes the virtual lookup, so a nested item prints through its own class's ToString.
rt::String* GUILayoutItem::DumpText()
{
    return rt::Virtual<&GUILayoutItem::DumpTextBody>(this);
}

RectOffset* GUILayoutItem::MarginBody()
{
    return m_Style->get_margin();
}

void GUILayoutItem::ArrangeHorizontalBody(float x, float width)
{
    m_LayoutRect.x = x;
    m_LayoutRect.width = width;
}

void GUILayoutItem::ArrangeVerticalBody(float y, float height)
{
    m_LayoutRect.y = y;
    m_LayoutRect.height = height;
}

// A fixed size in the style beats its stretch flag, so such an item starts with weight 0 on that
// axis.
void GUILayoutItem::ApplyStyleBody(GUIStyle* style)
{
    m_StretchX = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    m_StretchY = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}

void GUILayoutItem::ApplyHintsBody(rt::Array<GUILayoutHint*>* hints)
{
    if (hints == nullptr)
        return;
    // Later hints win over earlier ones. From 0 and 0, WidthAtLeast 100 then WidthAtMost 80 ends
    // as 80 and 80, while the reverse order ends as 100 and 100.
    ForEachHint(hints,
                [this](GUILayoutHintKind kind, GUILayoutHint* hint)
                {
                    switch (kind)
                    {
                    case GUILayoutHintKind::WidthFixed:
                        m_MinWidth = m_MaxWidth = FloatOf(hint);
                        m_StretchX = 0;
                        break;
                    case GUILayoutHintKind::HeightFixed:
                        m_MinHeight = m_MaxHeight = FloatOf(hint);
                        m_StretchY = 0;
                        break;
                    case GUILayoutHintKind::WidthAtLeast:
                        m_MinWidth = FloatOf(hint);
                        // This also turns an unset maximum of 0 into a set one: a hint of 100 on
                        // an item without a maximum gives 100 and 100.
                        m_MaxWidth = std::max(m_MaxWidth, m_MinWidth);
                        break;
                    case GUILayoutHintKind::WidthAtMost:
                        m_MaxWidth = FloatOf(hint);
                        m_MinWidth = std::min(m_MinWidth, m_MaxWidth);
                        m_StretchX = 0;
                        break;
                    case GUILayoutHintKind::HeightAtLeast:
                        m_MinHeight = FloatOf(hint);
                        m_MaxHeight = std::max(m_MaxHeight, m_MinHeight);
                        break;
                    case GUILayoutHintKind::HeightAtMost:
                        m_MaxHeight = FloatOf(hint);
                        m_MinHeight = std::min(m_MinHeight, m_MaxHeight);
                        m_StretchY = 0;
                        break;
                    case GUILayoutHintKind::WidthWeight:
                        // Does not touch the sizes, but must follow a WidthFixed or WidthAtMost
                        // hint in the array to have an effect, since those reset the weight to 0.
                        m_StretchX = IntOf(hint);
                        break;
                    case GUILayoutHintKind::HeightWeight:
                        m_StretchY = IntOf(hint);
                        break;
                    default:
                        break;
                    }
                });
    // Covers bounds that arrived reversed from the constructor: 100 and 50 become 100 and 100. A
    // maximum of 0 means not set and must stay 0 so that measuring can fill it in.
    if (m_MaxWidth != 0.0f && m_MaxWidth < m_MinWidth)
        m_MaxWidth = m_MinWidth;
    if (m_MaxHeight != 0.0f && m_MaxHeight < m_MinHeight)
        m_MaxHeight = m_MinHeight;
}

namespace
{
// The depth is a static shared by all items, so nested dumps pick it up without a parameter.
std::string Indent()
{
    std::string text;
    for (int32_t i = 0; i < GUILayoutItem::s_DumpIndent; ++i)
        text += kDumpIndentPiece;
    return text;
}

std::string ItemLine(GUILayoutItem* item)
{
    std::string name = "(no style)";
    // The placeholder text stays both for a missing style and for a style whose name is null.
    if (item->m_Style != nullptr)
        if (rt::String* styleName = item->m_Style->get_name())
            name = rt::StringToUtf8(styleName);
    const Rect& r = item->m_LayoutRect;
    char line[512];
    // A line longer than the buffer is cut off at 511 characters plus the terminator, so a long
    // style name cannot overrun it.
    std::snprintf(line, sizeof line, "%s %s: x %g..%g y %g..%g   w %g..%g%s   h %g..%g%s", name.c_str(),
                  rt::ClassGetName(rt::ObjectGetClass(item)), r.x, r.x + r.width, r.y, r.y + r.height,
                  item->m_MinWidth, item->m_MaxWidth, item->m_StretchX != 0 ? " (stretch)" : "",
                  item->m_MinHeight, item->m_MaxHeight, item->m_StretchY != 0 ? " (stretch)" : "");
    return Indent() + line;
}
} // namespace

rt::String* GUILayoutItem::DumpTextBody()
{
    return rt::StringNew(ItemLine(this).c_str());
}

// --- GUILayoutStack -----------------------------------------------------------------------------------

void GUILayoutStack::InitFields()
{
    // The list and the margin below come from GUILayoutTree and must both be in place before a
    // style is applied or an item is added.
    m_Items = GUILayoutTree::TakeItemList();
    m_IsColumn = true;
    m_OriginAtZero = false;
    m_Separation = 0;
    m_OwnerWindow = -1;
    m_ReplayIndex = 0;
    m_WeightSumX = m_WeightSumY = 100;
    m_WidthHinted = m_HeightHinted = false;
    // Starting values until the first measure. A stack that is measured while empty keeps them, so
    // its dump then shows a content height of 100.
    m_ContentMinWidth = m_ContentMaxWidth = m_ContentMinHeight = m_ContentMaxHeight = 100;
    m_OwnMargin = GUILayoutTree::TakeMargin();
}

void GUILayoutStack::Ctor()
{
    // Has to run first: the base constructor applies the style, and the stack's ApplyStyleBody
    // writes into m_OwnMargin, which InitFields supplies.
    InitFields();
    GUILayoutItem::Ctor(GUIStyle::get_none(), 0, 0, 0, 0);
}

void GUILayoutStack::AddItem(GUILayoutItem* item)
{
    m_Items->Add(item);
}

// Hands out the recorded items one after another, so the caller must ask in the order in which
// they were added. The index moves forward only on success.
GUILayoutItem* GUILayoutStack::NextItem()
{
    const int32_t count = m_Items->get_Count();
    if (m_ReplayIndex < count)
        return (*m_Items)[m_ReplayIndex++];
    Event* current = Event::get_current();
    // There may be no current event; -1 is then passed on as the type for the message.
    const int32_t rawType = current != nullptr ? current->get_rawType() : -1;
    rt::RaiseArgumentException(
        nullptr,
        "Asked for the rectangle of item %d of a stack that recorded %d items, on a %s event: this event's "
        "layout calls differ from those of the Layout event",
        m_ReplayIndex, count, GetEventTypeName(rawType));
}

void GUILayoutStack::ApplyStyleBody(GUIStyle* style)
{
    GUILayoutItem::ApplyStyleBody(style);
    // The four values are copied into the stack's own RectOffset because MeasureStack may
    // overwrite them later. Pointing at the style's margin instead would let one stack change it
    // for every user of that style.
    RectOffset* margin = style->get_margin();
    m_OwnMargin->set_left(margin->get_left());
    m_OwnMargin->set_right(margin->get_right());
    m_OwnMargin->set_top(margin->get_top());
    m_OwnMargin->set_bottom(margin->get_bottom());
}

void GUILayoutStack::ApplyHintsBody(rt::Array<GUILayoutHint*>* hints)
{
    if (hints == nullptr)
        return;
    // The base sets sizes and weights. The second walk over the same hints records what only a
    // stack needs: which axis was hinted, and the separation.
    GUILayoutItem::ApplyHintsBody(hints);
    ForEachHint(hints,
                [this](GUILayoutHintKind kind, GUILayoutHint* hint)
                {
                    switch (kind)
                    {
                    case GUILayoutHintKind::WidthFixed:
                    case GUILayoutHintKind::WidthAtLeast:
                    case GUILayoutHintKind::WidthAtMost:
                        // Read by the height pass, not the width pass: MeasureStack looks at the
                        // flag of the other axis when it decides whether outer margins stay inside
                        // the stack.
                        m_WidthHinted = true;
                        break;
                    case GUILayoutHintKind::HeightFixed:
                    case GUILayoutHintKind::HeightAtLeast:
                    case GUILayoutHintKind::HeightAtMost:
                        m_HeightHinted = true;
                        break;
                    case GUILayoutHintKind::Separation:
                        m_Separation = (float)IntOf(hint);
                        break;
                    default:
                        break;
                    }
                });
}

void GUILayoutStack::MeasureWidthBody()
{
    MeasureStack<kHorizontal>(this);
}

void GUILayoutStack::MeasureHeightBody()
{
    MeasureStack<kVertical>(this);
}

void GUILayoutStack::ArrangeHorizontalBody(float x, float width)
{
    ArrangeStack<kHorizontal>(this, x, width);
}

void GUILayoutStack::ArrangeVerticalBody(float y, float height)
{
    ArrangeStack<kVertical>(this, y, height);
}

rt::String* GUILayoutStack::DumpTextBody()
{
    const std::string own = Indent();
    // The stack's own line is built before the indent grows, so it stays at the parent's level.
    std::string text = ItemLine(this) + " [content height " + std::to_string(m_ContentMinHeight) + "]\n";
    s_DumpIndent += 4;
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
    {
        GUILayoutItem* child = (*m_Items)[i];
        text += (child != nullptr ? rt::StringToUtf8(child->DumpText()) : Indent() + "(null)") + "\n";
    }
    // Must undo the increase above exactly, as the depth is shared with every later dump.
    s_DumpIndent -= 4;
    text += own + "]";
    return rt::StringNew(text.c_str());
}

// --- GUILayoutScrollStack -----------------------------------------------------------------------------

void GUILayoutScrollStack::Ctor()
{
    // The fields are set before the base constructor runs because that one already applies the
    // style through the class lookup.
    m_InnerMinWidth = m_InnerMaxWidth = m_InnerMinHeight = m_InnerMaxHeight = 0;
    m_ViewWidth = m_ViewHeight = 0;
    m_ScrollsX = m_ScrollsY = true;
    m_ShowBarX = m_ShowBarY = false;
    m_BarStyleX = m_BarStyleY = nullptr;
    GUILayoutStack::Ctor();
}

namespace
{
// The room a vertical bar takes: its fixed width plus the margin towards the content, for example
// 15 + 1 = 16. No bar style means no room.
float BarWidth(GUIStyle* bar)
{
    return bar != nullptr ? bar->get_fixedWidth() + (float)bar->get_margin()->get_left() : 0.0f;
}

// The same for a horizontal bar, whose margin towards the content is the top one.
float BarHeight(GUIStyle* bar)
{
    return bar != nullptr ? bar->get_fixedHeight() + (float)bar->get_margin()->get_top() : 0.0f;
}
} // namespace

void GUILayoutScrollStack::MeasureWidthBody()
{
    // The bounds set so far are saved and cleared so that the base measures the bare content. A
    // maximum of 0 also makes it take the content's maximum and weights.
    const float minBefore = m_MinWidth;
    const float maxBefore = m_MaxWidth;
    if (m_ScrollsX)
        m_MinWidth = m_MaxWidth = 0;
    GUILayoutStack::MeasureWidthBody();
    // The content's true size, kept apart from the outer size below. ArrangeHorizontalBody
    // compares it with the space given to decide on scrolling.
    m_InnerMinWidth = m_MinWidth;
    m_InnerMaxWidth = m_MaxWidth;
    if (!m_ScrollsX)
        return;
    // A scrolling stack may be smaller than its content, so its minimum is at most 32 unless one
    // was set before. Content of 300 gives 32, content of 20 gives 20, and an earlier minimum of
    // 150 gives 150.
    if (minBefore != 0.0f)
        m_MinWidth = minBefore;
    else if (m_MinWidth > 32.0f)
        m_MinWidth = 32.0f;
    if (maxBefore != 0.0f)
    {
        m_MaxWidth = maxBefore;
        m_StretchX = 0;
    }
}

void GUILayoutScrollStack::ArrangeHorizontalBody(float x, float width)
{
    float clientW = width;
    if (m_ShowBarY)
        clientW -= BarWidth(m_BarStyleY);
    // Content that does not fit keeps its minimum width and scrolls. With 200 given, a bar of 16
    // and content of 300, the client width is 184, so the content is laid out at 300 while the
    // rectangle stays 200 wide.
    if (m_ScrollsX && clientW < m_InnerMinWidth)
    {
        // Set during the horizontal arrange so that MeasureHeightBody, which runs later, can add
        // the room for the bar.
        m_ShowBarX = true;
        m_MinWidth = m_InnerMinWidth;
        m_MaxWidth = m_InnerMaxWidth;
        GUILayoutStack::ArrangeHorizontalBody(x, m_InnerMinWidth);
        // The base call has just stored the content's width in the rectangle. It is put back to
        // what the parent granted, and the content's width goes to m_ViewWidth.
        m_LayoutRect.width = width;
        m_ViewWidth = m_InnerMinWidth;
        return;
    }
    m_ShowBarX = false;
    if (m_ScrollsX)
    {
        m_MinWidth = m_InnerMinWidth;
        m_MaxWidth = m_InnerMaxWidth;
    }
    GUILayoutStack::ArrangeHorizontalBody(x, clientW);
    m_LayoutRect.width = width;
    m_ViewWidth = clientW;
}

void GUILayoutScrollStack::MeasureHeightBody()
{
    const float minBefore = m_MinHeight;
    const float maxBefore = m_MaxHeight;
    if (m_ScrollsY)
        m_MinHeight = m_MaxHeight = 0;
    GUILayoutStack::MeasureHeightBody();
    m_InnerMinHeight = m_MinHeight;
    m_InnerMaxHeight = m_MaxHeight;
    // The bar's height is added after the inner sizes are stored, so those describe the content
    // alone while the outer size has room for both. The limit of 32 below then applies to the sum.
    if (m_ShowBarX)
    {
        m_MinHeight += BarHeight(m_BarStyleX);
        m_MaxHeight += BarHeight(m_BarStyleX);
    }
    if (!m_ScrollsY)
        return;
    if (minBefore != 0.0f)
        m_MinHeight = minBefore;
    else if (m_MinHeight > 32.0f)
        m_MinHeight = 32.0f;
    if (maxBefore != 0.0f)
    {
        m_MaxHeight = maxBefore;
        m_StretchY = 0;
    }
}

void GUILayoutScrollStack::ArrangeVerticalBody(float y, float height)
{
    float clientH = height;
    if (m_ShowBarX)
        clientH -= BarHeight(m_BarStyleX);
    if (m_ScrollsY && clientH < m_InnerMinHeight)
    {
        // The second horizontal pass is needed only when no bar was known yet. With m_ShowBarY
        // already set, the width pass has taken off the bar's width.
        if (!m_ShowBarX && !m_ShowBarY)
        {
            // The content is about to get a vertical scrollbar and so less width: wrapped text grows taller.
            m_ViewWidth = std::max(m_LayoutRect.width - BarWidth(m_BarStyleY), m_InnerMinWidth);
            // Saved because the next call writes the reduced width into the rectangle, whereas the
            // stack must keep its full width, bar included.
            const float width = m_LayoutRect.width;
            // The width passed is never below m_InnerMinWidth, so this call does not turn on the
            // horizontal bar. Heights are measured again after it because wrapped items read their
            // newly placed widths.
            ArrangeHorizontalBody(m_LayoutRect.x, m_ViewWidth);
            MeasureHeightBody();
            m_LayoutRect.width = width;
        }
        // The inner sizes stand in only while the content is arranged. The outer bounds return
        // afterwards, so the stack does not report its content's height as its own.
        const float keptMin = m_MinHeight;
        const float keptMax = m_MaxHeight;
        m_MinHeight = m_InnerMinHeight;
        m_MaxHeight = m_InnerMaxHeight;
        // Uses m_InnerMinHeight as it is now, which the repeated measure above may have changed.
        GUILayoutStack::ArrangeVerticalBody(y, m_InnerMinHeight);
        m_MinHeight = keptMin;
        m_MaxHeight = keptMax;
        m_LayoutRect.height = height;
        m_ViewHeight = m_InnerMinHeight;
        return;
    }
    if (m_ScrollsY)
    {
        m_MinHeight = m_InnerMinHeight;
        m_MaxHeight = m_InnerMaxHeight;
    }
    GUILayoutStack::ArrangeVerticalBody(y, clientH);
    m_LayoutRect.height = height;
    m_ViewHeight = clientH;
}

// --- GUILayoutWrappedItem -----------------------------------------------------------------------------

void GUILayoutWrappedItem::Ctor(GUIStyle* style, GUIContent* content, rt::Array<GUILayoutHint*>* hints)
{
    GUILayoutItem::Ctor(style, 0, 0, 0, 0);
    m_OwnContent = rt::New<GUIContent>();
    m_OwnContent->CtorCopy(content);
    // Applied after the base constructor, which starts all sizes at 0, so a size that is not 0
    // afterwards came from a hint.
    ApplyHints(hints);
    // Remembered separately because MeasureHeightBody overwrites m_MinHeight and m_MaxHeight,
    // after which a hinted height could not be told from a measured one.
    m_HintMinHeight = m_MinHeight;
    m_HintMaxHeight = m_MaxHeight;
}

void GUILayoutWrappedItem::MeasureWidthBody()
{
    // With both bounds known the text need not be measured. Otherwise only the missing one is
    // filled: WidthAtMost 200 leaves 0 and 200, so the minimum is measured and the maximum stays
    // 200.
    if (m_MinWidth != 0.0f && m_MaxWidth != 0.0f)
        return;
    float minWidth = 0;
    float maxWidth = 0;
    m_Style->CalcMinMaxWidth(m_OwnContent, &minWidth, &maxWidth);
    if (m_MinWidth == 0.0f)
        m_MinWidth = minWidth;
    if (m_MaxWidth == 0.0f)
        m_MaxWidth = maxWidth;
}

void GUILayoutWrappedItem::MeasureHeightBody()
{
    if (m_HintMinHeight != 0.0f && m_HintMaxHeight != 0.0f)
        return;
    // Needs the width from the horizontal arrange pass. The bounds are worked out from the hints
    // each time, so when a scroll stack narrows the item and measures again, the new height
    // replaces the old one.
    const float h = m_Style->CalcHeight(m_OwnContent, m_LayoutRect.width);
    m_MinHeight = m_HintMinHeight != 0.0f ? m_HintMinHeight : h;
    m_MaxHeight = m_HintMaxHeight != 0.0f ? m_HintMaxHeight : h;
}

// --- registration -------------------------------------------------------------------------------------

void RegisterGUILayoutClasses(rt::Image* image)
{
    using namespace rt;
    constexpr const char* ns = "TorvoEngine";
    // Methods registered with these attributes are the ones a class derived in script can
    // override.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t F = FieldAttr::Private;
    ClassBuilder<GUILayoutHintKind>(image, ns, "GUILayoutHintKind")
        .value("WidthFixed", GUILayoutHintKind::WidthFixed)
        .value("HeightFixed", GUILayoutHintKind::HeightFixed)
        .value("WidthAtLeast", GUILayoutHintKind::WidthAtLeast)
        .value("WidthAtMost", GUILayoutHintKind::WidthAtMost)
        .value("HeightAtLeast", GUILayoutHintKind::HeightAtLeast)
        .value("HeightAtMost", GUILayoutHintKind::HeightAtMost)
        .value("WidthWeight", GUILayoutHintKind::WidthWeight)
        .value("HeightWeight", GUILayoutHintKind::HeightWeight)
        .value("Separation", GUILayoutHintKind::Separation);
    // The kind is stored as an int32_t and cast back to GUILayoutHintKind when the hints are
    // walked.
    ClassBuilder<GUILayoutHint>(image, ns, "GUILayoutHint", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(GUILayoutHint, m_Kind, F)
        .TORVO_RT_FIELD(GUILayoutHint, m_Value, F)
        .constructor<&GUILayoutHint::Ctor>();
    using I = GUILayoutItem;
    // The Body methods are registered under the plain names, so script sees MeasureWidth while the
    // native method of that name remains the dispatcher. Registering the dispatcher instead would
    // send the virtual lookup back into itself.
    ClassBuilder<I>(image, ns, "GUILayoutItem")
        .TORVO_RT_FIELD(I, m_MinWidth, F)
        .TORVO_RT_FIELD(I, m_MaxWidth, F)
        .TORVO_RT_FIELD(I, m_MinHeight, F)
        .TORVO_RT_FIELD(I, m_MaxHeight, F)
        .TORVO_RT_FIELD(I, m_LayoutRect, F)
        .TORVO_RT_FIELD(I, m_StretchX, F)
        .TORVO_RT_FIELD(I, m_StretchY, F)
        .TORVO_RT_FIELD(I, m_Style, F)
        .TORVO_RT_STATIC_FIELD(I, s_DumpIndent, F)
        .constructor<&I::Ctor>()
        .constructor<&I::CtorWithHints>()
        .TORVO_RT_METHOD(I, get_style)
        .TORVO_RT_METHOD(I, set_style)
        .method<&I::DumpTextBody>("ToString", V)
        .method<&I::MarginBody>("get_margin", V)
        .method<&I::MeasureWidthBody>("MeasureWidth", V)
        .method<&I::MeasureHeightBody>("MeasureHeight", V)
        .method<&I::ArrangeHorizontalBody>("ArrangeHorizontal", V)
        .method<&I::ArrangeVerticalBody>("ArrangeVertical", V)
        .method<&I::ApplyStyleBody>("ApplyStyle", V)
        .method<&I::ApplyHintsBody>("ApplyHints", V);
    using S = GUILayoutStack;
    // The second template argument names the base class. The stack registers its own body for each
    // virtual operation of the item, which is what a class derived from the stack inherits.
    ClassBuilder<S, I>(image, ns, "GUILayoutStack")
        .TORVO_RT_FIELD(S, m_Items, F)
        .TORVO_RT_FIELD(S, m_IsColumn, F)
        .TORVO_RT_FIELD(S, m_OriginAtZero, F)
        .TORVO_RT_FIELD(S, m_Separation, F)
        .TORVO_RT_FIELD(S, m_OwnerWindow, F)
        .TORVO_RT_FIELD(S, m_ReplayIndex, F)
        .TORVO_RT_FIELD(S, m_WeightSumX, F)
        .TORVO_RT_FIELD(S, m_WeightSumY, F)
        .TORVO_RT_FIELD(S, m_WidthHinted, F)
        .TORVO_RT_FIELD(S, m_HeightHinted, F)
        .TORVO_RT_FIELD(S, m_ContentMinWidth, F)
        .TORVO_RT_FIELD(S, m_ContentMaxWidth, F)
        .TORVO_RT_FIELD(S, m_ContentMinHeight, F)
        .TORVO_RT_FIELD(S, m_ContentMaxHeight, F)
        .TORVO_RT_FIELD(S, m_OwnMargin, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, AddItem)
        .TORVO_RT_METHOD(S, NextItem)
        .TORVO_RT_METHOD(S, RewindReplay)
        .method<&S::DumpTextBody>("ToString", V)
        .method<&S::MarginBody>("get_margin", V)
        .method<&S::MeasureWidthBody>("MeasureWidth", V)
        .method<&S::MeasureHeightBody>("MeasureHeight", V)
        .method<&S::ArrangeHorizontalBody>("ArrangeHorizontal", V)
        .method<&S::ArrangeVerticalBody>("ArrangeVertical", V)
        .method<&S::ApplyStyleBody>("ApplyStyle", V)
        .method<&S::ApplyHintsBody>("ApplyHints", V);
    using C = GUILayoutScrollStack;
    // Only the measure and arrange operations are replaced. Margin, style, hints and ToString come
    // from the stack.
    ClassBuilder<C, S>(image, ns, "GUILayoutScrollStack")
        .TORVO_RT_FIELD(C, m_InnerMinWidth, F)
        .TORVO_RT_FIELD(C, m_InnerMaxWidth, F)
        .TORVO_RT_FIELD(C, m_InnerMinHeight, F)
        .TORVO_RT_FIELD(C, m_InnerMaxHeight, F)
        .TORVO_RT_FIELD(C, m_ViewWidth, F)
        .TORVO_RT_FIELD(C, m_ViewHeight, F)
        .TORVO_RT_FIELD(C, m_ScrollsX, F)
        .TORVO_RT_FIELD(C, m_ScrollsY, F)
        .TORVO_RT_FIELD(C, m_ShowBarX, F)
        .TORVO_RT_FIELD(C, m_ShowBarY, F)
        .TORVO_RT_FIELD(C, m_BarStyleX, F)
        .TORVO_RT_FIELD(C, m_BarStyleY, F)
        .constructor<&C::Ctor>()
        .method<&C::MeasureWidthBody>("MeasureWidth", V)
        .method<&C::MeasureHeightBody>("MeasureHeight", V)
        .method<&C::ArrangeHorizontalBody>("ArrangeHorizontal", V)
        .method<&C::ArrangeVerticalBody>("ArrangeVertical", V);
    using W = GUILayoutWrappedItem;
    // Replaces only the two measure operations, so the item is placed by the plain item's arrange
    // bodies.
    ClassBuilder<W, I>(image, ns, "GUILayoutWrappedItem")
        .TORVO_RT_FIELD(W, m_OwnContent, F)
        .TORVO_RT_FIELD(W, m_HintMinHeight, F)
        .TORVO_RT_FIELD(W, m_HintMaxHeight, F)
        .constructor<&W::Ctor>()
        .method<&W::MeasureWidthBody>("MeasureWidth", V)
        .method<&W::MeasureHeightBody>("MeasureHeight", V);
    using T = GUILayoutTree;
    ClassBuilder<T>(image, ns, "GUILayoutTree", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(T, m_CurrentStack, F)
        .TORVO_RT_FIELD(T, m_OpenStacks, F)
        .TORVO_RT_FIELD(T, m_SpareItems, F)
        .TORVO_RT_FIELD(T, m_SpareLists, F)
        .TORVO_RT_FIELD(T, m_SpareMargins, F)
        .constructor<&T::Ctor>();
    using U = GUILayoutUtility;
    constexpr uint32_t ST = MethodAttr::Public | MethodAttr::Static;
    // The four ReserveRect registrations are overloads of one script name, each bound to a
    // differently named native method.
    ClassBuilder<U>(image, ns, "GUILayoutUtility", TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(U, s_OwnerTrees, F)
        .TORVO_RT_STATIC_FIELD(U, s_WindowTrees, F)
        .TORVO_RT_STATIC_FIELD(U, s_CurrentTree, F)
        .TORVO_RT_STATIC_FIELD(U, s_PlaceholderRect, F)
        .TORVO_RT_STATIC_FIELD(U, s_GapStyle, F)
        .TORVO_RT_STATIC_FIELD(U, s_UnselectedRoot, F)
        .staticConstructor(&U::StaticCtor)
        .TORVO_RT_METHOD(U, SelectTree, ST)
        .TORVO_RT_METHOD(U, BeginOwnerLayout, ST)
        .TORVO_RT_METHOD(U, BeginWindowLayout, ST)
        .TORVO_RT_METHOD(U, RunLayout, ST)
        .TORVO_RT_METHOD(U, RunLayoutFullScreen, ST)
        .TORVO_RT_METHOD(U, FitSingleStack, ST)
        .TORVO_RT_METHOD(U, CloseStack, ST)
        .method<&U::ReserveRectForContent>("ReserveRect", ST)
        .method<&U::ReserveRectWithHints>("ReserveRect", ST)
        .method<&U::ReserveRectSized>("ReserveRect", ST)
        .method<&U::ReserveRectRange>("ReserveRect", ST)
        .TORVO_RT_METHOD(U, GapStyle, ST)
        .TORVO_RT_METHOD(U, Internal_GetWindowRect, ST)
        .TORVO_RT_METHOD(U, Internal_MoveWindow, ST);
}
} // namespace TorvoEngine
