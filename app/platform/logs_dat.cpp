/*
 * Keeps a shared list of numbered paths in one binary file of little-endian 32-bit integers. The
 * file has a header with an entry count and the last id given out, then a chain of blocks. Each
 * block holds a slot count, the offset of the next block (0 ends the chain) and one record offset
 * per slot; each record is an id, a byte length and the encoded path. parse reads the file
 * defensively and build always writes it fresh. Register and Unregister read, change and write
 * under a lock file shared by all program instances, while the reading methods take no lock.
 */
#include "app/platform/logs_dat.h"

#include <algorithm>
#include <limits>
#include <set>
#include <span>
#include <system_error>

#include <QFile>
#include <QLockFile>

#include "core/binary_file.h"

namespace vorn {

namespace {

std::optional<qint32> readInt(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 4 > b.size()) return std::nullopt;
    // Little-endian: the bytes 2C 01 00 00 give 300.
    auto u = [&](int i) { return quint32(quint8(b[at + i])); };
    return qint32(u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24));
}

void putInt(QByteArray& b, qint64 at, qint32 v) {
    quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i) b[at + i] = char((u >> (8 * i)) & 0xFF);
}

void appendInt(QByteArray& b, qint32 v) {
    b.append(4, '\0');
    putInt(b, b.size() - 4, v);
}

// Serialises read-modify-write between instances of the program.
class FileLock {
public:
    explicit FileLock(const QString& path) : lock_(path + ".lock") {
        // Times are in milliseconds: a lock older than 10 s counts as stale, and taking it waits
        // up to 5 s. QLockFile releases the lock when the FileLock goes out of scope.
        lock_.setStaleLockTime(10000);
        locked_ = lock_.tryLock(5000);
    }
    bool locked() const { return locked_; }

private:
    QLockFile lock_;
    bool locked_ = false;
};

}  // namespace

LogsDat::LogsDat(QString filePath) : path_(std::move(filePath)) {}

LogsDat::Contents LogsDat::parse(const QByteArray& bytes) {
    Contents c;
    auto count = readInt(bytes, 0);
    auto last = readInt(bytes, 4);
    // A file too short for a header gives empty Contents. The count is only checked for presence;
    // the entries come from the blocks.
    if (!count || !last) return c;
    c.lastId = std::max(0, *last);
    std::set<qint64> seenBlocks;
    std::set<qint64> seenRecords;
    qint64 block = 8;
    // seenBlocks stops a chain that points back into itself. An offset of 0 or one outside the
    // file also ends the chain.
    while (block > 0 && block < bytes.size() && seenBlocks.insert(block).second) {
        auto slotCount = readInt(bytes, block);
        auto nextBlock = readInt(bytes, block + 4);
        if (!slotCount || !nextBlock || *slotCount < 1 || *slotCount > kMaxSlots ||
            block + 8 + qint64(*slotCount) * 4 > bytes.size())
            break;
        for (qint32 i = 0; i < *slotCount; ++i) {
            auto at = readInt(bytes, block + 8 + qint64(i) * 4);
            // Empty slots hold 0 and are skipped, and a record offset that was already seen is
            // read only once.
            if (!at || *at <= 0 || !seenRecords.insert(*at).second) continue;
            auto id = readInt(bytes, *at);
            auto len = readInt(bytes, qint64(*at) + 4);
            // A record that runs past the file or has a bad id or length is dropped on its own;
            // the rest of the block is still read.
            if (!id || !len || *id <= 0 || *len < 0 || *len > kMaxPathBytes ||
                qint64(*at) + 8 + *len > bytes.size())
                continue;
            c.entries.push_back({*id, QFile::decodeName(bytes.mid(*at + 8, *len))});
            // Never hand out an id again that a record already carries, even if the header lost it.
            c.lastId = std::max(c.lastId, *id);
        }
        block = *nextBlock;
    }
    // Entries are sorted by id so next() can return the first larger id, and only one entry per id
    // is kept.
    std::sort(c.entries.begin(), c.entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    c.entries.erase(std::unique(c.entries.begin(), c.entries.end(),
                                [](const Entry& a, const Entry& b) { return a.id == b.id; }),
                    c.entries.end());
    return c;
}

QByteArray LogsDat::build(const Contents& contents) {
    QByteArray out;
    appendInt(out, qint32(contents.entries.size()));
    appendInt(out, contents.lastId);
    size_t i = 0;
    // The do-while writes at least one block, so an empty list still has a valid chain.
    do {
        const qint64 blockAt = out.size();
        appendInt(out, kSlotsPerBlock);
        appendInt(out, 0);
        out.append(kSlotsPerBlock * 4, '\0');
        for (int slot = 0; slot < kSlotsPerBlock && i < contents.entries.size(); ++slot, ++i) {
            // The path is cut to kMaxPathBytes, so parse accepts the record when reading it back.
            const QByteArray path = QFile::encodeName(contents.entries[i].path).left(kMaxPathBytes);
            putInt(out, blockAt + 8 + slot * 4, qint32(out.size()));
            appendInt(out, contents.entries[i].id);
            appendInt(out, qint32(path.size()));
            out.append(path);
        }
        // Only a block followed by more entries links to a next block; the last one keeps next at
        // 0.
        if (i < contents.entries.size()) putInt(out, blockAt + 4, qint32(out.size()));
    } while (i < contents.entries.size());
    return out;
}

LogsDat::Contents LogsDat::read() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // An unreadable file gives empty Contents. A file longer than kMaxFileBytes is cut, and parse
    // drops whatever then runs past the end.
    return parse(f.read(kMaxFileBytes));
}

bool LogsDat::write(const Contents& contents) const {
    const QByteArray bytes = build(contents);
    try {
        writeFileAtomically(QFile::encodeName(path_).toStdString(),
                            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

int LogsDat::Register(const QString& path) {
    FileLock lock(path_);
    if (!lock.locked()) return -1;
    Contents c = read();
    // Returns -1 when the lock is not taken in time, the ids are used up, or the write fails. New
    // ids grow from lastId, which parse keeps at least as high as any stored id.
    if (c.lastId == std::numeric_limits<qint32>::max()) return -1;
    const int id = c.lastId + 1;
    c.lastId = id;
    c.entries.push_back({id, path});
    return write(c) ? id : -1;
}

bool LogsDat::Unregister(int id) {
    FileLock lock(path_);
    if (!lock.locked()) return false;
    Contents c = read();
    auto it = std::find_if(c.entries.begin(), c.entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == c.entries.end()) return false;
    c.entries.erase(it);
    return write(c);
}

std::vector<LogsDat::Entry> LogsDat::entries() const {
    return read().entries;
}

std::optional<LogsDat::Entry> LogsDat::next(int afterId) const {
    for (const Entry& e : read().entries)
        if (e.id > afterId) return e;
    return std::nullopt;
}

int LogsDat::lastId() const {
    return read().lastId;
}

}  // namespace vorn
