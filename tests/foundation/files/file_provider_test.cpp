/*
 * Pins down how strings become paths: the current folder, the split into name and folder,
 * delimiters, and the repair of forbidden characters. The fixture tests ask a disk provider rooted
 * in a temporary folder; the last test runs the same repair through a stub with backslashes and
 * drives. Every fixture test builds its own provider, so a current folder set in one does not
 * reach the next. The tables put their input in the trace, so a failure names its row.
 */
#include "foundation/files/disk_file_provider.h"
#include "foundation/files/file_errors.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ardela::foundation {
namespace {

using testing::TempFolder;

// The generic path and name rules, seen through the disk provider (delimiter "/").
class FileProviderPaths : public ::testing::Test {
protected:
    // Must stay above provider_: members are built in order of declaration and the provider needs
    // this folder's path. Destruction runs the other way, so the provider goes first.
    TempFolder temp_;
    TDiskFileProvider provider_{temp_.str()};
};

TEST_F(FileProviderPaths, CurrentDirGetsItsDelimiterAndExpandsRelativeNames)
{
    const std::string a = provider_.Root() + "A";
    provider_.SetCurrentDir(a);
    EXPECT_EQ(provider_.CurrentDir(), a + "/");
    EXPECT_EQ(provider_.ExpandFileName("x.ini"), a + "/x.ini");
    // A name that is already absolute comes back as it is, without the current folder in front.
    EXPECT_EQ(provider_.ExpandFileName(provider_.Root() + "B/x"), provider_.Root() + "B/x");
    EXPECT_EQ(provider_.ExpandDirectory("sub"), a + "/sub/");
    EXPECT_EQ(provider_.RemoveCurrentDir(a + "/sub/x"), "sub/x");
    // Clearing adds no delimiter: a result of "/" would turn "no current folder" into the root of
    // the disk.
    provider_.SetCurrentDir("");
    EXPECT_EQ(provider_.CurrentDir(), "");
}

TEST_F(FileProviderPaths, PartsOfAPath)
{
    struct Case {
        std::string path, fileName, filePath, parent;
    };
    // A trailing delimiter marks a folder: "/A/B/" has no file name and is its own path, but its
    // parent is still one level up, "/A/". For "/A/B" path and parent are the same.
    const Case cases[] = {
        {"/A/B/", "", "/A/B/", "/A/"},
        {"/A/B", "B", "/A/", "/A/"},
        {"name", "name", "", ""},
        {"/", "", "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(provider_.ExtractFileName(c.path), c.fileName);
        EXPECT_EQ(provider_.ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(provider_.GetParent(c.path), c.parent);
    }
    EXPECT_EQ(provider_.IncludeTrailingPathDelimiter("/A"), "/A/");
    EXPECT_EQ(provider_.IncludeTrailingPathDelimiter("/A/"), "/A/");
    EXPECT_EQ(provider_.ExcludeTrailingPathDelimiter("/A/"), "/A");
    EXPECT_FALSE(provider_.isFilePath("/A/"));
    EXPECT_TRUE(provider_.isFilePath("/A"));
    EXPECT_EQ(provider_.FirstPathDelimiter("ab/c/d"), 2u);
    EXPECT_EQ(provider_.FirstPathDelimiter("abc"), std::string::npos);
    EXPECT_TRUE(provider_.IsPathDelimiter("a/b", 1));
    // Index 3 is one past the end of "a/b": the answer is false, not an error.
    EXPECT_FALSE(provider_.IsPathDelimiter("a/b", 3));
}

TEST_F(FileProviderPaths, GetParentOfNothingIsTheParentOfTheCurrentFolder)
{
    // Only the empty path falls back on the current folder; a bare "name" has the parent "".
    provider_.SetCurrentDir(provider_.Root() + "A/B");
    EXPECT_EQ(provider_.GetParent(""), provider_.Root() + "A/");
}

TEST_F(FileProviderPaths, NameRepair)
{
    struct Case {
        std::string name, repaired;
        bool valid;
    };
    // The two results are independent: "  name\t" is valid and still gets repaired, so validity
    // does not tell whether a repair changes the name. The row with a NUL gives its length, 5,
    // because the plain literal would end at "nul".
    const Case cases[] = {
        {"a:b?c", "a_b_c", false},
        {"  name\t", "__name_", true},
        {"back\\slash", "back\\slash", true},
        {"pipe|", "pipe_", false},
        {"slash/in/name", "slash_in_name", false},
        {std::string("nul\0x", 5), "nul_x", false},
        {"\"'*+,;<=>[]", "___________", false},
        {"élève.txt", "élève.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(provider_.CorrigeSystemFileName(c.name), c.repaired);
        EXPECT_EQ(provider_.isValideFileName(c.name), c.valid);
    }
}

TEST_F(FileProviderPaths, PathRepairKeepsDelimitersAndRepairsEachName)
{
    EXPECT_EQ(provider_.CorrigeSystemPath(""), "");
    EXPECT_EQ(provider_.CorrigeSystemPath("/"), "/");
    EXPECT_EQ(provider_.CorrigeSystemPath("/home/a:b/c?d"), "/home/a_b/c_d");
    EXPECT_EQ(provider_.CorrigeSystemPath("/x /y*/"), "/x_/y_/");
    EXPECT_EQ(provider_.CorrigeSystemPath("rel/ a"), "rel/_a");
}

// A provider with drives, as the disk of Windows: paths such as "C:\a\b". Only its path rules
// are used; its storage is never reached.
class DrivePathProvider : public TFileProvider {
public:
    DrivePathProvider() : TFileProvider("\\", ":") {}

    TStrings GetDrives() override { return {"C:\\"}; }
    TStrings GetDirectory(bool, const std::string&) override { Unused(); }
    TStrings GetFiles(bool, const std::string&) override { Unused(); }
    TStrings GetDirectoryTree() override { Unused(); }
    TStrings GetFileTree() override { Unused(); }
    bool FileToStream(const std::string&, std::ostream&) override { Unused(); }
    void FileFromStream(const std::string&, std::istream&) override { Unused(); }
    void CreateFile(const std::string&) override { Unused(); }
    bool CreateDir(const std::string&) override { Unused(); }
    bool DeleteFile(const std::string&) override { Unused(); }
    bool RemoveDir(const std::string&, bool) override { Unused(); }
    bool RenameFile(const std::string&, const std::string&) override { Unused(); }
    bool CopyFile(const std::string&, const std::string&) override { Unused(); }
    bool RenameFolder(const std::string&, const std::string&) override { Unused(); }
    bool FileExists(const std::string&) override { Unused(); }
    bool DirectoryExists(const std::string&) override { Unused(); }

private:
    // Being noreturn, it lets the overrides with a result compile without a return statement. A
    // path rule that touched storage would end in this exception.
    [[noreturn]] static void Unused() { throw EQDFileProvider("stockage non prévu dans ce test"); }
};

TEST(FileProviderDrivePaths, PathRepairStopsAtTheDrive)
{
    const DrivePathProvider provider;
    // The colon after the drive letter is kept, though a colon inside a name becomes "_". In "c d
    // " the inner space stays and only the one at the edge is replaced, giving "c d_". "C:x|y" has
    // no delimiter, so its name begins right after the colon.
    const struct {
        std::string path, repaired;
    } cases[] = {
        {"C:", "C:"},
        {"C:\\", "C:\\"},
        {"C:\\a?b\\", "C:\\a_b\\"},
        {"C:\\a?b\\c d \\e*", "C:\\a_b\\c d_\\e_"},
        {"C:x|y", "C:x_y"},
        {"rel\\ a", "rel\\_a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(provider.CorrigeSystemPath(c.path), c.repaired);
    }
}

} // namespace
} // namespace ardela::foundation
