#include "register/PgStatements.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <cmath>
#include <libpq-fe.h>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Tabrix::Pg {

namespace {

// The server's type ids of the values read, as its catalogue numbers them.
enum TypeId : unsigned {
    Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, RegProc = 24, Int4 = 23, OidOid = 26, Xid = 28, Cid = 29,
    Float4 = 700, Float8 = 701, AbsTime = 702, RelTime = 703, Date = 1082, Time = 1083, Timestamp = 1114,
    TimestampTz = 1184, TimeTz = 1266, Numeric = 1700
};

// The type a column's values have, as Qt's driver gives them, so that a value reads
// the same whichever way it came.
QMetaType typeOf(unsigned oid)
{
    switch (oid) {
    case Bool:
        return QMetaType(QMetaType::Bool);
    case Int8:
        return QMetaType(QMetaType::LongLong);
    case Int2:
    case Int4:
    case OidOid:
    case RegProc:
    case Xid:
    case Cid:
        return QMetaType(QMetaType::Int);
    case Numeric:
    case Float4:
    case Float8:
        return QMetaType(QMetaType::Double);
    case AbsTime:
    case RelTime:
    case Date:
        return QMetaType(QMetaType::QDate);
    case Time:
    case TimeTz:
        return QMetaType(QMetaType::QTime);
    case Timestamp:
    case TimestampTz:
        return QMetaType(QMetaType::QDateTime);
    case Bytea:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

QVariant valueOf(const char *text, unsigned oid)
{
    switch (typeOf(oid).id()) {
    case QMetaType::Bool:
        return text[0] == 't';
    case QMetaType::LongLong: // as Qt's driver: unsigned when not negative
        return text[0] == '-' ? QVariant(QByteArray(text).toLongLong()) : QVariant(QByteArray(text).toULongLong());
    case QMetaType::Int:
        return QByteArray(text).toInt();
    case QMetaType::Double: {
        bool ok = false;
        const double d = QByteArray(text).toDouble(&ok);
        if (ok)
            return d;
        if (qstricmp(text, "NaN") == 0)
            return std::numeric_limits<double>::quiet_NaN();
        if (qstricmp(text, "Infinity") == 0)
            return std::numeric_limits<double>::infinity();
        if (qstricmp(text, "-Infinity") == 0)
            return -std::numeric_limits<double>::infinity();
        return QVariant();
    }
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    case QMetaType::QDateTime:
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    case QMetaType::QByteArray: {
        size_t length = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
        const QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return value;
    }
    default:
        return QString::fromUtf8(text);
    }
}

// A statement's result, read whole, as a query's rows. The server may have sent
// them in parts: libpq keeps the single-row mode of a query of Qt's driver for the
// next one, so that one comes a row at a time.
class Rows : public QSqlResult {
public:
    Rows(const QSqlDriver *driver, QList<PGresult *> parts)
        : QSqlResult(driver), m_parts(std::move(parts))
    {
        const ExecStatusType status = PQresultStatus(m_parts.last());
        const bool tuples = status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
        setSelect(tuples);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        for (PGresult *part : std::as_const(m_parts))
            for (int row = 0; tuples && row < PQntuples(part); ++row)
                m_rows.push_back({part, row});
    }
    ~Rows() override
    {
        for (PGresult *part : std::as_const(m_parts))
            PQclear(part);
    }

protected:
    QVariant data(int i) override
    {
        if (at() < 0 || at() >= int(m_rows.size()))
            return {};
        const auto [part, row] = m_rows[size_t(at())];
        if (i < 0 || i >= PQnfields(part))
            return {};
        const unsigned oid = PQftype(part, i);
        if (PQgetisnull(part, row, i))
            return QVariant(typeOf(oid));
        return valueOf(PQgetvalue(part, row, i), oid);
    }
    bool isNull(int i) override
    {
        if (at() < 0 || at() >= int(m_rows.size()))
            return true;
        const auto [part, row] = m_rows[size_t(at())];
        return PQgetisnull(part, row, i);
    }
    bool reset(const QString &) override { return false; }
    bool fetch(int i) override
    {
        if (i < 0 || i >= int(m_rows.size()))
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(int(m_rows.size()) - 1); }
    int size() override { return isSelect() ? int(m_rows.size()) : -1; }
    int numRowsAffected() override { return QByteArray(PQcmdTuples(m_parts.last())).toInt(); }
    QSqlRecord record() const override
    {
        QSqlRecord columns;
        if (!isSelect())
            return columns;
        const PGresult *first = m_parts.first();
        for (int i = 0; i < PQnfields(first); ++i)
            columns.append(QSqlField(QString::fromUtf8(PQfname(first, i)), typeOf(PQftype(first, i))));
        return columns;
    }

private:
    QList<PGresult *> m_parts;
    std::vector<std::pair<const PGresult *, int>> m_rows; // each row: its part and its place there
};

// What the connection keeps between round trips.
struct Session {
    int backendPid = 0;
    QHash<QString, QByteArray> prepared; // the statements prepared on it, by their text and value types
    QList<QString> preparedOrder;        // oldest first
    int named = 0;
    bool inTransaction = false, beginSent = false;
};

// At most this many statements stay prepared on a connection; the oldest goes first.
constexpr int MostPrepared = 256;

// A connection is used by one thread only, so each thread keeps its own. A new
// connection (after a loss) has another server process behind it.
Session &sessionOf(PGconn *conn)
{
    thread_local std::unordered_map<PGconn *, Session> sessions;
    Session &s = sessions[conn];
    if (const int pid = PQbackendPID(conn); s.backendPid != pid) {
        s = Session();
        s.backendPid = pid;
    }
    return s;
}

PGconn *connectionOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle(); // Qt's driver names the type after libpq's struct
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

// "?" marks become $1, $2, ... outside quoted texts and names.
QByteArray numberedMarks(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

// A value as the server reads it: its text and, where the text alone does not
// say, its type. A time is sent as a time with its zone, as Qt's driver sends it.
struct Bound {
    QByteArray text;
    bool null = false;
    unsigned type = 0; // 0: what the statement makes of it
};

Bound bound(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {{}, true, 0};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid())
            return {{}, true, 0};
        return {t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1() + 'Z', false, TimestampTz};
    }
    case QMetaType::QDate:
        return {v.toDate().toString(Qt::ISODate).toLatin1(), false, 0};
    case QMetaType::QTime:
        return {v.toTime().toString(Qt::ISODateWithMs).toLatin1(), false, 0};
    case QMetaType::Bool:
        return {v.toBool() ? "true" : "false", false, Bool};
    case QMetaType::QByteArray:
        return {"\\x" + v.toByteArray().toHex(), false, Bytea};
    default:
        return {v.toString().toUtf8(), false, 0};
    }
}

QSqlError errorOf(PGconn *conn, const PGresult *result)
{
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn));
    if (!code.isEmpty())
        text += QStringLiteral("(%1)").arg(code);
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, code);
}

} // namespace

bool IsServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

void Begin(const QSqlDatabase &db)
{
    if (PGconn *conn = connectionOf(db)) {
        Session &s = sessionOf(conn);
        s.inTransaction = true;
        s.beginSent = false;
    }
}

bool InTransaction(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    return conn && sessionOf(conn).inTransaction;
}

void Rollback(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    if (!conn)
        return;
    Session &s = sessionOf(conn);
    if (s.inTransaction && s.beginSent && PQstatus(conn) == CONNECTION_OK)
        PQclear(PQexec(conn, "ROLLBACK"));
    s.inTransaction = s.beginSent = false;
}

Outcome Run(const QSqlDatabase &db, const QList<Statement> &statements, bool commit)
{
    Outcome outcome;
    PGconn *conn = connectionOf(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        outcome.error = QSqlError(QStringLiteral("QPSQL: no connection to the server"), QStringLiteral("no connection to the server"),
                                  QSqlError::ConnectionError);
        outcome.mayRunAgain = !conn || !sessionOf(conn).beginSent;
        return outcome;
    }
    Session &s = sessionOf(conn);
    const bool sendsBegin = s.inTransaction && !s.beginSent;
    // Results of a query that Qt's driver left unread would come first.
    while (PGresult *left = PQgetResult(conn))
        PQclear(left);
    if (!PQenterPipelineMode(conn)) {
        outcome.error = errorOf(conn, nullptr);
        return outcome;
    }
    // What is sent, in order, and what each result answers.
    enum class Step { Begin, Prepare, Execute, Forget, Commit };
    struct Sent {
        Step step;
        int statement = -1;
        QString key;
    };
    QList<Sent> sent;
    const auto simple = [&](const char *sql, Step step) {
        PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
        sent << Sent{step};
    };
    if (sendsBegin)
        simple("BEGIN", Step::Begin);
    QHash<QString, QByteArray> preparedNow; // by this round trip, kept once it is known to have worked
    for (int i = 0; i < statements.size(); ++i) {
        const Statement &st = statements[i];
        QList<Bound> values;
        QByteArray types;
        for (const QVariant &v : st.values) {
            values << bound(v);
            types += char('0' + (values.last().type != 0));
        }
        // One prepared statement for each text and each set of value types.
        const QString key = st.sql + u'\x1f' + QString::fromLatin1(types);
        QByteArray name = s.prepared.value(key, preparedNow.value(key));
        if (name.isEmpty()) {
            name = "tabrix_" + QByteArray::number(++s.named);
            QList<unsigned> oids;
            for (const Bound &b : values)
                oids << b.type;
            PQsendPrepare(conn, name.constData(), numberedMarks(st.sql).constData(), int(oids.size()),
                          reinterpret_cast<const ::Oid *>(oids.constData()));
            sent << Sent{Step::Prepare, i, key};
            preparedNow.insert(key, name);
        }
        QList<const char *> texts;
        QList<int> lengths;
        for (const Bound &b : values) {
            texts << (b.null ? nullptr : b.text.constData());
            lengths << int(b.text.size());
        }
        PQsendQueryPrepared(conn, name.constData(), int(values.size()), texts.constData(), lengths.constData(), nullptr, 0);
        sent << Sent{Step::Execute, i, key};
    }
    if (commit)
        simple("COMMIT", Step::Commit);
    // The oldest statements are let go once too many are kept.
    QList<QString> forget;
    while (s.preparedOrder.size() + preparedNow.size() > MostPrepared && !s.preparedOrder.isEmpty()) {
        const QString oldest = s.preparedOrder.takeFirst();
        const QByteArray deallocate = "DEALLOCATE " + s.prepared.take(oldest);
        PQsendQueryParams(conn, deallocate.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        sent << Sent{Step::Forget};
    }
    PQpipelineSync(conn);

    // Each step answers with its result and then nothing; the sync last.
    QSqlError first;
    bool begun = false, committed = false;
    for (const Sent &step : sent) {
        // Each step answers with its result (or its rows one by one) and then nothing.
        QList<PGresult *> parts;
        while (PGresult *part = PQgetResult(conn))
            parts << part;
        if (parts.isEmpty())
            break; // the connection is gone
        const ExecStatusType status = PQresultStatus(parts.last());
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && status != PGRES_PIPELINE_ABORTED && !first.isValid())
            first = errorOf(conn, parts.last());
        if (ok && step.step == Step::Commit && qstrcmp(PQcmdStatus(parts.last()), "ROLLBACK") == 0 && !first.isValid())
            first = QSqlError(QStringLiteral("QPSQL: Unable to commit transaction"),
                              QStringLiteral("The transaction was rolled back"), QSqlError::TransactionError);
        if (ok && step.step == Step::Begin)
            begun = true;
        if (ok && step.step == Step::Commit)
            committed = true;
        if (ok && step.step == Step::Prepare) {
            s.prepared.insert(step.key, preparedNow.value(step.key));
            s.preparedOrder << step.key;
        }
        if (ok && step.step == Step::Execute && !first.isValid()) {
            outcome.results << QSqlQuery(new Rows(db.driver(), parts)); // the query keeps the parts
            continue;
        }
        for (PGresult *part : std::as_const(parts))
            PQclear(part);
    }
    // The sync's own answer, unless the connection went meanwhile.
    if (PQstatus(conn) == CONNECTION_OK) {
        while (PGresult *result = PQgetResult(conn)) {
            const bool sync = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
            PQclear(result);
            if (sync)
                break;
        }
        PQexitPipelineMode(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK && !first.isValid())
        first = errorOf(conn, nullptr);

    // A server that ends the connection says why first (a restart: 57P01).
    const bool lost = PQstatus(conn) != CONNECTION_OK;
    if (lost && first.isValid())
        first = QSqlError(first.driverText(), first.databaseText(), QSqlError::ConnectionError, first.nativeErrorCode());
    if (begun || (sendsBegin && !lost))
        s.beginSent = true;
    if (committed) // a transaction that failed is still open until it is rolled back
        s.inTransaction = s.beginSent = false;
    if (lost) {
        // Nothing of the transaction had reached the server before, and no COMMIT
        // was on its way (that one may have been kept).
        outcome.mayRunAgain = !commit && (!s.inTransaction || sendsBegin);
        s.inTransaction = s.beginSent = false;
    }
    outcome.error = first;
    return outcome;
}

} // namespace Tabrix::Pg
