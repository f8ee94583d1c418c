/*
 * Describes InertServiceProvider to the runtime: its base data, its eleven event fields, its
 * constructor and the methods the runtime may look up. The fields of all eleven events are listed,
 * but add and remove methods for just three of them: ReadyChanged, CodeResult and RestoreFinished.
 * The other eight pairs exist for C++ callers.
 */
#include "game/services/InertServiceProvider.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void InertServiceProvider::RegisterClass(rt::Image* image)
{
    using I = InertServiceProvider;
    // The flag is what the runtime is told about the fields; C++ access stays public, as the
    // struct declares it.
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<I>(image, game::kGameNamespace, "InertServiceProvider", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(I, m_readyChanged, H)
        .TORVO_RT_FIELD(I, m_voucherProductGranted, H)
        .TORVO_RT_FIELD(I, m_walletFailed, H)
        .TORVO_RT_FIELD(I, m_textEventA, H)
        .TORVO_RT_FIELD(I, m_restoreFinished, H)
        .TORVO_RT_FIELD(I, m_errorReported, H)
        .TORVO_RT_FIELD(I, m_productsLoaded, H)
        .TORVO_RT_FIELD(I, m_textEventB, H)
        .TORVO_RT_FIELD(I, m_purchaseStateChanged, H)
        .TORVO_RT_FIELD(I, m_codeResult, H)
        .TORVO_RT_FIELD(I, m_voucherFilter, H)
        .constructor<&I::Ctor>()
        .TORVO_RT_METHOD(I, add_ReadyChanged)
        .TORVO_RT_METHOD(I, remove_ReadyChanged)
        .TORVO_RT_METHOD(I, add_CodeResult)
        .TORVO_RT_METHOD(I, remove_CodeResult)
        .TORVO_RT_METHOD(I, add_RestoreFinished)
        .TORVO_RT_METHOD(I, remove_RestoreFinished)
        .TORVO_RT_METHOD(I, StartService)
        .TORVO_RT_METHOD(I, InitializePayment)
        .TORVO_RT_METHOD(I, RefreshWallet)
        .TORVO_RT_METHOD(I, Buy)
        .TORVO_RT_METHOD(I, Restore)
        .TORVO_RT_METHOD(I, RedeemCode)
        .TORVO_RT_METHOD(I, VerifyCode)
        .TORVO_RT_METHOD(I, OnSessionChanged)
        .TORVO_RT_METHOD(I, get_IsReady)
        .TORVO_RT_METHOD(I, IsWalletFetching)
        .TORVO_RT_METHOD(I, CheckAvailability);
}
