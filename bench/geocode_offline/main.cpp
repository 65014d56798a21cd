// Start-up cost and per-query latency of the offline gazetteer, against a linear scan of the
// same places in the same run.
#include "geocoder/VXGazetteer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Query {
    QString name;
    QString country; // empty for none
};

// The baseline: every query compares its name with every place's.
class LinearScan {
public:
    explicit LinearScan(const std::vector<VXGazetteerPlace>& places)
        : places_(places)
    {
        keys_.reserve(places.size());
        for (const VXGazetteerPlace& place : places) {
            keys_.push_back(VXGazetteer::normalizedName(place.name));
        }
    }

    std::vector<const VXGazetteerPlace*> lookup(const Query& query) const
    {
        const QString key = VXGazetteer::normalizedName(query.name);
        std::vector<const VXGazetteerPlace*> found;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] == key && (query.country.isEmpty() || places_[i].country == query.country)) {
                found.push_back(&places_[i]);
            }
        }
        std::sort(found.begin(), found.end(),
            [](const VXGazetteerPlace* a, const VXGazetteerPlace* b) { return a->population > b->population; });
        return found;
    }

private:
    const std::vector<VXGazetteerPlace>& places_;
    std::vector<QString> keys_;
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * (values.size() - 1))];
}

void goal(const char* name, double measured, const char* unit, double target)
{
    std::printf(
        "goal %s: %.3f %s < %.3f %s -> %s\n", name, measured, unit, target, unit, measured < target ? "met" : "missed");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    const Clock::time_point start = Clock::now();
    const VXGazetteer gazetteer;
    const Clock::time_point loaded = Clock::now();
    const auto firstAnswer = gazetteer.search(QStringLiteral("Springfield, Illinois"));
    const Clock::time_point answered = Clock::now();
    if (gazetteer.size() == 0 || firstAnswer.empty()) {
        std::printf("no placemark data in %s\n", qPrintable(VXGazetteer::defaultPlacemarkFolder()));
        return 1;
    }

    const Clock::time_point scanStart = Clock::now();
    const LinearScan scan(gazetteer.places());
    const Clock::time_point scanReady = Clock::now();

    // 1,000 city names spread over the data, every other one with its country.
    std::vector<const VXGazetteerPlace*> cities;
    for (const VXGazetteerPlace& place : gazetteer.places()) {
        if (place.kind == VXGazetteerKind::city || place.kind == VXGazetteerKind::capital) {
            cities.push_back(&place);
        }
    }
    std::vector<Query> queries;
    for (std::size_t i = 0; i < 1000; ++i) {
        const VXGazetteerPlace& city = *cities[i * cities.size() / 1000];
        queries.push_back({ city.name, i % 2 == 0 ? city.country : QString() });
    }

    std::vector<double> indexed;
    std::vector<double> linear;
    std::size_t agreeing = 0;
    for (const Query& query : queries) {
        const Clock::time_point before = Clock::now();
        const auto found = gazetteer.lookup(query.name, query.country);
        const Clock::time_point between = Clock::now();
        const auto scanned = scan.lookup(query);
        const Clock::time_point after = Clock::now();
        indexed.push_back(milliseconds(between - before));
        linear.push_back(milliseconds(after - between));
        if (!found.empty() && !scanned.empty() && found.front().name == scanned.front()->name
            && found.front().population == scanned.front()->population) {
            ++agreeing;
        }
    }
    double indexedTotal = 0;
    double linearTotal = 0;
    for (std::size_t i = 0; i < indexed.size(); ++i) {
        indexedTotal += indexed[i];
        linearTotal += linear[i];
    }
    const double indexedMean = indexedTotal / indexed.size();
    const double linearMean = linearTotal / linear.size();

    std::printf("places: %zu\n", gazetteer.size());
    std::printf("start-up: read and index %.1f ms, first answer %.3f ms after that, %.1f ms after start\n",
        milliseconds(loaded - start), milliseconds(answered - loaded), milliseconds(answered - start));
    std::printf("baseline start-up: linear scan keys built in %.1f ms (after the same read)\n",
        milliseconds(scanReady - scanStart));
    std::printf("queries: %zu city names, half with a country; first results agree in %zu\n", queries.size(), agreeing);
    std::printf("per query: gazetteer mean %.4f ms, p99 %.4f ms, max %.4f ms\n", indexedMean, percentile(indexed, 0.99),
        percentile(indexed, 1.0));
    std::printf("per query: linear scan mean %.4f ms, p99 %.4f ms, max %.4f ms\n", linearMean, percentile(linear, 0.99),
        percentile(linear, 1.0));
    std::printf("ratio: linear scan / gazetteer per query = %.1f\n", linearMean / indexedMean);
    goal("first_answer_after_start", milliseconds(answered - start), "ms", 200);
    goal("per_query_p99", percentile(indexed, 0.99), "ms", 5);
    return 0;
}
