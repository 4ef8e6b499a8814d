/*
 * Runs a named body on its own std::thread, with the body, the stop and finished events, the
 * message queue and the thread id kept in a shared State. Start hands that state to Run on the new
 * thread, which gives the body a Thread view of it, reports any escaping exception and sets
 * finished last. Join and the destructor wait on finished instead of the thread itself, so a
 * worker that does not stop in time can be detached while the state it uses stays alive.
 */
#include "platform/Thread.h"

#include "platform/Exception.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include <pthread.h>

namespace quarn {

namespace {

// How long the destructor gives a worker that is still running to follow the stop request.
constexpr std::uint32_t kStopGraceMs = 100;
// Linux keeps at most 15 characters of a thread's name.
constexpr std::size_t kMaxThreadNameLength = 15;

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

Thread::ExceptionHandler& installedHandler() {
    static Thread::ExceptionHandler handler;
    return handler;
}

// The handler is copied under the mutex and called outside it, so a slow handler does not block
// other reports and a handler that itself calls SetUnhandledExceptionHandler does not deadlock on
// the non-recursive mutex.
void report(const std::exception_ptr& error, const std::string& threadName) {
    Thread::ExceptionHandler handler;
    {
        const std::lock_guard lock(handlerMutex());
        handler = installedHandler();
    }
    try {
        if (handler) {
            handler(error, threadName);
            return;
        }
    } catch (...) {
        // A failing report must not take the process down; fall back to stderr.
    }
    std::fprintf(stderr, "Unhandled exception in thread %s: %s\n", threadName.c_str(),
                 ExceptionText(error).c_str());
}

} // namespace

struct Thread::State {
    State(std::string threadName, Body threadBody)
        : name(std::move(threadName)), body(std::move(threadBody)) {}

    const std::string name;
    Body body; // touched only by Start (before the worker exists) and then by the worker
    Event stop{EventReset::Manual};
    Event finished{EventReset::Manual};
    ThreadMessageQueue messages;
    std::atomic<bool> started{false};
    std::atomic<std::thread::id> id{};
};

Thread::Thread(std::string name, Body body)
    : state_(std::make_shared<State>(std::move(name), std::move(body))) {}

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}

// A worker still running gets kStopGraceMs to end after the stop request; otherwise it is
// detached, since join would block without limit.
Thread::~Thread() {
    if (!thread_.joinable()) {
        return;
    }
    if (!state_->finished.IsSet()) {
        RequestStop();
        if (!state_->finished.Wait(kStopGraceMs)) {
            thread_.detach();
            return;
        }
    }
    thread_.join();
}

void Thread::Start() {
    // exchange makes a second Start fail the assertion instead of starting a second worker on the
    // same state.
    QUARN_ASSERT(!state_->started.exchange(true), "Thread");
    // The id is stored both here and in Run: here so id() is set once Start returns, in Run so
    // IsCurrent is right inside the body before this store happens.
    thread_ = std::thread([state = state_] { Run(state); });
    state_->id.store(thread_.get_id());
}

void Thread::Run(const std::shared_ptr<State>& state) {
    state->id.store(std::this_thread::get_id());
    ::pthread_setname_np(::pthread_self(), state->name.substr(0, kMaxThreadNameLength).c_str());
    {
        // self is destroyed before body is cleared; its own thread_ was never started, so its
        // destructor returns at once.
        Thread self(state);
        try {
            state->body(self);
        } catch (...) {
            report(std::current_exception(), state->name);
        }
    }
    // The body's captures go now, on the worker, not whenever the last owner lets go of the state.
    state->body = nullptr;
    // finished is set last, so a Join that returns true knows the body and its captures are gone.
    state->finished.Set();
}

void Thread::RequestStop() {
    state_->stop.Set();
}

const Event& Thread::StopEvent() const {
    return state_->stop;
}

bool Thread::Join(std::uint32_t timeoutMs) {
    // A worker joining itself would wait forever for its own finished event.
    QUARN_ASSERT(!IsCurrent(), "Thread");
    if (!state_->started.load()) {
        return true;
    }
    if (!state_->finished.Wait(timeoutMs)) {
        return false;
    }
    // After Detach the thread is no longer joinable, yet finished still tells the body has ended.
    if (thread_.joinable()) {
        thread_.join();
    }
    return true;
}

void Thread::Detach() {
    // std::thread::detach throws on a thread that is not joinable, hence the check.
    if (thread_.joinable()) {
        thread_.detach();
    }
}

bool Thread::IsRunning() const {
    return state_->started.load() && !state_->finished.IsSet();
}

bool Thread::IsCurrent() const {
    return state_->started.load() && state_->id.load() == std::this_thread::get_id();
}

const std::string& Thread::name() const {
    return state_->name;
}

std::thread::id Thread::id() const {
    return state_->id.load();
}

ThreadMessageQueue& Thread::Messages() {
    return state_->messages;
}

void Thread::SetUnhandledExceptionHandler(ExceptionHandler handler) {
    const std::lock_guard lock(handlerMutex());
    installedHandler() = std::move(handler);
}

std::string ExceptionText(const std::exception_ptr& error, const char* unknown) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknown;
    }
}

} // namespace quarn
