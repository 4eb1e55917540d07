/*
 * Keeps one process-wide document factory behind a mutex and opens model files through it.
 */
#include "kalde/KaldeDocument.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}

KaldeDocumentFactory& Factory() {
  static KaldeDocumentFactory factory;
  return factory;
}

}  // namespace

void SetKaldeDocumentFactory(KaldeDocumentFactory factory) {
  std::lock_guard lock(FactoryMutex());
  Factory() = std::move(factory);
}

std::unique_ptr<IKaldeDocument> OpenKaldeDocument(const std::filesystem::path& path) {
  KaldeDocumentFactory factory;
  {
    // The factory is copied under the lock and called after it is released, so a slow read blocks
    // nobody.
    std::lock_guard lock(FactoryMutex());
    factory = Factory();
  }
  if (!factory) return nullptr;
  return factory(path);
}
