// The rules of the entries frame that read only the fiscal year of the base, run on the roles
// answered from memory: no base is opened, and any reach for the store raises.
#include "accounting/emprunts/ecriture_emprunt.h"
#include "accounting/immobilisations/ecriture_immobilisation.h"
#include "testing/session/role_fake.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TDateTime;
using session::testing::ERoleFake;
using session::testing::RoleFake;

// A fiscal year from 1 July 2024 to 30 June 2025, as an association that does not follow the
// calendar has it.
RoleFake ExerciceDecale()
{
    RoleFake base;
    base.Debut = EncodeDate(2024, 7, 1);
    base.Fin = EncodeDate(2025, 6, 30);
    return base;
}

TEST(EcritureSurRoles, WhatMayBePostedFollowsTheFiscalYearBounds)
{
    auto base = ExerciceDecale();
    struct Cas {
        TDateTime date;
        bool achat;         // purchase of a component, dated that day
        bool pret;          // initial entry of a loan lent that day
        bool remboursement; // repayment due that day
    };
    const Cas cas[] = {
        {EncodeDate(2024, 6, 30), false, false, false},
        {EncodeDate(2024, 7, 1), true, true, true},
        {EncodeDate(2025, 1, 15), true, true, true},
        // the last day takes a purchase and a loan, a repayment only before it
        {EncodeDate(2025, 6, 30), true, true, false},
        {EncodeDate(2025, 7, 1), false, false, false},
    };
    for (const auto& c : cas) {
        TTreeDataType_Immo composante;
        composante.fValeurAchat = Money::FromUnits(1200);
        composante.fDateAchat = c.date;
        EXPECT_EQ(PeutPasserAchat(base, composante), c.achat) << c.date.Value();
        TTreeDataType_Emp emprunt;
        emprunt.DatePret = c.date;
        EXPECT_EQ(PeutPasserEmpruntInitial(base, emprunt), c.pret) << c.date.Value();
        TTreeDataType_Emp remboursement;
        remboursement.DateOperation = c.date;
        EXPECT_EQ(PeutPasserRemboursement(base, remboursement), c.remboursement) << c.date.Value();
    }

    // already posted, or of no value: nothing to post whatever the date
    TTreeDataType_Immo postee;
    postee.fValeurAchat = Money::FromUnits(1200);
    postee.fDateAchat = EncodeDate(2025, 1, 15);
    postee.NumeroSaisieInitial = "12";
    EXPECT_FALSE(PeutPasserAchat(base, postee));
    postee.NumeroSaisieInitial.clear();
    postee.fValeurAchat = Money();
    EXPECT_FALSE(PeutPasserAchat(base, postee));
}

TEST(EcritureSurRoles, TheDepreciationGroupIsTitledByTheKindOfFiscalYear)
{
    RoleFake civile;
    EXPECT_EQ(TitreGroupeAmortissement(civile, EncodeDate(2024, 12, 31)),
              "Opération d'amortissement à passer pour l'exercice 2024");
    auto decale = ExerciceDecale();
    EXPECT_TRUE(
        TitreGroupeAmortissement(decale, EncodeDate(2025, 6, 30)).starts_with("Pour l'exercice 2025-"));
}

TEST(EcritureSurRoles, TheFakeRefusesWhatOnlyABaseHolds)
{
    RoleFake base;
    EXPECT_THROW(base.RestClient(), ERoleFake);
    EXPECT_THROW(base.Fichiers().InfoConfig(), ERoleFake);
    auto& numeros = base.Numerotation();
    base.Prefixes[foundation::TTypePiece::tpFacture] = "FA";
    EXPECT_EQ(numeros.NumeroPieceCreer(foundation::TTypePiece::tpFacture, base.Horloge), 1);
    EXPECT_EQ(numeros.NumeroPieceCreer(foundation::TTypePiece::tpFacture, base.Horloge), 2);
    EXPECT_EQ(numeros.TypePiece("FA2"), foundation::TTypePiece::tpFacture);
}

} // namespace
} // namespace ardela::accounting
