// The anchor of bench_stations: a plain client of the register, with none of
// Tabrix's own work, running the three inserts of a registration with two tests
// (the patient, then each test, each committed on its own), every statement
// prepared once. Its numbers are its own (FIRST on), so it never collides.
//
//   plain_client postgresql CONNINFO FIRST COUNT
//   plain_client sqlite DB_FILE FIRST COUNT
// prints
//   saved N p50 T50 p99 T99 from START to END
// (times of the patient's insert in milliseconds, as station_load times a save; START and END on the machine's
// monotonic clock, as station_load prints them)
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

namespace {

const char *const Patient = "INSERT INTO patients (AccnNum, AccnStr, Created, Last_Name, First_Name, Gender, Patient_id, DOB, "
                            "Location, Collection_date, Collection_Time, Recieve_date, Recieve_Time) VALUES "
                            "(%1, %2, %3, %4, 'PLAIN', 'F', %5, '01/19/1970', 'W1', '12/08/2026', '0930', '12/08/2026', "
                            "'1000')";
const char *const Test = "INSERT INTO tests (Order_id, TestCode) VALUES (%1, %2)";

// The statement with its values marked as the database kind marks them.
std::string marked(const char *sql, bool numbered)
{
    QString text = QString::fromLatin1(sql);
    for (int i = 1; i <= 5; ++i)
        text.replace(QStringLiteral("%%1").arg(i), numbered ? QStringLiteral("$%1").arg(i) : QStringLiteral("?"));
    return text.toStdString();
}

struct Values {
    std::string accn, accnStr, created, last, id;
};

Values valuesOf(long long accn, int i)
{
    return {std::to_string(accn), "P" + std::to_string(accn), "2026-12-08T09:30:00.000", "PLAIN-" + std::to_string(i),
            "MRNPLAIN" + std::to_string(accn)};
}

// One client's registrations; `registration(i)` runs the i-th and gives the time of
// its patient's insert in milliseconds, or a negative time when it failed.
int run(int count, const std::function<double(int)> &registration)
{
    QList<double> times;
    const qint64 start = QDeadlineTimer::current().deadline();
    for (int i = 0; i < count; ++i) {
        const double ms = registration(i);
        if (ms < 0)
            return 1;
        times << ms;
    }
    const qint64 end = QDeadlineTimer::current().deadline();
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times.isEmpty() ? 0.0 : times[qsizetype(q * (times.size() - 1))]; };
    std::printf("saved %d p50 %.2f p99 %.2f from %lld to %lld\n", count, at(0.5), at(0.99), start, end);
    return 0;
}

int postgres(const char *conninfo, long long first, int count)
{
    PGconn *conn = PQconnectdb(conninfo);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "plain_client: %s", PQerrorMessage(conn));
        return 1;
    }
    const auto ok = [&](PGresult *r) {
        const bool good = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!good)
            std::fprintf(stderr, "plain_client: %s", PQresultErrorMessage(r));
        return good;
    };
    if (!ok(PQprepare(conn, "patient", (marked(Patient, true) + " RETURNING Order_id").c_str(), 5, nullptr))
        || !ok(PQprepare(conn, "test", marked(Test, true).c_str(), 2, nullptr)))
        return 1;
    const int status = run(count, [&](int i) {
        const Values v = valuesOf(first + i, i);
        const char *patient[] = {v.accn.c_str(), v.accnStr.c_str(), v.created.c_str(), v.last.c_str(), v.id.c_str()};
        QElapsedTimer t;
        t.start();
        PGresult *r = PQexecPrepared(conn, "patient", 5, patient, nullptr, nullptr, 0);
        if (!ok(r))
            return -1.0;
        const double ms = t.nsecsElapsed() / 1e6;
        const std::string orderId = PQgetvalue(r, 0, 0);
        PQclear(r);
        for (const char *code : {"CBC", "BMP"}) {
            const char *test[] = {orderId.c_str(), code};
            PGresult *t = PQexecPrepared(conn, "test", 2, test, nullptr, nullptr, 0);
            const bool done = ok(t);
            PQclear(t);
            if (!done)
                return -1.0;
        }
        return ms;
    });
    PQfinish(conn);
    return status;
}

int sqlite(const char *file, long long first, int count)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 20000);
    sqlite3_stmt *patient = nullptr, *test = nullptr;
    if (sqlite3_prepare_v2(db, marked(Patient, false).c_str(), -1, &patient, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, marked(Test, false).c_str(), -1, &test, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plain_client: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    const auto step = [&](sqlite3_stmt *s) {
        const bool done = sqlite3_step(s) == SQLITE_DONE;
        if (!done)
            std::fprintf(stderr, "plain_client: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(s);
        return done;
    };
    const int status = run(count, [&](int i) {
        const Values v = valuesOf(first + i, i);
        sqlite3_bind_int64(patient, 1, first + i);
        int column = 2;
        for (const std::string *text : {&v.accnStr, &v.created, &v.last, &v.id})
            sqlite3_bind_text(patient, column++, text->c_str(), -1, SQLITE_TRANSIENT);
        QElapsedTimer t;
        t.start();
        if (!step(patient))
            return -1.0;
        const double ms = t.nsecsElapsed() / 1e6;
        const sqlite3_int64 orderId = sqlite3_last_insert_rowid(db);
        for (const char *code : {"CBC", "BMP"}) {
            sqlite3_bind_int64(test, 1, orderId);
            sqlite3_bind_text(test, 2, code, -1, SQLITE_STATIC);
            if (!step(test))
                return -1.0;
        }
        return ms;
    });
    sqlite3_finalize(patient);
    sqlite3_finalize(test);
    sqlite3_close(db);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: plain_client postgresql CONNINFO FIRST COUNT | sqlite DB_FILE FIRST COUNT\n");
        return 2;
    }
    const long long first = std::atoll(argv[3]);
    const int count = std::atoi(argv[4]);
    return std::string(argv[1]) == "postgresql" ? postgres(argv[2], first, count) : sqlite(argv[2], first, count);
}
