// ov_trust_test_ca INFO-FILE: makes the authority of the running
// ottervane-testserver a trusted root of this Wine prefix (the machine's
// "Root" store, which Wine's chain engine reads; the current user's is not
// enough there), replacing the authorities of earlier runs, so that WinINet
// verifies the test server's certificates with verification on.
// Does nothing when the server is not running.  Part of the CTest fixture.
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ov_trust_test_ca INFO-FILE\n");
    return 2;
  }
  std::ifstream info(argv[1]);
  std::string key, caPath;
  while (info >> key) {
    if (key == "ca") {
      std::getline(info >> std::ws, caPath);
      break;
    }
    std::getline(info, key);
  }
  if (caPath.empty()) {
    std::printf("the loopback test server is not running: no authority to trust\n");
    return 0;
  }
  // The server writes a path of the host; Wine shows the host's root as Z:.
  std::string dosPath = "Z:";
  for (char c : caPath) dosPath.push_back(c == '/' ? '\\' : c);
  std::ifstream der(dosPath, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(der)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", dosPath.c_str());
    return 1;
  }
  PCCERT_CONTEXT cert = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  // Earlier authorities of the same name go from both root stores: a chain
  // engine that met one of them first would find the wrong key.
  for (DWORD where : {CERT_SYSTEM_STORE_CURRENT_USER, CERT_SYSTEM_STORE_LOCAL_MACHINE}) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, where, "Root");
    if (!store) continue;
    while (PCCERT_CONTEXT old = CertFindCertificateInStore(
               store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_A, "Ottervane Test CA", nullptr)) {
      if (!CertDeleteCertificateFromStore(old)) break;
    }
    CertCloseStore(store, 0);
  }
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
  if (!cert || !root) {
    std::fprintf(stderr, "cannot open the certificate or the Root store (error %lu)\n", GetLastError());
    return 1;
  }
  const BOOL added = CertAddCertificateContextToStore(root, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertFreeCertificateContext(cert);
  CertCloseStore(root, 0);
  if (!added) {
    std::fprintf(stderr, "cannot add the authority to the Root store (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("trusted %s\n", dosPath.c_str());
  return 0;
}
