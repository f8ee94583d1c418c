// The cross-promotion drawer's host: the drawer made once on the holder's object, the holder's state
// as whether the drawer is wanted, and the one input lock it holds from the drawer's Open to its
// Closed (Open twice locks once; Closed without a lock changes nothing).
#include <gtest/gtest.h>

#include "engine/objects/DelayedCallManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/flow/PressButton.h"
#include "game/services/CrossPromoButton.h"
#include "game/services/CrossPromoDrawer.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/ScreenServices.h"

namespace
{
namespace TE = TorvoEngine;

int32_t s_told = 0;
bool s_exists = false;
void OnDrawerReady(bool exists)
{
    ++s_told;
    s_exists = exists;
}

TEST(CrossPromoHost, TheHolderMakesOneDrawerAndHoldsOneInputLockWhileItIsOpen)
{
    auto* registryObject = rt::NewObject<TE::GameObject>(rt::StringNew("InputLockRegistry"));
    auto* registry = registryObject->AddComponent<InputLockRegistry>();
    registry->Awake();
    ASSERT_TRUE(InputLockRegistry::IsInstantiated());
    auto* holderObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess"));
    auto* holder = holderObject->AddComponent<GameStateAccess>();
    EXPECT_FALSE(holder->HasDrawer());
    EXPECT_FALSE(holder->IsDrawerWanted());

    s_told = 0;
    DrawerReadyHandler* listener = rt::NewDelegate<DrawerReadyHandler, &OnDrawerReady>();
    GameStateAccess::AddDrawerReady(listener);
    holder->CreateDrawer(1);
    ASSERT_TRUE(holder->HasDrawer());
    EXPECT_EQ(s_told, 1);
    EXPECT_TRUE(s_exists) << "the listeners hear that a drawer exists";
    CrossPromoDrawer* drawer = holder->m_drawer;
    EXPECT_EQ(holderObject->GetComponent<CrossPromoDrawer>(), drawer);
    EXPECT_TRUE(holder->IsDrawerWanted());
    EXPECT_FALSE(holder->IsDrawerPending());
    holder->CreateDrawer(0);
    EXPECT_EQ(holder->m_drawer, drawer) << "one drawer";
    EXPECT_EQ(s_told, 1) << "told once";
    GameStateAccess::RemoveDrawerReady(listener);
    EXPECT_FALSE(holder->IsDrawerWanted()) << "a later call only sets whether it is wanted";
    holder->SetState(1);
    EXPECT_TRUE(holder->IsDrawerWanted());

    const int32_t locksBefore = InputLockRegistry::s_lockCount;
    drawer->SetState(3); // closed without a lock: nothing
    EXPECT_EQ(InputLockRegistry::s_lockCount, locksBefore);
    EXPECT_FALSE(holder->m_inputLocked);
    drawer->SetState(5);
    drawer->SetState(5);
    EXPECT_EQ(InputLockRegistry::s_lockCount, locksBefore + 1) << "open twice locks once";
    EXPECT_EQ(registry->get_InputEnabled(), 0);
    EXPECT_TRUE(holder->m_inputLocked);
    drawer->SetState(2); // closing keeps the lock
    EXPECT_TRUE(holder->m_inputLocked);
    drawer->SetState(3);
    EXPECT_EQ(InputLockRegistry::s_lockCount, locksBefore);
    EXPECT_EQ(registry->get_InputEnabled(), 1);
    EXPECT_FALSE(holder->m_inputLocked);

    holder->DestroyDrawer();
    EXPECT_EQ(holder->m_drawer, nullptr);
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate); // the frame's end: the drawer goes
    EXPECT_EQ(holderObject->GetComponent<CrossPromoDrawer>(), nullptr);
    TE::Object::DestroyImmediate(holderObject);
    TE::Object::DestroyImmediate(registryObject);
}

TEST(CrossPromoHost, ARequestBeforeTheServicesAreReadyMakesTheDrawerHiddenOnTheirReadyCall)
{
    auto* holderObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess"));
    auto* holder = holderObject->AddComponent<GameStateAccess>();
    const bool started = OnlineServicesManager::s_isStarted;
    OnlineServicesManager::s_isStarted = false;
    holder->RequestDrawer();
    EXPECT_FALSE(holder->HasDrawer());
    ASSERT_NE(OnlineServicesManager::s_servicesReady, nullptr);
    OnlineServicesManager::s_servicesReady->Invoke();
    ASSERT_TRUE(holder->HasDrawer());
    EXPECT_FALSE(holder->IsDrawerWanted()) << "made hidden";
    // Ready already: at once.
    auto* otherObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess2"));
    auto* other = otherObject->AddComponent<GameStateAccess>();
    OnlineServicesManager::s_isStarted = true;
    other->RequestDrawer();
    EXPECT_TRUE(other->HasDrawer());
    OnlineServicesManager::s_isStarted = started;
    TE::Object::DestroyImmediate(otherObject);
    TE::Object::DestroyImmediate(holderObject);
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
}

TEST(CrossPromoHost, TheButtonsPressShowsOrHidesTheDrawerThroughTheHolder)
{
    auto* holderObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess"));
    auto* holder = holderObject->AddComponent<GameStateAccess>();
    holder->Awake();
    holder->CreateDrawer(0);
    auto* buttonObject = rt::NewObject<TE::GameObject>(rt::StringNew("PromoButton"));
    buttonObject->SetActive(false);
    auto* button = buttonObject->AddComponent<PressButton>();
    auto* promo = buttonObject->AddComponent<CrossPromoButton>();
    promo->m_show = 1;
    buttonObject->SetActive(true); // enabled: it listens to the button
    ASSERT_EQ(promo->m_button, button);
    ASSERT_NE(button->m_pressed, nullptr);
    button->m_pressed->Invoke(1, nullptr); // not a press
    EXPECT_FALSE(holder->IsDrawerWanted());
    button->m_pressed->Invoke(0, nullptr);
    EXPECT_TRUE(holder->IsDrawerWanted());
    buttonObject->SetActive(false);
    EXPECT_EQ(button->m_pressed, nullptr) << "disabled: it listens no more";
    holder->DestroyDrawer();
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    TE::Object::DestroyImmediate(buttonObject);
    TE::Object::DestroyImmediate(holderObject);
}
} // namespace
