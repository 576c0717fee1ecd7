/*
 * Runs worker threads that share only a heap-held ended event with their owner, so the owner may
 * wait with a limit, join a finished thread, or drop the object while the body still runs.
 */
#include "platform/WorkerThread.h"

#include <system_error>

namespace orrin::platform {

std::unique_ptr<WorkerThread> WorkerThread::Start(std::function<void()> body) {
  std::unique_ptr<WorkerThread> worker(new WorkerThread());
  try {
    worker->thread_ = std::thread([ended = worker->ended_, body = std::move(body)] {
      body();
      ended->Set();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return worker;
}

WorkerThread::~WorkerThread() {
  if (!thread_.joinable()) {
    return;
  }
  // Joining from the thread itself would throw, and joining one that has not ended would block the
  // destructor, so both cases are detached instead.
  if (HasEnded() && !IsCurrentThread()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool WorkerThread::WaitForEnd(Millis timeout) {
  if (!ended_->Wait(timeout)) {
    return false;
  }
  if (thread_.joinable() && !IsCurrentThread()) {
    thread_.join();
  }
  return true;
}

bool StartDetachedThread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

uint64_t TickCount() { return static_cast<uint64_t>(ActiveClock().Now().count()); }

}  // namespace orrin::platform
