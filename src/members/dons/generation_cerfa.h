#pragma once

// The tax receipts of a base: the donation lines taken from the entries, the syntheses that
// count them per donor and civil year, and the fixing of a receipt, which gives it the next
// number of its civil year and locks it with its lines and entries. The server runs them; a
// receipt number is read and written in one transaction whose write lock comes first, so that
// two finalisations never give the same number.

#include "data/model/records_member_base.h"
#include "foundation/errors/error.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TSQLRestLocal;
} // namespace ardela::data

namespace ardela::members {

using data::TID;

// A receipt that cannot be made (a deleted entry met while fixing, a write that failed).
class ECerfa : public foundation::Error {
public:
    using Error::Error;
};

class TGenerationCerfa {
public:
    TGenerationCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer, TID Exercice);
    // The period of the request bounds what is counted; the request is not owned.
    TGenerationCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                     const data::TSQLParametreGeneration& ParametreGeneration);

    // The donation lines of the fiscal year again, then the syntheses of each of its civil
    // years and the donor flags.
    void GenererCERFA();
    // Groups the lines (ordered by donor) into syntheses in memory; false without a line.
    bool CalculerCERFA(const std::vector<data::TSQLHistoriqueDon>& ListeDons, bool ForceSurFoyer);
    // Every unfixed synthesis of that civil year made again from its unnumbered lines.
    void GenererHistoriqueDonSynthese(int Annee);
    // Counted for statistics: the lines of one synthesis need not share a receipt number.
    bool CalculPourStatistiques = false;

    const std::unordered_map<TID, std::unique_ptr<data::TSQLHistoriqueDonSynthese>>&
    SynthesesPersonnes() const
    {
        return personnes_;
    }
    const std::unordered_map<TID, std::unique_ptr<data::TSQLHistoriqueDonSynthese>>& SynthesesFamilles() const
    {
        return familles_;
    }

    // Fixes one synthesis: the next number of its civil year, on it, its lines, their entries
    // and ledger lines (re-signed), and the donor's retention date; all of it or nothing. Answers
    // the number, or 0 when the synthesis was fixed or made again meanwhile.
    static int FinaliseCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                             data::TSQLHistoriqueDonSynthese& Synthese);
    // The unfixed synthesis of the person's own that lies within the period, when there is one.
    static int FinaliseCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer, TID NumPersonne,
                             foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode);
    // Every unfixed synthesis of the civil year, by sector then sort name; the first failure
    // stops the run (those fixed before stay fixed). Answers how many were fixed.
    static int FinaliseCerfas(data::TSQLRestLocal& Rest, data::ISignatureService& Signer, int ExerciceCivil);
    // The yearly donor flags of persons and families for that civil year.
    static void UpdateEstDonateur(data::TSQLRestLocal& Rest, int ExerciceCivil);

    // Brings the donation lines of the fiscal year in line with its entries: one line per live
    // entry of a member on an account that gives receipts; numbered lines stay as they are.
    static void GenererLignesDon(data::TSQLRestLocal& Rest, TID Exercice);

    // The person's own receipt for the period: its lines counted apart from the household,
    // whatever the person's `Cerfafamille` says, then fixed. Answers the number, 0 without line.
    static int FinaliseCerfaPersonne(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                                     TID NumPersonne, foundation::TDateTime DebutPeriode,
                                     foundation::TDateTime FinPeriode);

    // Called after each receipt fixed in FinaliseCerfas (its number); tests stop a run there.
    static void SetObservateur(std::function<void(int)> observateur);

private:
    void InternalTestEtNettoieHistoriqueDon();
    void EffaceCerfa(int Annee);
    void GetIntervalleGeneration(int Annee, foundation::TDateTime& Debut, foundation::TDateTime& Fin) const;
    void InternalUpdateEstDonateur();
    // Inserts the syntheses counted and links their lines, in one transaction.
    void EcritSyntheses(const std::vector<data::TSQLHistoriqueDon>& Lignes, const std::string& Libelle);

    data::TSQLRestLocal& rest_;
    data::ISignatureService& signer_;
    TID exercice_;
    const data::TSQLParametreGeneration* parametre_ = nullptr;
    std::unordered_map<TID, std::unique_ptr<data::TSQLHistoriqueDonSynthese>> personnes_;
    std::unordered_map<TID, std::unique_ptr<data::TSQLHistoriqueDonSynthese>> familles_;
    std::unordered_map<TID, data::TSQLHistoriqueDonSynthese*> lignes_;
};

} // namespace ardela::members
