#pragma once

// The GDPR register screen without its display: the enabling of its actions, the checks of a
// data item and of a processing before they are saved, and the writes of its pages, each with
// its audit rows in one transaction.

#include "data/model/records_member_base.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"

#include <map>
#include <string>
#include <vector>

namespace ardela::data {
class TPisteAudit;
class TSQLRest;
} // namespace ardela::data

namespace ardela::members {

using data::TID;

// A change of the register that its rules refuse; the message is the user's.
class ERegistreRGPD : public foundation::Error {
public:
    using Error::Error;
};

// What the enabling of the screen's actions reads ("edition": the row is being typed).
struct FaitsRegistre {
    bool DonneesOuvert = false;
    bool DonneeEdition = false;
    bool DonneesLignes = false;
    data::TSQLTableFormatTypeChamp TypeDonnee = data::TSQLTableFormatTypeChamp::ftc_Natif;
    TID IdDonneeBP = 0;
    bool DonneePersonnalise = false;
    bool TraitementsOuvert = false;
    bool TraitementEdition = false;
    bool TraitementsLignes = false;
    TID IdTraitementBP = 0;
    bool TraitementPersonnalise = false;
    bool SelectionDisponibles = false;
    bool SelectionLiees = false;
    bool CategoriesOuvert = false;
    bool CategorieEdition = false;
    bool CategoriesLignes = false;
};

struct ActionsRegistre {
    bool DonneeNouvelle = false; // and "Duplique"
    bool DonneeValider = false;  // and "Annuler"
    bool DonneeEffacer = false;
    bool DonneeRecharge = false;
    bool AjoutCategorie = false;
    bool TraitementNouveau = false;
    bool TraitementValider = false; // and "Annuler"
    bool TraitementEffacer = false;
    bool TraitementRecharge = false;
    bool AjouteDonnees = false;
    bool RetireDonnees = false;
    bool CategorieNouvelle = false;
    bool CategorieValider = false; // and "Annuler"
    bool CategorieEffacer = false;
    bool ImprimerTraitement = false;
};

ActionsRegistre CalculeActionsRegistre(const FaitsRegistre& Faits);

// Which editors of a data item may change, by the kind of the item.
struct ControlesDonnee {
    bool Categorie = false;
    // the displayed name, the origin and the three classification boxes
    bool Textes = false;
    // the box "La donnée est-elle personnalisée ?" (always read-only)
    bool PersonnaliseVisible = false;
};
ControlesDonnee ControlesDonneeDe(data::TSQLTableFormatTypeChamp Type);

// An editor marked in error and its message.
struct MarqueErreur {
    std::string Champ;
    std::string Message;
    bool operator==(const MarqueErreur&) const = default;
};
std::vector<MarqueErreur> ValideDonnee(const data::TSQLRGPDDonnee& Donnee);
std::vector<MarqueErreur> ValideTraitement(const data::TSQLRGPDTraitementBP& Traitement);
// The message shown with the marks.
inline constexpr const char* kChampsEnErreur = "Vous devez indiquer des valeurs pour les champs en erreur";

// A security measure is present when its text is not empty.
bool MesurePresente(const std::string& Texte);
// The answers of the seven boxes, by column, on the texts typed: a measure answered no loses
// its text, so that it reads no again; one answered yes must say which it is.
std::vector<MarqueErreur> AppliqueMesures(data::TSQLRGPDTraitementBP& Traitement,
                                          const std::map<std::string, bool>& Cochees);

// The writes of the register screen on the member base, each with its audit rows or nothing.
class TRegistreRGPD {
public:
    TRegistreRGPD(data::TSQLRest& Base, data::TSQLRest& BaseParametrage, data::TPisteAudit& Piste);

    // The origins offered: those of the items and the four usual ones, sorted, each once.
    std::vector<std::string> Origines() const;
    // The smallest category ID, the category "Non classée" made first when there is none.
    TID PremiereCategorie();

    // Adds or updates (by its ID); answers the ID.
    TID EnregistreCategorie(data::TSQLRGPDCategorieDonnee& Categorie);
    // Refused while an item has that category.
    void EffaceCategorie(TID Categorie);

    // Refused with the marks' message when ValideDonnee marks something; the item becomes
    // personalised.
    TID EnregistreDonnee(data::TSQLRGPDDonnee& Donnee);
    // Refused for a native item and for an item used by a processing.
    void EffaceDonnee(TID Donnee);
    // The reference item's values back, no longer personalised.
    void RechargeDonnee(TID Donnee);

    // Refused when ValideTraitement marks something; stamps the change and personalises.
    TID EnregistreTraitement(data::TSQLRGPDTraitement& Traitement, foundation::TDateTime Maintenant);
    // The processing and its links.
    void EffaceTraitement(TID Traitement);
    void RechargeTraitement(TID Traitement);
    // Links the items not linked yet, or unlinks them; the processing is then the user's own
    // choice of items, which a refresh leaves alone.
    void AjouteDonnees(TID Traitement, const std::vector<TID>& Donnees);
    void RetireDonnees(TID Traitement, const std::vector<TID>& Donnees);
    // The seven security texts of another processing into the one typed; false when there is
    // no processing of that ID.
    bool CopieSecurite(TID Source, data::TSQLRGPDTraitementBP& Cible);

private:
    void MarquePersonnalise(TID Traitement);

    data::TSQLRest& base_;
    data::TSQLRest& bp_;
    data::TPisteAudit& piste_;
};

} // namespace ardela::members
