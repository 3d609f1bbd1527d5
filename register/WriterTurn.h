#pragma once

#include <QSqlDatabase>

namespace Tabrix {

// Stations writing one SQLite register take its write lock in turn. SQLite keeps no
// queue for that lock: the stations waiting for it try again every few milliseconds,
// and a station that has just written and comes straight back for its next write
// mostly takes it again before any of them sees it free, so under steady load one
// save could wait for a hundred others. A lock on a small file beside the register
// ("tabrix.db-turn" for "tabrix.db"), taken before SQLite's, queues the stations in
// the system instead, which wakes them as soon as it is let go.
//
// The wait for a turn is bounded (TurnWaitMs). A station stopped while it holds one
// (in a debugger, say) costs each other station one such wait; they then write
// without turns, as before, until that turn is given back. SQLite's own lock keeps the
// register whole either way: a turn only orders the stations.
constexpr int TurnWaitMs = 1000;

class WriterTurn {
public:
    WriterTurn() = default;
    ~WriterTurn() { giveBack(); }
    WriterTurn(const WriterTurn &) = delete;
    WriterTurn &operator=(const WriterTurn &) = delete;

    // Waits for this connection's turn at writing an SQLite register. Without one
    // (another database, no turn file to be had, or the wait ran out) it gives none,
    // and the write waits for SQLite's lock alone.
    void take(const QSqlDatabase &db);
    void giveBack();

private:
    int m_file = -1;
};

} // namespace Tabrix
