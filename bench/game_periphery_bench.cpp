// The JSON text records against nlohmann-json: a 1 MiB JSON array of keyed records read into records
// (every value as its text) by KeyedTextRecord::ParseJson over the game's JSON reader, and the same text
// parsed by nlohmann-json with the same six texts built per object. Goal: within 1.5 times the reference.
// And the photo plug-in's snapshot encoding of a 1334 x 750 RGBA frame (rows swapped, alpha dropped, PNG)
// against a hand-written libpng write of the same pixels. Goal: within 1.1 times the reference.
#include <benchmark/benchmark.h>
#include <png.h>

#include <array>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameScriptRuntime.h"
#include "game/level/TextRecords.h"
#include "game/services/CameraRoll.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// This is a lower bound: RecordsText tests the length before it adds a record, so the text runs
// past 1 MiB by at most one record and the closing bracket.
constexpr size_t kTextBytes = 1024 * 1024;

std::string RecordsText()
{
    std::ostringstream out;
    out << '[';
    for (int i = 0; out.tellp() < static_cast<std::streamoff>(kTextBytes); ++i)
    {
        if (i > 0)
            out << ',';
        // Record 98 has id 98, title "Record holder 1" (98 % 97), kind silver (98 % 3 is 2) and
        // link true. The id and link are bare JSON values and the other four are strings, so a
        // reader has to turn numbers and booleans into text too.
        out << R"({"id":)" << i << R"(,"name":"player )" << i << R"(","title":"Record holder )" << i % 97
            << R"(","kind":")" << (i % 3 == 0 ? "gold" : "silver") << R"(","note":"kept for the season","link":)"
            << (i % 2 == 0 ? "true" : "false") << '}';
    }
    out << ']';
    return out.str();
}

std::string TextOf(const nlohmann::json& value)
{
    // dump() would keep the quotes around a string, so strings are taken by value and only the
    // rest is dumped: 17 becomes "17" and true becomes "true".
    return value.is_string() ? value.get<std::string>() : value.dump();
}

void BM_TextRecordsParseJson(benchmark::State& state)
{
    const std::string text = RecordsText();
    // The managed copy of the text is built once, outside the timed loop. The raw pointer below is
    // fetched only once, so the handle has to be held until the last ParseJson call is done.
    const uint32_t handle = rt::GCHandleNew(rt::StringNewWithLength(text.data(), text.size()));
    auto* managed = static_cast<rt::String*>(rt::GCHandleGetTarget(handle));
    int64_t records = 0;
    for (auto _ : state)
    {
        auto* list = KeyedTextRecord::ParseJson(managed);
        // Overwritten on each pass, so the counter shows the records of one parse and not a sum
        // over the iterations.
        records = list->get_Count();
        benchmark::DoNotOptimize(list);
    }
    rt::GCHandleFree(handle);
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextRecordsParseJson)->Unit(benchmark::kMillisecond);

void BM_NlohmannRecords(benchmark::State& state)
{
    const std::string text = RecordsText();
    static constexpr const char* kKeys[6] = {"id", "name", "title", "kind", "note", "link"};
    int64_t records = 0;
    for (auto _ : state)
    {
        // The document and the records are both local to the pass, so freeing them is timed along
        // with the parsing.
        const nlohmann::json document = nlohmann::json::parse(text);
        std::vector<std::array<std::string, 6>> out;
        out.reserve(document.size());
        for (const nlohmann::json& object : document)
        {
            std::array<std::string, 6> record;
            // at() throws when a key is absent, so these names must match the keys RecordsText
            // writes.
            for (size_t k = 0; k < 6; ++k)
                record[k] = TextOf(object.at(kKeys[k]));
            out.push_back(std::move(record));
        }
        records = static_cast<int64_t>(out.size());
        benchmark::DoNotOptimize(out);
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannRecords)->Unit(benchmark::kMillisecond);

constexpr int32_t kFrameWidth = 1334, kFrameHeight = 750;

std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    // 5336 is the byte length of a row (1334 * 4), so i / 5336 is the row number and shifts the
    // pattern from row to row: row 0 starts with 0, row 1 with 233. A new frame width needs a new
    // divisor here. The alpha bytes vary like the others.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>((i * 7 + i / 5336) & 0xff);
    return rgba;
}

void BM_SnapshotPng(benchmark::State& state)
{
    const std::vector<uint8_t> rgba = Frame();
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::vector<uint8_t> png = game::CameraRoll::EncodePng(rgba.data(), kFrameWidth, kFrameHeight, true);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotPng)->Unit(benchmark::kMillisecond);

void WriteTo(png_structp png, png_bytep data, png_size_t length)
{
    // The pointer is the one given to png_set_write_fn. libpng hands over the file in pieces, so
    // each piece is appended.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The same pixels written with libpng directly: RGBA rows bottom first, the alpha stripped by libpng.
void BM_HandWrittenLibpng(benchmark::State& state)
{
    const std::vector<uint8_t> rgba = Frame();
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error handler installed, libpng reports a failure by jumping back here, so this
        // must come before the calls that write.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &out, &WriteTo, nullptr);
        png_set_IHDR(png, info, kFrameWidth, kFrameHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The header declares RGB while the rows hold four bytes per pixel; the filler setting
        // makes libpng skip the fourth, so 5336 bytes go in and 4002 are encoded per row.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        // The first row written is 749, at byte 3,996,664 of the frame.
        for (int32_t y = kFrameHeight - 1; y >= 0; --y)
            png_write_row(png, rgba.data() + static_cast<size_t>(y) * kFrameWidth * 4);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HandWrittenLibpng)->Unit(benchmark::kMillisecond);

struct Setup
{
    Setup()
    {
        // The text records benchmark creates managed strings and lists, so the script runtime has
        // to be running before it starts.
        gamebench::StartQuietScriptRuntime();
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
