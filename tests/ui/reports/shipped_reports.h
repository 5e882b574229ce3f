#pragma once
// The reports the program ships for its windows, put in the reference base's store as rows of
// `Etats`, and a renderer that keeps what the report module asks it to show or write.
#include "data/orm/sql_rest.h"
#include "session/reference/records_reference.h"
#include "session/reports/report_renderer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ardela::ui::testing {

class RenduEnregistreur : public session::IReportRenderer {
public:
    RenduEnregistreur() { session::InstallReportRenderer(this); }
    ~RenduEnregistreur() override { session::InstallReportRenderer(nullptr); }
    RenduEnregistreur(const RenduEnregistreur&) = delete;
    RenduEnregistreur& operator=(const RenduEnregistreur&) = delete;

    void Preview(const session::PreparedReport& Report, const std::function<void()>& /*AvantExport*/) override
    {
        apercus.push_back(Report);
    }
    bool ExportPdf(const session::PreparedReport& Report, const std::string& FileName) override
    {
        pdf.emplace_back(FileName, Report);
        return true;
    }

    // The texts of each page of a built report, in the order they stand.
    static std::vector<std::vector<std::string>> Textes(const session::PreparedReport& report)
    {
        std::vector<std::vector<std::string>> pages;
        for (const auto& page : report.Pages) {
            auto& textes = pages.emplace_back();
            for (const auto& objet : page.Objects) {
                if (objet.Kind == session::ReportObjectKind::Text) {
                    textes.push_back(objet.Content);
                }
            }
        }
        return pages;
    }

    std::vector<session::PreparedReport> apercus;
    std::vector<std::pair<std::string, session::PreparedReport>> pdf;
};

// The text of a shipped template (scripts/reference-data/etats/).
inline std::string EtatLivre(const std::string& fichier)
{
    std::ifstream flux(std::filesystem::path(ARDELA_REPORT_TEMPLATES) / fichier, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// Empties the store of the reports the reference base ships, for tests that say what it holds.
inline void VideEtats(data::TSQLRest& reference)
{
    for (const auto& livre : reference.RetrieveRows<session::TSQLEtats>("", {})) {
        reference.Delete(session::TSQLEtats::StaticClass(), livre.ID);
    }
}

// Stores the template under its full name ("\" between the folders, created when missing), as
// the default report of kind Defaut (0: none).
inline data::TID AjouteEtat(data::TSQLRest& reference, const std::string& nom, const std::string& texte,
                            std::int32_t Defaut = 0)
{
    data::TID pere = 0;
    for (auto fin = nom.find('\\'); fin != std::string::npos; fin = nom.find('\\', fin + 1)) {
        session::TSQLEtats dossier;
        const std::string chemin = nom.substr(0, fin + 1);
        if (!reference.Retrieve("Nom=?", {foundation::Value(chemin)}, dossier)) {
            dossier.Nom = chemin;
            dossier.IdPere = pere;
            dossier.TypeBase = "0";
            dossier.ID = reference.Add(dossier);
        }
        pere = dossier.ID;
    }
    session::TSQLEtats etat;
    etat.Nom = nom;
    etat.IdPere = pere;
    etat.IsFichier = true;
    etat.IsComptable = true;
    etat.Defaut = Defaut;
    etat.TypeBase = "0";
    const data::TID id = reference.Add(etat);
    reference.UpdateBlob(session::TSQLEtats::StaticClass(), id, "Fichier",
                         foundation::Bytes(texte.begin(), texte.end()));
    return id;
}

} // namespace ardela::ui::testing
