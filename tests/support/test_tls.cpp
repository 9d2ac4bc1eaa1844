/*
 * Builds throwaway TLS test material in memory: two self-signed authorities and four server
 * certificates signed by them, each of the four then loaded with one shared key into its own
 * server context. Make drives the work in a fixed order, keys, authorities, server certificates,
 * files, contexts, because a signature needs the issuer's certificate and private key first. Only
 * the first authority goes to disk, as PEM and DER; the private keys stay in memory. When Make
 * returns false, files or contexts finished before that point may remain.
 */
#include "tests/support/test_tls.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace ov::testing {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// In seconds, the unit X509_gmtime_adj takes: 30 * kDay is 2,592,000, which fits a 32-bit long.
constexpr long kDay = 24 * 60 * 60;

// Parses `value` in OpenSSL's configuration syntax and appends the result (-1 means at the end).
// The context carries both certificates because key identifiers are computed from them: "hash"
// from the subject's public key, "keyid:always" from the issuer's own identifier. X509_add_ext
// stores a copy, so the extension is freed here whether or not it was added.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for `key` named `commonName`, signed by issuerKey; a null
// issuer makes it self-signed.  `subjectAltName` empty: an authority.
Cert MakeCert(EVP_PKEY* key, const char* commonName, const char* subjectAltName, X509* issuer,
              EVP_PKEY* issuerKey, long notBefore, long notAfter) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // The bytes are read big-endian, so the top bit sits in byte 0: 0xFF becomes 0x7F.
  serial[0] &= 0x7F;  // positive
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  // Writes into the serial number the certificate already owns; BN_free accepts null, so one path
  // serves both outcomes.
  const bool serialOk = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  if (!serialOk) return nullptr;
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Ottervane tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  // A self-signed certificate is its own signer, so its subject name must be complete before it is
  // copied as the issuer name.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // Needs the public key set above, which it hashes. An issuer must already carry this identifier,
  // since the next step copies it.
  bool ok = AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer) ok = ok && AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!*subjectAltName) {
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         AddExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName);
  }
  if (!ok) return nullptr;
  // Signing comes last because the signature covers everything set before. X509_sign returns the
  // signature's size, so failure is 0 and success is not 1.
  if (X509_sign(cert.get(), issuer ? issuerKey : key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

std::unique_ptr<TestTlsContext> MakeContext(X509* cert, EVP_PKEY* key) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  // Ownership passes at once, so a failed load below also frees the context.
  auto owned = std::make_unique<TestTlsContext>(ctx);
  // OpenSSL takes its own references, so the caller may free both afterwards. The key is checked
  // against the certificate loaded just before it.
  if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  return owned;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands first so that it runs even after a short write; buffered data may fail only
  // there.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

TestTlsContext::~TestTlsContext() {
  SSL_CTX_free(ctx_);
}

TestCertificates::TestCertificates() = default;
TestCertificates::~TestCertificates() = default;

bool TestCertificates::Make(const std::string& folder) {
  // Three keys: the two authorities must not share one, or a chain engine
  // that matches issuers by key could take one authority for the other.
  // The server certificates share the third.
  Key caKey(EVP_RSA_gen(2048)), otherKey(EVP_RSA_gen(2048)), key(EVP_RSA_gen(2048));
  if (!caKey || !otherKey || !key) return false;
  const char* kLocal = "DNS:localhost,IP:127.0.0.1";
  Cert ca = MakeCert(caKey.get(), "Ottervane Test CA", "", nullptr, nullptr, -kDay, 30 * kDay);
  Cert otherCa = MakeCert(otherKey.get(), "Ottervane Untrusted CA", "", nullptr, nullptr, -kDay, 30 * kDay);
  if (!ca || !otherCa) return false;
  Cert trusted = MakeCert(key.get(), "localhost", kLocal, ca.get(), caKey.get(), -kDay, 30 * kDay);
  Cert untrusted = MakeCert(key.get(), "localhost", kLocal, otherCa.get(), otherKey.get(), -kDay, 30 * kDay);
  Cert wrongName = MakeCert(key.get(), "wrong-name.invalid", "DNS:wrong-name.invalid", ca.get(), caKey.get(),
                            -kDay, 30 * kDay);
  // Valid from 30 days ago until one day ago, with the right issuer and host names, so the dates
  // are what a client must reject.
  Cert expired = MakeCert(key.get(), "localhost", kLocal, ca.get(), caKey.get(), -30 * kDay, -kDay);
  if (!trusted || !untrusted || !wrongName || !expired) return false;

  caPem_ = folder + "/ca.pem";
  caDer_ = folder + "/ca.der";
  FILE* pem = std::fopen(caPem_.c_str(), "wb");
  if (!pem) return false;
  const bool pemOk = PEM_write_X509(pem, ca.get()) == 1;
  if (std::fclose(pem) != 0 || !pemOk) return false;
  unsigned char* der = nullptr;
  // With a null pointer i2d_X509 allocates the buffer itself, and OPENSSL_free must release it,
  // before the result of the write is judged.
  const int derSize = i2d_X509(ca.get(), &der);
  if (derSize <= 0) return false;
  const bool derOk = WriteFile(caDer_, der, static_cast<size_t>(derSize));
  OPENSSL_free(der);
  if (!derOk) return false;

  // The order must match TestIdentity's enumerators, because Context uses their values as indexes.
  X509* leaves[kTestIdentityCount] = {trusted.get(), untrusted.get(), wrongName.get(), expired.get()};
  for (int i = 0; i < kTestIdentityCount; ++i) {
    contexts_[i] = MakeContext(leaves[i], key.get());
    if (!contexts_[i]) return false;
  }
  return true;
}

}  // namespace ov::testing
