// Times DataState::copyWith for a folder of many images: every copy derives the displayed list
// (the gallery's sorted items minus the hidden tagged ones) and a new preview operation. Also
// times building the gallery part, which sorts its items in natural order once per folder. The
// baseline is a plain sort of the same URL texts by exact comparison, measured in the same run.

#include "AppLogic/Data/DataState.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int itemCount = 5000;
constexpr int rounds = 20;
constexpr double reductionMilliseconds = 2.0;
constexpr double folderOpeningMilliseconds = 100.0;

template <class Work>
double millisecondsPerRound(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        work();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / rounds;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    GalleryItemSet items;
    GalleryItemSet tagged;
    std::vector<QString> texts;
    for (int index = 0; index < itemCount; ++index) {
        auto item = std::make_shared<GalleryItem>(
            QUrl::fromLocalFile(QStringLiteral("/home/user/Pictures/Scans 1998/IMG_%1.tif").arg(index)), nullptr);
        texts.push_back(item->urlText());
        if (index % 10 == 0) {
            tagged.insert(item);
        }
        items.insert(std::move(item));
    }
    const DataState state(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(items), std::make_shared<const GlobalImagesData>(true, tagged),
        ActiveData::empty(), std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
        SettingsData::defaults());

    size_t displayed = 0;
    const double copy = millisecondsPerRound([&] { displayed = state.copyWith().displayedGalleryItems().size(); });
    size_t galleryCount = 0;
    const double gallery = millisecondsPerRound([&] { galleryCount = GalleryData(items).sortedItems().size(); });
    size_t sortedCount = 0;
    const double baseline = millisecondsPerRound([&] {
        std::vector<QString> sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        sortedCount = sorted.size();
    });

    std::printf("items: %zu (gallery part %zu), displayed per copy: %zu\n", sortedCount, galleryCount, displayed);
    std::printf(
        "copyWith: %.2f ms, plain sort of the URL texts: %.2f ms, ratio %.1f\n", copy, baseline, copy / baseline);
    std::printf("gallery part: %.2f ms, ratio %.1f\n", gallery, gallery / baseline);
    std::printf("goal gallery_part_%d_items_ms: %.2f <= %.0f -> %s\n", itemCount, gallery, folderOpeningMilliseconds,
        gallery <= folderOpeningMilliseconds ? "met" : "missed");
    std::printf("goal copyWith_%d_items_ms: %.2f <= %.0f -> %s\n", itemCount, copy, reductionMilliseconds,
        copy <= reductionMilliseconds ? "met" : "missed");
    return 0;
}
