#include "CapturedOutput.h"
#include "RoadSupport.h"
#include "TestImages.h"

#include "AppLogic/Reducers/DataStore.h"
#include "base/Paths.h"
#include "metadata/ReadableMetadata.h"
#include "ui/map/MapView.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/widgets/PeopleTokenField.h"
#include "ui/widgets/SourceLineEdit.h"
#include "ui/widgets/VXImageView.h"
#include "view/FlipPhotoViewModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const ImageEditingDataRef& pair()
{
    return dataStore().state().active()->imageEditing();
}

bool hasBothPhotos()
{
    return pair() && pair()->hasBothPhotos();
}

const Metadata* editedMetadata()
{
    return pair() && pair()->metadata() ? pair()->metadata()->metadata().get() : nullptr;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A front scan as a 16-bit TIFF, sky over a field.
bool writeFrontScan(const QString& path)
{
    return writeTiff16(path, { TiffPage { 600, 400, [](int x, int y) {
                                             return y < 180 ? QColor(Qt::darkCyan)
                                                 : x < 300  ? QColor(Qt::darkGreen)
                                                            : QColor(Qt::darkYellow);
                                         } } });
}

// A back scan as a JPEG, a grey card.
bool writeBackScan(const QString& path)
{
    QImage back(400, 600, QImage::Format_RGB32);
    back.fill(QColor(Qt::lightGray));
    return back.save(path, "JPEG");
}

// The picked files of one print, with their bytes as they were before the road.
struct PickedScans {
    PickedScans(QString frontPath, QString backPath)
        : front(std::move(frontPath))
        , back(std::move(backPath))
    {
    }

    QString front;
    QString back;
    QByteArray frontBytes;
    QByteArray backBytes;

    void remember()
    {
        frontBytes = fileBytes(front);
        backBytes = fileBytes(back);
    }
    bool unchanged() const { return fileBytes(front) == frontBytes && fileBytes(back) == backBytes; }
};

// The tags of the file as the exiftool program reports them (numbers unconverted, lists as arrays).
QJsonObject exiftoolTags(const QString& path)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
        { "-j", "-n", "-DateTimeOriginal", "-Keywords", "-Subject", "-City", "-State", "-Country", "-GPSLatitude",
            "-GPSLongitude", "-GPSLatitudeRef", "-GPSLongitudeRef", "-ImageDescription", path });
    if (!exiftool.waitForFinished(60000)) {
        return {};
    }
    const QJsonArray files = QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array();
    return files.isEmpty() ? QJsonObject() : files.first().toObject();
}

int pageCount(const QString& path)
{
    QImageReader reader(path);
    return reader.canRead() ? reader.imageCount() : 0;
}

// The saved files of a folder (none when it is no folder).
QStringList savedFiles(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.tif") }, QDir::Files, QDir::Name);
}

QStringList jsonTexts(const QJsonValue& value)
{
    QStringList texts;
    for (const QJsonValue& item : value.toArray()) {
        texts << item.toString();
    }
    // A list of one is reported as a plain value.
    if (value.isString()) {
        texts << value.toString();
    }
    return texts;
}

// The real main window, on a screen, as a user meets it; the panels of the flip-photo scene and
// the gestures of the road.
class SaveRoad : public testing::Test {
protected:
    void SetUp() override
    {
        window = openProgramWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(findPanels());
        desktop = Paths::desktop();
        ASSERT_TRUE(QFileInfo(desktop).isDir()) << desktop.toStdString();
        // The roads of one process share a home: each has a folder of scans of its own and
        // looks only at the files saved after it began.
        scansFolder = QDir::homePath() + QStringLiteral("/Scans/")
            + QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name())
                  .replace(QLatin1Char('/'), QLatin1Char('-'));
        ASSERT_TRUE(QDir().mkpath(scansFolder));
        documentsFolder = QDir(Paths::documents()).filePath(QStringLiteral("Pelmora"));
        desktopBefore = savedFiles(desktop);
        documentsBefore = savedFiles(documentsFolder);
    }

    // The files saved since the road began, on the Desktop or in Documents/Pelmora.
    QStringList newSavedFiles(const QString& folder) const
    {
        QStringList files = savedFiles(folder);
        for (const QString& old : folder == desktop ? desktopBefore : documentsBefore) {
            files.removeAll(old);
        }
        return files;
    }

    bool findPanels()
    {
        waitOnMainQueue([this] {
            flip = shownChild<QWidget>(window, QStringLiteral("flipImage"));
            inspector = shownChild<InspectorPanelF>(window, QStringLiteral("imageInspector"));
            tagging = shownChild<QWidget>(window, QStringLiteral("languageTagging"));
            return flip != nullptr && inspector != nullptr && tagging != nullptr;
        });
        return flip != nullptr && inspector != nullptr && tagging != nullptr;
    }

    SourceLineEdit* field(const char* name) const { return inspector->findChild<SourceLineEdit*>(name); }
    PeopleTokenField* peopleField() const
    {
        return inspector->findChild<PeopleTokenField*>(QStringLiteral("peopleTokensField"));
    }
    QPushButton* saveButton() const { return inspector->findChild<QPushButton*>(QStringLiteral("saveButton")); }
    QLabel* flipMessage() const { return flip->findChild<QLabel*>(QStringLiteral("messageLabel")); }
    VXImageView* imageView(const char* name) const { return flip->findChild<VXImageView*>(name); }

    // A front and a back dropped from a file manager onto the halves; done when the pair is in
    // the state and both halves have tried to show their file.
    void drop(const PickedScans& scans)
    {
        ASSERT_TRUE(
            dropFiles(flip->findChild<QWidget*>(QStringLiteral("leftDropView")), { QUrl::fromLocalFile(scans.front) }));
        ASSERT_TRUE(
            dropFiles(flip->findChild<QWidget*>(QStringLiteral("rightDropView")), { QUrl::fromLocalFile(scans.back) }));
        ASSERT_TRUE(waitOnMainQueue([] { return hasBothPhotos() && editedMetadata() != nullptr; }, 60000));
        VXImageView* left = imageView("leftImageView");
        VXImageView* right = imageView("rightImageView");
        ASSERT_TRUE(waitOnMainQueue(
            [&] {
                return (!left->image().isNull() || left->failed()) && (!right->image().isNull() || right->failed());
            },
            30000));
        ASSERT_TRUE(waitOnMainQueue([this] { return field("dateField")->isEnabled(); }));
    }

    void typeDate(const QDate& day)
    {
        typeInto(field("dateField"), ReadableMetadata::mediumDateFormatter().format(QDateTime(day, QTime(0, 0))));
        ASSERT_NE(editedMetadata(), nullptr);
        ASSERT_TRUE(editedMetadata()->date().has_value());
        EXPECT_EQ(editedMetadata()->date()->date(), day);
    }

    // Each name typed and ended with a comma, then the field left with Tab.
    void typePeople(const QStringList& names)
    {
        QLineEdit* input = peopleField()->input();
        QTest::mouseClick(input, Qt::LeftButton);
        for (const QString& name : names) {
            QTest::keyClicks(input, name + QLatin1Char(','));
        }
        EXPECT_EQ(peopleField()->tokens(), names);
        QTest::keyClick(input, Qt::Key_Tab);
        ASSERT_NE(editedMetadata(), nullptr);
        ASSERT_TRUE(editedMetadata()->people().has_value());
        EXPECT_EQ(*editedMetadata()->people(), names);
    }

    // Scrolls the inspector to its Save button, as the user would, and clicks it. The save runs
    // in the click; a save that worked empties the pair in a follow-up on the main queue. Answers
    // whether the pair emptied.
    bool clickSave()
    {
        QPushButton* save = saveButton();
        EXPECT_TRUE(save->isEnabled());
        for (QWidget* ancestor = save->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
            if (auto* scrolled = qobject_cast<QScrollArea*>(ancestor)) {
                scrolled->ensureWidgetVisible(save);
            }
        }
        QTest::mouseClick(save, Qt::LeftButton);
        drainMainQueue();
        return !hasBothPhotos();
    }

    MainWindow* window = nullptr;
    QWidget* flip = nullptr;
    InspectorPanelF* inspector = nullptr;
    QWidget* tagging = nullptr;
    QString desktop;
    QString scansFolder;
    QString documentsFolder;
    QStringList desktopBefore;
    QStringList documentsBefore;
};

}

// The whole road of one print: the family's names kept in the people list; a 16-bit TIFF front
// and a JPEG back dropped from a file manager; a date and two people typed in the inspector; Rome
// found by name, picked among the places of that name and applied; the print described in words,
// recognised and applied; Save. The new two-page TIFF is on the Desktop with every tag, the
// picked files are as they were, the panels are empty for the next print, and the next print is
// offered what was used.
TEST_F(SaveRoad, TagAPairAndSaveItOnTheDesktop)
{
    RoadScreenshots shots(window, QStringLiteral("main"));
    shots.step(QStringLiteral("window"));

    ASSERT_TRUE(clickToolbar(window, QStringLiteral("peopleButton")));
    auto* names = shownChild<QPlainTextEdit>(window, QStringLiteral("textEditorView"));
    ASSERT_NE(names, nullptr);
    QTest::mouseClick(names->viewport(), Qt::LeftButton);
    for (const char* line : { "Anna Berg", "Bob Berg" }) {
        QTest::keyClicks(names, QString::fromUtf8(line));
        QTest::keyClick(names, Qt::Key_Return);
    }
    ASSERT_EQ(dataStore().state().people()->people(), QStringList({ "Anna Berg", "Bob Berg" }));
    shots.step(QStringLiteral("people-list"));
    ASSERT_TRUE(clickToolbar(window, QStringLiteral("peopleButton")));
    ASSERT_TRUE(findPanels());

    PickedScans scans(scansFolder + QStringLiteral("/Berg front.tif"), scansFolder + QStringLiteral("/Berg back.jpg"));
    ASSERT_TRUE(writeFrontScan(scans.front));
    ASSERT_TRUE(writeBackScan(scans.back));
    scans.remember();
    drop(scans);
    EXPECT_FALSE(imageView("leftImageView")->failed());
    EXPECT_FALSE(flipMessage()->isVisible()) << flipMessage()->text().toStdString();
    shots.step(QStringLiteral("pair-dropped"));

    const QDate day(1965, 7, 14);
    typeDate(day);
    typePeople({ "Anna Berg", "Bob Berg" });
    shots.step(QStringLiteral("date-and-people"));

    // Rome, found by name: of the places that bear it, the largest, in Italy, is pinned on the
    // inspector's map; the user applies it.
    const OptionalMapPin pin = searchPlace(inspector, QStringLiteral("Rome"));
    ASSERT_TRUE(pin.has_value());
    EXPECT_TRUE(pin->title.contains(QStringLiteral("Rome"))) << pin->title.toStdString();
    EXPECT_NEAR(pin->latitude, 41.89, 0.05);
    EXPECT_NEAR(pin->longitude, 12.51, 0.05);
    shots.step(QStringLiteral("rome-found"));
    QTest::mouseClick(inspector->findChild<QPushButton*>(QStringLiteral("locationApplyButton")), Qt::LeftButton);
    ASSERT_TRUE(waitOnMainQueue([&] { return field("cityField")->text() == QStringLiteral("Rome"); }));
    EXPECT_FALSE(field("latitudeField")->text().isEmpty());
    shots.step(QStringLiteral("rome-applied"));

    // The print described in words, recognised with Return and applied.
    auto* text = tagging->findChild<QPlainTextEdit*>(QStringLiteral("taggingTextView"));
    auto* apply = tagging->findChild<QPushButton*>(QStringLiteral("applyButton"));
    const QString description = QStringLiteral("Anna Berg and Bob Berg in Rome on 14 July 1965");
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    QTest::keyClicks(text, description);
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(waitOnMainQueue([&] { return apply->isEnabled() && dataStore().state().active()->describe(); }, 60000));
    EXPECT_EQ(
        tagging->findChild<QLineEdit*>(QStringLiteral("peopleField"))->text(), QStringLiteral("Anna Berg, Bob Berg"));
    EXPECT_TRUE(
        tagging->findChild<QLineEdit*>(QStringLiteral("locationField"))->text().startsWith(QStringLiteral("Rome")));
    EXPECT_FALSE(tagging->findChild<QLineEdit*>(QStringLiteral("dateField"))->text().isEmpty());
    shots.step(QStringLiteral("described"));
    QTest::mouseClick(apply, Qt::LeftButton);
    drainMainQueue();
    ASSERT_NE(editedMetadata(), nullptr);
    EXPECT_EQ(editedMetadata()->describe(), description);
    EXPECT_EQ(editedMetadata()->people(), QStringList({ "Anna Berg", "Bob Berg" }));
    ASSERT_TRUE(editedMetadata()->date().has_value());
    EXPECT_EQ(editedMetadata()->date()->date(), day);
    ASSERT_NE(editedMetadata()->place(), nullptr);
    EXPECT_EQ(editedMetadata()->place()->city(), QStringLiteral("Rome"));
    ASSERT_NE(editedMetadata()->place()->location(), nullptr) << "the described place keeps a position";
    shots.step(QStringLiteral("description-applied"));

    ASSERT_TRUE(clickSave());
    ASSERT_EQ(newSavedFiles(desktop), QStringList { QStringLiteral("Berg front MultiPage.tif") });
    const QString saved = QDir(desktop).filePath(QStringLiteral("Berg front MultiPage.tif"));
    EXPECT_TRUE(newSavedFiles(documentsFolder).isEmpty());
    EXPECT_EQ(pageCount(saved), 2);
    const QJsonObject tags = exiftoolTags(saved);
    EXPECT_EQ(tags[QStringLiteral("DateTimeOriginal")].toString().left(10), QStringLiteral("1965:07:14"));
    EXPECT_EQ(tags[QStringLiteral("City")].toString(), QStringLiteral("Rome"));
    EXPECT_EQ(tags[QStringLiteral("State")].toString(), QStringLiteral("Lazio"));
    EXPECT_EQ(tags[QStringLiteral("Country")].toString(), QStringLiteral("Italy"));
    EXPECT_NEAR(tags[QStringLiteral("GPSLatitude")].toDouble(), 41.89, 0.05);
    EXPECT_NEAR(tags[QStringLiteral("GPSLongitude")].toDouble(), 12.51, 0.05);
    EXPECT_EQ(tags[QStringLiteral("GPSLatitudeRef")].toString(), QStringLiteral("N"));
    EXPECT_EQ(tags[QStringLiteral("GPSLongitudeRef")].toString(), QStringLiteral("E"));
    EXPECT_EQ(jsonTexts(tags[QStringLiteral("Keywords")]), QStringList({ "Anna Berg", "Bob Berg" }));
    EXPECT_EQ(jsonTexts(tags[QStringLiteral("Subject")]), QStringList({ "Anna Berg", "Bob Berg" }));
    EXPECT_EQ(tags[QStringLiteral("ImageDescription")].toString(), description);
    EXPECT_TRUE(scans.unchanged()) << "the picked files are only read";

    // Empty again for the next print.
    ASSERT_TRUE(waitOnMainQueue([&] {
        return imageView("leftImageView")->imageFile().isEmpty() && imageView("rightImageView")->imageFile().isEmpty();
    }));
    EXPECT_TRUE(flip->findChild<QWidget*>(QStringLiteral("leftImagePlaceholderView"))->isVisible());
    EXPECT_TRUE(flip->findChild<QWidget*>(QStringLiteral("rightImagePlaceholderView"))->isVisible());
    for (const char* name : { "dateField", "cityField", "countryField", "latitudeField", "descriptionField" }) {
        EXPECT_TRUE(field(name)->text().isEmpty()) << name;
    }
    EXPECT_TRUE(peopleField()->tokens().isEmpty());
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_TRUE(tagging->findChild<QLineEdit*>(QStringLiteral("peopleField"))->text().isEmpty());
    shots.step(QStringLiteral("saved"));

    // The next print: the tagging panel offers the people, the place and the date used, and the
    // inspector completes the names of the people list.
    PickedScans next(
        scansFolder + QStringLiteral("/Berg 2 front.tif"), scansFolder + QStringLiteral("/Berg 2 back.jpg"));
    ASSERT_TRUE(writeFrontScan(next.front));
    ASSERT_TRUE(writeBackScan(next.back));
    drop(next);
    drainMainQueue();
    auto* recentPeople = tagging->findChild<QComboBox*>(QStringLiteral("popupPeople"));
    auto* recentPlaces = tagging->findChild<QComboBox*>(QStringLiteral("popupLocations"));
    auto* recentDates = tagging->findChild<QComboBox*>(QStringLiteral("popupDates"));
    ASSERT_EQ(recentPeople->count(), 2);
    EXPECT_EQ(recentPeople->itemText(1), QStringLiteral("Anna Berg, Bob Berg"));
    ASSERT_EQ(recentPlaces->count(), 2);
    EXPECT_TRUE(recentPlaces->itemText(1).contains(QStringLiteral("Rome"))) << recentPlaces->itemText(1).toStdString();
    ASSERT_EQ(recentDates->count(), 2);
    EXPECT_EQ(recentDates->itemText(1), ReadableMetadata::mediumDateFormatter().format(QDateTime(day, QTime(0, 0))));
    QLineEdit* input = peopleField()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("an"));
    QCompleter* completer = peopleField()->completer();
    ASSERT_TRUE(waitOnMainQueue([&] { return completer->popup()->isVisible(); }));
    EXPECT_EQ(completer->completionModel()->index(0, 0).data().toString(), QStringLiteral("Anna Berg"));
    shots.step(QStringLiteral("next-print-offered"));
    // Only looked: the offer closed and the letters taken back, so no name is added.
    QTest::keyClick(completer->popup(), Qt::Key_Escape);
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClick(input, Qt::Key_Backspace);
    // Each recent value fills the next description from the keyboard: Space opens a pop-up's list,
    // Down and Return choose.
    for (QComboBox* box : { recentPeople, recentPlaces, recentDates }) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        ASSERT_TRUE(waitOnMainQueue([box] { return box->view()->isVisible(); }));
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
    }
    ASSERT_TRUE(waitOnMainQueue([&] {
        return tagging->findChild<QLineEdit*>(QStringLiteral("peopleField"))->text()
            == QStringLiteral("Anna Berg, Bob Berg")
            && tagging->findChild<QLineEdit*>(QStringLiteral("locationField"))
                   ->text()
                   .startsWith(QStringLiteral("Rome"))
            && !tagging->findChild<QLineEdit*>(QStringLiteral("dateField"))->text().isEmpty();
    }));
    EXPECT_TRUE(peopleField()->tokens().isEmpty());
    shots.step(QStringLiteral("recent-values"));
}

// Tags typed for a print whose save goes wrong, kept while the user mends the cause.
class SaveRoadAfterAFault : public SaveRoad {
protected:
    void typeTags()
    {
        typeDate(day);
        typePeople(people);
    }

    // The pair and its tags are still in the state and in the inspector, ready for another try.
    void expectTagsKept(const PickedScans& scans)
    {
        ASSERT_TRUE(hasBothPhotos());
        EXPECT_EQ(pair()->primaryPhoto(), QUrl::fromLocalFile(scans.front));
        EXPECT_EQ(pair()->secondaryPhoto(), QUrl::fromLocalFile(scans.back));
        ASSERT_NE(editedMetadata(), nullptr);
        ASSERT_TRUE(editedMetadata()->date().has_value());
        EXPECT_EQ(editedMetadata()->date()->date(), day);
        EXPECT_EQ(editedMetadata()->people(), people);
        EXPECT_EQ(
            field("dateField")->text(), ReadableMetadata::mediumDateFormatter().format(QDateTime(day, QTime(0, 0))));
        EXPECT_EQ(peopleField()->tokens(), people);
        EXPECT_TRUE(saveButton()->isEnabled());
        EXPECT_TRUE(scans.unchanged()) << "the picked files are only read";
    }

    // One new file in the folder, named after the front, holding the tags typed before the fault.
    void expectSavedWithTags(const QString& front, const QString& folder)
    {
        const QString name = QFileInfo(front).completeBaseName() + QStringLiteral(" MultiPage.tif");
        ASSERT_EQ(newSavedFiles(folder), QStringList { name });
        const QString saved = QDir(folder).filePath(name);
        EXPECT_EQ(pageCount(saved), 2);
        const QJsonObject tags = exiftoolTags(saved);
        EXPECT_EQ(tags[QStringLiteral("DateTimeOriginal")].toString().left(10), QStringLiteral("1931:05:02"));
        EXPECT_EQ(jsonTexts(tags[QStringLiteral("Keywords")]), people);
    }

    const QDate day { 1931, 5, 2 };
    const QStringList people { QStringLiteral("Ida Lund"), QStringLiteral("Olof Lund") };
};

// A scan with an image's extension that holds no readable image, on either side.
struct UnreadableScanCase {
    const char* name;
    FlipPhotoViewModel::Side side;
    std::function<QByteArray()> bytes;
};

void PrintTo(const UnreadableScanCase& scan, std::ostream* out)
{
    *out << scan.name;
}

class UnreadableScan : public SaveRoadAfterAFault, public testing::WithParamInterface<UnreadableScanCase> { };

// A scan that holds no image is refused as soon as it is dropped, with the reason in the window,
// and nothing is picked; once the side is scanned again into the same file, it is taken, tagged
// and saved like any other.
TEST_P(UnreadableScan, IsRefusedAtTheDropAndTakenOnceScannedAgain)
{
    const UnreadableScanCase& scan = GetParam();
    const bool front = scan.side == FlipPhotoViewModel::Side::front;
    RoadScreenshots shots(window, QStringLiteral("unreadable-") + QString::fromLatin1(scan.name));
    // A print of its own for each case, as the saved files of one process share the Desktop.
    const QString print = QStringLiteral("Lund ") + QString::fromLatin1(scan.name);
    PickedScans scans(scansFolder + QLatin1Char('/') + print + QStringLiteral(" front.tif"),
        scansFolder + QLatin1Char('/') + print + QStringLiteral(" back.jpg"));
    const QString unreadable = front ? scans.front : scans.back;
    ASSERT_TRUE(front ? writeBackScan(scans.back) : writeFrontScan(scans.front));
    ASSERT_TRUE(writeBytes(unreadable, scan.bytes()));
    scans.remember();

    EXPECT_FALSE(
        dropFiles(flip->findChild<QWidget*>(front ? QStringLiteral("leftDropView") : QStringLiteral("rightDropView")),
            { QUrl::fromLocalFile(unreadable) }));
    EXPECT_FALSE(pair() && (front ? pair()->primaryPhoto() : pair()->secondaryPhoto()));
    ASSERT_TRUE(flipMessage()->isVisible());
    const QString message = flipMessage()->text();
    EXPECT_TRUE(message.contains(QStringLiteral("not an image"))) << message.toStdString();
    EXPECT_TRUE(message.contains(unreadable)) << message.toStdString();
    EXPECT_TRUE(scans.unchanged());
    shots.step(QStringLiteral("refused"));

    ASSERT_TRUE(front ? writeFrontScan(scans.front) : writeBackScan(scans.back));
    scans.remember();
    drop(scans);
    EXPECT_FALSE(flipMessage()->isVisible()) << "the message goes with the next photo";
    const VXImageView* scannedAgain = imageView(front ? "leftImageView" : "rightImageView");
    EXPECT_FALSE(scannedAgain->failed());
    EXPECT_FALSE(scannedAgain->image().isNull());
    typeTags();
    shots.step(QStringLiteral("scanned-again-and-tagged"));
    ASSERT_TRUE(clickSave());
    expectSavedWithTags(scans.front, desktop);
    EXPECT_TRUE(scans.unchanged());
    shots.step(QStringLiteral("saved"));
}

// The start of a real 16-bit TIFF scan, cut off inside its first strip.
QByteArray truncatedTiff()
{
    const QString whole = QDir::homePath() + QStringLiteral("/whole.tif");
    return writeFrontScan(whole) ? fileBytes(whole).left(300) : QByteArray();
}

QByteArray wordsNotPixels()
{
    return QByteArray("Not a picture, only words.\n").repeated(200);
}

INSTANTIATE_TEST_SUITE_P(SaveRoad, UnreadableScan,
    testing::Values(UnreadableScanCase { "garbage_front", FlipPhotoViewModel::Side::front, wordsNotPixels },
        UnreadableScanCase { "truncated_front", FlipPhotoViewModel::Side::front, truncatedTiff },
        UnreadableScanCase { "garbage_back", FlipPhotoViewModel::Side::back, wordsNotPixels }),
    [](const testing::TestParamInfo<UnreadableScanCase>& info) { return std::string(info.param.name); });

// A front whose file name holds a line feed cannot be handed to the tag tool: the drop is refused
// with the reason in the window and nothing is picked; once the user has renamed the file it is
// taken, tagged and saved like any other.
TEST_F(SaveRoadAfterAFault, FrontWithALineFeedInItsName)
{
    RoadScreenshots shots(window, QStringLiteral("line-feed"));
    PickedScans scans(scansFolder + QStringLiteral("/Lund\nfront.tif"), scansFolder + QStringLiteral("/Lund back.jpg"));
    ASSERT_TRUE(writeFrontScan(scans.front));
    ASSERT_TRUE(writeBackScan(scans.back));
    scans.remember();

    EXPECT_FALSE(
        dropFiles(flip->findChild<QWidget*>(QStringLiteral("leftDropView")), { QUrl::fromLocalFile(scans.front) }));
    EXPECT_FALSE(pair() && pair()->primaryPhoto());
    ASSERT_TRUE(flipMessage()->isVisible());
    EXPECT_TRUE(flipMessage()->text().contains(QStringLiteral("line break"))) << flipMessage()->text().toStdString();
    EXPECT_TRUE(flipMessage()->text().contains(QStringLiteral("Lund\\nfront.tif")))
        << flipMessage()->text().toStdString();
    EXPECT_TRUE(scans.unchanged());
    shots.step(QStringLiteral("refused"));

    const QString renamed = scansFolder + QStringLiteral("/Lund front.tif");
    ASSERT_TRUE(QFile::rename(scans.front, renamed));
    PickedScans renamedScans(renamed, scans.back);
    renamedScans.remember();
    drop(renamedScans);
    EXPECT_FALSE(flipMessage()->isVisible()) << "the message goes with the next photo";
    typeTags();
    shots.step(QStringLiteral("renamed-and-tagged"));
    ASSERT_TRUE(clickSave());
    expectSavedWithTags(renamed, desktop);
    EXPECT_EQ(renamedScans.frontBytes, scans.frontBytes);
    EXPECT_TRUE(renamedScans.unchanged());
    shots.step(QStringLiteral("saved"));
}

// What the user does once a save failed because the Desktop cannot take the file.
enum class Remedy { desktopWritableAgain, documentsChosen };

struct RemedyCase {
    const char* name;
    Remedy remedy;
};

void PrintTo(const RemedyCase& remedy, std::ostream* out)
{
    *out << remedy.name;
}

class UnwritableDesktop : public SaveRoadAfterAFault, public testing::WithParamInterface<RemedyCase> {
protected:
    // In the settings scene, the Pelmora folder in Documents chosen and saved; back on the flip
    // photos with the pair.
    void chooseDocumentsInTheSettings(RoadScreenshots& shots)
    {
        ASSERT_TRUE(clickToolbar(window, QStringLiteral("settingsButton")));
        QWidget* settings = shownChild<QWidget>(window, QStringLiteral("settings"));
        ASSERT_NE(settings, nullptr);
        // A radio button takes clicks on its circle and its title only.
        auto* documents = settings->findChild<QRadioButton*>(QStringLiteral("saveToDocumentsButton"));
        QStyleOptionButton option;
        option.initFrom(documents);
        const QRect circle = documents->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, documents);
        QTest::mouseClick(documents, Qt::LeftButton, Qt::NoModifier, circle.center());
        ASSERT_TRUE(documents->isChecked());
        shots.step(QStringLiteral("documents-chosen"));
        QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        ASSERT_TRUE(
            waitOnMainQueue([] { return interfaceStore().state().mainWindow->activeScene() == UIScene::flipImage; }));
        ASSERT_TRUE(findPanels());
    }
};

// A Desktop that cannot take the file: each way fails with a line in the log and keeps the pair
// and its tags; once the Desktop is a writable folder again, or the Pelmora folder in Documents
// is chosen in the settings, Save works there. Permissions do not stop the superuser, so a
// regular file in the Desktop's place is tried always, a read-only Desktop only for other users.
TEST_P(UnwritableDesktop, FailsUntilThereIsAFolderToWrite)
{
    RoadScreenshots shots(window, QStringLiteral("desktop-unwritable-") + QString::fromLatin1(GetParam().name));
    PickedScans scans(scansFolder + QStringLiteral("/Lund front.tif"), scansFolder + QStringLiteral("/Lund back.jpg"));
    ASSERT_TRUE(writeFrontScan(scans.front));
    ASSERT_TRUE(writeBackScan(scans.back));
    scans.remember();
    drop(scans);
    typeTags();
    shots.step(QStringLiteral("tagged"));

    struct Blocking {
        const char* name;
        std::function<bool(const QString& desktop)> block;
        std::function<bool(const QString& desktop)> unblock;
    };
    std::vector<Blocking> ways;
    if (geteuid() != 0) {
        ways.push_back({ "read-only",
            [](const QString& folder) { return chmod(QFile::encodeName(folder).constData(), 0500) == 0; },
            [](const QString& folder) { return chmod(QFile::encodeName(folder).constData(), 0700) == 0; } });
    }
    ways.push_back({ "file-in-its-place",
        [](const QString& folder) {
            return QDir().rename(folder, folder + QStringLiteral(" aside")) && writeBytes(folder, "not a folder\n");
        },
        [](const QString& folder) {
            return QFile::remove(folder) && QDir().rename(folder + QStringLiteral(" aside"), folder);
        } });
    for (const Blocking& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(way.block(desktop));
        bool saved = true;
        const QString printed = QString::fromStdString(capturedOutput([&] { saved = clickSave(); }));
        EXPECT_FALSE(saved);
        EXPECT_TRUE(printed.contains(QStringLiteral("Couldn't save the flip photo"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(desktop)) << printed.toStdString();
        expectTagsKept(scans);
        shots.step(QStringLiteral("save-failed-") + QString::fromLatin1(way.name));
        if (&way != &ways.back()) {
            ASSERT_TRUE(way.unblock(desktop));
        }
    }

    QString folder = desktop;
    switch (GetParam().remedy) {
    case Remedy::desktopWritableAgain:
        ASSERT_TRUE(ways.back().unblock(desktop));
        EXPECT_TRUE(newSavedFiles(desktop).isEmpty());
        break;
    case Remedy::documentsChosen:
        chooseDocumentsInTheSettings(shots);
        folder = documentsFolder;
        expectTagsKept(scans);
        break;
    }
    ASSERT_TRUE(clickSave());
    expectSavedWithTags(scans.front, folder);
    EXPECT_TRUE(scans.unchanged());
    shots.step(QStringLiteral("saved"));
}

// Each remedy runs in a process of its own: the settings chosen in one stay for the next.
INSTANTIATE_TEST_SUITE_P(SaveRoad, UnwritableDesktop,
    testing::Values(RemedyCase { "desktop_writable_again", Remedy::desktopWritableAgain },
        RemedyCase { "documents_chosen", Remedy::documentsChosen }),
    [](const testing::TestParamInfo<RemedyCase>& info) { return std::string(info.param.name); });
