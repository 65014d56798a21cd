#pragma once

#include <QStringList>

#include <functional>

class QWidget;

enum class UnsavedListsAnswer { save, discard, cancel };

// Asks, before the window closes, what becomes of the unsaved text of the named lists, and
// answers once the user has decided. Tests put their own in its place.
using UnsavedListsQuestion = std::function<UnsavedListsAnswer(QWidget* parent, const QStringList& lists)>;

// A standard question dialog with Save, Discard and Cancel; Escape or closing it cancels.
UnsavedListsQuestion unsavedListsQuestionDialog();
