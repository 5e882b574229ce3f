#pragma once
// The reports of a test: previews kept, PDF files written by the program's renderer and their
// text read back with pdftotext.
#include "foundation/text/text_extract.h"
#include "session/reports/report_renderer.h"
#include "ui/reports/qt_report_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::ui {

// Keeps the previews and writes the PDF files with the program's renderer.
class Rendu : public session::IReportRenderer {
public:
    void Preview(const session::PreparedReport& Report, const std::function<void()>& /*AvantExport*/) override
    {
        apercus.push_back(Report);
    }
    bool ExportPdf(const session::PreparedReport& Report, const std::string& FileName) override
    {
        return pdf_.ExportPdf(Report, FileName);
    }
    std::vector<session::PreparedReport> apercus;

private:
    QtReportRenderer pdf_;
};

// The text of a PDF file, its lines as they stand on the page.
inline std::string TexteDuPdf(const std::string& fichier)
{
    std::string texte;
    const std::string commande = "pdftotext -layout '" + fichier + "' -";
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
    EXPECT_NE(flux, nullptr);
    std::array<char, 4096> bloc{};
    while (flux != nullptr && std::fgets(bloc.data(), bloc.size(), flux.get()) != nullptr) {
        texte += bloc.data();
    }
    // the PDF's fonts join some letters into ligatures
    for (const auto& [ligature, lettres] :
         {std::pair{"\uFB00", "ff"}, std::pair{"\uFB01", "fi"}, std::pair{"\uFB02", "fl"},
          std::pair{"\uFB03", "ffi"}, std::pair{"\uFB04", "ffl"}}) {
        texte = foundation::ReplaceAll(texte, ligature, lettres);
    }
    return texte;
}

} // namespace ardela::ui
