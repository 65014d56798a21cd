/*
 * Checks the stores that hold the interface state, and the observable values they resemble. A
 * dispatched command goes to the watchers, then through the reducer, and the resulting state goes
 * to the subscribers in the order they subscribed. A command dispatched while another is being
 * handled waits until that one has reached its subscribers. Panels compare the parts of each
 * published state by identity to decide what to redraw, so a reducer must keep the parts it does
 * not change.
 */
#include "AppLogic/Data/ChangeByIdentity.h"
#include "shell/Stores.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Changes the scene on updateScreen and leaves the state alone otherwise.
InterfaceState sceneReducer(const InterfaceAction& action, const InterfaceState& state)
{
    if (const auto* update = std::get_if<InterfaceActions::UpdateScreen>(&action)) {
        // The copy shares all its parts with the old state. Replacing just mainWindow lets
        // ChangeByIdentity see a new window and an unchanged gallery.
        InterfaceState next = state;
        next.mainWindow = std::make_shared<const WindowInterface>(update->forScene, state.mainWindow->sidebarHidden());
        return next;
    }
    return state;
}

class InterfaceStoreTest : public testing::Test {
protected:
    InterfaceStore store { sceneReducer, initialInterfaceState() };

    // Subscribes a recorder of the scenes it is given.
    Disposable recordScenes(std::vector<UIScene>& scenes)
    {
        // The lambda holds the vector by reference, so the vector has to outlive any dispatch made
        // while the subscription is active.
        return store.subscribe(
            [&scenes](const InterfaceState& state) { scenes.push_back(state.mainWindow->activeScene()); });
    }

    void showScene(UIScene scene) { store.dispatch(InterfaceActions::UpdateScreen { scene }); }
};

}

TEST_F(InterfaceStoreTest, NewSubscriberGetsTheCurrentStateAtOnce)
{
    std::vector<InterfaceState> received;
    const Disposable subscription = store.subscribe([&](const InterfaceState& state) { received.push_back(state); });
    // The state arrives during subscribe() itself, without any dispatch.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].mainWindow, store.state().mainWindow);
    EXPECT_EQ(received[0].mainWindow->activeScene(), UIScene::flipImage);
    EXPECT_EQ(received[0].gallery->gridItemSize(), 150);

    showScene(UIScene::people);
    std::vector<UIScene> late;
    const Disposable lateSubscription = recordScenes(late);
    // A late subscriber receives the current state alone. The flipImage state that came before it
    // is not replayed.
    EXPECT_EQ(late, std::vector { UIScene::people });
}

TEST_F(InterfaceStoreTest, EveryDispatchPublishesAlsoAnUnchangedState)
{
    std::vector<InterfaceState> received;
    const Disposable subscription = store.subscribe([&](const InterfaceState& state) { received.push_back(state); });
    // sceneReducer handles neither of these two commands and returns the state as it was.
    store.dispatch(InterfaceActions::ToggleSidebar {});
    store.dispatch(InterfaceActions::DisplayMainScreen {});
    // One state on subscribing and one for each of the two dispatches. A store that skipped equal
    // states would stop at one.
    ASSERT_EQ(received.size(), 3u);
    for (const InterfaceState& state : received) {
        EXPECT_EQ(state.mainWindow, received[0].mainWindow);
        EXPECT_EQ(state.gallery, received[0].gallery);
        EXPECT_EQ(state.currentController, received[0].currentController);
    }
}

TEST_F(InterfaceStoreTest, StatesArriveInDispatchOrderAtEverySubscriber)
{
    std::vector<UIScene> first;
    std::vector<UIScene> second;
    const Disposable firstSubscription = recordScenes(first);
    const Disposable secondSubscription = recordScenes(second);
    showScene(UIScene::people);
    showScene(UIScene::places);
    const std::vector expected { UIScene::flipImage, UIScene::people, UIScene::places };
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

// A subscriber that dispatches must not let a later subscriber see the newer state before the
// one being published.
TEST_F(InterfaceStoreTest, DispatchFromASubscriberWaitsForTheRunningOne)
{
    // This subscriber comes first, so it is called before the recorder below. Were its nested
    // dispatch run at once, the recorder would get places first and people afterwards. The test
    // for the people scene also ends the chain, since the places state triggers no further
    // command.
    const Disposable dispatcher = store.subscribe([this](const InterfaceState& state) {
        if (state.mainWindow->activeScene() == UIScene::people) {
            showScene(UIScene::places);
        }
    });
    std::vector<UIScene> seen;
    std::vector<UIScene> storeStateWhileCalled;
    const Disposable recorder = store.subscribe([&](const InterfaceState& state) {
        seen.push_back(state.mainWindow->activeScene());
        // The state read from the store during a call must be the one being published, not one
        // that is already ahead of it.
        storeStateWhileCalled.push_back(store.state().mainWindow->activeScene());
    });

    showScene(UIScene::people);

    const std::vector expected { UIScene::flipImage, UIScene::people, UIScene::places };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(storeStateWhileCalled, expected);
    EXPECT_EQ(store.state().mainWindow->activeScene(), UIScene::places);
}

TEST_F(InterfaceStoreTest, ReducerDispatchWaitsForTheRunningOne)
{
    // The reducer needs the store it belongs to, which does not exist while the lambda is being
    // written. The pointer is filled in after construction and before the first dispatch, which is
    // when the reducer first runs.
    InterfaceStore* self = nullptr;
    int reductions = 0;
    InterfaceStore chained(
        [&](const InterfaceAction& action, const InterfaceState& state) {
            // Without this condition every reduction would dispatch another command and the chain
            // would never end. Here the people command is reduction 1 and queues gedcom, people is
            // published, and gedcom then runs as reduction 2.
            if (++reductions == 1) {
                self->dispatch(InterfaceActions::UpdateScreen { UIScene::gedcom });
            }
            return sceneReducer(action, state);
        },
        initialInterfaceState());
    self = &chained;
    std::vector<UIScene> seen;
    const Disposable recorder
        = chained.subscribe([&](const InterfaceState& state) { seen.push_back(state.mainWindow->activeScene()); });

    chained.dispatch(InterfaceActions::UpdateScreen { UIScene::people });

    EXPECT_EQ(seen, (std::vector { UIScene::flipImage, UIScene::people, UIScene::gedcom }));
    EXPECT_EQ(reductions, 2);
}

TEST_F(InterfaceStoreTest, DisposedSubscriptionsGetNothingMore)
{
    std::vector<UIScene> disposed;
    std::vector<UIScene> bagged;
    std::vector<UIScene> kept;
    Disposable subscription = recordScenes(disposed);
    // Held by pointer so that the bag can be destroyed in the middle of the test, which has to end
    // its subscriptions just as dispose() does.
    auto bag = std::make_unique<DisposeBag>();
    bag->insert(recordScenes(bagged));
    const Disposable keptSubscription = recordScenes(kept);

    showScene(UIScene::people);
    subscription.dispose();
    bag.reset();
    showScene(UIScene::places);

    EXPECT_EQ(disposed, (std::vector { UIScene::flipImage, UIScene::people }));
    EXPECT_EQ(bagged, (std::vector { UIScene::flipImage, UIScene::people }));
    EXPECT_EQ(kept, (std::vector { UIScene::flipImage, UIScene::people, UIScene::places }));
}

TEST_F(InterfaceStoreTest, WatchersSeeEachCommandBeforeItsReductionUntilDisposed)
{
    std::vector<QString> seen;
    Disposable watcher = store.watchActions([&](const InterfaceAction& action) {
        // The scene is read from the store while the watcher runs, so it shows the state before
        // the reduction: people is recorded over flipImage, and the chained places over people.
        seen.push_back(printedForm(action) + " over " + QString::number(int(store.state().mainWindow->activeScene())));
    });
    const Disposable chaining = store.subscribe([this](const InterfaceState& state) {
        if (state.mainWindow->activeScene() == UIScene::people) {
            showScene(UIScene::places);
        }
    });

    showScene(UIScene::people);
    watcher.dispose();
    showScene(UIScene::gedcom);

    EXPECT_EQ(seen,
        (std::vector<QString> {
            "updateScreen(forScene: Pelmora.UIScene.people) over " + QString::number(int(UIScene::flipImage)),
            "updateScreen(forScene: Pelmora.UIScene.places) over " + QString::number(int(UIScene::people)),
        }));

    auto shortLived = std::make_unique<InterfaceStore>(sceneReducer, initialInterfaceState());
    // The watcher's handle is used after its store is gone, so disposing must not reach into the
    // destroyed store.
    Disposable outliving = shortLived->watchActions([](const InterfaceAction&) {});
    shortLived.reset();
    outliving.dispose();
}

TEST_F(InterfaceStoreTest, SubscribersChangedDuringPublishing)
{
    std::vector<UIScene> victim;
    std::vector<UIScene> newcomer;
    Disposable victimSubscription;
    Disposable newcomerSubscription;
    // Subscribed before the victim, so it runs first in each round. Its first call comes during
    // subscribe() with the flipImage state, when both handles are still empty, and the condition
    // keeps it from touching them.
    const Disposable changer = store.subscribe([&](const InterfaceState& state) {
        if (state.mainWindow->activeScene() == UIScene::people) {
            victimSubscription.dispose();
            newcomerSubscription = recordScenes(newcomer);
        }
    });
    victimSubscription = recordScenes(victim);

    showScene(UIScene::people);
    showScene(UIScene::places);

    // Disposed in the people round before its turn came, the victim must not get that state any
    // more.
    EXPECT_EQ(victim, std::vector { UIScene::flipImage });
    // The newcomer gets people on subscribing, and the round still running must not hand it over a
    // second time.
    EXPECT_EQ(newcomer, (std::vector { UIScene::people, UIScene::places }));
}

// What a panel redraws on: only a part that is another object, and always the first one.
TEST_F(InterfaceStoreTest, ChangedPartsAreTheOnesReplaced)
{
    ChangeByIdentity<const WindowInterface> mainWindow;
    ChangeByIdentity<const GalleryInterface> gallery;
    std::vector<std::pair<bool, bool>> changes;
    const Disposable subscription = store.subscribe([&](const InterfaceState& state) {
        // Both watches are asked for every state, because each compares with the part it was given
        // last.
        changes.emplace_back(mainWindow.changed(state.mainWindow), gallery.changed(state.gallery));
    });
    showScene(UIScene::people);
    store.dispatch(InterfaceActions::DisplayMainScreen {});
    showScene(UIScene::people);
    const std::vector<std::pair<bool, bool>> expected {
        { true, true },   // the first state
        { true, false },  // a new scene
        { false, false }, // nothing changed, still published
        { true, false },  // the same scene again, as a new object
    };
    EXPECT_EQ(changes, expected);
}

TEST(ChangeByIdentity, ANewPartNeverPassesForTheOldOne)
{
    ChangeByIdentity<const GalleryInterface> watch;
    EXPECT_TRUE(watch.changed(nullptr));
    EXPECT_FALSE(watch.changed(nullptr));
    for (int round = 0; round < 100; ++round) {
        // Each part is a temporary, so its memory could be given to the next one if nothing kept
        // it alive. A watch that remembered a bare address could then report no change. The equal
        // size of 150 also shows that contents play no part.
        EXPECT_TRUE(watch.changed(std::make_shared<const GalleryInterface>(150)));
    }
}

TEST(ObservableVariable, ValueSetFromASubscriberWaitsForTheRunningOne)
{
    ObservableVariable<int> variable(0);
    // The setter is called before the recorder, so a nested set() that ran at once would give the
    // recorder 2 before 1.
    const Disposable setter = variable.subscribe([&](int value) {
        if (value == 1) {
            variable.set(2);
        }
    });
    std::vector<int> seen;
    const Disposable recorder = variable.subscribe([&](int value) { seen.push_back(value); });
    variable.set(1);
    EXPECT_EQ(seen, (std::vector { 0, 1, 2 }));
    EXPECT_EQ(variable.value(), 2);
}

TEST(ObservableVariable, DisposingAfterTheVariableIsGoneIsHarmless)
{
    auto variable = std::make_unique<ObservableVariable<int>>(1);
    int calls = 0;
    Disposable subscription = variable->subscribe([&](int) { ++calls; });
    variable.reset();
    subscription.dispose();
    // The single call is the one made on subscribing. Neither the variable's end nor the late
    // dispose adds another.
    EXPECT_EQ(calls, 1);
}

TEST(StatelessActions, StartsInitialAndPublishesEveryValueSet)
{
    // The channel is one object for the whole process and keeps its last value. Expecting initial
    // first therefore holds as long as nothing in the same program has set it earlier.
    EXPECT_EQ(&statelessActions(), &statelessActions());
    std::vector<InterfaceStatelessAction> received;
    const Disposable subscription
        = statelessActions().subscribe([&](InterfaceStatelessAction action) { received.push_back(action); });
    statelessActions().set(InterfaceStatelessAction::clearLoacationsSearchField);
    // Setting the same value again must publish again: it is a request to clear the field, and a
    // second request counts as much as the first.
    statelessActions().set(InterfaceStatelessAction::clearLoacationsSearchField);
    EXPECT_EQ(received,
        (std::vector { InterfaceStatelessAction::initial, InterfaceStatelessAction::clearLoacationsSearchField,
            InterfaceStatelessAction::clearLoacationsSearchField }));

    std::vector<InterfaceStatelessAction> late;
    const Disposable lateSubscription
        = statelessActions().subscribe([&](InterfaceStatelessAction action) { late.push_back(action); });
    EXPECT_EQ(late, std::vector { InterfaceStatelessAction::clearLoacationsSearchField });
}
