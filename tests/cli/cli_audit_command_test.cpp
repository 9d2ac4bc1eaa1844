// A site shaped like real ones, mirrored by the tool and read back as a
// browser reads the mirror offline: every link of every page opens the file
// for its URL, after the first run and after an update run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "cli/console.h"
#include "tests/cli/cli_tool.h"
#include "platform/http.h"
#include "tests/support/child_process.h"
#include "tests/support/mirror_audit.h"

namespace ov::cli {
namespace {

using testing::TestPage;
using testing::TestResource;

// One resource of the site: its URL path (with the query) and answer.
struct SitePart {
  std::string target;
  TestResource answer;
};

// The site under /site/ of `origin`.  Every page names its URL; every link
// that the mirror keeps names the URL it ends at in data-to.  The redirects
// a server makes by itself (the folder /site/docs, the start URL) are not
// among them.
std::vector<SitePart> RealSite(const std::string& origin) {
  const std::string at = origin + "/site/";
  const auto page = [&](const std::string& path, const std::string& links) {
    TestResource r = TestPage("<html><head><meta name=\"url\" content=\"" + at + path + "\"><title>" + path +
                              "</title></head><body>" + links + "</body></html>");
    r.lastModified = kLongAgo;
    return SitePart{"/site/" + path, r};
  };
  const auto link = [&](const std::string& href, const std::string& to) {
    return "<a href=\"" + href + "\" data-to=\"" + at + to + "\">" + href + "</a> ";
  };
  TestResource pic = TestPage("GIF89a " + at + "pic.gif", "image/gif");
  pic.lastModified = kLongAgo;
  // HEAD says yes, GET fails.
  TestResource broken = testing::TestStatus(500);
  broken.headStatus = 200;
  broken.contentType = "image/gif";
  return {
      page("index.htm", link("docs", "docs/") + link("api", "api") + link("sub/", "sub/") +
                            link("list.php?page=2", "list.php?page=2") + link(at + "deep/page.htm", "deep/page.htm") +
                            "<img src=\"pic.gif\" data-to=\"" + at + "pic.gif\"> " +
                            "<img src=\"http://127.0.0.2:1/away.gif\"> <img src=\"broken.gif\">"),
      page("docs/", link("intro.htm", "docs/intro.htm") + link("../index.htm", "index.htm")),
      page("docs/intro.htm", link("./", "docs/") + link("../api", "api")),
      page("api", link("api/v1.htm", "api/v1.htm")),
      page("api/v1.htm", link("../api", "api") + link("../sub/", "sub/")),
      page("sub/", link("../", "index.htm") + link("../docs", "docs/")),
      page("list.php?page=2", link("list.php?page=3", "list.php?page=3")),
      page("list.php?page=3", link("index.htm", "index.htm")),
      page("deep/page.htm", link("../sub/", "sub/")),
      {"/site/pic.gif", pic},
      {"/site/broken.gif", broken},
  };
}

void PutRealSite(testing::TestSite& site, const std::string& origin) {
  for (const SitePart& part : RealSite(origin)) site.Put(part.target, part.answer);
  // The start URL names the folder; the server sends it on to its page.
  site.Put("/site/", testing::TestRedirect(302, origin + "/site/index.htm"));
  site.Put("/site/docs", testing::TestRedirect(301, origin + "/site/docs/"));
}

class CliAudit : public CliCommand {
 protected:
  // The two runs and the audit after each, against a server of the site
  // whose start URL is `start`; `gets` lists the GET requests it saw since
  // `clearLog`.
  void MirrorAndAudit(const std::string& start, const std::string& origin,
                      const std::function<std::vector<std::string>()>& gets, const std::function<void()>& clearLog);
};

void CliAudit::MirrorAndAudit(const std::string& start, const std::string& origin,
                              const std::function<std::vector<std::string>()>& gets,
                              const std::function<void()>& clearLog) {
  Ran first = Tool({"mirror", start, mirror_, "--all-pictures"});
  // The broken pictures fail: the run ends, and says so in its status.
  ASSERT_EQ(first.status, kExitSomeFailed) << first.out << first.err;
  // Each failed URL is named with its reason (a failed URL is tried again
  // when another page links it, so it may be named more than once).
  EXPECT_EQ(first.out.find(" 0 failed ("), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("  " + origin + "/site/broken.gif was not stored: HTTP 500\n"), std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("  http://127.0.0.2:1/away.gif was not stored: cannot connect (12029)\n"),
            std::string::npos)
      << first.out;
  int pages = 0;
  std::vector<std::string> faults = testing::AuditMirror(mirror_, &pages);
  EXPECT_TRUE(faults.empty()) << testing::Joined(faults);
  EXPECT_GE(pages, 9);

  // The update run finds everything unchanged with HEAD alone (the broken
  // picture is tried again), and the mirror still holds.
  clearLog();
  Ran update = Tool({"mirror", start, mirror_, "--all-pictures"});
  ASSERT_EQ(update.status, kExitSomeFailed) << update.out << update.err;
  const std::vector<std::string> got = gets();
  ASSERT_FALSE(got.empty());
  for (const std::string& target : got) EXPECT_EQ(target, "/site/broken.gif");
  EXPECT_EQ(update.out.find("Finished: 0 stored"), 0u) << update.out;
  faults = testing::AuditMirror(mirror_, &pages);
  EXPECT_TRUE(faults.empty()) << testing::Joined(faults);
  EXPECT_GE(pages, 9);
}

TEST_F(CliAudit, AMirrorOfARealShapedSiteOpensOfflineAsTheSiteDoesAfterEveryRun) {
  // The start URL names the server as localhost; it redirects to 127.0.0.1.
  const std::string origin = Url("");
  const std::string start = "http://localhost:" + std::to_string(site_->Port(testing::TestPort::Http)) + "/site/";
  PutRealSite(*site_, origin);
  MirrorAndAudit(
      start, origin,
      [&] {
        std::vector<std::string> out;
        for (const auto& r : site_->Requests())
          if (r.method == "GET") out.push_back(r.target);
        return out;
      },
      [&] { site_->ClearLog(); });
}

// The same site from Debian's nginx, started by the test with a config of
// its own on a free port of 127.0.0.1: its own folder redirects, Last-Modified
// from the files, and a server block for localhost that sends every request
// on to 127.0.0.1.
TEST_F(CliAudit, TheSameSiteFromNginxOpensOfflineAsTheSiteDoes) {
#ifdef _WIN32
  GTEST_SKIP() << "nginx runs natively";
#else
  const char kNginx[] = "/usr/sbin/nginx";
  if (!std::filesystem::exists(kNginx)) GTEST_SKIP() << kNginx << " is not installed (scripts/install-deps)";
  const uint16_t port = testing::UnusedLoopbackPort();
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  const std::string run = temp_.Sub("nginx"), root = temp_.Sub("www");
  std::filesystem::create_directories(run + "/tmp");
  // Where each resource lives on disk (nginx answers the queries and the
  // extension-less page by the locations below).
  const std::map<std::string, std::string> files = {
      {"/site/docs/", "/site/docs/index.htm"},     {"/site/sub/", "/site/sub/index.htm"},
      {"/site/api", "/site/api.page"},             {"/site/list.php?page=2", "/site/list2.page"},
      {"/site/list.php?page=3", "/site/list3.page"}, {"/site/broken.gif", "/site/broken.gif"},
  };
  for (const SitePart& part : RealSite(origin)) {
    const auto named = files.find(part.target);
    const std::string file = root + (named == files.end() ? part.target : named->second);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    ASSERT_TRUE(testing::WriteTextFile(file, part.target == "/site/broken.gif" ? "GIF89a broken" : part.answer.body));
  }
  // The workers may not be this user: the tree must be readable by all.
  for (const std::string& dir : {temp_.path(), root}) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
  }
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_directory()) std::filesystem::permissions(e.path(), std::filesystem::perms::all & ~std::filesystem::perms::group_write & ~std::filesystem::perms::others_write);
  const std::string listen = "listen 127.0.0.1:" + std::to_string(port);
  const std::string conf =
      "worker_processes 1;\nerror_log " + run + "/error.log;\npid " + run + "/nginx.pid;\n"
      "events { worker_connections 64; }\n"
      "http {\n  include /etc/nginx/mime.types;\n  default_type application/octet-stream;\n"
      "  access_log " + run + "/access.log;\n"
      "  client_body_temp_path " + run + "/tmp/body;\n  proxy_temp_path " + run + "/tmp/proxy;\n"
      "  fastcgi_temp_path " + run + "/tmp/fastcgi;\n  uwsgi_temp_path " + run + "/tmp/uwsgi;\n"
      "  scgi_temp_path " + run + "/tmp/scgi;\n"
      "  server {\n    " + listen + " default_server;\n    root " + root + ";\n    index index.htm;\n"
      "    location = /site/api { default_type text/html; try_files /site/api.page =404; }\n"
      "    location = /site/list.php {\n"
      "      if ($arg_page = 2) { rewrite ^ /site/list2.page last; }\n"
      "      if ($arg_page = 3) { rewrite ^ /site/list3.page last; }\n      return 404;\n    }\n"
      "    location ~ \\.page$ { types { } default_type text/html; }\n"
      "    location = /site/broken.gif { if ($request_method = GET) { return 500; } }\n  }\n"
      "  server {\n    " + listen + ";\n    server_name localhost;\n"
      "    return 302 http://127.0.0.1:" + std::to_string(port) + "$request_uri;\n  }\n}\n";
  ASSERT_TRUE(testing::WriteTextFile(run + "/nginx.conf", conf));
  testing::ChildProcess nginx;
  struct QuitAtEnd {
    testing::ChildProcess& server;
    ~QuitAtEnd() {
      server.AskToQuit();
      if (server.Wait(20000) == -1) server.Kill();
    }
  } quitAtEnd{nginx};
  ASSERT_TRUE(nginx.Start({kNginx, "-c", run + "/nginx.conf", "-p", run, "-g", "daemon off;"}, run + "/out.log"));
  // Up once it answers.
  std::unique_ptr<HttpSession> session = HttpSession::Open(HttpSessionOptions{});
  HttpEndpoint server;
  server.host = "127.0.0.1";
  server.port = port;
  std::unique_ptr<HttpConnection> c = session->Connect(server);
  bool up = false;
  for (int i = 0; i < 500 && !up; ++i) {
    std::unique_ptr<HttpRequest> r = c->OpenRequest("HEAD", "/site/index.htm");
    up = r && r->Send("Accept: */*") == 0 && r->Status() == 200;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(up) << testing::ReadTextFile(run + "/error.log") << testing::ReadTextFile(run + "/out.log");
  const std::string log = run + "/access.log";
  MirrorAndAudit(
      "http://localhost:" + std::to_string(port) + "/site/", origin,
      [&] {
        std::vector<std::string> gets;
        const std::string text = testing::ReadTextFile(log);
        for (size_t at = text.find("\"GET "); at != std::string::npos; at = text.find("\"GET ", at + 1))
          gets.push_back(text.substr(at + 5, text.find(' ', at + 5) - at - 5));
        return gets;
      },
      [&] { ASSERT_TRUE(testing::WriteTextFile(log, "")); });
#endif
}

}  // namespace
}  // namespace ov::cli
