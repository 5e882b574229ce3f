/*
 * Looks for stored persons or families with the same name, then asks the user whether the row
 * being entered repeats one of them. The Candidats functions build the query and turn its rows
 * into text lines; the Existe functions pass those lines to one shared dialog and return its
 * answer. Nothing is written to the base here: acting on a true answer is left to the caller.
 */
#include "members/doublons/gere_doublon.h"

#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"

namespace ardela::members {

using foundation::Value;

namespace {

const std::string kRetrait(8, ' ');

void AjouteAdresse(std::vector<std::string>& lignes, const data::TSQLTableWithPersoAndAdresse& row)
{
    for (const std::string& ligne :
         {row.Adresse1, row.Adresse2, row.Adresse3, row.CodePostal + " " + row.Ville}) {
        // With neither postal code nor town the last element is a lone space, which the trim
        // rejects like an empty line.
        if (!foundation::Trim(ligne).empty()) {
            lignes.push_back(kRetrait + ligne);
        }
    }
    // Added even when the candidate has no address, so that the next heading stays apart.
    lignes.emplace_back();
}

// The dialog "Recherche de doublon": OK is "Oui, j'annule l'enregistrement".
bool Demande(const std::string& titre, const std::vector<std::string>& lignes)
{
    if (lignes.empty()) {
        return false;
    }
    std::string texte =
        titre + "\r\nIl se peut que les enregistrements suivants constituent des doublons \r\nde celui que "
                "vous êtes en train de créer\r\n";
    for (const auto& ligne : lignes) {
        texte += "\r\n" + ligne;
    }
    texte += "\r\nOK : Oui, j'annule l'enregistrement\r\nAnnuler : Non ce n'est pas le cas";
    // Any answer other than OK counts as "not a duplicate".
    return foundation::Interaction().MessageDialog({texte,
                                                    foundation::DialogType::Confirmation,
                                                    {foundation::Button::Ok, foundation::Button::Cancel},
                                                    0}) == foundation::Answer::Ok;
}

} // namespace

std::vector<std::string> TGereDoublon::CandidatsPersonne(data::TSQLRest& Connection, TID NumActuel,
                                                         const std::string& Prenom, const std::string& Nom)
{
    // the columns compare without regard to ASCII case (NOCASE), as LIKE without wildcards did
    std::string where = "(ID<>?) AND (Nom = ?)";
    // Bound in the order of the question marks, so the optional value must be appended last. The
    // ID test keeps a row already stored from matching itself.
    std::vector<Value> valeurs{Value(NumActuel), Value(Nom)};
    // A stored person without a first name remains a candidate: entering Jean Martin lists Jean
    // Martin and a Martin with no first name, but not Paul Martin. With no first name entered, the
    // name alone decides.
    if (!Prenom.empty()) {
        where += " and ((coalesce(Prenom,'') = '') or (Prenom = ?))";
        valeurs.emplace_back(Prenom);
    }
    std::vector<std::string> lignes;
    for (const auto& p : Connection.RetrieveRows<data::TSQLPersonne>(where + " ORDER BY ID", valeurs)) {
        lignes.push_back(std::to_string(p.ID) + " : " + p.Titre + " " + p.Prenom + " " + p.Nom);
        AjouteAdresse(lignes, p);
    }
    return lignes;
}

std::vector<std::string> TGereDoublon::CandidatsFamille(data::TSQLRest& Connection, TID NumActuel,
                                                        const std::string& ClasserSous,
                                                        const std::string& Intitule)
{
    std::string where = "(ID<>?) AND (Intitule = ?)";
    std::vector<Value> valeurs{Value(NumActuel), Value(Intitule)};
    // Same widening as for first names: a stored family whose ClasserSous is blank still matches
    // on Intitule alone.
    if (!ClasserSous.empty()) {
        where += " AND ((coalesce(ClasserSous,'') = '') OR (ClasserSous = ?))";
        valeurs.emplace_back(ClasserSous);
    }
    std::vector<std::string> lignes;
    for (const auto& f : Connection.RetrieveRows<data::TSQLFamille>(where + " ORDER BY ID", valeurs)) {
        lignes.push_back(std::to_string(f.ID) + " : " + f.Intitule + " (" + f.ClasserSous + ")");
        AjouteAdresse(lignes, f);
    }
    return lignes;
}

bool TGereDoublon::ExistePersonne(data::TSQLRest& Connection, TID NumActuel, const std::string& Prenom,
                                  const std::string& Nom)
{
    return Demande("Recherche de personne en doublon", CandidatsPersonne(Connection, NumActuel, Prenom, Nom));
}

bool TGereDoublon::ExisteFamille(data::TSQLRest& Connection, TID NumActuel, const std::string& ClasserSous,
                                 const std::string& Intitule)
{
    return Demande("Recherche de famille en doublon",
                   CandidatsFamille(Connection, NumActuel, ClasserSous, Intitule));
}

} // namespace ardela::members
