/*
 * Runs a small web server on the loopback address inside the test program, serving one request per
 * connection. The constructor binds a port and starts an accept thread, which gives each
 * connection a worker thread; the worker reads the request head, records its target, asks the
 * handler for a reply, writes it and closes. One mutex guards the handler, the targets, the open
 * sockets and both flags, and one condition variable announces changes to them. The destructor
 * sets the stop flag and shuts the sockets down before it joins, since that wakes threads blocked
 * on a socket or a held reply.
 */
#include "TestHttpsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace updater_test {

namespace {

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("certificate extension");
  // X509_add_ext stores a copy, so ext must still be freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A self-signed certificate for 127.0.0.1 with a fresh key, installed into ctx and written to pem.
void MakeCertificate(SSL_CTX* ctx, const std::filesystem::path& pem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation");
  X509* cert = X509_new();
  // The version field counts from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert, 2);
  std::random_device random;
  // The mask leaves 31 bits, so the serial number stays positive even where long has 32 bits.
  ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(random() & 0x7FFFFFFF));
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
  AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  // Signing comes last because the signature covers every field set above.
  if (!X509_sign(cert, key, EVP_sha256())) throw std::runtime_error("certificate signing");
  FILE* f = std::fopen(pem.c_str(), "w");
  if (!f) throw std::runtime_error("certificate file");
  PEM_write_X509(f, cert);
  std::fclose(f);
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  // The context holds its own references by now; these calls drop the local ones.
  X509_free(cert);
  EVP_PKEY_free(key);
}

}  // namespace

TestHttpsServer::TestHttpsServer(bool tls) : m_tls(tls) {
  // A client that stops reading must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  m_folder = std::filesystem::temp_directory_path() /
             ("fenrik-https-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  std::filesystem::create_directories(m_folder);
  // Without TLS the path is set but no file is written there.
  m_caFile = m_folder / "server.pem";
  if (m_tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    MakeCertificate(ctx, m_caFile);
    m_context = ctx;
  }
  m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 16) != 0)
    throw std::runtime_error("test server socket");
  socklen_t length = sizeof address;
  ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_acceptor = std::thread([this] { AcceptLoop(); });
}

TestHttpsServer::~TestHttpsServer() {
  {
    // Under the lock, AcceptLoop has either listed its new socket in m_open already or will see
    // m_stopping and close it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    for (int s : m_open) ::shutdown(s, SHUT_RDWR);
  }
  m_changed.notify_all();
  ::shutdown(m_listen, SHUT_RDWR);
  ::close(m_listen);
  // The acceptor is joined first, since it is the thread that appends to m_workers.
  m_acceptor.join();
  for (std::thread& t : m_workers) t.join();
  if (m_context) SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
  std::error_code ec;
  std::filesystem::remove_all(m_folder, ec);
}

void TestHttpsServer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handler = std::move(handler);
}

std::string TestHttpsServer::BaseUrl() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> TestHttpsServer::Targets() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_targets;
}

void TestHttpsServer::Release() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag is not reset, so replies held after this call go out at once.
    m_released = true;
  }
  m_changed.notify_all();
}

bool TestHttpsServer::WaitForRequests(std::size_t n) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_stopping || m_targets.size() >= n; });
  // Tested again because a stop also ends the wait, possibly with too few requests.
  return m_targets.size() >= n;
}

void TestHttpsServer::AcceptLoop() {
  for (;;) {
    const int s = ::accept(m_listen, nullptr, nullptr);
    if (s < 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      ::close(s);
      return;
    }
    m_open.push_back(s);
    m_workers.emplace_back([this, s] { Serve(s); });
  }
}

void TestHttpsServer::Serve(int socket) {
  SSL* ssl = nullptr;
  if (m_tls) {
    ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
    SSL_set_fd(ssl, socket);
    // After a failed handshake ssl is null, read returns -1 and the worker goes straight to its
    // cleanup.
    if (SSL_accept(ssl) <= 0) {
      SSL_free(ssl);
      ssl = nullptr;
    }
  }
  const auto read = [&](char* buffer, int size) { return m_tls ? (ssl ? SSL_read(ssl, buffer, size) : -1) : static_cast<int>(::recv(socket, buffer, size, 0)); };
  const auto write = [&](const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      // If each call takes its whole piece, 40000 bytes go out as 16384, 16384 and 7232.
      const int chunk = static_cast<int>(std::min<std::size_t>(data.size() - sent, 16384));
      const int n = m_tls ? (ssl ? SSL_write(ssl, data.data() + sent, chunk) : -1)
                          : static_cast<int>(::send(socket, data.data() + sent, chunk, MSG_NOSIGNAL));
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  };
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const int n = read(buffer, sizeof buffer);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  if (head.find("\r\n\r\n") != std::string::npos) {
    // For "GET /u.xml HTTP/1.1" first is 3 and second 10, so the target is the 6 characters from
    // position 4.
    const auto first = head.find(' ');
    const auto second = head.find(' ', first + 1);
    const std::string target = head.substr(first + 1, second - first - 1);
    Handler handler;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_targets.push_back(target);
      // The handler is copied and then called outside the lock, so it may call the server's
      // locking methods without a deadlock.
      handler = m_handler;
    }
    m_changed.notify_all();
    Reply reply = handler ? handler(target) : Reply{404, "no handler", {}, false};
    if (reply.neverAnswer) {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [this] { return m_released || m_stopping; });
    }
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    if (reply.sendLength) response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
    response += "\r\n" + reply.body;
    write(response);
  }
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  // Unlisting and closing under one lock keeps the destructor from shutting down a descriptor
  // number that was closed and reused.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_open.erase(std::remove(m_open.begin(), m_open.end(), socket), m_open.end());
  ::close(socket);
}

}  // namespace updater_test
