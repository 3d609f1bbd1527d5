#include "labels/SpoolerDeadline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cups/cups.h>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace Tabrix {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The calls under way, and the thread that ends those that take too long. An entry
// is only ever acted on under the lock, and removed before its connection closes,
// so a socket is never shut down once it may belong to something else.
struct Watch {
    struct Call {
        http_t *http;
        SteadyClock::time_point deadline;
        bool expired = false;
        int shut = -1; // the socket shut down last
    };
    std::mutex lock;
    std::condition_variable changed;
    std::map<int, Call> calls;
    int next = 0;

    Watch()
    {
        std::thread([this] { run(); }).detach(); // lives as long as the program
    }
    void run()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            SteadyClock::time_point soonest = SteadyClock::time_point::max();
            const auto now = SteadyClock::now();
            for (auto &[id, call] : calls) {
                if (call.deadline > now) {
                    soonest = std::min(soonest, call.deadline);
                    continue;
                }
                // libcups connects again after a connection fails, within the same
                // call: each new socket of an expired call is shut down too.
                call.expired = true;
                if (const int fd = httpGetFd(call.http); fd >= 0 && fd != call.shut) {
                    shutdown(fd, SHUT_RDWR);
                    call.shut = fd;
                }
                soonest = std::min(soonest, now + std::chrono::milliseconds(20));
            }
            if (soonest == SteadyClock::time_point::max())
                changed.wait(held);
            else
                changed.wait_until(held, soonest);
        }
    }
};

Watch &watch()
{
    static Watch *w = new Watch; // never destroyed: its thread may still wait at exit
    return *w;
}

} // namespace

SpoolerDeadline::SpoolerDeadline(http_t *http, int milliseconds)
{
    Watch &w = watch();
    const std::lock_guard<std::mutex> held(w.lock);
    m_id = ++w.next;
    w.calls[m_id] = {http, SteadyClock::now() + std::chrono::milliseconds(milliseconds)};
    w.changed.notify_one();
}

SpoolerDeadline::~SpoolerDeadline()
{
    Watch &w = watch();
    const std::lock_guard<std::mutex> held(w.lock);
    w.calls.erase(m_id);
}

bool SpoolerDeadline::expired() const
{
    Watch &w = watch();
    const std::lock_guard<std::mutex> held(w.lock);
    const auto call = w.calls.find(m_id);
    return call != w.calls.end() && call->second.expired;
}

} // namespace Tabrix
