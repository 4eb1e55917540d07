#pragma once
// Appends texts to files on a thread of their own, in the order they were handed over, so that
// the thread that hands them over does not wait for the file system.
//
// While a FileAppendQueue lives, AppendToFile queues the text; without one it appends at once.
// Each text goes to its file in one write, as the direct append does, and the files end up
// byte for byte as the direct appends would leave them. Code that writes such a file in another
// way (truncates it, writes a header) calls FlushFileAppends first; a run that commits what the
// texts describe calls it before the commit, so that a killed run never has a committed row
// without its text.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class FileAppendQueue {
 public:
  FileAppendQueue();
  ~FileAppendQueue();  // writes what is queued, then ends the thread
  FileAppendQueue(const FileAppendQueue&) = delete;
  FileAppendQueue& operator=(const FileAppendQueue&) = delete;

  void Append(std::string path, std::string text);
  // Waits until every text queued so far is in its file; false when one could not be written.
  bool Flush();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::pair<std::string, std::string>> queue_;
  std::size_t queued_ = 0;
  std::size_t written_ = 0;
  bool failed_ = false;
  bool stop_ = false;
  bool idle_ = false;      // the thread waits for work
  bool flushing_ = false;  // a caller waits for everything queued
  static constexpr std::size_t kBatch = 16;
  FileAppendQueue* outer_ = nullptr;
  std::thread thread_;
};

// Appends text to the file at path (created when missing, its folder too): at once, or through the queue that
// lives. False when the file could not be written at once; a queued text gives true.
bool AppendToFile(const std::string& path, const std::string& text);

// Waits for the living queue's texts (nothing without one); false when one could not be written.
bool FlushFileAppends();
