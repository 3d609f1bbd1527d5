#pragma once
#include "register/RegisterStatement.h"

#include <QSet>
#include <QSqlDatabase>
#include <optional>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Tabrix {

// One change of the register as its audit row records it.
struct AuditEntry {
    QString action;   // one of AuditAction
    QVariant orderId; // the registration (none for Reset Accns)
    QString accnStr;
    QString details;  // "Column: value" lines; a change's "Column: old -> new"
};

namespace AuditAction {
inline const QString New = QStringLiteral("new");
inline const QString Change = QStringLiteral("change");
inline const QString Delete = QStringLiteral("delete");
inline const QString TestAdded = QStringLiteral("test added");
inline const QString TestRemoved = QStringLiteral("test removed");
inline const QString Reset = QStringLiteral("reset");
} // namespace AuditAction

// The register's audit trail (table audit_log): a row for every change, written
// in the change's own transaction, with the time, the station, the operating-system
// user and the program's version. Each station's rows make a chain: each carries
// its place in it (Seq), the SHA-256 of the row before it (Previous) and of its own
// content and Previous (Digest); audit_head keeps each chain's last place and digest,
// so a row changed or removed, the last one included, is found by VerifyAuditTrail.
// Stations never wait for each other's chain.

// One station's chain as a connection writes it, inside the caller's transactions:
// its end (last place and digest) is read, and held until the transaction ends,
// with the statements that come before a change, or known from the row this
// connection wrote last, so that the change's row can go with the change itself.
class AuditChain {
public:
    // Adds to `batch` what reads `station`'s chain end and holds it; take the end
    // from the batch with takeEnd() once it ran.
    void readEnd(RegisterBatch &batch, const QString &station);
    // Raises EDatabaseError when the end cannot be read.
    void takeEnd(RegisterBatch &batch);
    // Whether `station`'s end is known from this connection's last row. Another
    // writer of the same chain meanwhile makes the next row's place taken (the
    // register refuses it as a duplicate): forget() and read the end again then.
    bool endKnown(const QString &station) const;
    // Whether `station`'s end was read (takeEnd) for the next row.
    bool endRead(const QString &station) const { return m_read && m_read->station == station; }
    // Adds the row of `entry` and the chain's new end to `batch`; the end is
    // known from then on, once its transaction is committed (committed()).
    void addRow(RegisterBatch &batch, const AuditEntry &entry);
    void committed();
    void forget();

private:
    struct End {
        QString station;
        qint64 seq = 0;
        QString digest;
    };
    std::optional<End> m_known, m_read, m_written;
    int m_readAt = -1;
    QSet<QString> m_headMade; // the stations whose chain has its place in audit_head
};

// What is wrong with the trail, one line for each row changed or missing ("row 17
// (station ER, 5th of its chain) was changed after it was written"); empty when
// every chain is whole. Raises EDatabaseError.
QStringList VerifyAuditTrail(const QSqlDatabase &db);

} // namespace Tabrix
