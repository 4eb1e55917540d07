#pragma once
// A small web server on 127.0.0.1 for the update checker's tests: HTTPS with a self-signed
// certificate it makes at start (its PEM file is trusted by the test), or plain HTTP. Each
// request target is recorded and answered by the test's handler; a reply may also never come
// until the test releases it.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace updater_test {

struct Reply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool neverAnswer = false;  // holds the connection until Release or the server's end
  bool sendLength = true;    // false: no Content-Length, the body ends with the connection
};

class TestHttpsServer {
 public:
  using Handler = std::function<Reply(const std::string& target)>;
  explicit TestHttpsServer(bool tls = true);
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  void SetHandler(Handler handler);
  // "https://127.0.0.1:<port>" (or http).
  std::string BaseUrl() const;
  int Port() const { return m_port; }
  // The certificate (PEM) to trust for this server.
  std::string CaFile() const { return m_caFile.string(); }
  std::vector<std::string> Targets();
  // Lets every held reply go (answered with the handler's status and body).
  void Release();
  // Waits until n requests have arrived (true) or the server ends.
  bool WaitForRequests(std::size_t n);

 private:
  void AcceptLoop();
  void Serve(int socket);

  bool m_tls;
  int m_listen = -1;
  int m_port = 0;
  void* m_context = nullptr;  // SSL_CTX
  std::filesystem::path m_folder;
  std::filesystem::path m_caFile;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Handler m_handler;
  std::vector<std::string> m_targets;
  bool m_released = false;
  bool m_stopping = false;
  std::vector<int> m_open;
  std::thread m_acceptor;
  std::vector<std::thread> m_workers;
};

}  // namespace updater_test
