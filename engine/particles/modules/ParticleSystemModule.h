#pragma once
// The base of every particle module: whether it is enabled. The component calls each module's operations
// directly in a fixed order; only the destructor is virtual.

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledByDefault) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() = default;

    // Every module's transfer begins with this: "enabled" and a 4-byte alignment; the reference
    // remapper visits nothing here.
    template <class TransferFunction> void TransferModuleBase(TransferFunction& transfer)
    {
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(enabled, "enabled");
            transfer.Align();
        }
    }

    bool enabled;
};
