// The layout utility: one tree per owner of OnGUI passes and per GUI window. The Layout event records an
// item for every request for space and hands out a placeholder; the layout run then measures and arranges
// the tree; every later event makes the same requests in the same order and gets the placed rectangles.
#include <algorithm>

#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/scripting/api/input/Screen.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
namespace
{
// GUILayoutStack or a class derived from it.
bool IsStackClass(rt::Class* klass)
{
    rt::Class* stackClass = rt::ClassOf<GUILayoutStack>();
    if (klass == stackClass)
        return true;
    // Most items are the plain item class, the stack's parent.
    return klass != nullptr && klass != rt::ClassOf<GUILayoutItem>() && rt::ClassIsSubclassOf(klass, stackClass);
}

int32_t CurrentEventType()
{
    Event* current = Event::get_current();
    return current != nullptr ? current->get_type() : -1;
}

bool IsLayoutEvent(int32_t type)
{
    return type == (int32_t)EventType::Layout;
}

bool IsUsedEvent(int32_t type)
{
    return type == (int32_t)EventType::Used;
}

// The stacks' own margins are native records. A tree's stacks are dropped whole when a Layout event
// records a new root, and those that class-wide fields keep are there to the engine's stop; both free the
// records here instead of waiting for the collector, which may not finalize them before the process ends.
void ReleaseStackRecords(GUILayoutStack* stack)
{
    if (stack == nullptr || stack->m_Items == nullptr)
        return;
    for (int32_t i = 0; i < stack->m_Items->get_Count(); ++i)
    {
        GUILayoutItem* child = (*stack->m_Items)[i];
        if (child != nullptr && IsStackClass(rt::ObjectGetClass(child)))
            ReleaseStackRecords(static_cast<GUILayoutStack*>(child));
    }
    if (stack->m_OwnMargin != nullptr)
        stack->m_OwnMargin->Finalize();
    stack->m_OwnMargin = nullptr;
}

// What a Layout event does with the root it replaces: the root's plain items, its stacks' item lists
// (emptied) and margins go to the tree's spares, which keep only this root's (unused spares of the root
// before go now, margins with their records). The retired stacks keep no list or margin.
void RetireStack(GUILayoutTree* tree, GUILayoutStack* stack)
{
    rt::Class* plain = rt::ClassOf<GUILayoutItem>();
    rt::List<GUILayoutItem*>* items = stack->m_Items;
    stack->m_Items = nullptr;
    if (items == nullptr)
        return; // retired already: a stack recorded twice
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        GUILayoutItem* child = (*items)[i];
        if (child == nullptr)
            continue;
        rt::Class* kind = rt::ObjectGetClass(child);
        if (kind == plain)
        {
            // The cleared style marks a retired item: one added to stacks twice is handed out once.
            if (child->m_Style != nullptr)
                tree->m_SpareItems->Add(child);
            child->m_Style = nullptr;
        }
        else if (IsStackClass(kind))
            RetireStack(tree, static_cast<GUILayoutStack*>(child));
    }
    items->Clear();
    tree->m_SpareLists->Add(items);
    if (stack->m_OwnMargin != nullptr)
        tree->m_SpareMargins->Add(stack->m_OwnMargin);
    stack->m_OwnMargin = nullptr;
}

// The margins a tree keeps for its next stacks hold records: freed at the engine's stop.
void ReleaseSpareMargins(GUILayoutTree* tree)
{
    if (tree == nullptr || tree->m_SpareMargins == nullptr)
        return;
    for (int32_t i = 0; i < tree->m_SpareMargins->get_Count(); ++i)
        (*tree->m_SpareMargins)[i]->Finalize();
    tree->m_SpareMargins->Clear();
}

void RetireRoot(GUILayoutTree* tree, GUILayoutStack* root)
{
    if (tree->m_SpareItems == nullptr)
    {
        tree->m_SpareItems = rt::NewList<GUILayoutItem*>();
        tree->m_SpareLists = rt::NewList<rt::List<GUILayoutItem*>*>();
        tree->m_SpareMargins = rt::NewList<RectOffset*>();
    }
    tree->m_SpareItems->Clear();
    tree->m_SpareLists->Clear();
    ReleaseSpareMargins(tree);
    RetireStack(tree, root);
}

// The last spare of a list, taken off it; null when there is none.
template <class T> T* PopSpare(rt::List<T*>* spares)
{
    if (spares == nullptr || spares->get_Count() == 0)
        return nullptr;
    const int32_t last = spares->get_Count() - 1;
    T* spare = (*spares)[last];
    spares->RemoveAt(last);
    return spare;
}

// A plain item for a request for space: a spare of the current tree filled in as a new one would be, or a
// new one.
GUILayoutItem* NewPlainItem()
{
    GUILayoutItem* item = PopSpare(GUILayoutUtility::s_CurrentTree->m_SpareItems);
    if (item == nullptr)
        return rt::New<GUILayoutItem>();
    // Every field as a new object has it; the constructor sets the rest.
    static_assert(sizeof(GUILayoutItem) == sizeof(rt::Object) + 4 * sizeof(float) + sizeof(Rect) +
                                               2 * sizeof(int32_t) + sizeof(GUIStyle*),
                  "a field added to GUILayoutItem must be cleared here too");
    item->m_MinWidth = item->m_MaxWidth = item->m_MinHeight = item->m_MaxHeight = 0;
    item->m_LayoutRect = Rect{0, 0, 0, 0};
    item->m_StretchX = item->m_StretchY = 0;
    item->m_Style = nullptr;
    return item;
}

} // namespace

rt::List<GUILayoutItem*>* GUILayoutTree::TakeItemList()
{
    GUILayoutTree* current = GUILayoutUtility::s_CurrentTree;
    rt::List<GUILayoutItem*>* list = PopSpare(current != nullptr ? current->m_SpareLists : nullptr);
    return list != nullptr ? list : rt::NewList<GUILayoutItem*>();
}

RectOffset* GUILayoutTree::TakeMargin()
{
    GUILayoutTree* current = GUILayoutUtility::s_CurrentTree;
    RectOffset* margin = PopSpare(current != nullptr ? current->m_SpareMargins : nullptr);
    if (margin == nullptr)
    {
        margin = rt::New<RectOffset>();
        margin->Ctor(0, 0, 0, 0);
        return margin;
    }
    margin->set_left(0);
    margin->set_right(0);
    margin->set_top(0);
    margin->set_bottom(0);
    return margin;
}

namespace
{
void ReleaseTrees(rt::Dictionary<int32_t, GUILayoutTree*>* trees)
{
    if (trees == nullptr)
        return;
    rt::List<GUILayoutTree*>* all = trees->ValuesToList();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        ReleaseStackRecords((*all)[i]->m_CurrentStack);
        ReleaseSpareMargins((*all)[i]);
    }
}

// Makes the root the bottom of the shared open-stack object and the current stack of both trees; the
// previous root's stacks are dropped.
void InstallRoot(GUILayoutTree* tree, GUILayoutStack* root)
{
    if (tree->m_CurrentStack != nullptr && tree->m_CurrentStack != root)
        RetireRoot(tree, tree->m_CurrentStack);
    tree->m_CurrentStack = root;
    GUILayoutTree* current = GUILayoutUtility::s_CurrentTree;
    current->m_CurrentStack = root;
    current->m_SpareItems = tree->m_SpareItems;
    current->m_SpareLists = tree->m_SpareLists;
    current->m_SpareMargins = tree->m_SpareMargins;
    tree->m_OpenStacks->Clear();
    tree->m_OpenStacks->Push(root);
}

void ArrangeRoot(GUILayoutStack* root, bool capAtMaximum)
{
    const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
    const float screenWidth = (float)Screen::get_width() / pixelsPerPoint;
    const float screenHeight = (float)Screen::get_height() / pixelsPerPoint;
    root->MeasureWidth();
    root->ArrangeHorizontal(0, capAtMaximum ? std::min(screenWidth, root->m_MaxWidth) : screenWidth);
    root->MeasureHeight();
    root->ArrangeVertical(0, capAtMaximum ? std::min(screenHeight, root->m_MaxHeight) : screenHeight);
}

GUILayoutStack* CurrentStack()
{
    return GUILayoutUtility::s_CurrentTree->m_CurrentStack;
}
} // namespace

void GUILayoutTree::Ctor()
{
    m_CurrentStack = rt::New<GUILayoutStack>();
    m_CurrentStack->Ctor();
    m_OpenStacks = rt::New<rt::Stack<GUILayoutStack*>>();
    m_OpenStacks->Ctor();
    m_OpenStacks->Push(m_CurrentStack);
}

void GUILayoutUtility::StaticCtor()
{
    s_OwnerTrees = rt::NewDictionary<int32_t, GUILayoutTree*>();
    s_WindowTrees = rt::NewDictionary<int32_t, GUILayoutTree*>();
    s_CurrentTree = rt::New<GUILayoutTree>();
    s_CurrentTree->Ctor();
    s_UnselectedRoot = s_CurrentTree->m_CurrentStack;
    s_PlaceholderRect = Rect{0, 0, 1, 1};
}

void GUILayoutUtility::ResetStatics()
{
    ReleaseTrees(s_OwnerTrees);
    ReleaseTrees(s_WindowTrees);
    if (s_CurrentTree != nullptr)
        ReleaseStackRecords(s_CurrentTree->m_CurrentStack);
    ReleaseStackRecords(s_UnselectedRoot);
    s_UnselectedRoot = nullptr;
    if (s_GapStyle != nullptr)
        s_GapStyle->Finalize();
    s_OwnerTrees = nullptr;
    s_WindowTrees = nullptr;
    s_CurrentTree = nullptr;
    s_GapStyle = nullptr;
}

GUILayoutTree* GUILayoutUtility::SelectTree(int32_t id, bool isWindow)
{
    if (s_OwnerTrees == nullptr)
        StaticCtor();
    rt::Dictionary<int32_t, GUILayoutTree*>* trees = isWindow ? s_WindowTrees : s_OwnerTrees;
    GUILayoutTree* tree = nullptr;
    if (!trees->TryGetValue(id, &tree))
    {
        tree = rt::New<GUILayoutTree>();
        tree->Ctor();
        trees->Add(id, tree);
    }
    s_CurrentTree->m_CurrentStack = tree->m_CurrentStack;
    s_CurrentTree->m_OpenStacks = tree->m_OpenStacks;
    s_CurrentTree->m_SpareItems = tree->m_SpareItems;
    s_CurrentTree->m_SpareLists = tree->m_SpareLists;
    s_CurrentTree->m_SpareMargins = tree->m_SpareMargins;
    return tree;
}

void GUILayoutUtility::BeginOwnerLayout(int32_t ownerId)
{
    GUILayoutTree* tree = SelectTree(ownerId, false);
    if (!IsLayoutEvent(CurrentEventType()))
        return; // SelectTree copied the tree: the root recorded on the last Layout event is replayed
    auto* root = rt::New<GUILayoutStack>();
    root->Ctor();
    InstallRoot(tree, root);
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowId, GUIStyle* style, rt::Array<GUILayoutHint*>* hints)
{
    GUILayoutTree* tree = SelectTree(windowId, true);
    if (!IsLayoutEvent(CurrentEventType()))
        return;
    auto* root = rt::New<GUILayoutStack>();
    root->Ctor();
    root->set_style(style);
    root->m_OwnerWindow = windowId;
    if (hints != nullptr)
        root->ApplyHints(hints);
    InstallRoot(tree, root);
}

void GUILayoutUtility::RunLayout()
{
    GUILayoutStack* root = CurrentStack();
    if (root->m_OwnerWindow == -1)
        ArrangeRoot(root, true);
    else
        FitSingleStack(root);
}

void GUILayoutUtility::RunLayoutFullScreen()
{
    ArrangeRoot(CurrentStack(), false);
}

void GUILayoutUtility::FitSingleStack(GUILayoutStack* stack)
{
    const float minWidth = stack->m_MinWidth;
    const float maxWidth = stack->m_MaxWidth;
    stack->MeasureWidth();
    stack->ArrangeHorizontal(stack->m_LayoutRect.x, ClampLayoutValue(stack->m_MaxWidth, minWidth, maxWidth));
    const float minHeight = stack->m_MinHeight;
    const float maxHeight = stack->m_MaxHeight;
    stack->MeasureHeight();
    stack->ArrangeVertical(stack->m_LayoutRect.y, ClampLayoutValue(stack->m_MaxHeight, minHeight, maxHeight));
}

GUILayoutStack* GUILayoutUtility::CreateStack(rt::Class* kind)
{
    if (!IsStackClass(kind))
        rt::RaiseArgumentException("layoutType", "The layout type must be a layout stack.");
    if (kind == rt::ClassOf<GUILayoutScrollStack>())
    {
        auto* scroll = rt::New<GUILayoutScrollStack>();
        scroll->Ctor();
        return scroll;
    }
    auto* stack = static_cast<GUILayoutStack*>(rt::ObjectNew(kind));
    stack->Ctor();
    return stack;
}

GUILayoutStack* GUILayoutUtility::OpenStack(GUIStyle* style, rt::Array<GUILayoutHint*>* hints,
                                            rt::Class* kind)
{
    const int32_t type = CurrentEventType();
    GUILayoutStack* stack;
    if (IsLayoutEvent(type) || IsUsedEvent(type))
    {
        stack = CreateStack(kind);
        stack->set_style(style);
        if (hints != nullptr)
            stack->ApplyHints(hints);
        CurrentStack()->AddItem(stack);
    }
    else
    {
        GUILayoutItem* next = CurrentStack()->NextItem();
        if (next == nullptr || !IsStackClass(rt::ObjectGetClass(next)))
            rt::RaiseArgumentException(
                nullptr,
                "A stack was opened where the Layout event recorded a control, on a %s event: this event's "
                "layout calls differ from those of the Layout event",
                GetEventTypeName(type));
        stack = static_cast<GUILayoutStack*>(next);
        stack->RewindReplay();
    }
    s_CurrentTree->m_OpenStacks->Push(stack);
    s_CurrentTree->m_CurrentStack = stack;
    return stack;
}

void GUILayoutUtility::CloseStack()
{
    // Closing more stacks than were opened pops the root; neither an empty stack's pop nor its top is read.
    rt::Stack<GUILayoutStack*>* open = s_CurrentTree->m_OpenStacks;
    if (open->get_Count() == 0)
        rt::RaiseInvalidOperationException("Stack empty.");
    open->Pop();
    if (open->get_Count() == 0)
        rt::RaiseInvalidOperationException("Stack empty.");
    s_CurrentTree->m_CurrentStack = open->Peek();
}

Rect GUILayoutUtility::ReserveRectForContent(GUIContent* content, GUIStyle* style)
{
    return ReserveRectWithHints(content, style, nullptr);
}

Rect GUILayoutUtility::ReserveRectWithHints(GUIContent* content, GUIStyle* style,
                                            rt::Array<GUILayoutHint*>* hints)
{
    GUIUtility::RequireGUIPass();
    const int32_t type = CurrentEventType();
    if (IsUsedEvent(type))
        return s_PlaceholderRect;
    if (!IsLayoutEvent(type))
        return CurrentStack()->NextItem()->m_LayoutRect;
    if (style == nullptr)
        rt::RaiseNullReferenceException();
    if (style->get_heightDependsOnWidth())
    {
        auto* wrapped = rt::New<GUILayoutWrappedItem>();
        wrapped->Ctor(style, content, hints);
        CurrentStack()->AddItem(wrapped);
        return s_PlaceholderRect;
    }
    Vector2 constraints{0, 0};
    if (hints != nullptr)
        for (int32_t i = 0; i < hints->Length(); ++i)
        {
            GUILayoutHint* hint = hints->Data()[i];
            if (hint == nullptr)
                rt::RaiseNullReferenceException();
            if (hint->m_Kind == (int32_t)GUILayoutHintKind::WidthAtMost)
                constraints.x = rt::UnboxValue<float>(hint->m_Value);
            else if (hint->m_Kind == (int32_t)GUILayoutHintKind::HeightAtMost)
                constraints.y = rt::UnboxValue<float>(hint->m_Value);
        }
    const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
    GUILayoutItem* item = NewPlainItem();
    item->CtorWithHints(style, hints, size.x, size.x, size.y, size.y);
    CurrentStack()->AddItem(item);
    return s_PlaceholderRect;
}

Rect GUILayoutUtility::ReserveRectSized(float width, float height, GUIStyle* style,
                                        rt::Array<GUILayoutHint*>* hints)
{
    return ReserveRectRange(width, width, height, height, style, hints);
}

Rect GUILayoutUtility::ReserveRectRange(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                        GUIStyle* style, rt::Array<GUILayoutHint*>* hints)
{
    const int32_t type = CurrentEventType();
    if (IsUsedEvent(type))
        return s_PlaceholderRect;
    if (!IsLayoutEvent(type))
        return CurrentStack()->NextItem()->m_LayoutRect;
    GUILayoutItem* item = NewPlainItem();
    item->CtorWithHints(style, hints, minWidth, maxWidth, minHeight, maxHeight);
    CurrentStack()->AddItem(item);
    return s_PlaceholderRect;
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowId)
{
    Rect rect{};
    icall::Call<icall::Id::GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect>(windowId, &rect);
    return rect;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowId, Rect rect)
{
    icall::Call<icall::Id::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>(windowId, &rect);
}

GUIStyle* GUILayoutUtility::GapStyle()
{
    if (s_GapStyle == nullptr)
    {
        s_GapStyle = rt::New<GUIStyle>();
        s_GapStyle->Ctor();
    }
    s_GapStyle->set_stretchWidth(false);
    return s_GapStyle;
}
} // namespace TorvoEngine
