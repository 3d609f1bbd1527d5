#pragma once

typedef struct _http_s http_t;

namespace Tabrix {

// A bound on one call into the print spooler over `http`. libcups' own time-out
// makes it poll the connection before each of the hundreds of small reads of an
// answer; without it a read waits for ever. Here a thread of its own shuts the
// connection down when a call outlives its bound, so that the call fails as if the
// spooler had gone, and the reads go straight to the socket.
class SpoolerDeadline {
public:
    SpoolerDeadline(http_t *http, int milliseconds);
    ~SpoolerDeadline();
    SpoolerDeadline(const SpoolerDeadline &) = delete;
    SpoolerDeadline &operator=(const SpoolerDeadline &) = delete;
    // Whether the spooler did not answer within the bound (the call was ended).
    bool expired() const;

private:
    int m_id;
};

} // namespace Tabrix
