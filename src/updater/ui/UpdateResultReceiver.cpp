#include "updater/ui/UpdateResultReceiver.h"

#include <QMetaObject>

namespace updater {

UpdateResultReceiver::UpdateResultReceiver(QObject* window, std::shared_ptr<UpdateResultMailbox> mailbox,
                                           Handler handler)
    : QObject(window), m_mailbox(std::move(mailbox)), m_handler(std::move(handler)) {
  // Runs on the worker thread, under the mailbox's lock, so this object outlives the call.
  m_token = m_mailbox->Attach([this](std::unique_ptr<UpdateResult> result) {
    auto payload = std::make_shared<std::unique_ptr<UpdateResult>>(std::move(result));
    QMetaObject::invokeMethod(
        this, [this, payload] { if (m_handler) m_handler(std::move(*payload)); }, Qt::QueuedConnection);
  });
}

UpdateResultReceiver::~UpdateResultReceiver() {
  // After this no worker reaches this object; calls already queued are removed with it.
  m_mailbox->Detach(m_token);
}

UpdateResultReceiver* AttachUpdateResultReceiver(QObject* window, std::shared_ptr<UpdateResultMailbox> mailbox,
                                                 UpdateResultReceiver::Handler handler) {
  return new UpdateResultReceiver(window, std::move(mailbox), std::move(handler));
}

}  // namespace updater
