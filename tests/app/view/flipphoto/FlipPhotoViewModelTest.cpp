/*
 * Checks how the view model judges files offered as the front or back of a photo, and what it
 * passes on. Each test builds a state with chosen image types, gives its TestViewContext to
 * FlipPhotoViewModel::make() and asks the model about files or patterns. Refusals show up as texts
 * from refusalReason() and the fileRefused signal, an accepted choice as an intent recorded by the
 * context. The context is declared before its model, so the model is destroyed first.
 */
#include "view/FlipPhotoViewModel.h"
#include "FlipPhotoTestStates.h"
#include "TestViewContext.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Side = FlipPhotoViewModel::Side;

// The default content is a single byte that is no image, so a file made this way serves for cases
// that expect a refusal. Leaving the function closes the file, so its bytes are written out before
// the caller uses the URL.
QUrl makeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes = "x")
{
    QFile file(folder.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return QUrl::fromLocalFile(file.fileName());
}

// A real image in the format its extension names.
QUrl makeImage(const QTemporaryDir& folder, const QString& name, int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The pixels of a new QImage are uninitialised until they are filled.
    image.fill(Qt::darkYellow);
    const QString path = folder.filePath(name);
    // ASSERT_TRUE would not compile in a function that returns a value, so a failed save is
    // reported here and the URL is returned all the same.
    EXPECT_TRUE(image.save(path)) << name.toStdString();
    return QUrl::fromLocalFile(path);
}

}

TEST(FlipPhotoViewModelTest, AcceptsOnlyEnabledImageFilesWithoutLineBreaks)
{
    QTemporaryDir folder;
    // A directory with an enabled extension, to show that a matching name alone is not enough.
    ASSERT_TRUE(QDir(folder.path()).mkdir("x.jpg"));
    TestViewContext test(ViewTestState { .settings = settingsWithTypes({ ImageType::jpeg, ImageType::tiff }) }.make());
    const std::unique_ptr<FlipPhotoViewModel> model(FlipPhotoViewModel::make(test.context()));

    struct Case {
        const char* what;
        QUrl url;
        bool accepted;
    };
    // PNG is not among the enabled types, which makes b.png the disabled case. The NUL is
    // percent-encoded because a plain one would end the C string early.
    const std::vector<Case> cases {
        { "capital extension", makeImage(folder, "A.JPG"), true },
        { "tiff", makeImage(folder, "scan.tiff"), true },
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
        EXPECT_EQ(model->canAcceptFile(entry.url), entry.accepted);
        // A file that canAcceptFile() turns down must also have a reason, since the optional is
        // dereferenced here.
        if (!entry.accepted) {
            EXPECT_FALSE(model->refusalReason(entry.url)->isEmpty());
        }
    }
    // The file with the line break holds no image data either, so the wording is what proves that
    // the line break was reported.
    EXPECT_TRUE(model->refusalReason(QUrl::fromLocalFile(folder.filePath("a\nb.jpg")))->contains("line break"));
    EXPECT_TRUE(model->refusalReason(QUrl::fromEncoded("file:///tmp/a%00b.jpg"))->contains("NUL"));
    // A file of another kind is not called an image; the message names what can be used.
    const QString note = *model->refusalReason(makeFile(folder, "notes.txt"));
    // The two enabled types stand for four extensions, and the message has to list them all beside
    // the name of the file.
    EXPECT_FALSE(note.contains("kind of image")) << note.toStdString();
    EXPECT_TRUE(note.contains("jpg, jpeg, tif, tiff")) << note.toStdString();
    EXPECT_TRUE(note.contains("notes.txt"));
}

TEST(FlipPhotoViewModelTest, RefusesWhatIsNoSingleScanWhateverItsName)
{
    QTemporaryDir folder;
    TestViewContext test(
        ViewTestState { .settings = settingsWithTypes({ ImageType::jpeg, ImageType::tiff, ImageType::png }) }.make());
    const std::unique_ptr<FlipPhotoViewModel> model(FlipPhotoViewModel::make(test.context()));
    QStringList refusals;
    // The functor runs directly at the emit, so the count checked after dropFile() and
    // importFile() covers refusals made before those calls returned.
    QObject::connect(
        model.get(), &FlipPhotoViewModel::fileRefused, [&refusals](const QString& text) { refusals << text; });

    // A file saved by this program: two pages.
    const QString pair = folder.filePath("Rose MultiPage.tif");
    {
        QImage page(8, 8, QImage::Format_RGB32);
        page.fill(Qt::red);
        ASSERT_TRUE(page.save(pair, "TIFF"));
        QFile file(pair);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray one = file.readAll();
        file.close();
        // The same directory again as a second page, behind the first.
        QByteArray two = one;
        // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. It is read as
        // little-endian, like the fields below, so this relies on the file having been saved in
        // that byte order.
        const quint32 firstDirectory = qFromLittleEndian<quint32>(one.constData() + 4);
        const quint16 entries = qFromLittleEndian<quint16>(one.constData() + firstDirectory);
        // A directory is a 2-byte entry count, 12 bytes per entry and a 4-byte offset of the next
        // directory. With a directory at 200 and 15 entries, that last field lies at 200 + 2 + 180
        // = 382.
        const int nextField = static_cast<int>(firstDirectory + 2 + entries * 12);
        // The copy includes the next-directory field, which is zero in a file of one page and so
        // ends the chain after the second page. Offsets in the entries count from the start of the
        // file, so both pages share the same pixels.
        two.append(one.mid(static_cast<int>(firstDirectory), 2 + entries * 12 + 4));
        // The appended directory begins where the old file ended, so the old size is its offset.
        qToLittleEndian<quint32>(static_cast<quint32>(one.size()), two.data() + nextField);
        QFile out(pair);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(two);
    }
    // A few hundred bytes declaring 60000 x 60000 pixels.
    const QUrl huge = makeImage(folder, "huge.png", 16, 16);
    {
        QFile file(huge.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // A PNG starts with 8 signature bytes, then 4 for the chunk length and 4 for the chunk
        // type, so the big-endian width is at 16 and the height at 20.
        qToBigEndian<quint32>(60000, bytes.data() + 16);
        qToBigEndian<quint32>(60000, bytes.data() + 20);
        // Reading left the position at the end; without going back, the patched bytes would be
        // appended and the old header would still count.
        file.seek(0);
        file.write(bytes);
    }
    struct Case {
        const char* what;
        QUrl url;
        const char* said;
    };
    const std::vector<Case> cases {
        { "text under an image name", makeFile(folder, "notes.jpg", "Shopping: bread, milk\n"), "not an image" },
        { "empty file", makeFile(folder, "empty.png", ""), "not an image" },
        { "a saved pair", QUrl::fromLocalFile(pair), "scans themselves" },
        { "a header beyond the pixel limit", huge, "too large" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        const std::optional<QString> reason = model->refusalReason(entry.url);
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->contains(entry.said)) << reason->toStdString();
        EXPECT_TRUE(reason->contains(entry.url.toLocalFile())) << reason->toStdString();
        // Refused at once, whether dropped or picked, on either half.
        refusals.clear();
        model->dropFile(Side::front, entry.url);
        model->importFile(Side::back, entry.url);
        EXPECT_EQ(refusals.size(), 2);
        EXPECT_FALSE(model->photo(Side::front));
        EXPECT_FALSE(model->photo(Side::back));
    }
    // Four cases with two attempts each have sent nothing on: a refused file does not reach the
    // state.
    EXPECT_TRUE(test.intents().empty());
    EXPECT_TRUE(model->canAcceptFile(makeImage(folder, "photo.png")));
    EXPECT_TRUE(model->refusalReason(QUrl::fromLocalFile(pair))->contains("holds 2 pages"));
}

TEST(FlipPhotoViewModelTest, TheOpenFilterMatchesEnabledExtensionsInAnyCaseAndNothingWithoutTypes)
{
    TestViewContext jpeg(ViewTestState { .settings = settingsWithTypes({ ImageType::jpeg }) }.make());
    const std::unique_ptr<FlipPhotoViewModel> model(FlipPhotoViewModel::make(jpeg.context()));
    const QString filter = model->openDialogFilter();
    // Takes the patterns out of the filter: "Name (*.a *.b)" becomes "*.a *.b". This needs the
    // closing parenthesis to be the last character.
    const QString inParentheses = filter.mid(filter.indexOf('(') + 1).chopped(1);
    // Matched as a file dialog on a case-sensitive file system matches its patterns.
    const auto shown = [&inParentheses](const QString& name) {
        for (const QString& pattern : inParentheses.split(' ')) {
            // The expression is anchored and case-sensitive, so scan.jpg.txt does not pass for a
            // JPEG name, and scan.Jpg passes only if the pattern itself allows mixed case.
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch()) {
                return true;
            }
        }
        return false;
    };
    struct Case {
        const char* name;
        bool shown;
    };
    for (const Case& entry :
        { Case { "scan.jpg", true }, Case { "scan.JPG", true }, Case { "scan.Jpg", true }, Case { "scan.jPeG", true },
            Case { "scan.JPEG", true }, Case { "scan.png", false }, Case { "scan.jpg.txt", false } }) {
        EXPECT_EQ(shown(entry.name), entry.shown) << entry.name << " in " << filter.toStdString();
    }
    EXPECT_TRUE(model->canOpenFiles());

    TestViewContext none(ViewTestState { .settings = settingsWithTypes({}) }.make());
    const std::unique_ptr<FlipPhotoViewModel> empty(FlipPhotoViewModel::make(none.context()));
    EXPECT_FALSE(empty->canOpenFiles());
}

TEST(FlipPhotoViewModelTest, ChoosingTheSameFrontAgainIsSentAsItIs)
{
    QTemporaryDir folder;
    const QUrl front = makeImage(folder, "front.jpg");
    TestViewContext test(ViewTestState { .front = front, .settings = settingsWithTypes({ ImageType::jpeg }) }.make());
    const std::unique_ptr<FlipPhotoViewModel> model(FlipPhotoViewModel::make(test.context()));

    // The state already has this file as its front, yet the drop must still send one intent rather
    // than be dropped as no change.
    model->dropFile(Side::front, front);
    ASSERT_EQ(test.intents().size(), 1U);
    EXPECT_TRUE(test.performed().first().contains("selectPrimaryPhoto(photo: Optional("));
    EXPECT_TRUE(test.usageEvents().isEmpty()) << "a drop reports no usage event";
}
