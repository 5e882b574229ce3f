#pragma once

#include "accounting/saisie/choisir_un_compte.h"
#include "data/connection/qd_query.h"
#include "data/model/records_accounting.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/errors/error.h"
#include "session/roles/role_comptable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::accounting {

using data::TID;

// A refusal of the multi-line engine that has no numbered message.
class EGereMultiligne : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The engine behind the list of multi-line entries and the editor of one: the headers of the
// fiscal year, their creation by kind, their save with the rows kept in step, their life cycle,
// totals and conversions. The rows themselves are edited through TGereSaisie. Main thread only.
class TGereMultiligne {
public:
    explicit TGereMultiligne(session::IBaseComptable& aBase);
    ~TGereMultiligne();
    TGereMultiligne(const TGereMultiligne&) = delete;
    TGereMultiligne& operator=(const TGereMultiligne&) = delete;

    data::TQDTable& TableMultiLigne() const { return *fTableMultiligne; }
    void SetAfterScroll(data::TQDCustomDataSet::TDataSetNotifyEvent Event);
    TID Numero() const;
    foundation::TMultiLigneType Typer() const;
    void SetTyper(foundation::TMultiLigneType Value);
    // The display text of the current kind, from the reference base; empty without one.
    std::string TyperString();
    const std::string& CompteChoisi() const { return fCompteChoisi; }
    TID NumeroAfterPast() const { return FNumeroAfterPast; }
    void SetNumeroAfterPast(TID Value) { FNumeroAfterPast = Value; }
    const data::TSQLExercices& Exercice() const { return fExercice; }
    const std::string& NomPieceComptableCourante() const { return fNomPieceComptableCourante; }

    void BeginUpdate();
    void EndUpdate();
    bool IsOnUpdate() const { return FcountUpdate > 0; }

    bool AllerAuNumero(TID aNumero);
    void Refresh();
    bool ExistANouveau();

    static void AjouteEnregistrementTableMultiLigne(session::IBaseComptable& ABase,
                                                    data::TQDCustomDataSet& Table, TID aSecteur);
    // A header of a simple kind; kinds 3, 6 and 8 raise.
    void Nouveau(foundation::TMultiLigneType Typ, TID aSecteur);
    // Kind 3 duplicates the current header (its label in FAncLibelle), 6 and 8 make an invoice
    // or a quote, the others a simple header.
    void Nouveau(foundation::TMultiLigneType Typ, std::string& FAncLibelle, TID aSecteur);

    // Checks and saves the current header; an existing one gives its changes to its rows, all in
    // one transaction; its ledger lines are asked once it is committed.
    bool Valider(bool ReleveModifie, bool InfoCompteModifie, bool LibreModifie, bool& IsNewRecord);
    void AnnuleModification();
    // Posts the header being inserted, numbers it by its ID and records it in the trail; the
    // caller holds the transaction.
    static TID PosteNouvelEntete(session::IBaseComptable& Base, data::TQDCustomDataSet& Table);
    static void
    MetAJourEcritureMultiLigne(session::IBaseComptable& Base, TID aNumero, const std::string& NumeroPiece,
                               foundation::TDateTime DateOperation, foundation::TMultiLigneType aTyper,
                               const data::TQDCustomDataSet& Entete, const foundation::Value& Libre,
                               const foundation::Value& InfoCompte, const foundation::Value& Releve);

    // The whole entry or nothing of it: an approved or closed entry raises.
    static void EffaceMultiligne(session::IBaseComptable& Base, TID ID);
    static void EffaceMultilignes(session::IBaseComptable& Base, const std::string& Where,
                                  const std::vector<foundation::Value>& Params);
    void EffaceCourant();
    static void RestaureMultiligne(session::IBaseComptable& Base, TID aIDMultiLigne);
    void RestaureCourant();

    foundation::TStatusSaisie GetStatus() const;
    std::string GetStatusDisplayLabel() const;
    bool IsModifiable() const;
    static bool IsModifiable(session::IBaseComptable& Base, TID aNumero);
    bool IsCloturer() const;
    static bool IsCloturer(session::IBaseComptable& Base, TID aNumero);
    // The header's status and, when asked, its rows'; a batch that fails raises.
    bool SetStatus(foundation::TStatusSaisie aStatus, bool aPropageToSaisie);
    bool SwitchAVerifier();
    // Debit lines become credit lines and the other way round, every line of the entry in one
    // audited batch; an entry or a line that may no longer change refuses the whole.
    static void InverseSens(session::IBaseComptable& Base, TID aNumero);

    void CalculCourantEcriture(foundation::Money& TotalDebit, foundation::Money& TotalCredit, int& NbDebit,
                               int& NbCredit);
    void ModifieCourantEcriture(bool Depointer);
    static std::string DonneFiltreMormotDesEcrituresLieeAUneMultiLigne(data::TSQLRest& aRest,
                                                                       TID aMultiLigneID,
                                                                       const std::string& Champ);
    // Whether the ledger lines of the entry are unbalanced.
    static bool CalculEquilibreEcriture(data::TSQLRest& aRest, TID aMultiLigneID,
                                        foundation::Money& TotalDebit, foundation::Money& TotalCredit);
    std::int64_t GetCountSaisiePointee();

    void UpdateNumeroPiece();
    bool CanConvert2DebitCredit() const;
    void Convert2DebitCredit();
    bool CanConvert2Facture() const;
    void Convert2Facture();

    // Copies the live rows of entry NumSource into the current header, new IDs from the base.
    void DupliqueMultiligne(TID NumSource, const std::string& Libelle, bool LibreModifie);
    bool isAutoGenerer();
    bool haveLockedLine();
    // The donation form and nature the entry's donation rows carry, 0 when none.
    void FormeNatureDon(int& FormeDon, int& NatureDon);
    static void AppliqueFormeNatureDon(session::IBaseComptable& Base, TID ID, foundation::TFormeDon FormeDon,
                                       foundation::TNatureDon NatureDon);

    void MAJNomPieceComptableCourante();
    // Files the PDF of the current invoice or quote, written by the report of that code over
    // the entry, with the pieces and in its customer's folder; the path of the piece, empty when
    // nothing was filed (the person is told why). A PDF that cannot be written raises.
    std::string RangeFactureDD(const std::string& NomEtat, bool Isdevis);

    // Adds a donation row from the current row of Informations to its deposit slip; its number.
    static TID AjouterLigneBordereau(session::IBaseComptable& Base, const std::string& Libelle,
                                     TID NumeroPersonne, const data::TQDCustomDataSet& Informations,
                                     bool IsRecuFixe, const std::string& ChampCodeArticle,
                                     const std::string& ChampMontant);

    static foundation::TTypePiece TypePiece(foundation::TMultiLigneType Type);
    // The side of the row that stands against the others; none for the kinds without one.
    static std::optional<foundation::TTypeOperation> CoteContrePartie(foundation::TMultiLigneType Type);

private:
    void NouveauDuplique(std::string& FAncLibelle, TID aSecteur);
    void NouveauFacture(foundation::TMultiLigneType Typ, TID aSecteur);
    foundation::TDateTime AujourdhuiDansExercice() const;
    void Genere(TID aNumero);

    session::IBaseComptable& FBase;
    data::TQDConnection& FConnection;
    std::shared_ptr<data::TQDTable> fTableMultiligne;
    int FcountUpdate = 0;
    std::string fCompteChoisi;
    TID FNumeroAfterPast = 0;
    data::TSQLExercices fExercice;
    std::string fNomPieceComptableCourante;
    std::string fAchatRacine;
};

// The purchase, invoice, client and quote folders where the documents are filed are all set.
bool isInitRacines(session::IBaseComptable& Base);

// A new deposit slip on the treasury account, its label's "%NUMERO%" its number; the number.
TID CreeMultiligneBordereau(session::IBaseComptable& Base, const std::string& Libelle,
                            const std::string& Compte, foundation::TDateTime DateOperation);

// The debit counterpart account of entry Num, empty when none; and its title.
std::string CompteContrePartieMultiligne(session::IBaseComptable& Base, TID Num);
std::string IntituleContrePartieMultiligne(session::IBaseComptable& Base, TID Num);

} // namespace ardela::accounting
