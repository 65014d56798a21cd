#include "RoadSupport.h"
#include "ScanPairSupport.h"

#include "AppLogic/Reducers/DataStore.h"
#include "ui/map/MapView.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/widgets/PlaceSearchField.h"
#include "ui/widgets/SourceLineEdit.h"
#include "ui/widgets/StoredPlacesPopup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

const ImageEditingDataRef& pair()
{
    return dataStore().state().active()->imageEditing();
}

const Metadata& pairMetadata()
{
    return *pair()->metadata()->metadata();
}

// Clicks into the field and replaces its text by typing, staying in the field.
void typeWithoutLeaving(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

// Clicks the toolbar button and waits, as long as a loaded machine needs, until the widget of the
// scene it leads to is shown.
template <class Widget>
Widget* openScene(MainWindow* window, const QString& button, const QString& shown)
{
    QTest::mouseClick(window->findChild<QToolButton*>(button), Qt::LeftButton);
    Widget* found = nullptr;
    waitOnMainQueue([&] { return (found = shownChild<Widget>(window, shown)) != nullptr; }, 60000);
    drainMainQueue();
    return found;
}

void wheelOver(QWidget* widget, int angle)
{
    const QPoint position = widget->rect().center();
    QWheelEvent wheel(position, widget->mapToGlobal(position), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Replaces the description's text, recognises it with Return and waits until the place is
// recognised and Apply may be pressed.
bool describe(QWidget* tagging, const QString& text, const QString& place)
{
    auto* view = tagging->findChild<QPlainTextEdit*>(QStringLiteral("taggingTextView"));
    auto* apply = tagging->findChild<QAbstractButton*>(QStringLiteral("applyButton"));
    auto* placeShown = tagging->findChild<QLineEdit*>(QStringLiteral("locationField"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(view, text);
    QTest::keyClick(view, Qt::Key_Return);
    return waitOnMainQueue([&] { return apply->isEnabled() && placeShown->text().startsWith(place); }, 60000);
}

}

// What the user typed or chose stays what they typed or chose: a search result chosen in the
// places scene is the one applied and pinned; text typed in an inspector field survives choosing
// a stored place, and Clear drops it with the pair's other edits; a stray wheel over a recent-value pop-up changes
// nothing.
TEST(EditsRoad, ChoicesAndTypedTextAreKept)
{
    MainWindow* window = openProgramWindow();
    ASSERT_NE(window, nullptr);
    RoadScreenshots shots(window, QStringLiteral("edits"));

    // The places scene: a search with several results, the second chosen, then applied.
    auto* search = openScene<PlaceSearchField>(window, QStringLiteral("placesButton"), QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    auto* map = shownChild<MapView>(window, QStringLiteral("mapView"));
    ASSERT_NE(map, nullptr);
    shots.step(QStringLiteral("places-scene"));
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("Paris"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitOnMainQueue([&] { return search->resultsMenu() != nullptr && map->pin().has_value(); }, 60000));
    const std::vector<LocatedPlaceRef> found = dataStore().state().active()->placeSearch()->places();
    ASSERT_GE(found.size(), 2u);
    const VXLocation& second = *found[1]->location()->location();
    QTest::keyClick(search, Qt::Key_Down);
    QMenu* menu = search->resultsMenu();
    ASSERT_TRUE(waitOnMainQueue([menu] { return menu->isVisible(); }));
    shots.step(QStringLiteral("search-results"));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitOnMainQueue([&] { return map->pin() && qAbs(map->pin()->latitude - second.latitude()) < 1e-6; }))
        << "the map moves to the chosen result";
    EXPECT_NEAR(map->pin()->longitude, second.longitude(), 1e-6);
    shots.step(QStringLiteral("second-result-pinned"));
    const size_t storedBefore = dataStore().state().places()->places().size();
    QTest::mouseClick(shownChild<QPushButton>(window, QStringLiteral("locationSearchApplyButton")), Qt::LeftButton);
    ASSERT_TRUE(waitOnMainQueue([&] { return dataStore().state().places()->places().size() == storedBefore + 1; }));
    const auto stored = std::dynamic_pointer_cast<const LocatedPlace>(dataStore().state().places()->places().back());
    ASSERT_TRUE(stored && stored->location()->location());
    EXPECT_NEAR(stored->location()->location()->latitude(), second.latitude(), 1e-6) << "the chosen result is stored";
    shots.step(QStringLiteral("second-result-applied"));
    ASSERT_NE(openScene<QWidget>(window, QStringLiteral("placesButton"), QStringLiteral("flipImage")), nullptr);

    // A pair dropped on the flip photos.
    QTemporaryDir scansFolder(QDir::homePath() + QStringLiteral("/scans-XXXXXX"));
    const std::optional<ScanPair> scans = writeScanPair(scansFolder.path(), QSize(600, 400));
    ASSERT_TRUE(scans);
    ASSERT_TRUE(dropScanPair(window, *scans));
    ASSERT_TRUE(waitOnMainQueue([] { return pair() && pair()->hasBothPhotos() && pair()->metadata(); }, 60000));
    auto* inspector = window->findChild<InspectorPanelF*>(QStringLiteral("imageInspector"));
    ASSERT_NE(inspector, nullptr);
    const auto field = [inspector](const char* name) { return inspector->findChild<SourceLineEdit*>(name); };
    ASSERT_TRUE(waitOnMainQueue([&] { return field("descriptionField")->isEnabled(); }));

    // Typing a description, then choosing the stored place: both land on the pair.
    typeWithoutLeaving(field("descriptionField"), QStringLiteral("Picnic by the river"));
    QTest::mouseClick(inspector->findChild<QToolButton*>(QStringLiteral("predefinedLocationButton")), Qt::LeftButton);
    StoredPlacesPopup* popup = inspector->storedPlacesPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(waitOnMainQueue([popup] { return popup->isVisible(); }));
    QListWidget* list = popup->list();
    ASSERT_GE(list->count(), 1);
    shots.step(QStringLiteral("stored-places"));
    QListWidgetItem* last = list->item(list->count() - 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(last).center());
    ASSERT_TRUE(waitOnMainQueue([&] { return pairMetadata().place() && pairMetadata().place()->location(); }));
    EXPECT_NEAR(pairMetadata().place()->location()->latitude(), second.latitude(), 1e-6);
    EXPECT_EQ(pairMetadata().describe(), QStringLiteral("Picnic by the river"));
    EXPECT_EQ(field("descriptionField")->text(), QStringLiteral("Picnic by the river"));
    EXPECT_EQ(field("cityField")->text(), QStringLiteral("Paris"));
    shots.step(QStringLiteral("stored-place-and-description"));

    // Clear while typing a city: the pair's edits go, and so does the text being typed.
    typeWithoutLeaving(field("cityField"), QStringLiteral("Dallas"));
    QTest::mouseClick(inspector->findChild<QPushButton*>(QStringLiteral("clearButton")), Qt::LeftButton);
    ASSERT_TRUE(waitOnMainQueue([] { return !pair() || !pair()->metadata(); }));
    EXPECT_TRUE(field("cityField")->text().isEmpty()) << field("cityField")->text().toStdString();
    EXPECT_TRUE(field("descriptionField")->text().isEmpty());
    shots.step(QStringLiteral("cleared"));

    // The pair again, for the description.
    ASSERT_TRUE(dropScanPair(window, *scans));
    ASSERT_TRUE(waitOnMainQueue([] { return pair() && pair()->hasBothPhotos() && pair()->metadata(); }, 60000));
    EXPECT_TRUE(field("cityField")->text().isEmpty()) << "the text dropped by Clear stays dropped";

    // A described print, applied, leaves recent values; a second description is recognised, and a
    // wheel or keys over the closed pop-ups change none of its values.
    auto* tagging = shownChild<QWidget>(window, QStringLiteral("languageTagging"));
    ASSERT_NE(tagging, nullptr);
    ASSERT_TRUE(describe(tagging, QStringLiteral("Picnic in Boston, July 1965"), QStringLiteral("Boston")));
    QTest::mouseClick(tagging->findChild<QAbstractButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    ASSERT_TRUE(waitOnMainQueue([] { return pairMetadata().date().has_value(); }));
    ASSERT_TRUE(describe(tagging, QStringLiteral("Picnic in Oslo, May 1961"), QStringLiteral("Oslo")));
    QStringList recognised;
    for (const char* name : { "dateField", "locationField", "peopleField" }) {
        recognised << tagging->findChild<QLineEdit*>(name)->text();
    }
    for (const char* name : { "popupDates", "popupLocations", "popupPeople" }) {
        auto* box = tagging->findChild<QComboBox*>(name);
        box->setFocus();
        wheelOver(box, -120);
        wheelOver(box, 120);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_End);
        EXPECT_EQ(box->currentIndex(), 0) << name;
    }
    ASSERT_GE(tagging->findChild<QComboBox*>("popupDates")->count(), 2) << "there were recent dates to wheel to";
    drainMainQueue();
    QStringList shown;
    for (const char* name : { "dateField", "locationField", "peopleField" }) {
        shown << tagging->findChild<QLineEdit*>(name)->text();
    }
    EXPECT_EQ(shown, recognised);
    shots.step(QStringLiteral("wheel-over-pop-ups"));
    QTest::mouseClick(tagging->findChild<QAbstractButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    ASSERT_TRUE(waitOnMainQueue([] { return pairMetadata().date() && pairMetadata().date()->date().year() == 1961; }));
    shots.step(QStringLiteral("second-description-applied"));
}
