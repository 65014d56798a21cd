#include "RoadSupport.h"
#include "TestImages.h"

#include "AppLogic/Reducers/DataStore.h"
#include "metadata/ReadableMetadata.h"
#include "ui/map/MapView.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/widgets/PeopleTokenField.h"
#include "ui/widgets/PlaceSearchField.h"
#include "ui/widgets/SourceLineEdit.h"
#include "ui/widgets/VXImageView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

const ImageEditingDataRef& pair()
{
    return dataStore().state().active()->imageEditing();
}

}

// A user who keeps a people list picks a front and back, then tags the pair in the inspector: a
// date, people with completion and a group, and a place found by name and applied from the map.
TEST(InspectorRoad, TagAPickedPairWithDatePeopleAndAFoundPlace)
{
    MainWindow* window = openProgramWindow();
    ASSERT_NE(window, nullptr);
    RoadScreenshots shots(window, QStringLiteral("inspector"));
    shots.step(QStringLiteral("window"));

    // The people list, typed in the people scene.
    ASSERT_TRUE(clickToolbar(window, QStringLiteral("peopleButton")));
    auto* names = window->findChild<QPlainTextEdit*>(QStringLiteral("textEditorView"));
    ASSERT_NE(names, nullptr);
    QTest::mouseClick(names->viewport(), Qt::LeftButton);
    for (const char* line : { "Anna Berg", "Bob Berg", "Carla Diaz", "#family=Anna Berg,Bob Berg" }) {
        QTest::keyClicks(names, QString::fromUtf8(line));
        QTest::keyClick(names, Qt::Key_Return);
    }
    ASSERT_EQ(dataStore().state().people()->people(),
        QStringList({ "Anna Berg", "Bob Berg", "Carla Diaz", "#family=Anna Berg,Bob Berg" }));
    shots.step(QStringLiteral("people-list"));
    ASSERT_TRUE(clickToolbar(window, QStringLiteral("peopleButton")));

    // The pair: a front and a back dropped on the flip photos.
    QTemporaryDir scans(QDir::homePath() + QStringLiteral("/scans-XXXXXX"));
    const QString front = scans.filePath(QStringLiteral("front scan.tif"));
    ASSERT_TRUE(writeTiff16(front,
        { TiffPage { 600, 400, [](int, int y) { return y < 200 ? QColor(Qt::darkCyan) : QColor(Qt::darkYellow); } } }));
    const QString back = scans.filePath(QStringLiteral("back scan.jpg"));
    QImage backImage(400, 600, QImage::Format_RGB32);
    backImage.fill(Qt::lightGray);
    ASSERT_TRUE(backImage.save(back, "JPEG"));
    ASSERT_TRUE(dropFiles(window->findChild<QWidget*>(QStringLiteral("leftDropView")), { QUrl::fromLocalFile(front) }));
    ASSERT_TRUE(dropFiles(window->findChild<QWidget*>(QStringLiteral("rightDropView")), { QUrl::fromLocalFile(back) }));
    ASSERT_TRUE(waitOnMainQueue([] { return pair() && pair()->hasBothPhotos() && pair()->metadata(); }, 60000));
    auto* left = window->findChild<VXImageView*>(QStringLiteral("leftImageView"));
    auto* right = window->findChild<VXImageView*>(QStringLiteral("rightImageView"));
    ASSERT_TRUE(waitOnMainQueue([&] { return !left->image().isNull() && !right->image().isNull(); }, 30000));
    shots.step(QStringLiteral("pair-picked"));

    auto* inspector = window->findChild<InspectorPanelF*>(QStringLiteral("imageInspector"));
    ASSERT_NE(inspector, nullptr);
    const auto field = [inspector](const char* name) { return inspector->findChild<SourceLineEdit*>(name); };
    ASSERT_TRUE(waitOnMainQueue([&] { return field("dateField")->isEnabled(); }));

    // A date.
    const QDateTime day(QDate(1965, 7, 14), QTime(0, 0));
    typeInto(field("dateField"), ReadableMetadata::mediumDateFormatter().format(day));
    ASSERT_TRUE(pair()->metadata()->metadata()->date().has_value());
    EXPECT_EQ(pair()->metadata()->metadata()->date()->date(), day.date());
    shots.step(QStringLiteral("date-typed"));

    // People: one by completion, then a group.
    auto* people = inspector->findChild<PeopleTokenField*>(QStringLiteral("peopleTokensField"));
    QLineEdit* input = people->input();
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("car"));
    QCompleter* completer = people->completer();
    ASSERT_TRUE(waitOnMainQueue([&] { return completer->popup()->isVisible(); }));
    shots.step(QStringLiteral("people-completion"));
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(people->tokens(), QStringList({ "Carla Diaz" }));
    QTest::keyClicks(input, QStringLiteral("#Family,"));
    EXPECT_EQ(people->tokens(), QStringList({ "Carla Diaz", "Anna Berg", "Bob Berg" }));
    shots.step(QStringLiteral("people-tokens"));
    QTest::keyClick(input, Qt::Key_Tab);
    ASSERT_TRUE(pair()->metadata()->metadata()->people().has_value());
    EXPECT_EQ(*pair()->metadata()->metadata()->people(), QStringList({ "Carla Diaz", "Anna Berg", "Bob Berg" }));

    // A place found by name, pinned on the map, then applied.
    const OptionalMapPin pin = searchPlace(inspector, QStringLiteral("Reykjavik"));
    ASSERT_TRUE(pin.has_value());
    EXPECT_TRUE(pin->title.contains(QStringLiteral("Reykjavik"))) << pin->title.toStdString();
    EXPECT_NEAR(pin->latitude, 64.1355, 0.01);
    EXPECT_NEAR(pin->longitude, -21.8954, 0.01);
    shots.step(QStringLiteral("place-found"));
    QTest::mouseClick(inspector->findChild<QPushButton*>(QStringLiteral("locationApplyButton")), Qt::LeftButton);
    ASSERT_TRUE(waitOnMainQueue([&] { return field("cityField")->text() == QStringLiteral("Reykjavik"); }));
    shots.step(QStringLiteral("place-applied"));

    // The data store holds each value, and each field shows where its value came from.
    const MetadataRef& metadata = pair()->metadata()->metadata();
    const MetadataSourceRef& source = pair()->metadata()->source();
    ASSERT_TRUE(metadata->place());
    EXPECT_EQ(metadata->place()->city(), QStringLiteral("Reykjavik"));
    ASSERT_TRUE(metadata->place()->location());
    EXPECT_NEAR(metadata->place()->location()->latitude(), 64.1355, 0.01);
    EXPECT_EQ(metadata->date()->date(), day.date());
    EXPECT_EQ(*metadata->people(), QStringList({ "Carla Diaz", "Anna Berg", "Bob Berg" }));
    EXPECT_EQ(source->date(), DataSource::user);
    EXPECT_EQ(source->people(), DataSource::user);
    EXPECT_EQ(source->place()->city(), DataSource::user);
    EXPECT_EQ(source->describe(), DataSource::file);
    EXPECT_EQ(field("dateField")->look(), SourceLook::modified);
    EXPECT_EQ(field("cityField")->look(), SourceLook::modified);
    EXPECT_EQ(field("countryField")->look(), SourceLook::modified);
    EXPECT_EQ(field("latitudeField")->look(), SourceLook::modified);
    EXPECT_EQ(field("descriptionField")->look(), SourceLook::saved);
    EXPECT_EQ(people->look(), SourceLook::modified);
    EXPECT_TRUE(field("dateField")->font().bold());
    EXPECT_FALSE(field("descriptionField")->font().bold());
    auto* search = inspector->findChild<PlaceSearchField*>(QStringLiteral("locationSearchField"));
    EXPECT_TRUE(search->text().isEmpty()) << "applying clears the search";

    // In a 1280 x 800 window the inspector scrolls, and the wheel over its place search scrolls it
    // as over any field that takes no wheel: sent by the X server, as a mouse sends it.
    window->resize(1280, 800);
    auto* scroll = inspector->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitOnMainQueue([bar] { return bar->maximum() > 0; }));
    bar->setValue(0);
    shots.step(QStringLiteral("window-1280x800"));
    const QPoint over = search->mapToGlobal(search->rect().center()) * search->devicePixelRatioF();
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                  { QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y()),
                      QStringLiteral("click"), QStringLiteral("5") }),
        0);
    EXPECT_TRUE(waitOnMainQueue([bar] { return bar->value() > 0; }, 10000));
    shots.step(QStringLiteral("wheel-over-search"));

    // The search field's clear button fades out after the search was cleared; its animation lets
    // itself go once it ends, which needs the event loop, so the road ends once it has.
    ASSERT_TRUE(waitOnMainQueue([search] {
        for (QToolButton* button : search->findChildren<QToolButton*>()) {
            if (button->defaultAction() != nullptr
                && button->defaultAction()->objectName() == QStringLiteral("_q_qlineeditclearaction")) {
                return button->property("opacity").toReal() == 0;
            }
        }
        return true;
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
