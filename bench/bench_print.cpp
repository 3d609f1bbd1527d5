// Processor time of one label through a private CUPS server (tests/cups/cupsd.sh):
// a minimal libcups client (connect, create the job, send the bytes, finish, close),
// the program's print (runs of two labels, as a registration with two tests prints
// them; no ledger) and its recorded print (each label's row in the print ledger of
// an SQLite register), barcodes not read back (bench_preview
// times that). Each figure is the median of five runs of LABELS labels.
//   bench_print [LABELS [minimal|print|recorded]]   (default 300, all three)
#include "base/Clock.h"
#include "labels/LabelLedger.h"
#include "labels/Printers.h"
#include "register/setup/RegisterSetup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cups/cups.h>
#include <functional>
#include <optional>
#include <sys/resource.h>

using namespace Tabrix;

namespace {

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// Microseconds of processor time per label, the median of five runs.
double perLabel(int labels, const std::function<bool()> &label)
{
    QList<double> runs;
    for (int run = 0; run < 5; ++run) {
        const double before = processorSeconds();
        for (int i = 0; i < labels; ++i)
            if (!label()) {
                std::fprintf(stderr, "bench_print: a label was not printed\n");
                return -1;
            }
        runs << (processorSeconds() - before) / labels * 1e6;
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

const QByteArray Label = "^XA^FO50,50^A0N,40,40^FDX12345 CBC^FS^FO50,100^BCN,80,Y,N,N^FDX12345^FS^XZ\r\n";

// The least a client of libcups does for one raw job.
bool minimalJob(const char *queue)
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    const int id = cupsCreateJob(http, queue, "bench", 0, nullptr);
    bool done = id > 0 && cupsStartDocument(http, queue, id, "bench", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE
                && cupsWriteRequestData(http, Label.constData(), size_t(Label.size())) == HTTP_STATUS_CONTINUE;
    done = cupsFinishDocument(http, queue) == IPP_STATUS_OK && done;
    httpClose(http);
    return done;
}

} // namespace

int main(int argc, char **argv)
{
    Clock::ReadTimeZoneOnce();
    QTemporaryDir cups(QStringLiteral("/tmp/tabrix-bench-cups-XXXXXX")); // a short socket path
    qputenv("CUPS_SERVER", cups.filePath(QStringLiteral("cups.sock")).toUtf8());
    QCoreApplication app(argc, argv);
    const int labels = argc > 1 ? std::atoi(argv[1]) : 300;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray(); // one alone, to look at it closely
    const auto wanted = [&](const char *what) { return only.isEmpty() || only == what; };
    const QString spooler = QStringLiteral(TABRIX_SOURCE_DIR "/tests/cups/cupsd.sh");
    if (QProcess::execute(QStringLiteral("bash"), {spooler, QStringLiteral("start"), cups.path()}) != 0) {
        std::fprintf(stderr, "bench_print: the private CUPS server did not start\n");
        return 1;
    }
    Printers::SetCurrentPrinter(QString()); // the spooler's default, as a station without a choice has
    const QByteArray queue = Printers::CurrentPrinterName().toUtf8();

    // The program's print: a register without a ledger; the recorded print: a new register.
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    bare.setDatabaseName(QStringLiteral(":memory:"));
    bare.open();
    QTemporaryDir folder;
    RegisterSetup::CreateSqliteRegister(folder.filePath(QStringLiteral("tabrix.db")));
    QSqlDatabase ledger = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ledger"));
    ledger.setDatabaseName(folder.filePath(QStringLiteral("tabrix.db")));
    ledger.open();

    const double minimal = wanted("minimal") ? perLabel(labels, [&] { return minimalJob(queue.constData()); }) : 0;
    // Runs of two labels, as a registration with two tests prints them.
    const auto run = [&](const QSqlDatabase &db) {
        std::optional<RecordedPrinting> printing;
        int printed = 0;
        return perLabel(labels, [&] {
            if (printed++ % 2 == 0)
                printing.emplace(db, 0, false);
            return printing->print({QVariant(), QVariant(), QStringLiteral("X12345"), QStringLiteral("CBC"), Label, QStringLiteral("S1")},
                                   QStringLiteral("X12345, test CBC"))
                .sent();
        });
    };
    const double printed = wanted("print") ? run(bare) : 0;
    const double recorded = wanted("recorded") ? run(ledger) : 0;
    std::printf("processor time of one label through the private CUPS server (%d labels, median of five runs)\n", labels);
    std::printf("  minimal libcups client: %7.1f us\n", minimal);
    std::printf("  the program's print:    %7.1f us  %.2fx the minimal client (goal: at most 1.3x)\n", printed, printed / minimal);
    std::printf("  its recorded print:     %7.1f us  %.2fx the minimal client (goal: at most 1.6x)\n", recorded, recorded / minimal);
    QProcess::execute(QStringLiteral("bash"), {spooler, QStringLiteral("stop"), cups.path()});
    return 0;
}
