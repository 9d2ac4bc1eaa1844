// libcurl's failures as WinINet error codes, in one table.
//
//   libcurl                          WinINet
//   CURLE_OPERATION_TIMEDOUT         12002 time-out (connect time-out; the
//                                    no-data time-out is our own, same code)
//   CURLE_COULDNT_RESOLVE_HOST       12007 name not resolved
//   CURLE_COULDNT_RESOLVE_PROXY      12007
//   CURLE_COULDNT_CONNECT            12029 cannot connect
//   CURLE_PROXY                      12029 (the proxy refused the tunnel)
//   CURLE_RECV_ERROR                 12031 connection reset (a failed
//                                    receive: the server reset the connection)
//   CURLE_SEND_ERROR                 12030 connection aborted
//   CURLE_PARTIAL_FILE               12030 (closed before the announced end)
//   CURLE_GOT_NOTHING                12152 invalid server response (closed
//                                    without any answer)
//   CURLE_WEIRD_SERVER_REPLY         12152
//   CURLE_TOO_MANY_REDIRECTS         12156 redirect failed
//   CURLE_UNSUPPORTED_PROTOCOL       12006 unrecognized scheme (a redirect to
//                                    something other than http or https);
//                                    before any answer head it is an answer
//                                    that is not HTTP: 12152
//   CURLE_URL_MALFORMAT              12005 invalid URL
//   CURLE_OUT_OF_MEMORY              8     not enough memory; after a status
//                                    line 12152 (a header line too large)
//   CURLE_ABORTED_BY_CALLBACK        12017 operation cancelled
//   CURLE_PEER_FAILED_VERIFICATION   by the certificate's verification result:
//                                    expired or not yet valid  12037
//                                    revoked                   12170
//                                    no trusted issuer         12045
//                                    verified, wrong host name 12038
//                                    anything else             12169
//   CURLE_SSL_CONNECT_ERROR and the  12157 security channel error
//   other TLS set-up failures
//   anything else                    12004 internal error
//
// libcurl has no code of its own for "disconnected" (12163): a network that
// went away shows as a failed connect or receive.
#include "platform/posix/curl_codes.h"

#include <openssl/x509_vfy.h>

#include "platform/http.h"

namespace ov {
namespace {

struct CodeRow {
  CURLcode curl;
  uint32_t internet;
};

constexpr CodeRow kCodes[] = {
    {CURLE_OPERATION_TIMEDOUT, kInternetTimeout},
    {CURLE_COULDNT_RESOLVE_HOST, kInternetNameNotResolved},
    {CURLE_COULDNT_RESOLVE_PROXY, kInternetNameNotResolved},
    {CURLE_COULDNT_CONNECT, kInternetCannotConnect},
    {CURLE_PROXY, kInternetCannotConnect},
    {CURLE_RECV_ERROR, kInternetConnectionReset},
    {CURLE_SEND_ERROR, kInternetConnectionAborted},
    {CURLE_PARTIAL_FILE, kInternetConnectionAborted},
    {CURLE_GOT_NOTHING, kInternetInvalidServerResponse},
    {CURLE_WEIRD_SERVER_REPLY, kInternetInvalidServerResponse},
    {CURLE_TOO_MANY_REDIRECTS, kInternetRedirectFailed},
    {CURLE_UNSUPPORTED_PROTOCOL, kInternetUnrecognizedScheme},
    {CURLE_URL_MALFORMAT, kInternetInvalidUrl},
    {CURLE_OUT_OF_MEMORY, kInternetOutOfMemory},
    {CURLE_ABORTED_BY_CALLBACK, kInternetOperationCancelled},
    {CURLE_SSL_CONNECT_ERROR, kInternetSecurityChannelError},
    {CURLE_SSL_ENGINE_NOTFOUND, kInternetSecurityChannelError},
    {CURLE_SSL_ENGINE_SETFAILED, kInternetSecurityChannelError},
    {CURLE_SSL_CERTPROBLEM, kInternetSecurityChannelError},
    {CURLE_SSL_CIPHER, kInternetSecurityChannelError},
    {CURLE_SSL_CACERT_BADFILE, kInternetSecurityChannelError},
    {CURLE_SSL_SHUTDOWN_FAILED, kInternetSecurityChannelError},
    {CURLE_SSL_CRL_BADFILE, kInternetSecurityChannelError},
    {CURLE_SSL_ISSUER_ERROR, kInternetSecurityChannelError},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, kInternetSecurityChannelError},
    {CURLE_SSL_INVALIDCERTSTATUS, kInternetSecurityChannelError},
    {CURLE_SSL_CLIENTCERT, kInternetSecurityChannelError},
};

uint32_t CertificateError(long verifyResult) {
  switch (verifyResult) {
    // libcurl checks the host name before it records the chain's result and
    // leaves its "not known yet" value (1) for a name that does not match.
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return kInternetCertNameInvalid;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return kInternetCertDateInvalid;
    case X509_V_ERR_CERT_REVOKED:
      return kInternetCertRevoked;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_INVALID_CA:
      return kInternetInvalidCa;
    default:
      return kInternetInvalidCertificate;
  }
}

}  // namespace

uint32_t InternetErrorFromCurl(CURLcode code, long verifyResult, bool answered) {
  if (code == CURLE_PEER_FAILED_VERIFICATION) return CertificateError(verifyResult);
  if (code == CURLE_UNSUPPORTED_PROTOCOL && !answered) return kInternetInvalidServerResponse;
  // After a status line, libcurl's "out of memory" is a header line larger
  // than it takes: the answer is at fault.
  if (code == CURLE_OUT_OF_MEMORY && answered) return kInternetInvalidServerResponse;
  for (const CodeRow& row : kCodes) {
    if (row.curl == code) return row.internet;
  }
  return kInternetInternalError;
}

}  // namespace ov
