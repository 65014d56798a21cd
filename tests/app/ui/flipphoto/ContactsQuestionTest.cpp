/*
 * Puts the question about contacts access to the user and checks the reply, once through a contact
 * store with two requests and twice through the dialog function itself. The message box is found
 * among the application's widgets by its object name, and a click, the Escape key or the loss of
 * its window brings the answer. Replies come through callbacks that write to locals of the test,
 * so a test waits on the main queue before reading them, except where destroying the window must
 * answer at once.
 */
#include "AppLogic/Services/ContactsLookup.h"
#include "MainQueueWait.h"
#include "TemporaryDatabase.h"
#include "ui/ContactsAccessQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

TEST(ContactsQuestionTest, OneDialogAnswersEveryWaitingRequest)
{
    TemporaryDatabase database;
    // Counts the requests that reached the question, once each has handed its reply to the main queue.
    std::atomic<int> asked = 0;
    // contactsAccessQuestion() runs once, in the capture, so both requests go through the same
    // question rather than one made for each call.
    const ContactStore store = ContactsLookup::storedAddressBooks(
        [&asked, question = contactsAccessQuestion()](std::function<void(bool)> reply) {
            question(std::move(reply));
            ++asked;
        });
    ASSERT_EQ(store.authorizationStatus(), ContactsAuthorizationStatus::notDetermined);
    std::atomic<int> granted = 0;
    std::atomic<int> answered = 0;
    for (int request = 0; request < 2; ++request) {
        store.requestAccess([&](bool allowed, std::optional<ContactsError>) {
            // Raised before `answered`, so once that reads 2 both results are already counted.
            granted += allowed ? 1 : 0;
            ++answered;
        });
    }
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitOnMainQueue(
        [&] {
            // Cleared on each poll so that a box seen earlier and since gone is not kept. The loop
            // counts instead of stopping at the first match: two dialogs would give open == 2 and
            // the wait would not succeed.
            question = nullptr;
            int open = 0;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == "contactsAccessQuestion" && widget->isVisible()) {
                    question = qobject_cast<QMessageBox*>(widget);
                    ++open;
                }
            }
            return open == 1 && asked == 2;
        },
        60000));
    // Both requests wait for the dialog before it is answered.
    drainMainQueue();
    QTest::mouseClick(question->findChild<QPushButton*>("allowButton"), Qt::LeftButton);
    // The answers come once the address books have been read on a worker: slow on a busy machine.
    ASSERT_TRUE(waitOnMainQueue([&] { return answered == 2; }, 60000));
    EXPECT_EQ(granted, 2);
}

TEST(ContactsQuestionTest, ClosingTheDialogRefuses)
{
    // Empty until the callback runs, which tells a missing reply from a refusal.
    std::optional<bool> reply;
    contactsQuestionDialog()([&](bool granted) { reply = granted; });
    QWidget* question = nullptr;
    ASSERT_TRUE(waitOnMainQueue([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "contactsAccessQuestion" && widget->isVisible()) {
                question = widget;
            }
        }
        return question != nullptr;
    }));
    QTest::keyClick(question, Qt::Key_Escape);
    ASSERT_TRUE(waitOnMainQueue([&] { return reply.has_value(); }));
    EXPECT_FALSE(*reply);
}

namespace {

// Gives null when the wait ends without a visible box, so the caller checks the pointer first.
QMessageBox* openQuestion()
{
    QMessageBox* question = nullptr;
    waitOnMainQueue([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == "contactsAccessQuestion" && widget->isVisible()) {
                question = qobject_cast<QMessageBox*>(widget);
            }
        }
        return question != nullptr;
    });
    return question;
}

}

TEST(ContactsQuestionTest, TheQuestionBelongsToTheWindowInUseAndAWindowGoneRefuses)
{
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    window->show();
    window->activateWindow();
    // The box is expected to take the active window as its parent, so activation has to be
    // complete before the question is asked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    std::vector<bool> replies;
    contactsQuestionDialog()([&](bool granted) { replies.push_back(granted); });
    QMessageBox* question = openQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->parentWidget(), window.get());
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);

    // The box is a child of the window and goes with it, so `question` must not be used from here
    // on. No wait follows: the refusal has to arrive during the destruction itself.
    window.reset();
    ASSERT_EQ(replies.size(), 1U) << "a question gone unanswered answers once";
    EXPECT_FALSE(replies[0]);
}
