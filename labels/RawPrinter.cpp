#include "labels/RawPrinter.h"
#include "labels/SpoolerDeadline.h"

#include <cups/cups.h>
#include <map>

namespace Tabrix {

namespace {

// Each raw job talks to the spooler over a connection of its own, with bounded waits.
struct Job {
    http_t *http;
    QByteArray printer;
    int id;
    qint64 written = 0;
    bool silent = false; // a call went unanswered: the spooler is asked nothing more
};
std::map<int, Job> openJobs;
int lastHandle = 0;
QString lastReason;
bool lastSilent = false;

constexpr int ConnectTimeoutMs = 5000;
constexpr int ReplyTimeoutMs = 5000; // a spooler that stops answering ends the call

// Runs one call into the spooler within the bound; `silent` is set when the
// spooler did not answer in time.
template <class Call>
auto bounded(http_t *http, bool &silent, Call call)
{
    const SpoolerDeadline bound(http, ReplyTimeoutMs);
    auto result = call();
    silent = silent || bound.expired();
    return result;
}

// The spooler's reason for the last refusal, in its words; a queue it does not
// know it reports only as a missing file, so that is said in plain words.
QString spoolerReason(const Job &job)
{
    if (job.silent)
        return {};
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return QStringLiteral("There is no such printer.");
    return QString::fromUtf8(cupsLastErrorString());
}

// Creates the job on the queue over this connection alone. libcups' own
// cupsCreateJob first asks the spooler about the queue twice, over connections of
// its own that no bound here reaches, at more than the cost of the whole job.
int createJob(Job &job, const QByteArray &title)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     job.printer.constData());
    ipp_t *request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    const QByteArray resource = "/printers/" + job.printer;
    ipp_t *response = bounded(job.http, job.silent, [&] { return cupsDoRequest(job.http, request, resource.constData()); });
    ipp_attribute_t *id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    const int jobId = id && cupsLastError() <= IPP_STATUS_OK_CONFLICTING ? ippGetInteger(id, 0) : 0;
    ippDelete(response);
    return jobId;
}

// Never leaves a job that cannot be finished lying in the queue (a spooler that
// stopped answering is not asked).
void cancel(Job &job)
{
    if (!job.silent && job.id > 0)
        bounded(job.http, job.silent, [&] { return cupsCancelJob2(job.http, job.printer.constData(), job.id, 0); });
}

// Fails a start, keeping the spooler's reason.
int refused(Job &job)
{
    lastReason = spoolerReason(job);
    lastSilent = job.silent;
    cancel(job);
    httpClose(job.http);
    return -1;
}

} // namespace

QString LastSpoolerReason()
{
    return lastReason;
}

bool LastSpoolerSilent()
{
    return lastSilent;
}

int StartRawPrintJob(const QString &printerName, const QString &, const QString &documentName)
{
    lastReason.clear();
    lastSilent = false;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
    if (!http)
        return -1;
    Job job{http, printerName.toUtf8(), 0};
    const QByteArray title = documentName.toUtf8();
    job.id = createJob(job, title);
    if (job.id <= 0)
        return refused(job);
    const http_status_t started = bounded(http, job.silent, [&] {
        return cupsStartDocument(http, job.printer.constData(), job.id, title.constData(), CUPS_FORMAT_RAW, 1);
    });
    if (started != HTTP_STATUS_CONTINUE)
        return refused(job);
    openJobs[++lastHandle] = job;
    return lastHandle;
}

int RawJobId(int handle)
{
    const auto job = openJobs.find(handle);
    return job == openJobs.end() ? 0 : job->second.id;
}

int StartRawPrintPage(int handle)
{
    return openJobs.count(handle) ? 1 : -1;
}

int PrintRawData(int handle, const char *buffer, qint64 count)
{
    if (count == 0)
        return 1;
    const auto job = openJobs.find(handle);
    if (job == openJobs.end())
        return -1;
    Job &open = job->second;
    if (open.silent || bounded(open.http, open.silent, [&] { return cupsWriteRequestData(open.http, buffer, size_t(count)); })
                           != HTTP_STATUS_CONTINUE)
        return -1;
    open.written += count;
    return 1;
}

int EndRawPrintPage(int handle)
{
    return openJobs.count(handle) ? 1 : -1;
}

namespace {
// Ends the open job of `handle`: finished (handed to the spooler) when `finish`
// says so and it can be, else cancelled; -1 for no such job.
int endJob(int handle, bool finish)
{
    const auto found = openJobs.find(handle);
    if (found == openJobs.end())
        return -1;
    Job job = found->second;
    openJobs.erase(found);
    const bool done = finish && !job.silent && bounded(job.http, job.silent, [&] {
        return cupsFinishDocument(job.http, job.printer.constData());
    }) == IPP_STATUS_OK;
    if (!done)
        cancel(job);
    httpClose(job.http);
    // The spooler refuses a document of no bytes; such a label counts as handed over.
    return !finish || done || job.written == 0 ? 1 : -1;
}
} // namespace

int EndRawPrintJob(int handle)
{
    return endJob(handle, true);
}

int AbortRawPrintJob(int handle)
{
    return endJob(handle, false);
}

TWinRawPrinter::TWinRawPrinter(const QString &printerName, const QString &outputFile)
{
    Handle = StartRawPrintJob(printerName, outputFile, QStringLiteral("TWinRawPrinter Document"));
    if (Handle < 0)
        throw ERawPrinterException(QStringLiteral("StartRawPrintJob failed"));
    JobId = RawJobId(Handle);
    if (StartRawPrintPage(Handle) < 0) {
        EndRawPrintJob(Handle);
        throw ERawPrinterException(QStringLiteral("StartRawPrintPage failed"));
    }
}

TWinRawPrinter::~TWinRawPrinter()
{
    if (Handle >= 0)
        End();
}

bool TWinRawPrinter::End()
{
    EndRawPrintPage(Handle);
    const bool ended = EndRawPrintJob(Handle) == 1;
    Handle = -1;
    return ended;
}

void TWinRawPrinter::Abort()
{
    AbortRawPrintJob(Handle);
    Handle = -1;
}

bool TWinRawPrinter::Write(const char *buffer, qint64 count)
{
    return PrintRawData(Handle, buffer, count) == 1;
}

bool TWinRawPrinter::WriteString(const QByteArray &bytes)
{
    return Write(bytes.constData(), bytes.size());
}

bool SpoolerReachable()
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
    httpClose(http);
    return http != nullptr;
}

} // namespace Tabrix
