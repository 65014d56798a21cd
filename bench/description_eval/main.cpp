// Runs the description parser over annotated photo-back descriptions and prints how often it
// finds the date, the people and the place the annotations give.
//
// usage: description_eval [CORPUS]   (default: shared/eval/descriptions.tsv beside the checkout)

#include "eventtext/TextTokens.h"
#include "eventtext/VXEventParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTextStream>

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
            for (auto [prefix, list] : {std::pair{QStringLiteral("people: "), &corpus.people},
                                        std::pair{QStringLiteral("relationships: "), &corpus.relationships},
                                        std::pair{QStringLiteral("gedcom: "), &corpus.gedcom}}) {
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
        corpus.entries.push_back({columns[0], columns[1].trimmed(), splitList(columns[2]), columns[3].trimmed()});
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

QString key(const QString& text) { return eventtext::foldKey(text); }

void print(const QString& text) { std::fputs((text + QChar('\n')).toUtf8().constData(), stdout); }

QString ratio(double value) { return QString::number(value, 'f', 3); }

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
    const auto relationships = VXPeopleEntitled::composeRelationshipsFrom(VXPeopleEntitled::buildRelationshipsListUsing(corpus->relationships));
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

    const double count = double(corpus->entries.size());
    const double dateAccuracy = datesRight / count;
    const double placeAccuracy = placesRight / count;
    const double precision = peopleFound > 0 ? double(peopleRight) / peopleFound : 1.0;
    const double recall = peopleExpected > 0 ? double(peopleRight) / peopleExpected : 1.0;
    const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;

    print(QStringLiteral("descriptions: %1 (%2)").arg(corpus->entries.size()).arg(path));
    print(QStringLiteral("date accuracy: %1 (%2 of %3)").arg(ratio(dateAccuracy)).arg(datesRight).arg(corpus->entries.size()));
    print(QStringLiteral("people precision: %1, recall: %2, F1: %3 (%4 right, %5 found, %6 expected)")
              .arg(ratio(precision), ratio(recall), ratio(f1))
              .arg(peopleRight)
              .arg(peopleFound)
              .arg(peopleExpected));
    print(QStringLiteral("place accuracy: %1 (%2 of %3)").arg(ratio(placeAccuracy)).arg(placesRight).arg(corpus->entries.size()));
    const auto goal = [](const char* name, double measured, double target) {
        print(QStringLiteral("goal %1: %2 >= %3 -> %4")
                  .arg(QString::fromLatin1(name), ratio(measured), QString::number(target, 'f', 2),
                       measured >= target ? QStringLiteral("met") : QStringLiteral("missed")));
    };
    goal("date_accuracy", dateAccuracy, 0.95);
    goal("people_f1", f1, 0.95);
    goal("place_accuracy", placeAccuracy, 0.90);
    return 0;
}
