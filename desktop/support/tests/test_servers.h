/*
 * Provides a test certificate authority, a wrapper that runs a cpp-httplib server on a background
 * thread, and a raw socket server driven by a single poll loop. For TLS, TestCa makes the server,
 * Running takes it over and binds it, and the client is given ca_file() to trust and an address
 * from url(). Ports are chosen by the system and known once a constructor returns. Both server
 * classes stop and join their thread in the destructor.
 */
#pragma once
// Loopback servers for the HTTP tests: cpp-httplib servers (plain, and TLS with a certificate of a
// test CA made here with OpenSSL), and a scripted server that answers with exact bytes and can hold a
// connection open, for the faults a well-behaved server never shows.
#include "httplib_listen.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test_servers {

// A CA and one server certificate for localhost and 127.0.0.1, valid for a day.
class TestCa {
 public:
  TestCa() {
    ca_key_ = make_key();
    // Without an issuer the certificate names itself as issuer and is signed with its own key. The
    // server's certificate below is signed with this CA's key, so the CA must be made first.
    ca_cert_ = make_cert(ca_key_, nullptr, nullptr, "Trovena Test CA", true);
    server_key_ = make_key();
    server_cert_ = make_cert(server_key_, ca_cert_, ca_key_, "localhost", false);
    char name[] = "/tmp/trovena-test-ca-XXXXXX";
    // mkstemp creates the file and so reserves its name; it is then opened again by name because
    // the PEM writer wants a FILE.
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp");
    close(fd);
    ca_file_ = name;
    FILE* file = std::fopen(name, "w");
    PEM_write_X509(file, ca_cert_);
    std::fclose(file);
  }
  ~TestCa() {
    std::filesystem::remove(ca_file_);
    X509_free(server_cert_);
    EVP_PKEY_free(server_key_);
    X509_free(ca_cert_);
    EVP_PKEY_free(ca_key_);
  }
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // The CA certificate as a PEM file, for the client's trust store.
  const std::string& ca_file() const { return ca_file_; }
  std::unique_ptr<httplib::SSLServer> make_server() const {
    return std::make_unique<httplib::SSLServer>(server_cert_, server_key_);
  }

 private:
  static EVP_PKEY* make_key() { return EVP_EC_gen("P-256"); }

  // The issuer and its key are given together or both null, which means self-signed. The caller
  // owns the certificate returned.
  static X509* make_cert(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, const char* common_name,
                         bool ca) {
    X509* cert = X509_new();
    // X.509 counts versions from zero: 2 stands for version 3, the first that allows extensions.
    X509_set_version(cert, 2);
    // Shared by all calls, since two certificates of one issuer must not have the same serial
    // number.
    static std::atomic<long> serial{1};
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Starting an hour in the past keeps a slightly slow clock from finding the certificate not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                               -1, -1, 0);
    // A verifier finds the issuer by comparing this name with the subject of the CA. `name` points
    // into the certificate and is not freed.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      // The certificate takes a copy, so the extension made here still has to be freed.
      X509_add_ext(cert, extension, -1);
      X509_EXTENSION_free(extension);
    };
    // Without CA:TRUE and keyCertSign a verifier would refuse this certificate as an issuer.
    if (ca) {
      add(NID_basic_constraints, "critical,CA:TRUE");
      add(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
      add(NID_basic_constraints, "critical,CA:FALSE");
      // Clients match the host against these names, and an IP address needs an entry of type IP; a
      // DNS entry would not cover it.
      add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
      add(NID_ext_key_usage, "serverAuth");
    }
    // The signature covers all fields set above, so it must come last.
    X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256());
    return cert;
  }

  EVP_PKEY* ca_key_ = nullptr;
  X509* ca_cert_ = nullptr;
  EVP_PKEY* server_key_ = nullptr;
  X509* server_cert_ = nullptr;
  std::string ca_file_;
};

// Runs a cpp-httplib server on a loopback address (127.0.0.1 unless told) with a port chosen by the
// system.
class Running {
 public:
  // `threads`: the server serves one kept-alive connection per thread.
  explicit Running(std::unique_ptr<httplib::Server> server, std::string scheme = "http",
                   std::size_t threads = 8, std::string address = "127.0.0.1")
      : server_(std::move(server)), scheme_(std::move(scheme)), address_(std::move(address)) {
    // Set before listening begins, as the server calls this when it starts to listen. It deletes
    // the pool itself.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    port_ = server_->bind_to_any_port(address_);
    if (port_ <= 0) throw std::runtime_error("bind");
    thread_ = listen_in_background(*server_);
  }
  ~Running() {
    // Makes the listening call return; without it the join would wait forever.
    server_->stop();
    thread_.join();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  int port() const { return port_; }
  std::string origin() const {
    const bool ipv6 = address_.find(':') != std::string::npos;
    return scheme_ + "://" + (ipv6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
  }
  std::string url(const std::string& path) const { return origin() + path; }
  httplib::Server& server() { return *server_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::string address_;
  int port_ = 0;
  std::thread thread_;
};

// Answers every request with `response` (exact bytes), after reading the request's head and any
// Content-Length body; then closes the connection, or with `hold` keeps it open (answering further
// requests on it) until the client closes it or the server is destroyed.
class ScriptedServer {
 public:
  ScriptedServer(std::string response, bool hold) : response_(std::move(response)), hold_(hold) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the system for a free one; getsockname reads back which it
    // chose. The socket listens before the thread starts, so an early client waits in the backlog.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0) {
      throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedServer() {
    stopping_ = true;
    // The loops look at stopping_ after each poll of at most 20 ms. The descriptors are closed
    // after the join because the thread uses them until then.
    thread_.join();
    for (int fd : held_) close(fd);
    close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy under the lock, as the server thread may be adding a request.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int accepted() const { return accepted_; }
  // Held connections that the client has closed.
  int closed_by_client() const { return closed_by_client_; }

 private:
  // One thread serves all connections in turn, so a request that arrives slowly delays the others.
  void serve() {
    while (!stopping_) {
      // Built anew each round because held_ changes. The listener is at index 0 and the held
      // connections follow; the loop below walks this copy, so erasing from held_ meanwhile does
      // not disturb it.
      std::vector<pollfd> waiting{{listener_, POLLIN, 0}};
      for (int fd : held_) waiting.push_back({fd, POLLIN, 0});
      if (poll(waiting.data(), waiting.size(), 20) <= 0) continue;
      for (std::size_t i = 1; i < waiting.size(); ++i) {
        if (!waiting[i].revents) continue;
        int fd = waiting[i].fd;
        char probe;
        // Peeking leaves the byte in place for answer() to read. Zero means that the client closed
        // the connection, a negative result an error such as a reset.
        if (recv(fd, &probe, 1, MSG_PEEK) <= 0) {
          ++closed_by_client_;
          close(fd);
          std::erase(held_, fd);
        } else {
          answer(fd);
        }
      }
      if (waiting[0].revents) {
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        ++accepted_;
        answer(fd);
        if (hold_) {
          held_.push_back(fd);
        } else {
          shutdown(fd, SHUT_WR);
          close(fd);
        }
      }
    }
  }

  void answer(int fd) {
    std::string request = read_request(fd);
    {
      // Stored before the response is written, so a test that has received the response finds its
      // request in requests().
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    // An empty response sends nothing; together with `hold` the client is left waiting on an open
    // connection.
    if (!response_.empty()) (void)!write(fd, response_.data(), response_.size());
  }

  // Returns whatever has arrived once the request is complete, the client closes, 5 seconds pass
  // or the server stops, so the result may be partial or empty.
  std::string read_request(int fd) {
    std::string data;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && !stopping_) {
      auto end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t body = 0;
        auto at = data.find("Content-Length: ");
        // The searched text is 16 characters long, so the number starts at at + 16. With the blank
        // line found at 60 and a length of 5, the request is complete at 60 + 4 + 5 = 69 bytes.
        // The spelling must match exactly, and a header absent from the head counts as no body.
        if (at != std::string::npos && at < end) body = std::stoul(data.substr(at + 16));
        if (data.size() >= end + 4 + body) break;
      }
      pollfd readable{fd, POLLIN, 0};
      if (poll(&readable, 1, 20) <= 0) continue;
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
  }

  std::string response_;
  bool hold_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  // Touched by the server thread alone until it is joined, so it needs no lock.
  std::vector<int> held_;
  std::atomic<int> accepted_{0};
  std::atomic<int> closed_by_client_{0};
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace test_servers
