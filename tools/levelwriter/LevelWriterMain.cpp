// tools_levelwriter OUT [--damage=KIND]: writes the sample level file, whole or damaged. KIND is one of
// truncate, huge-count, negative-count, overlong-name, deep-nesting, bad-index.
// tools_levelwriter --seeds DIR: writes the fuzz seed set (the sample, every damage, an empty file).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/levelwriter/LevelWriter.h"

namespace
{
// Saves the sample level, whole or with one named kind of damage, or a whole directory of such
// files as seeds. Damaged maps a kind to a changed tree or a Damage setting and has Write produce
// the bytes, which Save puts on disk. The exit code is 0 on success, 1 when saving fails and 2 for
// bad arguments.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Returns false for an unknown kind and leaves bytes untouched.
bool Damaged(const std::string& kind, std::vector<uint8_t>& bytes)
{
    using namespace levelwriter;
    std::vector<Object> level = SampleLevel();
    Damage damage;
    // Truncation writes the level once undamaged just to learn its length, then keeps half. A bad
    // index needs no Damage setting: it points the ground at prefab 7, while the sample uses only
    // 0 and 1.
    if (kind == "truncate")
        damage.truncateAt = Write(level).size() / 2;
    else if (kind == "huge-count")
        damage.hugeObjectCount = true;
    else if (kind == "negative-count")
        damage.negativeObjectCount = true;
    else if (kind == "overlong-name")
        damage.overlongFirstName = true;
    else if (kind == "deep-nesting")
        damage.nestGroups = 300;
    else if (kind == "bad-index")
        level[1].prefabIndex = 7;
    else
        return false;
    bytes = Write(level, damage);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0)
    {
        const std::string dir = argv[2];
        bool ok = Save(dir + "/sample.level", levelwriter::Write(levelwriter::SampleLevel()));
        // Save stands before && so that it still runs after an earlier failure. The empty level is
        // an object count of 0, four zero bytes.
        ok = Save(dir + "/empty.level", levelwriter::Write({})) && ok;
        for (const char* kind :
             {"truncate", "huge-count", "negative-count", "overlong-name", "deep-nesting", "bad-index"})
        {
            std::vector<uint8_t> bytes;
            Damaged(kind, bytes);
            ok = Save(dir + "/" + kind + ".level", bytes) && ok;
        }
        return ok ? 0 : 1;
    }
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: tools_levelwriter OUT [--damage=KIND] | --seeds DIR\n");
        return 2;
    }
    std::vector<uint8_t> bytes = levelwriter::Write(levelwriter::SampleLevel());
    if (argc == 3)
    {
        const std::string option = argv[2];
        // rfind from position 0 matches only a prefix, and 9 is the length of "--damage=".
        if (option.rfind("--damage=", 0) != 0 || !Damaged(option.substr(9), bytes))
        {
            std::fprintf(stderr, "unknown option %s\n", argv[2]);
            return 2;
        }
    }
    return Save(argv[1], bytes) ? 0 : 1;
}
