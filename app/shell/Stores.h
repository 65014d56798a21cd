#pragma once

#include "AppLogic/Intents/User.h"
#include "AppLogic/Reducers/DataEffects.h"
#include "AppLogic/Reducers/DataStore.h"
#include "AppLogic/Reducers/InterfaceReducer.h"
#include "AppLogic/Services/ContactsLookup.h"
#include "AppLogic/Services/ListFiles.h"
#include "AppLogic/Services/WindowPresenter.h"

#include <QStringList>
#include <QUrl>

#include <memory>

class FileLogger;

// The program's stores: the one place where the logic meets the program's configuration and
// services. Each store is made on first use and kept until the process ends. Main thread.

// How the program asks the user whether it may read the address books; until one is given,
// access is refused and asked again next time. Read by each lookup of `programContactsLookup`.
void useContactsAccessQuestion(ContactStore::AccessQuestion question);

// The address books the program reads, with the stored answer and the question given to
// `useContactsAccessQuestion`.
ContactsLookup programContactsLookup();

// The services of the program's data reducer: the main queue, the shared geocoder's web
// service, the tag service's read and write, the list files of the settings folder with the
// configured names (saved through `listFiles`, which lets go the lines released through it), the
// settings record and the root folders of the default database, the address books of
// `programContactsLookup`, the description parser with the program's recognition configuration,
// the named sounds and the usage reporter.
DataServices programDataServices(std::shared_ptr<ListFiles> listFiles = std::make_shared<ListFiles>());

// The data store with the data reducer over `programDataServices` and the first state read by
// `initialDataState`; its contact names arrive as `updateContacts`, and the reducer's
// follow-ups come back to it.
DataStore& dataStore();

// The list files the data store saves through, made with it: skipped lines released here are let
// go by its next save of their file.
ListFiles& programListFiles();

// The windows the storyboard registry makes: the splash around its content on the main screen
// at its configured size, and the main window.
WindowPresenter::Makers programWindowMakers();

// The presenter of the program's windows over `programWindowMakers`, made on first use.
WindowPresenter& windowPresenter();

// The services of the program's interface reducer: the presenter's window switch, the file
// manager, the web opener and the preview panel.
InterfaceServices programInterfaceServices(WindowPresenter& presenter = windowPresenter());

// The interface store with the interface reducer over `programInterfaceServices`, starting from
// initialInterfaceState().
InterfaceStore& interfaceStore();

// The channel of the one command without state; `initial` until the first command.
StatelessActions& statelessActions();

// Where intents lead in the program: the data store, the integrations and the interface store,
// made in this order if needed, the stateless channel, the logger's folder and the updater.
IntentTargets programIntentTargets(FileLogger& fileLogger);

// The intent through the program's targets with the shared file logger.
void performIntent(const UserAction& intent);

// May the file be picked as a front or back scan: a regular file with an extension enabled in
// the data store's current settings.
bool isSupportedImageFile(const QUrl& url);
