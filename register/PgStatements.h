#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Statements on a PostgreSQL register, through libpq on the connection under Qt's
// driver. Qt's driver prepares, executes and frees a statement again each time it
// runs (three round trips for one); here each statement is prepared once per
// connection and then only executed, and statements sent together go to the
// server in one round trip (a pipeline), BEGIN and COMMIT with them.
namespace Tabrix::Pg {

// Whether `db` is a register server.
bool IsServer(const QSqlDatabase &db);

struct Statement {
    QString sql; // a "?" for each value, bound in turn
    QVariantList values;
};

// What one round trip gave.
struct Outcome {
    QList<QSqlQuery> results; // of the statements that ran, in order: a statement's rows, or the rows it changed
    QSqlError error;          // of the first that failed; the rest did not run
    // The connection to the server was lost, and with it nothing that had been
    // done before this round trip: the statements may go again on a new connection.
    bool mayRunAgain = false;
};

// Sends `statements` in one round trip; a transaction's BEGIN, not sent yet, goes
// first, and with `commit` its COMMIT after them.
Outcome Run(const QSqlDatabase &db, const QList<Statement> &statements, bool commit = false);

// A transaction on the connection: its BEGIN waits for the statements it goes with.
void Begin(const QSqlDatabase &db);
bool InTransaction(const QSqlDatabase &db);
// Ends the transaction without keeping anything.
void Rollback(const QSqlDatabase &db);

} // namespace Tabrix::Pg
