#include "base/FileAppendQueue.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<FileAppendQueue*> theQueue{nullptr};

bool AppendNow(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

FileAppendQueue::FileAppendQueue() : outer_(theQueue.load()) {
  // A queue inside another: the outer one's texts come first.
  if (outer_) outer_->Flush();
  thread_ = std::thread([this] { Run(); });
  theQueue.store(this);
}

FileAppendQueue::~FileAppendQueue() {
  theQueue.store(outer_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void FileAppendQueue::Append(std::string path, std::string text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(std::move(path), std::move(text));
    ++queued_;
  }
  work_.notify_one();
}

bool FileAppendQueue::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return written_ == queued_; });
  return !failed_;
}

void FileAppendQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopped, and everything is written
    std::pair<std::string, std::string> item = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const bool ok = AppendNow(item.first, item.second);
    lock.lock();
    if (!ok) failed_ = true;
    ++written_;
    if (written_ == queued_) done_.notify_all();
  }
}

bool AppendToFile(const std::string& path, const std::string& text) {
  FileAppendQueue* queue = theQueue.load();
  if (!queue) return AppendNow(path, text);
  queue->Append(path, text);
  return true;
}

bool FlushFileAppends() {
  FileAppendQueue* queue = theQueue.load();
  return queue ? queue->Flush() : true;
}
