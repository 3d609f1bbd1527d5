#pragma once
#include <QString>
#include <QStringList>

namespace Tabrix {

// What a repair of a register file did.
struct RegisterRepair {
    QStringList faults;   // what the integrity check found before; none: the file was whole and is untouched
    QString damagedCopy;  // the damaged file as it was, kept beside it
    qint64 registrations = 0;
};

// Rebuilds a damaged SQLite register file in place from what its tables hold. A
// damaged index (which SQLite's own VACUUM would copy as it is) keeps the program
// from opening the register at all, yet every registration is still in its table:
// the rows of every table are copied into a new file made from the register's own
// schema, its indexes and triggers are built there anew and checked, and the new
// file's pages then replace the damaged ones through SQLite, so that its
// write-ahead log stays right. The damaged file is first copied beside it
// ("tabrix.db.damaged-20261213-0930").
//
// Only while no other program has the register open: the file is held alone from
// the start. Raises ETabrixError, changing nothing, when another program has it
// open, when a table itself cannot be read (the damage is in the registrations:
// a backup must be restored) or when the rebuilt register is not whole.
RegisterRepair RepairSqliteRegister(const QString &dbFile);

} // namespace Tabrix
