#pragma once

// The tree of the entries frame of the fixed-assets and loans windows: the kinds of node, the
// data each node carries, and the posting of an entry through the balanced-entry builder with
// the write-back of its number, both in one transaction. The stored number is read again inside
// that transaction, so a second run finds it and posts nothing.

#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

class TComptaLignes;

enum class TTypeCadreEcriture : std::uint8_t { CadreImmobilisation, CadreEmprunt };

enum class TTtreeType : std::uint8_t {
    Emprunt,
    RacineEmprunt,
    PaiementEmprunt,
    Amortissement,
    Composante,
    RacineImmo
};

struct TTreeDataType {
    virtual ~TTreeDataType() = default;

    TTtreeType DataType = TTtreeType::RacineImmo;
    foundation::TDateTime DateOperation;
    std::string CodeAnalytique1;
    std::string CodeAnalytique2;
    std::string CodeAnalytique3;
    std::vector<std::string> ListeErreur;
    int fErreur = 0;
    bool fIgnoreErreur = false;
};

struct TTreeDataType_Immo : TTreeDataType {
    foundation::Money fValeurAchat;
    foundation::Money fValeurResiduel;
    foundation::Money fValeurAmmortissment;
    std::string CompteCredit;
    std::string CompteDebit;
    std::string CompteImmo;
    std::string CompteInterneImmo;
    std::string LigneSaisie;         // the year's depreciation entry
    std::string NumeroSaisieInitial; // the purchase entry
    std::string Nom;
    std::int32_t NumeroLigneImmobilisation = 0;
    std::int32_t NumeroComp = 0;
    bool fNonAmortissable = false;
    foundation::TDateTime fDateAchat;
    bool FSortieInventaire = false;
};

struct TTreeDataType_Emp : TTreeDataType {
    std::string LigneSaisie; // loan: its initial entry; repayment: its entry
    std::string NumeroEmp;
    std::string NumeroRemb;
    foundation::Money fMontantInteret;
    foundation::Money fMontantAssurance;
    foundation::Money fMontantCapital;
    foundation::Money fCapitalRestant;
    std::string CompteEmprunt;
    std::string CompteRembInteret;
    std::string CompteRembAssurance;
    std::string CompteBanque;
    std::string CompteInterneEmprunt;
    std::string CompteInterneRembInteret;
    std::string CompteInterneRembAssurance;
    foundation::Money fMontantEmprunt;
    foundation::TDateTime DatePret;
    foundation::TDateTime DateAnniversaire;
    std::string Preteur_nom;
};

// A node of the tree: its caption, its data and its children, owned.
struct NoeudEcriture {
    std::string Nom;
    std::unique_ptr<TTreeDataType> Data;
    std::vector<std::unique_ptr<NoeudEcriture>> Enfants;
    NoeudEcriture* Pere = nullptr;
    int Icone = 0;

    NoeudEcriture& Ajoute(std::string nom, std::unique_ptr<TTreeDataType> data);
};

// The data of the nodes of one kind under a node, itself included, in the tree's order.
template <class T>
void DonneesSous(NoeudEcriture& Noeud, TTtreeType Type, std::vector<T*>& Donnees)
{
    if (Noeud.Data && Noeud.Data->DataType == Type) {
        Donnees.push_back(static_cast<T*>(Noeud.Data.get()));
    }
    for (auto& enfant : Noeud.Enfants) {
        DonneesSous(*enfant, Type, Donnees);
    }
}

// The data object of a node kind, dated at the start of the fiscal year.
std::unique_ptr<TTreeDataType> InitData(TTtreeType Type, foundation::TDateTime DebutExercice);

// The parent's amounts grow by its children's; its level becomes the highest of theirs.
void SommeEnfants(NoeudEcriture& Parent);

// The row that receives the number of an entry: its table, its column and its `Numero`.
struct CibleNumero {
    std::string Table;
    std::string Colonne;
    std::int32_t Numero = 0;
    // Written with the number when set (the bank account of a repayment).
    std::string ColonneBanque;
};

// Lets the user choose the bank account of an entry; none when cancelled.
using TChoixBanque = std::function<std::optional<std::string>()>;

// Posts the builder's lines as a classic multi-line entry and writes its number into the row
// and into `Numero`, in one transaction; true when posted. When the row already holds a number,
// the text `DejaMessage` makes of it is shown and `Numero` receives it, nothing posted. A builder
// failure is shown and nothing is written. `Remplit` adds the lines to the builder.
bool PosteEcriture(session::IBaseComptable& Base, const CibleNumero& Cible, TComptaLignes& Builder,
                   const std::function<void(TComptaLignes&)>& Remplit,
                   const std::function<std::string(const std::string&)>& DejaMessage, std::string& Numero,
                   const std::string& CompteBanque = {});

// Erases the entry of that owner and clears the number in the row; false when the builder
// refused (the number stays).
bool EffaceEcriture(session::IBaseComptable& Base, const CibleNumero& Cible, const std::string& Numero,
                    foundation::TSaisieProprietaire Proprietaire);

// The bank account given, or the one the user chooses; none when cancelled.
std::optional<std::string> CompteBanqueOuChoix(const std::string& CompteBanque, const TChoixBanque& Choix);

// "\"texte\"": how labels and line names quote a name.
std::string EntreGuillemets(const std::string& texte);

} // namespace ardela::accounting
