/*
 * Brings report templates from the disk to the store in two separate steps: one function reads a
 * file whole and proves that it parses, the other puts given bytes into an existing row and then
 * stamps it. Neither calls the other, and the second does not check what it stores.
 */
#include "session/reports/etats_serveur.h"

#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"
#include "foundation/files/file_errors.h"
#include "session/reference/records_reference.h"
#include "session/reports/report_template.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ardela::session {

void UpdateFileContent(data::TSQLRest& SQLRest, const std::string& aContent, data::TID Id)
{
    TSQLEtats etat;
    if (Id <= 0 || !SQLRest.Retrieve(Id, etat)) {
        throw foundation::EQDFileProvider("Etat numero " + std::to_string(Id) +
                                          " non trouvé en base serveur");
    }
    SQLRest.UpdateBlob(TSQLEtats::StaticClass(), Id, "Fichier",
                       foundation::Bytes(aContent.begin(), aContent.end()));
    etat.DateDerniereModifFichier = foundation::Now();
    etat.IsFichierInit = !aContent.empty();
    SQLRest.Update(etat, {"DateDerniereModifFichier", "IsFichierInit"});
}

std::string LitEtatDisque(const std::string& fichier)
{
    // 64 shifted by 20 bits is 67,108,864 bytes; a file of exactly that size passes, one byte more
    // is refused before anything is read.
    constexpr std::uintmax_t kTailleMaxEtat = 64U << 20U;
    std::error_code erreur;
    const auto taille = std::filesystem::file_size(fichier, erreur);
    if (erreur || taille > kTailleMaxEtat) {
        throw EReportTemplate("Format d'état non reconnu : le fichier \"" + fichier +
                              "\" ne peut pas être lu ou dépasse 64 Mo");
    }
    std::ifstream lu(fichier, std::ios::binary);
    std::string contenu;
    if (lu) {
        contenu.assign(std::istreambuf_iterator<char>(lu), std::istreambuf_iterator<char>());
    }
    if (!lu || lu.bad()) {
        throw EReportTemplate("Format d'état non reconnu : le fichier \"" + fichier +
                              "\" ne peut pas être lu");
    }
    // The parsed result is dropped: the call is there to raise on text that is no template, and
    // the caller gets the bytes unchanged.
    ReadReportTemplate(contenu);
    return contenu;
}

} // namespace ardela::session
