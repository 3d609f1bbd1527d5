#include "register/RegisterStatement.h"
#include "base/EventLog.h"
#include "register/PgStatements.h"
#include "register/RegisterCheck.h"
#include "register/SqliteHandle.h"

#include "register/WriterWait.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <sqlite3.h>

namespace Tabrix {

EDatabaseError::EDatabaseError(const QSqlError &error)
    : ETabrixError(error.databaseText().isEmpty() ? error.text() : error.databaseText()),
      m_duplicate(error.nativeErrorCode() == QLatin1String("23505")
                  || error.databaseText().contains(QLatin1String("UNIQUE constraint failed")))
{
}

namespace {

// What became of an SQLite register file, when that is why a statement failed.
QString registerFileFault(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return {};
    const QString file = QUrl(db.databaseName()).toLocalFile();
    if (file.isEmpty())
        return {};
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("The register file %1 is gone: it was deleted or moved while Tabrix was running. "
                              "Nothing was saved; what you typed is still on screen. Put the file back and save again.")
            .arg(file);
    if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("The register file %1 cannot be written (check its permissions and its folder's). "
                              "Nothing was saved; what you typed is still on screen.")
            .arg(file);
    return {};
}

} // namespace

EDatabaseError::EDatabaseError(const QSqlDatabase &db, const QSqlError &error)
    : EDatabaseError(error)
{
    if (const QString fault = registerFileFault(db); !fault.isEmpty())
        *this = EDatabaseError(fault);
}

namespace {

bool inSqliteTransaction(const QSqlDatabase &db)
{
    sqlite3 *handle = SqliteHandle(db);
    return handle && !sqlite3_get_autocommit(handle);
}

void requireRegisterFile(const QSqlDatabase &db)
{
    if (const QString fault = registerFileFault(db); !fault.isEmpty())
        throw EDatabaseError(fault);
}

// Opens a connection that was lost anew; says so when the server is still away.
void reopen(QSqlDatabase &db)
{
    db.close();
    if (!db.open())
        throw EDatabaseError(QStringLiteral("The register server cannot be reached (%1). Nothing was saved; what you "
                                            "typed is still on screen: save again once the server is back.")
                                 .arg(db.lastError().text().trimmed()));
    WaitForOtherWriters(db); // the new connection waits for other stations as the first did
    EventLog::Write(QStringLiteral("register connection lost and opened again: %1").arg(RegisterName(db)));
}

// Runs statements on a register server in one round trip. A connection lost with
// nothing of it done is opened again once and the statements sent again; one lost
// in the middle of a transaction loses the transaction, and says so.
QList<QSqlQuery> runOnServer(QSqlDatabase db, const QList<Pg::Statement> &statements, bool commit)
{
    const bool inTransaction = Pg::InTransaction(db);
    Pg::Outcome out = Pg::Run(db, statements, commit);
    if (out.error.isValid() && out.mayRunAgain) {
        reopen(db);
        if (inTransaction)
            Pg::Begin(db);
        out = Pg::Run(db, statements, commit);
    } else if (out.error.isValid() && out.error.type() == QSqlError::ConnectionError) {
        reopen(db); // for what comes next
        throw EDatabaseError(QStringLiteral("The connection to the register server was lost (%1): nothing of this change "
                                            "was saved. What you typed is still on screen: save again.")
                                 .arg(out.error.databaseText().trimmed()));
    }
    if (out.error.isValid())
        throw EDatabaseError(db, out.error);
    return out.results;
}

} // namespace

QSqlQuery ExecRegister(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    if (Pg::IsServer(db))
        return std::move(runOnServer(db, {{sql, values}}, false).first());
    const auto run = [&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.exec();
        return q;
    };
    // A write-ahead log takes a write even when its register file was deleted
    // meanwhile, and would lose it: a write first makes sure the file is there (a
    // transaction's, when it begins and before it commits).
    if (!sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && !inSqliteTransaction(db))
        requireRegisterFile(db);
    QSqlQuery q = run();
    if (q.lastError().isValid())
        throw EDatabaseError(db, q.lastError());
    return q;
}

QSqlQuery ReadRegisterRows(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw EDatabaseError(db, q.lastError());
    return q;
}

bool HasTable(const QSqlDatabase &db, const QString &name)
{
    for (const QString &table : db.tables())
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant InsertReturningKey(QSqlDatabase db, const QString &insert, const QVariantList &values, const QString &keyColumn)
{
    // PostgreSQL answers a RETURNING only once the statement is done. SQLite hands
    // a RETURNING row over before its autocommit is known, so there the statement
    // runs to its end and its key is read afterwards.
    if (Pg::IsServer(db)) {
        QSqlQuery q = ExecRegister(db, insert + QStringLiteral(" RETURNING ") + keyColumn, values);
        if (!q.next())
            throw EDatabaseError(QStringLiteral("The register gave no key for the new row"));
        return q.value(0);
    }
    return ExecRegister(db, insert, values).lastInsertId();
}

int RegisterBatch::add(const QString &sql, const QVariantList &values)
{
    m_statements << Pg::Statement{sql, values};
    return int(m_statements.size() - 1);
}

void RegisterBatch::run()
{
    run(false);
}

void RegisterBatch::run(bool commit)
{
    if (Pg::IsServer(m_db)) {
        m_results = runOnServer(m_db, m_statements, commit);
    } else {
        m_results.clear();
        for (const Pg::Statement &statement : std::as_const(m_statements))
            m_results << ExecRegister(m_db, statement.sql, statement.values);
        if (commit) {
            requireRegisterFile(m_db);
            if (!m_db.commit())
                throw EDatabaseError(m_db, m_db.lastError());
        }
    }
    m_statements.clear();
}

QSqlQuery RegisterBatch::take(int place)
{
    return place >= 0 && place < m_results.size() ? std::move(m_results[place]) : QSqlQuery();
}

// On a server BEGIN goes with the first statements; SQLite takes the register's
// write lock at once (BEGIN IMMEDIATE), begun and ended unprepared.
RegisterTransaction::RegisterTransaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    if (Pg::IsServer(m_db)) {
        if (Pg::InTransaction(m_db))
            return; // within one already: that one commits
        if (!m_db.isOpen())
            reopen(m_db);
        Pg::Begin(m_db);
        m_open = true;
        return;
    }
    if (inSqliteTransaction(m_db))
        return;
    requireRegisterFile(m_db);
    m_turn.take(m_db);
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw EDatabaseError(m_db, q.lastError());
    m_open = true;
}

RegisterTransaction::~RegisterTransaction()
{
    if (!m_open)
        return;
    if (Pg::IsServer(m_db))
        Pg::Rollback(m_db);
    else
        m_db.rollback();
}

void RegisterTransaction::commit()
{
    RegisterBatch nothing(m_db);
    commit(nothing);
}

void RegisterTransaction::commit(RegisterBatch &last)
{
    if (!m_open) {
        last.run();
        return;
    }
    last.run(true);
    m_open = false;
    m_turn.giveBack();
}

} // namespace Tabrix
