/*
 * Runs the export writer against a real temporary folder: one write over an existing file, and one
 * to a path whose parent folder does not exist, where the text of the exception is compared too.
 */
#include "data/files/export_file.h"

#include "data/errors/qd_exceptions.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ardela::data {
namespace {

using testing::TempFolder;

TEST(WriteExportFile, ReplacesTheFileWholeAndLeavesNoTemporary)
{
    TempFolder folder;
    const auto file = folder.path() / "export.csv";
    // Longer than the new text, so a write that did not cut the file would leave a tail behind
    // "nouveau".
    folder.Write("export.csv", "ancien contenu bien plus long que le nouveau");
    WriteExportFile(file.string(), "nouveau");
    EXPECT_EQ(TempFolder::Read(file), "nouveau");
    // Counts the folder's entries: a temporary file left beside the export would make two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WriteExportFile, AFileThatCannotBeWrittenRaisesInTheSystemsWords)
{
    TempFolder folder;
    const auto file = folder.path() / "absent" / "export.csv";
    try {
        WriteExportFile(file.string(), "texte");
        FAIL() << "no exception";
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible d'écrire le fichier " + file.string());
    }
}

} // namespace
} // namespace ardela::data
