#include "game/services/InertServiceProvider.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void InertServiceProvider::RegisterClass(rt::Image* image)
{
    using I = InertServiceProvider;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<I>(image, game::kGameNamespace, "InertServiceProvider", rt::TypeAttr::Public)
        .field("m_readyChanged", &I::m_readyChanged, H)
        .field("m_voucherProductGranted", &I::m_voucherProductGranted, H)
        .field("m_walletFailed", &I::m_walletFailed, H)
        .field("m_textEventA", &I::m_textEventA, H)
        .field("m_restoreFinished", &I::m_restoreFinished, H)
        .field("m_errorReported", &I::m_errorReported, H)
        .field("m_productsLoaded", &I::m_productsLoaded, H)
        .field("m_textEventB", &I::m_textEventB, H)
        .field("m_purchaseStateChanged", &I::m_purchaseStateChanged, H)
        .field("m_codeResult", &I::m_codeResult, H)
        .field("m_voucherFilter", &I::m_voucherFilter, H)
        .constructor<&I::Ctor>()
        .method<&I::add_ReadyChanged>("add_ReadyChanged")
        .method<&I::remove_ReadyChanged>("remove_ReadyChanged")
        .method<&I::add_CodeResult>("add_CodeResult")
        .method<&I::remove_CodeResult>("remove_CodeResult")
        .method<&I::add_RestoreFinished>("add_RestoreFinished")
        .method<&I::remove_RestoreFinished>("remove_RestoreFinished")
        .method<&I::StartService>("StartService")
        .method<&I::InitializePayment>("InitializePayment")
        .method<&I::RefreshWallet>("RefreshWallet")
        .method<&I::Buy>("Buy")
        .method<&I::Restore>("Restore")
        .method<&I::RedeemCode>("RedeemCode")
        .method<&I::VerifyCode>("VerifyCode")
        .method<&I::OnSessionChanged>("OnSessionChanged")
        .method<&I::get_IsReady>("get_IsReady")
        .method<&I::IsWalletFetching>("IsWalletFetching")
        .method<&I::CheckAvailability>("CheckAvailability");
}
