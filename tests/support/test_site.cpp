/*
 * Derives host, URL and session settings from the ports and CA file that a concrete site fills in
 * when it starts, so tests address local and remote sites alike.
 */
#include "tests/support/test_site.h"

namespace ov::testing {

std::string TestSite::Host(TestPort which) {
  return which == TestPort::Http ? "127.0.0.1" : "localhost";
}

HttpSessionOptions TestSite::SessionOptions(uint32_t receiveMs) const {
  HttpSessionOptions o;
  o.caFile = caFile_;
  // A test authority has no revocation list to check.
  o.ignoreRevocation = true;
  o.timeouts.receiveMs = receiveMs;
  return o;
}

HttpEndpoint TestSite::Endpoint(TestPort which) const {
  HttpEndpoint e;
  e.host = Host(which);
  // Stays 0 when the site lacks this port; nothing here reports it.
  e.port = Port(which);
  e.secure = which != TestPort::Http;
  return e;
}

std::string TestSite::Origin(TestPort which) const {
  return std::string(which == TestPort::Http ? "http://" : "https://") + Host(which) + ":" +
         std::to_string(Port(which));
}

}  // namespace ov::testing
