#include "register/SqliteHandle.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace Tabrix {

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.isValid() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

QString CopySqlitePages(sqlite3 *from, sqlite3 *to)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return QString::fromUtf8(sqlite3_errmsg(to));
    int rc = sqlite3_backup_step(backup, -1);
    for (int tries = 0; tries < 600 && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED); ++tries) {
        sqlite3_sleep(50);
        rc = sqlite3_backup_step(backup, -1);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finished;
    return rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
}

} // namespace Tabrix
