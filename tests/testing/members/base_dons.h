/*
 * Sets up a member base in a temporary folder and fills it through short helpers that return the
 * new record's id. The usual path is Famille, then Personne with that family's id, then Don with
 * the person's id; each Don adds a signed entry and its ledger line. The helpers share one
 * connection and one signing service, so the signatures follow the order of the calls.
 */
#pragma once

// A member base with fiscal years, a receipt account, donors and their entries, on which the
// receipts are made and fixed.

#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <memory>
#include <string>

namespace ardela::members::testing {

// A test that makes its own HMAC service needs this same key to agree with Signataire().
inline constexpr const char* kCleDons = "clé des reçus";

class BaseDons {
public:
    BaseDons() : chemin_((folder_.path() / "membres.s3db").string())
    {
        base_ = ardela::testing::CreateMemberBase(chemin_, "membres");
        // Don takes the fiscal year from the entry's date, so only dates in 2024 and 2025 find a
        // year and accounts made here.
        for (int annee : {2024, 2025}) {
            ardela::testing::AddDefaultFiscalYear(*base_, annee);
            for (const char* numero : {"754000", "706000", "512000"}) {
                data::TSQLPlanComptableOfficiel compte;
                compte.Numero = numero;
                compte.Exercice.value = annee;
                compte.CompteTerminal = true;
                // Only 754000 is marked; a Don on 706000 gives the unmarked case.
                compte.Cerfa = std::string(numero) == "754000";
                base_->Add(compte);
            }
        }
    }

    data::TSQLRestLocal& Base() { return *base_; }
    const std::string& Chemin() const { return chemin_; }
    data::ISignatureService& Signataire() { return signataire_; }
    // A second connection to the same file, as a second server request has.
    std::unique_ptr<data::TSQLRestLocal> AutreConnexion()
    {
        return ardela::testing::CreateMemberBase(chemin_, "membres");
    }

    data::TID Famille(const std::string& intitule)
    {
        data::TSQLFamille famille;
        famille.Intitule = intitule;
        famille.ClasserSous = intitule;
        famille.Secteur.value = 1;
        return base_->Add(famille);
    }

    data::TID Personne(const std::string& nom, data::TID famille = 0, bool cerfaFamille = false,
                       data::TID secteur = 1)
    {
        data::TSQLPersonne personne;
        personne.Nom = nom;
        personne.Prenom = "Jean";
        personne.Famille.value = famille;
        personne.Cerfafamille = cerfaFamille;
        personne.Secteur.value = secteur;
        return base_->Add(personne);
    }

    // A signed receipt entry of the member on the account.
    data::TID Don(data::TID adherent, foundation::Money montant, foundation::TDateTime date,
                  const std::string& compte = "754000",
                  foundation::TStatusSaisie status = foundation::TStatusSaisie::statusBrouillard)
    {
        data::TSQLSaisie saisie;
        saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
        saisie.CodeArticle = compte;
        saisie.ModePaiement = "512000";
        saisie.Montant = montant;
        saisie.Libelle = "Don";
        saisie.DateOperation = date;
        saisie.Exercice.value = foundation::YearOf(date);
        saisie.Secteur.value = 1;
        saisie.Adherent.value = adherent;
        saisie.Status = status;
        saisie.FormeDon = foundation::TFormeDon::fdDeclDon;
        saisie.NatureDon = foundation::TNatureDon::ndCheque;
        // Added before it is signed, because the id is known only now and the signature builds on
        // that of id - 1: entry 7 takes the signature of entry 6.
        const data::TID id = base_->Add(saisie);
        saisie.Signe(signataire_,
                     data::TSQLSignedRecord::GetSignature(*base_, data::TSQLSaisie::StaticClass(), id - 1));
        // Names the signature alone, since the other fields were stored by Add; one changed in
        // between would need naming here too.
        base_->Update(saisie, {"Signature"});
        data::TSQLEcriture ligne;
        ligne.NumeroSaisie = id;
        // The line's number joins the entry's id and a rank: entry 7 gives "7-1".
        ligne.Numero = std::to_string(id) + "-1";
        ligne.Compte = compte;
        ligne.Exercice = saisie.Exercice;
        ligne.Status = status;
        ligne.MontantCredit = montant;
        base_->Add(ligne);
        return id;
    }

private:
    // Declared first and so destroyed last: base_ is gone before the folder is removed, and
    // chemin_ is built from a folder that already exists.
    ardela::testing::TempFolder folder_;
    std::string chemin_;
    std::unique_ptr<data::TSQLRestLocal> base_;
    data::THmacSignatureService signataire_{kCleDons};
};

} // namespace ardela::members::testing
