#pragma once

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/Store.h"

#include <QString>

#include <functional>

struct DataServices;

// The store of the data side: folders, gallery, selection, editing work, lists and settings.
using DataStore = Store<DataState, DataAction>;

// Receives the contact names that a contacts lookup found, on the main queue.
using ContactsDelivery = std::function<void(const QStringList& names)>;

// The first state, read in this order: the root folders, the places list file, the people list
// files (with the contacts lookup started when the stored settings have it on; its names go to
// `deliverContacts` later), then the settings record or, at the first start, the default
// settings (nothing is stored). Its request numbers start at 0: the contacts lookup started here
// is number 0.
DataState initialDataState(const DataServices& services, const ContactsDelivery& deliverContacts);
