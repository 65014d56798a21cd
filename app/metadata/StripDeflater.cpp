#include "metadata/StripDeflater.h"

#include <QThread>
#include <QThreadPool>

#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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
    const auto threads = static_cast<size_t>(std::clamp(QThread::idealThreadCount(), 1, 16));
    // Strips in flight on the pool, each in a job of its own: strip n goes to job n modulo the
    // window. This thread writes them in order as they are done and starts the next at once, so
    // that no thread waits for a whole batch.
    const size_t window = std::min<size_t>(threads * 4, stripCount);
    std::vector<StripJob> jobs(window);
    for (StripJob& job : jobs) {
        job.rows.resize(stripBytes);
        job.packed.resize(libdeflate_zlib_compress_bound(nullptr, stripBytes));
    }
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<bool> done(window, true);
    const auto fillStrip = [&fill, &layout](StripJob& job) {
        const int64_t rows = fill(job.strip, job.rows.data());
        job.size = rows < 0 ? -1 : rows * layout.rowBytes;
    };
    const auto waitFor = [&](size_t slot) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return static_cast<bool>(done[slot]); });
    };
    const auto abandon = [&]() {
        for (size_t slot = 0; slot < window; ++slot) {
            waitFor(slot);
        }
        return false;
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    uint32_t started = 0;
    for (uint32_t strip = 0; strip < stripCount; ++strip) {
        for (; started < stripCount && started < strip + window; ++started) {
            const size_t slot = started % window;
            StripJob& job = jobs[slot];
            job.strip = started;
            if (filling == Filling::inOrder) {
                fillStrip(job);
                if (job.size < 0) {
                    return abandon();
                }
            }
            {
                std::lock_guard lock(mutex);
                done[slot] = false;
            }
            pool->start([&, slot] {
                StripJob& mine = jobs[slot];
                if (filling == Filling::concurrently) {
                    fillStrip(mine);
                }
                compress(mine, layout);
                // Notified under the lock: once the writer sees the job done, it is left alone.
                std::lock_guard lock(mutex);
                done[slot] = true;
                finished.notify_all();
            });
        }
        const size_t slot = strip % window;
        waitFor(slot);
        const StripJob& job = jobs[slot];
        const tmsize_t size = static_cast<tmsize_t>(job.packedSize);
        if (job.size < 0 || (job.packedSize == 0 && job.size > 0)
            || TIFFWriteRawStrip(out, strip, const_cast<unsigned char*>(job.packed.data()), size) != size) {
            return abandon();
        }
        if ((strip + 1) % (threads * 2) == 0) {
            // The disk starts on the written strips now, so that the final flush finds little left.
            ::sync_file_range(TIFFFileno(out), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    ::sync_file_range(TIFFFileno(out), 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}
