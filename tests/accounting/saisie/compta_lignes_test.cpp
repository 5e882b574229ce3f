// The builder of balanced operations: the form it chooses from the lines, its refusal of
// unbalanced operations, the multi-line entries it posts whole or not at all with the owner's
// mark, and the deletion of what a module posted.
#include "accounting/saisie/compta_lignes.h"

#include "accounting/saisie/saisie_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TMultiLigneType;
using foundation::TSaisieProprietaire;
using foundation::TTypeOperation;
using foundation::Value;

class ComptaLignes : public testing::Saisies {
protected:
    explicit ComptaLignes(bool http = false) : Saisies(http) {}

    TComptaLignes Builder(const std::string& libelle = "Amortissement")
    {
        return TComptaLignes(libelle, TSaisieProprietaire::spComposanteAmort, EncodeDate(2024, 6, 3), *base_,
                             "");
    }
    struct Ligne {
        bool Debit;
        std::string Compte;
        std::int64_t Centimes;
    };
    void Ajoute(TComptaLignes& b, const std::vector<Ligne>& lignes)
    {
        for (const auto& l : lignes) {
            b.Add(l.Debit, l.Compte, Money::FromCents(l.Centimes), "", "", "", false, 0, 0, 0, l.Compte, "");
        }
    }
};

TEST_F(ComptaLignes, TheFormFollowsTheKeyLines)
{
    const auto recette = TFormeCompta{TTypeOperation::C_OPERATION_RECETTE};
    const auto depense = TFormeCompta{TTypeOperation::C_OPERATION_DEPENSE};
    const auto multi = [](TMultiLigneType t) { return TFormeCompta{std::nullopt, t}; };
    struct Cas {
        const char* nom;
        std::vector<Ligne> lignes;
        TFormeCompta forme;
    };
    const std::vector<Cas> cas = {
        {"bank and income", {{true, "512000", 100}, {false, "706000", 100}}, recette},
        {"expense and bank", {{true, "606000", 100}, {false, "512000", 100}}, depense},
        {"bank and two incomes",
         {{true, "512000", 100}, {false, "706000", 60}, {false, "706000", 40}},
         multi(TMultiLigneType::MultiLigneRecette)},
        {"customer and income", {{true, "411000", 100}, {false, "706000", 100}}, recette},
        {"customer and two incomes",
         {{true, "411000", 100}, {false, "706000", 60}, {false, "706000", 40}},
         multi(TMultiLigneType::MultiLigneFacture)},
        {"two expenses and bank",
         {{true, "606000", 60}, {true, "606000", 40}, {false, "512000", 100}},
         multi(TMultiLigneType::MultiLigneDepense)},
        {"expense and income",
         {{true, "606000", 100}, {false, "706000", 100}},
         multi(TMultiLigneType::MultiLigneClassique)},
        {"two banks",
         {{true, "512000", 100}, {false, "530000", 100}},
         multi(TMultiLigneType::MultiLigneClassique)},
        {"bank and other",
         {{true, "512000", 100}, {false, "102000", 100}},
         multi(TMultiLigneType::MultiLigneRecette)},
        {"two debits two credits",
         {{true, "512000", 60}, {true, "606000", 40}, {false, "706000", 60}, {false, "756000", 40}},
         multi(TMultiLigneType::MultiLigneClassique)},
    };
    for (const auto& c : cas) {
        auto b = Builder();
        Ajoute(b, c.lignes);
        EXPECT_EQ(b.Forme(false, TMultiLigneType::MultiLigneClassique), c.forme) << c.nom;
        EXPECT_EQ(b.Forme(true, TMultiLigneType::MultiLigneBordereau),
                  multi(TMultiLigneType::MultiLigneBordereau))
            << c.nom;
    }
}

TEST_F(ComptaLignes, LinesAreTurnedDroppedOrRefusedByTheirRules)
{
    auto b = Builder();
    b.Add(false, "706000", Money::FromCents(-500), "", "A2", "", true, 0, 0, 0, "retour", "");
    b.Add(true, "512000", Money(), "", "", "", false, 0, 0, 0, "vide", "");
    b.Add(true, "102000", Money::FromCents(300), "L1", "A2", "C3", true, 0, 0, 0, "fonds", "");
    ASSERT_EQ(b.Lignes().size(), 2U) << "a zero line is dropped";
    EXPECT_TRUE(b.Lignes()[0].Debit) << "a negative credit is a debit";
    EXPECT_EQ(b.Lignes()[0].Montant, Money::FromCents(500));
    EXPECT_EQ(b.Lignes()[0].Analytique1, "9999");
    EXPECT_EQ(b.Lignes()[0].Analytique2, "A2");
    EXPECT_TRUE(b.Lignes()[0].Mutualise);
    EXPECT_EQ(b.Lignes()[1].Analytique1, "") << "only income and expense lines are analytic";
    EXPECT_FALSE(b.Lignes()[1].Mutualise);
    EXPECT_EQ(b.TotalDebit(), Money::FromCents(800));
    try {
        b.AddCredit("", Money::FromCents(100), "", "", "", "loyer");
        ADD_FAILURE() << "a line without account";
    } catch (const EComptaLignes& e) {
        EXPECT_STREQ(e.what(), "Opération impossible initialisez le compte loyer");
    }
    auto force = Builder();
    force.ForceGenere = true;
    force.AddDebit("512000", Money(), "", "", "", "bordereau");
    EXPECT_EQ(force.Lignes().size(), 1U) << "kept when forced";
}

TEST_F(ComptaLignes, OnlyAnExactlyBalancedOperationIsPosted)
{
    const auto avant = Nombre("SELECT count(*) FROM Saisie") + Nombre("SELECT count(*) FROM Multiligne");
    struct Cas {
        const char* nom;
        std::vector<Ligne> lignes;
        const char* debut;
    };
    for (const auto& c : std::vector<Cas>{
             {"one cent apart",
              {{true, "512000", 10001}, {false, "706000", 10000}},
              "Erreur TotalDebit<>TotalCredit"},
             {"nothing", {}, "Erreur TotalDebit et TotalCredit nul"},
         }) {
        auto b = Builder();
        Ajoute(b, c.lignes);
        try {
            b.Genere(false, TMultiLigneType::MultiLigneClassique);
            ADD_FAILURE() << c.nom << " posted";
        } catch (const EComptaLignes& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith(c.debut)) << c.nom;
        }
    }
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie") + Nombre("SELECT count(*) FROM Multiligne"), avant);
}

TEST_F(ComptaLignes, AMultiLineOperationIsPostedWholeWithItsOwnerOrNotAtAll)
{
    // the last row is refused by the base once the header and the first rows are written
    seed_->Execute("CREATE TRIGGER refus BEFORE INSERT ON Saisie WHEN (SELECT count(*) FROM Saisie WHERE "
                   "Ventilation=NEW.Ventilation)>=2 BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    auto echec = Builder();
    Ajoute(echec, {{true, "512000", 1000}, {false, "706000", 600}, {false, "706000", 400}});
    echec.Genere(false, TMultiLigneType::MultiLigneClassique);
    EXPECT_TRUE(echec.GenereError());
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 0);
    seed_->Execute("DROP TRIGGER refus");

    auto b = Builder();
    Ajoute(b, {{true, "512000", 1000}, {false, "706000", 600}, {false, "706000", 400}});
    const std::string numero = b.Genere(false, TMultiLigneType::MultiLigneClassique);
    ASSERT_FALSE(b.GenereError()) << numero;
    EXPECT_EQ(numero, "2024-MultiLigne-" + std::to_string(b.LastNumero()));
    const auto n = std::to_string(b.LastNumero());
    const auto marque = std::to_string(static_cast<int>(TSaisieProprietaire::spComposanteAmort));
    EXPECT_EQ(
        Nombre("SELECT count(*) FROM Multiligne WHERE TypeMultiligne=1 AND Numero=ID AND Proprietaire=" +
               marque + " AND ID=" + n),
        1)
        << "one treasury line against the credits: a receipt";
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Proprietaire=" + marque + " AND Ventilation=" + n),
              3);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Libelle='Amortissement706000' AND Ventilation=" + n),
              2);
}

TEST_F(ComptaLignes, OnlyWhatTheModulePostedInTheYearIsDeleted)
{
    auto b = Builder();
    Ajoute(b, {{true, "512000", 1000}, {false, "706000", 600}, {false, "706000", 400}});
    const std::string numero = b.Genere(false, TMultiLigneType::MultiLigneClassique);
    ASSERT_FALSE(b.GenereError()) << numero;
    const auto n = std::to_string(b.LastNumero());

    EXPECT_TRUE(TComptaLignes::IsEffacable(*base_, numero));
    EXPECT_FALSE(TComptaLignes::IsEffacable(*base_, "2023-MultiLigne-" + n));
    EXPECT_FALSE(
        TComptaLignes::EffaceLigne(*base_, "2023-MultiLigne-" + n, TSaisieProprietaire::spComposanteAmort))
        << "another fiscal year";
    EXPECT_FALSE(TComptaLignes::EffaceLigne(*base_, numero, TSaisieProprietaire::spEmpruntContracte))
        << "another module";
    // a row the person typed into it, without any owner
    seed_->Execute("UPDATE Saisie SET Proprietaire=NULL WHERE Montant=(SELECT min(Montant) FROM Saisie) AND "
                   "Ventilation=" +
                   n);
    EXPECT_FALSE(TComptaLignes::EffaceLigne(*base_, numero, TSaisieProprietaire::spComposanteAmort));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=" + n), 3);

    seed_->Execute("UPDATE Saisie SET Proprietaire=" +
                   std::to_string(static_cast<int>(TSaisieProprietaire::spComposanteAmort)) +
                   " WHERE Ventilation=" + n);
    EXPECT_TRUE(TComptaLignes::EffaceLigne(*base_, numero, TSaisieProprietaire::spComposanteAmort));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=1 AND Ventilation=" + n), 3);
    EXPECT_EQ(Nombre("SELECT Status FROM Multiligne WHERE ID=" + n), 1);

    for (const char* faux : {"2024", "2024-Recette", "x-Recette-3", "2024-Recette-3a"}) {
        EXPECT_THROW(TComptaLignes::EffaceLigne(*base_, faux, TSaisieProprietaire::spComposanteAmort),
                     EComptaLignes)
            << faux;
    }
}

class ComptaLignesHttp : public ComptaLignes {
protected:
    ComptaLignesHttp() : ComptaLignes(true) {}
};

TEST_F(ComptaLignesHttp, TwoLinesOnABankAndAnIncomeAreOneReceipt)
{
    auto b = Builder();
    b.Add(true, "512000", Money::FromCents(2500), "", "", "", false, 0, 0, 0, "banque", "");
    b.Add(false, "706000", Money::FromCents(2500), "L1", "", "", false, 0, 0, 0, "produit", "");
    const std::string numero = b.Genere(false, TMultiLigneType::MultiLigneClassique);
    ASSERT_FALSE(b.GenereError()) << numero;
    data::TSQLSaisie saisie;
    ASSERT_TRUE(
        seed_->Retrieve("Origine=?", {Value(static_cast<int>(TTypeOperation::C_OPERATION_RECETTE))}, saisie));
    EXPECT_EQ(numero, "2024-Recette-" + std::to_string(saisie.ID));
    EXPECT_EQ(saisie.CodeArticle, "706000");
    EXPECT_EQ(saisie.ModePaiement, "512000");
    EXPECT_EQ(saisie.CodeAnalytique1, "L1");
    EXPECT_EQ(saisie.Proprietaire, static_cast<int>(TSaisieProprietaire::spComposanteAmort));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE NumeroSaisie=" + std::to_string(saisie.ID)), 2);

    EXPECT_TRUE(TComptaLignes::EffaceLigne(*base_, numero, TSaisieProprietaire::spComposanteAmort));
    EXPECT_EQ(Nombre("SELECT Status FROM Saisie WHERE ID=" + std::to_string(saisie.ID)), 1);
}

} // namespace
} // namespace ardela::accounting
