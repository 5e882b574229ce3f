/*
 * These tests type formulas into a workbook and check the values that the accounting functions of
 * TUtil_dxSpreadSheet compute from a small base. That object adds its functions to a
 * RepertoireFonctions, which the workbook consults while recalculating, and takes them out again
 * when destroyed. AvantRecalcul is called before each Recalcule, and the sums of ledger lines are
 * cached between recalculations. A store that counts the sum queries shows when the cache answered
 * and when the base was asked again.
 */
#include "reports/tableur/fonctions_tableur.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/money.h"
#include "reports/tableur/classeur.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/role_fake.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ardela::reports {
namespace {

using foundation::Money;

constexpr data::TID kUtilisateur = 7;

// Counts the sums of ledger lines that reach the base.
class RestCompteur : public data::TSQLRestLocal {
public:
    using TSQLRestLocal::TSQLRestLocal;
    // The count depends on the exact text "FROM Ecriture WHERE", spacing and case included. If the
    // query of the sums is reworded, the counter stays at 0 and the cache test fails although the
    // cache may still work.
    std::optional<foundation::Value> OneFieldValue(const std::string& sql) override
    {
        if (sql.find("FROM Ecriture WHERE") != std::string::npos) {
            ++Sommes;
        }
        return TSQLRestLocal::OneFieldValue(sql);
    }
    int Sommes = 0;
};

// The base of user 7 in 2023: the common charts and the user's copies with other labels and
// their balances, an analytic account, and ledger lines of two sectors, one of them deleted.
class BaseTableur : public session::testing::RoleFake {
public:
    BaseTableur() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
        // The year is set on the fake because the account functions take no year as a parameter.
        // SumMontantEcriture does receive one and can therefore read 2022 as well.
        Exercice = 2023;
        utilisateur_.ID = kUtilisateur;
        utilisateur_.SUID = "U7";
        data::TSQLPlanComptableInterne interne;
        interne.Exercice.value = 2023;
        interne.Numero = "6061";
        // The common chart and the user's copy carry different labels for the same account.
        // Reading Intitule must give the common one, while balances come from the copy.
        interne.Intitule = "Fournitures (commun)";
        rest_.Add(interne);
        data::TSQLPlanComptableInterneUser interneU;
        interneU.Exercice.value = 2023;
        interneU.Numero = "6061";
        interneU.Intitule = "Copie de l'utilisateur";
        interneU.Utilisateur.value = kUtilisateur;
        interneU.Secteur.value = 1;
        interneU.SoldeCourant = Money::Parse("321.5");
        interneU.TotalDebit = Money::Parse("400");
        rest_.Add(interneU);
        data::TSQLPlanComptableOfficiel officiel;
        officiel.Exercice.value = 2023;
        officiel.Numero = "706000";
        officiel.Intitule = "Prestations de services";
        rest_.Add(officiel);
        data::TSQLPlanComptableOfficielUser officielU;
        officielU.Exercice.value = 2023;
        officielU.Numero = "706000";
        officielU.Intitule = "Autre libellé";
        officielU.Utilisateur.value = kUtilisateur;
        officielU.Secteur.value = 1;
        officielU.SoldeCourant = Money::Parse("1000");
        rest_.Add(officielU);
        data::TSQLPlanAnalytique2User ana;
        ana.Exercice.value = 2023;
        ana.Numero = "KERMESSE";
        ana.Intitule = "Kermesse";
        ana.Utilisateur.value = kUtilisateur;
        rest_.Add(ana);
        // For 2023 the prefix 70 gives 10.10 + 20.05 + 5 = 35.15. The other lines are there to be
        // left out: 100 belongs to 2022, 999 is deleted, and 7_0000 would be counted only if "_"
        // matched any character.
        Ligne("701000", "10.10", 1, "", "A");
        Ligne("706000", "20.05", 1, "L1", "A");
        Ligne("706000", "5", 2, "L1", "B");
        Ligne("706100", "100", 1, "", "", 2022);
        Ligne("601000", "7", 1, "", "");
        Ligne("7_0000", "1000", 1, "", "");
        Ligne("706000", "999", 1, "L1", "A", 2023, foundation::TStatusSaisie::statusSupprimee);
    }

    data::TSQLRest& RestClient() const override { return rest_; }
    data::TSQLUtilisateurBase* Utilisateur() const override { return &utilisateur_; }

    // Adds one ledger line with a number of its own, "1-1", then "2-1" and so on, so identical
    // lines can be added twice. Tests also call it after a calculation to make cached sums out of
    // date.
    void Ligne(const char* compte, const char* montant, data::TID secteur, const char* ana1, const char* ana2,
               data::TID exercice = 2023,
               foundation::TStatusSaisie status = foundation::TStatusSaisie::statusBrouillard)
    {
        data::TSQLEcriture e;
        e.Numero = std::to_string(++lignes_) + "-1";
        e.Exercice.value = exercice;
        e.Compte = compte;
        e.Montant = Money::Parse(montant);
        e.Secteur.value = secteur;
        e.CodeAnalytique1 = ana1;
        e.CodeAnalytique2 = ana2;
        e.Status = status;
        rest_.Add(e);
    }

private:
    ardela::testing::TempFolder folder_;
    // The folder is declared before the store because the store's path is built from it.
    mutable RestCompteur rest_;
    mutable data::TSQLUtilisateurBase utilisateur_;
    int lignes_ = 0;

public:
    int Sommes() const { return rest_.Sommes; }
};

class Tableur : public ::testing::Test {
protected:
    // Puts the formula in cell (0, 0), recalculates and returns a copy of the value. Each call
    // replaces the previous formula, but the cache of util lives as long as the test.
    ValeurCellule Calcule(const std::string& formule)
    {
        classeur.FeuilleNumero(0).SetSaisie(0, 0, formule);
        util.AvantRecalcul();
        classeur.Recalcule(fonctions);
        return classeur.FeuilleNumero(0).Trouve(0, 0)->Valeur;
    }

    // The order of these members matters: util refers to base and fonctions and withdraws its
    // functions from the latter when destroyed, so both must be declared before it.
    BaseTableur base;
    RepertoireFonctions fonctions;
    TUtil_dxSpreadSheet util{base, fonctions};
    Classeur classeur;
};

ValeurCellule N(double x)
{
    return ValeurCellule::DuNombre(x);
}
ValeurCellule T(const char* t)
{
    return ValeurCellule::DuTexte(t);
}
ValeurCellule E(CodeErreur c)
{
    return ValeurCellule::DeLErreur(c);
}

TEST_F(Tableur, TheFourFunctionsReadTheAccountsOfTheBase)
{
    // The optional field defaults to the current balance, and its name ignores case. An absent
    // account gives 0 or an empty text, whereas an unknown field gives a name error and missing,
    // extra or unreadable arguments give a value error. An error inside an argument passes
    // through, as 1/0 does. The last case is 1000 - (20.05 + 5) = 974.95.
    const struct {
        const char* formule;
        ValeurCellule attendu;
    } cases[] = {
        {"=ValPI(6061)", N(321.5)}, // a number as the account, the current balance
        {"=ValPI(\"6061\";\"TotalDebit\")", N(400)},
        {"=ValPI(\"6061\";\"intitule\")", T("Fournitures (commun)")}, // the label of the common chart
        {"=ValPO(\"706000\";\"Intitule\")", T("Prestations de services")},
        {"=ValPO(\"706000\")", N(1000)},
        {"=ValPO(\"709000\")", N(0)},
        {"=ValPO(\"709000\";\"Intitule\")", T("")},
        {"=ValPO(\"706000\";\"Inconnu\")", E(CodeErreur::Nom)},
        {"=ValPO()", E(CodeErreur::Valeur)},
        {"=ValPO(\"706000\";\"SoldeCourant\";1)", E(CodeErreur::Valeur)},
        {"=ValPA(2;\"KERMESSE\";\"Intitule\")", T("Kermesse")},
        {"=ValPA(2;\"ABSENT\";\"Intitule\")", T("")},
        {"=ValPA(4;\"KERMESSE\";\"Intitule\")", T("")},
        {"=ValPA(\"x\";\"KERMESSE\")", E(CodeErreur::Valeur)},
        {"=ValPA(2;\"KERMESSE\";\"Intitule FROM Ecriture --\")", E(CodeErreur::Nom)},
        {"=ValPA(2)", E(CodeErreur::Valeur)},
        {"=SumMontantEcriture(2023;70)", N(35.15)}, // every account beginning with 70, live lines
        {"=SumMontantEcriture(2023;\"706\";\"L1\")", N(25.05)},
        {"=SumMontantEcriture(2023;\"7\";\"\";\"B\")", N(5)}, // CodeAnalytique2 alone
        {"=SumMontantEcriture(2022;\"70\")", N(100)},
        {"=SumMontantEcriture(2023;\"7_\")", N(1000)}, // "_" is no wildcard
        {"=SumMontantEcriture(2023)", E(CodeErreur::Valeur)},
        {"=SumMontantEcriture(\"deux mille\";\"70\")", E(CodeErreur::Valeur)},
        {"=SumMontantEcriture(2023;\"70\";1/0)", E(CodeErreur::Div0)},
        {"=ValPO(\"706000\")-SumMontantEcriture(2023;\"706\")", N(974.95)},
    };
    for (const auto& c : cases) {
        const auto v = Calcule(c.formule);
        // Only two numbers are compared with a tolerance, since sums of decimals may be off in the
        // last digits. If a number was expected and an error or text came back, the strict
        // comparison fails and prints what was found.
        if (c.attendu.Type() == ValeurCellule::Genre::Nombre && v.Type() == ValeurCellule::Genre::Nombre) {
            EXPECT_NEAR(v.Nombre(), c.attendu.Nombre(), 1e-9) << c.formule;
        } else {
            EXPECT_EQ(v, c.attendu) << c.formule << " gave " << v.CommeTexte();
        }
    }
}

TEST_F(Tableur, TheSumsHonourTheWorkingSector)
{
    base.SecteurID = 2;
    // Sector 2 has a single matching line of 5, so an exact comparison is enough here.
    EXPECT_EQ(Calcule("=SumMontantEcriture(2023;\"70\")"), N(5));
    base.SecteurID = 1; // the general sector sums every sector
    EXPECT_NEAR(Calcule("=SumMontantEcriture(2023;\"70\")").Nombre(), 35.15, 1e-9);
}

TEST_F(Tableur, TheCachedSumsFollowNewEntries)
{
    EXPECT_NEAR(Calcule("=SumMontantEcriture(2023;\"601\")").Nombre(), 7, 1e-9);
    // The line is added between two calculations of the same formula. A cache that ignored the
    // change would answer 7 again instead of 7 + 3 = 10.
    base.Ligne("601000", "3", 1, "", "");
    EXPECT_NEAR(Calcule("=SumMontantEcriture(2023;\"601\")").Nombre(), 10, 1e-9);
}

TEST_F(Tableur, TheSameSumIsAskedOnceUntilTheLedgerLinesChange)
{
    Feuille& f = classeur.FeuilleNumero(0);
    f.SetSaisie(0, 1, "=SumMontantEcriture(2023;\"70\")");
    f.SetSaisie(1, 1, "=SumMontantEcriture(\"2023\";70)"); // the same parameters as texts
    f.SetSaisie(2, 1, "=SumMontantEcriture(2023;\"60\")");
    // These cells are filled directly rather than through Calcule, so that several formulas share
    // one recalculation and the queries can be counted together.
    const auto recalcule = [&] {
        util.AvantRecalcul();
        classeur.Recalcule(fonctions);
    };
    recalcule();
    // Three formulas need only two queries, because the year and account give the same key whether
    // typed as numbers or as texts.
    EXPECT_EQ(base.Sommes(), 2);
    recalcule();
    EXPECT_EQ(base.Sommes(), 2) << "nothing changed: the cache answers";
    base.Ligne("701000", "1", 1, "", "");
    recalcule();
    // A new line makes both cached sums stale, even the one for 60 that account 701000 does not
    // touch, so the count rises from 2 to 4.
    EXPECT_EQ(base.Sommes(), 4);
    // This is the cell whose year was typed as text: 35.15 + 1 = 36.15.
    EXPECT_NEAR(f.Trouve(1, 1)->Valeur.Nombre(), 36.15, 1e-9);
}

TEST(TableurCle, TheKeyOfASumIsItsConditionWithItsValues)
{
    // The parameters are the year, the account prefix, then the analytic codes in order. An empty
    // code adds no condition but keeps its place, so "B" in fourth position still applies to
    // CodeAnalytique2. In the prefix "_" is escaped, turning "7_" into '7\_%', and a quote in a
    // value is doubled. Sector 1 adds no condition while sector 3 does, so sums of different
    // sectors never share a key.
    const struct {
        std::vector<std::string> parametres;
        data::TID secteur;
        const char* attendu;
    } cases[] = {
        {{"2023", "70"}, 1, "(Exercice=:(2023):)and(Compte like :('70%'): ESCAPE '\\')and(Status<>:(1):)"},
        {{"2023", "70"},
         3,
         "(Exercice=:(2023):)and(Compte like :('70%'): ESCAPE '\\')and(Status<>:(1):)and(Secteur=:(3):)"},
        {{"2023", "7_", "", "B"},
         1,
         "(Exercice=:(2023):)and(Compte like :('7\\_%'): ESCAPE '\\')and(Status<>:(1):) "
         "and(CodeAnalytique2=:('B'):)"},
        {{"2023", "70", "A", "", "C'est"},
         1,
         "(Exercice=:(2023):)and(Compte like :('70%'): ESCAPE '\\')and(Status<>:(1):) "
         "and(CodeAnalytique1=:('A'):)"
         " and(CodeAnalytique3=:('C''est'):)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TUtil_dxSpreadSheet::ConditionSomme(c.parametres, c.secteur), c.attendu);
    }
}

TEST(TableurRepertoire, TheFunctionsLeaveTheTableWithTheirObject)
{
    BaseTableur base;
    RepertoireFonctions fonctions;
    {
        // The inner block ends the life of util while fonctions goes on, which lets the lines
        // after it check what the destructor removed.
        const TUtil_dxSpreadSheet util(base, fonctions);
        for (const auto& nom : TUtil_dxSpreadSheet::Noms()) {
            EXPECT_NE(fonctions.Trouve(nom), nullptr) << nom;
        }
    }
    for (const auto& nom : TUtil_dxSpreadSheet::Noms()) {
        EXPECT_EQ(fonctions.Trouve(nom), nullptr) << nom;
    }
    // The built-in functions must remain: only the names that util had added are withdrawn.
    EXPECT_NE(fonctions.Trouve("sum"), nullptr);
}

} // namespace
} // namespace ardela::reports
