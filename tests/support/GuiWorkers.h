#pragma once

// Worker threads of a test that hand calls to the GUI thread (Synchronize) while the test runs the GUI
// loop. However the test ends, the workers end with it: Join runs the loop while they finish, and when
// the test leaves without joining (a failed wait or assertion) the destructor stops them, cancels the
// hand-offs they wait in and joins, so the test reports its own failure at once instead of hanging.
#include "foundation/SynchronizeU.h"

#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace quarn::test {

class GuiWorkers {
public:
    // `stop` tells workers that run until told to end; it runs before the early end's join.
    explicit GuiWorkers(std::function<void()> stop = {}) : stop_(std::move(stop)) {}
    ~GuiWorkers() {
        if (threads_.empty()) {
            return;
        }
        if (stop_) {
            stop_();
        }
        const bool open = SyncWindow() != nullptr;
        FinalizeSynchronize(); // every pending and later hand-off returns at once
        for (std::thread& thread : threads_) {
            thread.join();
        }
        if (open) {
            InitializeSynchronize();
        }
    }
    GuiWorkers(const GuiWorkers&) = delete;
    GuiWorkers& operator=(const GuiWorkers&) = delete;

    template <typename Work> void Start(Work work) {
        ++running_;
        threads_.emplace_back([this, work = std::move(work)]() mutable {
            work();
            --running_;
        });
    }

    int Running() const { return running_.load(); }

    // Runs the GUI loop until every worker has ended, then joins them. Only for workers that end by
    // themselves once their work is through; the rest is the destructor's.
    void Join() {
        while (running_.load() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            DispatchPendingSynchronizeCalls();
        }
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

private:
    std::function<void()> stop_;
    std::atomic<int> running_{0};
    std::vector<std::thread> threads_;
};

} // namespace quarn::test
