/*
 * Measures a register file held in pieces and joins it into one block, using several threads when
 * the size is worth it.
 */
#include "register/model/register_archive.h"

#include "foundation/process/parallel_work.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kBytesPerWorker = qsizetype(4) << 20;

}  // namespace

qsizetype RegisterArchive::size() const {
    qsizetype size = 0;
    for (const QByteArray& piece : pieces_) {
        size += piece.size();
    }
    return size;
}

QByteArray RegisterArchive::joined() const {
    // A single piece is handed back as it is; QByteArray shares its data, so nothing is copied.
    if (pieces_.size() == 1) {
        return pieces_.front();
    }
    // Pieces of 3, 5 and 2 bytes give the offsets 0, 3, 8 and 10; the last one is the total size.
    std::vector<qsizetype> offsets(pieces_.size() + 1, 0);
    for (size_t i = 0; i < pieces_.size(); ++i) {
        offsets[i + 1] = offsets[i] + pieces_[i].size();
    }
    QByteArray bytes(offsets.back(), Qt::Uninitialized);
    char* const out = bytes.data();
    // The copy's fresh pages are the cost: each thread fills its own pieces.
    const int workers = std::min(int(pieces_.size()), ParallelWorkerCount(offsets.back(), kBytesPerWorker));
    // With two workers and five pieces, worker 0 copies pieces 0, 2 and 4 and worker 1 copies 1
    // and 3. The target ranges never overlap, so no lock is needed.
    RunOnWorkers(workers, [&](int worker) {
        for (size_t i = size_t(worker); i < pieces_.size(); i += size_t(workers)) {
            std::memcpy(out + offsets[i], pieces_[i].constData(), size_t(pieces_[i].size()));
        }
    });
    return bytes;
}
