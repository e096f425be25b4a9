#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace vorn {

// "logs.dat": the session logs that are open (or were, when their program crashed), so that the
// next start finds them without scanning the folder. All integers are 32-bit little-endian:
//
//   header   count of registered logs, last id handed out
//   block    number of slots n (1..kMaxSlots), offset of the next block (0: last), n record offsets
//            (0: free slot); the first block follows the header
//   record   id, length of the path in bytes, the path (8-bit, the system's file-name encoding)
//
// Every change rewrites the file compactly (blocks of kSlotsPerBlock slots, each followed by its
// records) through a temporary file, under a lock file, so a crash mid-write never loses the
// registry and two instances never interleave. Freed slots are reused; ids never are: the last id
// survives in the header even when no log is registered.
class LogsDat {
public:
    struct Entry {
        int id = 0;
        QString path;
    };

    static constexpr int kSlotsPerBlock = 16;
    static constexpr int kMaxSlots = 4096;
    static constexpr int kMaxPathBytes = 32768;
    static constexpr qint64 kMaxFileBytes = 8 << 20;

    explicit LogsDat(QString filePath);

    // The new id, or -1 when the file cannot be written.
    int Register(const QString& path);
    bool Unregister(int id);
    // The registered logs in the order of their ids.
    std::vector<Entry> entries() const;
    // One at a time: the registered log with the smallest id above `afterId` (start with 0).
    std::optional<Entry> next(int afterId) const;
    int lastId() const;

    const QString& filePath() const { return path_; }

    // The layout itself; parse never trusts a count, offset or length it has not checked against
    // the bytes there are, and a damaged file yields what could be read.
    struct Contents {
        int lastId = 0;
        std::vector<Entry> entries;
    };
    static Contents parse(const QByteArray& bytes);
    static QByteArray build(const Contents& contents);

private:
    Contents read() const;
    bool write(const Contents& contents) const;

    QString path_;
};

}  // namespace vorn
