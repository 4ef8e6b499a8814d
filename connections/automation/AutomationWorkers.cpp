#include "connections/automation/AutomationWorkers.h"

#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Event.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace quarn {

using TTasks = std::deque<std::function<void()>>;

// Shared with the threads, so that one left running at Stop keeps what it uses.
struct TAutomationWorkers::State {
    explicit State(int threads) : maxThreads(threads) {}

    const int maxThreads;
    std::mutex mutex;
    std::condition_variable done;
    std::map<QString, TTasks> queues;
    // Clients with tasks, in the order of their turns.
    std::deque<QString> turns;
    // How many of each client's tasks run now.
    std::map<QString, int> underWay;
    int queued = 0;
    int unfinished = 0; // queued or under way
    int running = 0;    // threads in their loop
    int executing = 0;  // of those, the ones running a task
    std::list<std::thread> threads;
    std::list<std::thread::id> ended;
    bool stopped = false;
    // Set while no task is queued or under way.
    Event idle{EventReset::Manual, true};

    // Under mutex.
    void Finished(int count) {
        unfinished -= count;
        if (unfinished == 0) {
            idle.Set();
        }
        done.notify_all();
    }
    // The client whose turn it is: of those waiting, the first with the fewest tasks under way, so a client
    // whose connects hold the threads waits while another has none under way. Under mutex, turns not empty.
    QString NextTurn() {
        auto next = turns.begin();
        int fewest = INT_MAX;
        for (auto it = turns.begin(); it != turns.end() && fewest > 0; ++it) {
            const auto busy = underWay.find(*it);
            const int count = busy != underWay.end() ? busy->second : 0;
            if (count < fewest) {
                fewest = count;
                next = it;
            }
        }
        QString owner = *next;
        turns.erase(next);
        return owner;
    }
    // Joins the threads that have left their loop; under mutex.
    void Collect() {
        for (auto it = threads.begin(); it != threads.end();) {
            const auto found = std::find(ended.begin(), ended.end(), it->get_id());
            if (found == ended.end()) {
                ++it;
                continue;
            }
            ended.erase(found);
            it->join(); // only its return is left
            it = threads.erase(it);
        }
    }
    static void Loop(const std::shared_ptr<State>& state) {
        std::unique_lock lock(state->mutex);
        while (!state->turns.empty()) {
            const QString owner = state->NextTurn();
            const auto found = state->queues.find(owner);
            std::function<void()> task = std::move(found->second.front());
            found->second.pop_front();
            --state->queued;
            if (found->second.empty()) {
                state->queues.erase(found);
            } else {
                state->turns.push_back(owner); // the other clients go first
            }
            ++state->underWay[owner];
            ++state->executing;
            lock.unlock();
            task();
            // What the task held goes before anyone learns it was done.
            task = nullptr;
            lock.lock();
            --state->executing;
            if (--state->underWay[owner] == 0) {
                state->underWay.erase(owner);
            }
            state->Finished(1);
        }
        --state->running;
        state->ended.push_back(std::this_thread::get_id());
        state->done.notify_all();
    }
};

TAutomationWorkers::TAutomationWorkers(int threads) : state_(std::make_shared<State>(threads)) {}

TAutomationWorkers::~TAutomationWorkers() {
    Stop(kInfinite);
}

void TAutomationWorkers::Add(const QString& owner, std::function<void()> task) {
    const std::lock_guard lock(state_->mutex);
    if (state_->stopped) {
        return;
    }
    state_->Collect();
    TTasks& queue = state_->queues[owner];
    if (queue.empty()) {
        state_->turns.push_back(owner);
    }
    queue.push_back(std::move(task));
    ++state_->queued;
    if (state_->unfinished++ == 0) {
        state_->idle.Reset();
    }
    // A thread between two tasks takes this one; threads busy with a device's answer do not.
    if (state_->running >= state_->maxThreads || state_->running - state_->executing >= state_->queued) {
        return;
    }
    ++state_->running;
    state_->threads.emplace_back([state = state_] { State::Loop(state); });
}

int TAutomationWorkers::Drop(const QString& owner) {
    TTasks dropped;
    const std::lock_guard lock(state_->mutex);
    const auto found = state_->queues.find(owner);
    if (found == state_->queues.end()) {
        return 0;
    }
    dropped.swap(found->second);
    state_->queues.erase(found);
    std::erase(state_->turns, owner);
    state_->queued -= static_cast<int>(dropped.size());
    state_->Finished(static_cast<int>(dropped.size()));
    return static_cast<int>(dropped.size());
}

bool TAutomationWorkers::WaitIdle(std::uint32_t limitMs) {
    std::unique_lock lock(state_->mutex);
    return state_->done.wait_for(lock, std::chrono::milliseconds(limitMs),
                                 [this] { return state_->unfinished == 0; });
}

bool TAutomationWorkers::Stop(std::uint32_t limitMs) {
    std::map<QString, TTasks> dropped;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->stopped) {
            return state_->threads.empty() && state_->running == 0;
        }
        state_->stopped = true;
        dropped.swap(state_->queues);
        state_->turns.clear();
        state_->Finished(state_->queued);
        state_->queued = 0;
    }
    dropped.clear();
    const bool idle = IsGuiThread() ? WaitPumping({state_->idle}, limitMs) == 0 : state_->idle.Wait(limitMs);
    std::list<std::thread> threads;
    {
        const std::lock_guard lock(state_->mutex);
        if (!idle) {
            DebOutObjFmt("TAutomationWorkers", "Stop", "%d Connect-Threads laufen noch und enden allein.",
                         state_->running);
        }
        threads.swap(state_->threads);
        state_->ended.clear();
    }
    for (std::thread& thread : threads) {
        if (idle) {
            thread.join();
        } else {
            thread.detach();
        }
    }
    return idle;
}

int TAutomationWorkers::Threads() const {
    const std::lock_guard lock(state_->mutex);
    return state_->running;
}

} // namespace quarn
