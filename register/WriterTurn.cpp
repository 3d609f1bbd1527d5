#include "register/WriterTurn.h"
#include "register/SqliteHandle.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Tabrix {

namespace {

// The turn is the first byte of the turn file, locked through its open file (an OFD
// lock): two connections of one process take turns as two stations do, and closing
// the file gives its turn back.
struct flock turnByte(short type)
{
    struct flock byte {};
    byte.l_type = type;
    byte.l_whence = SEEK_SET;
    byte.l_start = 0;
    byte.l_len = 1;
    return byte;
}

bool lockTurn(int file, bool wait)
{
    struct flock byte = turnByte(F_WRLCK);
    int rc;
    do
        rc = fcntl(file, wait ? F_OFD_SETLKW : F_OFD_SETLK, &byte);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The turn file beside the register, made on first use with the register's own
// permissions so that every station that may write the register may take turns.
int openTurnFile(sqlite3 *connection)
{
    const char *registerFile = sqlite3_db_filename(connection, "main");
    if (!registerFile || !*registerFile)
        return -1; // a register in memory: no other station
    const std::string path = std::string(registerFile) + "-turn";
    int file = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0 && errno == ENOENT) {
        struct stat reg {};
        if (stat(registerFile, &reg) != 0)
            return -1;
        file = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file >= 0)
            fchmod(file, reg.st_mode & 0666);
        else if (errno == EEXIST) // another station made it first
            file = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    return file;
}

// The system's wait for a file lock has no time limit, so a thread of its own waits
// for the turn while the station's thread waits for it at most TurnWaitMs. A wait
// given up on goes on there: the helper gives the turn back as soon as it has it,
// and until then this thread takes no turn at all (it would only wait again for the
// same stopped station).
class TurnWaiter {
public:
    TurnWaiter() { std::thread(&TurnWaiter::serve, m_state).detach(); }
    ~TurnWaiter()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
        m_state->changed.notify_all();
    }

    // Whether the turn on `file` was had in time; when not, `file` is the helper's
    // to close.
    bool wait(int file)
    {
        State &s = *m_state;
        std::unique_lock lock(s.mutex);
        if (s.step == Step::GivenUp) {
            close(file);
            return false;
        }
        s.file = file;
        s.step = Step::Asked;
        s.changed.notify_all();
        if (!s.changed.wait_for(lock, std::chrono::milliseconds(TurnWaitMs), [&] { return s.step == Step::Answered; })) {
            s.step = Step::GivenUp;
            return false;
        }
        s.step = Step::Idle;
        if (!s.got)
            close(file);
        return s.got;
    }

private:
    enum class Step { Idle, Asked, Answered, GivenUp };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Step step = Step::Idle;
        int file = -1;
        bool got = false;
        bool stop = false;
    };

    static void serve(std::shared_ptr<State> state)
    {
        State &s = *state;
        std::unique_lock lock(s.mutex);
        for (;;) {
            s.changed.wait(lock, [&] { return s.step == Step::Asked || s.stop; });
            if (s.step != Step::Asked)
                return;
            const int file = s.file;
            lock.unlock();
            const bool got = lockTurn(file, true);
            lock.lock();
            if (s.step == Step::GivenUp) {
                close(file); // gives the turn back at once
                s.step = Step::Idle;
            } else {
                s.got = got;
                s.step = Step::Answered;
                s.changed.notify_all();
            }
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

void WriterTurn::take(const QSqlDatabase &db)
{
    sqlite3 *connection = SqliteHandle(db);
    if (!connection)
        return;
    const int file = openTurnFile(connection);
    if (file < 0)
        return;
    if (lockTurn(file, false)) {
        m_file = file;
        return;
    }
    thread_local TurnWaiter waiter;
    if (waiter.wait(file))
        m_file = file;
}

void WriterTurn::giveBack()
{
    if (m_file >= 0)
        close(m_file);
    m_file = -1;
}

} // namespace Tabrix
