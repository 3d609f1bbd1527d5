#pragma once
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace Tabrix {

// The SQLite connection under a Qt connection, for what Qt's driver has no call
// for; null for any other database.
sqlite3 *SqliteHandle(const QSqlDatabase &db);

// Copies every page of the database `from` into `to`, whatever they hold, in one
// step under one read transaction of `from` (a writer holding it a moment is
// waited for); SQLite's words for why it failed, empty when it did not.
QString CopySqlitePages(sqlite3 *from, sqlite3 *to);

} // namespace Tabrix
