// Certificates for the loopback test server, made at test time with
// OpenSSL, and the TLS contexts that serve them.  Native builds only.
//
//   TestCertificates certs;
//   if (!certs.Make("/tmp/x")) ...;           // writes ca.pem and ca.der
//   server.Listen(0, certs.Context(TestIdentity::Trusted));
//   options.caFile = certs.CaFile();          // the client trusts ca.pem only
//
// Every server certificate is for the host name "localhost" (and the address
// 127.0.0.1), except WrongName's.
#pragma once

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace ov::testing {

enum class TestIdentity {
  Trusted,    // issued by the test authority
  Untrusted,  // issued by an authority no client trusts
  WrongName,  // issued by the test authority for another host name
  Expired,    // issued by the test authority, valid until yesterday
};
constexpr int kTestIdentityCount = 4;

// A TLS server context: one certificate and its key.
class TestTlsContext {
 public:
  explicit TestTlsContext(SSL_CTX* ctx) : ctx_(ctx) {}
  ~TestTlsContext();
  TestTlsContext(const TestTlsContext&) = delete;
  TestTlsContext& operator=(const TestTlsContext&) = delete;
  SSL_CTX* get() const { return ctx_; }

 private:
  SSL_CTX* ctx_;
};

class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();

  // Makes a new test authority and the server certificates, and writes the
  // authority to `folder` as ca.pem (PEM) and ca.der (DER).  False on failure.
  [[nodiscard]] bool Make(const std::string& folder);

  const std::string& CaFile() const { return caPem_; }
  const std::string& CaDerFile() const { return caDer_; }
  TestTlsContext* Context(TestIdentity which) const { return contexts_[static_cast<int>(which)].get(); }

 private:
  std::string caPem_, caDer_;
  std::unique_ptr<TestTlsContext> contexts_[kTestIdentityCount];
};

}  // namespace ov::testing
