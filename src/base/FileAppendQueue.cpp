#include "base/FileAppendQueue.h"
#include "platform/paths/OutputFileCheck.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::atomic<FileAppendQueue*> theQueue{nullptr};

bool AppendNow(const std::string& path, const std::string& text) {
  std::FILE* file = OpenOutputFile(path, "a");
  if (!file) {
    // The folder is made when it is missing (the caller need not look first), then once more.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty() || !std::filesystem::create_directories(folder, ec)) return false;
    file = OpenOutputFile(path, "a");
  }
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
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(std::move(path), std::move(text));
    ++queued_;
    // The thread is woken for a batch, not for every text: waking costs the caller more than
    // the append itself. Flush and the end wake it for what is left.
    wake = idle_ && queue_.size() >= kBatch;
  }
  if (wake) work_.notify_one();
}

bool FileAppendQueue::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (written_ != queued_) {
    flushing_ = true;
    work_.notify_one();
    done_.wait(lock, [&] { return written_ == queued_; });
    flushing_ = false;
  }
  return !failed_;
}

void FileAppendQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    idle_ = true;
    work_.wait(lock, [&] { return stop_ || (!queue_.empty() && (flushing_ || queue_.size() >= kBatch)); });
    idle_ = false;
    // Everything queued, in order, the newest texts included.
    while (!queue_.empty()) {
      std::pair<std::string, std::string> item = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      const bool ok = AppendNow(item.first, item.second);
      lock.lock();
      if (!ok) failed_ = true;
      ++written_;
      if (written_ == queued_) done_.notify_all();
    }
    if (stop_) return;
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
