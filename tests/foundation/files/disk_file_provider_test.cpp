/*
 * The tests drive a file provider confined to one root folder, on a real temporary tree that also
 * holds a folder outside that root. Names given to the provider are resolved against its root or
 * current folder, and the results are then checked directly on disk, without the provider. Two
 * kinds of failure are kept apart: EQDFileProvider when the provider itself refuses a name, and
 * EOSError or EFOpenError when the operation fails on the file system. A second fixture adds
 * another provider with its own root for copies and moves between the two.
 */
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
    // Must stay the first member: the paths below are built from it in declaration order, and it
    // is destroyed after the provider.
    TempFolder temp_;
    fs::path rootPath_ = temp_.path() / "root";
    fs::path outside_ = temp_.path() / "outside";
    std::unique_ptr<TDiskFileProvider> provider_;

    // The root is created before the provider because the constructor throws on a missing folder.
    // The file outside serves as bait for the tests on escapes and links.
    void SetUp() override
    {
        fs::create_directories(rootPath_);
        temp_.Write("outside/secret.txt", "secret");
        provider_ = std::make_unique<TDiskFileProvider>(rootPath_.string());
    }
};

TEST_F(DiskFileProviderTest, RootMustExist)
{
    EXPECT_THROW(TDiskFileProvider((temp_.path() / "none").string()), EQDFileProvider);
}

TEST_F(DiskFileProviderTest, WritesReadsAndListsInsideTheRoot)
{
    std::istringstream content("bonjour");
    // Neither a nor a/b exists yet; writing the file creates them.
    provider_->FileFromStream("a/b/c.txt", content);
    EXPECT_EQ(TempFolder::Read(rootPath_ / "a/b/c.txt"), "bonjour");
    EXPECT_EQ(provider_->FileToBytes("a/b/c.txt"), "bonjour");
    EXPECT_TRUE(provider_->FileExists("a/b/c.txt"));
    EXPECT_FALSE(provider_->FileExists("a/b"));
    EXPECT_TRUE(provider_->DirectoryExists("a/b"));

    temp_.Write("root/a/z.txt", "");
    temp_.Write("root/a/y/w.txt", "");
    provider_->SetCurrentDir("a");
    // The listings are relative to the current folder. GetFiles and GetDirectory give direct
    // entries only, while the two tree calls descend, and GetDirectoryTree ends its names with a
    // slash.
    EXPECT_EQ(provider_->GetFiles(false, "0"), (TStrings{"z.txt"}));
    EXPECT_EQ(provider_->GetDirectory(false, "0"), (TStrings{"b", "y"}));
    EXPECT_EQ(provider_->GetDirectoryTree(), (TStrings{"b/", "y/"}));
    EXPECT_EQ(provider_->GetFileTree(), (TStrings{"b/c.txt", "y/w.txt", "z.txt"}));
}

TEST_F(DiskFileProviderTest, ListingsTakeALinkToAFolderForAFile)
{
    temp_.Write("root/a/f.txt", "");
    fs::create_directory_symlink(outside_, rootPath_ / "linkdir");
    provider_->SetCurrentDir(provider_->Root());
    EXPECT_EQ(provider_->GetDirectory(false, "0"), (TStrings{"a"}));
    EXPECT_EQ(provider_->GetFiles(false, "0"), (TStrings{"linkdir"}));
    // The link itself is listed but not entered: secret.txt behind it does not appear.
    EXPECT_EQ(provider_->GetFileTree(), (TStrings{"a/f.txt", "linkdir"}));
    EXPECT_EQ(provider_->GetDirectoryTree(), (TStrings{"a/"}));
}

TEST_F(DiskFileProviderTest, WithoutCurrentFolderTheListingsGiveTheDrive)
{
    EXPECT_EQ(provider_->GetDrives(), (TStrings{provider_->Root()}));
    // No current folder has been set at this point, so both listings fall back to the drive list,
    // whose one entry is the root.
    EXPECT_EQ(provider_->GetFiles(false, "0"), provider_->GetDrives());
    EXPECT_EQ(provider_->GetDirectory(false, "0"), provider_->GetDrives());
}

TEST_F(DiskFileProviderTest, DirectoryIsEmptyPutsTheCurrentFolderBack)
{
    fs::create_directories(rootPath_ / "empty");
    temp_.Write("root/full/f", "");
    provider_->SetCurrentDir(provider_->Root());
    EXPECT_TRUE(provider_->DirectoryIsEmpty("empty"));
    EXPECT_FALSE(provider_->DirectoryIsEmpty("full"));
    EXPECT_EQ(provider_->CurrentDir(), provider_->Root());
    // The current folder must be put back on the error path too, as the next check shows.
    EXPECT_THROW(provider_->DirectoryIsEmpty("missing"), EOSError);
    EXPECT_EQ(provider_->CurrentDir(), provider_->Root());
}

TEST_F(DiskFileProviderTest, NoPathLeavesTheRoot)
{
    fs::create_symlink(outside_ / "secret.txt", rootPath_ / "link.txt");
    fs::create_directory_symlink(outside_, rootPath_ / "linkdir");
    // The names cover parent steps at the start and in the middle, absolute paths, a link to a
    // file, and a linked folder with both an existing and a new file behind it.
    const std::string escapes[] = {
        "../outside/secret.txt",
        "a/../../outside/secret.txt",
        (outside_ / "secret.txt").string(),
        "/etc/passwd",
        "link.txt",
        "linkdir/secret.txt",
        "linkdir/new.txt",
    };
    std::istringstream content("x");
    const std::function<void(const std::string&)> operations[] = {
        [&](const std::string& name) { provider_->FileToBytes(name); },
        [&](const std::string& name) { provider_->FileFromStream(name, content); },
        [&](const std::string& name) { provider_->FileExists(name); },
        [&](const std::string& name) { provider_->CreateFile(name); },
        [&](const std::string& name) { provider_->CopyFile("inside.txt", name); },
    };
    // The source of the copy has to exist, so that a failing copy can be blamed on its destination
    // alone.
    temp_.Write("root/inside.txt", "in");
    for (const std::string& name : escapes) {
        for (const auto& operation : operations) {
            SCOPED_TRACE(name);
            EXPECT_THROW(operation(name), EQDFileProvider);
        }
    }
    EXPECT_EQ(TempFolder::Read(outside_ / "secret.txt"), "secret");
    // The exception alone would not show that nothing was created before it was thrown.
    EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
    EXPECT_THROW(provider_->SetCurrentDir("../outside"), EQDFileProvider);
}

TEST_F(DiskFileProviderTest, NormalisedPathsThatStayInsideAreAccepted)
{
    temp_.Write("root/a/f.txt", "f");
    // Folder x does not exist, so the path must be reduced to a/f.txt as text before it reaches
    // the disk.
    EXPECT_EQ(provider_->FileToBytes("a/./x/../f.txt"), "f");
    // Root() ends with a separator, so a relative name can be appended directly. An absolute path
    // is accepted when it lies under the root.
    EXPECT_EQ(provider_->FileToBytes(provider_->Root() + "a/f.txt"), "f");
}

TEST_F(DiskFileProviderTest, RemovingALinkNeverTouchesWhereItPoints)
{
    fs::create_directories(rootPath_ / "tree/sub");
    temp_.Write("root/tree/sub/f", "");
    fs::create_directory_symlink(outside_, rootPath_ / "tree/linkdir");
    fs::create_symlink(outside_ / "secret.txt", rootPath_ / "tree/link.txt");
    // With true the whole tree goes, including the two links; what they point to must survive.
    EXPECT_TRUE(provider_->RemoveDir("tree", true));
    EXPECT_FALSE(fs::exists(rootPath_ / "tree"));
    EXPECT_EQ(TempFolder::Read(outside_ / "secret.txt"), "secret");
}

TEST_F(DiskFileProviderTest, WritesAndCopiesLeaveNoTemporaryAndCopiesKeepTheMode)
{
    temp_.Write("root/a.txt", "ancien");
    // Read and write for the owner alone is narrower than the usual mode of a new file, so the
    // copy has to carry it over.
    fs::permissions(rootPath_ / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
    std::istringstream content("nouveau");
    provider_->FileFromStream("b.txt", content);
    EXPECT_TRUE(provider_->CopyFile("a.txt", "c.txt"));
    EXPECT_EQ(TempFolder::Read(rootPath_ / "c.txt"), "ancien");
    EXPECT_EQ(fs::status(rootPath_ / "c.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THROW(provider_->CopyFile("b.txt", "c.txt"), EOSError);
    EXPECT_EQ(TempFolder::Read(rootPath_ / "c.txt"), "ancien");
    // Exactly a.txt, b.txt and c.txt: a temporary file left by a write or by the refused copy
    // would make four.
    EXPECT_EQ(std::distance(fs::directory_iterator(rootPath_), fs::directory_iterator()), 3);
}

TEST_F(DiskFileProviderTest, RefusedOperationsRaiseTheSystemError)
{
    temp_.Write("root/a.txt", "a");
    temp_.Write("root/b.txt", "b");
    EXPECT_THROW(provider_->DeleteFile("missing.txt"), EOSError);
    EXPECT_THROW(provider_->CopyFile("a.txt", "b.txt"), EOSError); // never overwrites
    EXPECT_EQ(TempFolder::Read(rootPath_ / "b.txt"), "b");
    EXPECT_THROW(provider_->RemoveDir("a.txt", false), EOSError);
    EXPECT_THROW(provider_->FileToBytes("missing.txt"), EFOpenError);
    EXPECT_THROW(provider_->RenameFile("a.txt", "b.txt"), EOSError); // never replaces
    EXPECT_EQ(TempFolder::Read(rootPath_ / "b.txt"), "b");
    // The folder sub does not exist; the new name is reduced to c.txt first.
    EXPECT_TRUE(provider_->RenameFile("a.txt", "sub/../c.txt"));
    EXPECT_EQ(TempFolder::Read(rootPath_ / "c.txt"), "a");
    // The missing folder d is created for the copy.
    EXPECT_TRUE(provider_->CopyFile("c.txt", "d/e.txt"));
    EXPECT_EQ(TempFolder::Read(rootPath_ / "d/e.txt"), "a");
}

TEST_F(DiskFileProviderTest, FileToDiskFile)
{
    temp_.Write("root/doc.txt", "contenu");
    // A plain file stands where the export needs a folder.
    temp_.Write("dest/taken", "a file with the folder's name");
    EXPECT_THROW(provider_->FileToDiskFile("folder/", (temp_.path() / "x").string()), EQDFileProvider);
    // The export adapts the path instead of failing: taken becomes taken.dir and the question mark
    // becomes an underscore. Callers must use the returned path, since it can differ from the one
    // they gave.
    const std::string written =
        provider_->FileToDiskFile("doc.txt", (temp_.path() / "dest/taken/d?c.txt").string());
    EXPECT_EQ(written, (temp_.path() / "dest/taken.dir/d_c.txt").string());
    EXPECT_EQ(TempFolder::Read(written), "contenu");
    provider_->FileFromDiskFile("back.txt", written);
    EXPECT_EQ(TempFolder::Read(rootPath_ / "back.txt"), "contenu");
}

class TwoDiskProviders : public DiskFileProviderTest {
protected:
    fs::path otherPath_ = temp_.path() / "other";
    std::unique_ptr<TDiskFileProvider> other_;

    void SetUp() override
    {
        // The base set-up comes first because it creates the root and the first provider.
        DiskFileProviderTest::SetUp();
        fs::create_directories(otherPath_);
        other_ = std::make_unique<TDiskFileProvider>(otherPath_.string());
        temp_.Write("root/src/a.txt", "A");
        temp_.Write("root/src/one/b.txt", "B");
        temp_.Write("root/src/one/deep/c.txt", "C");
        temp_.Write("root/src/two/d.txt", "D");
        // Holds no file, so a copy that creates folders only on the way to a file would miss it.
        fs::create_directories(rootPath_ / "src/empty");
    }

    void ExpectCopiedTree(const fs::path& dest)
    {
        EXPECT_EQ(TempFolder::Read(dest / "a.txt"), "A");
        EXPECT_EQ(TempFolder::Read(dest / "one/b.txt"), "B");
        EXPECT_EQ(TempFolder::Read(dest / "one/deep/c.txt"), "C");
        EXPECT_EQ(TempFolder::Read(dest / "two/d.txt"), "D");
        EXPECT_TRUE(fs::is_directory(dest / "empty"));
        // one and two are siblings. A walk that failed to step back out of one would put two
        // underneath it.
        EXPECT_FALSE(fs::exists(dest / "one/two"));
    }
};

TEST_F(TwoDiskProviders, CopyAndMoveOneFile)
{
    provider_->CopyToProvider("src/a.txt", "copied/a.txt", *other_);
    EXPECT_EQ(TempFolder::Read(otherPath_ / "copied/a.txt"), "A");
    EXPECT_TRUE(fs::exists(rootPath_ / "src/a.txt"));
    // A move is a copy followed by the loss of the source, which the last check confirms.
    provider_->MoveToProvider("src/a.txt", "moved.txt", *other_);
    EXPECT_EQ(TempFolder::Read(otherPath_ / "moved.txt"), "A");
    EXPECT_FALSE(fs::exists(rootPath_ / "src/a.txt"));
}

TEST_F(TwoDiskProviders, CopyAFolderWithEverySubfolder)
{
    // The trailing slash marks the source as a folder; the destination is accepted with or without
    // one, as the next test shows.
    provider_->CopyToProvider("src/", "dest", *other_);
    ExpectCopiedTree(otherPath_ / "dest");
    EXPECT_TRUE(fs::exists(rootPath_ / "src/two/d.txt"));
}

TEST_F(TwoDiskProviders, MoveAFolderGivenRelativeToTheCurrentFolder)
{
    provider_->SetCurrentDir(provider_->Root());
    provider_->MoveToProvider("src/", "dest/", *other_);
    ExpectCopiedTree(otherPath_ / "dest");
    // The source folder itself must be gone, together with its empty subfolder.
    EXPECT_FALSE(fs::exists(rootPath_ / "src"));
}

TEST_F(TwoDiskProviders, CopyCannotWriteOutsideTheDestinationRoot)
{
    // Seen from the other root, this name leads back into the first provider's root. It is refused
    // all the same, because the destination's own root is what counts.
    EXPECT_THROW(provider_->CopyToProvider("src/a.txt", "../root/escaped.txt", *other_), EQDFileProvider);
    EXPECT_FALSE(fs::exists(rootPath_ / "escaped.txt"));
}

} // namespace
} // namespace ardela::foundation
