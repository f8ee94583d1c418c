#pragma once
// UVModule: the texture-sheet animation settings (frames over the particle's age on a grid of tiles),
// their stored form and clamps, and the render-time pass that gives every particle its place on the sheet.
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/modules/ParticleSystemModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

class ParticleStore;

enum UVAnimationType : int32_t
{
    kUVWholeSheet = 0,
    kUVSingleRow = 1,
};

class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false)
    {
        frameOverTime.minMaxState = kMinMaxOneCurve;
        frameOverTime.scalar = 0.9999f;
        SetCurveToRamp(frameOverTime.maxCurve, frameOverTime.maxFast);
        SetCurveToRamp(frameOverTime.minCurve, frameOverTime.minFast);
        frameOverTime.Rebuild();
        startFrame.scalar = 0.0f;
        startFrame.Rebuild();
    }

    void CheckConsistency()
    {
        animationType = std::clamp(animationType, int32_t(kUVWholeSheet), int32_t(kUVSingleRow));
        tilesX = tilesX < 2 ? 1 : tilesX;
        tilesY = tilesY < 2 ? 1 : tilesY;
        // A whole number of runs, at least one (NaN and huge values count as one).
        const float whole = std::trunc(cycles);
        cycles = whole >= 2.0f && whole < 2147483648.0f ? whole : 1.0f;
        rowIndex = tilesY < 2 ? 0 : std::clamp(rowIndex, int32_t(0), tilesY - 1);
        for (MinMaxCurve* curve : {&frameOverTime, &startFrame})
        {
            curve->scalar = curve->scalar >= 0.0f ? std::min(curve->scalar, 0.9999f) : 0.0f;
            curve->Rebuild();
        }
    }

    // Every particle's sheet position in [0, 1) (negative for a negative whole-sheet start): the geometry
    // turns it into a tile and the blend towards the next one.
    void ComputeSheetFrames(const ParticleStore& store, float* out);

    static const char* GetTypeString() { return "UVModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(tilesX, "tilesX");
            transfer.Transfer(tilesY, "tilesY");
            transfer.Transfer(animationType, "animationType");
            transfer.Transfer(rowIndex, "rowIndex");
            transfer.Transfer(cycles, "cycles");
            transfer.Transfer(uvChannelMask, "uvChannelMask");
            transfer.Transfer(randomRow, "randomRow");
            transfer.Align();
        }
    }

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kUVWholeSheet;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
    int32_t uvChannelMask = -1;
};
