// torvo_shaderbake: bakes a Tintwork shader source and its GLSL programs into the stored Shader record
// the engine reads (program records, offset table, LZ4-compressed blob, baked flag).
//
//   torvo_shaderbake [--name NAME] [--es2 PROGRAM.es2.glsl] [--metal] [--metal-libraries PREFIX]
//                    [--sky-sphere] SOURCE.shader PROGRAM.glsl OUTPUT
//
// The name defaults to the source's file name. --sky-sphere marks a sky shader that is never drawn as the
// six faces of a box, whatever its pass count (its sub-shaders get the "SkyboxFaces" = "Off" tag). --metal
// adds the Metal device's programs, made from the GLSL ES 3.00 program (its library sources), and the
// source's "metal " sub-programs naming them;
// --metal-libraries also writes the two library sources to PREFIX.vertex.glsl and PREFIX.fragment.glsl.
// Exit code 0 on success, 1 on a bad command line, 2 when an input cannot be read or the output cannot be
// written, 3 when the program does not translate for Metal.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/shaders/ShaderBlob.h"
#include "tools/shaderbake/MetalLibrarySource.h"

namespace
{
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: torvo_shaderbake [--name NAME] [--es2 PROGRAM.es2.glsl] [--metal] "
                         "[--metal-libraries PREFIX] [--sky-sphere] SOURCE.shader PROGRAM.glsl OUTPUT\n");
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::string name, es2Path, libraryPrefix;
    bool metal = false;
    bool skySphere = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--name" || arg == "--es2") && i + 1 < argc)
            (arg == "--name" ? name : es2Path) = argv[++i];
        else if (arg == "--metal")
            metal = true;
        else if (arg == "--sky-sphere")
            skySphere = true;
        else if (arg == "--metal-libraries" && i + 1 < argc)
        {
            libraryPrefix = argv[++i];
            metal = true;
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else
            positional.push_back(arg);
    }
    if (positional.size() != 3)
        return Usage();
    std::string source, es3, es2;
    for (const auto& [path, out] : {std::pair<const std::string&, std::string&>{positional[0], source},
                                    std::pair<const std::string&, std::string&>{positional[1], es3}})
        if (!ReadFile(path, out) || out.empty())
        {
            std::fprintf(stderr, "torvo_shaderbake: cannot read %s\n", path.c_str());
            return 2;
        }
    if (!es2Path.empty() && (!ReadFile(es2Path, es2) || es2.empty()))
    {
        std::fprintf(stderr, "torvo_shaderbake: cannot read %s\n", es2Path.c_str());
        return 2;
    }
    if (name.empty())
    {
        const size_t slash = positional[0].find_last_of('/');
        name = slash == std::string::npos ? positional[0] : positional[0].substr(slash + 1);
    }
    if (skySphere)
        source = shader_bake::MarkSkyboxSphere(source);
    std::vector<uint8_t> record;
    if (metal)
    {
        std::string reason, vertexLibrary, fragmentLibrary;
        record = shader_bake::BakeShaderWithMetal(name, source, es3, es2, 0, {}, {}, reason);
        if (record.empty() ||
            !shader_bake::MetalLibrariesFromGlsl(es3, {}, vertexLibrary, fragmentLibrary, reason))
        {
            std::fprintf(stderr, "torvo_shaderbake: %s does not translate for Metal: %s\n",
                         positional[1].c_str(), reason.c_str());
            return 3;
        }
        for (const auto& [suffix, text] :
             {std::pair<const char*, const std::string&>{".vertex.glsl", vertexLibrary},
              std::pair<const char*, const std::string&>{".fragment.glsl", fragmentLibrary}})
        {
            if (libraryPrefix.empty())
                break;
            std::ofstream library(libraryPrefix + suffix, std::ios::binary | std::ios::trunc);
            library << text;
            if (!library)
            {
                std::fprintf(stderr, "torvo_shaderbake: cannot write %s%s\n", libraryPrefix.c_str(), suffix);
                return 2;
            }
        }
    }
    else
        record = shader_bake::BakeShader(name, source, es3, es2);
    std::ofstream out(positional[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(record.data()), (std::streamsize)record.size());
    if (!out)
    {
        std::fprintf(stderr, "torvo_shaderbake: cannot write %s\n", positional[2].c_str());
        return 2;
    }
    std::printf("torvo_shaderbake: %s, %zu bytes\n", name.c_str(), record.size());
    return 0;
}
