#pragma once
#include "base/TabrixError.h"

#include <QSqlDatabase>
#include <QStringList>

struct sqlite3;

namespace Tabrix {

// What SQLite's own check finds wrong with a register file: nothing when it is
// whole, else one line a fault ("Tree 4 page 1301 cell 0: ..."), at most `limit`.
// `quick`: the quick check (no index against its table) that the program makes
// at each start, given `timeLimitMs` at most (0: no limit): when the time runs out
// nothing is said. A database other than SQLite has nothing to check here.
// Raises ETabrixError when the check itself cannot run.
QStringList CheckRegisterFile(const QSqlDatabase &db, bool quick, int timeLimitMs = 0, int limit = 100);
// The same on an SQLite connection of one's own.
QStringList CheckSqliteFile(sqlite3 *handle, bool quick, int timeLimitMs = 0, int limit = 100);

// Which register `db` is, for the log and the user: its file, or its database and server.
QString RegisterName(const QSqlDatabase &db);

// The warning at start for a damaged register file (the one `db` has open): its
// first fault, and what to do.
QString DamagedRegisterText(const QSqlDatabase &db, const QString &programDir, const QStringList &faults);

// A register file too damaged to be opened: which file, and what the check found.
class EDamagedRegister : public ETabrixError {
public:
    EDamagedRegister(QString file, QStringList faults, const QString &message)
        : ETabrixError(message), file(std::move(file)), faults(std::move(faults)) {}
    QString file;
    QStringList faults;
};

// The question at start for a register that cannot be opened for its damage:
// rebuild it now?
QString RepairQuestion(const EDamagedRegister &damage, const QString &programDir);
// What a rebuilt register holds, and where the damaged file is kept.
QString RepairedText(const QString &file, qint64 registrations, const QString &damagedCopy);

} // namespace Tabrix
