#pragma once
#include "base/TabrixError.h"
#include "register/PgStatements.h"
#include "register/WriterTurn.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

// The one way into the register: running a statement, and the error it raises.
namespace Tabrix {

class EDatabaseError : public ETabrixError {
public:
    using ETabrixError::ETabrixError;
    // The database's own words for a failed statement.
    explicit EDatabaseError(const class QSqlError &error);
    // The same, unless the register file itself is gone or cannot be written: then
    // that, in the user's words, naming the file.
    EDatabaseError(const QSqlDatabase &db, const class QSqlError &error);
    // The register refused a second row with a number it holds already.
    bool duplicate() const { return m_duplicate; }

private:
    bool m_duplicate = false;
};

// Runs a statement on the register with these values bound in turn ("?" for
// each). On a register server it is prepared once per connection and then only
// executed: one round trip. A connection to a register server that was lost (or
// closed by an earlier loss) with nothing of the statement done is opened again
// once and the statement run again; when that fails too, EDatabaseError says that
// the server cannot be reached.
QSqlQuery ExecRegister(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// A statement over a whole table, its rows read one by one as they come (a
// server sends them row by row) rather than held together.
QSqlQuery ReadRegisterRows(QSqlDatabase db, const QString &sql);

// A text to bind to a column that holds no NULL: Qt binds a null text as NULL.
inline QString NonNullText(const QString &value) { return value.isNull() ? QStringLiteral("") : value; }

// Whether the register has this table (a register made by an older set-up tool may lack it).
bool HasTable(const QSqlDatabase &db, const QString &name);

// Runs an INSERT and gives the new row's key (the column `keyColumn`), known only
// once the row is committed: a write that the register could not finish (a full
// disk, say) raises EDatabaseError rather than giving a key.
QVariant InsertReturningKey(QSqlDatabase db, const QString &insert, const QVariantList &values,
                            const QString &keyColumn);

// Statements that go to the register together: to a register server in one round
// trip, elsewhere one after another. Meant for a transaction's statements, each of
// which needs nothing from the results of those before it.
class RegisterBatch {
public:
    explicit RegisterBatch(QSqlDatabase db) : m_db(std::move(db)) {}
    // Adds a statement; after run() its result is take() of the place returned.
    int add(const QString &sql, const QVariantList &values = {});
    // Runs the statements added since the last run. Raises EDatabaseError for the
    // first that fails; the rest are not run.
    void run();
    QSqlQuery take(int place);
    QSqlDatabase database() const { return m_db; }

private:
    friend class RegisterTransaction;
    void run(bool commit);
    QSqlDatabase m_db;
    QList<Pg::Statement> m_statements;
    QList<QSqlQuery> m_results;
};

// Statements run between its start and commit() take effect together or not at
// all: a transaction that is not committed is rolled back when it ends. On SQLite
// it takes the register's write lock at once (waiting its turn among the stations,
// then for the lock as any write does), so it never fails halfway for a lock; on a
// server its BEGIN goes with the first statements. Begun within another on the same
// connection, it is part of that one, which commits.
class RegisterTransaction {
public:
    explicit RegisterTransaction(QSqlDatabase db);
    ~RegisterTransaction();
    RegisterTransaction(const RegisterTransaction &) = delete;
    RegisterTransaction &operator=(const RegisterTransaction &) = delete;
    // Raises EDatabaseError when the register could not keep the changes.
    void commit();
    // Runs `last` and commits, in one round trip on a server.
    void commit(RegisterBatch &last);

private:
    QSqlDatabase m_db;
    bool m_open = false;
    WriterTurn m_turn; // given back once the transaction has ended
};

} // namespace Tabrix
