#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/InterfaceState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "AppLogic/Data/SettingsData.h"
#include "AppLogic/Services/ListFiles.h"
#include "view/MainWindowViewModel.h"
#include "view/ViewContext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// No folders, gallery items, places or people, nothing active, and the default settings.
inline DataState emptyDataState(SettingsDataRef settings = SettingsData::defaults())
{
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}), ActiveData::empty(),
        std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
        std::move(settings));
}

// The states a view-model or panel test shows, published directly as the test sets them, and what
// the view sends recorded instead of performed. A test that needs an answer, as the program would
// give one, publishes it from `onPerform` or `onInterface`.
class TestViewContext {
public:
    explicit TestViewContext(DataState data = emptyDataState(), InterfaceState interface = initialInterfaceState())
        : data_(std::move(data))
        , interface_(std::move(interface))
        , statelessActions_(InterfaceStatelessAction::initial)
    {
    }
    TestViewContext(const TestViewContext&) = delete;
    TestViewContext& operator=(const TestViewContext&) = delete;

    ViewContext context()
    {
        return ViewContext {
            readerOf(data_),
            readerOf(interface_),
            readerOf(statelessActions_),
            [this](const UserAction& intent) { perform(intent); },
            [this](const InterfaceAction& command) { sendInterface(command); },
            [this](const QString& eventName) {
                usageEvents_ << eventName;
                steps_ << "event " + eventName;
            },
            drafts,
            programViewServices(),
            [this](
                const QString& fileName, const QStringList& lines) { listFiles.releaseSkippedLines(fileName, lines); },
        };
    }

    // The main window's view-model over `context()`.
    MainWindowViewModel mainWindowViewModel() { return MainWindowViewModel::make(context()); }

    DataState data() const { return data_.value(); }
    InterfaceState interface() const { return interface_.value(); }
    UIScene activeScene() const { return interface_.value().mainWindow->activeScene(); }

    void publish(DataState state) { data_.set(std::move(state)); }
    void publish(InterfaceState state) { interface_.set(std::move(state)); }
    void publish(InterfaceStatelessAction action) { statelessActions_.set(action); }

    // Records the intent, then hands it to `onPerform`.
    void perform(const UserAction& intent)
    {
        intents_.push_back(intent);
        steps_ << "intent " + printedForm(intent);
        if (onPerform) {
            onPerform(intent);
        }
    }

    // Records the interface command, then hands it to `onInterface`.
    void sendInterface(const InterfaceAction& command)
    {
        interfaceCommands_.push_back(command);
        steps_ << "interface " + printedForm(command);
        if (onInterface) {
            onInterface(command);
        }
    }

    const std::vector<UserAction>& intents() const { return intents_; }
    const std::vector<InterfaceAction>& interfaceCommands() const { return interfaceCommands_; }
    const QStringList& usageEvents() const { return usageEvents_; }
    // The intents' case names, in order.
    QStringList intentNames() const
    {
        QStringList names;
        for (const UserAction& intent : intents_) {
            names << caseNamesForm(intent);
        }
        return names;
    }
    // The intents' printed forms, in order.
    QStringList performed() const
    {
        QStringList forms;
        for (const UserAction& intent : intents_) {
            forms << printedForm(intent);
        }
        return forms;
    }
    // "intent ...", "interface ..." and "event ..." lines, in the order they happened.
    const QStringList& steps() const { return steps_; }

    void clearRecords()
    {
        intents_.clear();
        interfaceCommands_.clear();
        usageEvents_.clear();
        steps_.clear();
    }

    std::function<void(const UserAction&)> onPerform;
    std::function<void(const InterfaceAction&)> onInterface;
    // The list editors' drafts, shared by every context made here, as the program's are.
    std::shared_ptr<ListDrafts> drafts = std::make_shared<ListDrafts>();
    // The list files the editors release lines through; a test saves through them to see the
    // lines let go.
    ListFiles listFiles;

private:
    ObservableVariable<DataState> data_;
    ObservableVariable<InterfaceState> interface_;
    ObservableVariable<InterfaceStatelessAction> statelessActions_;
    std::vector<UserAction> intents_;
    std::vector<InterfaceAction> interfaceCommands_;
    QStringList usageEvents_;
    QStringList steps_;
};
