#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace quarn {

// The few threads that ask a device to connect (a device may take its time to answer). Each client has a
// queue of its own and the clients take turns, the one with the fewest connects under way first, so one
// client's slow connects hold up only its own. A thread ends when nothing is left to do; every thread is
// joined, at the latest by Stop.
class TAutomationWorkers {
public:
    explicit TAutomationWorkers(int threads);
    // Stop without a time limit.
    ~TAutomationWorkers();
    TAutomationWorkers(const TAutomationWorkers&) = delete;
    TAutomationWorkers& operator=(const TAutomationWorkers&) = delete;

    // Queues `task` at the end of the client's queue; nothing once stopped.
    void Add(const QString& owner, std::function<void()> task);
    // Drops the client's tasks not yet begun; how many.
    int Drop(const QString& owner);
    // Waits up to `limitMs` for every task to be done; false on time-out.
    bool WaitIdle(std::uint32_t limitMs);
    // Drops the tasks not yet begun, waits up to `limitMs` (kInfinite for none) for those under way, pumping
    // on the GUI thread (a task may wait for it), and joins the threads. False when a thread was still
    // running at the limit: it is left to end by itself and keeps what it uses. Once stopped, nothing more.
    bool Stop(std::uint32_t limitMs);
    // Threads running now.
    int Threads() const;

private:
    struct State;
    const std::shared_ptr<State> state_;
};

} // namespace quarn
