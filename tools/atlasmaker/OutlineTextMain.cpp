// torvo_outline_text FONT.ttf SIZE TEXT: prints the SVG path data of TEXT set in FONT at SIZE pixels
// (the baseline at y 0, the first pen position at x 0, y down as SVG has it) and, on a second line, the
// text's advance width. The game's drawings keep their lettering as such paths, so that a sprite never
// depends on the fonts of the machine that builds it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
struct Pen
{
    std::string d;
    double x = 0;
};

void Point(std::string& d, const FT_Vector* v, double x)
{
    char b[64];
    std::snprintf(b, sizeof b, " %.2f %.2f", x + v->x / 64.0, -v->y / 64.0);
    d += b;
}

int MoveTo(const FT_Vector* to, void* user)
{
    Pen* p = static_cast<Pen*>(user);
    if (!p->d.empty())
        p->d += " Z ";
    p->d += "M";
    Point(p->d, to, p->x);
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    Pen* p = static_cast<Pen*>(user);
    p->d += " L";
    Point(p->d, to, p->x);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    Pen* p = static_cast<Pen*>(user);
    p->d += " Q";
    Point(p->d, control, p->x);
    Point(p->d, to, p->x);
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    Pen* p = static_cast<Pen*>(user);
    p->d += " C";
    Point(p->d, c1, p->x);
    Point(p->d, c2, p->x);
    Point(p->d, to, p->x);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s FONT.ttf SIZE TEXT\n", argv[0]);
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0)
    {
        std::fprintf(stderr, "%s: no font face\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::atoi(argv[2])));
    Pen pen;
    const FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    FT_UInt previous = 0;
    for (const char* c = argv[3]; *c != '\0'; ++c)
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(*c));
        if (previous != 0 && FT_HAS_KERNING(face))
        {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            pen.x += kern.x / 64.0;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
            continue;
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &pen);
        pen.x += face->glyph->advance.x / 64.0;
        previous = glyph;
    }
    if (!pen.d.empty())
        pen.d += " Z";
    std::printf("%s\n%.2f\n", pen.d.c_str(), pen.x);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
