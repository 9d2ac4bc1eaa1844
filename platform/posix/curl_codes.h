// How libcurl's failures are reported: as the WinINet error codes that the
// engine knows (platform/http.h).  The table is in curl_codes.cpp.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace ov {

// The WinINet code for a failed transfer.  `verifyResult` is the OpenSSL
// verification result of the server certificate (CURLINFO_SSL_VERIFYRESULT),
// which tells the kinds of certificate failure apart; `answered` says
// whether any answer head arrived.
uint32_t InternetErrorFromCurl(CURLcode code, long verifyResult, bool answered);

}  // namespace ov
