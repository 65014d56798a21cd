/*
 * Gives view-model tests a full set of stores plus one ordered record of what happened. An intent
 * is noted first and may then dispatch a command, which the interface store's reducer notes in
 * turn before it computes the next state. Usage events join the same record. The data store never
 * changes after construction, so tests choose their settings up front.
 */
#pragma once

#include "AppLogic/Data/SettingsData.h"
#include "AppLogic/Reducers/DataStore.h"
#include "AppLogic/Reducers/InterfaceReducer.h"
#include "shell/Stores.h"
#include "view/ViewContext.h"

#include <QStringList>

#include <memory>
#include <variant>

// Stores of their own for view-model and panel tests, and an intent entry that records every
// intent and acts on the scene intents as the program's does: a toolbar click becomes the
// command for the button and the active scene, finishing the settings returns to the flip photos.
// The interface store's reducer records its commands and changes only the window interface.
class TestViewContext {
public:
    // The interface reducer captures this and writes to steps_, which is declared after the
    // stores, so no command may be dispatched before construction has finished.
    explicit TestViewContext(std::shared_ptr<const SettingsData> settings = SettingsData::defaults())
        : dataStore_([](const DataAction&, const DataState& state) { return state; }, stateWith(std::move(settings)))
        , interfaceStore_(
              [this](const InterfaceAction& action, const InterfaceState& state) { return reduce(action, state); },
              initialInterfaceState())
        , statelessActions_(InterfaceStatelessAction::initial)
    {
    }
    // The callbacks hold the address of this object, and a copy's reducer would go on writing to
    // the original's record.
    TestViewContext(const TestViewContext&) = delete;
    TestViewContext& operator=(const TestViewContext&) = delete;

    // The callbacks in the returned context point back here, so this object has to outlive every
    // view-model made from it.
    ViewContext context()
    {
        return ViewContext { dataStore_, interfaceStore_, statelessActions_,
            [this](const UserAction& intent) { perform(intent); },
            [this](const QString& eventName) { steps_ << "event " + eventName; } };
    }

    DataStore& dataStore() { return dataStore_; }
    InterfaceStore& interfaceStore() { return interfaceStore_; }
    UIScene activeScene() const { return interfaceStore_.state().mainWindow->activeScene(); }

    // "intent ...", "event ..." and "interface ..." lines, in the order they happened.
    const QStringList& steps() const { return steps_; }
    // Call this after the setup, as showScene() leaves an "interface" line of its own.
    void clearSteps() { steps_.clear(); }

    // Dispatches straight to the store, so the record gets an "interface" line but no "intent"
    // line.
    void showScene(UIScene scene) { interfaceStore_.dispatch(InterfaceActions::UpdateScreen { scene }); }

private:
    // Everything but the settings starts out empty.
    static DataState stateWith(std::shared_ptr<const SettingsData> settings)
    {
        return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
            std::make_shared<const GalleryData>(GalleryItemSet {}),
            std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}), ActiveData::empty(),
            std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
            std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
            std::move(settings));
    }

    void perform(const UserAction& intent)
    {
        // Noted before any dispatch, so an intent stands ahead of the command it causes. A click
        // on the sidebar button, for example, gives the intent line and then "interface
        // toggleSidebar".
        steps_ << "intent " + printedForm(intent);
        if (const auto* toolbar = std::get_if<UserActions::Toolbar>(&intent)) {
            // std::get throws if the toolbar action is anything other than a click.
            const auto& clicked = std::get<ToolbarUserActions::Clicked>(toolbar->action);
            interfaceStore_.dispatch(sceneActionForToolbarButton(clicked.button, activeScene()));
        } else if (const auto* settings = std::get_if<UserActions::Settings>(&intent); settings != nullptr
                   && std::holds_alternative<SettingsUserActions::FinishEditing>(settings->action)) {
            interfaceStore_.dispatch(InterfaceActions::UpdateScreen { UIScene::flipImage });
        }
    }

    // A scene or sidebar command makes a new window interface object even when the scene stays the
    // same, and carries the other value over. Any other command copies the state and so keeps the
    // same pointer, which observers comparing identity see as no change.
    InterfaceState reduce(const InterfaceAction& action, const InterfaceState& state)
    {
        steps_ << "interface " + printedForm(action);
        InterfaceState next = state;
        if (const auto* update = std::get_if<InterfaceActions::UpdateScreen>(&action)) {
            next.mainWindow
                = std::make_shared<const WindowInterface>(update->forScene, state.mainWindow->sidebarHidden());
        } else if (std::holds_alternative<InterfaceActions::ToggleSidebar>(action)) {
            next.mainWindow = std::make_shared<const WindowInterface>(
                state.mainWindow->activeScene(), !state.mainWindow->sidebarHidden());
        }
        return next;
    }

    DataStore dataStore_;
    InterfaceStore interfaceStore_;
    ObservableVariable<InterfaceStatelessAction> statelessActions_;
    QStringList steps_;
};
