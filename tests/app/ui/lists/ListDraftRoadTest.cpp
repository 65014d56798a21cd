#include "RoadSupport.h"

#include "AppLogic/Services/ListFiles.h"
#include "config/Settings.h"
#include "ui/panels/TextEditorPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// Text typed into a list editor and not saved yet, through the real main window: it outlives a
// scene change and the editor's next appearance, and quitting asks what becomes of it.

namespace {

QPlainTextEdit* textOf(TextEditorPanel* editor)
{
    return editor->findChild<QPlainTextEdit*>("textEditorView");
}

bool showsUnsaved(TextEditorPanel* editor)
{
    return editor->findChild<QAbstractButton*>("saveButton")->property("unsaved").toBool();
}

}

TEST(ListDraftRoad, TypedListTextSurvivesSceneChangesAndQuitSavesIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    MainWindow* window = openProgramWindow();
    ASSERT_NE(window, nullptr);
    RoadScreenshots shots(window, QStringLiteral("draft"));
    const QString names = ListFiles::filePath(Settings::people().peopleFileName);
    ASSERT_FALSE(QFile::exists(names));

    // One name committed with Return, one only typed.
    TextEditorPanel* editor = openListEditor(window, "peopleButton", "People List");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(showsUnsaved(editor));
    typeLines(textOf(editor), { "Nora Quist" });
    QTest::keyClicks(textOf(editor), "Otto Berg");
    EXPECT_TRUE(showsUnsaved(editor));
    shots.step(QStringLiteral("people-typed"));

    // To the places scene and back, then to the flip photos and back.
    TextEditorPanel* places = openListEditor(window, "placesButton", "Custom Places List");
    ASSERT_NE(places, nullptr);
    shots.step(QStringLiteral("places"));
    editor = openListEditor(window, "peopleButton", "People List");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(textOf(editor)->toPlainText(), "Nora Quist\nOtto Berg");
    EXPECT_TRUE(showsUnsaved(editor));
    shots.step(QStringLiteral("people-again"));
    ASSERT_TRUE(clickToolbar(window, "peopleButton"));
    ASSERT_EQ(interfaceStore().state().mainWindow->activeScene(), UIScene::flipImage);
    editor = openListEditor(window, "peopleButton", "People List");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(textOf(editor)->toPlainText(), "Nora Quist\nOtto Berg");
    shots.step(QStringLiteral("people-reappeared"));
    EXPECT_FALSE(QFile::exists(names)) << "nothing is written before the user says so";

    // Ctrl+Q asks; Save writes the list and the program ends.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    const QPointer<MainWindow> closing(window);
    QTimer::singleShot(0, window, [closing] { QTest::keyClick(closing.data(), Qt::Key_Q, Qt::ControlModifier); });
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (question == nullptr || question->objectName() != "unsavedListsQuestion" || !question->isVisible()) {
            return;
        }
        answer.stop();
        asked = true;
        EXPECT_TRUE(question->text().contains("People List")) << question->text().toStdString();
        RoadScreenshots(question, QStringLiteral("draft-quit-question")).step(QStringLiteral("asked"));
        QTest::mouseClick(question->button(QMessageBox::Save), Qt::LeftButton);
    });
    answer.start(50);
    // Fails the run instead of hanging when the program does not end.
    QTimer notEnded;
    notEnded.setSingleShot(true);
    QObject::connect(&notEnded, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
        QCoreApplication::exit(1);
    });
    notEnded.start(120000);
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end after Quit";
    EXPECT_TRUE(asked);
    EXPECT_TRUE(closing == nullptr || !closing->isVisible());
    EXPECT_EQ(ListFiles::readFile(Settings::people().peopleFileName).text, "Nora Quist\nOtto Berg\n");
}
