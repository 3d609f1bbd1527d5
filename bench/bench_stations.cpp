// Registrations per second sustained by 1 and 8 stations saving into one register at
// once (a private PostgreSQL server, then one SQLite file), all on one shared range
// and then each on a range of its own, with the median and the 99th percentile of
// one save; beside them, from the same run, a plain client running the same three
// inserts with 1 and 8 connections (bench/plain_client.cpp). Then the round trips of
// one registration with two tests on PostgreSQL, counted between client and server.
//   bench_stations [REGISTRATIONS_PER_STATION [postgresql|sqlite]]   (default 300, both)
#include "bench/RoundTrips.h"
#include "register/setup/RegisterSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Tabrix;

namespace {

constexpr int PgPort = 55439;

struct Run {
    double rate = 0, p50 = 0, p99 = 0;
    int collisions = 0;
    bool ok = true;
};

// Programs started at once, each printing "saved N ... p50 T p99 T ... from START to
// END": the registrations per second of all of them together (from the first start
// to the last end of their registrations), the median of their medians and the
// largest 99th percentile.
Run together(const QString &program, const QList<QStringList> &arguments)
{
    QList<QProcess *> running;
    for (const QStringList &args : arguments) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        running << p;
    }
    Run run;
    QList<double> p50s;
    qint64 from = std::numeric_limits<qint64>::max(), to = 0, saved = 0;
    for (QProcess *p : running) {
        p->waitForFinished(-1);
        const QStringList f = QString::fromUtf8(p->readAllStandardOutput()).simplified().split(' ');
        const auto field = [&](const char *name) { return f.value(f.indexOf(QLatin1String(name)) + 1); };
        run.ok &= p->exitCode() == 0 && f.value(0) == u"saved";
        saved += field("saved").toLongLong();
        run.collisions += field("collisions").toInt();
        p50s << field("p50").toDouble();
        run.p99 = std::max(run.p99, field("p99").toDouble());
        from = std::min(from, field("from").toLongLong());
        to = std::max(to, field("to").toLongLong());
    }
    run.rate = to > from ? saved / ((to - from) / 1000.0) : 0;
    std::sort(p50s.begin(), p50s.end());
    run.p50 = p50s.value(p50s.size() / 2);
    qDeleteAll(running);
    return run;
}

// N stations on the register `udl` names: on one shared range, or each on a range of
// its own (X1i0000-X1i9999 for station i).
Run stations(const QString &udl, int n, int each, bool ownRanges)
{
    QList<QStringList> args;
    for (int i = 0; i < n; ++i) {
        const qint64 min = ownRanges ? 100100000 + i * 10000 : 100012345;
        const qint64 max = ownRanges ? min + 9999 : 100099999;
        args << QStringList{udl, QString::number(min), QString::number(max), QString::number(each), QStringLiteral("S%1").arg(i)};
    }
    return together(QStringLiteral(TABRIX_STATION_LOAD), args);
}

// N plain clients on the register `target` names, each with numbers of its own.
Run plain(const QString &kind, const QString &target, int n, int each)
{
    QList<QStringList> args;
    for (int i = 0; i < n; ++i)
        args << QStringList{kind, target, QString::number(200000000 + i * 1000000), QString::number(each)};
    return together(QStringLiteral(TABRIX_PLAIN_CLIENT), args);
}

// Round trips of one program run, counted by a proxy between it and the server.
qint64 roundTrips(Bench::RoundTripCounter &counter, const QString &program, const QStringList &args)
{
    const qint64 before = counter.count();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start(program, args);
    loop.exec();
    return p.exitCode() == 0 ? counter.count() - before : -1;
}

// The run of median rate of three, each on a register of its own: one run on this
// shared machine varies by half.
Run median3(const std::function<Run()> &once)
{
    QList<Run> runs{once(), once(), once()};
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.rate < b.rate; });
    runs[1].ok = runs[0].ok && runs[1].ok && runs[2].ok;
    return runs[1];
}

void print(const char *what, int n, const Run &r, bool stations)
{
    std::printf("  %-13s %d %s  %6.0f registrations/s   save p50 %6.2f ms  p99 %6.2f ms%s%s\n", what, n,
                n == 1 ? "station " : "stations", r.rate, r.p50, r.p99,
                stations ? qPrintable(QStringLiteral("   collisions %1").arg(r.collisions)) : "",
                r.ok ? "" : "  (A SAVE FAILED)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int each = argc > 1 ? std::atoi(argv[1]) : 300;
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    const QString cluster = QStringLiteral(TABRIX_SOURCE_DIR "/tests/pg/cluster.sh");
    QTemporaryDir pgDir(QStringLiteral("/tmp/tabrix-bench-pg-XXXXXX"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_ALL"));
    QProcess start;
    start.setProcessEnvironment(env);
    start.start(QStringLiteral("bash"), {cluster, "start", pgDir.path(), QString::number(PgPort)});
    start.waitForFinished(-1);
    const bool pg = start.exitCode() == 0;

    int made = 0;
    // A new, empty register of each kind in `folder`; its data link file names it
    // at `host` (a socket folder, or an address) and `port`.
    const auto postgresRegister = [&](const QTemporaryDir &folder, const QString &host = QString(), int port = PgPort) {
        const QString db = QStringLiteral("bench%1").arg(++made);
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
            admin.setHostName(pgDir.path());
            admin.setPort(PgPort);
            admin.setUserName(QStringLiteral("postgres"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            admin.open();
            QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + db);
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        RegisterSetup::CreatePostgresRegister(pgDir.path(), PgPort, db, QStringLiteral("postgres"), QString());
        const QString udl = folder.filePath(QStringLiteral("tabrix.udl"));
        RegisterSetup::WriteDataLink(udl, QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=postgres")
                                              .arg(host.isEmpty() ? pgDir.path() : host)
                                              .arg(port)
                                              .arg(db));
        return std::pair{udl, db};
    };
    const auto sqliteRegister = [](const QTemporaryDir &folder) {
        RegisterSetup::CreateSqliteRegister(folder.filePath(QStringLiteral("tabrix.db")));
        const QString udl = folder.filePath(QStringLiteral("tabrix.udl"));
        RegisterSetup::WriteDataLink(udl, QStringLiteral("Provider=SQLite;Data Source=tabrix.db"));
        return udl;
    };

    std::printf("registrations with two tests each, %d for each station or connection; each figure the run of median "
                "rate of three in this run\n", each);
    for (const char *kind : {"PostgreSQL", "SQLite"}) {
        const bool server = QLatin1String(kind) == QLatin1String("PostgreSQL");
        if ((server && !pg) || (!only.isEmpty() && only.compare(QLatin1String(kind), Qt::CaseInsensitive) != 0))
            continue;
        // The plain client's anchor, then the stations on each kind of range.
        Run anchor[2];
        for (int i : {0, 1}) {
            const int n = i == 0 ? 1 : 8;
            anchor[i] = median3([&] {
                QTemporaryDir folder;
                if (!server) {
                    sqliteRegister(folder);
                    return plain(QStringLiteral("sqlite"), folder.filePath(QStringLiteral("tabrix.db")), n, each);
                }
                const QString db = postgresRegister(folder).second;
                return plain(QStringLiteral("postgresql"),
                             QStringLiteral("host=%1 port=%2 dbname=%3 user=postgres").arg(pgDir.path()).arg(PgPort).arg(db), n, each);
            });
        }
        std::printf("\n%s\n", kind);
        print("plain client", 1, anchor[0], false);
        print("plain client", 8, anchor[1], false);
        const double plainScaling = anchor[1].rate / anchor[0].rate;
        for (const bool ownRanges : {false, true}) {
            Run r[2];
            for (int i : {0, 1})
                r[i] = median3([&] {
                    QTemporaryDir folder;
                    return stations(server ? postgresRegister(folder).first : sqliteRegister(folder), i == 0 ? 1 : 8, each, ownRanges);
                });
            const char *range = ownRanges ? "own ranges" : "shared range";
            print(range, 1, r[0], true);
            print(range, 8, r[1], true);
            const double scaling = r[1].rate / r[0].rate;
            std::printf("  %s, 8 stations to 1: %.2fx, the plain client's %.2fx: %.2f of it (goal: at least 0.8); "
                        "p99 of a save %.1f ms (goal: under 20 ms)%s\n",
                        range, scaling, plainScaling, scaling / plainScaling, r[1].p99,
                        r[0].ok && r[1].ok ? "" : "; A SAVE FAILED");
        }
    }

    if (pg && only.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) != 0) {
        // Counted between one station (then the plain client) and the server: the
        // difference between 51 registrations and 1 is that of 50.
        Bench::RoundTripCounter counter(QStringLiteral("%1/.s.PGSQL.%2").arg(pgDir.path()).arg(PgPort));
        QTemporaryDir folder;
        const auto [udl, db] = postgresRegister(folder, QStringLiteral("127.0.0.1"), counter.port());
        const auto station = [&](int count, int i) {
            return roundTrips(counter, QStringLiteral(TABRIX_STATION_LOAD),
                              {udl, QString::number(100012345 + i * 1000), QString::number(100012345 + i * 1000 + 999),
                               QString::number(count), QStringLiteral("RT%1").arg(i)});
        };
        const auto client = [&](int count, int i) {
            return roundTrips(counter, QStringLiteral(TABRIX_PLAIN_CLIENT),
                              {QStringLiteral("postgresql"),
                               QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=postgres").arg(counter.port()).arg(db),
                               QString::number(300000000 + i * 1000), QString::number(count)});
        };
        const double ours = (station(51, 1) - station(1, 0)) / 50.0;
        const double theirs = (client(51, 1) - client(1, 0)) / 50.0;
        std::printf("\nround trips of one registration with two tests on PostgreSQL (New, the save, two tests): %.1f; "
                    "the plain client's three inserts: %.1f (goal: at most 6)\n",
                    ours, theirs);
    }
    QProcess::execute(QStringLiteral("bash"), {cluster, "stop", pgDir.path()});
    return 0;
}
