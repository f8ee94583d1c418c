/* The shader language grammar: one shader per text, LALR(1), no error recovery. */
%code requires {
#include <cstdint>
#include <string>
#include <vector>
#include "engine/shaders/parser/ParserTree.h"
struct TintworkDefaultVector
{
    float v[4];
};
}

%code {
#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/parser/ParserInternal.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int tintwork_yylex();
void tintwork_yyerror(const char* message);

using namespace Tintwork;
using namespace Tintwork::parse;

namespace
{
ParserState* TopState()
{
    return static_cast<ParserState*>(TopParserObject());
}

void PushStateCopy()
{
    PushParserObject(new ParserState(*TopState()));
}

void PopState()
{
    delete static_cast<ParserState*>(PopParserObject());
}

int32_t PropertyIndex(const char* name)
{
    return FastPropertyName(name).index;
}

// Takes a state value record: copies it and frees it.
StateValue Take(StateValue* v)
{
    const StateValue result = *v;
    delete v;
    return result;
}

void SetColor(ColorOrProperty& out, ColorOrProperty* c)
{
    out = *c;
    delete c;
}

void CopyPassStates(ParserPassStates& o, const ParserState& s)
{
    o.zTest = s.zTest;
    o.zWrite = s.zWrite;
    o.alphaTestFunc = s.alphaTestFunc;
    o.alphaTestRef = s.alphaTestRef;
    o.shininess = s.shininess;
    o.cull = s.cull;
    o.offsetFactor = s.offsetFactor;
    o.offsetUnits = s.offsetUnits;
    o.lighting = s.lighting;
    o.alphaToMask = s.alphaToMask;
    o.srcBlend = s.srcBlend;
    o.dstBlend = s.dstBlend;
    o.srcBlendAlpha = s.srcBlendAlpha;
    o.dstBlendAlpha = s.dstBlendAlpha;
    o.blendOp = s.blendOp;
    o.blendOpAlpha = s.blendOpAlpha;
    o.colorMask = s.colorMask;
    o.color = s.color;
    o.stencilPass = s.stencilPass;
    o.stencilFail = s.stencilFail;
    o.stencilZFail = s.stencilZFail;
    o.stencilComp = s.stencilComp;
    o.stencilPassFront = s.stencilPassFront;
    o.stencilFailFront = s.stencilFailFront;
    o.stencilZFailFront = s.stencilZFailFront;
    o.stencilCompFront = s.stencilCompFront;
    o.stencilPassBack = s.stencilPassBack;
    o.stencilFailBack = s.stencilFailBack;
    o.stencilZFailBack = s.stencilZFailBack;
    o.stencilCompBack = s.stencilCompBack;
    o.stencilReadMask = s.stencilReadMask;
    o.stencilWriteMask = s.stencilWriteMask;
    o.stencilRef = s.stencilRef;
    o.gpuProgramID = s.gpuProgramID;
    o.colorMaterial = s.colorMaterial;
    o.bindings = s.bindings;
}

std::string UpperName(const char* text)
{
    return ToUpperAscii(text);
}

ParserProperty* NewProperty(std::vector<std::string>* attributes, char* name, char* description, int32_t type)
{
    auto* p = new ParserProperty();
    p->name = name;
    p->description = description;
    p->type = type;
    p->SetAttributes(*attributes);
    delete attributes;
    FreeTempString(description);
    FreeTempString(name);
    return p;
}

void AppendProperty(std::vector<ParserProperty>* list, ParserProperty* p)
{
    list->push_back(*p);
    delete p;
}

void InsertMissingTags(ShaderTagMap& into, ShaderTagMap* from)
{
    for (const auto& [name, value] : *from)
        into.emplace(name, value);
    delete from;
}

uint32_t Combine(int32_t first, int32_t op, int32_t second, int32_t scale)
{
    return ((uint32_t)scale << 24) | (((uint32_t)first & 0xFF) << 16) | (((uint32_t)op & 0xFF) << 8) |
           ((uint32_t)second & 0xFF);
}

ParserValueParam ValueParam(char* name, float index, int32_t arraySize, int32_t type, int32_t count)
{
    ParserValueParam p;
    p.name = name;
    p.index = (int32_t)(uint32_t)(int64_t)index;
    p.arraySize = arraySize;
    p.type = type;
    p.count = count;
    FreeTempString(name);
    return p;
}

int32_t ToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return (int32_t)v;
}

uint32_t ToUnsigned(float v)
{
    if (!(v >= 0.0f))
        return (uint32_t)ToInt(v);
    if (v >= 4294967040.0f)
        return 0xFFFFFFFFu;
    return (uint32_t)v;
}

void AddValue(ParserSubProgram* sp, char* name, float index, int32_t arraySize, int32_t type, int32_t count)
{
    ParserValueParam p = ValueParam(name, index, arraySize, type, count);
    if (sp != nullptr)
        sp->AddValueParam(p);
}

void AddMatrix(ParserSubProgram* sp, char* name, float index, int32_t arraySize, int32_t type, int32_t count)
{
    ParserValueParam p = ValueParam(name, index, arraySize, type, count);
    if (sp != nullptr)
        sp->AddMatrixParam(p);
}

void AddTexture(ParserSubProgram* sp, char* name, int32_t index, int32_t sampler, int32_t dimension)
{
    if (sp != nullptr)
        sp->textureParams.push_back(ParserTextureParam{name, index, sampler, dimension});
    FreeTempString(name);
}
} // namespace
}

%define api.prefix {tintwork_yy}
%define api.token.prefix {TOK_}
%define parse.error simple
%token-table

%union {
    char* str;
    float num;
    int32_t ival;
    uint32_t word;
    Tintwork::ParserState* state;
    Tintwork::StateValue* sv;
    Tintwork::ColorOrProperty* color;
    std::vector<Tintwork::ParserProperty>* props;
    Tintwork::ParserProperty* prop;
    std::vector<std::string>* strings;
    Tintwork::ParserSubShader* subshader;
    std::vector<Tintwork::ParserBasePass*>* passes;
    Tintwork::ParserBasePass* pass;
    Tintwork::ParserGrabPass* grab;
    Tintwork::ShaderTagMap* tags;
    Tintwork::ChannelBindings* binds;
    std::vector<Tintwork::ParserTextureStage>* stages;
    Tintwork::ParserTextureStage* stage;
    Tintwork::ParserProgramList* programs;
    Tintwork::ParserSubProgram* subprogram;
    TintworkDefaultVector* vec;
}

%token <str> ID STRING BRACKET
%token <num> NUMBER
%token <ival> CMPFUNC BLENDFACTOR BLENDOPVAL CULLFACE STENCILOP COLORMASKVAL FOGMODE COLORMATERIALMODE TEXDIM CHANNEL
%token <ival> COMBSRC TEXGENMODE COLORMASK
%token PROPERTIES RANGE BIND BINDCHANNELS TAGS LOD SHADER SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR
%token TRUE FALSE SEPARATESPECULAR OFFSET NAME ZWRITE ZTEST ALPHATEST FOG STENCIL ALPHATOMASK CULL
%token MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS BLEND BLENDOP COLORMATERIAL COLOR LIGHTING
%token PASS GRABPASS USEPASS PROGRAM SUBPROGRAM GPUPROGRAMID
%token SETTEXTURE FLOAT VECTOR MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER GPUPROGRAMINDEX
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT
%token CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token MODE DENSITY REF READMASK WRITEMASK COMP COMPFRONT COMPBACK SPASS SFAIL SZFAIL
%token PASSFRONT FAILFRONT ZFAILFRONT PASSBACK FAILBACK ZFAILBACK

%type <state> state_list material_list fog_list stencil_list
%type <sv> float_or_ref blend_factor_or_ref blend_op_or_ref color_mask_or_ref cmp_or_ref stencil_op_or_ref
%type <sv> cull_or_ref bool_or_ref
%type <ival> bool combine_src combine_op combine_scale scalar_kind vector_kind matrix_kind
%type <word> combine_expr
%type <color> color_or_ref
%type <props> properties property_list
%type <strings> property_attributes keyword_list
%type <subshader> subshader
%type <passes> pass_list
%type <pass> pass
%type <grab> grabpass_items
%type <tags> tag_list
%type <binds> bind_list
%type <stages> texture_stage_list
%type <stage> texture_stage texture_stage_items
%type <programs> subprogram_list
%type <subprogram> subprogram_items
%type <prop> texture_options
%type <vec> default_vector

%destructor { FreeTempString($$); } <str>
%destructor { delete $$; } <sv> <color> <props> <prop> <strings> <subshader> <pass> <grab> <tags> <binds>
%destructor { delete $$; } <stages> <stage> <programs> <subprogram> <vec>
%destructor { if ($$) { for (auto* p : *$$) delete p; delete $$; } } <passes>

%start shader

%%

shader:
    SHADER STRING
        {
            GetCurrentShaderName() = $2;
            g_Root->name = $2;
            // Released here; cleared so that a later syntax error does not release it again.
            FreeTempString($2);
            $2 = nullptr;
        }
    '{' properties
        {
            if ($5 != nullptr)
            {
                g_Root->properties = *$5;
                delete $5;
                $5 = nullptr;
            }
        }
    shader_items '}'
    ;

shader_items:
    %empty
  | shader_items category
  | shader_items subshader { if ($2 != nullptr) g_Root->subShaders.push_back($2); }
  | shader_items fallback_or_dependency
  | shader_items custom_editor
  ;

category:
    CATEGORY '{' { PushStateCopy(); } state_list shader_items '}' { PopState(); }
    ;

subshader:
    SUBSHADER '{' { PushStateCopy(); } pass_list '}'
        {
            $$ = new ParserSubShader();
            $$->tags = TopState()->tags;
            $$->lod = TopState()->lod;
            $$->passes = *$4;
            delete $4;
            PopState();
        }
    ;

fallback_or_dependency:
    FALLBACK STRING { g_Root->fallback = $2; FreeTempString($2); }
  | FALLBACK STRING ',' NUMBER { g_Root->fallback = $2; FreeTempString($2); }
  | FALLBACK FALSE { g_Root->fallbackOff = 1; }
  | DEPENDENCY STRING '=' STRING
        {
            g_Root->dependencies.emplace_back($2, $4);
            FreeTempString($4);
            FreeTempString($2);
        }
  ;

custom_editor:
    CUSTOMEDITOR STRING { g_Root->customEditor = $2; FreeTempString($2); }
  ;

pass_list:
    state_list pass { $$ = new std::vector<ParserBasePass*>(); $$->push_back($2); }
  | pass_list state_list pass { $$ = $1; $$->push_back($3); }
  ;

pass:
    PASS '{' { PushStateCopy(); ClearProgramSlots(); } state_list texture_stage_list '}'
        {
            auto* p = new ParserPass();
            const ParserState& s = *TopState();
            p->name = s.name;
            CopyPassStates(p->states, s);
            p->tags = s.tags;
            p->lod = s.lod;
            for (int i = 0; i < 6; ++i)
            {
                p->programs[i] = g_Slots[i];
                g_Slots[i] = nullptr;
            }
            p->textureStages = std::move(*$5);
            delete $5;
            PopState();
            $$ = p;
        }
  | GRABPASS '{' grabpass_items '}' { $$ = $3; }
  | USEPASS STRING
        {
            auto* p = new ParserUsePass();
            p->passName = $2;
            FreeTempString($2);
            $$ = p;
        }
  ;

grabpass_items:
    %empty { $$ = new ParserGrabPass(); }
  | grabpass_items TAGS '{' tag_list '}' { $$ = $1; InsertMissingTags($$->tags, $4); }
  | grabpass_items NAME STRING { $$ = $1; $$->name = UpperName($3); FreeTempString($3); }
  | grabpass_items STRING { $$ = $1; $$->textureName = $2; FreeTempString($2); }
  ;

properties:
    %empty { $$ = nullptr; }
  | PROPERTIES '{' property_list '}' { $$ = $3; }
  ;

property_list:
    %empty { $$ = new std::vector<ParserProperty>(); }
  | property_list property_attributes ID '(' STRING ',' COLOR ')' '=' default_vector
        {
            $$ = $1;
            ParserProperty* p = NewProperty($2, $3, $5, kPropColor);
            std::memcpy(p->defaultValue, $10->v, sizeof(p->defaultValue));
            delete $10;
            AppendProperty($$, p);
        }
  | property_list property_attributes ID '(' STRING ',' FLOAT ')' '=' default_vector
        {
            $$ = $1;
            ParserProperty* p = NewProperty($2, $3, $5, kPropVector);
            std::memcpy(p->defaultValue, $10->v, sizeof(p->defaultValue));
            delete $10;
            AppendProperty($$, p);
        }
  | property_list property_attributes ID '(' STRING ',' VECTOR ')' '=' default_vector
        {
            $$ = $1;
            ParserProperty* p = NewProperty($2, $3, $5, kPropVector);
            std::memcpy(p->defaultValue, $10->v, sizeof(p->defaultValue));
            delete $10;
            AppendProperty($$, p);
        }
  | property_list property_attributes ID '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            $$ = $1;
            ParserProperty* p = NewProperty($2, $3, $5, kPropFloat);
            p->defaultValue[0] = $10;
            AppendProperty($$, p);
        }
  | property_list property_attributes ID '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            $$ = $1;
            ParserProperty* p = NewProperty($2, $3, $5, kPropRange);
            p->defaultValue[0] = $15;
            p->defaultValue[1] = $9;
            p->defaultValue[2] = $11;
            AppendProperty($$, p);
        }
  | property_list property_attributes ID '(' STRING ',' TEXDIM ')' '=' STRING
        {
            $$ = $1;
            ParserProperty* p = NewProperty($2, $3, $5, kPropTexture);
            p->defaultTexture = $10;
            FreeTempString($10);
            p->textureDimension = $7;
            AppendProperty($$, p);
        }
  | property_list property_attributes ID '(' STRING ',' TEXDIM ')' '=' STRING '{' texture_options '}'
        {
            $$ = $1;
            delete $12;
            ParserProperty* p = NewProperty($2, $3, $5, kPropTexture);
            p->defaultTexture = $10;
            FreeTempString($10);
            p->textureDimension = $7;
            AppendProperty($$, p);
        }
  ;

property_attributes:
    %empty { $$ = new std::vector<std::string>(); }
  | property_attributes BRACKET { $$ = $1; $$->push_back($2); FreeTempString($2); }
  ;

texture_options:
    %empty { $$ = new ParserProperty(); $$->textureDimension = 6; }
  | texture_options TEXDIM { $$ = $1; $$->textureDimension = $2; }
  | texture_options TEXGEN TEXGENMODE
        {
            $$ = $1;
            AddMessage("Fixed function TexGen used; it doesn't do anything now", true);
        }
  | texture_options MATRIX BRACKET
        {
            $$ = $1;
            AddMessage(Format("Fixed function texture matrix '%s' used; they don't do anything now", $3).c_str(), true);
            FreeTempString($3);
        }
  | texture_options LIGHTMAPMODE { $$ = $1; }
  ;

default_vector:
    '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = new TintworkDefaultVector{{$2, $4, $6, $8}}; }
  | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = new TintworkDefaultVector{{$2, $4, $6, 1.0f}}; }
  ;

tag_list:
    %empty { $$ = new ShaderTagMap(); }
  | tag_list ID '=' ID
        {
            $$ = $1;
            (*$$)[GetShaderTagID($2)] = GetShaderTagID($4);
            FreeTempString($4);
            FreeTempString($2);
        }
  | tag_list STRING '=' STRING
        {
            $$ = $1;
            (*$$)[GetShaderTagID($2)] = GetShaderTagID($4);
            FreeTempString($4);
            FreeTempString($2);
        }
  ;

bind_list:
    BIND STRING ',' CHANNEL
        {
            $$ = new ChannelBindings();
            $$->Bind(GetShaderChannelFromName($2), $4, true, g_Errors);
            FreeTempString($2);
        }
  | bind_list BIND STRING ',' CHANNEL
        {
            $$ = $1;
            $$->Bind(GetShaderChannelFromName($3), $5, true, g_Errors);
            FreeTempString($3);
        }
  ;

state_list:
    %empty { $$ = TopState(); }
  | state_list LOD NUMBER { $$ = $1; $$->lod = ToInt($3); }
  | state_list NAME STRING { $$ = $1; $$->name = UpperName($3); FreeTempString($3); }
  | state_list TAGS '{' tag_list '}' { $$ = $1; InsertMissingTags($$->tags, $4); }
  | state_list BINDCHANNELS '{' bind_list '}' { $$ = $1; $$->bindings.Merge(*$4); delete $4; }
  | state_list MATERIAL '{' material_list '}'
        {
            $$ = $1;
            $$->ambient = $4->ambient;
            $$->diffuse = $4->diffuse;
            $$->specular = $4->specular;
            $$->emission = $4->emission;
            $$->shininess = $4->shininess;
            PopState();
        }
  | state_list FOG '{' fog_list '}'
        {
            $$ = $1;
            $$->fogColor = $4->fogColor;
            $$->fogMode = $4->fogMode;
            $$->fogStart = $4->fogStart;
            $$->fogEnd = $4->fogEnd;
            $$->fogDensity = $4->fogDensity;
            PopState();
        }
  | state_list STENCIL '{' stencil_list '}'
        {
            $$ = $1;
            ParserState& d = *$$;
            const ParserState& s = *$4;
            d.stencilPass = s.stencilPass;
            d.stencilFail = s.stencilFail;
            d.stencilZFail = s.stencilZFail;
            d.stencilComp = s.stencilComp;
            d.stencilPassFront = s.stencilPassFront;
            d.stencilFailFront = s.stencilFailFront;
            d.stencilZFailFront = s.stencilZFailFront;
            d.stencilCompFront = s.stencilCompFront;
            d.stencilPassBack = s.stencilPassBack;
            d.stencilFailBack = s.stencilFailBack;
            d.stencilZFailBack = s.stencilZFailBack;
            d.stencilCompBack = s.stencilCompBack;
            d.stencilReadMask = s.stencilReadMask;
            d.stencilWriteMask = s.stencilWriteMask;
            d.stencilRef = s.stencilRef;
            PopState();
        }
  | state_list COLOR color_or_ref { $$ = $1; SetColor($$->color, $3); }
  | state_list LIGHTING bool { $$ = $1; $$->lighting = (uint8_t)$3; }
  | state_list SEPARATESPECULAR bool { $$ = $1; $$->separateSpecular = (uint8_t)$3; }
  | state_list ALPHATOMASK bool_or_ref { $$ = $1; $$->alphaToMask = Take($3); }
  | state_list ZTEST cmp_or_ref { $$ = $1; $$->zTest = Take($3); }
  | state_list ZTEST TRUE { $$ = $1; $$->zTest = StateValue(4); }
  | state_list ZTEST FALSE { $$ = $1; $$->zTest = StateValue(0); }
  | state_list ZWRITE bool_or_ref { $$ = $1; $$->zWrite = Take($3); }
  | state_list COLORMATERIAL COLORMATERIALMODE { $$ = $1; $$->colorMaterial = $3; }
  | state_list COLORMASK color_mask_or_ref { $$ = $1; $$->colorMask = Take($3); }
  | state_list ALPHATEST cmp_or_ref float_or_ref
        {
            $$ = $1;
            const StateValue f = Take($3);
            $$->alphaTestFunc = f.property == -1 ? ToInt(f.value) : 0;
            $$->alphaTestRef = Take($4);
        }
  | state_list ALPHATEST TRUE float_or_ref { $$ = $1; $$->alphaTestFunc = 4; $$->alphaTestRef = Take($4); }
  | state_list ALPHATEST FALSE { $$ = $1; $$->alphaTestFunc = 0; }
  | state_list CULL cull_or_ref { $$ = $1; $$->cull = Take($3); }
  | state_list CULL FALSE { $$ = $1; $$->cull = StateValue(0); }
  | state_list BLEND blend_factor_or_ref blend_factor_or_ref ',' blend_factor_or_ref blend_factor_or_ref
        {
            $$ = $1;
            $$->srcBlend = Take($3);
            $$->dstBlend = Take($4);
            $$->srcBlendAlpha = Take($6);
            $$->dstBlendAlpha = Take($7);
        }
  | state_list BLEND blend_factor_or_ref blend_factor_or_ref
        {
            $$ = $1;
            $$->srcBlend = $$->srcBlendAlpha = Take($3);
            $$->dstBlend = $$->dstBlendAlpha = Take($4);
        }
  | state_list BLEND FALSE
        {
            $$ = $1;
            $$->srcBlend = $$->srcBlendAlpha = StateValue(1);
            $$->dstBlend = $$->dstBlendAlpha = StateValue(0);
        }
  | state_list BLENDOP blend_op_or_ref ',' blend_op_or_ref
        {
            $$ = $1;
            $$->blendOp = Take($3);
            $$->blendOpAlpha = Take($5);
        }
  | state_list BLENDOP blend_op_or_ref { $$ = $1; $$->blendOp = $$->blendOpAlpha = Take($3); }
  | state_list OFFSET float_or_ref ',' float_or_ref
        {
            $$ = $1;
            $$->offsetFactor = Take($3);
            $$->offsetUnits = Take($5);
        }
  | state_list GPUPROGRAMID NUMBER { $$ = $1; $$->gpuProgramID = ToInt($3); }
  | state_list PROGRAM STRING '{' subprogram_list '}'
        {
            $$ = $1;
            const int32_t kind = ProgramKindFromName($3);
            if (kind == 0)
            {
                AddMessage("Shader program had errors", false);
                delete $5;
            }
            else
            {
                if (g_Slots[kind] != nullptr)
                {
                    AddMessage(Format("Shader program of type '%s' already exists", $3).c_str(), false);
                    delete g_Slots[kind];
                }
                g_Slots[kind] = $5;
            }
            FreeTempString($3);
        }
  ;

material_list:
    %empty { PushStateCopy(); $$ = TopState(); }
  | material_list AMBIENT color_or_ref { $$ = $1; SetColor($$->ambient, $3); }
  | material_list DIFFUSE color_or_ref { $$ = $1; SetColor($$->diffuse, $3); }
  | material_list SPECULAR color_or_ref { $$ = $1; SetColor($$->specular, $3); }
  | material_list EMISSION color_or_ref { $$ = $1; SetColor($$->emission, $3); }
  | material_list SHININESS float_or_ref { $$ = $1; $$->shininess = Take($3); }
  ;

fog_list:
    %empty { PushStateCopy(); $$ = TopState(); }
  | fog_list COLOR color_or_ref { $$ = $1; SetColor($$->fogColor, $3); }
  | fog_list MODE FOGMODE { $$ = $1; $$->fogMode = $3; }
  | fog_list DENSITY float_or_ref { $$ = $1; $$->fogDensity = Take($3); }
  | fog_list RANGE float_or_ref ',' float_or_ref { $$ = $1; $$->fogStart = Take($3); $$->fogEnd = Take($5); }
  ;

stencil_list:
    %empty { PushStateCopy(); $$ = TopState(); }
  | stencil_list REF float_or_ref { $$ = $1; $$->stencilRef = Take($3); }
  | stencil_list READMASK float_or_ref { $$ = $1; $$->stencilReadMask = Take($3); }
  | stencil_list WRITEMASK float_or_ref { $$ = $1; $$->stencilWriteMask = Take($3); }
  | stencil_list COMP cmp_or_ref { $$ = $1; $$->stencilComp = Take($3); }
  | stencil_list SPASS stencil_op_or_ref { $$ = $1; $$->stencilPass = Take($3); }
  | stencil_list SFAIL stencil_op_or_ref { $$ = $1; $$->stencilFail = Take($3); }
  | stencil_list SZFAIL stencil_op_or_ref { $$ = $1; $$->stencilZFail = Take($3); }
  | stencil_list COMPFRONT cmp_or_ref { $$ = $1; $$->stencilCompFront = Take($3); }
  | stencil_list PASSFRONT stencil_op_or_ref { $$ = $1; $$->stencilPassFront = Take($3); }
  | stencil_list FAILFRONT stencil_op_or_ref { $$ = $1; $$->stencilFailFront = Take($3); }
  | stencil_list ZFAILFRONT stencil_op_or_ref { $$ = $1; $$->stencilZFailFront = Take($3); }
  | stencil_list COMPBACK cmp_or_ref { $$ = $1; $$->stencilCompBack = Take($3); }
  | stencil_list PASSBACK stencil_op_or_ref { $$ = $1; $$->stencilPassBack = Take($3); }
  | stencil_list FAILBACK stencil_op_or_ref { $$ = $1; $$->stencilFailBack = Take($3); }
  | stencil_list ZFAILBACK stencil_op_or_ref { $$ = $1; $$->stencilZFailBack = Take($3); }
  ;

texture_stage_list:
    %empty { $$ = new std::vector<ParserTextureStage>(); }
  | texture_stage_list texture_stage { $$ = $1; $$->push_back(*$2); delete $2; }
  ;

texture_stage:
    SETTEXTURE BRACKET { $$ = new ParserTextureStage(); $$->textureProperty = PropertyIndex($2); FreeTempString($2); }
  | SETTEXTURE BRACKET '{' texture_stage_items '}'
        {
            $$ = $4;
            $$->textureProperty = PropertyIndex($2);
            FreeTempString($2);
        }
  ;

texture_stage_items:
    %empty { $$ = new ParserTextureStage(); }
  | texture_stage_items CONSTANTCOLOR color_or_ref
        {
            $$ = $1;
            $$->constantColor[0] = $3->r;
            $$->constantColor[1] = $3->g;
            $$->constantColor[2] = $3->b;
            $$->constantColor[3] = $3->a;
            $$->constantColorProperty = $3->propertyIndex;
            $$->hasConstantColor = 1;
            delete $3;
        }
  | texture_stage_items COMBINE combine_expr { $$ = $1; $$->colorCombine = $$->alphaCombine = $3; }
  | texture_stage_items COMBINE combine_expr ',' combine_expr
        {
            $$ = $1;
            $$->colorCombine = $3;
            $$->alphaCombine = $5 | 0x40004u;
        }
  | texture_stage_items MATRIX BRACKET
        {
            $$ = $1;
            if (std::strcmp($3, "torvo_LightmapMatrix") == 0)
                $$->usesLightmapMatrix = 1;
            else
                AddMessage(Format("Fixed function texture matrix '%s' used; they don't do anything now", $3).c_str(),
                           true);
            FreeTempString($3);
        }
  ;

combine_expr:
    combine_src combine_op combine_src combine_scale { $$ = Combine($1, $2, $3, $4); }
  | combine_src combine_scale { $$ = Combine($1, 0, 0, $2); }
  | combine_src '*' combine_src combine_scale { $$ = Combine($1, 1, $3, $4); }
  | combine_src '*' combine_src '+' combine_src combine_scale { $$ = Combine($1, $3 | 0xA0, $5, $6); }
  | combine_src '*' combine_src '+' '-' combine_src combine_scale
        {
            $$ = Combine($1, $3 | 0xA0, $6, $7);
            AddMessage("Support for SetTexture combiner *+- has been removed", true);
        }
  | combine_src '*' combine_src '-' combine_src combine_scale
        {
            $$ = Combine($1, $3 | 0xA0, $5, $6);
            AddMessage("Support for SetTexture combiner *- has been removed", true);
        }
  ;

combine_src:
    ONE '-' COMBSRC { $$ = $3 + 8; }
  | COMBSRC { $$ = $1; }
  ;

combine_scale:
    %empty { $$ = 1; }
  | DOUBLE { $$ = 2; }
  | QUAD { $$ = 4; }
  ;

combine_op:
    '+' { $$ = 2; }
  | '+' '-' { $$ = 2; AddMessage("Support for SetTexture combiner +- has been removed", true); }
  | '-' { $$ = 4; }
  | DOT3 { $$ = 2; AddMessage("Support for SetTexture combiner dot3 has been removed", true); }
  | DOT3RGBA { $$ = 2; AddMessage("Support for SetTexture combiner dot3rgba has been removed", true); }
  | LERP '(' COMBSRC ')' { $$ = 0x80 + $3; }
  ;

subprogram_list:
    %empty { $$ = new ParserProgramList(); }
  | subprogram_list SUBPROGRAM STRING '{'
        {
            g_SkipSubProgram = SkipSubProgramForPlatform(g_RendererKind, $3);
        }
    subprogram_items '}'
        {
            $$ = $1;
            if ($6 != nullptr)
            {
                $6->platformRank = SubProgramPlatformRank(g_RendererKind, $3);
                $$->subPrograms.push_back($6);
            }
            g_SkipSubProgram = false;
            FreeTempString($3);
        }
  | subprogram_list SUBPROGRAM '{' subprogram_items '}'
        {
            $$ = $1;
            g_SkipSubProgram = false;
            if ($4 != nullptr)
                $$->subPrograms.push_back($4);
        }
  ;

keyword_list:
    %empty { $$ = new std::vector<std::string>(); }
  | keyword_list STRING { $$ = $1; $$->push_back($2); FreeTempString($2); }
  ;

scalar_kind:
    SCALARINT { $$ = 1; }
  | SCALARBOOL { $$ = 2; }
  | SCALARHALF { $$ = 3; }
  | SCALARSHORT { $$ = 4; }
  ;

vector_kind:
    VECTORINT { $$ = 1; }
  | VECTORBOOL { $$ = 2; }
  | VECTORHALF { $$ = 3; }
  | VECTORSHORT { $$ = 4; }
  ;

matrix_kind:
    MATRIX { $$ = 0; }
  | MATRIXHALF { $$ = 3; }
  ;

subprogram_items:
    %empty { $$ = g_SkipSubProgram ? nullptr : new ParserSubProgram(); }
  | subprogram_items STRING
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->text.assign($2, $2 + std::strlen($2));
            FreeTempString($2);
        }
  | subprogram_items GPUPROGRAMINDEX NUMBER
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->gpuProgramIndex = (int32_t)ToUnsigned($3);
        }
  | subprogram_items BIND STRING CHANNEL
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->bindings.Bind(GetShaderChannelFromName($3), $4, false, g_Errors);
            FreeTempString($3);
        }
  | subprogram_items KEYWORDS '{' keyword_list '}'
        {
            $$ = $1;
            if ($$ != nullptr)
            {
                $$->keywords = ShaderKeywordSet();
                for (const std::string& k : *$4)
                {
                    const int32_t bit = ShaderKeywords::GetKeywordIndex(k);
                    if (bit >= 0)
                        $$->keywords.Enable(bit);
                }
            }
            delete $4;
        }
  | subprogram_items CONSTBUFFER STRING NUMBER
        {
            $$ = $1;
            if ($$ != nullptr)
            {
                ParserConstantBuffer cb;
                cb.name = $3;
                cb.size = ToInt($4);
                $$->constantBuffers.push_back(cb);
            }
            FreeTempString($3);
        }
  | subprogram_items BINDCB STRING NUMBER
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->constantBufferBindings.push_back(ParserBindingParam{$3, ToInt($4)});
            FreeTempString($3);
        }
  | subprogram_items SETBUFFER NUMBER BRACKET
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->bufferParams.push_back(ParserBindingParam{$4, ToInt($3)});
            FreeTempString($4);
        }
  | subprogram_items FLOAT NUMBER BRACKET { $$ = $1; AddValue($$, $4, $3, 0, 0, 1); }
  | subprogram_items scalar_kind NUMBER BRACKET { $$ = $1; AddValue($$, $4, $3, 0, $2, 1); }
  | subprogram_items VECTOR NUMBER BRACKET { $$ = $1; AddValue($$, $4, $3, 0, 0, 4); }
  | subprogram_items VECTOR NUMBER BRACKET NUMBER { $$ = $1; AddValue($$, $4, $3, 0, 0, ToInt($5)); }
  | subprogram_items VECTOR NUMBER BRACKET NUMBER NUMBER { $$ = $1; AddValue($$, $4, $3, ToInt($6), 0, ToInt($5)); }
  | subprogram_items vector_kind NUMBER BRACKET NUMBER { $$ = $1; AddValue($$, $4, $3, 0, $2, ToInt($5)); }
  | subprogram_items vector_kind NUMBER BRACKET NUMBER NUMBER
        {
            $$ = $1;
            AddValue($$, $4, $3, ToInt($6), $2, ToInt($5));
        }
  | subprogram_items matrix_kind NUMBER BRACKET { $$ = $1; AddMatrix($$, $4, $3, 0, $2, 4); }
  | subprogram_items matrix_kind NUMBER BRACKET NUMBER { $$ = $1; AddMatrix($$, $4, $3, 0, $2, ToInt($5)); }
  | subprogram_items matrix_kind NUMBER BRACKET NUMBER NUMBER
        {
            $$ = $1;
            AddMatrix($$, $4, $3, ToInt($6), $2, ToInt($5));
        }
  | subprogram_items SETTEXTURE NUMBER BRACKET TEXDIM NUMBER
        {
            $$ = $1;
            AddTexture($$, $4, ToInt($3), ToInt($6), $5);
        }
  | subprogram_items SETTEXTURE NUMBER BRACKET TEXDIM { $$ = $1; AddTexture($$, $4, ToInt($3), ToInt($3), $5); }
  | subprogram_items SETTEXTURE BRACKET TEXDIM
        {
            $$ = $1;
            const int32_t n = $$ != nullptr ? (int32_t)$$->textureParams.size() : 0;
            AddTexture($$, $3, n, n, $4);
        }
  ;

float_or_ref:
    NUMBER { $$ = new StateValue($1, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

blend_factor_or_ref:
    BLENDFACTOR { $$ = new StateValue((float)$1, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

blend_op_or_ref:
    BLENDOPVAL { $$ = new StateValue((float)$1, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

color_mask_or_ref:
    COLORMASKVAL { $$ = new StateValue((float)$1, -1); }
  | FALSE { $$ = new StateValue(0, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

cmp_or_ref:
    CMPFUNC { $$ = new StateValue((float)$1, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

stencil_op_or_ref:
    STENCILOP { $$ = new StateValue((float)$1, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

cull_or_ref:
    CULLFACE { $$ = new StateValue((float)$1, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

bool_or_ref:
    TRUE { $$ = new StateValue(1, -1); }
  | FALSE { $$ = new StateValue(0, -1); }
  | BRACKET { $$ = new StateValue(0, PropertyIndex($1)); FreeTempString($1); }
  ;

bool:
    TRUE { $$ = 1; }
  | FALSE { $$ = 0; }
  ;

color_or_ref:
    '(' float_or_ref ',' float_or_ref ',' float_or_ref ',' float_or_ref ')'
        {
            $$ = new ColorOrProperty();
            $$->r = Take($2);
            $$->g = Take($4);
            $$->b = Take($6);
            $$->a = Take($8);
        }
  | '(' float_or_ref ',' float_or_ref ',' float_or_ref ')'
        {
            $$ = new ColorOrProperty();
            $$->r = Take($2);
            $$->g = Take($4);
            $$->b = Take($6);
            $$->a = StateValue(1, -1);
        }
  | BRACKET
        {
            $$ = new ColorOrProperty();
            $$->propertyName = $1;
            $$->propertyIndex = PropertyIndex($1);
            FreeTempString($1);
        }
  ;

%%

void tintwork_yyerror(const char* message)
{
    ReportParseError(message);
}

namespace Tintwork::parse
{
int RunParser()
{
    return tintwork_yyparse();
}

size_t CountTokens(const char* text, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(GetShaderParseMutex());
    ShaderErrors errors;
    ShaderErrors* outer = g_Errors;
    g_Errors = &errors;
    BeginTempStrings();
    BeginScan(text, length);
    size_t count = 0;
    for (int code = NextToken(); code > 0; code = NextToken())
    {
        if (code == TOK_ID || code == TOK_STRING || code == TOK_BRACKET)
            FreeTempString(tintwork_yylval.str);
        ++count;
    }
    EndScan();
    EndTempStrings();
    g_Errors = outer;
    return count;
}

std::vector<ScannedToken> ScanForTests(const char* text, size_t length, ShaderErrors& errors, int32_t& outLine)
{
    std::lock_guard<std::recursive_mutex> lock(GetShaderParseMutex());
    ShaderErrors* outer = g_Errors;
    g_Errors = &errors;
    BeginTempStrings();
    BeginScan(text, length);
    std::vector<ScannedToken> out;
    for (;;)
    {
        const int code = NextToken();
        if (code <= 0)
        {
            if (code < 0)
                out.push_back(ScannedToken{"<end>", "", 0.0f, code});
            break;
        }
        ScannedToken t;
        t.name = yytname[YYTRANSLATE(code)];
        switch (code)
        {
        case TOK_ID:
        case TOK_STRING:
        case TOK_BRACKET:
            t.text = tintwork_yylval.str;
            FreeTempString(tintwork_yylval.str);
            break;
        case TOK_NUMBER:
            t.number = tintwork_yylval.num;
            break;
        case TOK_CMPFUNC:
        case TOK_BLENDFACTOR:
        case TOK_BLENDOPVAL:
        case TOK_CULLFACE:
        case TOK_STENCILOP:
        case TOK_COLORMASKVAL:
        case TOK_FOGMODE:
        case TOK_COLORMATERIALMODE:
        case TOK_TEXDIM:
        case TOK_CHANNEL:
        case TOK_COMBSRC:
            t.value = tintwork_yylval.ival;
            break;
        default:
            break;
        }
        out.push_back(t);
    }
    outLine = g_Line;
    EndScan();
    EndTempStrings();
    g_Errors = outer;
    return out;
}

void ClearProgramSlots()
{
    for (ParserProgramList*& slot : g_Slots)
    {
        delete slot;
        slot = nullptr;
    }
}
} // namespace Tintwork::parse
