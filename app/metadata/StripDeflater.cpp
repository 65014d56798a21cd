#include "metadata/StripDeflater.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kCompressionLevel = 1;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

libdeflate_compressor* threadCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    return compressor.get();
}

template <typename Sample>
void differenceRow(unsigned char* row, int64_t rowBytes, uint16_t stride)
{
    auto* samples = reinterpret_cast<Sample*>(row);
    const int64_t count = rowBytes / static_cast<int64_t>(sizeof(Sample));
    for (int64_t index = count - 1; index >= stride; --index) {
        samples[index] = static_cast<Sample>(samples[index] - samples[index - stride]);
    }
}

struct StripJob {
    std::vector<unsigned char> rows;
    int64_t size = 0;
    std::vector<unsigned char> packed;
    size_t packedSize = 0;
};

void compress(StripJob& job, const StripDeflater::Layout& layout)
{
    if (layout.predictor) {
        for (int64_t offset = 0; offset < job.size; offset += layout.rowBytes) {
            unsigned char* row = job.rows.data() + offset;
            switch (layout.bitsPerSample) {
            case 8:
                differenceRow<uint8_t>(row, layout.rowBytes, layout.sampleStride);
                break;
            case 16:
                differenceRow<uint16_t>(row, layout.rowBytes, layout.sampleStride);
                break;
            case 32:
                differenceRow<uint32_t>(row, layout.rowBytes, layout.sampleStride);
                break;
            default:
                break;
            }
        }
    }
    libdeflate_compressor* compressor = threadCompressor();
    job.packedSize = compressor == nullptr ? 0
                                           : libdeflate_zlib_compress(compressor, job.rows.data(), static_cast<size_t>(job.size),
                                               job.packed.data(), job.packed.size());
}

}

bool StripDeflater::write(TIFF* out, const Layout& layout, uint32_t stripCount, const Fill& fill)
{
    const size_t stripBytes = static_cast<size_t>(layout.rowBytes) * layout.rowsPerStrip;
    const size_t batch = std::min<size_t>(static_cast<size_t>(std::clamp(QThread::idealThreadCount(), 1, 16)) * 2, stripCount);
    // Two batches: one is compressed on the pool while the next is filled here.
    std::vector<StripJob> batches[2];
    for (std::vector<StripJob>& jobs : batches) {
        jobs.resize(batch);
        for (StripJob& job : jobs) {
            job.rows.resize(stripBytes);
            job.packed.resize(libdeflate_zlib_compress_bound(nullptr, stripBytes));
        }
    }
    const auto compressAll = [&layout](StripJob& job) { compress(job, layout); };
    QFuture<void> compressing;
    uint32_t compressingFirst = 0;
    size_t compressingCount = 0;
    int compressingBatch = 0;
    const auto writeCompressed = [&]() {
        compressing.waitForFinished();
        for (size_t index = 0; index < compressingCount; ++index) {
            const StripJob& job = batches[compressingBatch][index];
            const tmsize_t size = static_cast<tmsize_t>(job.packedSize);
            if ((job.packedSize == 0 && job.size > 0)
                || TIFFWriteRawStrip(out, compressingFirst + static_cast<uint32_t>(index),
                       const_cast<unsigned char*>(job.packed.data()), size)
                    != size) {
                return false;
            }
        }
        compressingCount = 0;
        return true;
    };
    int current = 0;
    for (uint32_t first = 0; first < stripCount; first += static_cast<uint32_t>(batch), current = 1 - current) {
        std::vector<StripJob>& jobs = batches[current];
        const size_t count = std::min<size_t>(batch, stripCount - first);
        for (size_t index = 0; index < count; ++index) {
            const int64_t rows = fill(first + static_cast<uint32_t>(index), jobs[index].rows.data());
            if (rows < 0) {
                compressing.waitForFinished();
                return false;
            }
            jobs[index].size = rows * layout.rowBytes;
        }
        if (!writeCompressed()) {
            return false;
        }
        compressing = QtConcurrent::map(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(count), compressAll);
        compressingFirst = first;
        compressingCount = count;
        compressingBatch = current;
    }
    return writeCompressed();
}
