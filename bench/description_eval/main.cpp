// Runs the description parser over annotated photo-back descriptions and prints how often it
// finds the date, the people and the place the annotations give, then how long one description
// takes over the corpus repeated to 10,000 descriptions, against a baseline that compiles the date
// expressions again for every description, and whether memory stays flat meanwhile.
//
// usage: description_eval [CORPUS]   (default: shared/eval/descriptions.tsv beside the checkout)

#include "MachineFigures.h"
#include "eventtext/DateRecognizer.h"
#include "eventtext/TextTokens.h"
#include "eventtext/VXEventParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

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
    QStringList items;
    for (const QString& item : text.split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
        if (!item.trimmed().isEmpty()) {
            items.append(item.trimmed());
        }
    }
    return items;
}

std::optional<Corpus> readCorpus(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Corpus corpus;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line)) {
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
        while (columns.size() < 4) {
            columns.append(QString());
        }
        corpus.entries.push_back({ columns[0], columns[1].trimmed(), splitList(columns[2]), columns[3].trimmed() });
    }
    return corpus;
}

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

// The value below which the given share of the sorted times lie.
double percentile(const std::vector<double>& sorted, double share)
{
    const std::size_t index = std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())));
    return sorted[index];
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(PELMORA_SOURCE_DIR "/../shared/eval/descriptions.tsv");
    const auto corpus = readCorpus(path);
    if (!corpus || corpus->entries.empty()) {
        std::fprintf(stderr, "description_eval: cannot read a corpus from %s\n", path.toLocal8Bit().constData());
        return 2;
    }

    const auto config = VXTextRecognitionConfig::localConfigurationUsingLanguage(QStringLiteral("en-US"));
    const auto relationships = VXPeopleEntitled::composeRelationshipsFrom(
        VXPeopleEntitled::buildRelationshipsListUsing(corpus->relationships));
    const auto entitled = VXPeopleEntitled::entitledUsingPeople(corpus->people + corpus->gedcom, relationships);
    const auto parser = VXEventParser::parserUsingConfiguration(config, entitled);
    if (!parser) {
        std::fprintf(stderr, "description_eval: no parser\n");
        return 2;
    }

    int datesRight = 0;
    int placesRight = 0;
    int peopleFound = 0;
    int peopleExpected = 0;
    int peopleRight = 0;
    for (const Entry& entry : corpus->entries) {
        const auto result = parser->parseNow(entry.text);
        const QString date = result->dateText();
        const QString place = placeAsAnnotated(*result);
        const QStringList persons = result->persons().value_or(QStringList());

        if (date == entry.date) {
            ++datesRight;
        } else {
            print(QStringLiteral("date  | %1 | expected \"%2\", found \"%3\"").arg(entry.text, entry.date, date));
        }
        if (key(place) == key(entry.place)) {
            ++placesRight;
        } else {
            print(QStringLiteral("place | %1 | expected \"%2\", found \"%3\"").arg(entry.text, entry.place, place));
        }
        QSet<QString> expected;
        for (const QString& name : entry.people) {
            expected.insert(key(name));
        }
        int right = 0;
        for (const QString& name : persons) {
            right += expected.contains(key(name)) ? 1 : 0;
        }
        peopleRight += right;
        peopleFound += int(persons.size());
        peopleExpected += int(expected.size());
        if (right != int(persons.size()) || right != int(expected.size())) {
            print(QStringLiteral("people| %1 | expected \"%2\", found \"%3\"")
                      .arg(entry.text, entry.people.join(QStringLiteral(" | ")), persons.join(QStringLiteral(" | "))));
        }
    }

    // Speed: every description timed on its own, the corpus repeated to 10,000 descriptions.
    constexpr std::size_t timedCount = 10000;
    constexpr std::size_t settledCount = 1000;
    std::vector<double> times;
    times.reserve(timedCount);
    double settledMiB = 0;
    for (std::size_t i = 0; i < timedCount; ++i) {
        const QString& text = corpus->entries[i % corpus->entries.size()].text;
        const auto start = std::chrono::steady_clock::now();
        const auto result = parser->parseNow(text);
        times.push_back(millisecondsSince(start));
        if (i + 1 == settledCount) {
            settledMiB = statusMegabytes("VmRSS");
        }
    }
    const double finalMiB = statusMegabytes("VmRSS");
    std::sort(times.begin(), times.end());
    const double median = percentile(times, 0.5);
    const double p99 = percentile(times, 0.99);

    // Baseline: the date step alone, with its expressions compiled again for every description.
    const std::size_t baselineCount = std::min<std::size_t>(1000, corpus->entries.size() * 5);
    std::vector<double> baselineTimes;
    for (std::size_t i = 0; i < baselineCount; ++i) {
        const QString& text = corpus->entries[i % corpus->entries.size()].text;
        const auto start = std::chrono::steady_clock::now();
        [[maybe_unused]] const auto date = eventtext::DateRecognizer(config->dateRules()).find(text);
        baselineTimes.push_back(millisecondsSince(start));
    }
    std::sort(baselineTimes.begin(), baselineTimes.end());
    const double baselineMedian = percentile(baselineTimes, 0.5);

    const double count = double(corpus->entries.size());
    const double dateAccuracy = datesRight / count;
    const double placeAccuracy = placesRight / count;
    const double precision = peopleFound > 0 ? double(peopleRight) / peopleFound : 1.0;
    const double recall = peopleExpected > 0 ? double(peopleRight) / peopleExpected : 1.0;
    const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;

    print(QStringLiteral("descriptions: %1 (%2)").arg(corpus->entries.size()).arg(path));
    print(QStringLiteral("date accuracy: %1 (%2 of %3)")
              .arg(ratio(dateAccuracy))
              .arg(datesRight)
              .arg(corpus->entries.size()));
    print(QStringLiteral("people precision: %1, recall: %2, F1: %3 (%4 right, %5 found, %6 expected)")
              .arg(ratio(precision), ratio(recall), ratio(f1))
              .arg(peopleRight)
              .arg(peopleFound)
              .arg(peopleExpected));
    print(QStringLiteral("place accuracy: %1 (%2 of %3)")
              .arg(ratio(placeAccuracy))
              .arg(placesRight)
              .arg(corpus->entries.size()));
    print(QStringLiteral("time per description: median %1 ms, p99 %2 ms over %3 descriptions")
              .arg(QString::number(median, 'f', 3), QString::number(p99, 'f', 3))
              .arg(timedCount));
    print(QStringLiteral("baseline (date expressions compiled per description, date step only): median %1 ms over %2; "
                         "whole parse is %3x faster")
              .arg(QString::number(baselineMedian, 'f', 3))
              .arg(baselineCount)
              .arg(QString::number(baselineMedian / std::max(median, 1e-6), 'f', 1)));
    print(QStringLiteral("resident memory: %1 MiB after %2 descriptions, %3 MiB after %4")
              .arg(QString::number(settledMiB, 'f', 1))
              .arg(settledCount)
              .arg(QString::number(finalMiB, 'f', 1))
              .arg(timedCount));
    const auto goal = [](const char* name, double measured, const char* op, double target, int decimals) {
        const bool met = QByteArray(op) == ">=" ? measured >= target : measured <= target;
        print(QStringLiteral("goal %1: %2 %3 %4 -> %5")
                  .arg(QString::fromLatin1(name), QString::number(measured, 'f', decimals), QString::fromLatin1(op),
                      QString::number(target, 'f', decimals), met ? QStringLiteral("met") : QStringLiteral("missed")));
    };
    goal("date_accuracy", dateAccuracy, ">=", 0.98, 3);
    goal("people_f1", f1, ">=", 0.98, 3);
    goal("people_precision", precision, ">=", 0.97, 3);
    goal("place_accuracy", placeAccuracy, ">=", 0.95, 3);
    goal("parse_p99_ms", p99, "<=", 1.0, 3);
    goal("memory_growth_mib", finalMiB - settledMiB, "<=", 2.0, 1);
    return 0;
}
