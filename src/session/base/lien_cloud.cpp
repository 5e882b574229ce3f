/*
 * Finds the document folders for the current user, fiscal year and sector, and reads or changes
 * the source folder held in the user's link rows. The four folder getters differ only in the two
 * columns and the creation flag they hand to Racine, which resolves the stored value and checks
 * the folder. The source folder goes through LiensCourants instead, with no fallback to the fiscal
 * year.
 */
#include "session/base/lien_cloud.h"

#include "data/model/records_accounting.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/messages/interaction.h"
#include "session/base/base.h"

#include <memory>
#include <vector>

namespace ardela::session {

namespace {

using data::TSQLExercices;
using data::TSQLLienCloud;

// The web application where the users set their document folders.
constexpr const char* kApplicationWeb = "l'application web ArDeLa";

// Raises when there is no current user, so no lookup runs without one. The reference points into
// the user object and must not outlive it.
const std::string& SuidCourant(const IBaseComptable& base)
{
    const data::TSQLUtilisateurBase* utilisateur = base.Utilisateur();
    if (utilisateur == nullptr) {
        throw EBase("Aucun utilisateur courant");
    }
    return utilisateur->SUID;
}

// The two member pointers choose the column of the link row and that of the fiscal year, so one
// body serves the four folders.
std::string Racine(IBaseComptable& base, foundation::TDiskFileProvider& documents,
                   std::string TSQLLienCloud::*colonneLien, std::string TSQLExercices::*colonneExercice,
                   bool creationObligatoire)
{
    const std::string stocke =
        data::LinkOrFiscalYearValue(base.RestClient(), SuidCourant(base), base.AnneeExercice(),
                                    base.SecteurCourant(), colonneLien, colonneExercice);
    const std::string dossier = data::DossierSousRacine(documents, stocke, creationObligatoire);
    // An empty path means that no folder is set, and it is returned without a message.
    if (dossier.empty() || documents.DirectoryExists(dossier)) {
        return dossier;
    }
    foundation::Interaction().ShowMessage(
        "Le repertoire " + stocke + " utilisé par cette fonctionnalité n'est pas correct.\r" +
        "Veuillez le corriger dans le menu Paramètres de " + std::string(kApplicationWeb) + ".");
    // The path is not empty here, so size() - 1 cannot wrap; a path ending in "Achats/" comes back
    // ending in "Achats".
    return dossier.substr(0, dossier.size() - 1);
}

// The link rows of the current user, fiscal year and sector.
std::vector<std::unique_ptr<data::TSQLRecord>> LiensCourants(IBaseComptable& base)
{
    return base.RestClient().RetrieveList(
        TSQLLienCloud::StaticClass(), "(SUIDUtilisateur like ?) and (IDExercice=?) and (IDSecteur=?)",
        {foundation::Value(SuidCourant(base)), foundation::Value(base.AnneeExercice()),
         foundation::Value(base.SecteurCourant())});
}

} // namespace

std::string getAchatRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents)
{
    return Racine(BaseCourante, Documents, &TSQLLienCloud::CheminPiece, &TSQLExercices::AchatRacine, false);
}

std::string getFactureRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents)
{
    return Racine(BaseCourante, Documents, &TSQLLienCloud::CheminFacture, &TSQLExercices::FactureRacine,
                  true);
}

std::string getDevisRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents)
{
    return Racine(BaseCourante, Documents, &TSQLLienCloud::DevisRacine, &TSQLExercices::DevisRacine, true);
}

std::string getClientRacine(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents)
{
    return Racine(BaseCourante, Documents, &TSQLLienCloud::ClientRacine, &TSQLExercices::ClientRacine, true);
}

// Stops at the first empty folder, so the later ones are not resolved. A purchase folder reported
// as incorrect still counts as set, because its path comes back shortened and not emptied.
bool isInitRacines(IBaseComptable& BaseCourante, foundation::TDiskFileProvider& Documents)
{
    return !getAchatRacine(BaseCourante, Documents).empty() &&
           !getFactureRacine(BaseCourante, Documents).empty() &&
           !getClientRacine(BaseCourante, Documents).empty() &&
           !getDevisRacine(BaseCourante, Documents).empty();
}

std::string getCheminSourcePiece(IBaseComptable& BaseCourante)
{
    // Only the first row is read; the setter gives the same value to each matching row. The string
    // is copied out before the rows are freed.
    const auto liens = LiensCourants(BaseCourante);
    return liens.empty() ? std::string()
                         : dynamic_cast<const TSQLLienCloud&>(*liens.front()).CheminSourcePiece;
}

void setCheminSourcePiece(IBaseComptable& BaseCourante, const std::string& value)
{
    data::TSQLRest& rest = BaseCourante.RestClient();
    // One transaction covers all the rows: Commit comes after the loop, so an update that throws
    // never reaches it.
    data::TScopedTransaction transaction(rest);
    for (const auto& ligne : LiensCourants(BaseCourante)) {
        auto& lien = dynamic_cast<TSQLLienCloud&>(*ligne);
        lien.CheminSourcePiece = value;
        rest.Update(lien, {"CheminSourcePiece"});
    }
    transaction.Commit();
}

} // namespace ardela::session
