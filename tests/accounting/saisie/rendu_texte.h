#pragma once

// A report renderer for the engine tests: each PDF it is asked for is written as the texts of
// the built report, one per line, so that a test reads what the document says.
#include "session/reports/report_renderer.h"

#include <fstream>
#include <string>
#include <vector>

namespace ardela::accounting::testing {

class RenduTexte : public session::IReportRenderer {
public:
    RenduTexte() { session::InstallReportRenderer(this); }
    ~RenduTexte() override { session::InstallReportRenderer(nullptr); }
    RenduTexte(const RenduTexte&) = delete;
    RenduTexte& operator=(const RenduTexte&) = delete;

    void Preview(const session::PreparedReport&, const std::function<void()>&) override {}
    bool ExportPdf(const session::PreparedReport& Report, const std::string& FileName) override
    {
        std::ofstream fichier(FileName, std::ios::binary);
        for (const auto& page : Report.Pages) {
            for (const auto& objet : page.Objects) {
                if (objet.Kind == session::ReportObjectKind::Text) {
                    fichier << objet.Content << '\n';
                }
            }
        }
        ecrits.push_back(FileName);
        return static_cast<bool>(fichier);
    }

    // The files written, in order.
    std::vector<std::string> ecrits;
};

// The whole text of a file.
inline std::string Contenu(const std::string& chemin)
{
    std::ifstream fichier(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>()};
}

} // namespace ardela::accounting::testing
