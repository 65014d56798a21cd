#include "ui/ContactsAccessQuestion.h"

#include "base/MainQueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <vector>

ContactsQuestionPresenter contactsQuestionDialog(QWidget* parent)
{
    const QPointer<QWidget> given(parent);
    return [given](std::function<void(bool)> reply) {
        // Without a parent of its own, the question belongs to the window the user works in, so
        // that it shows over it and the keyboard goes back to it when answered.
        QWidget* owner = given ? given.data() : QApplication::activeWindow();
        auto* box = new QMessageBox(QMessageBox::Question, QObject::tr("Contacts"),
            QObject::tr("Pelmora would like to read your address books, to offer the names of your contacts as "
                        "people shown on a photo."),
            QMessageBox::NoButton, owner);
        box->setObjectName(QStringLiteral("contactsAccessQuestion"));
        box->setInformativeText(QObject::tr("The names are only read; nothing is changed or sent anywhere. "
                                            "You can turn the lookup off in the People List."));
        QPushButton* allow = box->addButton(QObject::tr("Allow"), QMessageBox::AcceptRole);
        allow->setObjectName(QStringLiteral("allowButton"));
        QPushButton* refuse = box->addButton(QObject::tr("Don't Allow"), QMessageBox::RejectRole);
        refuse->setObjectName(QStringLiteral("dontAllowButton"));
        box->setDefaultButton(refuse);
        box->setEscapeButton(refuse);
        box->setAttribute(Qt::WA_DeleteOnClose);
        auto answered = std::make_shared<bool>(false);
        QObject::connect(box, &QMessageBox::finished, box, [box, allow, reply, answered] {
            *answered = true;
            reply(box->clickedButton() == allow);
        });
        // A question that goes with its window unanswered refuses, so that the next lookup asks.
        QObject::connect(box, &QObject::destroyed, [reply, answered] {
            if (!*answered) {
                reply(false);
            }
        });
        box->open();
    };
}

ContactStore::AccessQuestion contactsAccessQuestion(ContactsQuestionPresenter presenter)
{
    // The replies waiting for the question on screen; touched on the main thread only.
    auto waiting = std::make_shared<std::vector<std::function<void(bool)>>>();
    return [presenter = std::move(presenter), waiting](std::function<void(bool)> reply) {
        MainQueue::async([presenter, waiting, reply] {
            waiting->push_back(reply);
            if (waiting->size() > 1) {
                return;
            }
            presenter([waiting](bool granted) {
                MainQueue::async([waiting, granted] {
                    const std::vector<std::function<void(bool)>> answered = std::exchange(*waiting, {});
                    for (const std::function<void(bool)>& waitingReply : answered) {
                        waitingReply(granted);
                    }
                });
            });
        });
    };
}
