#include "metadata/MultiPageTiffWriter.h"

TagWriter tagServiceWriter()
{
    return {};
}
