// The GUI's text editor and scroll areas on the script runtime with the engine's native GUI bodies.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/imgui/GUIState.h"
#include "engine/interfaces/NativeEvent.h"
#include "engine/imgui/script/GUIAutoLayout.h"
#include "engine/imgui/script/TextEditState.h"
#include "engine/player/startup/EngineStartup.h"
#include "fuzz/EngineObjects.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
constexpr int32_t kTextLength = 10000;
constexpr double kFrameSeconds = 1.0 / 60.0;

struct Setup
{
    Setup()
    {
        fuzz::StartEngineObjects({});
        if (!StartEngineScriptRuntime("Data/Managed"))
            std::abort();
        fuzz::QuietEngineLog();
    }
    // The GUI's class-wide objects let go and every unreachable script object's record freed by its
    // finaliser before the leak check at exit (no engine stop runs here).
    ~Setup()
    {
        TE::ReleaseIMGUIScriptStatics();
        rt::GCWaitForPendingFinalizers();
    }
};

// Words of 1 to 9 letters, separated by a space, a line feed every 60 characters or so.
std::u16string MakeText()
{
    std::u16string text;
    uint32_t seed = 12345;
    while ((int32_t)text.size() < kTextLength)
    {
        seed = seed * 1103515245u + 12345u;
        const int32_t length = 1 + (int32_t)((seed >> 16) % 9);
        for (int32_t i = 0; i < length; ++i)
            text.push_back((char16_t)(u'a' + (seed >> (i % 16)) % 26));
        text.push_back(text.size() % 60 < 10 ? u'\n' : u' ');
    }
    text.resize(kTextLength);
    return text;
}

TE::TextEditState* NewEditor(const std::u16string& text)
{
    auto* editor = rt::New<TE::TextEditState>();
    editor->Ctor();
    editor->multiline = true;
    editor->controlID = 9901;
    editor->set_text(rt::StringNewUtf16(text.data(), (int32_t)text.size()));
    return editor;
}

// Word starts forward, then back, then line ends forward, through the editor's operations.
void BM_EditorWordAndLineMoves(benchmark::State& state)
{
    const std::u16string text = MakeText();
    TE::TextEditState* editor = NewEditor(text);
    int64_t moves = 0;
    for (auto _ : state)
    {
        editor->PerformOperation((int32_t)TE::TextEditOperation::MoveTextStart);
        while (editor->get_caretIndex() < kTextLength)
        {
            editor->PerformOperation((int32_t)TE::TextEditOperation::MoveToNextWordStart);
            ++moves;
        }
        while (editor->get_caretIndex() > 0)
        {
            editor->PerformOperation((int32_t)TE::TextEditOperation::MoveToPreviousWordStart);
            ++moves;
        }
        while (editor->get_caretIndex() < kTextLength)
        {
            editor->PerformOperation((int32_t)TE::TextEditOperation::MoveParagraphForward);
            ++moves;
        }
        benchmark::DoNotOptimize(editor->get_caretIndex());
    }
    state.SetItemsProcessed(moves);
}
BENCHMARK(BM_EditorWordAndLineMoves);

// The same word starts and line ends found by a scan over the characters.
void BM_HandScanWordAndLineStarts(benchmark::State& state)
{
    const std::u16string text = MakeText();
    auto isSpace = [](char16_t c) { return c == u' ' || c == u'\n'; };
    int64_t moves = 0;
    for (auto _ : state)
    {
        int32_t p = 0;
        while (p < kTextLength)
        {
            while (p < kTextLength && !isSpace(text[(size_t)p]))
                ++p;
            if (p < kTextLength && text[(size_t)p] == u'\n')
                ++p;
            else
                while (p < kTextLength && isSpace(text[(size_t)p]))
                    ++p;
            ++moves;
        }
        while (p > 0)
        {
            --p;
            while (p > 0 && text[(size_t)p] == u' ')
                --p;
            while (p > 0 && !isSpace(text[(size_t)p - 1]) && !isSpace(text[(size_t)p]))
                --p;
            ++moves;
        }
        while (p < kTextLength)
        {
            ++p;
            while (p < kTextLength && text[(size_t)p] != u'\n')
                ++p;
            ++moves;
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(moves);
}
BENCHMARK(BM_HandScanWordAndLineStarts);

// One pass of the body for an event of the type, bracketed as the native dispatch brackets it.
void Pass(TE::EventType type, ControlIDSequence& ids, const std::function<void()>& body)
{
    TE::Event* event = TE::Event::get_current();
    NativeEvent& record = *static_cast<NativeEvent*>(event->m_Ptr);
    record.type = (int64_t)type;
    record.mousePosition[0] = 5000;
    record.mousePosition[1] = 5000;
    DisplayGUIState& display = GetDisplayGUIState(0);
    display.clip.Begin(record);
    display.BeginOnGUI(ids);
    body();
    display.EndOnGUI();
    display.clip.Reset();
}

// A scroll area of 1,000 labels in a window's layout tree: the Layout pass records and arranges them, the
// Repaint pass replays and draws them. The counter is the share of a 60 Hz frame.
void BM_ScrollAreaOf1000Labels(benchmark::State& state)
{
    TE::Event::Internal_MakeMasterEventCurrent(0);
    auto* skin = rt::New<TE::GUISkin>();
    skin->Ctor();
    std::vector<TE::GUIStyle*> styles;
    for (int32_t i = 0; i < TE::GUISkin::kSlotCount; ++i)
    {
        auto* style = rt::New<TE::GUIStyle>();
        styles.push_back(style);
        style->Ctor();
        style->set_name(rt::StringNew(TE::GUISkin::kSlotKeys[i]));
        style->set_fixedHeight(20);
        skin->SetSlot(i, style);
    }
    skin->RebuildStyleMap();
    rt::String* labels[1000];
    for (int32_t i = 0; i < 1000; ++i)
        labels[i] = rt::StringNew(("Label " + std::to_string(i)).c_str());
    ControlIDSequence ids;
    TE::Vector2 scroll{0, 0};
    auto window = [&]
    {
        TE::GUI::currentSkin = skin;
        TE::GUILayoutUtility::SelectTree(9902, true);
        const bool layout = TE::Event::get_current()->get_type() == (int32_t)TE::EventType::Layout;
        if (layout)
        {
            auto* hints = rt::NewArray<TE::GUILayoutHint*>(2);
            hints->Data()[0] = TE::GUIAutoLayout::WidthFixedHint(300);
            hints->Data()[1] = TE::GUIAutoLayout::HeightFixedHint(400);
            TE::GUILayoutUtility::BeginWindowLayout(9902, TE::GUIStyle::get_none(), hints);
        }
        scroll = TE::GUIAutoLayout::BeginScrollArea(scroll, nullptr);
        for (rt::String* label : labels)
            TE::GUIAutoLayout::Label(label, nullptr);
        TE::GUIAutoLayout::EndScrollArea();
        if (layout)
            TE::GUILayoutUtility::RunLayout();
    };
    for (auto _ : state)
    {
        Pass(TE::EventType::Layout, ids, window);
        Pass(TE::EventType::Repaint, ids, window);
    }
    state.counters["frame_share"] = benchmark::Counter((double)state.iterations() * kFrameSeconds,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    TE::GUI::currentSkin = nullptr;
    // Their records go now: a collection may still see one of them on a stack slot at exit.
    for (TE::GUIStyle* style : styles)
        style->Finalize();
}
BENCHMARK(BM_ScrollAreaOf1000Labels)->Unit(benchmark::kMillisecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
