// The builder of balanced operations: the form it chooses from the lines, its refusal of
// unbalanced operations, the multi-line entries it posts whole or not at all with the owner's
// mark, and the deletion of what a module posted.
#include "accounting/saisie/compta_lignes.h"

#include "accounting/saisie/echange_multiligne.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/connection/qd_connection_datasets.h"
#include "foundation/serialisation/ardela_bin_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TMultiLigneType;
using foundation::TSaisieProprietaire;
using foundation::TTypeOperation;
using foundation::Value;

// Test bed of the builder tests. Lines are assembled in memory by a builder and only reach the
// base when Genere or GenereExportEfface runs. The tests use seed_ and Nombre to write and count
// rows directly, without going through the builder they check.
class ComptaLignes : public testing::Saisies {
protected:
    explicit ComptaLignes(bool http = false) : Saisies(http) {}

    // Every builder shares one owner, spComposanteAmort, and the date 3 June 2024. The numbers
    // expected below therefore start with "2024-", and only a deletion asked under that same owner
    // can succeed.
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
    // The account is also passed as the sub-label, so a posted line is labelled "Amortissement
    // 706000". The multi-line test counts rows on that text, so changing this argument would break
    // it.
    void Ajoute(TComptaLignes& b, const std::vector<Ligne>& lignes)
    {
        for (const auto& l : lignes) {
            b.Add(l.Debit, l.Compte, Money::FromCents(l.Centimes), "", "", "", false, 0, 0, 0, l.Compte, "");
        }
    }
};

TEST_F(ComptaLignes, TheFormFollowsTheKeyLines)
{
    // A form is either a single operation, held in the first field, or a multi-line kind, held in
    // the second with the first left at nullopt. The two are never both set in this table.
    const auto recette = TFormeCompta{TTypeOperation::C_OPERATION_RECETTE};
    const auto depense = TFormeCompta{TTypeOperation::C_OPERATION_DEPENSE};
    const auto multi = [](TMultiLigneType t) { return TFormeCompta{std::nullopt, t}; };
    struct Cas {
        const char* nom;
        std::vector<Ligne> lignes;
        TFormeCompta forme;
    };
    // The form depends on the nature of the accounts as well as on the number of lines. A bank
    // facing one income line is a single receipt, while the same bank facing 102000, which is
    // neither income nor expense, becomes a multi-line receipt although it too has two lines. With
    // two lines on each side no line stands alone against the others, so the entry is classic.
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
        // With false the lines decide and the kind passed does not count: a bank against one
        // income line gives a single receipt although MultiLigneClassique is passed.
        EXPECT_EQ(b.Forme(false, TMultiLigneType::MultiLigneClassique), c.forme) << c.nom;
        // With true the kind passed wins over the lines, so even a pair that would make a single
        // receipt becomes a multi-line slip.
        EXPECT_EQ(b.Forme(true, TMultiLigneType::MultiLigneBordereau),
                  multi(TMultiLigneType::MultiLigneBordereau))
            << c.nom;
    }
}

TEST_F(ComptaLignes, LinesAreTurnedDroppedOrRefusedByTheirRules)
{
    auto b = Builder();
    // A credit of -5,00 enters as a debit of 5,00. On an income account the empty first analytic
    // code is filled with 9999, the given "A2" is kept and the shared flag is retained.
    b.Add(false, "706000", Money::FromCents(-500), "", "A2", "", true, 0, 0, 0, "retour", "");
    b.Add(true, "512000", Money(), "", "", "", false, 0, 0, 0, "vide", "");
    // Account 102000 is neither income nor expense, so its three analytic codes and its shared
    // flag are discarded even though the caller gave them.
    b.Add(true, "102000", Money::FromCents(300), "L1", "A2", "C3", true, 0, 0, 0, "fonds", "");
    // An assertion rather than an expectation, because the lines below are read by index and would
    // run past the end if fewer were kept.
    ASSERT_EQ(b.Lignes().size(), 2U) << "a zero line is dropped";
    EXPECT_TRUE(b.Lignes()[0].Debit) << "a negative credit is a debit";
    EXPECT_EQ(b.Lignes()[0].Montant, Money::FromCents(500));
    EXPECT_EQ(b.Lignes()[0].Analytique1, "9999");
    EXPECT_EQ(b.Lignes()[0].Analytique2, "A2");
    EXPECT_TRUE(b.Lignes()[0].Mutualise);
    EXPECT_EQ(b.Lignes()[1].Analytique1, "") << "only income and expense lines are analytic";
    EXPECT_FALSE(b.Lignes()[1].Mutualise);
    // The turned credit of 5,00 and the debit of 3,00 make 8,00. The total is therefore taken
    // after the signs are put right.
    EXPECT_EQ(b.TotalDebit(), Money::FromCents(800));
    try {
        // The refusal comes when the line is added, not at posting, and the message ends with the
        // sub-label so that the person knows which account to set up.
        b.AddCredit("", Money::FromCents(100), "", "", "", "loyer");
        ADD_FAILURE() << "a line without account";
    } catch (const EComptaLignes& e) {
        EXPECT_STREQ(e.what(), "Opération impossible initialisez le compte loyer");
    }
    auto force = Builder();
    // The flag is set before the line is added because a zero line is dropped on entry. Set
    // afterwards, it would have no line left to keep.
    force.ForceGenere = true;
    force.AddDebit("512000", Money(), "", "", "", "bordereau");
    EXPECT_EQ(force.Lignes().size(), 1U) << "kept when forced";
}

TEST_F(ComptaLignes, OnlyAnExactlyBalancedOperationIsPosted)
{
    // The two tables are counted together before and after, so a header left without lines would
    // show up just as well as stray lines.
    const auto avant = Nombre("SELECT count(*) FROM Saisie") + Nombre("SELECT count(*) FROM Multiligne");
    struct Cas {
        const char* nom;
        std::vector<Ligne> lignes;
        const char* debut;
    };
    // The first case puts 1234567,01 against 1234567,00, so a gap of one cent on a large total
    // must be enough to refuse. The second has equal totals, both zero, which a mere comparison of
    // the sides would let through, hence its own message.
    for (const auto& c : std::vector<Cas>{
             {"one cent apart",
              {{true, "512000", 123456701}, {false, "706000", 123456700}},
              "Erreur TotalDebit<>TotalCredit dans TComptaLignes.Genere (Debit= 1234567,01 Credit= 1234567"},
             {"nothing", {}, "Erreur TotalDebit et TotalCredit nul"},
         }) {
        auto b = Builder();
        Ajoute(b, c.lignes);
        try {
            // A refusal on the totals is an exception, unlike a refusal by the base, which Genere
            // reports through GenereError. Callers have to handle both ways.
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
    // The trigger lets two rows of the entry in and refuses the third. Genere does not throw here:
    // the failure is read from GenereError, so a caller that ignores it would take the entry as
    // posted.
    echec.Genere(false, TMultiLigneType::MultiLigneClassique);
    EXPECT_TRUE(echec.GenereError());
    // Two lines and the header had been written when the third line failed. Finding none of them
    // shows that the posting is a single transaction.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 0);
    // With the trigger still there, the third line of the next entry would be refused as well, and
    // the successful case could not be tested with the same lines.
    seed_->Execute("DROP TRIGGER refus");

    auto b = Builder();
    Ajoute(b, {{true, "512000", 1000}, {false, "706000", 600}, {false, "706000", 400}});
    // The text returned is made of the year, the form and the ID of the header. It is the handle
    // that IsEffacable and EffaceLigne take later, so a module has to keep it to delete its entry.
    const std::string numero = b.Genere(false, TMultiLigneType::MultiLigneClassique);
    ASSERT_FALSE(b.GenereError()) << numero;
    EXPECT_EQ(numero, "2024-MultiLigne-" + std::to_string(b.LastNumero()));
    // The header's ID is what ties the entry together: each line carries it in Ventilation.
    const auto n = std::to_string(b.LastNumero());
    const auto marque = std::to_string(static_cast<int>(TSaisieProprietaire::spComposanteAmort));
    // The classic kind passed to Genere is not the one stored, since false leaves the choice to
    // the lines. The header also repeats its own ID in Numero and carries the owner's mark, like
    // its lines.
    EXPECT_EQ(
        Nombre("SELECT count(*) FROM Multiligne WHERE TypeMultiligne=1 AND Numero=ID AND Proprietaire=" +
               marque + " AND ID=" + n),
        1)
        << "one treasury line against the credits: a receipt";
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Proprietaire=" + marque + " AND Ventilation=" + n),
              3);
    // The label of a line is the builder's label, a space, then the line's sub-label. The two
    // credits share the account 706000 and so the same text, which gives two rows.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Libelle='Amortissement 706000' AND Ventilation=" + n),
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
    // The ID is that of a real entry and only the year in front of it is wrong. The year is
    // checked too, so an ID alone is not enough to reach an entry.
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
    // The smallest line, 4,00, lost its owner, and that one row blocks the deletion of the whole
    // entry. All three lines keep Status 0, so the other two were not deleted on the way.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=" + n), 3);

    // Giving the mark back to all three lines removes the only obstacle, so the success that
    // follows comes from the owner and from no other change.
    seed_->Execute("UPDATE Saisie SET Proprietaire=" +
                   std::to_string(static_cast<int>(TSaisieProprietaire::spComposanteAmort)) +
                   " WHERE Ventilation=" + n);
    EXPECT_TRUE(TComptaLignes::EffaceLigne(*base_, numero, TSaisieProprietaire::spComposanteAmort));
    // Deletion only marks the rows: the three lines and their header stay in the base with Status
    // 1. Queries for live entries therefore have to filter on Status.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=1 AND Ventilation=" + n), 3);
    EXPECT_EQ(Nombre("SELECT Status FROM Multiligne WHERE ID=" + n), 1);

    // A malformed number throws, while a well-formed one that may not be deleted gives false. The
    // cases are a missing form and ID, a missing ID, a year that is not a number, and an ID
    // followed by a letter, which must not be read as 3.
    for (const char* faux : {"2024", "2024-Recette", "x-Recette-3", "2024-Recette-3a"}) {
        EXPECT_THROW(TComptaLignes::EffaceLigne(*base_, faux, TSaisieProprietaire::spComposanteAmort),
                     EComptaLignes)
            << faux;
    }
}

TEST_F(ComptaLignes, ATreasuryLineWithoutAccountTakesTheOnePickedAndKeepsIt)
{
    // Adds an account to the chart copy of user 1 in sector 1. Visibility and year are parameters
    // because they are two of the criteria by which the picker's list is filtered.
    const auto tresorerie = [&](const std::string& numero, bool visible, std::int32_t exercice = 2024) {
        // the person's own copy of the chart, which the pickers read
        data::TSQLPlanComptableOfficielUser c;
        c.Utilisateur.value = 1;
        c.Secteur.value = 1;
        c.Numero = numero;
        c.Intitule = "Banque " + numero;
        c.Exercice.value = exercice;
        c.CompteTerminal = true;
        c.Visible = visible;
        seed_->Add(c);
    };
    // the fixture's 512000 and 530000 are hidden: no treasury account to offer yet
    {
        testing::ChoixCompteScripte choix;
        // Installs the scripted picker for the length of this block. It is declared after choix
        // and so destroyed before it.
        const ScopedChoisirUnCompte installe(choix);
        auto b = Builder();
        std::string compte;
        EXPECT_FALSE(b.AddDebitBanque(Money::FromCents(100), "versement", compte));
        EXPECT_TRUE(choix.Offerts.empty()) << "an empty list is not shown";
        EXPECT_TRUE(b.Lignes().empty());
    }
    // Of these six accounts the picker may offer three: 512100, 530100 and 506000. The others each
    // fail one test: 512200 is hidden, 512300 belongs to 2023 and 706100 is not a treasury
    // account.
    tresorerie("512100", true);
    tresorerie("530100", true);
    tresorerie("506000", true);
    tresorerie("512200", false);
    tresorerie("512300", true, 2023);
    tresorerie("706100", true);
    struct Cas {
        const char* nom;
        std::optional<std::string> reponse;
        std::string compteDonne;
        bool ajoute;
        std::size_t demandes;
    };
    // The last case passes 512000, which is hidden from the list, and still expects a line. An
    // account supplied by the caller is used as it is, with no picker shown.
    const std::vector<Cas> cas = {
        {"picked", "530100", "", true, 1},
        {"cancelled", std::nullopt, "", false, 1},
        {"given by the caller", std::nullopt, "512000", true, 0},
    };
    for (const auto& c : cas) {
        testing::ChoixCompteScripte choix;
        choix.Reponse = c.reponse;
        const ScopedChoisirUnCompte installe(choix);
        auto b = Builder();
        // A copy is needed because AddDebitBanque writes the account picked back into its
        // argument, and the case itself must stay as it was for the comparison below.
        std::string compte = c.compteDonne;
        EXPECT_EQ(b.AddDebitBanque(Money::FromCents(2500), "versement", compte), c.ajoute) << c.nom;
        EXPECT_EQ(choix.Offerts.size(), c.demandes) << c.nom;
        if (!choix.Offerts.empty()) {
            EXPECT_THAT(choix.Offerts.front(), ::testing::UnorderedElementsAre("512100", "530100", "506000"))
                << c.nom;
        }
        if (!c.ajoute) {
            // Cancelling must leave no trace: no line in the builder and no account in the
            // caller's variable, so that the next call would ask again.
            EXPECT_TRUE(b.Lignes().empty()) << c.nom;
            EXPECT_TRUE(compte.empty()) << c.nom;
            continue;
        }
        EXPECT_EQ(compte, c.reponse.value_or(c.compteDonne)) << c.nom;
        // the account kept is not asked again
        EXPECT_TRUE(b.AddCreditBanque(Money::FromCents(-700), "retrait", compte)) << c.nom;
        EXPECT_EQ(choix.Offerts.size(), c.demandes) << c.nom;
        ASSERT_EQ(b.Lignes().size(), 2U) << c.nom;
        for (const auto& l : b.Lignes()) {
            EXPECT_EQ(l.Compte, compte) << c.nom;
            EXPECT_TRUE(l.Debit) << c.nom << " a negative credit is a debit";
            EXPECT_TRUE(l.Tresorerie) << c.nom;
        }
        EXPECT_EQ(b.Lignes().back().SousLibelle, "retrait") << c.nom;
        EXPECT_EQ(b.TotalDebit(), Money::FromCents(3200)) << c.nom;
    }
}

TEST_F(ComptaLignes, WithoutAPickerOnlyAnEmptyListIsAnswered)
{
    // The condition is never true, so the view has the right columns and no row. That case is
    // answered with false before any picker is needed, whereas the full view requires one and
    // throws.
    auto vide =
        data::CreateView(base_->Connection(), "SELECT numero, intitule FROM PlanComptableOfficiel WHERE 1=0");
    auto pleine = data::CreateView(base_->Connection(), "SELECT numero, intitule FROM PlanComptableOfficiel");
    // Both output arguments start with a recognisable value, to show that neither the false answer
    // nor the exception overwrites them.
    std::string libelle = "avant";
    std::string compte = "avant";
    EXPECT_FALSE(ChoisiUnCompte(*base_, *vide, libelle, compte));
    EXPECT_THROW(ChoisiUnCompte(*base_, *pleine, libelle, compte), foundation::EInteraction);
    EXPECT_EQ(compte, "avant");
    EXPECT_EQ(libelle, "avant");
}

TEST_F(ComptaLignes, TheLinesAreSavedAsCSVInTheirColumns)
{
    auto b = Builder();
    b.Add(false, "606000", Money::FromCents(-1250), "", "A2", "", true, 0, 0, 0, "fournitures", "P606");
    b.AddCredit("512000", Money::FromCents(1250), "X", "", "", "banque");
    const auto chemin = folder_.str() + "/lignes.csv";
    b.SaveToFile(chemin);
    std::ifstream lu(chemin);
    std::vector<std::string> lignes;
    for (std::string l; std::getline(lu, l);) {
        // Strips the carriage return, so the comparison holds whether the lines end in CR LF or in
        // LF alone.
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
        }
        lignes.push_back(l);
    }
    ASSERT_EQ(lignes.size(), 3U);
    EXPECT_EQ(lignes[0], R"("ExtensionLibelle";"Debit";"Compte";"CompteInterne";"Analytique1";"Analytique2";)"
                         R"("Analytique3";"Mutualise";"Montant";"Tresorerie";"TiersFacture";"SousLibelle";)"
                         R"("NumeroPiece";"Adherent";"NatureDon";"FormeDon")");
    // the negative credit is a debit; analytic codes only on an income or expense account
    EXPECT_EQ(lignes[1], R"("";"true";"606000";"P606";"9999";"A2";"9999";"true";"12,5";"false";"false";)"
                         R"("fournitures";"";"0";"0";"0")");
    // The code "X" given for the bank line does not reach the file, since 512000 takes no analytic
    // code. Amounts are written with a comma and no trailing zero: 1250 cents give 12,5.
    EXPECT_EQ(lignes[2], R"("";"false";"512000";"";"";"";"";"false";"12,5";"true";"false";"banque";"";)"
                         R"("0";"0";"0")");
    // a folder that does not exist: an error and no file
    EXPECT_ANY_THROW(b.SaveToFile(folder_.str() + "/absent/lignes.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder_.str() + "/absent"));
}

TEST_F(ComptaLignes, AnExportedOperationIsInTheFileAndNoLongerInTheBase)
{
    // Counts headers and lines that are not marked deleted. Deleted rows stay in the tables, so a
    // plain count could not tell an entry that is gone from one that is live.
    const auto vivantes = [&] {
        return Nombre("SELECT count(*) FROM Saisie WHERE Status<>1") +
               Nombre("SELECT count(*) FROM Multiligne WHERE Status<>1");
    };
    RegisterEchangeMultiligne();
    const auto chemin = folder_.str() + "/operation.ardelabf";
    auto b = Builder();
    Ajoute(b, {{true, "512000", 1000}, {false, "706000", 600}, {false, "706000", 400}});
    b.GenereExportEfface(chemin);
    EXPECT_EQ(vivantes(), 0) << "the posted entry is deleted again";

    foundation::TArDeLaBinFile fichier;
    fichier.LoadFromFile(chemin);
    TGereMultiligne gere(*base_);
    // The posted entry is already marked deleted, so the live rows counted below can only come
    // from the file. This shows that the export holds the full entry and not a reference to rows
    // of the base.
    ASSERT_TRUE(LoadFromBinFile(gere, *base_, &fichier));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne WHERE Status<>1 AND TypeMultiligne=0"), 1)
        << "posted as a plain multi-line entry whatever its lines";
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status<>1 AND CodeArticle='706000'"), 2);
    // Amounts are stored in units and without sign, the side being held elsewhere: 10 for the
    // debit plus 6 and 4 for the credits make 20. Signed amounts would sum to zero.
    EXPECT_EQ(Nombre("SELECT sum(Montant) FROM Saisie WHERE Status<>1"), 20);
    // Marks the reloaded entry as deleted, so that the count of live rows is zero again before the
    // failing export is tried.
    seed_->Execute("UPDATE Saisie SET Status=1");
    seed_->Execute("UPDATE Multiligne SET Status=1");

    // an export that cannot be written leaves neither a file nor the entry
    auto echec = Builder();
    Ajoute(echec, {{true, "512000", 1000}, {false, "706000", 1000}});
    EXPECT_ANY_THROW(echec.GenereExportEfface(folder_.str() + "/absent/operation.ardelabf"));
    EXPECT_FALSE(std::filesystem::exists(folder_.str() + "/absent"));
    EXPECT_EQ(vivantes(), 0);

    // unbalanced: refused before anything is posted
    const auto avant = Nombre("SELECT count(*) FROM Saisie") + Nombre("SELECT count(*) FROM Multiligne");
    auto boiteuse = Builder();
    Ajoute(boiteuse, {{true, "512000", 1000}, {false, "706000", 900}});
    EXPECT_THROW(boiteuse.GenereExportEfface(chemin), EComptaLignes);
    // This counts every row, deleted ones included. An entry posted and then deleted again would
    // raise the count, so equality proves that nothing was posted at all.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie") + Nombre("SELECT count(*) FROM Multiligne"), avant);
}

// Runs the same helpers with the base fixture's http argument set to true.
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
    // The pair is stored as one Saisie row whose origin is the receipt, not as a header with
    // lines. The number returned is thus built on the ID of that row.
    ASSERT_TRUE(
        seed_->Retrieve("Origine=?", {Value(static_cast<int>(TTypeOperation::C_OPERATION_RECETTE))}, saisie));
    EXPECT_EQ(numero, "2024-Recette-" + std::to_string(saisie.ID));
    // The two lines fold into one row: the income account goes to CodeArticle, the bank to
    // ModePaiement, and the analytic code comes from the income line. The two sides appear again
    // as two Ecriture rows.
    EXPECT_EQ(saisie.CodeArticle, "706000");
    EXPECT_EQ(saisie.ModePaiement, "512000");
    EXPECT_EQ(saisie.CodeAnalytique1, "L1");
    EXPECT_EQ(saisie.Proprietaire, static_cast<int>(TSaisieProprietaire::spComposanteAmort));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE NumeroSaisie=" + std::to_string(saisie.ID)), 2);

    // The same call deletes a single operation and a multi-line entry: the form written in the
    // number tells it which one it has to look for.
    EXPECT_TRUE(TComptaLignes::EffaceLigne(*base_, numero, TSaisieProprietaire::spComposanteAmort));
    EXPECT_EQ(Nombre("SELECT Status FROM Saisie WHERE ID=" + std::to_string(saisie.ID)), 1);
}

} // namespace
} // namespace ardela::accounting
