// A built report written as PDF: one page per page at its own size and orientation, and the
// file that was there kept whole whenever the export cannot be done.
#include "ui/reports/pdf_export.h"

#include "foundation/files/file_util.h"
#include "report_samples.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace ardela::ui {
namespace {

namespace fs = std::filesystem;

// Walks the subfolders too, because some targets of the refused exports lie one level down, and
// counts the entries whose bare file name is recognised as the temporary of a write. A refused
// export must leave a count of 0.
int Temporaries(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        count += foundation::EstFichierTemporaireEcriture(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
}

TEST(ExportReportPdf, WritesOnePdfPageForEachPageAtItsSize)
{
    ardela::testing::TempFolder folder;
    const fs::path target = folder.path() / "facture.pdf";
    // Gives the export a file to replace: the "%PDF" check below would fail if this text stayed in
    // front. The unnamed stream closes at the end of the statement, so the text is on disk before
    // the export starts.
    std::ofstream(target) << "ancienne facture";
    // Sizes are in millimetres and PDF counts 72 points to the inch: 210 / 25.4 × 72 = 595.3 and
    // 297 / 25.4 × 72 = 841.9, hence the 595 and 842 expected below, swapped for the second page.
    ASSERT_TRUE(ExportReportPdf(samples::Report("Facture", {{210, 297}, {297, 210}}), target.string()));

    const std::string pdf = samples::ReadFile(target);
    EXPECT_EQ(pdf.substr(0, 4), "%PDF");
    EXPECT_EQ(samples::CountPdfPages(pdf), 2);
    // the texts are drawn in a font of the machine, embedded
    EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);
    EXPECT_NE(pdf.find("/Title"), std::string::npos);
    // A4 portrait then A4 landscape, in points
    EXPECT_EQ(samples::PdfMediaBoxes(pdf), (std::vector<std::pair<int, int>>{{595, 842}, {842, 595}}));
    // the temporary of the write went with the rename
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ExportReportPdf, FailsWithoutTouchingWhatIsThere)
{
    ardela::testing::TempFolder folder;
    const fs::path existing = folder.path() / "facture.pdf";
    const auto report = samples::A4Report("Facture", 2);
    auto brokenPage = report;
    // The first page stays valid, so the refusal has to come from a later one. NaN makes a test
    // such as Width <= 0 false, so it needs a check of its own.
    brokenPage.Pages[1].Width = std::nan("");
    auto brokenObject = report;
    brokenObject.Pages[0].Objects[0].FontSize = 0;
    struct Case {
        const char* name;
        session::PreparedReport report;
        fs::path target;
        // May be empty, and the loop tests it first, since calling an empty std::function throws.
        std::function<void()> prepare;
    };
    std::vector<Case> cases{
        {"missing folder", report, folder.path() / "absent" / "facture.pdf", {}},
        {"folder that is a file", report, existing / "facture.pdf", {}},
        {"target that is a folder", report, folder.path() / "dossier",
         [&] { fs::create_directory(folder.path() / "dossier"); }},
        {"page without a size", brokenPage, existing, {}},
        {"text without a font size", brokenObject, existing, {}},
        {"report without a page", session::PreparedReport{"Vide", {}}, existing, {}},
    };
    // root writes into a read-only folder anyway
    if (::geteuid() != 0) {
        cases.push_back({"read-only folder", report, folder.path() / "lecture" / "facture.pdf", [&] {
                             fs::create_directory(folder.path() / "lecture");
                             std::ofstream(folder.path() / "lecture" / "facture.pdf") << "ancienne facture";
                             // Comes after the file is written, as nothing can be created in the
                             // folder from here on. Read and exec remain so that the loop can
                             // still list the folder and read the file back.
                             fs::permissions(folder.path() / "lecture",
                                             fs::perms::owner_read | fs::perms::owner_exec);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the same text back before each case, so one failure does not spoil the next.
        std::ofstream(existing, std::ios::trunc) << "ancienne facture";
        if (c.prepare) {
            c.prepare();
        }
        EXPECT_FALSE(ExportReportPdf(c.report, c.target.string()));
        EXPECT_EQ(samples::ReadFile(existing), "ancienne facture");
        // Skips the targets that are absent or a folder, which have no content to compare.
        if (fs::is_regular_file(c.target)) {
            EXPECT_EQ(samples::ReadFile(c.target), "ancienne facture");
        }
        EXPECT_EQ(Temporaries(folder.path()), 0);
    }
    // Deleting the file inside needs write permission on its folder, so the rights come back
    // before the temporary folder goes. The folder is absent when the test runs as root.
    if (fs::exists(folder.path() / "lecture")) {
        fs::permissions(folder.path() / "lecture", fs::perms::owner_all);
    }
    // The folder used as a target was not replaced by a file, and the missing parent was not
    // created along the way.
    EXPECT_TRUE(fs::is_directory(folder.path() / "dossier"));
    EXPECT_FALSE(fs::exists(folder.path() / "absent"));
}

} // namespace
} // namespace ardela::ui
