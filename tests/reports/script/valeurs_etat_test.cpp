/*
 * These tests evaluate report expressions against a small accounting base kept in a temporary
 * local store. Evalue hands the base and the report's variables to a new TScriptEtat on each call,
 * so what lasts between two calls lives in the base: its rows, its settings files, its rights and
 * its print parameters. Most amounts are chosen to differ from one source to the next, so a result
 * tells which table it was read from. The tests then change the sector, the global flag, the
 * rights or the installed wizard, and check what the same functions return.
 */
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "reports/registration.h"
#include "reports/script/fonctions_etat.h"
#include "reports/script/script_etat.h"
#include "session/reports/formats_impression.h"
#include "session/rights/base_droits.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/role_fake.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace ardela::reports {
namespace {

using foundation::Money;
using foundation::Value;

// The filters expect this number as "Utilisateur=7" and the settings test expects it in
// "DefautUser7.ini", so changing it breaks those literals.
constexpr data::TID kUtilisateur = 7;

// The rights start as a default-constructed record, under which SetPI is refused. A test grants
// more by adding to the public droits member.
class DroitsEssai : public session::IBaseDroits {
public:
    const data::TSQLDroitsSecteur& Droits() override { return droits; }
    bool GetDoubleIndentification() override { return false; }
    data::TPisteAudit* PisteAudit() override { return nullptr; }
    data::TSQLDroitsSecteur droits;
};

// The open base of user 7 in 2024: the user's copy of the official chart, its history, the
// internal chart's copy and history, and the internal balance the base already holds.
class BaseComptes : public session::testing::RoleFake {
public:
    // folder_ is declared before rest_, so the folder exists when the store's path is built and is
    // destroyed only after the store.
    BaseComptes() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
        utilisateur_.ID = kUtilisateur;
        // The same three accounts exist in sectors 1 and 3 with equal balances, so these rows
        // alone would not show a read from the wrong sector.
        for (const data::TID secteur : {1, 3}) {
            Officiel("512000", secteur, "1500.25");
            Officiel("606100", secteur, "200");
            Officiel("606300", secteur, "50");
        }
        // The history holds 999 where the user's copy holds 1500.25, so the result of
        // ValPO('512000') shows whether global mode was followed.
        data::TSQLPlanComptableOfficielHistorique historique;
        historique.Numero = "512000";
        historique.Exercice.value = 2024;
        historique.Secteur.value = 1;
        historique.SoldeCourant = Money::Parse("999");
        rest_.Add(historique);
        data::TSQLPlanComptableInterneUser interne;
        interne.Numero = "Passif";
        interne.Exercice.value = 2024;
        interne.Utilisateur.value = kUtilisateur;
        interne.Secteur.value = 1;
        // The balance of 11 here is a decoy: ValPI('Passif') must return 77.5 from the in-memory
        // balance. The debit of 10 is reachable because that balance has no TotalDebit column.
        interne.TotalDebit = Money::Parse("10");
        interne.SoldeCourant = Money::Parse("11");
        rest_.Add(interne);
        data::TSQLPlanComptableInterneHistorique interneH;
        interneH.Numero = "Passif";
        interneH.Exercice.value = 2024;
        interneH.Secteur.value = 1;
        interneH.SoldeCourant = Money::Parse("-42.5");
        rest_.Add(interneH);
        // The balance holds the number in capitals and the amount as text with a decimal comma.
        // ValPI('Passif') therefore has to ignore case and turn "77,5" into 77.5.
        balance_ = std::make_shared<data::TQDMemoryTable>();
        balance_->AddFieldDef("Numero", data::TFieldType::ftString, 20);
        balance_->AddFieldDef("SoldeCourant", data::TFieldType::ftString, 20);
        balance_->Open();
        balance_->Append();
        balance_->SetFieldValue("Numero", Value("PASSIF"));
        balance_->SetFieldValue("SoldeCourant", Value("77,5"));
        balance_->Post();
    }

    // The accessor is const but returns a modifiable store, which is why rest_ is mutable. The
    // same holds for utilisateur_.
    data::TSQLRest& RestClient() const override { return rest_; }
    data::TSQLUtilisateurBase* Utilisateur() const override { return &utilisateur_; }
    std::shared_ptr<data::TQDMemoryTable> TableBalancePI() override { return balance_; }
    session::IBaseDroits& Autorisations() override { return droits; }
    foundation::TBloqueFile& Bloquefile(const std::string& FileName, bool) override
    {
        // Asking for a file creates an empty one under its capitalised name, so tests must look it
        // up as "DEFAUTUSER7.INI". References stay valid when other files are added, because a
        // std::map does not move its elements.
        return fichiers[foundation::Majuscule(FileName)];
    }

    std::map<std::string, foundation::TBloqueFile> fichiers;

    DroitsEssai droits;

    // Evaluates one expression in a script of its own. ETATGLOBAL is set only for global mode and
    // is otherwise absent, not false.
    Value Evalue(const std::string& expression, bool global = false)
    {
        RegisterReportsLayer();
        std::map<std::string, Value> variables;
        if (global) {
            variables["ETATGLOBAL"] = Value(true);
        }
        session::ContexteScriptEtat contexte;
        // The context keeps plain pointers to this base and to the local variables map. Both must
        // outlive the script, so the map is declared before it.
        contexte.Base = this;
        contexte.Variables = &variables;
        TScriptEtat script(contexte);
        return script.Evalue(expression);
    }

private:
    void Officiel(const char* numero, data::TID secteur, const char* solde)
    {
        data::TSQLPlanComptableOfficielUser ligne;
        ligne.Numero = numero;
        ligne.Exercice.value = 2024;
        ligne.Utilisateur.value = kUtilisateur;
        ligne.Secteur.value = secteur;
        ligne.SoldeCourant = Money::Parse(solde);
        rest_.Add(ligne);
    }

    ardela::testing::TempFolder folder_;
    mutable data::TSQLRestLocal rest_;
    mutable data::TSQLUtilisateurBase utilisateur_;
    std::shared_ptr<data::TQDMemoryTable> balance_;
};

TEST(ValeursEtat, TheValuesOfTheChartsAreReadInTheBasesContext)
{
    BaseComptes base;
    // The last case checks arithmetic between calls: 1500.25 - 200 - 50 = 1250.25.
    const struct {
        const char* expression;
        bool global;
        double attendu;
    } cases[] = {
        {"ValPO('512000')", false, 1500.25},
        {"ValPO('512000', 'SoldeCourant')", false, 1500.25},
        {"ValPO('606100')", false, 200},
        {"ValPO('701000')", false, 0},                // no such account
        {"ValPO('512000')", true, 999},               // the common chart's history in global mode
        {"ValPI('Passif')", false, 77.5},             // the balance the base holds, number case ignored
        {"ValPI('Passif', 'TotalDebit')", false, 10}, // no such column there: the user's copy
        {"ValPIH('Passif')", false, -42.5},
        {"ValPO('512000') - ValPO('606100') - ValPO('606300')", false, 1250.25},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(base.Evalue(c.expression, c.global).ToDouble(), c.attendu, 1e-9) << c.expression;
    }
}

TEST(ValeursEtat, AFieldThatIsNoColumnIsRefused)
{
    BaseComptes base;
    // The first name begins with a real column, so comparing only the start of the text would let
    // it through. The whole argument has to be a column name.
    for (const char* champ : {"SoldeCourant) OR (1=1", "Inconnu", "Numero; DROP TABLE Ecriture"}) {
        EXPECT_THROW(base.Evalue(std::string("ValPO('512000', '") + champ + "')"), EScript) << champ;
    }
}

TEST(ValeursEtat, AChartValueIsWrittenOnlyWithTheChartRight)
{
    BaseComptes base;
    try {
        base.Evalue("SetPI('Passif', 'TotalCredit', 120)");
        ADD_FAILURE() << "written without the right";
    } catch (const EScript& e) {
        EXPECT_NE(std::string(e.what()).find("droit insuffisant"), std::string::npos) << e.what();
    }
    // The refused write must leave the stored value at 0. The in-memory balance has no TotalCredit
    // column, so this read goes to the user's copy and is not hidden by the balance.
    EXPECT_DOUBLE_EQ(base.Evalue("ValPI('Passif', 'TotalCredit')").ToDouble(), 0);
    data::TSQLDroitsSecteur tout;
    tout.InitToutDroit();
    // The rights are changed on the base itself, so the next Evalue sees them although it builds a
    // new script.
    base.droits.droits.AddDroits(tout);
    EXPECT_TRUE(base.Evalue("SetPI('Passif', 'TotalCredit', 120)").ToBoolean());
    EXPECT_DOUBLE_EQ(base.Evalue("ValPI('Passif', 'TotalCredit')").ToDouble(), 120);
    // an account in no chart: nothing written, and the script is told
    EXPECT_FALSE(base.Evalue("SetPI('Absent', 'TotalCredit', 120)").ToBoolean());
}

// User 7 may write DefautUser7.ini and no other name tried here: not a shared file, not another
// user's, and not the right file name behind a folder.
TEST(ValeursEtat, AReportWritesOnlyItsOwnSettingsFile)
{
    BaseComptes base;
    EXPECT_TRUE(base.Evalue("EcritDsBloqueFile('DefautUser7.ini', 'Bilan', 'Colonnes', '3')").ToBoolean());
    EXPECT_EQ(base.fichiers["DEFAUTUSER7.INI"].ReadString("Bilan", "Colonnes", ""), "3");
    EXPECT_EQ(base.Evalue("LitDsBloqueFile('DefautUser7.ini', 'Bilan', 'Colonnes', 'x')").ToText(), "3");
    // A missing key gives back the caller's default, here "x".
    EXPECT_EQ(base.Evalue("LitDsBloqueFile('DefautUser7.ini', 'Bilan', 'Absent', 'x')").ToText(), "x");
    // An empty section name is reported by a false result, while a forbidden file raises an error.
    // Scripts have to handle the two differently.
    EXPECT_FALSE(base.Evalue("EcritDsBloqueFile('DefautUser7.ini', '', 'Colonnes', '3')").ToBoolean());
    for (const char* fichier :
         {"Base.ini", "Verif.ini", "DefautUser8.ini", "../DefautUser7.ini", "USERS/x/DefautUser7.ini"}) {
        EXPECT_THROW(base.Evalue(std::string("EcritDsBloqueFile('") + fichier + "', 'S', 'C', 'V')"), EScript)
            << fichier;
    }
    // The map creates a file as soon as it is asked for, so a count of zero shows that the name
    // was refused before the file was even opened.
    EXPECT_EQ(base.fichiers.count("BASE.INI"), 0u);
    EXPECT_THROW(base.Evalue("LitDsBloqueFile('../../etc/passwd', 'S', 'C', '')"), EScript);
}

TEST(ValeursEtat, StoreFileNamesLoseTheirPathParts)
{
    // Both slash and backslash separate folders, whatever the platform. When the last part is
    // empty or "..", the result is an empty name, so callers have to expect one: "/tmp/" gives ""
    // and not "tmp".
    const struct {
        const char* nom;
        const char* attendu;
    } cases[] = {{"logo.png", "logo.png"},
                 {"../../etc/passwd", "passwd"},
                 {"C:\\Users\\x\\logo.png", "logo.png"},
                 {"/tmp/", ""},
                 {"..", ""},
                 {"dossier/..", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(NomFichierSimple(c.nom), c.attendu) << c.nom;
    }
}

TEST(ValeursEtat, StringListsOfScripts)
{
    BaseComptes base;
    // Evalue takes an expression, so each case wraps its statements in a function and calls it at
    // once. Values are matched with their case ("deux" does not find "Deux") and names without it
    // ("B" finds "b"). Methods answer to both l.Add and l:Add. The third case joins the value "2"
    // and the count 2 into "22".
    const struct {
        const char* expression;
        const char* attendu;
    } cases[] = {
        {"(function() local l = TStringList.Create() l.Add('a=1') l.Add('b=Deux') return "
         "l.NameFromValue('Deux') end)()",
         "b"},
        {"(function() local l = TStringList.Create() l.Add('a=1') l.Add('b=Deux') return "
         "l.NameFromValue('deux') end)()",
         ""},
        {"(function() local l = TStringList.Create() l:Add('a=1') l:Add('b=2') return l.Values('B') .. "
         "l.Count end)()",
         "22"},
        {"(function() local l = TStringList.Create() l.Add('a=1') return l.ValueFromIndex(0) .. l.Names(0) "
         "end)()",
         "1a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base.Evalue(c.expression).ToText(), c.attendu) << c.expression;
    }
    // A new list is empty, so even index 0 is out of range and must raise an error rather than
    // return an empty text.
    EXPECT_THROW(base.Evalue("TStringList.Create().Get(0)"), EScript);
}

TEST(ValeursEtat, TheCheckedValuesOfTheBaseComeAsNewLists)
{
    BaseComptes base;
    // This reference goes straight to the map's entry, so it needs the capitalised key under which
    // Bloquefile will look for "Verif.ini".
    auto& verif = base.fichiers["VERIF.INI"];
    verif.WriteString("DATA", "Banque", "1 234,50 €");
    verif.WriteString("DATA", "Caisse", "n/a");
    // The plain list keeps the text as stored, while the Variant list converts it: "1 234,50 €"
    // becomes 1234.5 and "n/a", which is no number, becomes 0. The last case adds an entry and
    // frees the list, which is allowed because the script owns it.
    const struct {
        const char* expression;
        const char* attendu;
    } cases[] = {
        {"(function() local l = ValeursComptables() return l.Count .. ':' .. l.Values('Banque') end)()",
         "2:1 234,50 €"},
        {"(function() local l = ValeursComptablesVariant() return l.Names(0) .. '=' .. l.ValueFromIndex(0) "
         "end)()",
         "Banque=1234.5"},
        {"(function() local l = ValeursComptablesVariant() return l.Values('Caisse') end)()", "0"},
        {"(function() local l = ValeursComptablesVariant() l.Add('Total', 3) l.free() return 'libre' end)()",
         "libre"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base.Evalue(c.expression).ToText(), c.attendu) << c.expression;
    }
    EXPECT_THROW(base.Evalue("ValeursComptablesVariant().Names(5)"), EScript);
    // One case added "Total" to its list, yet the section still has its two entries, so the lists
    // are copies and do not write back.
    EXPECT_EQ(verif.ReadSectionValues("DATA").size(), 2u); // read only
}

TEST(ValeursEtat, SecretSettingsAreNotReadByReports)
{
    BaseComptes base;
    // The telling word may stand anywhere after the dot and in French or English. The message is
    // checked too, so a failure for some other reason does not count as a refusal.
    for (const char* cle :
         {"Smtp.Password", "Mail.MotDePasse", "Api.Token", "Signature.CleePrivee", "Relais.Secret"}) {
        try {
            base.Evalue(std::string("InfoConfig('") + cle + "')");
            ADD_FAILURE() << cle << " read";
        } catch (const EScript& e) {
            EXPECT_NE(std::string(e.what()).find("n'est pas lisible"), std::string::npos)
                << cle << ": " << e.what();
        }
    }
}

TEST(ValeursEtat, TheFiltersAndTableNamesFollowTheContext)
{
    BaseComptes base;
    // Sector 1 adds no sector condition in the FiltreWhereEcriture and FiltreWhereSecteur(true)
    // cases, and the latter then gives "(1=1)", which can still be joined to other conditions.
    // Global mode drops the user and sector from the PI and PA filters and the "User" suffix from
    // table names. TableNamePA counts from zero, so 2 names PlanAnalytique3, and a text that is no
    // number is taken as 0. The filters are compared as exact text, including the leading space of
    // FiltreWherePOHist and the differing case of "and".
    const struct {
        data::TID secteur;
        const char* expression;
        bool global;
        const char* attendu;
    } cases[] = {
        {1, "FiltreWhereEcriture('e')", false, "((e.Exercice=2024))"},
        {3, "FiltreWhereEcriture('e')", false, "((e.Exercice=2024) and (e.Secteur=3))"},
        {3, "FiltreWhereEcriture()", false, "((Exercice=2024) and (Secteur=3))"},
        {3, "FiltreWherePI()", false, "(Utilisateur=7) and (Secteur=3) and (Exercice=2024)"},
        {3, "FiltreWherePI()", true, "(Exercice=2024)"},
        {3, "FiltreWherePO()", false, "(Utilisateur=7) and (Secteur=3) and (Exercice=2024)"},
        {3, "FiltreWherePIHist()", false, "(Exercice=2024) and (Secteur=3)"},
        {3, "FiltreWherePOHist()", false, " (Secteur=3) and (Exercice=2024)"},
        {3, "FiltreWherePA(1)", false, "(Utilisateur=7) AND (Secteur=3) AND (Exercice=2024)"},
        {3, "FiltreWherePA(1)", true, "(Exercice=2024)"},
        {1, "FiltreWhereSecteur(true)", false, "(1=1)"},
        {3, "FiltreWhereSecteur()", false, "((Secteur=3))"},
        {3, "FiltreWhereSecteur(true)", false, "(Secteur = 3)"},
        {1, "TableNamePI()", false, "PlanComptableInterneUser"},
        {1, "TableNamePO()", true, "PlanComptableOfficiel"},
        {1, "TableNamePA(2)", true, "PlanAnalytique3"},
        {1, "TableNamePA('x')", false, "PlanAnalytique1User"},
        {3, "AnneeExercice() .. '/' .. AnneeExerciceAnterieur()", false, "2024/2023"},
    };
    for (const auto& c : cases) {
        // The base is shared by all the cases, so the sector is set before each one and never
        // inherited from the case above.
        base.SecteurID = c.secteur;
        EXPECT_EQ(base.Evalue(c.expression, c.global).ToText(), c.attendu)
            << c.expression << " " << c.secteur;
    }
}

TEST(ValeursEtat, TheEnvelopeAndLabelValuesRunTheirWizardOnceAfterAReset)
{
    BaseComptes base;
    int appels = 0;
    // Installing a wizard returns the previous one, which is kept so it can be put back. The
    // wizard is shared by the whole process, not held by the base.
    const auto precedent =
        session::TParametresImpression::InstallAssistant([&](session::IBaseComptable& b, bool etiquette) {
            ++appels;
            auto& p = b.Etats().ParametresImpression();
            if (etiquette) {
                // Nom for labels and Type for envelopes tell whether a format has been chosen.
                // While the one concerned is empty, a read runs the wizard first, except during a
                // test print.
                p.Etiquette().Nom = "Planche";
                p.Etiquette().M3 = 7.25;
                p.Etiquette().NBC = 3;
            } else {
                p.Enveloppe().Type = "DL";
                p.Enveloppe().L1 = 12.5;
                p.Enveloppe().TaillePapier = 27;
            }
        });
    // The guard also acts when the test is left early by an exception. It is destroyed before
    // precedent and appels, so no wizard holding a reference to a dead counter remains installed.
    const foundation::ScopeGuard remet([&] { session::TParametresImpression::InstallAssistant(precedent); });
    // A reset only forgets the format and returns 0. The wizard waits for the next read, hence the
    // count of zero below.
    EXPECT_EQ(base.Evalue("DonneValeurParametre('Enveloppe', 'Reset')").ToText(), "0");
    EXPECT_EQ(appels, 0);
    EXPECT_DOUBLE_EQ(base.Evalue("DonneValeurParametre('enveloppe', 'L1')").ToDouble(), 12.5);
    EXPECT_EQ(base.Evalue("DonneValeurParametre('Enveloppe', 'taillepapier')").ToInt64(), 27);
    EXPECT_TRUE(base.Evalue("DonneValeurParametre('Enveloppe', 'Logo')").ToBoolean());
    EXPECT_EQ(appels, 1) << "three reads, one wizard";
    // An unknown value of a known group gives "0", but an unknown group gives an empty text.
    // Neither runs the wizard, as the later count of 2 shows.
    EXPECT_EQ(base.Evalue("DonneValeurParametre('Enveloppe', 'Inconnu')").ToText(), "0");
    EXPECT_EQ(base.Evalue("DonneValeurParametre('Autre', 'L1')").ToText(), "");
    // the label values come as French number texts, the gaps as they were computed
    EXPECT_EQ(base.Evalue("DonneValeurParametre('ETIQUETTE', 'M3')").ToText(), "7,25");
    EXPECT_EQ(base.Evalue("DonneValeurParametre('Etiquette', 'NBC')").ToText(), "3");
    EXPECT_EQ(appels, 2);
    base.Evalue("DonneValeurParametre('Etiquette', 'Reset')");
    base.Evalue("DonneValeurParametre('Etiquette', 'H')");
    EXPECT_EQ(appels, 3) << "a reset runs the wizard again";
    // during the wizard's own test print, a reset changes nothing and nothing runs
    base.Impression.Etiquette().Test = true;
    // An empty Nom would normally make the next read run the wizard. With Test set it does not,
    // and M3 still reads 7,25 because the reset was ignored.
    base.Impression.Etiquette().Nom.clear();
    EXPECT_EQ(base.Evalue("DonneValeurParametre('Etiquette', 'Reset')").ToText(), "0");
    EXPECT_EQ(base.Evalue("DonneValeurParametre('Etiquette', 'M3')").ToText(), "7,25");
    EXPECT_EQ(appels, 3);
    // a wizard closed without a format stops the report silently
    base.Impression.Enveloppe().Type.clear();
    // This wizard returns without filling Type, as when the user closes it. The read then raises
    // EAbort instead of going on with an empty format, and the guard above replaces this wizard as
    // well.
    session::TParametresImpression::InstallAssistant([](session::IBaseComptable&, bool) {});
    EXPECT_THROW(base.Evalue("DonneValeurParametre('Enveloppe', 'L1')"), foundation::EAbort);
}

} // namespace
} // namespace ardela::reports
