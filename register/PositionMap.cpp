#include "register/PositionMap.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Tabrix {

// What the reading thread hands over.
struct PositionMap::Reading {
    std::atomic<bool> done{false}, cancelled{false};
    bool whole = false;
    QList<Mark> marks;
};

PositionMap::~PositionMap()
{
    drop();
}

void PositionMap::join()
{
    if (m_reading)
        m_reading->cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
    m_reading.reset();
}

void PositionMap::drop()
{
    join();
    m_held = false;
    m_marks.clear();
    m_byKey.clear();
}

void PositionMap::start(const QSqlDatabase &db, const QString &select, qint64 version)
{
    drop();
    m_version = version;
    auto reading = std::make_shared<Reading>();
    m_reading = reading;
    m_thread = std::thread([reading, connection = db.connectionName(), select] {
        // A connection of the thread's own, like the owner's: connections never cross threads.
        const QString name = QStringLiteral("tabrix-positions-%1").arg(quintptr(reading.get()));
        {
            QSqlDatabase own = QSqlDatabase::cloneDatabase(connection, name);
            if (own.open()) {
                QSqlQuery q(own);
                q.setForwardOnly(true);
                if (q.exec(select)) {
                    qint64 at = 0;
                    while (!reading->cancelled && q.next()) {
                        if (at % Step == Step - 1)
                            reading->marks << Mark{at, q.record()};
                        ++at;
                    }
                    reading->whole = !reading->cancelled && !q.lastError().isValid();
                }
                q = QSqlQuery();
                own.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        reading->done = true;
    });
}

bool PositionMap::ready(qint64 version)
{
    if (m_reading && m_reading->done) {
        const bool whole = m_reading->whole;
        QList<Mark> marks = std::move(m_reading->marks);
        join();
        if (whole) {
            m_marks = std::move(marks);
            m_held = true;
            m_keyColumn = m_marks.isEmpty() ? -1 : int(m_marks.first().row.count() - 1);
            index();
        }
    }
    if (m_held && version != m_version)
        drop();
    return m_held;
}

std::optional<PositionMap::Mark> PositionMap::before(qint64 position) const
{
    const auto after = std::lower_bound(m_marks.cbegin(), m_marks.cend(), position,
                                        [](const Mark &m, qint64 p) { return m.position < p; });
    if (after == m_marks.cbegin())
        return std::nullopt;
    return *(after - 1);
}

void PositionMap::index()
{
    m_byKey.clear();
    for (int i = 0; i < m_marks.size(); ++i)
        m_byKey.insert(m_marks[i].row.value(m_keyColumn).toLongLong(), i);
}

std::optional<qint64> PositionMap::positionOf(const QVariant &key) const
{
    const auto found = m_byKey.constFind(key.toLongLong());
    if (found == m_byKey.cend())
        return std::nullopt;
    return m_marks[*found].position;
}

void PositionMap::moved(const QVariant &firstKeyAfter, qint64 by)
{
    const auto found = m_byKey.constFind(firstKeyAfter.toLongLong());
    if (found == m_byKey.cend())
        return;
    for (int i = *found; i < m_marks.size(); ++i)
        m_marks[i].position += by;
}

void PositionMap::forget(const QVariant &key)
{
    if (m_marks.removeIf([&](const Mark &m) { return m.row.value(m_keyColumn) == key; }))
        index();
}

} // namespace Tabrix
