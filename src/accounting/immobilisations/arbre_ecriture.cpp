/*
 * Keeps the tree of entry nodes and ties each accounting entry to the row that holds its number.
 * Nodes get their data from a factory keyed by kind, and amounts and error levels are then summed
 * from children to parent. Posting and erasing both open a transaction, change the entry, then
 * rewrite the number column through one shared helper, and commit last, so the entry and its
 * number change together.
 */
#include "accounting/immobilisations/arbre_ecriture.h"

#include "accounting/saisie/compta_lignes.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "foundation/core/variant_list.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"

#include <algorithm>

namespace ardela::accounting {

using foundation::Value;

namespace {

// A column without text and a query that yields no value both come back as an empty string, which
// the caller reads as "not posted yet"; a missing row is caught only later, by the update in
// Ecrit.
std::string NumeroStocke(session::IBaseComptable& Base, const CibleNumero& Cible)
{
    return Base.Connection()
        .ValueFromSQL("SELECT " + Cible.Colonne + " FROM " + Cible.Table + " WHERE Numero=:Numero",
                      {Value(Cible.Numero)}, Value(std::string()))
        .ToTextOr("");
}

void Ecrit(session::IBaseComptable& Base, const CibleNumero& Cible, const std::string& Numero,
           const std::string& Banque)
{
    foundation::TVariantList champs;
    champs.Add(Cible.Colonne, Value(Numero));
    // Erasing passes an empty bank along with the empty number, so a target that names a bank
    // column has both cleared.
    if (!Cible.ColonneBanque.empty()) {
        champs.Add(Cible.ColonneBanque, Value(Banque));
    }
    // An update that reports failure becomes an exception, which PosteEcriture turns into a
    // rollback and a message, while EffaceEcriture lets it reach its caller before the commit.
    if (!data::UpdateTableORM(Base.Connection(), Cible.Table, champs, {Value(Cible.Numero)},
                              "Numero=:Numero")) {
        throw EComptaLignes("La ligne " + std::to_string(Cible.Numero) + " de " + Cible.Table +
                            " n'existe plus");
    }
}

} // namespace

NoeudEcriture& NoeudEcriture::Ajoute(std::string nom, std::unique_ptr<TTreeDataType> data)
{
    auto enfant = std::make_unique<NoeudEcriture>();
    enfant->Nom = std::move(nom);
    enfant->Data = std::move(data);
    // The child keeps a plain pointer to this node, so a node must stay at its address once it has
    // children.
    enfant->Pere = this;
    Enfants.push_back(std::move(enfant));
    return *Enfants.back();
}

std::unique_ptr<TTreeDataType> InitData(TTtreeType Type, foundation::TDateTime DebutExercice)
{
    std::unique_ptr<TTreeDataType> data;
    switch (Type) {
    case TTtreeType::Amortissement:
    case TTtreeType::Composante:
    case TTtreeType::RacineImmo:
        data = std::make_unique<TTreeDataType_Immo>();
        break;
    case TTtreeType::Emprunt:
    case TTtreeType::RacineEmprunt:
    case TTtreeType::PaiementEmprunt:
        data = std::make_unique<TTreeDataType_Emp>();
        break;
    }
    if (!data) {
        throw foundation::Error("Type inconnu dans InitData");
    }
    data->DataType = Type;
    data->DateOperation = DebutExercice;
    return data;
}

// Only direct children are read, so a deep tree must be summed from the bottom up. Amounts are
// added to what the parent already holds: from 0, children of 100 and 50 give 150, and a second
// call gives 300. The parent's own error level counts too: 2 stays 2 over children at 1. Parent
// and children must all carry data.
void SommeEnfants(NoeudEcriture& Parent)
{
    auto* parent = dynamic_cast<TTreeDataType_Immo*>(Parent.Data.get());
    for (const auto& enfant : Parent.Enfants) {
        if (const auto* donnees = dynamic_cast<const TTreeDataType_Immo*>(enfant->Data.get());
            parent != nullptr && donnees != nullptr) {
            parent->fValeurAchat += donnees->fValeurAchat;
            parent->fValeurResiduel += donnees->fValeurResiduel;
            parent->fValeurAmmortissment += donnees->fValeurAmmortissment;
        }
        Parent.Data->fErreur = std::max(Parent.Data->fErreur, enfant->Data->fErreur);
    }
    Parent.Icone = Parent.Data->fErreur;
}

bool PosteEcriture(session::IBaseComptable& Base, const CibleNumero& Cible, TComptaLignes& Builder,
                   const std::function<void(TComptaLignes&)>& Remplit,
                   const std::function<std::string(const std::string&)>& DejaMessage, std::string& Numero,
                   const std::string& CompteBanque)
{
    data::ConnectionTransaction transaction(Base.Connection());
    if (std::string deja = NumeroStocke(Base, Cible); !deja.empty()) {
        foundation::Interaction().ShowMessage(DejaMessage(deja));
        Numero = std::move(deja);
        return false;
    }
    std::string numero;
    try {
        Remplit(Builder);
        // Genere returns one string with two meanings: the entry number, or the error text when
        // GenereError is true, hence the test before the number is stored.
        numero = Builder.Genere(true, foundation::TMultiLigneType::MultiLigneClassique);
        if (Builder.GenereError()) {
            throw EComptaLignes(numero);
        }
        Ecrit(Base, Cible, numero, CompteBanque);
    } catch (const EComptaLignes& e) {
        // nothing of the entry stays: its rows were written in this transaction
        transaction.Rollback();
        foundation::Interaction().ShowMessage(e.what());
        return false;
    }
    transaction.Commit();
    // Set only after the commit, so the caller's number is left untouched when posting fails.
    Numero = std::move(numero);
    return true;
}

bool EffaceEcriture(session::IBaseComptable& Base, const CibleNumero& Cible, const std::string& Numero,
                    foundation::TSaisieProprietaire Proprietaire)
{
    data::ConnectionTransaction transaction(Base.Connection());
    if (!TComptaLignes::EffaceLigne(Base, Numero, Proprietaire)) {
        return false;
    }
    Ecrit(Base, Cible, std::string(), std::string());
    transaction.Commit();
    return true;
}

std::optional<std::string> CompteBanqueOuChoix(const std::string& CompteBanque, const TChoixBanque& Choix)
{
    if (!CompteBanque.empty()) {
        return CompteBanque;
    }
    // Without a chooser the answer is the same as a cancelled choice.
    if (!Choix) {
        return std::nullopt;
    }
    return Choix();
}

std::string EntreGuillemets(const std::string& texte)
{
    return "\"" + texte + "\"";
}

} // namespace ardela::accounting
