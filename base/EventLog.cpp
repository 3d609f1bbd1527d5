#include "base/EventLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>

namespace Tabrix::EventLog {

namespace {

std::mutex lock;
QByteArray program = "tabrix";

// The oldest file goes, the others move up one: tabrix.log becomes tabrix.log.1.
void rotate(const QString &path)
{
    QFile::remove(QStringLiteral("%1.%2").arg(path).arg(Files - 1));
    for (int i = Files - 2; i >= 1; --i)
        QFile::rename(QStringLiteral("%1.%2").arg(path).arg(i), QStringLiteral("%1.%2").arg(path).arg(i + 1));
    QFile::rename(path, path + QStringLiteral(".1"));
}

} // namespace

void SetProgram(const QString &name)
{
    const std::lock_guard<std::mutex> guard(lock);
    program = name.toUtf8();
}

QString FilePath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tabrix/tabrix.log");
}

void Write(const QString &line)
{
    const std::lock_guard<std::mutex> guard(lock);
    const QByteArray text = line.simplified().toUtf8();
    // The system log, where the machine has one (asked once: without it each line
    // would try to reach it again); the name stays valid for syslog's later calls.
    static const bool systemLog = QFileInfo::exists(QStringLiteral("/dev/log"));
    static QByteArray ident;
    if (systemLog) {
        if (ident != program) {
            ident = program;
            openlog(ident.constData(), LOG_PID, LOG_USER);
        }
        syslog(LOG_INFO, "%s", text.constData());
    }

    // The file stays open from line to line; it is opened again when another
    // program (a tool) rotated or removed it meanwhile.
    static QFile file;
    static ino_t opened = 0;
    const QString path = FilePath();
    struct stat now {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &now) == 0;
    if (file.isOpen() && (!exists || now.st_ino != opened || file.fileName() != path))
        file.close();
    const QByteArray entry = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + program + '[' +
                             QByteArray::number(QCoreApplication::applicationPid()) + "] " + text + '\n';
    bool fresh = !exists;
    if (exists && now.st_size + entry.size() > MaxFileBytes) {
        file.close();
        rotate(path);
        fresh = true;
    }
    if (!file.isOpen()) {
        // The folder and a new file are made the user's alone once, not at every line.
        if (fresh) {
            const QString folder = QFileInfo(path).absolutePath();
            if (!QDir().mkpath(folder))
                return;
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        file.setFileName(path);
        if (!file.open(QIODevice::Append))
            return;
        if (fresh)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        struct stat made {};
        opened = ::fstat(file.handle(), &made) == 0 ? made.st_ino : 0;
    }
    file.write(entry);
    file.flush();
}

} // namespace Tabrix::EventLog
