#include "view/FlipPhotoViewModel.h"
#include "ViewTestContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Side = FlipPhotoViewModel::Side;

QUrl makeFile(const QTemporaryDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return QUrl::fromLocalFile(file.fileName());
}

}

TEST(FlipPhotoViewModelTest, AcceptsOnlyEnabledImageFilesWithoutLineBreaks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("x.jpg"));
    ViewTestContext test(ViewTestState { .settings = settingsWithTypes({ ImageType::jpeg, ImageType::tiff }) }.make());
    const FlipPhotoViewModel model(test.context());

    struct Case {
        const char* what;
        QUrl url;
        bool accepted;
    };
    const std::vector<Case> cases {
        { "capital extension", makeFile(folder, "A.JPG"), true },
        { "tiff", makeFile(folder, "scan.tiff"), true },
        { "disabled type", makeFile(folder, "b.png"), false },
        { "folder with an image name", QUrl::fromLocalFile(folder.filePath("x.jpg")), false },
        { "line feed", makeFile(folder, "a\nb.jpg"), false },
        { "carriage return", makeFile(folder, "a\rb.jpg"), false },
        { "NUL", QUrl::fromEncoded("file:///tmp/a%00b.jpg"), false },
        { "missing file", QUrl::fromLocalFile(folder.filePath("gone.jpg")), false },
        { "not a local file", QUrl("https://example.org/a.jpg"), false },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(model.canAcceptFile(entry.url), entry.accepted);
        if (!entry.accepted) {
            EXPECT_FALSE(model.refusalReason(entry.url)->isEmpty());
        }
    }
    EXPECT_TRUE(model.refusalReason(QUrl::fromLocalFile(folder.filePath("a\nb.jpg")))->contains("line break"));
    EXPECT_TRUE(model.refusalReason(QUrl::fromEncoded("file:///tmp/a%00b.jpg"))->contains("NUL"));
    // A file of another kind is not called an image; the message names what can be used.
    const QString note = *model.refusalReason(makeFile(folder, "notes.txt"));
    EXPECT_FALSE(note.contains("kind of image")) << note.toStdString();
    EXPECT_TRUE(note.contains("jpg, jpeg, tif, tiff")) << note.toStdString();
    EXPECT_TRUE(note.contains("notes.txt"));
}

TEST(FlipPhotoViewModelTest, TheOpenFilterOffersBothCasesAndNothingWithoutTypes)
{
    ViewTestContext jpeg(ViewTestState { .settings = settingsWithTypes({ ImageType::jpeg }) }.make());
    const FlipPhotoViewModel model(jpeg.context());
    EXPECT_TRUE(model.openDialogFilter().contains("*.jpg *.JPG *.jpeg *.JPEG"));
    EXPECT_TRUE(model.canOpenFiles());

    ViewTestContext none(ViewTestState { .settings = settingsWithTypes({}) }.make());
    const FlipPhotoViewModel empty(none.context());
    EXPECT_FALSE(empty.canOpenFiles());
}

TEST(FlipPhotoViewModelTest, ChoosingTheSameFrontAgainIsSentAsItIs)
{
    QTemporaryDir folder;
    const QUrl front = makeFile(folder, "front.jpg");
    ViewTestContext test(ViewTestState { .front = front, .settings = settingsWithTypes({ ImageType::jpeg }) }.make());
    FlipPhotoViewModel model(test.context());

    model.dropFile(Side::front, front);
    ASSERT_EQ(test.intents.size(), 1U);
    EXPECT_TRUE(test.performed().first().contains("selectPrimaryPhoto(photo: Optional("));
    EXPECT_TRUE(test.usage.isEmpty()) << "a drop reports no usage event";
}
