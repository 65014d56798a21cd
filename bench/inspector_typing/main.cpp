// Times the inspector while the user types, with 10,000 names in the people lists:
// - a keystroke in the people field until it has painted: the completions of the typed text over
//   all names, the completer's list and its popup, and the paint; the baseline is the same
//   keystroke in a plain line edit, also until it has painted;
// - the end of a field edit until the new state is published and the panel shows it: the intent,
//   the data reducer, the store's publishing and the panel's refill; the baseline is the same
//   command dispatched to a store that nobody watches.
// Both run offscreen with the offline map; the reducer's log lines are sent to /dev/null.

#include "AppLogic/Intents/User.h"
#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Reducers/InterfaceReducer.h"
#include "shell/FileLogger.h"
#include "shell/Stores.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/widgets/PeopleTokenField.h"
#include "ui/widgets/SourceLineEdit.h"
#include "view/InspectorViewModel.h"
#include "view/ViewContext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int peopleCount = 10000;
constexpr int typedNames = 400;
constexpr int typedPrefix = 5;
constexpr int fieldEdits = 600;
constexpr double goalMilliseconds = 8.0;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const size_t index
        = std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
    return samples[index];
}

void setDefault(const char* name, const char* value)
{
    if (qEnvironmentVariableIsEmpty(name)) {
        qputenv(name, value);
    }
}

QStringList names()
{
    const QStringList first { "Anna", "Bob", "Carl", "Dora", "Emil", "Frida", "Gustav", "Hanna", "Ida", "Jonas",
        "Karin", "Lars", "Maja", "Nils", "Olga", "Per", "Rut", "Sven", "Tove", "Ulf" };
    const QStringList last { "Berg", "Lind", "Holm", "Strand", "Dahl", "Ek", "Falk", "Lund", "Nord", "Sand" };
    QStringList all;
    for (int index = 0; all.size() < peopleCount; ++index) {
        all << QStringLiteral("%1 %2 %3")
                   .arg(first[index % first.size()], last[(index / first.size()) % last.size()])
                   .arg(index / (first.size() * last.size()));
    }
    return all;
}

// Standard output goes to /dev/null while the reducer runs.
class QuietOutput {
public:
    QuietOutput()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

DataState startState(const QStringList& everyone)
{
    const VXLocationRef location = VXLocation::locationUsingLatitude(59.3293, 18.0686);
    const VXTarnvelRef place
        = VXTarnvel::tarnvelUsingSublocation(QStringLiteral("Gamla stan"), QStringLiteral("Stockholm"), std::nullopt,
            std::nullopt, QStringLiteral("Sweden"), QStringLiteral("SE"), location);
    const ReadableMetadataRef metadata
        = ReadableMetadata::fromFile(Metadata().with({ .date = QDateTime(QDate(1961, 6, 24), QTime(11, 0)),
            .describe = QStringLiteral("Midsummer"),
            .people = QStringList { everyone[0] },
            .place = place }));
    const auto pair = std::make_shared<const ImageEditingData>(QUrl::fromLocalFile(QStringLiteral("/scans/front.tif")),
        QUrl::fromLocalFile(QStringLiteral("/scans/back.tif")), metadata);
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}),
        std::make_shared<const ActiveData>(nullptr, GalleryItemSet {}, nullptr, pair, nullptr),
        std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(
            everyone.mid(0, 8000), everyone.mid(8000, 1000), QStringList {}, everyone.mid(9000)),
        SettingsData::defaults());
}

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count_;
        }
        return false;
    }

private:
    int count_ = 0;
};

// Each keystroke is timed from the key press until the field has painted what it caused (and
// everything else the same pass of the event loop paints, such as the completer's popup).
std::vector<double> keystrokes(QLineEdit* input, const QStringList& typed, QCompleter* completer)
{
    const PaintCount paints(input);
    std::vector<double> samples;
    for (const QString& name : typed) {
        for (const QChar character : name.left(typedPrefix)) {
            const int paintsBefore = paints.count();
            const auto start = Clock::now();
            QTest::keyClick(input, character.toLatin1());
            while (paints.count() == paintsBefore && millisecondsSince(start) < 1000) {
                QApplication::processEvents();
            }
            samples.push_back(millisecondsSince(start));
        }
        input->clear();
        if (completer) {
            completer->popup()->hide();
        }
        QApplication::processEvents();
    }
    return samples;
}

}

int main(int argc, char* argv[])
{
    // Like the tests: offscreen, the offline map.
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("PELMORA_MAP_THEME", "earth/plain/plain.dgml");
    QApplication application(argc, argv);
    ReadableMetadata::useDateDetector({});

    const QStringList everyone = names();
    QTemporaryDir logs;
    FileLogger logger(FileLogger::Options { logs.path(), {}, [] { return QDateTime::currentDateTime(); }, 5000 });
    DataEffectContext effects(programDataServices());
    DataStore store(makeDataReducer(effects), startState(everyone));
    effects.attach(store);
    InterfaceStore interface(makeInterfaceReducer(programInterfaceServices()), initialInterfaceState());
    ObservableVariable<InterfaceStatelessAction> stateless(InterfaceStatelessAction::initial);
    const IntentTargets targets { store, interface, stateless, [&logger] { return logger.logsFolderURL(); }, [] {} };
    const ViewContext context { readerOf(store), readerOf(interface), readerOf(stateless),
        [&targets](const UserAction& intent) { User::perform(intent, targets); },
        [&interface](const InterfaceAction& command) { interface.dispatch(command); }, [](const QString&) {},
        std::make_shared<ListDrafts>(), programViewServices(), [](const QString&, const QStringList&) {} };

    InspectorPanelF panel(InspectorViewModel::make(context));
    panel.resize(520, 900);
    panel.show();
    QApplication::setActiveWindow(&panel);
    if (!QTest::qWaitForWindowExposed(&panel)) {
        std::fprintf(stderr, "the inspector's window was not shown\n");
        return 1;
    }

    QStringList typed;
    QRandomGenerator random(19);
    for (int index = 0; index < typedNames; ++index) {
        typed << everyone[static_cast<int>(random.bounded(static_cast<quint32>(everyone.size())))];
    }

    auto* people = panel.findChild<PeopleTokenField*>(QStringLiteral("peopleTokensField"));
    people->input()->setFocus();
    const std::vector<double> tokenKeys = keystrokes(people->input(), typed, people->completer());
    QLineEdit plain;
    plain.show();
    const std::vector<double> plainKeys = keystrokes(&plain, typed, nullptr);

    auto* city = panel.findChild<SourceLineEdit*>(QStringLiteral("cityField"));
    auto* description = panel.findChild<SourceLineEdit*>(QStringLiteral("descriptionField"));
    auto* date = panel.findChild<SourceLineEdit*>(QStringLiteral("dateField"));
    std::vector<double> edits;
    std::vector<double> bareDispatches;
    {
        const QuietOutput quiet;
        for (int index = 0; index < fieldEdits; ++index) {
            SourceLineEdit* editor = index % 3 == 0 ? city : index % 3 == 1 ? description : date;
            const QString text = editor == date ? ReadableMetadata::mediumDateFormatter().format(
                                     QDateTime(QDate(1960, 1, 1).addDays(index), QTime(0, 0)))
                                                : QStringLiteral("Edit %1").arg(index);
            editor->setText(text);
            const ReadableMetadataRef before = store.state().active()->imageEditing()->metadata();
            const auto start = Clock::now();
            editor->endEditing();
            edits.push_back(millisecondsSince(start));
            if (store.state().active()->imageEditing()->metadata() == before) {
                std::fprintf(stderr, "edit %d was not published\n", index);
                return 1;
            }
        }

        DataEffectContext unwatchedEffects(programDataServices());
        DataStore unwatched(makeDataReducer(unwatchedEffects), startState(everyone));
        unwatchedEffects.attach(unwatched);
        for (int index = 0; index < fieldEdits; ++index) {
            const ReadableMetadataRef next = unwatched.state().active()->imageEditing()->metadata()->withCity(
                QStringLiteral("Edit %1").arg(index));
            const auto start = Clock::now();
            unwatched.dispatch(DataActions::UpdateMetadata { next });
            bareDispatches.push_back(millisecondsSince(start));
        }
    }

    const double keyP99 = percentile(tokenKeys, 0.99);
    const double plainP99 = percentile(plainKeys, 0.99);
    const double editP99 = percentile(edits, 0.99);
    const double bareP99 = percentile(bareDispatches, 0.99);
    std::printf("people: %d names; %zu keystrokes, %zu field edits\n", peopleCount, tokenKeys.size(), edits.size());
    std::printf("people field keystroke: median %.3f ms, p99 %.3f ms; plain line edit p99 %.3f ms, ratio %.1f\n",
        percentile(tokenKeys, 0.5), keyP99, plainP99, keyP99 / plainP99);
    std::printf(
        "field edit to published state: median %.3f ms, p99 %.3f ms; unwatched dispatch p99 %.3f ms, ratio %.1f\n",
        percentile(edits, 0.5), editP99, bareP99, editP99 / bareP99);
    std::printf("goal people_keystroke_p99_ms: %.3f <= %.0f -> %s\n", keyP99, goalMilliseconds,
        keyP99 <= goalMilliseconds ? "met" : "missed");
    std::printf("goal field_edit_to_state_p99_ms: %.3f <= %.0f -> %s\n", editP99, goalMilliseconds,
        editP99 <= goalMilliseconds ? "met" : "missed");
    return 0;
}
