#pragma once
// A pipe whose write end is opened whenever a reader waits at it, and closed at once: a program
// that opens the pipe reads an empty file and goes on, instead of waiting for ever, and the
// test sees that it opened it.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace testing_support {

class PipeServer {
 public:
  explicit PipeServer(const std::filesystem::path& pipe)
      : thread_([this, pipe] {
          while (!stop_) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
              ++served_;
              ::close(fd);
            }
            ::usleep(1000);
          }
        }) {}
  ~PipeServer() {
    stop_ = true;
    thread_.join();
  }
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;
  // How many times a reader opened the pipe.
  int Served() const { return served_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace testing_support
