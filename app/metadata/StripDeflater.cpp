#include "metadata/StripDeflater.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>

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
    uint32_t strip = 0;
    // Bytes of rows held, or -1 when the fill failed.
    int64_t size = 0;
    std::vector<unsigned char> packed;
    size_t packedSize = 0;
};

void compress(StripJob& job, const StripDeflater::Layout& layout)
{
    job.packedSize = 0;
    if (job.size < 0) {
        return;
    }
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
                                           : libdeflate_zlib_compress(compressor, job.rows.data(),
                                               static_cast<size_t>(job.size), job.packed.data(), job.packed.size());
}

}

bool StripDeflater::write(TIFF* out, const Layout& layout, uint32_t stripCount, const Fill& fill, Filling filling)
{
    const size_t stripBytes = static_cast<size_t>(layout.rowBytes) * layout.rowsPerStrip;
    const size_t batch
        = std::min<size_t>(static_cast<size_t>(std::clamp(QThread::idealThreadCount(), 1, 16)) * 2, stripCount);
    // Two batches in flight on the pool: while one is compressed, the one before it is written
    // here and the next is filled, so that the pool never waits for this thread.
    struct Slot {
        std::vector<StripJob> jobs;
        QFuture<void> compressing;
        uint32_t first = 0;
        size_t count = 0;
    };
    Slot slots[2];
    for (Slot& slot : slots) {
        slot.jobs.resize(batch);
        for (StripJob& job : slot.jobs) {
            job.rows.resize(stripBytes);
            job.packed.resize(libdeflate_zlib_compress_bound(nullptr, stripBytes));
        }
    }
    const auto fillStrip = [&fill, &layout](StripJob& job) {
        const int64_t rows = fill(job.strip, job.rows.data());
        job.size = rows < 0 ? -1 : rows * layout.rowBytes;
    };
    const auto compressAll = [&](StripJob& job) {
        if (filling == Filling::concurrently) {
            fillStrip(job);
        }
        compress(job, layout);
    };
    const auto writeCompressed = [&](Slot& slot) {
        slot.compressing.waitForFinished();
        for (size_t index = 0; index < slot.count; ++index) {
            const StripJob& job = slot.jobs[index];
            const tmsize_t size = static_cast<tmsize_t>(job.packedSize);
            if (job.size < 0 || (job.packedSize == 0 && job.size > 0)
                || TIFFWriteRawStrip(out, slot.first + static_cast<uint32_t>(index),
                       const_cast<unsigned char*>(job.packed.data()), size)
                    != size) {
                return false;
            }
        }
        if (slot.count > 0) {
            // The disk starts on the written strips now, so that the final flush finds little left.
            ::sync_file_range(TIFFFileno(out), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        slot.count = 0;
        return true;
    };
    const auto abandon = [&slots]() {
        for (Slot& slot : slots) {
            slot.compressing.waitForFinished();
        }
        return false;
    };
    int current = 0;
    for (uint32_t first = 0; first < stripCount; first += static_cast<uint32_t>(batch), current = 1 - current) {
        Slot& slot = slots[current];
        // This slot's batch is the older of the two in flight.
        if (!writeCompressed(slot)) {
            return abandon();
        }
        const size_t count = std::min<size_t>(batch, stripCount - first);
        for (size_t index = 0; index < count; ++index) {
            StripJob& job = slot.jobs[index];
            job.strip = first + static_cast<uint32_t>(index);
            if (filling == Filling::inOrder) {
                fillStrip(job);
                if (job.size < 0) {
                    return abandon();
                }
            }
        }
        slot.compressing
            = QtConcurrent::map(slot.jobs.begin(), slot.jobs.begin() + static_cast<std::ptrdiff_t>(count), compressAll);
        slot.first = first;
        slot.count = count;
    }
    if (!writeCompressed(slots[current]) || !writeCompressed(slots[1 - current])) {
        return abandon();
    }
    return true;
}
