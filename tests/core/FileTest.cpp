// Core::File object references over Core::MemoryFile and Core::DiskFile:
// golden bytes, shared references, hostile input and the disk round trip.

#include "Core_ClassRegistry.h"
#include "Core_DiskFile.h"
#include "Core_MemoryFile.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace FileProbe {

int destroyed = 0;

// Writes f32, a string, then three object references.
class T : public Core::Object {
    CORE_DECLARE_CLASS(T)
public:
    ~T() override { ++destroyed; }
    void Save(Core::File& file) override {
        file << value << name;
        file.WriteObject(child1.Get());
        file.WriteObject(child2.Get());
        file.WriteObject(child3.Get());
    }
    void Load(Core::File& file) override {
        file >> value >> name;
        child1 = file.ReadObject();
        child2 = file.ReadObject();
        child3 = file.ReadObject();
    }
    float value = 0.0f;
    Core::String name;
    Core::SmartPointer<Core::Object> child1, child2, child3;
};

// Expects its child to be a T.
class Holder : public Core::Object {
    CORE_DECLARE_CLASS(Holder)
public:
    void Save(Core::File& file) override { file.WriteObject(child.Get()); }
    void Load(Core::File& file) override { child = file.ReadObjectAs<T>(); }
    Core::SmartPointer<T> child;
};

// Reads a reference, lets it go, then reads another: a crafted stream makes
// the second a back-reference to the object just dropped.
class Dropper : public Core::Object {
    CORE_DECLARE_CLASS(Dropper)
public:
    void Load(Core::File& file) override {
        Core::SmartPointer<Core::Object> dropped;
        file >> dropped;
        dropped = nullptr;
        file >> kept;
    }
    Core::SmartPointer<Core::Object> kept;
};

}  // namespace FileProbe

CORE_IMPLEMENT_CLASS(FileProbe::Dropper, "Dropper")
CORE_IMPLEMENT_CLASS(FileProbe::T, "T")
CORE_IMPLEMENT_CLASS(FileProbe::Holder, "FileProbe::Holder")

namespace {

using Bytes = std::vector<unsigned char>;
using Core::SmartPointer;
using FileProbe::T;

Bytes BytesOf(const Core::MemoryFile& file) { return Bytes(file.GetData(), file.GetData() + file.GetSize()); }

// The worked example: X of class "T" with 1.0, "ab", c, c, null; c a plain
// Core::Object.
const Bytes kGolden = {
    0x01, 0x01, 0x00, 0x00, 0x00, 0x54, 0x01, 0x00, 0x00, 0x00,                    // X: "T", id 1
    0x00, 0x00, 0x80, 0x3F,                                                        // 1.0f
    0x02, 0x00, 0x00, 0x00, 0x61, 0x62,                                            // "ab"
    0x01, 0x06, 0x00, 0x00, 0x00, 0x4F, 0x62, 0x6A, 0x65, 0x63, 0x74, 0x02, 0x00, 0x00, 0x00,  // c, id 2
    0x01, 0x06, 0x00, 0x00, 0x00, 0x4F, 0x62, 0x6A, 0x65, 0x63, 0x74, 0x02, 0x00, 0x00, 0x00,  // c again
    0x00,                                                                          // null
};

SmartPointer<T> MakeGoldenGraph() {
    SmartPointer<T> x(new T);
    x->value = 1.0f;
    x->name = "ab";
    x->child1 = new Core::Object;
    x->child2 = x->child1;
    return x;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { FileProbe::destroyed = 0; }
};

TEST_F(FileTest, GoldenBytesAndSharedReferencesComeBackShared) {
    Core::MemoryFile out;
    out.WriteObject(MakeGoldenGraph().Get());
    ASSERT_FALSE(out.HasFailed());
    EXPECT_EQ(BytesOf(out), kGolden);
    EXPECT_EQ(out.GetSize(), 51u);

    SmartPointer<T> x;
    {
        Core::MemoryFile in(out.GetData(), out.GetSize());
        T* raw = in.ReadObjectAs<T>();
        ASSERT_NE(raw, nullptr);
        // The file holds what it read until it goes.
        EXPECT_EQ(raw->GetRefCount(), 1);
        x = raw;
        EXPECT_FALSE(in.HasFailed());
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    EXPECT_EQ(x->GetRefCount(), 1);
    EXPECT_EQ(x->value, 1.0f);
    EXPECT_EQ(x->name, "ab");
    ASSERT_TRUE(x->child1);
    EXPECT_EQ(x->child1, x->child2);
    EXPECT_EQ(x->child1->GetRefCount(), 2);
    EXPECT_STREQ(x->child1->GetClassName(), "Object");
    EXPECT_FALSE(x->child3);
}

TEST_F(FileTest, NullReferenceIsOneZeroByte) {
    Core::MemoryFile out;
    out.WriteObject(nullptr);
    EXPECT_EQ(BytesOf(out), Bytes{0});
    Core::MemoryFile in(out.GetData(), out.GetSize());
    EXPECT_EQ(in.ReadObject(), nullptr);
    EXPECT_FALSE(in.HasFailed());
}

TEST_F(FileTest, EachFileNumbersFromOne) {
    auto graph = MakeGoldenGraph();
    Core::MemoryFile first, second;
    first.WriteObject(graph.Get());
    second.WriteObject(graph.Get());
    EXPECT_EQ(BytesOf(first), kGolden);
    EXPECT_EQ(BytesOf(second), kGolden);
    EXPECT_EQ(second.GetLastId(), 2u);
}

TEST_F(FileTest, CyclesEndInBackReferences) {
    SmartPointer<T> a(new T), b(new T);
    a->child1 = b;
    b->child1 = a;
    Core::MemoryFile out;
    out.WriteObject(a.Get());
    b->child1.Reset();  // break the cycle so both can go

    Core::MemoryFile in(out.GetData(), out.GetSize());
    SmartPointer<T> a2(in.ReadObjectAs<T>());
    ASSERT_FALSE(in.HasFailed());
    auto* b2 = dynamic_cast<T*>(a2->child1.Get());
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->child1, a2);
    b2->child1.Reset();
}

TEST_F(FileTest, WrittenObjectsAreHeldUntilTheFileGoes) {
    auto out = std::make_unique<Core::MemoryFile>();
    SmartPointer<T> first(new T);
    out->WriteObject(first.Get());
    EXPECT_EQ(first->GetRefCount(), 2);
    first.Reset();
    EXPECT_EQ(FileProbe::destroyed, 0);  // the address cannot be reused meanwhile

    SmartPointer<T> second(new T);
    out->WriteObject(second.Get());
    EXPECT_EQ(out->GetLastId(), 2u);  // a new object, not a back-reference
    out.reset();
    EXPECT_EQ(FileProbe::destroyed, 1);
    EXPECT_EQ(second->GetRefCount(), 1);

    // Objects outside the counting scheme are left to their owner.
    T local;
    Core::MemoryFile file;
    file.WriteObject(&local);
    EXPECT_EQ(local.GetRefCount(), 0);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
Bytes Str(const std::string& s) {
    Bytes b(4 + s.size());
    b[0] = static_cast<unsigned char>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) b[4 + i] = static_cast<unsigned char>(s[i]);
    return b;
}
const Bytes kId1 = {1, 0, 0, 0}, kId2 = {2, 0, 0, 0}, kId9 = {9, 0, 0, 0};
const Bytes kOne = {0, 0, 0x80, 0x3F};

TEST_F(FileTest, HostileInputFailsCleanly) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"presence byte 2", {2}},
        {"presence byte 0xFF", Cat({{0xFF}, Str("T"), kId1})},
        {"huge class-name length", {1, 0xFF, 0xFF, 0xFF, 0xFF, 'T'}},
        {"unknown class name", Cat({{1}, Str("No::Such"), kId1, kOne})},
        {"empty class name", Cat({{1}, Str(""), kId1})},
        {"name cut by a zero byte", Cat({{1}, Str(std::string("No\0T", 4)), kId1})},
        {"back-reference with the wrong class",
         Cat({{1}, Str("T"), kId1, kOne, Str("ab"), {1}, Str("Object"), kId2, {1}, Str("T"), kId2, {0}})},
        {"back-reference to the root as another class",
         Cat({{1}, Str("T"), kId1, kOne, Str("ab"), {1}, Str("Object"), kId1, {0}, {0}})},
        {"unknown class inside an object",
         Cat({{1}, Str("T"), kId1, kOne, Str("ab"), {1}, Str("Bogus"), kId9, {0}, {0}})},
        {"huge string length inside an object",
         Cat({{1}, Str("T"), kId1, kOne, {0xFF, 0xFF, 0xFF, 0xFF}, {'a', 'b'}})},
    };
    for (const Case& c : cases) {
        Core::MemoryFile in(c.bytes);
        SmartPointer<Core::Object> result(in.ReadObject());
        EXPECT_TRUE(in.HasFailed()) << c.name;
        if (auto* t = dynamic_cast<T*>(result.Get())) {
            // A partly loaded object comes back to be released; its failed
            // reads changed nothing.
            t->child1.Reset();
            t->child2.Reset();
        }
    }
    // The first six refuse before creating anything.
    for (int i = 0; i < 6; ++i) {
        Core::MemoryFile in(cases[i].bytes);
        EXPECT_EQ(in.ReadObject(), nullptr) << cases[i].name;
    }
}

TEST_F(FileTest, TruncatedAtEveryByteFails) {
    for (std::size_t length = 0; length < kGolden.size(); ++length) {
        Core::MemoryFile in(kGolden.data(), static_cast<std::uint32_t>(length));
        SmartPointer<T> x(in.ReadObjectAs<T>());
        EXPECT_TRUE(in.HasFailed()) << length;
        if (length < 10) {
            EXPECT_FALSE(x) << length;  // before X's identifier is complete
        }
        if (x && length < 14) {
            EXPECT_EQ(x->value, 0.0f) << length;
        }
    }
    EXPECT_EQ(FileProbe::destroyed, static_cast<int>(kGolden.size()) - 10);
}

TEST_F(FileTest, TypedReadsRefuseOtherClasses) {
    // A plain Object where a T is expected: refused before its Load, and
    // deleted (the leak checker sees it otherwise).
    {
        Core::MemoryFile in(Cat({{1}, Str("Object"), kId1}));
        EXPECT_EQ(in.ReadObjectAs<T>(), nullptr);
        EXPECT_TRUE(in.HasFailed());
    }
    // A Holder whose child is a plain Object.
    {
        SmartPointer<FileProbe::Holder> holder(new FileProbe::Holder);
        Core::MemoryFile in(Cat({{1}, Str("FileProbe::Holder"), kId1, {1}, Str("Object"), kId2}));
        SmartPointer<FileProbe::Holder> read(Core::ReadObjectAs<FileProbe::Holder>(in));
        EXPECT_TRUE(in.HasFailed());
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->child);
    }
    // A Holder whose child is a back-reference to the Holder itself.
    {
        Core::MemoryFile in(Cat({{1}, Str("FileProbe::Holder"), kId1, {1}, Str("FileProbe::Holder"), kId1}));
        SmartPointer<FileProbe::Holder> read(in.ReadObjectAs<FileProbe::Holder>());
        EXPECT_TRUE(in.HasFailed());
    }
    // And the good case.
    {
        SmartPointer<FileProbe::Holder> holder(new FileProbe::Holder);
        holder->child = new T;
        Core::MemoryFile out;
        out.WriteObject(holder.Get());
        Core::MemoryFile in(out.GetData(), out.GetSize());
        SmartPointer<FileProbe::Holder> read(in.ReadObjectAs<FileProbe::Holder>());
        EXPECT_FALSE(in.HasFailed());
        ASSERT_TRUE(read && read->child);
    }
}

TEST_F(FileTest, DeepNestingIsRefusedNotOverflowed) {
    // 100000 objects each nested in the previous one's first child.
    Bytes bytes;
    const int levels = 100000;
    for (int i = 1; i <= levels; ++i) {
        const Bytes header = Cat({{1}, Str("T"), {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8),
                                                  static_cast<unsigned char>(i >> 16), 0},
                                  kOne, Str("")});
        bytes.insert(bytes.end(), header.begin(), header.end());
    }
    {
        Core::MemoryFile in(bytes);
        SmartPointer<T> root(in.ReadObjectAs<T>());
        EXPECT_TRUE(in.HasFailed());
        ASSERT_TRUE(root);
    }
    // Freed one by one when the file lets go (no recursion as deep as the
    // chain).
    EXPECT_EQ(FileProbe::destroyed, static_cast<int>(Core::File::kDefaultMaxObjectDepth));
}

// A Load that drops what it read, then a back-reference to it: the file
// still holds the object, so the back-reference finds it alive (ASan checks
// this), and it is freed when the file goes (the leak checker checks that).
TEST_F(FileTest, ObjectsReadStayAliveForTheWholeRead) {
    const Bytes bytes = Cat({{1}, Str("Dropper"), kId1,              // the Dropper
                             {1}, Str("T"), kId2, kOne, Str("x"),   // a T, then dropped
                             {0}, {0}, {0},                         // the T's children
                             {1}, Str("T"), kId2});                 // back to the dropped T
    SmartPointer<FileProbe::Dropper> read;
    {
        Core::MemoryFile in(bytes);
        in >> read;
        EXPECT_FALSE(in.HasFailed());
        ASSERT_TRUE(read && read->kept);
        EXPECT_STREQ(read->kept->GetClassName(), "T");
        EXPECT_EQ(static_cast<T*>(read->kept.Get())->name, "x");
        EXPECT_EQ(FileProbe::destroyed, 0);
    }
    EXPECT_EQ(read->kept->GetRefCount(), 1);
    read.Reset();
    EXPECT_EQ(FileProbe::destroyed, 1);

    // Objects read but taken by nobody go with the file.
    {
        Core::MemoryFile in(Cat({{1}, Str("T"), kId1, kOne, Str(""), {0}, {0}, {0}}));
        EXPECT_NE(in.ReadObject(), nullptr);
    }
    EXPECT_EQ(FileProbe::destroyed, 2);
}

// The stream operators for object references: a pointer to any object class
// writes a reference (never a bool), and the readers fill plain and counted
// pointers.
template <typename P>
concept Writable = requires(Core::File& f, P p) { f << p; };
static_assert(Writable<T*> && Writable<const T*> && Writable<Core::Object*> && Writable<SmartPointer<T>>);
static_assert(!Writable<int*> && !Writable<const void*> && !Writable<Core::String*>);

TEST_F(FileTest, ObjectReferenceStreamOperators) {
    auto graph = MakeGoldenGraph();
    Core::MemoryFile out;
    T* typed = graph.Get();
    out << typed << static_cast<Core::Object*>(nullptr) << graph;
    Core::MemoryFile expected;
    expected.WriteObject(graph.Get());
    expected.WriteObject(nullptr);
    expected.WriteObject(graph.Get());
    EXPECT_EQ(BytesOf(out), BytesOf(expected));

    Core::MemoryFile in(out.GetData(), out.GetSize());
    SmartPointer<Core::Object> previous(new Core::Object);
    SmartPointer<Core::Object> counted = previous;
    Core::Object* plain = previous.Get();
    T* typedPlain = nullptr;
    in >> counted;
    ASSERT_TRUE(counted);
    EXPECT_STREQ(counted->GetClassName(), "T");
    EXPECT_EQ(previous->GetRefCount(), 1);  // the old one was released
    in >> plain;
    EXPECT_EQ(plain, nullptr);  // a null reference
    in >> typedPlain;
    EXPECT_EQ(typedPlain, counted.Get());  // the back-reference
    EXPECT_FALSE(in.HasFailed());

    // A typed counted pointer refuses another class and keeps its value.
    Core::MemoryFile wrong(Cat({{1}, Str("Object"), kId1}));
    SmartPointer<T> kept(new T);
    T* before = kept.Get();
    wrong >> kept;
    EXPECT_TRUE(wrong.HasFailed());
    EXPECT_EQ(kept.Get(), before);
}

TEST_F(FileTest, FailedFilesReadNothingMore) {
    Core::MemoryFile in(Cat({{2}, {1}, Str("Object"), kId1}));
    EXPECT_EQ(in.ReadObject(), nullptr);
    const auto position = in.GetBuffer().readPosition;
    EXPECT_EQ(in.ReadObject(), nullptr);
    EXPECT_EQ(in.GetBuffer().readPosition, position);
}

TEST_F(FileTest, CountsAreBoundedByWhatRemains) {
    struct Case {
        Bytes bytes;
        std::uint32_t elementBytes;
        bool ok;
    };
    const Case cases[] = {
        {{2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, true},
        {{3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, false},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 1, false},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, true},
        {{0, 0, 0, 0}, 100, true},
        {{1, 0}, 1, false},
    };
    for (const Case& c : cases) {
        Core::MemoryFile in(c.bytes);
        std::uint32_t count = 77;
        EXPECT_EQ(Core::ReadCount(in, count, c.elementBytes), c.ok);
        EXPECT_EQ(in.HasFailed(), !c.ok);
        if (!c.ok) {
            EXPECT_EQ(count, 77u);
        }
    }
}

TEST_F(FileTest, MemoryReadsAreBounded) {
    const unsigned char data[] = {1, 2, 3};
    Core::MemoryFile in(data, 3);
    unsigned char out[4] = {9, 9, 9, 9};
    in.Read(out, 4);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(in.GetBuffer().readPosition, 0u);
}

class DiskFileTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ASSERT_FALSE(folder_.Root().empty());
    }
    std::string Path(const char* name) const { return folder_.Path(name); }
    TestSupport::TempFolder folder_{"core_diskfile"};
};

TEST_F(DiskFileTest, RoundTripAndIdentifiersRestartAfterClose) {
    auto graph = MakeGoldenGraph();
    {
        Core::DiskFile file(Path("one.sav"), Core::DiskFile::kWrite);
        ASSERT_FALSE(file.HasFailed());
        file.WriteObject(graph.Get());
        EXPECT_EQ(file.GetLastId(), 2u);
        file.Close();
        EXPECT_EQ(file.GetLastId(), 0u);
        // The same file object numbers from 1 again after Close.
        file.Open(Path("two.sav"), Core::DiskFile::kWrite);
        ASSERT_FALSE(file.HasFailed());
        file.WriteObject(graph.Get());
    }
    for (const char* name : {"one.sav", "two.sav"}) {
        std::ifstream raw(Path(name), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, kGolden) << name;

        // Engine paths with backslashes open too.
        std::string enginePath = Path(name);
        for (char& c : enginePath) if (c == '/') c = '\\';
        Core::DiskFile in(enginePath, Core::DiskFile::kRead);
        ASSERT_FALSE(in.HasFailed());
        EXPECT_EQ(in.GetRemaining(), 51u);
        SmartPointer<T> x(in.ReadObjectAs<T>());
        EXPECT_FALSE(in.HasFailed());
        ASSERT_TRUE(x);
        EXPECT_EQ(x->child1, x->child2);
        EXPECT_EQ(x->name, "ab");
        EXPECT_EQ(in.GetRemaining(), 0u);
        std::uint8_t extra = 5;
        in >> extra;  // past the end
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(extra, 5);
    }
}

TEST_F(DiskFileTest, FailuresAreReported) {
    Core::DiskFile missing(Path("missing.sav"), Core::DiskFile::kRead);
    EXPECT_TRUE(missing.HasFailed());
    EXPECT_EQ(missing.ReadObject(), nullptr);

    Core::DiskFile badMode(Path("x.sav"), 2);
    EXPECT_TRUE(badMode.HasFailed());
    EXPECT_FALSE(std::filesystem::exists(Path("x.sav")));

    Core::DiskFile noDirectory(Path("no/such/dir.sav"), Core::DiskFile::kWrite);
    EXPECT_TRUE(noDirectory.HasFailed());

    // A huge string length in a small file fails without allocating it.
    {
        std::ofstream raw(Path("huge.sav"), std::ios::binary);
        raw.write("\xF0\xFF\xFF\x7F" "abc", 7);
    }
    Core::DiskFile in(Path("huge.sav"), Core::DiskFile::kRead);
    ASSERT_FALSE(in.HasFailed());
    Core::String target("kept");
    in >> target;
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(target, "kept");

    // Reopening clears the failed state.
    in.Open(Path("huge.sav"), Core::DiskFile::kRead);
    EXPECT_FALSE(in.HasFailed());
    std::uint32_t length = 0;
    in >> length;
    EXPECT_EQ(length, 0x7FFFFFF0u);
}

}  // namespace

namespace {

using DiskFileSafety = DiskFileTest;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Save(const std::string& path, const std::string& text) {
    Core::DiskFile file(path, Core::DiskFile::kWrite);
    if (file.HasFailed()) return false;
    file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    file.Close();
    return !file.HasFailed();
}

// Only the files the test made are in the folder: no temporary file is left.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A good save replaces the file; the file reports success after Close, and
// reading it back gives what was written, in one piece and in many.
TEST_F(DiskFileSafety, GoodSaveReplacesTheFileAndReportsSuccessAfterClose) {
    const std::string path = Path("slot.sav");
    ASSERT_TRUE(Save(path, "old contents"));
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    Core::DiskFile file(path, Core::DiskFile::kWrite);
    ASSERT_FALSE(file.HasFailed());
    file.Write(big.data(), 10);
    file.Write(big.data() + 10, static_cast<std::uint32_t>(big.size() - 10));
    EXPECT_EQ(ReadText(path), "old contents");  // nothing replaced before Close
    file.Close();
    EXPECT_FALSE(file.HasFailed());
    EXPECT_EQ(ReadText(path), big);
    EXPECT_EQ(Names(folder_.Root()), std::vector<std::string>{"slot.sav"});

    Core::DiskFile in(path, Core::DiskFile::kRead);
    std::string back(big.size(), 'x');
    in.Read(back.data(), 3);
    in.Read(back.data() + 3, 70000);
    in.Read(back.data() + 70003, static_cast<std::uint32_t>(big.size() - 70003));
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(back, big);
    in.Close();
    EXPECT_FALSE(in.HasFailed());
    std::uint8_t after = 3;
    in >> after;  // reading a closed file fails
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(after, 3);

    // A name near the length limit still saves (its temporary name is short).
    const std::string longName = folder_.Path(std::string(250, 'n'));
    ASSERT_TRUE(Save(longName, "long"));
    EXPECT_EQ(ReadText(longName), "long");
    EXPECT_EQ(Names(folder_.Root()).size(), 2u);
}

// A disk that fills up (here: a file size limit, which fails writes the way a
// full disk does, without needing root) fails the save, also when the whole
// save fits in the write buffer and only the final flush fails, and the
// previous file stays as it was.
TEST_F(DiskFileSafety, FullDiskFailsTheSaveAndKeepsThePreviousFile) {
    const std::string path = Path("slot.sav");
    ASSERT_TRUE(Save(path, "the previous good save"));
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    if (previous.rlim_max != RLIM_INFINITY && previous.rlim_max < 4096) GTEST_SKIP() << "file size already limited";
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    limited.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    struct Result {
        bool failedBeforeClose, failedAfterClose;
    };
    std::vector<Result> results;
    for (std::size_t size : {std::size_t{5000}, std::size_t{500000}}) {
        const std::string data(size, 's');
        Core::DiskFile file(path, Core::DiskFile::kWrite);
        file.Write(data.data(), static_cast<std::uint32_t>(data.size()));
        const bool before = file.HasFailed();
        file.Close();
        results.push_back({before, file.HasFailed()});
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(results[0].failedBeforeClose);  // still in the buffer
    EXPECT_TRUE(results[0].failedAfterClose);
    EXPECT_TRUE(results[1].failedBeforeClose);
    EXPECT_TRUE(results[1].failedAfterClose);
    EXPECT_EQ(ReadText(path), "the previous good save");
    EXPECT_EQ(Names(folder_.Root()), std::vector<std::string>{"slot.sav"});
}

// A save whose writer failed part way (here a string too long for its
// length field is refused) is not committed either.
TEST_F(DiskFileSafety, SaveThatFailedPartWayIsNotCommitted) {
    const std::string path = Path("slot.sav");
    ASSERT_TRUE(Save(path, "kept"));
    {
        Core::DiskFile file(path, Core::DiskFile::kWrite);
        file << std::uint32_t{7};
        file.SetFailed();
    }
    EXPECT_EQ(ReadText(path), "kept");
    EXPECT_EQ(Names(folder_.Root()), std::vector<std::string>{"slot.sav"});
}

// Folders, FIFOs, sockets and devices are not files: opening fails at once
// (a FIFO with no writer would otherwise block the open for ever), and a
// save never replaces one.
TEST_F(DiskFileSafety, OnlyRegularFilesOpen) {
    const std::string fifo = Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = Path("sock");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    std::filesystem::create_directory(Path("folder"));

    for (const std::string& path : {Path("folder"), fifo, socketPath, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        Core::DiskFile in(path, Core::DiskFile::kRead);
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(in.GetRemaining(), 0u);
        std::uint32_t value = 9;
        in >> value;
        EXPECT_EQ(value, 9u);
    }
    for (const std::string& path : {Path("folder"), fifo, socketPath}) {
        SCOPED_TRACE(path);
        Core::DiskFile out(path, Core::DiskFile::kWrite);
        EXPECT_TRUE(out.HasFailed());
        out << std::uint32_t{1};
        out.Close();
        EXPECT_TRUE(out.HasFailed());
    }
    close(listener);
    struct stat info;
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    EXPECT_EQ(Names(folder_.Root()), (std::vector<std::string>{"folder", "pipe", "sock"}));
}

// A save into a folder named with another case (the save folder) lands in
// that folder, and is found by a read that spells it another way again.
TEST_F(DiskFileSafety, SavesLandInAFolderWhoseCaseDiffers) {
    std::filesystem::create_directory(Path("Saves"));
    std::string root = folder_.Str();
    for (char& c : root) if (c == '/') c = '\\';
    {
        Core::DiskFile probe(root + "\\SAVES\\missing.sav", Core::DiskFile::kRead);  // caches the listing
        EXPECT_TRUE(probe.HasFailed());
    }
    ASSERT_TRUE(Save(root + "\\saves\\Slot1.sav", "game"));
    EXPECT_EQ(ReadText(Path("Saves/Slot1.sav")), "game");
    Core::DiskFile in(root + "\\SAVES\\SLOT1.SAV", Core::DiskFile::kRead);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(in.GetRemaining(), 4u);
}

}  // namespace
