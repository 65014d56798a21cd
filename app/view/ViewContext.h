#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/InterfaceState.h"
#include "view/ListDrafts.h"
#include "view/StateReader.h"
#include "view/ViewServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What a view-model reaches of the logic: readers of the states it shows, the stateless channel,
// the sinks of what it may send, the named usage events and the services that read the disk for
// it. Widgets get a view-model, never this.
struct ViewContext {
    StateReader<DataState> data;
    StateReader<InterfaceState> interface;
    StateReader<InterfaceStatelessAction> statelessActions;
    std::function<void(const UserAction&)> perform;
    // A command for the interface store, sent as it is.
    std::function<void(const InterfaceAction&)> sendInterface;
    std::function<void(const QString& eventName)> reportUsage;
    // The list editors' unsaved text; one for the whole program.
    std::shared_ptr<ListDrafts> listDrafts = std::make_shared<ListDrafts>();
    ViewServices services = programViewServices();
    // Lines of a list file that its list leaves out and the user removed: the next save of the
    // file lets them go.
    std::function<void(const QString& fileName, const QStringList& lines)> releaseSkippedLines;
};

// Readers of the program's stores, each store made on its first read, `User::perform`, the program's interface store as
// the sink of interface commands, the usage reporter, the program's list drafts, its services and its list files.
ViewContext programViewContext();
