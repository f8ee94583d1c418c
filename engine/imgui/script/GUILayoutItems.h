// The tree of the automatic layout: items (the space of one control), stacks (a column or a row of items),
// the stack of a scroll area and the item whose height depends on its width. The Layout event records the
// tree; the layout run measures all widths, arranges them, then measures and arranges the heights, and the
// later events read the placed rectangles back in recording order.
#pragma once

#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
enum class GUILayoutHintKind : int32_t
{
    WidthFixed = 0,
    HeightFixed = 1,
    WidthAtLeast = 2,
    WidthAtMost = 3,
    HeightAtLeast = 4,
    HeightAtMost = 5,
    WidthWeight = 6,
    HeightWeight = 7,
    Separation = 13,
};

// One layout option: a boxed float for the size kinds, a boxed int for the weights and the separation.
struct GUILayoutHint : rt::Object
{
    int32_t m_Kind;
    rt::Object* m_Value;

    void Ctor(int32_t kind, rt::Object* value);
    static GUILayoutHint* Make(GUILayoutHintKind kind, float value);
    static GUILayoutHint* Make(GUILayoutHintKind kind, int32_t value);
};

struct GUILayoutItem : rt::Object
{
    float m_MinWidth;
    float m_MaxWidth;
    float m_MinHeight;
    float m_MaxHeight;
    Rect m_LayoutRect;
    int32_t m_StretchX;
    int32_t m_StretchY;
    GUIStyle* m_Style;

    static inline int32_t s_DumpIndent = 0;

    void Ctor(GUIStyle* style, float minWidth, float maxWidth, float minHeight, float maxHeight);
    void CtorWithHints(GUIStyle* style, rt::Array<GUILayoutHint*>* hints, float minWidth, float maxWidth,
                       float minHeight, float maxHeight);

    GUIStyle* get_style() { return m_Style; }
    void set_style(GUIStyle* style);
    // Gaps and fillers take part in sizes and weights but never in margins.
    bool IsGap() const;

    // The virtual operations; each calls the override of the object's class.
    RectOffset* get_margin();
    void MeasureWidth();
    void MeasureHeight();
    void ArrangeHorizontal(float x, float width);
    void ArrangeVertical(float y, float height);
    void ApplyStyle(GUIStyle* style);
    void ApplyHints(rt::Array<GUILayoutHint*>* hints);
    rt::String* DumpText();

    RectOffset* MarginBody();
    void MeasureWidthBody() {}
    void MeasureHeightBody() {}
    void ArrangeHorizontalBody(float x, float width);
    void ArrangeVerticalBody(float y, float height);
    void ApplyStyleBody(GUIStyle* style);
    void ApplyHintsBody(rt::Array<GUILayoutHint*>* hints);
    rt::String* DumpTextBody();
};

struct GUILayoutStack : GUILayoutItem
{
    rt::List<GUILayoutItem*>* m_Items;
    bool m_IsColumn;
    bool m_OriginAtZero;
    float m_Separation;
    int32_t m_OwnerWindow;
    int32_t m_ReplayIndex;
    int32_t m_WeightSumX;
    int32_t m_WeightSumY;
    bool m_WidthHinted;
    bool m_HeightHinted;
    float m_ContentMinWidth;
    float m_ContentMaxWidth;
    float m_ContentMinHeight;
    float m_ContentMaxHeight;
    RectOffset* m_OwnMargin;

    void Ctor();
    void AddItem(GUILayoutItem* item);
    // The next recorded child; raises the argument error past the last one, the cursor left as it was.
    GUILayoutItem* NextItem();
    void RewindReplay() { m_ReplayIndex = 0; }

    RectOffset* MarginBody() { return m_OwnMargin; }
    void ApplyStyleBody(GUIStyle* style);
    void ApplyHintsBody(rt::Array<GUILayoutHint*>* hints);
    void MeasureWidthBody();
    void MeasureHeightBody();
    void ArrangeHorizontalBody(float x, float width);
    void ArrangeVerticalBody(float y, float height);
    rt::String* DumpTextBody();

protected:
    void InitFields();
};

struct GUILayoutScrollStack : GUILayoutStack
{
    float m_InnerMinWidth;
    float m_InnerMaxWidth;
    float m_InnerMinHeight;
    float m_InnerMaxHeight;
    float m_ViewWidth;
    float m_ViewHeight;
    bool m_ScrollsX;
    bool m_ScrollsY;
    bool m_ShowBarX;
    bool m_ShowBarY;
    GUIStyle* m_BarStyleX;
    GUIStyle* m_BarStyleY;

    void Ctor();
    void MeasureWidthBody();
    void MeasureHeightBody();
    void ArrangeHorizontalBody(float x, float width);
    void ArrangeVerticalBody(float y, float height);
};

struct GUILayoutWrappedItem : GUILayoutItem
{
    GUIContent* m_OwnContent;
    float m_HintMinHeight;
    float m_HintMaxHeight;

    void Ctor(GUIStyle* style, GUIContent* content, rt::Array<GUILayoutHint*>* hints);
    void MeasureWidthBody();
    void MeasureHeightBody();
};

// The recording state of one owner of OnGUI passes or of one GUI window.
struct GUILayoutTree : rt::Object
{
    GUILayoutStack* m_CurrentStack;
    rt::Stack<GUILayoutStack*>* m_OpenStacks;
    // What the root the last Layout event replaced leaves (null until one is): its plain items, its
    // stacks' item lists and margins. Nothing reaches them any more, so the next requests for space and
    // the next stacks fill them in again instead of making new objects (the stacks themselves are new).
    rt::List<GUILayoutItem*>* m_SpareItems;
    rt::List<rt::List<GUILayoutItem*>*>* m_SpareLists;
    rt::List<RectOffset*>* m_SpareMargins;

    // An empty item list and a margin of (0, 0, 0, 0) for a new stack: spares of the current tree, or new.
    static rt::List<GUILayoutItem*>* TakeItemList();
    static RectOffset* TakeMargin();

    void Ctor();
};

// One layout tree per owner and per window: records the requests for space on the Layout event, runs the
// layout, and hands the placed rectangles back in recording order on the events that follow.
struct GUILayoutUtility : rt::Object
{
    static inline rt::Dictionary<int32_t, GUILayoutTree*>* s_OwnerTrees = nullptr;
    static inline rt::Dictionary<int32_t, GUILayoutTree*>* s_WindowTrees = nullptr;
    static inline GUILayoutTree* s_CurrentTree = nullptr;
    static inline Rect s_PlaceholderRect = Rect{0, 0, 1, 1};
    static inline GUIStyle* s_GapStyle = nullptr;
    // The root the working tree starts with, before any tree is selected; kept so that the engine's stop
    // frees its record.
    static inline GUILayoutStack* s_UnselectedRoot = nullptr;

    static GUILayoutTree* SelectTree(int32_t id, bool isWindow);
    static void BeginOwnerLayout(int32_t ownerId);
    static void BeginWindowLayout(int32_t windowId, GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    static void RunLayout();
    static void RunLayoutFullScreen();
    static void FitSingleStack(GUILayoutStack* stack);
    static GUILayoutStack* CreateStack(rt::Class* kind);
    static GUILayoutStack* OpenStack(GUIStyle* style, rt::Array<GUILayoutHint*>* hints, rt::Class* kind);
    static void CloseStack();
    static Rect ReserveRectForContent(GUIContent* content, GUIStyle* style);
    static Rect ReserveRectWithHints(GUIContent* content, GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    static Rect ReserveRectSized(float width, float height, GUIStyle* style,
                                 rt::Array<GUILayoutHint*>* hints);
    static Rect ReserveRectRange(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                 GUIStyle* style, rt::Array<GUILayoutHint*>* hints);
    static GUIStyle* GapStyle();
    // The rectangle of a GUI window, and a move of it, through the native windows.
    static Rect Internal_GetWindowRect(int32_t windowId);
    static void Internal_MoveWindow(int32_t windowId, Rect rect);
    // Drops every tree (the engine's stop).
    static void ResetStatics();

private:
    static void StaticCtor();
    friend void RegisterGUILayoutClasses(rt::Image* image);
};

// lo below lo, else hi above hi, else v (lo wins when the range is inverted).
float ClampLayoutValue(float v, float lo, float hi);
// Round half to even, the rounding of every placed size and position.
float RoundLayoutValue(float value);

void RegisterGUILayoutClasses(rt::Image* image);
} // namespace TorvoEngine
