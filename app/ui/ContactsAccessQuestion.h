#pragma once

#include "base/Contacts.h"

#include <functional>

class QWidget;

// Shows the question whether the program may read the address books, without blocking, and
// answers once with the user's decision. Tests put their own in its place.
using ContactsQuestionPresenter = std::function<void(std::function<void(bool granted)> reply)>;

// A plain dialog with "Allow" and "Don't Allow"; closing it refuses.
ContactsQuestionPresenter contactsQuestionDialog(QWidget* parent = nullptr);

// The access question of the contacts lookup: asks through the presenter, on the main thread, when
// the lookup needs the user's permission; the lookup stores the answer, so the user is asked once.
// While the question is open, a second lookup waits for the same answer instead of asking twice.
ContactStore::AccessQuestion contactsAccessQuestion(ContactsQuestionPresenter presenter = contactsQuestionDialog());
