// Runs the description parser over annotated photo-back descriptions and prints how often it
// finds the date, the people and the place the annotations give, for each corpus file and each
// range of one; then how long one description takes over all of them repeated to 10,000
// descriptions, by the clock and by the time the thread ran (which other programs on a busy
// machine do not lengthen), against the date detector alone over the same descriptions (what the
// date field runs as the user types), and whether memory stays flat meanwhile.
//
// usage: description_eval [FILE[@RANGE] ...]
//   RANGE is FIRST-LAST (entry numbers from 1, both included) or -N (the last N entries).
//   Without arguments: shared/eval/descriptions.tsv beside the checkout, whole and its last 30
//   entries, and own-descriptions.tsv beside this source.
//   The goal lines judge every whole file given.

#include "MachineFigures.h"
#include "eventtext/TextTokens.h"
#include "eventtext/VXEventParser.h"
#include "eventtext/VXLogicDateDetector.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// One annotated line of a corpus file. An empty field means that the parser is expected to find
// nothing of that kind.
struct Entry {
    QString text;
    QString date;
    QStringList people;
    QString place;
};

struct Corpus {
    QStringList people;
    QStringList relationships;
    QStringList gedcom;
    std::vector<Entry> entries;
};

QStringList splitList(const QString& text)
{
    // The separator includes its spaces: "Ann | Bob" gives two items, while "Ann|Bob" stays one.
    // Blank items are dropped, so an empty column gives an empty list.
    QStringList items;
    for (const QString& item : text.split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
        if (!item.trimmed().isEmpty()) {
            items.append(item.trimmed());
        }
    }
    return items;
}

// Reads header lines and tab-separated entries in one pass. Only a file that can't be opened gives
// none; a file without entries gives an empty corpus, which evaluate turns down.
std::optional<Corpus> readCorpus(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Corpus corpus;
    QTextStream stream(&file);
    // Set before the first read, so that names and places decode alike on each machine instead of
    // by its locale.
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line)) {
        // A line starting with "# " is never an entry. "# people: Ann | Bob" sets the people list
        // to those two names, a second such line replaces the first, and a header with another
        // prefix is skipped as a remark.
        if (line.startsWith(QStringLiteral("# "))) {
            const QString header = line.mid(2);
            for (auto [prefix, list] : { std::pair { QStringLiteral("people: "), &corpus.people },
                     std::pair { QStringLiteral("relationships: "), &corpus.relationships },
                     std::pair { QStringLiteral("gedcom: "), &corpus.gedcom } }) {
                if (header.startsWith(prefix)) {
                    *list = splitList(header.mid(prefix.size()));
                }
            }
            continue;
        }
        if (line.trimmed().isEmpty()) {
            continue;
        }
        QStringList columns = line.split(QChar('\t'));
        // Trailing columns may be left out. Padding to four keeps the indexing below within
        // bounds, and the missing columns read as nothing expected.
        while (columns.size() < 4) {
            columns.append(QString());
        }
        corpus.entries.push_back({ columns[0], columns[1].trimmed(), splitList(columns[2]), columns[3].trimmed() });
    }
    return corpus;
}

// Writes the parsed place in the form of the corpus's place column, so that the two can be
// compared as text. A place that isn't local and whose name equals its country gives the country
// alone; the others give name and country code, as in "Rome, IT".
QString placeAsAnnotated(const VXParserResult& result)
{
    if (!result.parsedLocation()) {
        return {};
    }
    const VXResolvedPlace& place = result.parsedLocation()->place;
    if (!place.isLocal()) {
        return place.name == place.country ? place.country : place.name + QStringLiteral(", ") + place.countryCode;
    }
    return place.name + QStringLiteral(", ") + place.countryCode;
}

// Place and people names are compared by this folded key on both sides, so spellings that fold
// alike count as equal. Dates are compared as they stand.
QString key(const QString& text)
{
    return eventtext::foldKey(text);
}

void print(const QString& text)
{
    std::fputs((text + QChar('\n')).toUtf8().constData(), stdout);
}

QString ratio(double value)
{
    return QString::number(value, 'f', 3);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The time this thread has run, in milliseconds: on a busy machine, what the work itself took
// without the time other programs had the core.
double threadMilliseconds()
{
    // Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000,000 ns give 2500. Only
    // differences between two readings on the same thread mean anything.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times of one step each, by the clock and by the thread's own running time, sorted.
struct Times {
    std::vector<double> clock;
    std::vector<double> running;

    // Takes both readings when the step has ended. The callers read the thread time before the
    // clock, and here it is read after it, so the running span encloses the clock span and on an
    // idle machine can come out slightly longer.
    void add(std::chrono::steady_clock::time_point start, double runningStart)
    {
        clock.push_back(millisecondsSince(start));
        running.push_back(threadMilliseconds() - runningStart);
    }
    // The two lists are sorted independently, so afterwards the same index no longer refers to the
    // same step in both.
    void sort()
    {
        std::sort(clock.begin(), clock.end());
        std::sort(running.begin(), running.end());
    }
};

// The value below which the given share of the sorted times lie.
double percentile(const std::vector<double>& sorted, double share)
{
    // The list must be sorted and not empty, as size() - 1 would wrap around for an empty one.
    // With 10,000 times, a share of 0.99 gives index 9900, which leaves 99 times above it; the
    // minimum keeps a share of 1 on the last element.
    const std::size_t index = std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())));
    return sorted[index];
}

// What the parser got right of one description.
struct Outcome {
    bool date = false;
    bool place = false;
    int peopleRight = 0;
    int peopleFound = 0;
    int peopleExpected = 0;
};

// Sums of outcomes over a selection. People are pooled before the ratios are taken, so a
// description with many people weighs more than one with a single name.
struct Scores {
    int count = 0;
    int dates = 0;
    int places = 0;
    int peopleRight = 0;
    int peopleFound = 0;
    int peopleExpected = 0;

    void add(const Outcome& outcome)
    {
        ++count;
        dates += outcome.date ? 1 : 0;
        places += outcome.place ? 1 : 0;
        peopleRight += outcome.peopleRight;
        peopleFound += outcome.peopleFound;
        peopleExpected += outcome.peopleExpected;
    }
    // With nothing to divide by, the ratios here and below are 1.0: a corpus that expects no
    // people, and for which none are found, has full precision and recall.
    double dateAccuracy() const { return count > 0 ? double(dates) / count : 1.0; }
    double placeAccuracy() const { return count > 0 ? double(places) / count : 1.0; }
    double precision() const { return peopleFound > 0 ? double(peopleRight) / peopleFound : 1.0; }
    double recall() const { return peopleExpected > 0 ? double(peopleRight) / peopleExpected : 1.0; }
    double f1() const
    {
        // The harmonic mean: 8 right of 10 found and 16 expected gives precision 0.8, recall 0.5
        // and F1 0.8 / 1.3 = 0.615. The test avoids dividing zero by zero when both are 0.
        const double sum = precision() + recall();
        return sum > 0 ? 2 * precision() * recall() / sum : 0.0;
    }
};

// One corpus file, its parser and what the parser got right of each of its descriptions.
struct Evaluated {
    Corpus corpus;
    std::shared_ptr<VXEventParser> parser;
    std::shared_ptr<VXLogicDateDetector> dateDetector;
    // One outcome for each corpus entry, in the same order, so a range of entries is the same
    // range of outcomes.
    std::vector<Outcome> outcomes;
};

// A file, or a range of its entries: from `first` to `last` (numbers from 1, both included), or
// the last `lastCount`.
struct Selection {
    QString path;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t lastCount = 0;

    bool whole() const { return first == 0 && lastCount == 0; }

    // The entries covered in a file of `count` entries: [begin, end) from 0.
    std::pair<std::size_t, std::size_t> entries(std::size_t count) const
    {
        // Bounds are clamped to the file. Of 100 entries, -30 covers [70, 100), 5-10 covers [4,
        // 10) and 90-200 covers [89, 100); of 20 entries, -30 covers them all.
        if (lastCount > 0) {
            return { count - std::min(count, lastCount), count };
        }
        if (first > 0) {
            return { std::min(first - 1, count), std::min(last, count) };
        }
        return { 0, count };
    }
};

std::optional<Selection> selectionFrom(const QString& argument)
{
    const int at = argument.lastIndexOf(QChar('@'));
    if (at < 0) {
        return Selection { argument };
    }
    Selection selection { argument.left(at) };
    const QStringList bounds = argument.mid(at + 1).split(QChar('-'));
    if (bounds.size() != 2) {
        return std::nullopt;
    }
    bool lastOk = false;
    const std::size_t last = bounds[1].toUInt(&lastOk);
    // "-30" splits into an empty first bound and "30", which marks the form that counts from the
    // end. Zero is refused, since a lastCount of 0 stands for no such range.
    if (bounds[0].isEmpty()) {
        selection.lastCount = last;
        return lastOk && last > 0 ? std::optional(selection) : std::nullopt;
    }
    bool firstOk = false;
    selection.first = bounds[0].toUInt(&firstOk);
    selection.last = last;
    return firstOk && lastOk && selection.first > 0 && last >= selection.first ? std::optional(selection)
                                                                               : std::nullopt;
}

// Parses each entry of one file, prints every mismatch and records the outcomes. None covers an
// unreadable file, one without entries and a failed parser or detector alike.
std::optional<Evaluated> evaluate(const QString& path)
{
    auto corpus = readCorpus(path);
    if (!corpus || corpus->entries.empty()) {
        return std::nullopt;
    }
    const auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("en-US"));
    const auto relationships = VXPeopleEntitled::composeRelationshipsFrom(
        VXPeopleEntitled::buildRelationshipsListUsing(corpus->relationships));
    // People and GEDCOM names go in as one list. The parser and the date detector get the same
    // configuration and names, so the baseline is measured under the parser's own conditions. All
    // this reads the corpus before it is moved into the result below.
    const auto entitled = VXPeopleEntitled::entitledUsingPeople(corpus->people + corpus->gedcom, relationships);
    Evaluated evaluated { std::move(*corpus), VXEventParser::parserUsingConfiguration(config, entitled),
        VXLogicDateDetector::detectorUsingConfiguration(config, entitled), {} };
    if (!evaluated.parser || !evaluated.dateDetector) {
        return std::nullopt;
    }
    for (const Entry& entry : evaluated.corpus.entries) {
        const auto result = evaluated.parser->parseNow(entry.text);
        const QString date = result->dateText();
        const QString place = placeAsAnnotated(*result);
        const QStringList persons = result->persons().value_or(QStringList());
        Outcome outcome;
        outcome.date = date == entry.date;
        if (!outcome.date) {
            // The texts go in through one arg call, which replaces the markers in a single pass,
            // so a "%2" inside a description is printed as it is.
            print(QStringLiteral("date  | %1 | expected \"%2\", found \"%3\"").arg(entry.text, entry.date, date));
        }
        outcome.place = key(place) == key(entry.place);
        if (!outcome.place) {
            print(QStringLiteral("place | %1 | expected \"%2\", found \"%3\"").arg(entry.text, entry.place, place));
        }
        // A set of keys, so a name annotated twice for one description is expected once.
        QSet<QString> expected;
        for (const QString& name : entry.people) {
            expected.insert(key(name));
        }
        for (const QString& name : persons) {
            outcome.peopleRight += expected.contains(key(name)) ? 1 : 0;
        }
        outcome.peopleFound = int(persons.size());
        outcome.peopleExpected = int(expected.size());
        // Both comparisons are needed: the first catches a name found but not annotated, the
        // second an annotated name that was missed.
        if (outcome.peopleRight != outcome.peopleFound || outcome.peopleRight != outcome.peopleExpected) {
            print(QStringLiteral("people| %1 | expected \"%2\", found \"%3\"")
                      .arg(entry.text, entry.people.join(QStringLiteral(" | ")), persons.join(QStringLiteral(" | "))));
        }
        evaluated.outcomes.push_back(outcome);
    }
    return evaluated;
}

void printScores(const QString& name, const Scores& scores)
{
    print(QStringLiteral("descriptions: %1 (%2)").arg(scores.count).arg(name));
    print(QStringLiteral("  date accuracy: %1 (%2 of %3)")
              .arg(ratio(scores.dateAccuracy()))
              .arg(scores.dates)
              .arg(scores.count));
    print(QStringLiteral("  people precision: %1, recall: %2, F1: %3 (%4 right, %5 found, %6 expected)")
              .arg(ratio(scores.precision()), ratio(scores.recall()), ratio(scores.f1()))
              .arg(scores.peopleRight)
              .arg(scores.peopleFound)
              .arg(scores.peopleExpected));
    print(QStringLiteral("  place accuracy: %1 (%2 of %3)")
              .arg(ratio(scores.placeAccuracy()))
              .arg(scores.places)
              .arg(scores.count));
}

void goal(const QString& name, double measured, const char* op, double target, int decimals)
{
    // Any operator other than ">=" is judged as "<=". The unrounded value is compared, so 0.9797
    // against 0.98 prints as 0.980 and is still missed.
    const bool met = QByteArray(op) == ">=" ? measured >= target : measured <= target;
    print(QStringLiteral("goal %1: %2 %3 %4 -> %5")
              .arg(name, QString::number(measured, 'f', decimals), QString::fromLatin1(op),
                  QString::number(target, 'f', decimals), met ? QStringLiteral("met") : QStringLiteral("missed")));
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (arguments.isEmpty()) {
        // The macro must expand to a string literal, as it is joined to the path beside it at
        // compile time.
        const QString shared = QStringLiteral(PELMORA_SOURCE_DIR "/../shared/eval/descriptions.tsv");
        arguments << shared << shared + QStringLiteral("@-30")
                  << QStringLiteral(PELMORA_SOURCE_DIR "/bench/description_eval/own-descriptions.tsv");
    }
    std::vector<Selection> selections;
    for (const QString& argument : arguments) {
        const auto selection = selectionFrom(argument);
        if (!selection) {
            std::fprintf(stderr, "description_eval: not FILE, FILE@FIRST-LAST or FILE@-N: %s\n",
                argument.toLocal8Bit().constData());
            return 2;
        }
        selections.push_back(*selection);
    }

    // Each file read, parsed and scored once, in the order first named.
    QStringList paths;
    std::vector<Evaluated> files;
    for (const Selection& selection : selections) {
        // A file named both whole and by range is parsed only once, so its mismatches print once.
        // paths and files grow together, and the index of a path is also the index of its results.
        if (paths.contains(selection.path)) {
            continue;
        }
        auto evaluated = evaluate(selection.path);
        if (!evaluated) {
            std::fprintf(stderr, "description_eval: cannot read a corpus or make a parser from %s\n",
                selection.path.toLocal8Bit().constData());
            return 2;
        }
        paths.append(selection.path);
        files.push_back(std::move(*evaluated));
    }

    std::vector<std::pair<QString, Scores>> wholeFiles;
    for (const Selection& selection : selections) {
        const Evaluated& file = files[std::size_t(paths.indexOf(selection.path))];
        const auto [first, last] = selection.entries(file.outcomes.size());
        Scores scores;
        for (std::size_t i = first; i < last; ++i) {
            scores.add(file.outcomes[i]);
        }
        QString name = selection.path;
        // Only whole files reach the goal lines at the end; a range is printed with its scores but
        // not judged.
        if (selection.whole()) {
            wholeFiles.emplace_back(QFileInfo(selection.path).fileName(), scores);
        } else {
            name += QStringLiteral(", entries %1 to %2").arg(first + 1).arg(last);
        }
        printScores(name, scores);
    }

    // Every description of the files with its own parser and date detector, in turn.
    struct Timed {
        const QString* text;
        const Evaluated* file;
    };
    // The pool points into files and their entries, so files must not change from here on.
    std::vector<Timed> pool;
    for (const Evaluated& file : files) {
        for (const Entry& entry : file.corpus.entries) {
            pool.push_back({ &entry.text, &file });
        }
    }

    // Speed: every description timed on its own, the pool repeated to 10,000 descriptions.
    constexpr std::size_t timedCount = 10000;
    constexpr std::size_t settledCount = 1000;
    Times times;
    double settledMiB = 0;
    for (std::size_t i = 0; i < timedCount; ++i) {
        // Goes round the pool in order: with 300 descriptions, 33 full rounds and then the first
        // 100 again. The pool can't be empty, because evaluate refuses a file without entries.
        const Timed& timed = pool[i % pool.size()];
        const double running = threadMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        const auto result = timed.file->parser->parseNow(*timed.text);
        times.add(start, running);
        // The first 1,000 parses may fill caches, so memory is compared from there on. It is read
        // after the step's times are taken and doesn't count in them. The time lists grow too: the
        // remaining 9,000 steps add 16 bytes each, about 0.14 MB.
        if (i + 1 == settledCount) {
            settledMiB = statusMegabytes("VmRSS");
        }
    }
    const double finalMiB = statusMegabytes("VmRSS");
    times.sort();
    const double p99 = percentile(times.clock, 0.99);
    const double runningP99 = percentile(times.running, 0.99);

    // Baseline: the date detector alone over the same descriptions, as often.
    Times baseline;
    // The same order and number of steps as above, so each description weighs the same in both
    // sets of percentiles.
    for (std::size_t i = 0; i < timedCount; ++i) {
        const Timed& timed = pool[i % pool.size()];
        const double running = threadMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        timed.file->dateDetector->detectDataUsingString(*timed.text, [](const std::optional<QDateTime>&) {});
        baseline.add(start, running);
    }
    baseline.sort();

    const auto figures = [](const std::vector<double>& sorted) {
        return QStringLiteral("median %1 ms, p99 %2 ms")
            .arg(QString::number(percentile(sorted, 0.5), 'f', 3), QString::number(percentile(sorted, 0.99), 'f', 3));
    };
    print(QStringLiteral("time per description over %1 descriptions: %2 by the clock, %3 running")
              .arg(timedCount)
              .arg(figures(times.clock), figures(times.running)));
    print(QStringLiteral("baseline, the date detector alone over the same descriptions: %1 by the clock, %2 running; "
                         "the whole parse takes %3x its median running time")
              .arg(figures(baseline.clock), figures(baseline.running),
                  QString::number(
                      percentile(times.running, 0.5) / std::max(percentile(baseline.running, 0.5), 1e-6), 'f', 1)));
    print(QStringLiteral("resident memory: %1 MiB after %2 descriptions, %3 MiB after %4")
              .arg(QString::number(settledMiB, 'f', 1))
              .arg(settledCount)
              .arg(QString::number(finalMiB, 'f', 1))
              .arg(timedCount));
    for (const auto& [name, scores] : wholeFiles) {
        goal(QStringLiteral("date_accuracy@") + name, scores.dateAccuracy(), ">=", 0.98, 3);
        goal(QStringLiteral("people_f1@") + name, scores.f1(), ">=", 0.98, 3);
        goal(QStringLiteral("people_precision@") + name, scores.precision(), ">=", 0.97, 3);
        goal(QStringLiteral("place_accuracy@") + name, scores.placeAccuracy(), ">=", 0.95, 3);
    }
    goal(QStringLiteral("parse_p99_ms"), p99, "<=", 1.0, 3);
    goal(QStringLiteral("parse_p99_running_ms"), runningP99, "<=", 1.0, 3);
    goal(QStringLiteral("memory_growth_mib"), finalMiB - settledMiB, "<=", 2.0, 1);
    // A missed goal shows only in the printed lines; the exit status is 2 just for bad arguments
    // or a file that can't be evaluated.
    return 0;
}
