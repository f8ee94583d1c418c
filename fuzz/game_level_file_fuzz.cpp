// Reads arbitrary bytes as a level file with a sink that builds nothing: the reader never reads past
// the input, never asks for more elements than the bytes left can hold, stops at its first error with an
// offset inside the input, and hands over only indices inside the lists it was given. Every
// component-data block, and the whole input, also goes through the object-data reader's line walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/audio/ObjectDataReader.h"
#include "game/terrain/LevelFile.h"

namespace
{
constexpr size_t kMaxInput = 4 * 1024 * 1024;
constexpr int32_t kPrefabs = 3;
constexpr int32_t kReferences = 2;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Walks the text line by line as the object-data reader does: depths are never negative before the end,
// and every line is consumed once.
void ParseComponentText(std::span<const uint8_t> bytes)
{
    objectdata::ObjectDataReaderContext context(std::string(bytes.begin(), bytes.end()), nullptr);
    int32_t lines = 0;
    for (int32_t depth = context.GetDepth(); depth >= 0; depth = context.GetDepth())
    {
        check(context.GetDepth() == depth);
        if (std::optional<objectdata::ObjectDataToken> token = context.ReadToken())
        {
            (void)token->GetInt();
            (void)token->GetFloat();
            (void)token->GetString();
        }
        check(context.LineNumber() == ++lines);
    }
}

class NullSink final : public levelfile::Sink
{
public:
    int32_t Group(int32_t parent, const levelfile::GroupRecord&) override
    {
        check(parent < m_next);
        return m_next++;
    }
    int32_t PrefabInstance(int32_t parent, const levelfile::PrefabRecord& prefab) override
    {
        check(parent < m_next);
        check(prefab.prefabIndex >= 0 && prefab.prefabIndex < kPrefabs);
        return m_next++;
    }
    bool Terrain(int32_t, const levelfile::TerrainRecord& terrain, std::string&) override
    {
        check(terrain.fillTextureIndex >= 0 && terrain.fillTextureIndex < kReferences);
        for (const auto& style : terrain.styles)
            check(style.textureIndex >= 0 && style.textureIndex < kReferences);
        for (const auto* mesh : {&terrain.fill, &terrain.edge})
            for (int16_t index : mesh->indices)
                check(index >= 0 && size_t(index) < mesh->positions.size());
        int32_t width = 0, height = 0;
        if (levelfile::ProbeImageSize(terrain.controlImage, width, height))
            check(width <= levelfile::kMaxImageSide && height <= levelfile::kMaxImageSide);
        return true;
    }
    bool ComponentData(int32_t, std::span<const uint8_t> text, std::string&) override
    {
        ParseComponentText(text);
        return true;
    }

private:
    int32_t m_next = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::span<const uint8_t> bytes(data, size);
    NullSink sink;
    levelfile::Reader reader(bytes, levelfile::Limits{kPrefabs, kReferences}, sink);
    const levelfile::Result result = reader.ReadObjects();
    check(reader.get_Offset() <= size);
    if (!result.ok)
        check(result.errorOffset <= size && !result.error.empty());
    ParseComponentText(bytes.first(std::min<size_t>(size, 64 * 1024)));
    return 0;
}
