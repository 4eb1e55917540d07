#pragma once
// Hands the start-up check's result from its worker thread to the main window: an owned payload
// in a queued call. The receiver is a child of the window; once the window is gone, results
// still on their way are dropped with their payload.
#include <QObject>
#include <functional>
#include <memory>

#include "updater/UpdateCheck.h"

namespace updater {

class UpdateResultReceiver : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(std::unique_ptr<UpdateResult>)>;
  UpdateResultReceiver(QObject* window, std::shared_ptr<UpdateResultMailbox> mailbox, Handler handler);
  ~UpdateResultReceiver() override;

 private:
  std::shared_ptr<UpdateResultMailbox> m_mailbox;
  Handler m_handler;
  std::uint64_t m_token = 0;
};

// Attaches a receiver to window that calls handler on the user-interface thread.
UpdateResultReceiver* AttachUpdateResultReceiver(QObject* window, std::shared_ptr<UpdateResultMailbox> mailbox,
                                                 UpdateResultReceiver::Handler handler);

}  // namespace updater
