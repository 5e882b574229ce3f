// The entries of the fixed assets: the tree of the current fiscal year, what a component allows,
// and the depreciation and purchase entries posted once, whole, with their numbers written back.
#include "accounting/immobilisations/ecriture_immobilisation.h"

#include "accounting/immobilisations/gestion_immobilisation.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/model/records_immobilisations.h"
#include "foundation/work/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

class EcrituresImmobilisation : public testing::Saisies {
protected:
    // The accounts that the components below name for the asset, its depreciation and the yearly
    // charge.
    EcrituresImmobilisation()
    {
        Compte("215400");
        Compte("281540");
        Compte("681120");
    }

    // An asset of one component bought on `achat`, depreciated straight-line over 5 years, with
    // its table stored.
    void Immobilisation(std::int32_t numero, const char* nom, foundation::TDateTime achat, const char* valeur,
                        bool sortie = false)
    {
        data::TSQLImmobilisation immo;
        immo.Numero = numero;
        immo.Nom = nom;
        immo.Sortie = sortie;
        seed_->Add(immo);
        data::TSQLComposante c;
        // The component of asset 1 is number 10, that of asset 2 is 20. The tests use these
        // numbers to find the row and to build the voucher number.
        c.Numero = numero * 10;
        c.Numero_immobilisation = numero;
        c.Nom = std::string(nom) + " : moteur";
        // Both depreciation periods receive the same date, method, duration and rate, so the
        // figures do not depend on which one is used. Over 5 years the yearly rate is 100 / 5 =
        // 20.
        c.DateAchat = c.DatePeriode1 = c.DatePeriode2 = achat;
        c.TypeImmobilisation1 = c.TypeImmobilisation2 = data::kMethodeLineaire;
        c.Duree1 = c.Duree2 = 5;
        c.Taux1 = c.Taux2 = 20;
        c.ValeurAchat = Money::Parse(valeur);
        c.CompteImmo = "215400";
        c.CompteCredit = "281540";
        c.CompteDebit = "681120";
        c.CodeAnalytique1 = "L1";
        seed_->Add(c);
        // The table is worked out for the base's current fiscal year, the same one the tree and
        // the postings refer to.
        const TExerciceCourant exercice{base_->DebutExercice(), base_->FinExercice()};
        // Stored last, from the finished component. Its lines are where a posting writes its
        // number back, so without them a depreciation cannot be completed.
        EnregistreTableauAmortissement(*seed_, CalculTableauAmortissement(exercice, c), numero, c.Numero);
    }
    // Returns a reference into the tree, so a change made through it is seen by later calls on the
    // same node. It is valid as long as the tree is; an index past the end throws.
    TTreeDataType_Immo& Composante(NoeudEcriture& racine, std::size_t i = 0)
    {
        return *ComposantesSous(racine).at(i);
    }
    std::int64_t Ecritures() { return Nombre("SELECT count(*) FROM Saisie WHERE Status=0"); }
    // A null value reads as an empty text, so a cleared number and one not yet set look the same.
    std::string Stocke(const std::string& sql) { return seed_->OneFieldValue(sql)->ToTextOr(""); }
};

TEST_F(EcrituresImmobilisation, TheTreeShowsTheFiguresOfTheYear)
{
    Immobilisation(1, "Orgue", EncodeDate(2024, 5, 15), "10000");
    Immobilisation(2, "Camion", EncodeDate(2023, 1, 1), "3000");

    // Without a number the tree holds all the assets under one top node; with a number that asset
    // becomes the top.
    auto toutes = ConstruitArbreImmobilisation(*base_, std::nullopt);
    EXPECT_EQ(toutes->Nom, "Toutes");
    ASSERT_EQ(toutes->Enfants.size(), 2U);
    const auto& orgue = Composante(*toutes, 0);
    // 15 May to 31 December: 7 months and 17 days, 227/360 of 2,000.00
    EXPECT_EQ(orgue.fValeurAmmortissment, Money::FromCents(126111));
    // The entry is dated on the last day of the fiscal year, not on the purchase or on the day of
    // posting.
    EXPECT_EQ(orgue.DateOperation, EncodeDate(2024, 12, 31));
    EXPECT_EQ(orgue.CompteDebit, "681120");
    // 3,000.00 over 5 years is 600.00 a year; with 2023 and 2024 deducted, 1,800.00 remain.
    EXPECT_EQ(Composante(*toutes, 1).fValeurResiduel, Money::FromCents(180000));
    // The cast is unchecked: it relies on the top node carrying data of the same type as its
    // components, filled with their sum.
    const auto& somme = static_cast<const TTreeDataType_Immo&>(*toutes->Data);
    EXPECT_EQ(somme.fValeurAmmortissment, Money::FromCents(126111 + 60000));

    auto une = ConstruitArbreImmobilisation(*base_, 2);
    EXPECT_EQ(une->Nom, "Camion") << "a single asset is the top node";
    EXPECT_EQ(une->Data->DataType, TTtreeType::Amortissement);
    EXPECT_EQ(TitreGroupeAmortissement(*base_, EncodeDate(2024, 12, 31)),
              "Opération d'amortissement à passer pour l'exercice 2024");
}

TEST_F(EcrituresImmobilisation, WhatAComponentAllows)
{
    struct Cas {
        const char* nom;
        bool sortie;
        const char* ligneSaisie;
        std::int64_t amortissement;
        foundation::TDateTime achat;
        bool amortir;
        bool acheter;
    };
    // The last day of the year, which is still inside for a purchase. The two refused dates lie
    // outside the year, 31 December 2023 by one day and 1 January 2025 by one day.
    const auto dansAnnee = EncodeDate(2024, 12, 31);
    // The later cases change one value from the first. An exit, an existing number or a zero
    // amount blocks the depreciation and leaves the purchase possible; a purchase date outside the
    // year does the reverse.
    for (const auto& c : std::vector<Cas>{
             {"free to post", false, "", 100, dansAnnee, true, true},
             {"left the inventory", true, "", 100, dansAnnee, false, true},
             {"already posted", false, "2024-MultiLigne-3", 100, dansAnnee, false, true},
             {"nothing to depreciate", false, "", 0, dansAnnee, false, true},
             {"bought the year before", false, "", 100, EncodeDate(2023, 12, 31), true, false},
             {"bought the next year", false, "", 100, EncodeDate(2025, 1, 1), true, false},
         }) {
        TTreeDataType_Immo data;
        data.FSortieInventaire = c.sortie;
        data.LigneSaisie = c.ligneSaisie;
        data.fValeurAmmortissment = Money::FromCents(c.amortissement);
        data.fValeurAchat = Money::FromCents(1000);
        data.fDateAchat = c.achat;
        EXPECT_EQ(PeutPasserAmortissement(data), c.amortir) << c.nom;
        EXPECT_EQ(PeutPasserAchat(*base_, data), c.acheter) << c.nom;
    }
}

TEST_F(EcrituresImmobilisation, ADepreciationIsPostedOnceWithItsNumberWrittenBack)
{
    Immobilisation(1, "Orgue", EncodeDate(2024, 5, 15), "10000");
    auto arbre = ConstruitArbreImmobilisation(*base_, std::nullopt);
    auto& orgue = Composante(*arbre);
    ASSERT_TRUE(PasseAmortissement(*base_, orgue));

    // A copy, because the node's own number is emptied by the erasure further down.
    const std::string numero = orgue.LigneSaisie;
    EXPECT_THAT(numero, ::testing::StartsWith("2024-MultiLigne-"));
    EXPECT_EQ(Stocke("SELECT NumeroSaisie FROM LigneImmobilisation WHERE DateOperation LIKE '2024-12-31%'"),
              numero);
    // The last part of the number is the ID of the Multiligne row and the Ventilation of its
    // Saisie rows: "2024-MultiLigne-3" gives 3.
    const auto ventilation = numero.substr(numero.rfind('-') + 1);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Ventilation=" + ventilation +
                     " AND Montant=1261.11 AND CodeArticle IN ('681120','281540')"),
              2)
        << "681 debited and 281 credited for 1,261.11";
    EXPECT_EQ(Stocke("SELECT CodeAnalytique1 FROM Saisie WHERE CodeArticle='681120'"), "L1");
    EXPECT_EQ(Stocke("SELECT Libelle FROM Multiligne WHERE ID=" + ventilation),
              "Amortissement \"Orgue : moteur\" achat du 15/05/2024");
    EXPECT_EQ(
        Stocke("SELECT NumeroPiece FROM Multiligne WHERE ID=" + ventilation),
        base_->NumeroPieceNormalise(foundation::TTypePiece::tpImmobilisation, base_->FinExercice(), 10));
    // Taken before the repeated attempts, to show that they add nothing to the entries or to the
    // ledger.
    const auto lignes = Ecritures();
    const auto grandLivre = Nombre("SELECT count(*) FROM Ecriture");

    // the node of the same frame, and a tree built before the posting, both find the number
    EXPECT_FALSE(PasseAmortissement(*base_, orgue)) << "the same node";
    auto perime = ConstruitArbreImmobilisation(*base_, std::nullopt);
    // Emptied by hand, so the node looks as if it had been read before the posting; the refusal
    // then has to come from the stored line.
    Composante(*perime).LigneSaisie.clear();
    EXPECT_FALSE(PasseAmortissement(*base_, Composante(*perime))) << "a node read before the posting";
    // The refused attempt also brings the node up to date with the number found in the base.
    EXPECT_EQ(Composante(*perime).LigneSaisie, numero);
    EXPECT_EQ(Ecritures(), lignes);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture"), grandLivre);
    const std::string deja =
        "L'écriture d'amortissement de la composante Orgue : moteur est déjà enregistrée " + numero +
        " elle n'est donc pas générée";
    // The access to the last message but one needs at least two, as the subtraction would wrap
    // round on a shorter list.
    ASSERT_GE(interaction_.asked().size(), 2U);
    EXPECT_EQ(interaction_.asked().back().text, deja);
    EXPECT_EQ(interaction_.asked()[interaction_.asked().size() - 2].text, deja);

    // Clears the number in the node and in the stored line as well as the entry, which is what
    // allows a new posting at the end.
    ASSERT_TRUE(EffaceAmortissement(*base_, orgue));
    EXPECT_EQ(orgue.LigneSaisie, "");
    EXPECT_EQ(Stocke("SELECT NumeroSaisie FROM LigneImmobilisation WHERE DateOperation LIKE '2024-12-31%'"),
              "");
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=" + ventilation), 0);
    EXPECT_TRUE(PasseAmortissement(*base_, orgue)) << "posted again once erased";
}

TEST_F(EcrituresImmobilisation, AnEntryThatCannotBeCompletedLeavesNothing)
{
    Immobilisation(1, "Orgue", EncodeDate(2024, 5, 15), "10000");
    // Done before the tree is built, since the node takes its accounts from the component at that
    // moment.
    seed_->Execute("UPDATE Composante SET CompteCredit=''");
    auto arbre = ConstruitArbreImmobilisation(*base_, std::nullopt);
    EXPECT_FALSE(PasseAmortissement(*base_, Composante(*arbre)));
    EXPECT_EQ(interaction_.asked().back().text,
              "Opération impossible initialisez le compte \"amortissement\"");

    // the line disappears under the frame: the entry posted for it is undone
    seed_->Execute("UPDATE Composante SET CompteCredit='281540'");
    // Built again to pick up the restored account, and before the lines are deleted, so the node
    // still stands for a line that no longer exists.
    arbre = ConstruitArbreImmobilisation(*base_, std::nullopt);
    seed_->Execute("DELETE FROM LigneImmobilisation");
    EXPECT_FALSE(PasseAmortissement(*base_, Composante(*arbre)));
    EXPECT_EQ(Composante(*arbre).LigneSaisie, "");
    // Counted whatever the status, so not even a cancelled entry may remain.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 0);
}

TEST_F(EcrituresImmobilisation, APurchaseIsCreditedOnTheBankChosenOnce)
{
    Immobilisation(1, "Orgue", EncodeDate(2024, 5, 15), "10000");
    Immobilisation(2, "Camion", EncodeDate(2024, 6, 1), "3000", true);
    auto arbre = ConstruitArbreImmobilisation(*base_, std::nullopt);
    // Passed to the successive calls, which fill it from the choice and use it again instead of
    // asking.
    std::string banque;
    int choix = 0;
    const TChoixBanque annule = [&]() -> std::optional<std::string> {
        ++choix;
        return std::nullopt;
    };
    // The choice is cancelled, so banque stays empty and the next call asks again.
    EXPECT_FALSE(PasseAchat(*base_, Composante(*arbre, 0), banque, annule));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 0) << "a cancelled choice posts nothing";

    const TChoixBanque choisit = [&]() -> std::optional<std::string> {
        ++choix;
        return "512000";
    };
    // Queued before the call, because the confirmation is asked inside it.
    interaction_.QueueAnswer(foundation::Answer::No);
    EXPECT_FALSE(PasseAchat(*base_, Composante(*arbre, 0), banque, choisit));
    EXPECT_EQ(interaction_.Dialogs().back().text,
              "Passer l'écriture d'achat de la composante Orgue : moteur : 10 000,00 € au débit du compte "
              "215400 et au crédit du compte 512000 ?");
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 0) << "a purchase not confirmed posts nothing";
    // One answer for each of the two purchases that follow.
    interaction_.QueueAnswer(foundation::Answer::Yes);
    interaction_.QueueAnswer(foundation::Answer::Yes);
    ASSERT_TRUE(PasseAchat(*base_, Composante(*arbre, 0), banque, choisit));
    ASSERT_TRUE(PasseAchat(*base_, Composante(*arbre, 1), banque, choisit)) << "a purchase whatever the exit";
    // One call for the cancelled choice and one for the purchase then declined: the account is
    // kept even when the confirmation is refused, so the two purchases posted did not ask.
    EXPECT_EQ(choix, 2) << "the account chosen serves the next purchase";
    EXPECT_EQ(Stocke("SELECT NumeroSaisieInitial FROM Composante WHERE Numero=10"),
              Composante(*arbre, 0).NumeroSaisieInitial);
    const auto ventilation = Composante(*arbre, 0).NumeroSaisieInitial.substr(
        Composante(*arbre, 0).NumeroSaisieInitial.rfind('-') + 1);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Ventilation=" + ventilation +
                     " AND Montant=10000 AND CodeArticle IN ('215400','512000')"),
              2);
    EXPECT_EQ(Stocke("SELECT Libelle FROM Multiligne WHERE ID=" + ventilation),
              "Achat \"Orgue : moteur\" du 15/05/2024");
    // No answer is queued here, as an entry already recorded is refused without a confirmation.
    EXPECT_FALSE(PasseAchat(*base_, Composante(*arbre, 0), banque, choisit));
    EXPECT_THAT(
        interaction_.asked().back().text,
        ::testing::StartsWith("L'écriture d'achat de la composante Orgue : moteur est déjà enregistrée"));

    EXPECT_FALSE(PasseAmortissement(*base_, Composante(*arbre, 1))) << "the asset left the inventory";
}

TEST_F(EcrituresImmobilisation, TheBatchPostsEachAssetOnceAndSkipsWhatCannotBe)
{
    Immobilisation(1, "Orgue", EncodeDate(2024, 5, 15), "10000");
    Immobilisation(2, "Camion", EncodeDate(2024, 6, 1), "3000", true);
    // Bought in 2010 over 5 years, so it is fully depreciated long before 2024 and has nothing to
    // post.
    Immobilisation(3, "Cloche", EncodeDate(2010, 1, 1), "800");
    auto toutes = ConstruitArbreImmobilisation(*base_, std::nullopt);
    foundation::TProgress progress(0);
    // Orgue alone is posted: Camion has left the inventory and Cloche has no amount for the year.
    EXPECT_EQ(PasseAmortissements(*base_, *toutes, &progress), 1);
    // The bar advances for the skipped assets as well, so it reaches the number of assets and not
    // the number of entries.
    EXPECT_EQ(progress.Position(), 3U) << "once per asset";
    EXPECT_EQ(progress.Msg(), "Cloche");
    const auto dits = [&](const char* texte) {
        return std::ranges::count_if(interaction_.asked(),
                                     [&](const auto& a) { return a.text.find(texte) != std::string::npos; });
    };
    EXPECT_EQ(dits("Camion") + dits("Cloche"), 0) << "what cannot be posted is skipped silently";
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 1);

    // The progress is optional, and a second run over the same tree posts nothing more.
    EXPECT_EQ(PasseAmortissements(*base_, *toutes, nullptr), 0);
    EXPECT_EQ(dits("est déjà enregistrée"), 1) << "the one posted says so";
    // Given the node of one asset, the erasure handles the components under it and returns how
    // many entries it removed.
    EXPECT_EQ(EffaceAmortissements(*base_, *toutes->Enfants[0], nullptr), 1);
    // A null number is not counted either, since a comparison with null is not true in SQL.
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneImmobilisation WHERE NumeroSaisie<>''"), 0);
}

} // namespace
} // namespace ardela::accounting
