/*
 * Loads, saves and lists spreadsheet workbooks, kept either as files on disk or as rows of the
 * database, and remembers the last one in the user's settings. For the database spaces, loading,
 * saving and listing build the same folder prefix and format code, so what one writes the others
 * find. Disk references are handled first and need neither a user nor a folder prefix. The
 * workbook's bytes are in xlsx form in both cases.
 */
#include "reports/tableur/stockage_tableau.h"

#include "data/model/sql_utilisateur_base.h"
#include "data/sql/sql_like.h"
#include "foundation/messages/interaction.h"
#include "reports/tableur/xlsx.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <filesystem>

namespace ardela::reports {

namespace {

// The path operator adds a separator only when needed: "/docs" and "/docs/" with "budget.xlsx"
// both give "/docs/budget.xlsx".
std::string CheminDisque(const TypeNomFichierTableau& r)
{
    return (std::filesystem::path(r.CheminFichier) / r.Nomfichier).string();
}

// For the callers that cannot go on without a user: a missing one becomes an ETableur here,
// whereas TableauMemorise and MemoriseTableau accept it quietly.
const data::TSQLUtilisateurBase& Utilisateur(session::IBaseComptable& Base)
{
    const data::TSQLUtilisateurBase* u = Base.Utilisateur();
    if (u == nullptr) {
        throw ETableur("Aucun utilisateur connecté à la base", kErreurFichier);
    }
    return *u;
}

} // namespace

// The closing "/" matters, since callers append the file name directly. A personal folder lies
// below the common one, so the common prefix also matches personal paths.
std::string DossierTableaux(TypeSheetTableau Source, const std::string& SUIDUtilisateur)
{
    if (Source == TypeSheetTableau::TableauEnLignePerso) {
        return std::string(kDossierTableaux) + SUIDUtilisateur + "/";
    }
    return kDossierTableaux;
}

data::TVFormat FormatTableaux(TypeSheetTableau Source)
{
    return Source == TypeSheetTableau::TableauEnLignePerso ? data::TVFormat::tvdxSpreadSheetPerso
                                                           : data::TVFormat::tvdxSpreadSheetCommun;
}

std::vector<TableauStocke> ListeTableaux(data::TSQLRest& Rest, TypeSheetTableau Source,
                                         const std::string& SUIDUtilisateur)
{
    const std::string dossier = DossierTableaux(Source, SUIDUtilisateur);
    std::vector<TableauStocke> liste;
    // The folder is escaped so that a "%" or "_" in it matches only itself; the "%" added
    // afterwards is the one wildcard.
    const auto lignes = Rest.RetrieveList(
        data::TSQLFichierTexte::StaticClass(), std::string("(") + data::kNomFichierLike + ")and(vformat=?)",
        {foundation::Value(data::EscapeLikePattern(dossier) + "%"),
         foundation::Value(static_cast<std::int64_t>(FormatTableaux(Source)))},
        "ID,nomfichier");
    for (const auto& ligne : lignes) {
        const auto& f = static_cast<const data::TSQLFichierTexte&>(*ligne);
        // The min keeps substr from throwing when a stored name is shorter than the folder; the
        // name is then empty and is skipped below.
        const std::string nom = f.nomfichier.substr(std::min(dossier.size(), f.nomfichier.size()));
        // a row of a folder below is no workbook of this space
        if (!nom.empty() && nom.find('/') == std::string::npos) {
            liste.push_back({nom, f.ID});
        }
    }
    // Sorts by byte value, so "Zone" comes before "achats".
    std::sort(liste.begin(), liste.end(),
              [](const TableauStocke& a, const TableauStocke& b) { return a.Nom < b.Nom; });
    return liste;
}

void VerifieNomTableau(const std::string& Nom)
{
    if (Nom.empty()) {
        throw ETableur("Le nom du tableau est vide", kErreurFichier);
    }
    for (const char c : Nom) {
        // Without the cast, bytes of accented letters would be negative where char is signed, and
        // would be refused as control characters.
        if (c == '/' || c == '\\' || c == '%' || c == '_' || static_cast<unsigned char>(c) < 0x20) {
            throw ETableur("Le nom du tableau ne peut contenir ni \"/\", ni \"\\\", ni \"%\", ni \"_\" : " +
                               Nom,
                           kErreurFichier);
        }
    }
}

// False means that nothing was loaded: an invalid reference, a missing file or no stored content.
// A database workbook, even a common one, throws ETableur when no user is connected.
bool ChargeTableau(session::IBaseComptable& Base, const TypeNomFichierTableau& Reference, Classeur& Classeur)
{
    if (!Reference.Valide) {
        return false;
    }
    if (Reference.SourceFichier == TypeSheetTableau::TableauDisque) {
        const std::string chemin = CheminDisque(Reference);
        std::error_code erreur;
        // With the error code, a path that cannot be examined counts as not found instead of
        // throwing.
        if (!std::filesystem::is_regular_file(chemin, erreur)) {
            foundation::Interaction().ShowMessage("Le fichier \"" + chemin + "\" est introuvable");
            return false;
        }
        LitXlsxFichier(Classeur, chemin);
        return true;
    }
    const std::string dossier = DossierTableaux(Reference.SourceFichier, Utilisateur(Base).SUID);
    const auto contenu = data::TSQLFichierTexte::GetFileContent(
        Base.RestClient(), dossier + Reference.Nomfichier, FormatTableaux(Reference.SourceFichier));
    if (!contenu) {
        return false;
    }
    LitXlsx(Classeur, *contenu);
    return true;
}

void SauveTableau(session::IBaseComptable& Base, const TypeNomFichierTableau& Reference,
                  const Classeur& Classeur)
{
    if (Reference.SourceFichier == TypeSheetTableau::TableauDisque) {
        EcritXlsxFichier(Classeur, CheminDisque(Reference));
        return;
    }
    // Only database names are checked; a disk name has already left through the branch above.
    VerifieNomTableau(Reference.Nomfichier);
    // the folder is that of the space, whatever the reference carries
    const std::string dossier = DossierTableaux(Reference.SourceFichier, Utilisateur(Base).SUID);
    data::TSQLFichierTexte::AddOrUpdateFileContent(Base.RestClient(), dossier + Reference.Nomfichier,
                                                   EcritXlsx(Classeur),
                                                   FormatTableaux(Reference.SourceFichier));
}

TypeNomFichierTableau TableauMemorise(session::IBaseComptable& Base)
{
    TypeNomFichierTableau r;
    const data::TSQLUtilisateurBase* u = Base.Utilisateur();
    if (u == nullptr) {
        return r;
    }
    const auto& p = u->Params;
    const auto type = p.EcranTableauType;
    // Any number other than 1 or 2 falls back to the common space.
    r.SourceFichier = type == 1   ? TypeSheetTableau::TableauEnLignePerso
                      : type == 2 ? TypeSheetTableau::TableauDisque
                                  : TypeSheetTableau::TableauEnLigneCommun;
    r.CheminFichier = p.EcranTableauRepertoire;
    r.Nomfichier = p.EcranTableauFichier;
    // The directory must be filled in even for a database workbook, although loading rebuilds its
    // folder.
    r.Valide = !r.CheminFichier.empty() && !r.Nomfichier.empty();
    return r;
}

void MemoriseTableau(session::IBaseComptable& Base, const TypeNomFichierTableau& Reference)
{
    data::TSQLUtilisateurBase* u = Base.Utilisateur();
    if (u == nullptr) {
        return;
    }
    // Starts from a copy of all the settings so that SetParams keeps those not changed here.
    data::TInfoUtilisateur params = u->Params;
    // Stores the enumerator's own number, which must stay in step with the 1 and 2 that
    // TableauMemorise reads.
    params.EcranTableauType = static_cast<std::int64_t>(Reference.SourceFichier);
    params.EcranTableauRepertoire = Reference.CheminFichier;
    params.EcranTableauFichier = Reference.Nomfichier;
    u->SetParams(Base.RestClient(), params);
}

} // namespace ardela::reports
