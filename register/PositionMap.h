#pragma once
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace Tabrix {

// Where rows stand in a large table's order, so that a place far from both ends is
// reached without passing over every row before it: every Step-th row of the order
// (a mark) with its place. The marks are read in one pass over the order's index,
// on a connection and a thread of their own so that nothing waits for them, and
// are then kept up to date with the owner's own inserts and deletes. They count
// only while the table is as they were read: the owner drops them when another
// connection may have changed it.
class PositionMap {
public:
    static constexpr qint64 Step = 64;
    struct Mark {
        qint64 position;
        QSqlRecord row; // the order's columns and the key
    };

    PositionMap() = default;
    ~PositionMap();
    PositionMap(const PositionMap &) = delete;
    PositionMap &operator=(const PositionMap &) = delete;

    // Reads the marks of the rows `select` gives, in order (the order's columns and
    // the key), on a connection like `db`'s; `version` tells the table as it stands
    // now, for ready() to hold against.
    void start(const QSqlDatabase &db, const QString &select, qint64 version);
    // Whether the marks are read and still those of the table at `version`; the
    // first call after the reading ended takes them over.
    bool ready(qint64 version);
    // Whether marks are being read or held.
    bool started() const { return m_reading || m_held; }
    bool held() const { return m_held; }
    void drop();

    // The mark nearest before `position`, when there is one.
    std::optional<Mark> before(qint64 position) const;
    // The place of the mark whose row has this key, when it is one.
    std::optional<qint64> positionOf(const QVariant &key) const;
    // A row came (`by` 1) or went (`by` -1) before the mark with this key: it and
    // those after it move. A mark whose row went is no longer a mark.
    void moved(const QVariant &firstKeyAfter, qint64 by);
    void forget(const QVariant &key);

private:
    struct Reading;
    void join();
    void index();
    std::shared_ptr<Reading> m_reading;
    std::thread m_thread;
    bool m_held = false;
    qint64 m_version = -1;
    QList<Mark> m_marks;
    QHash<qint64, int> m_byKey; // each mark's place in m_marks, by its row's key
    int m_keyColumn = -1;
};

} // namespace Tabrix
