#include "register/RecordStore.h"
#include "base/EventLog.h"
#include "base/LedgerOutcome.h"
#include "register/DataLink.h"
#include "register/PgStatements.h"
#include "register/RegisterCheck.h"
#include "register/SQUtils.h"
#include "register/SqliteHandle.h"
#include "register/DateText.h"
#include "base/Clock.h"

#include <QFileInfo>
#include <algorithm>
#include <QSqlError>
#include <QSqlQuery>

namespace Tabrix {

RecordStore::RecordStore(Station &station, QObject *parent)
    : QObject(parent), m_station(station),
      m_connectionName(QStringLiteral("tabrix-%1").arg(reinterpret_cast<quintptr>(this)))
{
    tblPatients.setSortFields({QStringLiteral("AccnNum")});
    tblTests.setSortFields({QStringLiteral("Order_id")});
    tblTests.setMaster(&tblPatients, QStringLiteral("Order_id"));
}

RecordStore::~RecordStore()
{
    release();
}

// Drops the connection altogether, so its name can be given again.
void RecordStore::release()
{
    Disconnect();
    for (Cursor *c : {&tblPatients, &tblTests})
        c->setDatabase(QSqlDatabase());
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void RecordStore::Connect(const QString &dataLinkFile)
{
    release();
    m_chain.forget();
    const DataLink link = DataLink::Read(dataLinkFile);
    m_db = link.Connect(m_connectionName, QFileInfo(dataLinkFile).absolutePath());
    try {
        m_damage = CheckRegisterFile(m_db, true, 1000, 10);
        for (Cursor *c : {&tblPatients, &tblTests})
            c->setDatabase(m_db);
        tblPatients.Open();
        tblTests.Open();
        // The tables the register was made or upgraded with, listed once.
        const QStringList tables = m_db.tables();
        const auto has = [&](const char *table) { return tables.contains(QLatin1String(table), Qt::CaseInsensitive); };
        m_keepsGivenNumbers = has("accn_given");
        m_hasLedger = has("label_log");
        m_hasLisMessages = has("lis_messages");
        m_hasAudit = has("audit_log");
        m_station.setNextNum(getNextTabrix());
        EventLog::Write(QStringLiteral("register opened: %1").arg(RegisterName(m_db)));
    } catch (const ETabrixError &e) {
        // A file whose damage keeps it from opening is said as such, with its faults.
        const bool damaged = !m_damage.isEmpty() || e.message().contains(QLatin1String("malformed"));
        const QString file = damaged && SqliteHandle(m_db) ? RegisterName(m_db) : QString();
        Disconnect();
        if (!file.isEmpty())
            throw EDamagedRegister(file, m_damage.isEmpty() ? QStringList{e.message()} : m_damage, e.message());
        throw;
    } catch (...) {
        Disconnect();
        throw;
    }
}

void RecordStore::Disconnect()
{
    tblTests.Close();
    tblPatients.Close();
    if (m_db.isOpen())
        m_db.close();
}

namespace {
// The patient columns an audit row names, as the register's schema spells them
// (a server may give its names in lower case).
constexpr const char *PatientColumns[] = {"AccnNum",  "AccnStr",         "Created",         "Last_Name",
                                          "First_Name", "Middle_Initial", "Gender",          "Patient_id",
                                          "DOB",      "Location",        "Collection_date", "Collection_Time",
                                          "Recieve_date", "Recieve_Time"};

// Every column of a row that holds a value, one "Column: value" line each.
QStringList wholeRow(const QSqlRecord &row)
{
    QStringList lines;
    for (const char *column : PatientColumns)
        if (const QString text = StoredText(row.value(QLatin1String(column))); !text.isEmpty())
            lines << QStringLiteral("%1: %2").arg(QLatin1String(column), text);
    return lines;
}
} // namespace

// The largest number given within the station's own range: rows of another
// station's range, or of an older one, neither block nor shift the numbering. A
// register that keeps every number it gave (accn_given) counts those, deleted
// registrations' included; an older one counts its rows.
QString RecordStore::largestGivenSql() const
{
    return QStringLiteral("SELECT max(AccnNum) FROM %1 WHERE AccnNum >= ? AND AccnNum <= ?")
        .arg(m_keepsGivenNumbers ? QStringLiteral("accn_given") : QStringLiteral("patients"));
}

// The number after the largest given, or the range's first: 1 is added in 64
// bits, so after 2147483647 comes 2147483648 (above any range), never a wrapped number.
qint64 RecordStore::nextAfter(QSqlQuery largest) const
{
    if (!largest.next() || largest.value(0).isNull())
        return m_station.settings().TAccn.MinValue;
    return largest.value(0).toLongLong() + 1;
}

qint64 RecordStore::getNextTabrix()
{
    const TAccnRecord &TAccn = m_station.settings().TAccn;
    return nextAfter(ExecRegister(m_db, largestGivenSql(), {TAccn.MinValue, TAccn.MaxValue}));
}

void RecordStore::DeleteCurrent()
{
    const qint32 accn = tblPatients.asInteger(QStringLiteral("AccnNum"));
    const TAccnRecord &TAccn = m_station.settings().TAccn;
    // What is deleted goes into the audit row whole, with its tests.
    AuditEntry deleted;
    if (m_hasAudit) {
        const Registration gone = currentRegistration();
        QStringList lines = wholeRow(gone.patient());
        QStringList codes;
        for (const TestOrder &test : gone.tests())
            codes << test.code;
        lines << QStringLiteral("Tests: ") + codes.join(QStringLiteral(", "));
        deleted = {AuditAction::Delete, tblPatients.key(), tblPatients.asString(QStringLiteral("AccnStr")), lines.join(u'\n')};
    }
    tblPatients.Delete([&](const QVariant &) {
        audit(deleted);
        if (!m_keepsGivenNumbers)
            return;
        // Labels may carry a number the ledger knows of, even one that failed, and the
        // LIS may hold a number it was sent: such a number is never given again.
        QString sql = QStringLiteral("DELETE FROM accn_given WHERE AccnNum = ? AND AccnNum >= ? AND AccnNum <= ? "
                                     "AND NOT EXISTS (SELECT 1 FROM accn_given WHERE AccnNum > ? AND AccnNum <= ?)");
        QVariantList values{accn, TAccn.MinValue, TAccn.MaxValue, accn, TAccn.MaxValue};
        for (const auto &[kept, table] : {std::pair{m_hasLedger, "label_log"}, std::pair{m_hasLisMessages, "lis_messages"}}) {
            if (!kept)
                continue;
            sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 WHERE AccnNum = ?)").arg(QLatin1String(table));
            values << accn;
        }
        ExecRegister(m_db, sql, values);
    });
    EventLog::Write(QStringLiteral("deleted %1").arg(AccnNumToStr(accn)));
}

QSqlRecord RecordStore::storedPatient() const
{
    const Cursor &p = tblPatients;
    if (!p.active() || p.IsEmpty() || p.state() == Cursor::State::Insert || p.key().isNull())
        return {};
    QSqlQuery row = ExecRegister(m_db, QStringLiteral("SELECT * FROM patients WHERE Order_id = ?"), {p.key()});
    return row.next() ? row.record() : QSqlRecord(); // none: deleted meanwhile by another station
}

Registration RecordStore::currentRegistration() const
{
    const Cursor &p = tblPatients;
    const QSqlRecord patient = storedPatient();
    if (patient.isEmpty())
        return {};
    QList<TestOrder> tests;
    QSqlQuery q = ExecRegister(m_db, QStringLiteral("SELECT Test_id, TestCode FROM tests WHERE Order_id = ? ORDER BY Test_id"),
                               {p.key()});
    while (q.next())
        tests << TestOrder{q.value(0), q.value(1).toString()};
    return Registration(patient, p.dateTimeColumns(), tests);
}

bool RecordStore::labelsSent(const QVariant &orderId) const
{
    if (!m_hasLedger || orderId.isNull())
        return false;
    // The ledger's word for a label the spooler took.
    QSqlQuery q = ExecRegister(
        m_db, QStringLiteral("SELECT 1 FROM label_log WHERE Order_id = ? AND %1 LIMIT 1").arg(LedgerOutcome::SentCondition()),
        {orderId});
    return q.next();
}

void RecordStore::EmptyPatients()
{
    RegisterTransaction transaction(m_db);
    if (m_hasAudit) {
        QSqlQuery counts = ExecRegister(m_db, QStringLiteral("SELECT (SELECT count(*) FROM patients), (SELECT count(*) FROM tests)"));
        counts.next();
        audit({AuditAction::Reset, QVariant(), QString(),
               QStringLiteral("Registrations: %1\nTests: %2").arg(counts.value(0).toLongLong()).arg(counts.value(1).toLongLong())});
    }
    // Registrations sent to the LIS leave the register here, not by a delete of
    // their own: their rows are closed so that no cancel is ever sent for them.
    if (m_hasLisMessages)
        ExecRegister(m_db,
                     QStringLiteral("INSERT INTO lis_messages (Order_id, AccnNum, AccnStr, Sent, Station, Outcome) "
                                    "SELECT p.Order_id, p.AccnNum, p.AccnStr, ?, ?, ? FROM patients p "
                                    "WHERE EXISTS (SELECT 1 FROM lis_messages m WHERE m.Order_id = p.Order_id)"),
                     {Clock::now(), NonNullText(m_station.settings().StationID), EmptiedForLis});
    ExecRegister(m_db, QStringLiteral("delete from patients"));
    if (m_keepsGivenNumbers)
        ExecRegister(m_db, QStringLiteral("delete from accn_given"));
    transaction.commit();
}

void RecordStore::audit(const AuditEntry &entry)
{
    if (!m_hasAudit)
        return;
    const QString station = m_station.settings().StationID;
    m_chain.forget(); // the caller's transaction decides; the next change reads the end again
    RegisterBatch batch(m_db);
    m_chain.readEnd(batch, station);
    batch.run();
    m_chain.takeEnd(batch);
    m_chain.addRow(batch, entry);
    batch.run();
    m_chain.forget();
}

namespace {
// A key of the locks a server holds for accession ranges, while a save takes a
// number from one; the other key is the range's first number.
constexpr qint32 AccessionRangeLocks = 0x41636e52; // "AcnR"

void lockRange(RegisterBatch &batch, const TAccnRecord &range)
{
    batch.add(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {AccessionRangeLocks, range.MinValue});
}

// The key a new registration's row will have, taken from the server beforehand so
// that its audit row can go with it.
int takeKey(RegisterBatch &batch)
{
    return batch.add(QStringLiteral("SELECT nextval(pg_get_serial_sequence('patients', 'order_id'))"));
}
} // namespace

AuditEntry RecordStore::numberNew(qint64 number)
{
    Cursor &p = tblPatients;
    p.setValue(QStringLiteral("AccnNum"), number);
    p.setValue(QStringLiteral("AccnStr"), AccnNumToStr(qint32(number)));
    return {AuditAction::New, QVariant(), p.asString(QStringLiteral("AccnStr")), wholeRow(p.current()).join(u'\n')};
}

bool RecordStore::postNewPatient(qint64 atLeast)
{
    if (!Pg::IsServer(m_db) || !m_keepsGivenNumbers)
        return postNewInOneTransaction(atLeast);
    const std::optional<SetAside> aside = setAsideNumber(atLeast);
    if (!aside)
        return false;
    try {
        postAudited(tblPatients, aside->orderId, numberNew(aside->number));
    } catch (...) {
        giveBack(aside->number);
        throw;
    }
    return true;
}

std::optional<RecordStore::SetAside> RecordStore::setAsideNumber(qint64 atLeast)
{
    const TAccnRecord &range = m_station.settings().TAccn;
    const QString station = m_station.settings().StationID;
    // The server runs these statements as one short transaction and commits it at
    // once: the lock on the range is held only while the number is worked out and
    // set aside, never across a round trip of the station's. The number is worked
    // out once; the row tells it, and whether it was set aside (not when above the
    // range, or set aside at the same moment by a station on an overlapping range).
    const QString setAside = QStringLiteral(
        "WITH worked AS (SELECT greatest(coalesce(max(AccnNum) + 1, ?), ?) AS n FROM accn_given "
        "WHERE AccnNum >= ? AND AccnNum <= ?), "
        "kept AS (INSERT INTO accn_given (AccnNum) SELECT n FROM worked WHERE n <= ? ON CONFLICT DO NOTHING RETURNING AccnNum) "
        "SELECT worked.n, kept.AccnNum FROM worked LEFT JOIN kept ON true");
    for (;;) {
        RegisterBatch first(m_db);
        lockRange(first, range);
        const int set = first.add(setAside, {range.MinValue, atLeast, range.MinValue, range.MaxValue, range.MaxValue});
        const int key = takeKey(first);
        const bool readChain = m_hasAudit && !m_chain.endKnown(station);
        if (readChain)
            m_chain.readEnd(first, station);
        first.run();
        if (readChain)
            m_chain.takeEnd(first);
        QSqlQuery number = first.take(set), orderId = first.take(key);
        if (!number.next() || !orderId.next())
            throw EDatabaseError(QStringLiteral("The register gave no accession number"));
        if (!number.value(1).isNull())
            return SetAside{number.value(1).toLongLong(), orderId.value(0)};
        const qint64 n = number.value(0).toLongLong();
        if (n > range.MaxValue)
            return std::nullopt;
        atLeast = n + 1; // set aside at the same moment by a station on a range overlapping this one
    }
}

// A number set aside for a save that failed goes back, when no registration has it
// and it is still the newest of the range: the next save takes it again.
void RecordStore::giveBack(qint64 number)
{
    const TAccnRecord &range = m_station.settings().TAccn;
    try {
        ExecRegister(m_db,
                     QStringLiteral("DELETE FROM accn_given WHERE AccnNum = ? AND NOT EXISTS (SELECT 1 FROM patients WHERE "
                                    "AccnNum = ?) AND NOT EXISTS (SELECT 1 FROM accn_given WHERE AccnNum > ? AND AccnNum <= ?)"),
                     {number, number, number, range.MaxValue});
    } catch (const ETabrixError &) {
        // kept aside: never given to a registration, never given again
    }
}

bool RecordStore::postNewInOneTransaction(qint64 atLeast)
{
    Cursor &p = tblPatients;
    const TAccnRecord &range = m_station.settings().TAccn;
    const QString station = m_station.settings().StationID;
    const bool server = Pg::IsServer(m_db);
    try {
        RegisterTransaction transaction(m_db);
        // The number is worked out inside the save's transaction, after every
        // station sharing the range has saved what it took: SQLite's transaction
        // holds the register's write lock; a server holds a lock on the range. The
        // row's key and the audit chain's end come in the same round trip, so
        // that the row and its audit row then go together in one more.
        RegisterBatch first(m_db);
        if (server)
            lockRange(first, range);
        const int largest = first.add(largestGivenSql(), {range.MinValue, range.MaxValue});
        const int key = server ? takeKey(first) : -1;
        if (m_hasAudit)
            m_chain.readEnd(first, station);
        first.run();
        const qint64 next = std::max(nextAfter(first.take(largest)), atLeast);
        if (next > range.MaxValue)
            return false;
        AuditEntry entry = numberNew(next);
        QVariant orderId;
        if (QSqlQuery taken = first.take(key); taken.next())
            orderId = taken.value(0);
        if (m_hasAudit)
            m_chain.takeEnd(first);
        p.Post(transaction, orderId, [&](RegisterBatch &beside, const QVariant &savedKey) {
            if (!m_hasAudit)
                return;
            entry.orderId = savedKey;
            m_chain.addRow(beside, entry);
        });
    } catch (...) {
        m_chain.forget();
        throw;
    }
    m_chain.committed();
    return true;
}

void RecordStore::postAudited(Cursor &cursor, const QVariant &key, AuditEntry entry)
{
    if (!m_hasAudit) {
        RegisterTransaction transaction(m_db);
        cursor.Post(transaction, key, nullptr);
        return;
    }
    const QString station = m_station.settings().StationID;
    for (bool again = false;; again = true) {
        const bool knew = m_chain.endKnown(station) || m_chain.endRead(station);
        try {
            RegisterTransaction transaction(m_db);
            if (!knew) {
                RegisterBatch first(m_db);
                m_chain.readEnd(first, station);
                first.run();
                m_chain.takeEnd(first);
            }
            cursor.Post(transaction, key, [&](RegisterBatch &beside, const QVariant &savedKey) {
                if (entry.orderId.isNull())
                    entry.orderId = savedKey; // a new registration's own
                m_chain.addRow(beside, entry);
            });
            m_chain.committed();
            return;
        } catch (const EDatabaseError &e) {
            m_chain.forget();
            // Another writer of this station's chain took the place this connection
            // knew as the next: the end is read and the change written again.
            if (!knew || again || !e.duplicate())
                throw;
        } catch (...) {
            m_chain.forget();
            throw;
        }
    }
}

void RecordStore::postPatient(const QSqlRecord &stored)
{
    Cursor &p = tblPatients;
    Q_ASSERT(p.state() != Cursor::State::Insert); // a new one: postNewPatient
    if (!m_hasAudit || !p.editing()) {
        p.Post();
        return;
    }
    // Each column changed, with what the register held before.
    QStringList changes;
    for (const char *name : PatientColumns) {
        const QString column = QLatin1String(name);
        const QString was = StoredText(stored.value(column)), now = StoredText(p.value(column));
        if (was != now)
            changes << QStringLiteral("%1: %2 -> %3").arg(column, was, now);
    }
    if (changes.isEmpty()) {
        p.Post();
        return;
    }
    postAudited(p, QVariant(), {AuditAction::Change, p.key(), p.asString(QStringLiteral("AccnStr")), changes.join(u'\n')});
}

AuditEntry RecordStore::testEntry(const QString &action) const
{
    return {action, tblPatients.key(), tblPatients.asString(QStringLiteral("AccnStr")),
            QStringLiteral("TestCode: ") + tblTests.asString(QStringLiteral("TestCode"))};
}

void RecordStore::postTest()
{
    if (tblTests.state() != Cursor::State::Insert)
        tblTests.Post();
    else
        postAudited(tblTests, QVariant(), testEntry(AuditAction::TestAdded));
}

void RecordStore::deleteTest()
{
    if (!m_hasAudit) {
        tblTests.Delete();
        return;
    }
    const AuditEntry entry = testEntry(AuditAction::TestRemoved);
    tblTests.Delete([&](const QVariant &) { audit(entry); });
}

} // namespace Tabrix
