#pragma once

#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"
#include "session/roles/role_comptable.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ardela::accounting {

using data::TID;

// An operation the builder refuses before writing anything: unbalanced, empty, or a line
// without account.
class EComptaLignes : public foundation::Error {
public:
    using foundation::Error::Error;
};

// One line of the operation, its amount always positive.
struct TLigneCompta {
    bool Debit = false;
    std::string Compte;
    std::string CompteInterne;
    std::string Analytique1;
    std::string Analytique2;
    std::string Analytique3;
    bool Mutualise = false;
    foundation::Money Montant;
    bool Tresorerie = false;
    bool TiersFacture = false;
    std::string SousLibelle;
    TID Adherent = 0;
    int NatureDon = 0;
    int FormeDon = 0;
};

// The form an operation is posted in: a simple receipt or expense, or a multi-line entry.
struct TFormeCompta {
    std::optional<foundation::TTypeOperation> Simple;
    foundation::TMultiLigneType Multiligne = foundation::TMultiLigneType::MultiLigneClassique;
    bool operator==(const TFormeCompta&) const = default;
};

// The builder of the balanced operations of other modules: they give it the lines, it posts a
// simple or a multi-line entry with their owner mark and answers its number as
// "2024-MultiLigne-117". Main thread only.
class TComptaLignes {
public:
    TComptaLignes(const std::string& Libelle, foundation::TSaisieProprietaire Proprietaire,
                  foundation::TDateTime DateOperation, session::IBaseComptable& Base,
                  const std::string& NumeroPiece);

    bool Add(bool Debit, const std::string& Compte, foundation::Money Montant, const std::string& Ana1,
             const std::string& Ana2, const std::string& Ana3, bool Mutualise, TID Adherent, int NatureDon,
             int FormeDon, const std::string& MessageErr, const std::string& CompteInterne);
    bool AddDebit(const std::string& Compte, foundation::Money Montant, const std::string& Ana1,
                  const std::string& Ana2, const std::string& Ana3, const std::string& MessageErr);
    bool AddCredit(const std::string& Compte, foundation::Money Montant, const std::string& Ana1,
                   const std::string& Ana2, const std::string& Ana3, const std::string& MessageErr);
    // A line on the treasury account CompteBanque; when it is empty the person picks one, kept
    // in CompteBanque for the next call. False, nothing added, when no account was picked.
    bool AddDebitBanque(foundation::Money Montant, const std::string& MessageErr, std::string& CompteBanque);
    bool AddCreditBanque(foundation::Money Montant, const std::string& MessageErr, std::string& CompteBanque);

    // The form the lines are posted in.
    TFormeCompta Forme(bool ForceMultiLignes, foundation::TMultiLigneType mtype) const;
    // Posts the lines; the number text, or the error's message with GenereError. An unbalanced
    // or empty operation raises before anything is written.
    std::string Genere(bool ForceMultiLignes, foundation::TMultiLigneType mtype);
    // Posts each builder as a multi-line entry of that kind, all of them in one transaction,
    // then asks for their ledger lines; the entries' numbers. A builder refused raises before
    // anything is written.
    static std::vector<TID> GenereEnsemble(const std::vector<TComptaLignes*>& Ecritures,
                                           foundation::TMultiLigneType Type);
    // The same with a kind per entry; DansLaTransaction runs after the entries are written and
    // before the commit, so that what marks them as made goes with them or not at all.
    static std::vector<TID>
    GenereEnsemble(const std::vector<std::pair<TComptaLignes*, foundation::TMultiLigneType>>& Ecritures,
                   const std::function<void()>& DansLaTransaction);
    // The lines as a CSV file (";"), written whole or not at all.
    void SaveToFile(const std::string& NomFichier) const;
    // The lines as an exchange file of one multi-line entry: posted, written to the file (whole
    // or not at all) and deleted again, so the base keeps nothing of them.
    void GenereExportEfface(const std::string& NomFichier);

    static void DeComposeNumeroEcriture(const std::string& NumeroEcriture, int& Exercice,
                                        foundation::TTypeOperation& TypeOperation, TID& NumLigne);
    static bool IsEffacable(session::IBaseComptable& Base, const std::string& NumeroLigne);
    // Deletes what the module of that owner posted in the current fiscal year; false, with a
    // message, for anything else.
    static bool EffaceLigne(session::IBaseComptable& Base, const std::string& NumeroLigne,
                            foundation::TSaisieProprietaire Proprietaire);

    const std::vector<TLigneCompta>& Lignes() const { return fLignes; }
    foundation::Money TotalDebit() const { return FTotalDebit; }
    foundation::Money TotalCredit() const { return FTotalCredit; }
    bool NonVide() const { return NbLigneDebit + NbLigneCredit > 0; }
    bool Equilibre() const { return FTotalDebit == FTotalCredit; }
    TID LastNumero() const { return FLastNumero; }
    bool GenereError() const { return FGenereError; }
    const std::string& GenereErrorMsg() const { return FGenereErrorMsg; }

    bool ForceGenere = false;
    foundation::TDateTime DatePaiement;
    foundation::TDateTime DateMutualisation;
    foundation::TDateTime DateValeur;
    std::int64_t Numerofacture = 0;
    std::string Libre;

private:
    bool AddBanque(bool Debit, foundation::Money Montant, const std::string& MessageErr,
                   std::string& CompteBanque);
    TID GenereSimple(foundation::TTypeOperation Type);
    TID GenereMultiligne(bool ForceMultiLignes, foundation::TMultiLigneType Type);
    void Verifie() const;
    void VerifieComptes() const;
    void NumerotePiece();
    // The header and every row, in one transaction (the caller's when one is open).
    TID EcritMultiligne(bool ForceMultiLignes, foundation::TMultiLigneType Type);
    void DemandeLignes(TID numero);

    int NbProduit = 0;
    int NbCharge = 0;
    int NbTiers = 0;
    int NbTresorerie = 0;
    int NbAutre = 0;
    foundation::Money FTotalDebit;
    foundation::Money FTotalCredit;
    int NbLigneDebit = 0;
    int NbLigneCredit = 0;
    std::vector<TLigneCompta> fLignes;
    foundation::TSaisieProprietaire fProprietaire;
    std::string fLibelle;
    foundation::TDateTime fDateOperation;
    session::IBaseComptable& fBase;
    std::string FNumeroPiece;
    TID FLastNumero = 0;
    bool FGenereError = false;
    std::string FGenereErrorMsg;
};

} // namespace ardela::accounting
