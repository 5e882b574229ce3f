#pragma once

// The settings of a cost-sharing group: the support (party 0) and its partners, their accounts,
// shares and mail texts, kept in the base's sectioned file "Mutualisation"; the checks of the
// settings and the amounts already shared and still to be repaid.

#include "foundation/core/money.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::foundation {
class TBloqueFile;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

using foundation::Money;

class EMutualisation : public foundation::Error {
public:
    using foundation::Error::Error;
};

class TObjetMutualisation {
public:
    // With a user key, the settings of that user's text file "/USERS/<key>/Mutualisation"
    // replace the base's.
    TObjetMutualisation(session::IBaseComptable& Base, const std::string& UserKey = {});

    static bool EstUneBaseUtilisantLaMutualisation(session::IBaseComptable& Base);
    // Writes the settings back to the base's file store, where the next opening reads them.
    void Enregistre();

    int NbPartenaire() const;
    void SetNbPartenaire(int Value);
    // One more partner, its missing accounts made.
    void AjoutePartenaire();
    // The party's missing fund and counterparty accounts: the roots themselves for the support,
    // new personal sub-accounts of the roots for a partner, named after it.
    void InitComptes(int Index);
    // Partners after Index move down one place; the last section goes.
    void SupprimePartenaire(int Index);

    std::string GetAbrege(int Index) const;
    void SetAbrege(int Index, const std::string& Value);
    std::string GetAna1(int Index) const;
    void SetAna1(int Index, const std::string& Value);
    std::string GetAna2(int Index) const;
    void SetAna2(int Index, const std::string& Value);
    std::string GetCompteBanque(int Index) const;
    void SetCompteBanque(int Index, const std::string& Value);
    std::string GetCompteTiers(int Index) const;
    // Also names the official account after the party and gives it to the partner's family.
    void SetCompteTiers(int Index, const std::string& Value);
    std::string GetFondRoulement(int Index) const;
    void SetFondRoulement(int Index, const std::string& Value);
    // Always 0 for the support, whose setter does nothing.
    std::int64_t GetNumeroFamille(int Index) const;
    void SetNumeroFamille(int Index, std::int64_t Value);
    double GetPourcentage(int Index) const;
    void SetPourcentage(int Index, double Value);
    std::string GetRacineCompteFondRoulement(int Index) const;
    void SetRacineCompteFondRoulement(int Index, const std::string& Value);
    std::string GetRacineCompteMutualisation(int Index) const;
    void SetRacineCompteMutualisation(int Index, const std::string& Value);
    std::string GetRacineCompteMutualisationInterne(int Index) const;
    void SetRacineCompteMutualisationInterne(int Index, const std::string& Value);
    std::string GetRacineCompteTiers(int Index) const;
    void SetRacineCompteTiers(int Index, const std::string& Value);
    static bool GetIsPivot(int Index) { return Index == 0; }

    // Identity data, read from the base's sector for the support and from the family row for a
    // partner; never stored in the settings.
    std::string GetNom(int Index) const;
    std::string GetAdresse(int Index, int Ligne) const;
    std::string GetCodePostal(int Index) const;
    std::string GetVille(int Index) const;
    std::string GetEmail(int Index) const;

    std::string CompteBanqueMutualisation() const;
    void SetCompteBanqueMutualisation(const std::string& Value);
    std::string CompteCaisseMutualisation() const;
    void SetCompteCaisseMutualisation(const std::string& Value);
    std::string MailExpediteur() const;
    void SetMailExpediteur(const std::string& Value);
    std::string MailSujet() const;
    void SetMailSujet(const std::string& Value);
    // Line breaks are stored as "%RL%" and come back as CR.
    std::string MailTexte() const;
    void SetMailTexte(const std::string& Value);
    std::string MailSignature() const;
    void SetMailSignature(const std::string& Value);
    std::string EtatEtat() const;
    std::string EtatFacture() const;

    // The shared balances of the current fiscal year and each party's part.
    void ReCalculMontantRemboursement();
    Money GetMontantARembourser(int Index) const;
    Money GetMontantRembourser(int Index) const;
    Money TotalRembourser() const { return FTotalRembourser; }
    Money TotalARembourser() const { return FTotalARembourser; }
    Money TotalRemboursementPivot() const { return FTotalRemboursementPivot; }
    Money TotalRemboursementPartenaire() const { return FTotalRemboursementPartenaire; }
    Money TotalARemboursementPivot() const { return FTotalARemboursementPivot; }
    Money TotalARemboursementPartenaire() const { return FTotalARemboursementPartenaire; }

    // The first failing rule's message, empty when the party passes.
    bool Valid(int Index, std::string& Message) const;
    bool ValidTous(std::string& Message) const;
    // The family number of the party whose counterparty account it is (0: the support or none).
    std::int64_t FamilleTiersMutualisaton(const std::string& Compte) const;

    // Column count and widths of a grid, under the grid's own section.
    void SauveInfoGrille(const std::string& NomGrille, const std::vector<int>& Largeurs);

private:
    static std::string Section(int Index);
    void VerifieIndex(int Index) const;
    std::string ReadPartie(int Index, const char* Cle, const std::string& Defaut) const;
    void WritePartie(int Index, const char* Cle, const std::string& Value);
    std::string ChampFamille(int Index, const std::string& Colonne) const;
    void NommeCompte(int Index, const std::string& Compte);

    foundation::TBloqueFile* fBq;
    session::IBaseComptable* FBase;
    Money FTotalRemboursementPivot;
    Money FTotalRemboursementPartenaire;
    Money FTotalRembourser;
    Money FTotalARembourser;
    std::vector<Money> FMontantARembourser;
    std::vector<Money> FMontantRembourser;
    Money FTotalARemboursementPivot;
    Money FTotalARemboursementPartenaire;
};

} // namespace ardela::accounting
