#pragma once
#include "register/AuditTrail.h"
#include "register/Cursor.h"
#include "register/Registration.h"
#include "register/Station.h"

#include <QSqlDatabase>
#include <optional>

namespace Tabrix {

// The register: one connection, named by the data link file beside the program,
// with the patient and test cursors the main window works on for the whole run.
// (The export reads the register through a statement of its own.)
class RecordStore : public QObject {
    Q_OBJECT
public:
    // The station gives the range its numbers come from, and keeps NextNum.
    explicit RecordStore(Station &station, QObject *parent = nullptr);
    ~RecordStore() override;

    // Reads the data link file, opens the database, makes SQLite's quick check of
    // a register file (within a second; damage()), then opens the patient cursor,
    // the test cursor and works out TAccn.NextNum. Raises ETabrixError on failure;
    // EDamagedRegister when the register file is too damaged to be opened.
    void Connect(const QString &dataLinkFile);
    // What the quick check at Connect found wrong with the register file; empty when whole.
    const QStringList &damage() const { return m_damage; }
    // Closes the test cursor, the patient cursor and the connection; nothing
    // happens when the store is closed already.
    void Disconnect();
    bool connected() const { return m_db.isOpen(); }
    Station &station() const { return m_station; }
    QSqlDatabase database() const { return m_db; }

    // The first accession number that may be handed out: the largest in the
    // station's range [TAccn.MinValue, TAccn.MaxValue] plus one, or MinValue
    // while the range holds none. A register that keeps every number it gave
    // (accn_given) counts those, deleted registrations' included; an older one
    // counts its rows.
    qint64 getNextTabrix();
    bool keepsGivenNumbers() const { return m_keepsGivenNumbers; }
    // Deletes the current registration. The number it had stays given, unless it
    // is the newest of the station's range, the print ledger holds no label of it
    // and it was never sent to the LIS; both in one transaction.
    void DeleteCurrent();
    // The current registration as the register holds it: the patient cursor's
    // row and its tests read afresh, in the test list's order (a record being
    // edited: what was saved of it). Null when there is no saved current row.
    Registration currentRegistration() const;
    // The current record's row as the register holds it (an edited record: what was
    // saved of it); empty when there is no saved current row.
    QSqlRecord storedPatient() const;
    // Whether the print ledger holds a sent label of the registration `orderId`
    // (false for a register without a ledger).
    bool labelsSent(const QVariant &orderId) const;
    // Empties the register ("delete from patients"); numbering starts again.
    void EmptyPatients();

    // Saves the patient cursor's new row under the next free number of the
    // station's range, with its audit row, in one transaction; the number, at least
    // `atLeast` (past one the register refused), is set in the row. It is taken so
    // that stations sharing a range never work out the same one: on SQLite inside
    // the save's transaction, which holds the register; on a server set aside in
    // the register's kept numbers first, under a lock on the range held only for
    // that moment (an older register without them: inside the save's transaction,
    // under the lock), and given back when the save fails. On a server in two round
    // trips. False, with nothing saved, when the range has no number left. Raises
    // EDatabaseError.
    bool postNewPatient(qint64 atLeast = 0);
    // Saves a change of the patient cursor's saved row with its audit row, in one
    // transaction; a register without an audit trail saves it alone. `stored`: the
    // row as the register holds it (storedPatient), whose values the audit row names
    // as the old ones.
    void postPatient(const QSqlRecord &stored);
    // The same for the test cursor's new row (on a server in one round trip when
    // this connection wrote the station's audit chain last), and for deleting its
    // current one.
    void postTest();
    void deleteTest();
    // What Reset Accns writes for each registration it empties that was sent to
    // the LIS (a row of lis_messages without a message): no cancel follows it.
    static inline const QString EmptiedForLis = QStringLiteral("emptied by Reset Accns");

    Cursor tblPatients{QStringLiteral("patients"), QStringLiteral("Order_id")};
    Cursor tblTests{QStringLiteral("tests"), QStringLiteral("Test_id")};

private:
    void release();
    Station &m_station;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_keepsGivenNumbers = false;
    bool m_hasLedger = false;      // the print ledger, whose labels keep their numbers given
    bool m_hasLisMessages = false; // the messages to the LIS, whose numbers it may hold
    bool m_hasAudit = false;       // the audit trail, written with every change
    QStringList m_damage;
    // Writes the audit row of a change inside the caller's transaction.
    void audit(const AuditEntry &entry);
    // Saves a cursor's row (a new one under `key`, when one was taken) with the
    // audit row of `entry` (a new registration's: its key, once it has one), in one
    // transaction; a register without an audit trail saves the row alone.
    void postAudited(Cursor &cursor, const QVariant &key, AuditEntry entry);
    // A new registration's number set aside on a server before its save, with the key its row will have.
    struct SetAside {
        qint64 number;
        QVariant orderId;
    };
    // None when the range has no number left.
    std::optional<SetAside> setAsideNumber(qint64 atLeast);
    void giveBack(qint64 number);
    bool postNewInOneTransaction(qint64 atLeast);
    // Sets a new registration's number in its row: the audit row that names it.
    AuditEntry numberNew(qint64 number);
    AuditEntry testEntry(const QString &action) const;
    QString largestGivenSql() const;
    qint64 nextAfter(QSqlQuery largest) const;
    AuditChain m_chain; // the station's audit chain, as this connection writes it
};

} // namespace Tabrix
