/*
 * Saves an open local base to an archive and restores such an archive over the same base. A
 * restore takes two steps: PrepareRestauration checks the file against the open base and copies
 * what is needed into a RestaurationBase, then RestaureSauvegardeBase works from that copy alone,
 * once the base is closed. Failures come out as EBase with a readable reason, and the audit trail
 * records the outcome of a backup and a successful restore.
 */
#include "session/base/sauvegarde_base.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/connection/sauvegarde_sql.h"
#include "data/signatures/signature_service.h"
#include "foundation/serialisation/bloque_file.h"
#include "session/base/base.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_fichiers.h"

#include <filesystem>
#include <vector>

namespace ardela::session {

namespace {

constexpr const char* kInformation = "INFORMATION";

// Both functions that take the open base call this first, before they touch the file.
void VerifieLocale(IBaseComptable& base)
{
    if (base.Connection().QDProtocol() != data::TProtocol::SynopseLocal) {
        throw EBase("La sauvegarde de la base \"" + base.NomBase() + "\" est faite par son serveur");
    }
}

} // namespace

void EnregistreSauvegardeBase(IBaseComptable& base, const std::string& fichier,
                              foundation::TProgressEvent progress)
{
    VerifieLocale(base);
    auto sauvegarde = base.Fichiers().CreateSauvegardeObj(fichier, {}, base.NomBase(), std::move(progress));
    std::string erreur;
    // A false result and an exception both end up in erreur, so the audit entry and the EBase are
    // made in one place.
    try {
        // with the header that marks an SQL backup
        if (!sauvegarde->Sauvegarde(true)) {
            erreur = "l'archive n'a pas été écrite";
        }
    } catch (const std::exception& e) {
        erreur = e.what();
    }
    // The trail can be null, and the entry is then skipped. A failure is recorded as "c" with its
    // reason, before the throw; a success as "b" without text.
    auto* piste = base.Autorisations().PisteAudit();
    if (!erreur.empty()) {
        if (piste != nullptr) {
            piste->Sauvegarde("c", erreur);
        }
        throw EBase("La sauvegarde \"" + fichier + "\" n'a pas pu être écrite : " + erreur);
    }
    if (piste != nullptr) {
        piste->Sauvegarde("b", {});
    }
}

RestaurationBase PrepareRestauration(IBaseComptable& base, const std::string& sauvegarde)
{
    VerifieLocale(base);
    std::unique_ptr<foundation::TBloqueFile> entete;
    bool valide = false;
    try {
        // The file test comes first, so the header is not read for a missing path or a folder. The
        // call fills entete, which is used only once valide is true.
        valide = std::filesystem::is_regular_file(sauvegarde) &&
                 data::TSauvegardeSQL::EnteteSauvegardeSQL(sauvegarde, entete, false);
    } catch (const std::exception&) {
        valide = false;
    }
    if (!valide) {
        throw EBase("Le fichier \"" + sauvegarde + "\" n'est pas une sauvegarde de base lisible");
    }
    auto& connexion = base.Connection();
    // the backup of another base would put its members and its accounts in this one
    if (entete->ReadString(kInformation, "SUID", "") != connexion.DBName()) {
        throw EBase("Le fichier \"" + sauvegarde + "\" est la sauvegarde de la base \"" +
                    entete->ReadString(kInformation, "Base", "") + "\", pas celle de la base ouverte \"" +
                    base.NomBase() + "\"");
    }
    const auto* piste = base.Autorisations().PisteAudit();
    // the header's date carries milliseconds, which nobody reads
    std::string date = entete->ReadString(kInformation, "Date", "");
    // With the point at index 19, after a ten-character date, a space and hh:mm:ss, 16 characters
    // stay, so the seconds go too. The lower bound of 16 leaves shorter texts whole.
    if (const auto point = date.find('.'); point != std::string::npos && point >= 16) {
        date.resize(point - 3);
    }
    // The values follow the order of the struct's fields. They are held by value and Model shares
    // ownership, so the result outlives the closed base.
    return {sauvegarde,          date,
            base.NomBase(),      connexion.DataBase,
            connexion.Model,     piste != nullptr ? piste->User : std::string(),
            base.AnneeExercice()};
}

void RestaureSauvegardeBase(const RestaurationBase& restauration, foundation::TProgressEvent progress)
{
    // Declared before sauvegarde, which receives a raw pointer to it, so that it is destroyed
    // after it.
    auto connexion = data::TQDConnection::CreateLocal(restauration.FichierBase);
    connexion->Model = restauration.Model;
    connexion->Connect();
    data::TSauvegardeSQL sauvegarde;
    sauvegarde.SetConnection(connexion.get());
    sauvegarde.SetFichierCompresse(restauration.Sauvegarde);
    sauvegarde.DemandePassword = false;
    sauvegarde.SetOnAvancementGlobal(std::move(progress));
    bool faite = false;
    // every table at fault is named; a partial restore is never kept
    std::vector<std::string> erreurs;
    try {
        faite = sauvegarde.Restaure(0, &erreurs);
    } catch (const std::exception& e) {
        throw EBase("La restauration de \"" + restauration.Sauvegarde +
                    "\" a échoué, la base n'a pas été modifiée : " + e.what());
    }
    if (!faite) {
        std::string raisons;
        for (const auto& ligne : erreurs) {
            // Empty lines are dropped: "a", "", "b" give two lines after the colon.
            raisons += ligne.empty() ? "" : "\n" + ligne;
        }
        throw EBase("La restauration de \"" + restauration.Sauvegarde +
                    "\" a échoué, la base n'a pas été modifiée" + (raisons.empty() ? "" : " :" + raisons));
    }
    // Written last and through the same connection, so the entry lands in the restored content,
    // under the user and fiscal year saved beforehand.
    data::TPisteAudit(*connexion->RestClient(), *data::SignatureServiceLocale(), restauration.Utilisateur,
                      restauration.Exercice)
        .Restaure();
}

} // namespace ardela::session
