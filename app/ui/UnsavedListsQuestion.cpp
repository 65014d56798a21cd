/*
 * Builds a function that asks about unsaved lists in a modal message box and turns the button
 * pressed into an answer.
 */
#include "ui/UnsavedListsQuestion.h"

#include <QMessageBox>
#include <QObject>

UnsavedListsQuestion unsavedListsQuestionDialog()
{
    return [](QWidget* parent, const QStringList& lists) {
        // The singular wording names the one list; otherwise the names are joined, as in "A, B".
        QMessageBox box(QMessageBox::Question, QObject::tr("Unsaved Lists"),
            lists.size() == 1
                ? QObject::tr("The %1 has changes that are not saved.").arg(lists.first())
                : QObject::tr("These lists have changes that are not saved: %1.").arg(lists.join(QStringLiteral(", "))),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setObjectName(QStringLiteral("unsavedListsQuestion"));
        box.setInformativeText(QObject::tr("Save them before quitting?"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Save:
            return UnsavedListsAnswer::save;
        case QMessageBox::Discard:
            return UnsavedListsAnswer::discard;
        // Every other result, Escape included, counts as cancel, so changes are given up only by
        // an explicit Discard.
        default:
            return UnsavedListsAnswer::cancel;
        }
    };
}
