#include "metadata/ReadableMetadata.h"

#include <cstdio>

DateDetector makeDescriptionDateDetector()
{
    std::printf("Failed to initialize date detector.\nConfig: (null).\nPeopleEntitled:  (null)\n");
    return {};
}
