// Interoperability with the platform's own structured storage (ole32):
// files we write open with StgOpenStorage and show the same elements and
// bytes, and files ole32 writes load in ours.
#ifdef _WIN32

#include <windows.h>
// objbase.h follows windows.h.
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "tasks/settings_file.h"
#include "tests/tasks/settings_fixture.h"

namespace ov {
namespace {

using testing::DiskImage;
using testing::ListCompoundFile;
using testing::ListedElement;
using testing::SettingsTest;
using testing::Utf8;

// Converts from the process's ANSI code page. One wide unit per byte is always room enough; the
// result is then cut to the count converted, and is empty for an empty path or a failed
// conversion, where the call returns 0.
std::wstring Wide(const std::string& path) {
  std::wstring out(path.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? n : 0);
  return out;
}

// wchar_t is 16 bits wide on Windows, so the units carry over unchanged; the copy ends at the
// terminating null.
std::u16string Name16(const wchar_t* name) { return std::u16string(reinterpret_cast<const char16_t*>(name)); }

// Everything below `storage`, depth first, in ole32's enumeration order.
void ListWithOle32(IStorage* storage, const std::string& prefix, std::vector<ListedElement>* out) {
  IEnumSTATSTG* elements = nullptr;
  // ASSERT_EQ needs a void function, hence the out parameter. A failure leaves only this call, and
  // the caller goes on with the list as it stands.
  ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &elements), S_OK);
  STATSTG st;
  while (elements->Next(1, &st, nullptr) == S_OK) {
    ListedElement e;
    e.path = prefix + Utf8(Name16(st.pwcsName));
    if (st.type == STGTY_STORAGE) {
      e.isStorage = true;
      // A storage is listed before its children, as ListCompoundFile does; the tests compare the
      // two lists element by element, so order counts.
      out->push_back(e);
      IStorage* child = nullptr;
      // ole32 requires exclusive sharing for nested elements, even when they are only read.
      EXPECT_EQ(storage->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child), S_OK);
      if (child != nullptr) {
        ListWithOle32(child, e.path + "/", out);
        child->Release();
      }
    } else {
      IStream* stream = nullptr;
      EXPECT_EQ(storage->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
      if (stream != nullptr) {
        e.bytes.resize(static_cast<size_t>(st.cbSize.QuadPart));
        ULONG got = 0;
        EXPECT_EQ(stream->Read(e.bytes.data(), static_cast<ULONG>(e.bytes.size()), &got), S_OK);
        // Cut to what was really read, so a short read shows up as a difference in the comparison.
        e.bytes.resize(got);
        stream->Release();
      }
      out->push_back(e);
    }
    // Next allocates the name for the caller to free, and the open calls above still need it.
    CoTaskMemFree(st.pwcsName);
  }
  elements->Release();
}

std::vector<ListedElement> OpenWithOle32(const std::string& path) {
  std::vector<ListedElement> out;
  IStorage* root = nullptr;
  const HRESULT hr = StgOpenStorage(Wide(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
  // Not an ASSERT, since this function returns a value: a failed open is recorded and gives an
  // empty list.
  EXPECT_EQ(hr, S_OK);
  if (root == nullptr) return out;
  ListWithOle32(root, "", &out);
  // Ends the exclusive hold on the file, so that it can be opened again.
  root->Release();
  return out;
}

// A repeating pattern with a period of 251, which does not divide the 512-byte sector:
// neighbouring sectors start 10 steps apart, so swapped ones would be noticed. With seed 'a' (97),
// byte 250 is 347 - 256 = 91 and byte 251 is 97 again.
std::string Bytes(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i % 251);
  return s;
}

TEST_F(SettingsTest, Ole32OpensWhatWeWrite) {
  {
    // The block ends the life of `file` before ole32 opens the same path exclusively.
    auto file = Open();
    SettingsFile::UpdateScope once(file.get());
    TaskSettings defaults = FreshDefaultSettings();
    EXPECT_TRUE(file->SaveTaskSettings(&defaults, kDefaultConfigName));
    for (int i = 0; i < 12; ++i) {
      TaskSettings t = testing::TaskFor(("http://host" + std::to_string(i) + ".example/").c_str());
      // The 4000 lines below take 26 bytes each with their line end, 104,000 in all, about twice
      // this limit.
      if (i == 0) t.logLimitBytes = 50000;  // trimmed now and then below
      EXPECT_TRUE(file->SaveTaskSettings(&t));
      EXPECT_TRUE(file->AddToHistory(t));
      // Task 0 gets 4000 lines, odd tasks 3 (78 bytes) and the other even ones 150 (3900 bytes).
      // Both smaller sizes stay under 4096 bytes, below which the format keeps a stream in the
      // mini stream.
      const int lines = i == 0 ? 4000 : i % 2 ? 3 : 150;  // large and small logs
      for (int k = 0; k < lines; ++k) file->AppendLogLine("Stored http://host/a.htm", t.storageName);
    }
    ElementOwner<StorageNode> deep = file->OpenStorage("*Deep", true);
    ElementOwner<StorageNode> inner = deep->OpenStorage("inner", true);
    const std::string big = Bytes(300000, 'a');
    inner->WriteStream("big", big.data(), big.size());
    deep->Close();
    EXPECT_TRUE(once.End());
    // Lines for the large logs afterwards are written in place.
    std::vector<TaskSettings> mission;
    // Reads the tasks back to learn their storage names, as the copies filled above are gone.
    file->LoadMission(&mission);
    for (int round = 0; round < 3; ++round) {
      for (const TaskSettings& t : mission) {
        if (std::string(t.startUrl) != "http://host0.example/") continue;  // the large log
        // Enough lines to pass the bound: the log is written anew in place.
        for (int k = 0; k < 600; ++k) file->AppendLogLine("Later line", t.storageName);
      }
      EXPECT_TRUE(file->Flush());
    }
    // In place while the spare allocation entries last, else replaced.
    EXPECT_GT(file->appendCount(), 0u);
  }
  const std::vector<ListedElement> theirs = OpenWithOle32(Path());
  DiskImage image;
  ASSERT_EQ(image.Load(Path()), CfLoadResult::kOk);
  const std::vector<ListedElement> ours = ListCompoundFile(image.cf);
  EXPECT_GT(ours.size(), 12u * 2 * 37);
  // Same elements, same bytes, in the same order.
  EXPECT_EQ(theirs, ours);
}

// A file written by ole32: storages, small and large streams, several
// directory sectors.
void WriteWithOle32(const std::string& path, const std::string& log, const std::string& big) {
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  // Returns void so that ASSERT_EQ compiles; a failure leaves only the lambda, and the writing
  // goes on.
  auto stream = [](IStorage* in, const wchar_t* name, const std::string& bytes) {
    IStream* s = nullptr;
    ASSERT_EQ(in->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
    ULONG done = 0;
    ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done), S_OK);
    s->Release();
  };
  // Returns a pointer, so it can only use EXPECT_EQ. The caller owns the storage and must release
  // it.
  auto storage = [](IStorage* in, const wchar_t* name) {
    IStorage* s = nullptr;
    EXPECT_EQ(in->CreateStorage(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
    return s;
  };
  IStorage* defaults = storage(root, L"DefaultConfig");
  // The explicit length keeps the zero bytes, which a plain C string would lose. Little-endian 5,
  // expected below as maxDepth.
  stream(defaults, L"Param22", std::string("\5\0\0\0", 4));
  defaults->Release();
  IStorage* task = storage(root, L"ole.example7");
  // 19 characters and the terminating null, stored with the text.
  stream(task, L"Param1", std::string("http://ole.example/\0", 20));
  stream(task, L"Param31", std::string("\2\0\0\0", 4));
  stream(task, L"LogRecords", log);
  // Forty streams of 10 to 49 bytes. A directory entry takes 128 bytes, four to a 512-byte sector,
  // so these alone need ten directory sectors.
  for (int i = 0; i < 40; ++i) stream(task, (L"extra" + std::to_wstring(i)).c_str(), Bytes(10 + i, 'e'));
  task->Release();
  IStorage* history = storage(root, L"*History");
  IStorage* entry = storage(history, L"ole.example9");
  stream(entry, L"Param1", std::string("http://ole.example/old/\0", 24));
  entry->Release();
  history->Release();
  stream(root, L"RootBig", big);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  // The last release closes the file, which was opened exclusively, so that the test can load it.
  root->Release();
}

TEST_F(SettingsTest, WeLoadWhatOle32Writes) {
  std::string log;
  // Lines of 8, 9 and 10 bytes make 80 + 810 + 4000 = 4890 bytes, past the 4096-byte bound, so
  // this log lies in ordinary sectors.
  for (int i = 0; i < 500; ++i) log += "line " + std::to_string(i) + "\r\n";
  const std::string big = Bytes(200000, 'b');
  WriteWithOle32(Path(), log, big);

  DiskImage image;
  ASSERT_EQ(image.Load(Path()), CfLoadResult::kOk);
  EXPECT_EQ(ListCompoundFile(image.cf), OpenWithOle32(Path()));

  auto file = Open();
  ASSERT_EQ(file->openResult(), SettingsOpenResult::kOpened);
  TaskSettings defaults;
  ASSERT_TRUE(file->LoadTaskSettings(&defaults, kDefaultConfigName));
  EXPECT_EQ(defaults.maxDepth, 5);
  std::vector<TaskSettings> mission;
  // Only ole.example7 counts as a task: DefaultConfig, *History and the RootBig stream must not be
  // taken for one.
  ASSERT_EQ(file->LoadMission(&mission), 1);
  EXPECT_STREQ(mission[0].storageName, "ole.example7");
  EXPECT_STREQ(mission[0].startUrl, "http://ole.example/");
  EXPECT_EQ(mission[0].threadCount, 2);
  TaskSettings entry;
  ASSERT_TRUE(file->LoadHistoryEntry(0, &entry));
  EXPECT_STREQ(entry.startUrl, "http://ole.example/old/");
  std::string exportedPath, exported;
  ASSERT_EQ(file->ShowLog("ole.example7", &exportedPath), ShowLogResult::kShown);
  ASSERT_TRUE(testing::ReadWholeFile(exportedPath, &exported));
  EXPECT_EQ(exported, log);

  // Our changes to it still open in ole32.
  file->AppendLogLine("one more", "ole.example7");
  // Must come before ole32 opens the path; the appended line has to be in the file by then.
  file->Close();
  // Without this flag the loop would pass even if the log stream had vanished.
  bool found = false;
  for (const ListedElement& e : OpenWithOle32(Path())) {
    if (e.path == "ole.example7/LogRecords") {
      EXPECT_EQ(e.bytes, log + "one more\r\n");
      found = true;
    }
    if (e.path == "RootBig") {
      // A stream outside any task must keep its bytes when the settings file is changed.
      EXPECT_EQ(e.bytes, big);
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace ov

#endif  // _WIN32
