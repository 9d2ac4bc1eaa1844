/*
 * Tests CompoundFile mostly as a round trip: a tree is built in memory, saved to a byte string
 * through MemorySink, loaded again through MemorySource, and compared by its listing of elements
 * and bytes. Some tests also look at the saved bytes directly, to check the directory tree or to
 * overwrite chosen fields before loading. The in-place tests follow a fixed order: Save fills
 * placements and a layout, Rebase makes the same object rest on the saved file, and only then are
 * streams changed and AppendInPlace called. A target that copies itself after every write lets
 * those tests load each intermediate state.
 */
#include "tasks/compound_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tasks/cfb_layout.h"
#include "tests/tasks/cf_listing.h"

namespace ov {
namespace {

using testing::ListCompoundFile;
using testing::ListedElement;

// Gives repeatable bytes in which a misplaced sector shows. i * 131 repeats every 256 bytes, so
// without the i >> 9 term every 512-byte sector would be the same; with it each sector is one
// higher than the sector before. For seed 0, byte 0 is 0 and byte 512 is 1. The seed shifts all
// bytes by 7, which tells streams apart.
std::string Pattern(size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

// Uses EXPECT, since the ASSERT macros return without a value and need a void function. After a
// failed check the handle is still returned and the calling test goes on. An empty string is
// written too, so a write of zero bytes has to succeed.
CfNode AddStream(CompoundFile* cf, CfNode parent, const std::u16string& name, const std::string& bytes) {
  CfNode s = cf->Create(parent, name, CfKind::kStream);
  EXPECT_FALSE(s.IsNull());
  EXPECT_TRUE(cf->Write(s, 0, bytes.data(), bytes.size()));
  return s;
}

// Drops the placements and never calls Rebase, so the file passed in keeps resting on whatever it
// rested on before. Tests that need the saved copy as the new base call Save themselves.
std::string SaveToString(const CompoundFile& cf) {
  std::string out;
  MemorySink sink(&out);
  std::vector<CfPlacement> placements;
  EXPECT_TRUE(cf.Save(&sink, &placements));
  return out;
}

// A file with storages, nested storages, and streams on both sides of the
// mini-stream cutoff.
void BuildSample(CompoundFile* cf) {
  const CfNode root = cf->Root();
  const CfNode task = cf->Create(root, u"example.com12345", CfKind::kStorage);
  // The length of 20 is given because the value ends in a NUL: 19 characters of text plus that
  // byte. Built from the literal alone, the string would stop before it. The four bytes of
  // "Param31" need the same.
  AddStream(cf, task, u"Param1", std::string("http://example.com/\0", 20));
  // 9000 bytes lie above the 4096-byte cutoff, so this stream has sectors of its own: 17 full ones
  // (8704 bytes) and 296 bytes in an 18th, which leaves 216 bytes free there. The other streams of
  // the sample are small and go into the mini stream.
  AddStream(cf, task, u"LogRecords", Pattern(9000, 1));
  const CfNode history = cf->Create(root, u"*History", CfKind::kStorage);
  const CfNode entry = cf->Create(history, u"unknown77", CfKind::kStorage);
  AddStream(cf, entry, u"Param31", std::string("\4\0\0\0", 4));
  AddStream(cf, root, u"RootStream", Pattern(100, 2));
  AddStream(cf, root, u"Caf\u00e9", Pattern(3, 3));
}

// Stream sizes around the mini-sector, mini-stream and sector limits.
TEST(CompoundFile, RoundTripKeepsTreeAndBytes) {
  const size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 100000};
  CompoundFile cf;
  const CfNode root = cf.Root();
  // The inner call runs first and gives the parent, so this makes "outer" and then "inner" inside
  // it.
  const CfNode deep = cf.Create(cf.Create(root, u"outer", CfKind::kStorage), u"inner", CfKind::kStorage);
  unsigned seed = 0;
  for (size_t size : sizes) {
    const std::u16string name = u"s" + std::u16string(1, static_cast<char16_t>(u'a' + seed));
    // Sizes at odd positions (1, 64, 511, 513, 4096, 100000) go two storages deep and the others
    // to the root, so both places hold streams below and above the cutoff. The names run from "sa"
    // to "sl".
    AddStream(&cf, seed % 2 ? deep : root, name, Pattern(size, seed));
    ++seed;
  }
  cf.Create(deep, u"empty storage", CfKind::kStorage);

  const std::string saved = SaveToString(cf);
  EXPECT_EQ(saved.size() % 512, 0u);
  // The source is declared before the file that loads from it, so it is destroyed after it. Keep
  // that order, as a loaded file may go back to its source for stream bytes.
  MemorySource source(saved);
  CompoundFile loaded;
  ASSERT_EQ(loaded.Load(&source), CfLoadResult::kOk);
  EXPECT_EQ(ListCompoundFile(loaded), ListCompoundFile(cf));
  EXPECT_EQ(loaded.ElementCount(), cf.ElementCount());
  // Saving what was loaded writes the same file again.
  EXPECT_EQ(SaveToString(loaded), saved);
}

TEST(CompoundFile, LargeFileListsFatSectorsInTheDifat) {
  // More than 109 FAT sectors (109 * 128 sectors of 512 bytes = 6.8 MiB).
  CompoundFile cf;
  // 8 MiB are 16384 sectors. One FAT sector describes 128 of them, so this stream alone needs 128
  // FAT sectors, 19 more than the 109 the header can list, and the rest must go to DIFAT sectors.
  const std::string big = Pattern(8 * 1024 * 1024, 9);
  AddStream(&cf, cf.Root(), u"big", big);
  AddStream(&cf, cf.Root(), u"small", Pattern(10, 1));
  const std::string saved = SaveToString(cf);
  EXPECT_GT(cfb::Get32(reinterpret_cast<const uint8_t*>(saved.data()) + cfb::kHDifatSectorCount), 0u);
  MemorySource source(saved);
  CompoundFile loaded;
  ASSERT_EQ(loaded.Load(&source), CfLoadResult::kOk);
  EXPECT_EQ(ListCompoundFile(loaded), ListCompoundFile(cf));
}

TEST(CompoundFile, ChildrenComeInTheFormatsNameOrder) {
  CompoundFile cf;
  // The names are created out of order and mix cases. Compared as written, "a" (0x61) would come
  // after "C" and "E"; compared in upper case it comes first. "Param10" follows "Param2" because
  // it is longer, not because 10 is more than 2.
  for (const char16_t* name : {u"DefaultConfig", u"bb", u"Param10", u"C", u"*History", u"Param2", u"a", u"\u00e9", u"E"})
    cf.Create(cf.Root(), name, CfKind::kStorage);
  std::vector<CfChild> children;
  ASSERT_TRUE(cf.Children(cf.Root(), &children));
  std::vector<std::u16string> names;
  for (const CfChild& c : children) names.push_back(c.name);
  // Shorter names first; equal lengths by upper-case code points.
  const std::vector<std::u16string> expected = {u"a",      u"C",       u"E",        u"\u00e9",       u"bb",
                                                u"Param2", u"Param10", u"*History", u"DefaultConfig"};
  EXPECT_EQ(names, expected);

  // Names match without regard to case; creating replaces.
  const CfNode p2 = cf.Find(cf.Root(), u"PARAM2");
  ASSERT_FALSE(p2.IsNull());
  EXPECT_TRUE(cf.IsStorage(p2));
  // The old element is a storage and the new one a stream, and the names differ only in case. The
  // handle p2 must stop resolving even though its name is in use again.
  const CfNode replaced = cf.Create(cf.Root(), u"param2", CfKind::kStream);
  EXPECT_TRUE(cf.IsStream(replaced));
  EXPECT_FALSE(cf.IsStorage(p2));
  // The root counts as an element: 1 + 9 names. The replacement took the place of "Param2" and
  // added nothing.
  EXPECT_EQ(cf.ElementCount(), 10u);
}

// What other readers rely on: siblings form a binary search tree in name
// order, all nodes black, and the tree is balanced.
TEST(CompoundFile, SavedDirectoryIsAValidRedBlackTree) {
  CompoundFile cf;
  for (int i = 0; i < 300; ++i) {
    // The second letter changes fastest, so creation order is not name order: "tBa" is made before
    // "tAb", which sorts first. All names have three characters, so only the letters decide, and
    // no two are equal when case is ignored.
    const std::u16string name = {u't', char16_t(u'A' + i % 26), char16_t(u'a' + i / 26)};
    ASSERT_FALSE(cf.Create(cf.Root(), name, CfKind::kStorage).IsNull());
  }
  const std::string saved = SaveToString(cf);
  const auto* bytes = reinterpret_cast<const uint8_t*>(saved.data());
  const uint32_t dirSector = cfb::Get32(bytes + cfb::kHFirstDirSector);
  // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512. Entries are then
  // counted on from the first directory sector without following the FAT, which is right only
  // while the directory's sectors lie one after another in a saved file: 301 entries take 76 of
  // them.
  auto entry = [&](uint32_t i) { return bytes + (dirSector + 1) * 512 + i * 128; };
  auto name = [&](uint32_t i) {
    std::u16string n;
    // The stored length is in bytes and includes the closing NUL. Three characters are stored as
    // 8, and 8 / 2 - 1 gives 3 again.
    for (int k = 0; k < cfb::Get16(entry(i) + cfb::kDNameLength) / 2 - 1; ++k) n.push_back(cfb::Get16(entry(i) + 2 * k));
    return n;
  };
  std::vector<std::u16string> inOrder;
  int maxDepth = 0;
  // An in-order walk: left subtree, the node, right subtree. The names therefore come out sorted
  // exactly when the tree is a search tree. It is a std::function so that the lambda can call
  // itself by name.
  std::function<void(uint32_t, int)> walk = [&](uint32_t i, int depth) {
    if (i == cfb::kNoStream) return;
    maxDepth = std::max(maxDepth, depth);
    EXPECT_EQ(entry(i)[cfb::kDColor], cfb::kBlack);
    walk(cfb::Get32(entry(i) + cfb::kDLeft), depth + 1);
    inOrder.push_back(name(i));
    walk(cfb::Get32(entry(i) + cfb::kDRight), depth + 1);
  };
  walk(cfb::Get32(entry(0) + cfb::kDChild), 1);
  ASSERT_EQ(inOrder.size(), 300u);
  EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end(), ElementNameLess()));
  // Eight levels hold at most 255 nodes and nine hold 511, so 300 nodes cannot do with fewer than
  // nine. The limit therefore allows no level more than a perfectly balanced tree needs.
  EXPECT_LE(maxDepth, 9);  // ceil(log2(301))
}

TEST(CompoundFile, RefusesNamesTheFormatForbids) {
  struct Case {
    std::u16string name;
    bool allowed;
  };
  const Case cases[] = {
      {u"", false},          {std::u16string(31, u'x'), true}, {std::u16string(32, u'x'), false},
      {u"a/b", false},       {u"a\\b", false},                 {u"a:b", false},
      {u"a!b", false},       {u"*History", true},              {u"h\u00f6st-1", true},
  };
  for (const Case& c : cases) {
    CompoundFile cf;
    EXPECT_EQ(!cf.Create(cf.Root(), c.name, CfKind::kStream).IsNull(), c.allowed) << testing::Utf8(c.name);
  }
}

TEST(CompoundFile, HandlesOfDestroyedElementsNoLongerResolve) {
  CompoundFile cf;
  const CfNode storage = cf.Create(cf.Root(), u"s", CfKind::kStorage);
  const CfNode stream = AddStream(&cf, storage, u"x", "abc");
  // Destroying the storage also destroys the stream inside it, so two handles die here. That is
  // why two new elements are made below.
  ASSERT_TRUE(cf.Destroy(cf.Root(), u"s"));
  // The freed slots are taken again by new elements; the old handles stay dead.
  const CfNode reused = AddStream(&cf, cf.Root(), u"y", "defg");
  cf.Create(cf.Root(), u"z", CfKind::kStorage);
  EXPECT_FALSE(cf.IsStorage(storage));
  EXPECT_FALSE(cf.IsStream(stream));
  EXPECT_FALSE(cf.Write(stream, 0, "q", 1));
  EXPECT_TRUE(cf.Create(storage, u"child", CfKind::kStream).IsNull());
  EXPECT_EQ(cf.StreamSize(reused), 4u);
  // The root, "y" and "z".
  EXPECT_EQ(cf.ElementCount(), 3u);
}

TEST(CompoundFile, ChangesOverALoadedFileReadAndSaveThrough) {
  CompoundFile cf;
  BuildSample(&cf);
  const std::string first = SaveToString(cf);
  MemorySource source(first);
  CompoundFile edited;
  ASSERT_EQ(edited.Load(&source), CfLoadResult::kOk);
  EXPECT_FALSE(edited.modified());
  const CfNode task = edited.Find(edited.Root(), u"example.com12345");
  const CfNode log = edited.Find(task, u"LogRecords");
  const CfNode param = edited.Find(task, u"Param1");
  const CfNode root = edited.Find(edited.Root(), u"RootStream");

  std::string expectLog = Pattern(9000, 1) + "appended\r\n";
  ASSERT_TRUE(edited.Write(log, 9000, "appended\r\n", 10));  // after the stored part
  ASSERT_TRUE(edited.Write(param, 7, "EXAMPLE", 7));         // inside it
  ASSERT_TRUE(edited.SetStreamSize(root, 40));               // shorter
  EXPECT_TRUE(edited.modified());
  std::string expectRoot = Pattern(100, 2).substr(0, 40);

  std::string got(64, '\0');
  size_t n = 0;
  // The read starts 5 bytes before the end of the stored part and runs over into the appended
  // part. It asks for 64 bytes where 15 are left; that is a success with n = 15, not an error.
  ASSERT_TRUE(edited.Read(log, 8995, got.data(), got.size(), &n));
  EXPECT_EQ(got.substr(0, n), expectLog.substr(8995));

  const std::string second = SaveToString(edited);
  MemorySource source2(second);
  CompoundFile reloaded;
  ASSERT_EQ(reloaded.Load(&source2), CfLoadResult::kOk);
  testing::DiskImage probe;
  std::vector<ListedElement> list = ListCompoundFile(reloaded);
  // An absent path yields the text "missing", so a lost element shows up as a failed comparison.
  auto find = [&](const std::string& path) {
    for (const auto& e : list)
      if (e.path == path) return e.bytes;
    return std::string("missing");
  };
  EXPECT_EQ(find("example.com12345/LogRecords"), expectLog);
  EXPECT_EQ(find("example.com12345/Param1"), std::string("http://EXAMPLE.com/\0", 20));
  EXPECT_EQ(find("RootStream"), expectRoot);
  EXPECT_EQ(find("*History/unknown77/Param31"), std::string("\4\0\0\0", 4));
}

TEST(CompoundFile, RebaseReadsFromTheSavedFile) {
  CompoundFile cf;
  BuildSample(&cf);
  const std::vector<ListedElement> before = ListCompoundFile(cf);
  std::string saved;
  MemorySink sink(&saved);
  std::vector<CfPlacement> placements;
  ASSERT_TRUE(cf.Save(&sink, &placements));
  MemorySource source(saved);
  // From here on the file rests on the saved bytes. The placements must come from the very Save
  // that wrote them, since they tell where each stream lies in that file.
  cf.Rebase(&source, placements);
  EXPECT_FALSE(cf.modified());
  EXPECT_EQ(ListCompoundFile(cf), before);
  // Appending after a rebase keeps the saved bytes in front.
  const CfNode log = cf.Find(cf.Find(cf.Root(), u"example.com12345"), u"LogRecords");
  ASSERT_TRUE(cf.Write(log, cf.StreamSize(log), "x", 1));
  std::string all(static_cast<size_t>(cf.StreamSize(log)), '\0');
  size_t n = 0;
  ASSERT_TRUE(cf.Read(log, 0, all.data(), all.size(), &n));
  EXPECT_EQ(all, Pattern(9000, 1) + "x");
}

// A file in memory that keeps a copy of itself after every write, so that
// what a reader would find at each moment can be loaded.
class SnapshotTarget final : public ByteTarget {
 public:
  explicit SnapshotTarget(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const override {
    // A new MemorySource is made for each read because bytes_ changes between calls. Its handling
    // of ranges past the end applies here as well.
    return MemorySource(bytes_).ReadAt(offset, buffer, size);
  }
  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    // A write past the end first grows the file, and a gap before it is filled with zeros. This
    // has to come before the memcpy, since growing may move the buffer.
    if (bytes_.size() < offset + size) bytes_.resize(static_cast<size_t>(offset + size), '\0');
    std::memcpy(bytes_.data() + offset, data, size);
    snapshots.push_back(bytes_);
    return true;
  }
  // There is nothing to flush. The snapshots are taken per write, so what the tests judge is the
  // order of the writes.
  bool Sync() override { return true; }
  const std::string& bytes() const { return bytes_; }
  std::vector<std::string> snapshots;

 private:
  std::string bytes_;
};

// Returns a marker text when a read fails or comes up short, so callers can compare the result
// with the contents they allow.
std::string StreamText(const CompoundFile& cf, const std::vector<std::u16string>& path) {
  CfNode at = cf.Root();
  for (const std::u16string& name : path) at = cf.Find(at, name);
  std::string bytes(static_cast<size_t>(cf.StreamSize(at)), '\0');
  size_t got = 0;
  if (!cf.Read(at, 0, bytes.data(), bytes.size(), &got) || got != bytes.size()) return "<unreadable>";
  return bytes;
}

// Appends to streams in whole sectors go into the saved file in place: at
// every moment of the writing the file loads, with each stream at its old
// or its new length, and at the end it is what the content is.
TEST(CompoundFile, AppendsInPlaceLeaveAFileThatLoadsAtEveryMoment) {
  CompoundFile cf;
  BuildSample(&cf);  // "LogRecords" of 9000 bytes: 296 bytes left in its last sector
  const CfNode root = cf.Root();
  // 8192 bytes are exactly 16 sectors, so even one more byte needs a new sector. The handle is
  // used again after Rebase, which must leave it valid.
  const CfNode exact = AddStream(&cf, root, u"Exact", Pattern(8192, 5));  // no room left in its last sector
  std::string saved;
  MemorySink sink(&saved);
  std::vector<CfPlacement> placements;
  CfLayout layout;
  ASSERT_TRUE(cf.Save(&sink, &placements, &layout));
  SnapshotTarget file(saved);
  cf.Rebase(&file, placements, layout);

  const CfNode log = cf.Find(cf.Find(root, u"example.com12345"), u"LogRecords");
  const std::string oldLog = Pattern(9000, 1), oldExact = Pattern(8192, 5);
  // The 1500 bytes first fill the 216 left in the log's 18th sector, and the other 1284 take three
  // new ones. The 10 bytes for "Exact" take one new sector. Both kinds of append thus happen in a
  // single call.
  const std::string addLog = Pattern(1500, 7), addExact = Pattern(10, 8);
  ASSERT_TRUE(cf.Write(log, 9000, addLog.data(), addLog.size()));
  ASSERT_TRUE(cf.Write(exact, 8192, addExact.data(), addExact.size()));
  ASSERT_TRUE(cf.CanAppendInPlace());
  ASSERT_TRUE(cf.AppendInPlace(&file));
  EXPECT_FALSE(cf.modified());
  // Without a snapshot the loop below would check nothing and still pass.
  ASSERT_FALSE(file.snapshots.empty());

  for (size_t i = 0; i < file.snapshots.size(); ++i) {
    SCOPED_TRACE("after write " + std::to_string(i + 1));
    MemorySource at(file.snapshots[i]);
    CompoundFile seen;
    ASSERT_EQ(seen.Load(&at), CfLoadResult::kOk);
    const std::string l = StreamText(seen, {u"example.com12345", u"LogRecords"});
    // Each stream is judged by itself: one may already be longer while the other is not. A length
    // in between, or the new length with wrong bytes, is a failure.
    EXPECT_TRUE(l == oldLog || l == oldLog + addLog) << l.size();
    const std::string e = StreamText(seen, {u"Exact"});
    EXPECT_TRUE(e == oldExact || e == oldExact + addExact) << e.size();
    EXPECT_EQ(StreamText(seen, {u"RootStream"}), Pattern(100, 2));
  }
  MemorySource last(file.bytes());
  CompoundFile reloaded;
  ASSERT_EQ(reloaded.Load(&last), CfLoadResult::kOk);
  EXPECT_EQ(ListCompoundFile(reloaded), ListCompoundFile(cf));
  EXPECT_EQ(StreamText(cf, {u"example.com12345", u"LogRecords"}), oldLog + addLog);

  // Again on top of the first appends.
  ASSERT_TRUE(cf.Write(log, cf.StreamSize(log), "more", 4));
  ASSERT_TRUE(cf.AppendInPlace(&file));
  MemorySource again(file.bytes());
  ASSERT_EQ(reloaded.Load(&again), CfLoadResult::kOk);
  EXPECT_EQ(StreamText(reloaded, {u"example.com12345", u"LogRecords"}), oldLog + addLog + "more");

  // Emptied and written anew (a log that lost its oldest lines): wholly to
  // new sectors, and at every moment the log is as it was or as it is now.
  const std::string before = oldLog + addLog + "more";
  // 6000 bytes stay above the 4096-byte cutoff, so the rewritten log is still a stream in whole
  // sectors. They also differ from the old content from the first byte on, so a mixture of the two
  // would be noticed.
  const std::string anew = Pattern(6000, 9);
  ASSERT_TRUE(cf.SetStreamSize(log, 0));
  ASSERT_TRUE(cf.Write(log, 0, anew.data(), anew.size()));
  ASSERT_TRUE(cf.CanAppendInPlace());
  // The earlier snapshots hold older states of the log, which the check below does not allow.
  file.snapshots.clear();
  ASSERT_TRUE(cf.AppendInPlace(&file));
  for (size_t i = 0; i < file.snapshots.size(); ++i) {
    SCOPED_TRACE("rewritten, after write " + std::to_string(i + 1));
    MemorySource at(file.snapshots[i]);
    CompoundFile seen;
    ASSERT_EQ(seen.Load(&at), CfLoadResult::kOk);
    const std::string l = StreamText(seen, {u"example.com12345", u"LogRecords"});
    EXPECT_TRUE(l == before || l == anew) << l.size();
  }
  MemorySource rewritten(file.bytes());
  ASSERT_EQ(reloaded.Load(&rewritten), CfLoadResult::kOk);
  EXPECT_EQ(ListCompoundFile(reloaded), ListCompoundFile(cf));
  // And appended to after that.
  ASSERT_TRUE(cf.Write(log, cf.StreamSize(log), "end", 3));
  ASSERT_TRUE(cf.AppendInPlace(&file));
  MemorySource appended(file.bytes());
  ASSERT_EQ(reloaded.Load(&appended), CfLoadResult::kOk);
  EXPECT_EQ(StreamText(reloaded, {u"example.com12345", u"LogRecords"}), anew + "end");

  // Anything but an append to a stream in whole sectors needs a new file.
  struct Change {
    const char* what;
    std::function<void(CompoundFile*)> make;
  };
  const Change changes[] = {
      {"a small stream grows", [](CompoundFile* c) { (void)c->Write(c->Find(c->Root(), u"RootStream"), 100, "x", 1); }},
      {"a write inside a stream",
       [](CompoundFile* c) { (void)c->Write(c->Find(c->Root(), u"Exact"), 10, "x", 1); }},
      {"a new element", [](CompoundFile* c) { (void)c->Create(c->Root(), u"new", CfKind::kStorage); }},
      {"a removed element", [](CompoundFile* c) { (void)c->Destroy(c->Root(), u"Exact"); }},
      {"a stream cut", [](CompoundFile* c) { (void)c->SetStreamSize(c->Find(c->Root(), u"Exact"), 5); }},
      {"a stream emptied and written small",
       [](CompoundFile* c) {
         // Five bytes are below the cutoff, so the stream would have to move into the mini stream.
         // That sets it apart from the 6000-byte rewrite above, which is accepted.
         const CfNode e = c->Find(c->Root(), u"Exact");
         (void)c->SetStreamSize(e, 0);
         (void)c->Write(e, 0, "small", 5);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // Each change gets a newly built and saved file, so an earlier change cannot be the reason for
    // a refusal.
    CompoundFile other;
    BuildSample(&other);
    AddStream(&other, other.Root(), u"Exact", Pattern(8192, 5));
    std::string bytes;
    MemorySink out(&bytes);
    std::vector<CfPlacement> where;
    CfLayout shape;
    ASSERT_TRUE(other.Save(&out, &where, &shape));
    SnapshotTarget target(bytes);
    other.Rebase(&target, where, shape);
    c.make(&other);
    EXPECT_FALSE(other.CanAppendInPlace());
    EXPECT_FALSE(other.AppendInPlace(&target));
    // A refusal must come before the first write, so the saved file stays as it was.
    EXPECT_TRUE(target.snapshots.empty());
  }
}

TEST(CompoundFile, SpaceOfDestroyedElementsDoesNotStay) {
  CompoundFile cf;
  AddStream(&cf, cf.Root(), u"big", Pattern(1 << 20, 4));
  AddStream(&cf, cf.Root(), u"small", Pattern(10, 5));
  EXPECT_GT(SaveToString(cf).size(), 1u << 20);
  cf.Destroy(cf.Root(), u"big");
  // Header, FAT, directory, mini FAT and mini stream: one sector each.
  EXPECT_EQ(SaveToString(cf).size(), 5u * 512);
}

TEST(CompoundFile, LastSectorCutShortReadsAsZeros) {
  CompoundFile cf;
  AddStream(&cf, cf.Root(), u"big", Pattern(5000, 6));  // 5000 = 9 sectors + 392 bytes
  std::string saved = SaveToString(cf);
  // The last sector holds 392 bytes of the stream and 120 of padding. Cutting 100 leaves 20 of the
  // padding, so no stream byte is lost.
  saved.resize(saved.size() - 100);  // cut into the last sector's padding
  MemorySource source(saved);
  CompoundFile loaded;
  ASSERT_EQ(loaded.Load(&source), CfLoadResult::kOk);
  EXPECT_EQ(ListCompoundFile(loaded), ListCompoundFile(cf));
}

// ---------------------------------------------------------------------------
// Damaged and hostile files: every one is refused, none crashes, loops or
// reads outside the file.

struct Sample {
  std::string bytes;
  uint32_t dirSector = 0;
  uint32_t bigStart = 0;  // first sector of "LogRecords"
  // Zero means not found. It cannot be mistaken for a hit, as entry 0 is the root; the tests check
  // for it before they use an index.
  uint32_t logEntry = 0;  // its directory entry
  uint32_t paramEntry = 0;
  uint32_t taskEntry = 0;  // the storage "example.com12345"
};

Sample MakeSample() {
  CompoundFile cf;
  BuildSample(&cf);
  Sample s;
  s.bytes = SaveToString(cf);
  const auto* b = reinterpret_cast<const uint8_t*>(s.bytes.data());
  s.dirSector = cfb::Get32(b + cfb::kHFirstDirSector);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint8_t* e = b + (s.dirSector + 1) * 512 + i * 128;
    // Entries are told apart by stored name length, 2 * characters + 2, and where needed by the
    // first letter. "LogRecords" gives 22, but so does "RootStream", hence the test for L.
    // "Param1" gives 14 and "example.com12345" gives 34.
    if (cfb::Get16(e + cfb::kDNameLength) == 22 && cfb::Get16(e) == u'L') {
      s.logEntry = i;
      s.bigStart = cfb::Get32(e + cfb::kDStart);
    }
    if (cfb::Get16(e + cfb::kDNameLength) == 14 && cfb::Get16(e) == u'P') s.paramEntry = i;
    if (cfb::Get16(e + cfb::kDNameLength) == 34) s.taskEntry = i;
  }
  return s;
}

// The pointer is good only until the string is resized, so take it anew for each change.
uint8_t* At(Sample* s, size_t offset) { return reinterpret_cast<uint8_t*>(s->bytes.data()) + offset; }
size_t EntryOffset(const Sample& s, uint32_t i, int field) { return (s.dirSector + 1) * 512 + i * 128 + field; }
// Holds for sectors 0 to 127, the ones a single FAT sector describes, which is enough for the
// small sample.
size_t FatOffset(uint32_t sector) { return 512 + sector * 4; }  // the first FAT sector is sector 0

// Names that no writer could have given an element (the format forbids
// them): that element and what it holds are left out, the rest loads, and
// saving does not bring it back.
TEST(CompoundFile, LeavesOutElementsWithNamesNoWriterGives) {
  // The last name has a NUL inside and needs its length of 4; without it the string would end
  // after "ab".
  const std::u16string names[] = {u"", u"a/b", u"a\\b", u"a:b", u"a!b", std::u16string(u"ab\0c", 4)};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(testing::Utf8(name));
    Sample s = MakeSample();
    ASSERT_NE(s.taskEntry, 0u);
    uint8_t* entry = At(&s, EntryOffset(s, s.taskEntry, 0));
    // The whole name field is cleared first, so that nothing of the longer old name stays behind
    // the new one. Only the name and its length change; the links stay, so the entry may now be
    // out of name order among its siblings, and loading has to accept that.
    std::memset(entry, 0, 64);
    for (size_t i = 0; i < name.size(); ++i) cfb::Put16(entry + 2 * i, name[i]);
    cfb::Put16(entry + cfb::kDNameLength, static_cast<uint16_t>(2 * name.size() + 2));
    MemorySource source(s.bytes);
    CompoundFile cf;
    ASSERT_EQ(cf.Load(&source), CfLoadResult::kOk);
    std::vector<std::string> paths;
    for (const ListedElement& e : ListCompoundFile(cf)) paths.push_back(e.path);
    // "Param1" and "LogRecords" are gone as well, because they were inside the storage that is
    // left out.
    const std::vector<std::string> rest = {"Caf\xc3\xa9", "*History", "*History/unknown77",
                                           "*History/unknown77/Param31", "RootStream"};
    EXPECT_EQ(paths, rest);
    // What is saved again loads whole, without the element.
    const std::string saved = SaveToString(cf);
    MemorySource again(saved);
    CompoundFile reloaded;
    ASSERT_EQ(reloaded.Load(&again), CfLoadResult::kOk);
    EXPECT_EQ(ListCompoundFile(reloaded), ListCompoundFile(cf));
  }
}

TEST(CompoundFile, RefusesDamagedFiles) {
  struct Case {
    const char* what;
    std::function<void(Sample*)> damage;
    CfLoadResult expected;
  };
  // A file shorter than a header or without the signature is no compound file; with both present,
  // whatever is wrong counts as damage. The chain cases change the link of the log's fourth
  // sector, so an early end leaves 2048 bytes for a stream of 9000. The size of 4000 for "Param1"
  // stays below the cutoff on purpose: the stream is still looked up in the mini stream, where it
  // would need 63 mini sectors and has one.
  const Case cases[] = {
      {"empty", [](Sample* s) { s->bytes.clear(); }, CfLoadResult::kNotCompoundFile},
      {"shorter than a header", [](Sample* s) { s->bytes.resize(511); }, CfLoadResult::kNotCompoundFile},
      {"no signature", [](Sample* s) { *At(s, 0) = 'X'; }, CfLoadResult::kNotCompoundFile},
      {"header only", [](Sample* s) { s->bytes.resize(512); }, CfLoadResult::kDamaged},
      {"truncated to half", [](Sample* s) { s->bytes.resize(s->bytes.size() / 2); }, CfLoadResult::kDamaged},
      {"unknown version", [](Sample* s) { cfb::Put16(At(s, cfb::kHMajorVersion), 5); }, CfLoadResult::kDamaged},
      {"version 3 with 4096-byte sectors", [](Sample* s) { cfb::Put16(At(s, cfb::kHSectorShift), 12); },
       CfLoadResult::kDamaged},
      {"byte order", [](Sample* s) { cfb::Put16(At(s, cfb::kHByteOrder), 0xFEFF); }, CfLoadResult::kDamaged},
      {"FAT sector count huge", [](Sample* s) { cfb::Put32(At(s, cfb::kHFatSectorCount), 0xFFFFFFF0u); },
       CfLoadResult::kDamaged},
      {"FAT sector past the end", [](Sample* s) { cfb::Put32(At(s, cfb::kHDifat), 0x00FFFFFFu); },
       CfLoadResult::kDamaged},
      {"DIFAT chain through a FAT sector",
       [](Sample* s) {
         // A count of 200 is more than the 109 the header can list, so the loader has to follow
         // the DIFAT chain. That chain is made to start at sector 0, which holds the FAT.
         cfb::Put32(At(s, cfb::kHFatSectorCount), 200);
         cfb::Put32(At(s, cfb::kHFirstDifatSector), 0);
       },
       CfLoadResult::kDamaged},
      {"directory chain loops", [](Sample* s) { cfb::Put32(At(s, FatOffset(s->dirSector)), s->dirSector); },
       CfLoadResult::kDamaged},
      {"stream chain loops", [](Sample* s) { cfb::Put32(At(s, FatOffset(s->bigStart + 3)), s->bigStart); },
       CfLoadResult::kDamaged},
      {"stream chain points past the end",
       [](Sample* s) { cfb::Put32(At(s, FatOffset(s->bigStart + 3)), 0x00100000u); }, CfLoadResult::kDamaged},
      {"stream chain ends too soon", [](Sample* s) { cfb::Put32(At(s, FatOffset(s->bigStart + 3)), cfb::kEndOfChain); },
       CfLoadResult::kDamaged},
      {"stream size lies", [](Sample* s) { cfb::Put32(At(s, EntryOffset(*s, s->logEntry, cfb::kDSize)), 90000000); },
       CfLoadResult::kDamaged},
      {"mini stream size lies",
       [](Sample* s) { cfb::Put32(At(s, EntryOffset(*s, s->paramEntry, cfb::kDSize)), 4000); },
       CfLoadResult::kDamaged},
      {"mini stream start past the mini stream",
       [](Sample* s) { cfb::Put32(At(s, EntryOffset(*s, s->paramEntry, cfb::kDStart)), 5000); },
       CfLoadResult::kDamaged},
      {"root is no root", [](Sample* s) { *At(s, EntryOffset(*s, 0, cfb::kDType)) = 1; }, CfLoadResult::kDamaged},
      {"sibling tree cycle",
       [](Sample* s) { cfb::Put32(At(s, EntryOffset(*s, s->logEntry, cfb::kDLeft)), s->logEntry); },
       CfLoadResult::kDamaged},
      {"child back to the root", [](Sample* s) { cfb::Put32(At(s, EntryOffset(*s, s->taskEntry, cfb::kDChild)), 0); },
       CfLoadResult::kDamaged},
      {"child past the directory", [](Sample* s) { cfb::Put32(At(s, EntryOffset(*s, 0, cfb::kDChild)), 4000); },
       CfLoadResult::kDamaged},
      {"unused entry in the tree", [](Sample* s) { *At(s, EntryOffset(*s, s->logEntry, cfb::kDType)) = 0; },
       CfLoadResult::kDamaged},
      {"name length too long",
       [](Sample* s) { cfb::Put16(At(s, EntryOffset(*s, s->logEntry, cfb::kDNameLength)), 66); },
       CfLoadResult::kDamaged},
      {"two siblings of one name",
       [](Sample* s) {
         // "Param1" becomes "LogRecords", its sibling.
         uint8_t* e = At(s, EntryOffset(*s, s->paramEntry, 0));
         // 66 bytes are the 64-byte name field and the 2-byte length behind it. Type, links and
         // size of the entry stay its own.
         std::memcpy(e, At(s, EntryOffset(*s, s->logEntry, 0)), 66);
       },
       CfLoadResult::kDamaged},
  };
  for (const Case& c : cases) {
    // The damage is done to a new sample each time, and before the source is made from its bytes.
    Sample s = MakeSample();
    ASSERT_NE(s.logEntry, 0u);
    ASSERT_NE(s.paramEntry, 0u);
    ASSERT_NE(s.taskEntry, 0u);
    c.damage(&s);
    MemorySource source(s.bytes);
    CompoundFile cf;
    EXPECT_EQ(cf.Load(&source), c.expected) << c.what;
    // A refused file leaves an empty, usable file.
    EXPECT_EQ(cf.ElementCount(), 1u) << c.what;
    EXPECT_FALSE(cf.Create(cf.Root(), u"after", CfKind::kStorage).IsNull()) << c.what;
  }
}

}  // namespace
}  // namespace ov
