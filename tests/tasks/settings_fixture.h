// A settings file in a scratch folder, on a fake clock, whose exported log
// goes to that folder and whose viewer only records what it was asked to
// show.  Password keys go to a scratch configuration folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "tasks/settings_file.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/tasks/cf_listing.h"

namespace ov::testing {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opened().clear();
    viewerResult() = OpenDocumentResult::kOpened;
    options_.clock = &clock_;
    options_.exportFolder = folder_.path();
    options_.openDocument = &RecordOpen;
  }

  std::string Path() const { return folder_.Sub("storage.cfg"); }
  std::unique_ptr<SettingsFile> Open() { return std::make_unique<SettingsFile>(Path().c_str(), options_); }

  // The file as it is on the disk now.
  std::vector<ListedElement> OnDisk() {
    DiskImage image;
    EXPECT_EQ(image.Load(Path()), CfLoadResult::kOk);
    return ListCompoundFile(image.cf);
  }
  std::string StreamOnDisk(const std::vector<std::u16string>& path) {
    DiskImage image;
    std::string bytes;
    if (image.Load(Path()) != CfLoadResult::kOk || !image.Stream(path, &bytes)) return "<missing>";
    return bytes;
  }

  static std::vector<std::string>& opened() {
    static std::vector<std::string> paths;
    return paths;
  }
  static OpenDocumentResult& viewerResult() {
    static OpenDocumentResult result = OpenDocumentResult::kOpened;
    return result;
  }
  static OpenDocumentResult RecordOpen(const char* path) {
    opened().push_back(path);
    return viewerResult();
  }

  TempFolder folder_;
  TempFolder config_;
  ScopedEnv configEnv_{"XDG_CONFIG_HOME", config_.path().c_str()};
  FakeClock clock_;
  SettingsFileOptions options_;
};

inline TaskSettings TaskFor(const char* url) {
  TaskSettings t;
  CopyField(t.startUrl, url);
  CopyField(t.topUrl, url);
  return t;
}

// Every stored field of two records, storageName aside.
inline void ExpectSameSettings(const TaskSettings& a, const TaskSettings& b) {
#define OV_SAME_TEXT(f) EXPECT_STREQ(a.f, b.f) << #f
#define OV_SAME(f) EXPECT_EQ(a.f, b.f) << #f
  OV_SAME_TEXT(startUrl);
  OV_SAME_TEXT(storeFolder);
  OV_SAME_TEXT(proxyServer);
  OV_SAME(useProxy);
  OV_SAME_TEXT(login);
  OV_SAME_TEXT(password);
  OV_SAME(redialEnabled);
  OV_SAME(redialIntervalSec);
  OV_SAME(connectTimeLimitEnabled);
  OV_SAME(connectTimeLimitMin);
  OV_SAME(connectIfOffline);
  OV_SAME(hangUpWhenDone);
  OV_SAME_TEXT(topUrl);
  OV_SAME(scheduleFlags);
  EXPECT_EQ(std::memcmp(&a.scheduleTime, &b.scheduleTime, 16), 0);
  EXPECT_EQ(std::memcmp(&a.scheduleDate, &b.scheduleDate, 16), 0);
  OV_SAME(scheduleWeekday);
  OV_SAME(scheduleMonthDay);
  OV_SAME(lastSuccessTime.dwLowDateTime);
  OV_SAME(lastSuccessTime.dwHighDateTime);
  OV_SAME(filterFlags);
  OV_SAME(maxFileSizeMb);
  OV_SAME(maxDepth);
  OV_SAME(maxFileCount);
  OV_SAME(maxMirrorSizeMb);
  OV_SAME_TEXT(keywords);
  OV_SAME_TEXT(titleWords);
  OV_SAME_TEXT(textWords);
  OV_SAME_TEXT(urlWords);
  OV_SAME_TEXT(alwaysDownloadExts);
  OV_SAME_TEXT(alwaysSkipExts);
  OV_SAME(threadCount);
  OV_SAME(threadPriority);
  OV_SAME(queueTopEnabled);
  OV_SAME_TEXT(queueTopExts);
  OV_SAME(queueBottomEnabled);
  OV_SAME_TEXT(queueBottomExts);
  OV_SAME(logLimitBytes);
  OV_SAME(politeness.obeyRobots);
  OV_SAME(politeness.retries);
  OV_SAME(politeness.waitSec);
  OV_SAME(politeness.rateLimitBytes);
  OV_SAME(politeness.timeoutSec);
  OV_SAME_TEXT(politeness.userAgent);
  OV_SAME_TEXT(politeness.caCertificateFile);
  OV_SAME(politeness.cookiesEnabled);
  OV_SAME_TEXT(politeness.cookiesFile);
  OV_SAME_TEXT(politeness.includePatterns);
  OV_SAME_TEXT(politeness.excludePatterns);
#undef OV_SAME_TEXT
#undef OV_SAME
}

}  // namespace ov::testing
