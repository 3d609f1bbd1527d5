#include "register/RegisterRepair.h"
#include "base/Clock.h"
#include "base/TabrixError.h"
#include "register/RegisterCheck.h"
#include "register/SqliteHandle.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <sqlite3.h>

namespace Tabrix {

namespace {

// A connection of our own to a file, closed however the repair ends.
class Connection {
public:
    Connection(const QString &file, int flags)
    {
        const QByteArray name = QFile::encodeName(file);
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
            throw ETabrixError(QStringLiteral("%1 cannot be opened: %2").arg(file, error()));
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    sqlite3 *handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Runs a statement, its rows (as texts) handed to `row`; `value` is bound to its one parameter.
    int run(const QString &sql, const QString &value = QString(),
            const std::function<void(sqlite3_stmt *)> &row = nullptr) const
    {
        sqlite3_stmt *statement = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(m_db, text.constData(), -1, &statement, nullptr);
        const QByteArray bound = value.toUtf8();
        if (rc == SQLITE_OK && !value.isNull())
            sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                if (row)
                    row(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    // The same, raising ETabrixError with `what` when it fails.
    void must(const QString &sql, const QString &what, const QString &value = QString()) const
    {
        if (run(sql, value) != SQLITE_OK)
            throw ETabrixError(QStringLiteral("%1: %2").arg(what, error()));
    }
    qint64 number(const QString &sql) const
    {
        qint64 n = 0;
        run(sql, QString(), [&](sqlite3_stmt *s) { n = sqlite3_column_int64(s, 0); });
        return n;
    }

private:
    sqlite3 *m_db = nullptr;
};

QString text(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)));
}

QString quoted(QString name)
{
    return u'"' + name.replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Copies every page of `from` into `to`: the whole file, as it is.
void copyPages(sqlite3 *from, sqlite3 *to, const QString &what)
{
    if (const QString why = CopySqlitePages(from, to); !why.isEmpty())
        throw ETabrixError(QStringLiteral("%1: %2").arg(what, why));
}

void removeFile(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

struct SchemaItem {
    QString type, name, sql;
};

} // namespace

RegisterRepair RepairSqliteRegister(const QString &dbFile)
{
    if (!QFileInfo(dbFile).isFile())
        throw ETabrixError(QStringLiteral("%1 does not exist").arg(dbFile));
    RegisterRepair repair;
    {
        const Connection check(dbFile, SQLITE_OPEN_READONLY);
        sqlite3_busy_timeout(check.handle(), 3000);
        repair.faults = CheckSqliteFile(check.handle(), false);
        if (repair.faults.isEmpty())
            return repair;
    }
    Connection damaged(dbFile, SQLITE_OPEN_READWRITE);
    // Held alone from here on: a station that has the register open would go on
    // writing into what is about to be replaced. One that is saving is waited for.
    sqlite3_busy_timeout(damaged.handle(), 3000);
    damaged.must(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"), QStringLiteral("The register cannot be held"));
    if (damaged.run(QStringLiteral("BEGIN EXCLUSIVE")) != SQLITE_OK)
        throw ETabrixError(QStringLiteral("Another program has the register %1 open (%2): close Tabrix on every "
                                          "station that uses it, and tabrix-lis, then repair it again")
                               .arg(dbFile, damaged.error()));
    damaged.must(QStringLiteral("COMMIT"), QStringLiteral("The register cannot be held"));

    QList<SchemaItem> schema;
    if (damaged.run(QStringLiteral("SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid"),
                    QString(), [&](sqlite3_stmt *s) { schema << SchemaItem{text(s, 0), text(s, 1), text(s, 2)}; })
        != SQLITE_OK)
        throw ETabrixError(QStringLiteral("The register's list of tables is damaged (%1): it cannot be rebuilt. "
                                          "Restore it from its last backup")
                               .arg(damaged.error()));

    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    repair.damagedCopy = QStringLiteral("%1.damaged-%2").arg(dbFile, stamp);
    const QString fresh = QStringLiteral("%1.repairing").arg(dbFile);
    removeFile(fresh);
    bool replaced = false;
    try {
        {
            Connection copy(repair.damagedCopy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            QFile::setPermissions(repair.damagedCopy, QFile::permissions(dbFile)); // patient data, as the register
            copyPages(damaged.handle(), copy.handle(), QStringLiteral("The damaged register could not be copied"));
        }
        {
            Connection rebuilt(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            for (const char *pragma : {"page_size", "user_version", "application_id"})
                rebuilt.must(QStringLiteral("PRAGMA %1=%2").arg(QLatin1String(pragma)).arg(damaged.number(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma)))),
                             QStringLiteral("The new register cannot be made"));
            for (const SchemaItem &item : schema)
                if (item.type == u"table" && !item.name.startsWith(QLatin1String("sqlite_")))
                    rebuilt.must(item.sql, QStringLiteral("The new register cannot be made"));
        }
        // The rows in the order of their table, never through an index; a table
        // that cannot be read ends the repair.
        damaged.must(QStringLiteral("ATTACH ? AS fresh"), QStringLiteral("The new register cannot be opened"), fresh);
        damaged.must(QStringLiteral("BEGIN"), QStringLiteral("The rows cannot be copied"));
        for (const SchemaItem &item : schema) {
            if (item.type != u"table" || item.name.startsWith(QLatin1String("sqlite_")))
                continue;
            if (damaged.run(QStringLiteral("INSERT INTO fresh.%1 SELECT * FROM main.%1 ORDER BY rowid").arg(quoted(item.name)))
                != SQLITE_OK)
                throw ETabrixError(QStringLiteral("The registrations themselves are damaged (table %1: %2): the "
                                                  "register cannot be rebuilt from them. Restore it from its last "
                                                  "backup; File > Export writes every registration that can still be read")
                                       .arg(item.name, damaged.error()));
        }
        // Numbers never given again, even after deletes.
        if (std::any_of(schema.begin(), schema.end(), [](const SchemaItem &i) { return i.name == u"sqlite_sequence"; })) {
            damaged.must(QStringLiteral("DELETE FROM fresh.sqlite_sequence"), QStringLiteral("The rows cannot be copied"));
            damaged.must(QStringLiteral("INSERT INTO fresh.sqlite_sequence SELECT * FROM main.sqlite_sequence"),
                         QStringLiteral("The rows cannot be copied"));
        }
        damaged.must(QStringLiteral("COMMIT"), QStringLiteral("The rows cannot be copied"));
        damaged.must(QStringLiteral("DETACH fresh"), QStringLiteral("The new register cannot be closed"));

        Connection rebuilt(fresh, SQLITE_OPEN_READWRITE);
        for (const SchemaItem &item : schema)
            if (item.type != u"table")
                rebuilt.must(item.sql, QStringLiteral("The indexes cannot be built anew"));
        if (const QStringList faults = CheckSqliteFile(rebuilt.handle(), false); !faults.isEmpty())
            throw ETabrixError(QStringLiteral("The rebuilt register is not whole: %1").arg(faults.join(QStringLiteral("; "))));
        repair.registrations = rebuilt.number(QStringLiteral("SELECT count(*) FROM patients"));
        replaced = true;
        copyPages(rebuilt.handle(), damaged.handle(), QStringLiteral("The rebuilt register could not replace the damaged one"));
        if (const QStringList faults = CheckSqliteFile(damaged.handle(), false); !faults.isEmpty())
            throw ETabrixError(QStringLiteral("The register is still not whole: %1").arg(faults.join(QStringLiteral("; "))));
        damaged.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const ETabrixError &e) {
        damaged.run(QStringLiteral("ROLLBACK"));
        damaged.run(QStringLiteral("DETACH fresh"));
        removeFile(fresh);
        if (!replaced) { // nothing changed: the copy of the damaged file is not needed
            removeFile(repair.damagedCopy);
            throw;
        }
        throw ETabrixError(QStringLiteral("%1. The damaged register as it was is kept as %2").arg(e.message(), repair.damagedCopy));
    }
    removeFile(fresh);
    return repair;
}

} // namespace Tabrix
