// The cross-promotion drawer's host: the drawer made once on the holder's object, one holder per run
// (a later one destroys itself), every scene load hiding the drawer, the drawer's wanted value apart
// from the level controller's state, and the one input lock it holds from the drawer's Open to its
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

// The delegate is bound to a free function at compile time, so what the listener hears is kept in
// globals. A test resets the counter before it subscribes.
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
    // The argument says whether the drawer is wanted. The first call makes the component and tells
    // the listeners; a repeated call keeps the drawer and only updates the wanted value, without
    // telling them again.
    holder->CreateDrawer(1);
    ASSERT_TRUE(holder->HasDrawer());
    EXPECT_EQ(s_told, 1);
    EXPECT_TRUE(s_exists) << "the listeners hear that a drawer exists";
    CrossPromoDrawer* drawer = holder->m_drawer;
    // The drawer is a component of the holder's own object, so the two share that object's
    // lifetime.
    EXPECT_EQ(holderObject->GetComponent<CrossPromoDrawer>(), drawer);
    EXPECT_TRUE(holder->IsDrawerWanted());
    EXPECT_FALSE(holder->IsDrawerPending());
    holder->CreateDrawer(0);
    EXPECT_EQ(holder->m_drawer, drawer) << "one drawer";
    EXPECT_EQ(s_told, 1) << "told once";
    GameStateAccess::RemoveDrawerReady(listener);
    EXPECT_FALSE(holder->IsDrawerWanted()) << "a later call only sets whether it is wanted";
    holder->SetDrawerState(1);
    EXPECT_TRUE(holder->IsDrawerWanted());
    EXPECT_EQ(holder->m_drawerShow, 1);
    // The level controller's state is the holder's own: a menu giving the game back does not bring the
    // drawer out, nor does hiding the drawer hold the game.
    holder->SetDrawerState(0);
    // Holder state and wanted value are driven in opposite directions here, so a shared field
    // behind both would fail one of the checks that follow.
    holder->SetState(1);
    EXPECT_FALSE(holder->IsDrawerWanted());
    holder->SetState(0);
    holder->SetDrawerState(1);
    EXPECT_EQ(holder->m_state, 0);
    EXPECT_TRUE(holder->IsDrawerWanted());

    // The lock count is static and may already be above zero, so the checks compare against this
    // starting value.
    const int32_t locksBefore = InputLockRegistry::s_lockCount;
    // The state is set on the drawer, but the lock belongs to the holder, which follows the
    // drawer's changes. Being told of Closed without holding a lock must not lower the count, or
    // it would release a lock held by someone else.
    drawer->SetState(3); // closed without a lock: nothing
    EXPECT_EQ(InputLockRegistry::s_lockCount, locksBefore);
    EXPECT_FALSE(holder->m_inputLocked);
    drawer->SetState(5);
    drawer->SetState(5);
    EXPECT_EQ(InputLockRegistry::s_lockCount, locksBefore + 1) << "open twice locks once";
    EXPECT_EQ(registry->get_InputEnabled(), 0);
    EXPECT_TRUE(holder->m_inputLocked);
    // The lock is released only at state 3, so input stays disabled while the panel is still
    // sliding in.
    drawer->SetState(2); // closing keeps the lock
    EXPECT_TRUE(holder->m_inputLocked);
    drawer->SetState(3);
    EXPECT_EQ(InputLockRegistry::s_lockCount, locksBefore);
    EXPECT_EQ(registry->get_InputEnabled(), 1);
    EXPECT_FALSE(holder->m_inputLocked);

    holder->DestroyDrawer();
    EXPECT_EQ(holder->m_drawer, nullptr);
    // DestroyDrawer clears the holder's pointer at once, but the component itself is removed by
    // the delayed calls, which this update runs. Without it GetComponent would be asked too early.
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
    // The flag is static, so its value is saved above and put back after the test has tried both
    // settings.
    OnlineServicesManager::s_isStarted = false;
    holder->RequestDrawer();
    EXPECT_FALSE(holder->HasDrawer());
    ASSERT_NE(OnlineServicesManager::s_servicesReady, nullptr);
    // RequestDrawer left a handler in this delegate; invoking it plays the moment at which the
    // services become ready.
    OnlineServicesManager::s_servicesReady->Invoke();
    ASSERT_TRUE(holder->HasDrawer());
    EXPECT_FALSE(holder->IsDrawerWanted()) << "made hidden";
    // The first holder has to go before the next is created, since a second living holder would
    // mark itself as a duplicate and destroy itself.
    TE::Object::DestroyImmediate(holderObject);
    // Ready already: at once.
    auto* otherObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess2"));
    auto* other = otherObject->AddComponent<GameStateAccess>();
    OnlineServicesManager::s_isStarted = true;
    other->RequestDrawer();
    EXPECT_TRUE(other->HasDrawer());
    OnlineServicesManager::s_isStarted = started;
    TE::Object::DestroyImmediate(otherObject);
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
}

TEST(CrossPromoHost, ASecondHolderDestroysItselfAndLeavesTheFirstHoldersDrawer)
{
    auto* firstObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess"));
    auto* first = firstObject->AddComponent<GameStateAccess>();
    // Adding the component already runs its wake-up, so the instance is set without an explicit
    // Awake.
    ASSERT_EQ(GameStateAccess::get_Instance(), first);
    EXPECT_TRUE(first->IsDrawerPending()) << "pending from the wake-up";
    first->CreateDrawer(1);
    ASSERT_TRUE(first->HasDrawer());
    CrossPromoDrawer* drawer = first->m_drawer;

    auto* secondObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess (later scene)"));
    auto* second = secondObject->AddComponent<GameStateAccess>();
    // The duplicate is recognised during its own wake-up, while its object survives until the
    // delayed calls run. In between, the instance must still be the first holder.
    EXPECT_TRUE(second->m_isDuplicate);
    EXPECT_EQ(GameStateAccess::get_Instance(), first);
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate); // the frame's end: the second object goes
    // The pointer itself is not null after the destruction; the engine's conversion is what tells
    // that the object behind it is gone.
    EXPECT_FALSE(TE::Object::op_Implicit(secondObject));
    EXPECT_EQ(GameStateAccess::get_Instance(), first);
    ASSERT_TRUE(first->HasDrawer());
    EXPECT_EQ(first->m_drawer, drawer);
    EXPECT_TRUE(first->IsDrawerWanted());

    // Every scene load hides the drawer first; a scene other than the drawer scene does nothing more.
    TE::SceneManagement::SceneManager::Internal_SceneLoaded(TE::SceneManagement::SceneManager::GetActiveScene(),
                                                            TE::SceneManagement::LoadSceneMode::Single);
    EXPECT_FALSE(first->IsDrawerWanted());
    EXPECT_EQ(first->m_drawerShow, 0);
    EXPECT_EQ(first->m_drawer, drawer);
    TE::Object::DestroyImmediate(firstObject);
    EXPECT_EQ(GameStateAccess::get_Instance(), nullptr);
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
}

// The match is exact: a different case, a trailing space, an empty name and null all give -1, so
// such scenes are treated as neither of the two known ones.
TEST(CrossPromoHost, TheSceneMapHasTheDrawerSceneAndASecondScene)
{
    const struct
    {
        const char* name;
        int32_t scene;
    } cases[] = {{"Home", 0}, {"Level", 1}, {"home", -1}, {"", -1}, {"Pack", -1}, {"Home ", -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GameStateAccess::SceneCase(rt::StringNew(c.name)), c.scene) << c.name;
    }
    EXPECT_EQ(GameStateAccess::SceneCase(nullptr), -1);
}

TEST(CrossPromoHost, AnotherScenesLoadMakesNoDrawerAndTheReadyCallFindsTheOneMadeSince)
{
    auto* holderObject = rt::NewObject<TE::GameObject>(rt::StringNew("GameStateAccess"));
    auto* holder = holderObject->AddComponent<GameStateAccess>();
    const bool started = OnlineServicesManager::s_isStarted;
    OnlineServicesManager::s_isStarted = false;
    holder->RequestDrawer(); // the services are not ready: no drawer yet
    EXPECT_FALSE(holder->HasDrawer());
    // Setting the value to 1 first makes the hiding visible, since the scene load has to bring it
    // back to 0.
    holder->SetDrawerState(1);
    // The test needs an active scene that is not the drawer scene; otherwise the load below could
    // rightly make a drawer.
    ASSERT_NE(GameStateAccess::SceneCase(TE::SceneManagement::SceneManager::GetActiveScene().get_name()), 0);
    holder->OnSceneLoaded(TE::SceneManagement::SceneManager::GetActiveScene(),
                          TE::SceneManagement::LoadSceneMode::Single);
    EXPECT_FALSE(holder->HasDrawer()) << "another scene makes no drawer";
    EXPECT_EQ(holder->m_drawerShow, 0);
    holder->CreateDrawer(0); // as the drawer scene's load does
    ASSERT_TRUE(holder->HasDrawer());
    EXPECT_FALSE(holder->IsDrawerWanted());
    EXPECT_FALSE(holder->IsDrawerPending());
    // The services' ready call later finds the drawer made: one drawer.
    CrossPromoDrawer* drawer = holder->m_drawer;
    // The handler from the earlier request may still run after the drawer was made another way,
    // and it has to leave that drawer in place.
    OnlineServicesManager::s_servicesReady->Invoke();
    EXPECT_EQ(holder->m_drawer, drawer);
    OnlineServicesManager::s_isStarted = started;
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
    // The object is inactive while its components are added, so m_show can be set before enabling
    // hooks the promo component up to the button beside it.
    buttonObject->SetActive(false);
    auto* button = buttonObject->AddComponent<PressButton>();
    auto* promo = buttonObject->AddComponent<CrossPromoButton>();
    promo->m_show = 1;
    buttonObject->SetActive(true); // enabled: it listens to the button
    ASSERT_EQ(promo->m_button, button);
    ASSERT_NE(button->m_pressed, nullptr);
    // The first argument tells the kinds of event apart: 1 must be ignored, and 0 is the press
    // that applies m_show to the holder.
    button->m_pressed->Invoke(1, nullptr); // not a press
    EXPECT_FALSE(holder->IsDrawerWanted());
    button->m_pressed->Invoke(0, nullptr);
    EXPECT_TRUE(holder->IsDrawerWanted());
    buttonObject->SetActive(false);
    // Removing the only listener leaves the delegate null, which shows that the component
    // unsubscribed and cannot be called while disabled.
    EXPECT_EQ(button->m_pressed, nullptr) << "disabled: it listens no more";
    holder->DestroyDrawer();
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    TE::Object::DestroyImmediate(buttonObject);
    TE::Object::DestroyImmediate(holderObject);
}
} // namespace
