#include "foundation/files/disk_file_provider.h"

#include "foundation/files/file_errors.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class DiskFileProviderTest : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path rootPath = temp.path() / "root";
    fs::path outside = temp.path() / "outside";
    std::unique_ptr<TDiskFileProvider> provider;

    void SetUp() override
    {
        fs::create_directories(rootPath);
        temp.Write("outside/secret.txt", "secret");
        provider = std::make_unique<TDiskFileProvider>(rootPath.string());
    }
};

TEST_F(DiskFileProviderTest, RootMustExist)
{
    EXPECT_THROW(TDiskFileProvider((temp.path() / "none").string()), EQDFileProvider);
}

TEST_F(DiskFileProviderTest, WritesReadsAndListsInsideTheRoot)
{
    std::istringstream content("bonjour");
    provider->FileFromStream("a/b/c.txt", content);
    EXPECT_EQ(TempFolder::Read(rootPath / "a/b/c.txt"), "bonjour");
    EXPECT_EQ(provider->FileToBytes("a/b/c.txt"), "bonjour");
    EXPECT_TRUE(provider->FileExists("a/b/c.txt"));
    EXPECT_FALSE(provider->FileExists("a/b"));
    EXPECT_TRUE(provider->DirectoryExists("a/b"));

    temp.Write("root/a/z.txt", "");
    temp.Write("root/a/y/w.txt", "");
    provider->SetCurrentDir("a");
    EXPECT_EQ(provider->GetFiles(false, "0"), (TStrings{"z.txt"}));
    EXPECT_EQ(provider->GetDirectory(false, "0"), (TStrings{"b", "y"}));
    EXPECT_EQ(provider->GetDirectoryTree(), (TStrings{"b/", "y/"}));
    EXPECT_EQ(provider->GetFileTree(), (TStrings{"b/c.txt", "y/w.txt", "z.txt"}));
}

TEST_F(DiskFileProviderTest, ListingsTakeALinkToAFolderForAFile)
{
    temp.Write("root/a/f.txt", "");
    fs::create_directory_symlink(outside, rootPath / "linkdir");
    provider->SetCurrentDir(provider->Root());
    EXPECT_EQ(provider->GetDirectory(false, "0"), (TStrings{"a"}));
    EXPECT_EQ(provider->GetFiles(false, "0"), (TStrings{"linkdir"}));
    EXPECT_EQ(provider->GetFileTree(), (TStrings{"a/f.txt", "linkdir"}));
    EXPECT_EQ(provider->GetDirectoryTree(), (TStrings{"a/"}));
}

TEST_F(DiskFileProviderTest, WithoutCurrentFolderTheListingsGiveTheDrive)
{
    EXPECT_EQ(provider->GetDrives(), (TStrings{provider->Root()}));
    EXPECT_EQ(provider->GetFiles(false, "0"), provider->GetDrives());
    EXPECT_EQ(provider->GetDirectory(false, "0"), provider->GetDrives());
}

TEST_F(DiskFileProviderTest, DirectoryIsEmptyPutsTheCurrentFolderBack)
{
    fs::create_directories(rootPath / "empty");
    temp.Write("root/full/f", "");
    provider->SetCurrentDir(provider->Root());
    EXPECT_TRUE(provider->DirectoryIsEmpty("empty"));
    EXPECT_FALSE(provider->DirectoryIsEmpty("full"));
    EXPECT_EQ(provider->CurrentDir(), provider->Root());
    EXPECT_THROW(provider->DirectoryIsEmpty("missing"), EOSError);
    EXPECT_EQ(provider->CurrentDir(), provider->Root());
}

TEST_F(DiskFileProviderTest, NoPathLeavesTheRoot)
{
    fs::create_symlink(outside / "secret.txt", rootPath / "link.txt");
    fs::create_directory_symlink(outside, rootPath / "linkdir");
    const std::string escapes[] = {
        "../outside/secret.txt",
        "a/../../outside/secret.txt",
        (outside / "secret.txt").string(),
        "/etc/passwd",
        "link.txt",
        "linkdir/secret.txt",
        "linkdir/new.txt",
    };
    std::istringstream content("x");
    const std::function<void(const std::string&)> operations[] = {
        [&](const std::string& name) { provider->FileToBytes(name); },
        [&](const std::string& name) { provider->FileFromStream(name, content); },
        [&](const std::string& name) { provider->FileExists(name); },
        [&](const std::string& name) { provider->CreateFile(name); },
        [&](const std::string& name) { provider->CopyFile("inside.txt", name); },
    };
    temp.Write("root/inside.txt", "in");
    for (const std::string& name : escapes) {
        for (const auto& operation : operations) {
            SCOPED_TRACE(name);
            EXPECT_THROW(operation(name), EQDFileProvider);
        }
    }
    EXPECT_EQ(TempFolder::Read(outside / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_THROW(provider->SetCurrentDir("../outside"), EQDFileProvider);
}

TEST_F(DiskFileProviderTest, NormalisedPathsThatStayInsideAreAccepted)
{
    temp.Write("root/a/f.txt", "f");
    EXPECT_EQ(provider->FileToBytes("a/./x/../f.txt"), "f");
    EXPECT_EQ(provider->FileToBytes(provider->Root() + "a/f.txt"), "f");
}

TEST_F(DiskFileProviderTest, RemovingALinkNeverTouchesWhereItPoints)
{
    fs::create_directories(rootPath / "tree/sub");
    temp.Write("root/tree/sub/f", "");
    fs::create_directory_symlink(outside, rootPath / "tree/linkdir");
    fs::create_symlink(outside / "secret.txt", rootPath / "tree/link.txt");
    EXPECT_TRUE(provider->RemoveDir("tree", true));
    EXPECT_FALSE(fs::exists(rootPath / "tree"));
    EXPECT_EQ(TempFolder::Read(outside / "secret.txt"), "secret");
}

TEST_F(DiskFileProviderTest, RefusedOperationsRaiseTheSystemError)
{
    temp.Write("root/a.txt", "a");
    temp.Write("root/b.txt", "b");
    EXPECT_THROW(provider->DeleteFile("missing.txt"), EOSError);
    EXPECT_THROW(provider->CopyFile("a.txt", "b.txt"), EOSError); // never overwrites
    EXPECT_EQ(TempFolder::Read(rootPath / "b.txt"), "b");
    EXPECT_THROW(provider->RemoveDir("a.txt", false), EOSError);
    EXPECT_THROW(provider->FileToBytes("missing.txt"), EFOpenError);
    EXPECT_THROW(provider->RenameFile("a.txt", "b.txt"), EOSError); // never replaces
    EXPECT_EQ(TempFolder::Read(rootPath / "b.txt"), "b");
    EXPECT_TRUE(provider->RenameFile("a.txt", "sub/../c.txt"));
    EXPECT_EQ(TempFolder::Read(rootPath / "c.txt"), "a");
    EXPECT_TRUE(provider->CopyFile("c.txt", "d/e.txt"));
    EXPECT_EQ(TempFolder::Read(rootPath / "d/e.txt"), "a");
}

TEST_F(DiskFileProviderTest, FileToDiskFile)
{
    temp.Write("root/doc.txt", "contenu");
    temp.Write("dest/taken", "a file with the folder's name");
    EXPECT_THROW(provider->FileToDiskFile("folder/", (temp.path() / "x").string()), EQDFileProvider);
    const std::string written =
        provider->FileToDiskFile("doc.txt", (temp.path() / "dest/taken/d?c.txt").string());
    EXPECT_EQ(written, (temp.path() / "dest/taken.dir/d_c.txt").string());
    EXPECT_EQ(TempFolder::Read(written), "contenu");
    provider->FileFromDiskFile("back.txt", written);
    EXPECT_EQ(TempFolder::Read(rootPath / "back.txt"), "contenu");
}

class TwoDiskProviders : public DiskFileProviderTest {
protected:
    fs::path otherPath = temp.path() / "other";
    std::unique_ptr<TDiskFileProvider> other;

    void SetUp() override
    {
        DiskFileProviderTest::SetUp();
        fs::create_directories(otherPath);
        other = std::make_unique<TDiskFileProvider>(otherPath.string());
        temp.Write("root/src/a.txt", "A");
        temp.Write("root/src/one/b.txt", "B");
        temp.Write("root/src/one/deep/c.txt", "C");
        temp.Write("root/src/two/d.txt", "D");
        fs::create_directories(rootPath / "src/empty");
    }

    void ExpectCopiedTree(const fs::path& dest)
    {
        EXPECT_EQ(TempFolder::Read(dest / "a.txt"), "A");
        EXPECT_EQ(TempFolder::Read(dest / "one/b.txt"), "B");
        EXPECT_EQ(TempFolder::Read(dest / "one/deep/c.txt"), "C");
        EXPECT_EQ(TempFolder::Read(dest / "two/d.txt"), "D");
        EXPECT_TRUE(fs::is_directory(dest / "empty"));
        EXPECT_FALSE(fs::exists(dest / "one/two"));
    }
};

TEST_F(TwoDiskProviders, CopyAndMoveOneFile)
{
    provider->CopyToProvider("src/a.txt", "copied/a.txt", *other);
    EXPECT_EQ(TempFolder::Read(otherPath / "copied/a.txt"), "A");
    EXPECT_TRUE(fs::exists(rootPath / "src/a.txt"));
    provider->MoveToProvider("src/a.txt", "moved.txt", *other);
    EXPECT_EQ(TempFolder::Read(otherPath / "moved.txt"), "A");
    EXPECT_FALSE(fs::exists(rootPath / "src/a.txt"));
}

TEST_F(TwoDiskProviders, CopyAFolderWithEverySubfolder)
{
    provider->CopyToProvider("src/", "dest", *other);
    ExpectCopiedTree(otherPath / "dest");
    EXPECT_TRUE(fs::exists(rootPath / "src/two/d.txt"));
}

TEST_F(TwoDiskProviders, MoveAFolderGivenRelativeToTheCurrentFolder)
{
    provider->SetCurrentDir(provider->Root());
    provider->MoveToProvider("src/", "dest/", *other);
    ExpectCopiedTree(otherPath / "dest");
    EXPECT_FALSE(fs::exists(rootPath / "src"));
}

TEST_F(TwoDiskProviders, CopyCannotWriteOutsideTheDestinationRoot)
{
    EXPECT_THROW(provider->CopyToProvider("src/a.txt", "../root/escaped.txt", *other), EQDFileProvider);
    EXPECT_FALSE(fs::exists(rootPath / "escaped.txt"));
}

} // namespace
} // namespace ardela::foundation
