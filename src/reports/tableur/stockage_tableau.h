#pragma once

// Where the workbooks of the spreadsheet screen live: the space of the base's file store common
// to its users, the user's own space in it, or a file of the user's disk; the reference of a
// workbook, the list of a space, loading and saving, and the user's remembered workbook.

#include "data/files/record_fichier_texte.h"
#include "reports/tableur/classeur.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::reports {

enum class TypeSheetTableau : std::uint8_t { TableauEnLigneCommun, TableauEnLignePerso, TableauDisque };

struct TypeNomFichierTableau {
    bool Valide = false;
    TypeSheetTableau SourceFichier = TypeSheetTableau::TableauEnLigneCommun;
    std::string CheminFichier;
    std::string Nomfichier;
    std::int64_t FichierID = 0;
};

inline constexpr const char* kDossierTableaux = "/SpreadSheet/";

// The folder of a space in the store ("/SpreadSheet/", or with the user's SUID and "/").
std::string DossierTableaux(TypeSheetTableau Source, const std::string& SUIDUtilisateur);
data::TVFormat FormatTableaux(TypeSheetTableau Source);

// A stored workbook as the list of a space shows it.
struct TableauStocke {
    std::string Nom; // without the folder
    std::int64_t ID = 0;
};
// The workbooks of a space, by name.
std::vector<TableauStocke> ListeTableaux(data::TSQLRest& Rest, TypeSheetTableau Source,
                                         const std::string& SUIDUtilisateur);

// A name typed for a stored workbook; ETableur with the reason when it is refused: it is empty,
// or holds "/" or "\" (it would reach another folder, another user's among them), or "%" or "_"
// (the list of a space matches names by pattern), or a control character.
void VerifieNomTableau(const std::string& Nom);

// Loads the reference into the workbook; false when there is nothing to load (not valid, no
// stored file of that name). A disk file that is missing is told to the person first.
bool ChargeTableau(session::IBaseComptable& Base, const TypeNomFichierTableau& Reference, Classeur& Classeur);
// Saves the workbook at the reference: a stored workbook added or replaced under its name, a
// disk file replaced whole.
void SauveTableau(session::IBaseComptable& Base, const TypeNomFichierTableau& Reference,
                  const Classeur& Classeur);

// The workbook that the user's settings remember; valid when its folder and name are set.
TypeNomFichierTableau TableauMemorise(session::IBaseComptable& Base);
// Writes the reference into the user's settings, keeping the others, and saves the user's row.
void MemoriseTableau(session::IBaseComptable& Base, const TypeNomFichierTableau& Reference);

} // namespace ardela::reports
