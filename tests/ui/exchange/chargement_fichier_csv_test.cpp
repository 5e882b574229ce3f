// The import of a file of families and a file of persons into the demonstration base: the
// consistency test, the merge with the persons already there, the writing with its audit rows,
// and a failure that leaves the base as it was.
#include "ui/exchange/chargement_fichier_csv.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "session/base/base.h"
#include "ui/exchange/cadre_charge_champs.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/support/exports_legaux.h"
#include "ui/test_scope.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using foundation::Value;

constexpr int kFamilles = 800;
constexpr int kPersonnes = 2000;
// Half of them, 25, are to be recognised by e-mail and the other 25 by name and address. All are
// below kFamilles, so each falls in a file family of its own.
constexpr int kExistantes = 50;

// A test usually fills the base, writes the two files, takes the import through Prepare, then
// compares counts and values read straight from the database with those taken before.
class ChargementFichierCSVTest : public login_steps::LocalServerStartupTest {
protected:
    ~ChargementFichierCSVTest() override { window_.reset(); }

    session::TBase& Base()
    {
        // The window is opened on the first call and reused after it, so every helper can call
        // Base() freely and all of them work on the same base.
        if (!window_) {
            FabriqueCadres fabrique;
            RegisterShellFrames(fabrique);
            RegisterExportsLegaux(fabrique);
            // The factory is moved into the window, so the frames have to be registered before
            // this line.
            window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        }
        return *login_steps::BaseDe(*window_);
    }

    // Runs a query that yields one number; the 0 is the fallback value handed to ValueFromSQL.
    std::int64_t Entier(const std::string& sql, const std::vector<Value>& params = {})
    {
        return Base().Connection().ValueFromSQL(sql, params, Value(std::int64_t{0})).ToInt64();
    }

    // The persons already in the base, each alone in a family, each allowing mailings.
    std::vector<data::TID> AjouteExistantes()
    {
        auto& rest = Base().RestClient();
        auto& signataire = Base().PisteAudit()->Signer();
        std::vector<data::TID> ids;
        for (int i = 0; i < kExistantes; ++i) {
            data::TSQLFamille famille;
            famille.ClasserSous = "ANCIENNE" + std::to_string(i);
            famille.Intitule = "Famille ancienne " + std::to_string(i);
            // The family is saved before the person is built, because the person refers to it by
            // the ID in famille.ID.
            famille.SigneEtSauve(rest, signataire);
            data::TSQLPersonne personne;
            personne.Famille.value = famille.ID;
            personne.Nom = "ANCIEN" + std::to_string(i);
            personne.Prenom = "Prénom" + std::to_string(i);
            // Gives 75000 to 75009 in turn, by the same rule EcritFichiers uses for persons 25 to
            // 49, which have to match on name and address.
            personne.CodePostal = "7500" + std::to_string(i % 10);
            personne.Ville = "PARIS";
            // Only the first 25 get an e-mail, which leaves name and address as the sole way to
            // recognise the others.
            personne.Email = i < kExistantes / 2 ? "ancien" + std::to_string(i) + "@exemple.fr" : "";
            // Neither this account nor the mailing consent has a column in the files, so they show
            // whether a merge keeps what the file does not speak of, and whether a replacing
            // import removed these persons.
            personne.Infocompte = "411ANCIEN";
            personne.AutoriseMailing = true;
            personne.SigneEtSauve(rest, signataire);
            // IDs are kept in creation order: existantes[3] is the person named ANCIEN3.
            ids.push_back(personne.ID);
        }
        return ids;
    }

    // Families numbered 1 to 800 and 2 000 persons; person i is in family i mod 800 + 1. The
    // first 50 are the persons of the base: the first half by e-mail (another name), the other
    // half by name and address (an e-mail too short to count). Person `panne`, when given, is
    // named so that the base refuses it.
    void EcritFichiers(int panne = -1)
    {
        const auto dossier = home_.path() / "import";
        std::filesystem::create_directories(dossier);
        familles_ = (dossier / "familles.csv").string();
        personnes_ = (dossier / "personnes.csv").string();
        // Binary mode, so that the \r\n endings reach the file as written on any platform.
        std::ofstream f(familles_, std::ios::binary);
        f << "Numero;Intitule;Classer Sous;Adresse1;Code Postal;Ville\r\n";
        for (int i = 1; i <= kFamilles; ++i) {
            f << i << ";Famille " << i << ";FAM" << i << ";" << i << " rue de la Paix;44000;Nantes\r\n";
        }
        std::ofstream p(personnes_, std::ios::binary);
        p << "Numero;Famille;Nom;Prénom;Email;Code Postal;Ville\r\n";
        for (int i = 0; i < kPersonnes; ++i) {
            // Person 0 is in family 1, person 799 in family 800, and person 800 is back in family
            // 1. Families therefore hold two or three persons each.
            const int famille = i % kFamilles + 1;
            if (i < kExistantes / 2) {
                // The e-mail is in capitals while the base has it in lower case, so the match must
                // ignore case. The name differs and the address cells are blank, which leaves the
                // e-mail alone to decide.
                p << 5000 + i << ";" << famille << ";Autre" << i << ";Nouveau;ANCIEN" << i
                  << "@exemple.fr;;\r\n";
            } else if (i < kExistantes) {
                p << 5000 + i << ";" << famille << ";Ancien" << i << ";Prénom" << i << ";x@y.fr;7500"
                  << i % 10 << ";Paris\r\n";
            } else {
                // From person 50 on, the e-mail matches nobody and the postal code and town are
                // blank, so these persons are added and get their address from their family.
                p << 5000 + i << ";" << famille << ";" << (i == panne ? "PANNE" : "Nom" + std::to_string(i))
                  << ";Jean;nom" << i << "@exemple.fr;;\r\n";
            }
        }
    }

    // The wizard's steps up to a successful consistency test.
    std::unique_ptr<exchange::TChargementFichierCSV> Prepare()
    {
        // The steps follow the wizard's: check the files, propose the mappings, load both tables,
        // then test. Loading relies on the mappings, and the test on the loaded tables.
        auto import = std::make_unique<exchange::TChargementFichierCSV>(Base());
        import->NomFamille = familles_;
        import->NomPersonne = personnes_;
        EXPECT_TRUE(import->VerifieFichiers().empty());
        import->MappingFamille = import->MappingPropose(familles_, true);
        import->MappingPersonne = import->MappingPropose(personnes_, false);
        import->ChargeFamilles();
        import->ChargePersonnes();
        std::vector<std::string> lignes;
        // The report lines are printed on failure, as they say which record was refused.
        EXPECT_TRUE(import->TestCoherence(lignes)) << ::testing::PrintToString(lignes);
        return import;
    }

    // A snapshot of what an import can change: three counts and the name of one person who was
    // there before. Two snapshots are compared as a whole by the defaulted operator.
    struct Etat {
        std::int64_t Personnes, Familles, Audit;
        std::string Premiere;
        bool operator==(const Etat&) const = default;
    };
    Etat EtatBase(data::TID premiere)
    {
        // The audit count leaves out code 230, the row that records the backup. That row is
        // expected to stay after a failed import, and counting it would make the snapshots differ.
        return {Entier("SELECT count(*) FROM Personne"), Entier("SELECT count(*) FROM Famille"),
                Entier("SELECT count(*) FROM PisteAudit WHERE Code<>:sauvegarde", {Value(std::int64_t{230})}),
                Base()
                    .Connection()
                    .ValueFromSQL("SELECT Nom FROM Personne WHERE ID=:id", {Value(premiere)}, Value())
                    .ToText()};
    }

    static std::string LitFichier(const std::string& chemin)
    {
        // Binary mode again, so the \r\n of the log can be checked. A file that cannot be opened
        // gives an empty string.
        std::ifstream flux(chemin, std::ios::binary);
        return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
    }

    std::unique_ptr<TEcranArDeLa> window_;
    std::string familles_;
    std::string personnes_;
};

// Covers an import that keeps the base's members: persons 0 to 49 of the file are found in the
// base and merged, the other 1,950 are added, and the families follow their persons.
TEST_F(ChargementFichierCSVTest, TwoThousandPersonsAreMergedWithTheBaseOrAddedWithTheirRenumberedFamilies)
{
    const auto existantes = AjouteExistantes();
    EcritFichiers();
    // All counts are taken after AjouteExistantes, so the differences measured below come from the
    // import alone.
    const auto avantPersonnes = Entier("SELECT count(*) FROM Personne");
    const auto avantFamilles = Entier("SELECT count(*) FROM Famille");
    const auto maxFamille = Entier("SELECT MAX(Numero) FROM Famille");
    const auto avantAudit = Entier("SELECT count(*) FROM PisteAudit");
    const auto famillePremiere = Entier("SELECT Famille FROM Personne WHERE ID=:id", {Value(existantes[0])});

    auto import = Prepare();
    // the test renumbers the file's families after the base's highest number
    EXPECT_EQ(import->NumerosFamille().at("1"), std::to_string(maxFamille + 1));
    EXPECT_EQ(import->NumerosFamille().at("800"), std::to_string(maxFamille + kFamilles));

    std::vector<std::string> journal;
    // The first argument says whether the base's members are replaced. Here they stay, and no
    // backup path is given.
    const auto resultat = import->Importe(false, {}, journal);
    ASSERT_EQ(resultat.Erreur, "");
    EXPECT_EQ(resultat.PersonnesFusionnees, kExistantes);
    // The merged persons 0 to 49 sit in file families 1 to 50, one in each, so 50 families merge
    // as well. That leaves 750 families and 1,950 persons to add.
    EXPECT_EQ(resultat.FamillesFusionnees, kExistantes);
    EXPECT_EQ(resultat.FamillesAjoutees, kFamilles - kExistantes);
    EXPECT_EQ(resultat.PersonnesAjoutees, kPersonnes - kExistantes);
    EXPECT_EQ(Entier("SELECT count(*) FROM Personne"), avantPersonnes + kPersonnes - kExistantes);
    EXPECT_EQ(Entier("SELECT count(*) FROM Famille"), avantFamilles + kFamilles - kExistantes);

    // a person merged by e-mail keeps its ID, family, accounting and its consent not in the file
    data::TSQLPersonne premiere;
    ASSERT_TRUE(Base().RestClient().Retrieve(existantes[0], premiere));
    // The file has "Autre0" and the base had ANCIEN0: the file's name wins, and it is stored in
    // capitals.
    EXPECT_EQ(premiere.Nom, "AUTRE0");
    EXPECT_EQ(premiere.Famille.value, famillePremiere);
    EXPECT_EQ(premiere.Infocompte, "411ANCIEN");
    EXPECT_TRUE(premiere.AutoriseMailing);
    // the file's blank cells leave the base's values
    EXPECT_EQ(premiere.CodePostal, "75000");
    EXPECT_EQ(premiere.Ville, "PARIS");
    // its base family took the file family's values
    EXPECT_EQ(
        Base()
            .Connection()
            .ValueFromSQL("SELECT ClasserSous FROM Famille WHERE ID=:id", {Value(famillePremiere)}, Value())
            .ToText(),
        "FAM1");
    // the new persons of a merged file family join the base family, the others their new one
    const auto familleDe = [this](const std::string& nom) {
        return Entier("SELECT Famille FROM Personne WHERE Nom=:nom", {Value(nom)});
    };
    // 800 % 800 + 1 and 1600 % 800 + 1 both give 1, the file family merged through person 0; these
    // two are new persons, yet must land in that existing family.
    EXPECT_EQ(familleDe("NOM800"), famillePremiere);
    EXPECT_EQ(familleDe("NOM1600"), famillePremiere);
    // 50 % 800 + 1 = 51, the first file family without a merged person, so it is created. Person
    // 850 must join it rather than get a second one.
    const auto famille51 = familleDe("NOM50");
    EXPECT_EQ(familleDe("NOM850"), famille51);
    EXPECT_EQ(Base()
                  .Connection()
                  .ValueFromSQL("SELECT ClasserSous FROM Famille WHERE ID=:id", {Value(famille51)}, Value())
                  .ToText(),
              "FAM51");
    // The result links the number given by the consistency test, here maxFamille + 51, to the ID
    // the family finally received.
    EXPECT_EQ(resultat.Familles.at(std::to_string(maxFamille + 51)), famille51)
        << "by its provisional number";
    // a person without town takes its family's address
    EXPECT_EQ(Base()
                  .Connection()
                  .ValueFromSQL("SELECT Ville FROM Personne WHERE Nom='NOM60'", {}, Value())
                  .ToText(),
              "NANTES");

    // one audit row per record added or updated, each with its description
    EXPECT_EQ(Entier("SELECT count(*) FROM PisteAudit") - avantAudit, kPersonnes + kFamilles);
    // The description must end with the text given. The three counts make 1,950 + 750 + 50 =
    // 2,750; the other 50 of the 2,800 rows belong to the merged families, worded differently.
    EXPECT_EQ(Entier("SELECT count(*) FROM PisteAudit WHERE Description LIKE '%: ' || :d",
                     {Value("Import depuis personnes.csv")}),
              kPersonnes - kExistantes);
    EXPECT_EQ(Entier("SELECT count(*) FROM PisteAudit WHERE Description LIKE '%: ' || :d",
                     {Value("Import depuis familles.csv")}),
              kFamilles - kExistantes);
    EXPECT_EQ(Entier("SELECT count(*) FROM PisteAudit WHERE Description LIKE '%: ' || :d",
                     {Value("Mise à jour durant l'import de personnes.csv")}),
              kExistantes);
    EXPECT_TRUE(std::filesystem::is_regular_file(resultat.Log));
    EXPECT_EQ(std::filesystem::path(resultat.Log).filename(), "Log import ArDeLa.txt");
    EXPECT_TRUE(import->DejaImporte());
    // the log beside the files tells records by ID and counts, never a person's data
    const auto log = LitFichier(resultat.Log);
    // Names are looked for both as the file writes them and as the base stores them, since the log
    // could leak either form.
    for (const char* donnee :
         {"NOM60", "AUTRE0", "Nom60", "rue de la Paix", "@exemple.fr", "NANTES", "FAM1"}) {
        EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(donnee))) << donnee;
    }
    // The \r\n right after the ID shows that nothing else about the person follows on that line.
    EXPECT_THAT(log,
                ::testing::HasSubstr("Personne mise à jour : ID=" + std::to_string(existantes[0]) + "\r\n"));
    EXPECT_THAT(log,
                ::testing::HasSubstr("Personnes ajoutées : " + std::to_string(kPersonnes - kExistantes)));
    EXPECT_THAT(log, ::testing::HasSubstr("Familles fusionnées : " + std::to_string(kExistantes)));
    EXPECT_THAT(journal, ::testing::Contains(::testing::EndsWith(" Jean NOM60")))
        << "the screen's journal names them";
}

// Replacing is the harshest case: the former members have to go before the new ones come, so a
// failure midway must bring back the deletions as well as undo the additions.
TEST_F(ChargementFichierCSVTest, AFailureAtRowFifteenHundredOfAReplacingImportLeavesTheBaseAsItWas)
{
    const auto existantes = AjouteExistantes();
    EcritFichiers(1500);
    // The trigger makes SQLite refuse the insertion of that one person with a recognisable
    // message, so the failure comes from the database in the middle of the writing and not from
    // the consistency test.
    Base().Connection().ExecSQL("CREATE TRIGGER panne BEFORE INSERT ON Personne WHEN NEW.Nom='PANNE' "
                                "BEGIN SELECT RAISE(ABORT, 'ligne refusée par la base'); END",
                                {});
    // Taken once the trigger and the former persons are in place, so it describes the base exactly
    // as the import finds it.
    const Etat avant = EtatBase(existantes[0]);
    auto import = Prepare();
    const auto sauvegarde = (home_.path() / "avant import.ardela").string();
    std::vector<std::string> journal;
    const auto resultat = import->Importe(true, sauvegarde, journal);
    EXPECT_THAT(resultat.Erreur, ::testing::HasSubstr("ligne refusée par la base"));
    EXPECT_TRUE(std::filesystem::is_regular_file(sauvegarde)) << "the backup is made before anything goes";
    EXPECT_EQ(Entier("SELECT count(*) FROM PisteAudit WHERE Code=230"), 1) << "and recorded";
    // Holds although the backup's audit row was added, because EtatBase does not count it.
    EXPECT_EQ(EtatBase(existantes[0]), avant) << "no deletion, merge, addition nor audit row is kept";
    EXPECT_THAT(journal.back(), ::testing::HasSubstr("la base n'a pas été modifiée"));
    // The log is a file beside the imported ones, outside the database, so it is still there to
    // explain the failure after everything in the base was undone.
    const auto log = LitFichier(resultat.Log);
    EXPECT_THAT(log, ::testing::HasSubstr("ligne refusée par la base"));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("ajoutée : ID="))) << "nothing of it stayed";
    // the file's tables are as the test left them
    EXPECT_EQ(import->TablePersonne()->RecordCount(), kPersonnes);
    // A failed run counts as the run: the same object refuses a second import, even one of the
    // other kind.
    EXPECT_THROW(import->Importe(false, {}, journal), exchange::EChargementFichierCSV) << "runs once";
}

TEST_F(ChargementFichierCSVTest, AReplacingImportRefusesPersonsOfTaxReceiptsNotYetValidated)
{
    const auto existantes = AjouteExistantes();
    EcritFichiers();
    // A draft entry for ANCIEN3 alone. Deleting that person would take away the donor of a receipt
    // not yet validated, so the whole replacement is refused.
    Base().Connection().ExecSQL("INSERT INTO Saisie (Adherent, Status) VALUES (:adherent, :status)",
                                {Value(existantes[3]), Value(static_cast<std::int64_t>(
                                                           foundation::TStatusSaisie::statusBrouillard))});
    const Etat avant = EtatBase(existantes[0]);
    auto import = Prepare();
    std::vector<std::string> journal;
    const auto resultat = import->Importe(true, (home_.path() / "avant import.ardela").string(), journal);
    EXPECT_THAT(resultat.Erreur, ::testing::HasSubstr("reçus fiscaux non validés"));
    EXPECT_THAT(resultat.Erreur, ::testing::HasSubstr("ANCIEN3 (ID=" + std::to_string(existantes[3]) + ")"));
    // The blank after the 4 matters: persons are listed as name, blank, ID, so this looks for
    // ANCIEN4 itself and not for ANCIEN40 to ANCIEN49.
    EXPECT_THAT(resultat.Erreur, ::testing::Not(::testing::HasSubstr("ANCIEN4 ")));
    EXPECT_EQ(EtatBase(existantes[0]), avant) << "nobody went";
}

TEST_F(ChargementFichierCSVTest, AReplacingImportSavesTheBaseThenReplacesItsMembers)
{
    AjouteExistantes();
    EcritFichiers();
    auto import = Prepare();
    const auto sauvegarde = (home_.path() / "avant import.ardela").string();
    std::vector<std::string> journal;
    const auto resultat = import->Importe(true, sauvegarde, journal);
    ASSERT_EQ(resultat.Erreur, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(sauvegarde));
    // At least 50, since persons the demonstration base already had go too.
    EXPECT_GE(resultat.PersonnesEffacees, kExistantes);
    EXPECT_EQ(resultat.PersonnesFusionnees, 0) << "nothing is left to merge with";
    // Exactly the file's count: 50 of its persons match former ones, and they must come in as new
    // records since those were deleted first.
    EXPECT_EQ(Entier("SELECT count(*) FROM Personne"), kPersonnes);
    EXPECT_EQ(Entier("SELECT count(*) FROM Famille"), kFamilles);
    // The account is on every person of AjouteExistantes and in neither file, so a single one left
    // would show here.
    EXPECT_EQ(Entier("SELECT count(*) FROM Personne WHERE Infocompte='411ANCIEN'"), 0)
        << "the former persons went";
}

TEST_F(ChargementFichierCSVTest, TheConsistencyTestFillsRenumbersAndStopsOnMissingNumbers)
{
    const auto dossier = home_.path() / "petit";
    std::filesystem::create_directories(dossier);
    familles_ = (dossier / "f.csv").string();
    personnes_ = (dossier / "p.csv").string();
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // read. Families 1 and 3 lack both names: family 1 has a named person to borrow from, family 3
    // has nobody.
    std::ofstream(familles_) << "Numero;Intitule;ClasserSous\n1;;\n2;Les Durand;DURAND\n3;;\n";
    std::ofstream(personnes_) << "Numero;Famille;Nom\n7;1;Martin\n8;2;\n9;2;\n";
    const auto maxFamille = Entier("SELECT MAX(Numero) FROM Famille");
    // Built by hand because Prepare expects the consistency test to succeed, and here it must
    // fail.
    exchange::TChargementFichierCSV import(Base());
    import.NomFamille = familles_;
    import.NomPersonne = personnes_;
    import.MappingFamille = import.MappingPropose(familles_, true);
    import.MappingPersonne = import.MappingPropose(personnes_, false);
    import.ChargeFamilles();
    import.ChargePersonnes();
    std::vector<std::string> lignes;
    EXPECT_FALSE(import.TestCoherence(lignes)) << "two persons without a name";
    // Counts whole lines equal to the text, so a correction reported twice fails just as a missing
    // one does.
    const auto contient = [&lignes](const std::string& texte) { return std::ranges::count(lignes, texte); };
    EXPECT_EQ(
        contient("ERREUR : La Personne portant le numero \"8\" n'a pas de nom, \"Le champ nom doit être "
                 "initialisé\""),
        1);
    EXPECT_EQ(
        contient("ERREUR : La Personne portant le numero \"9\" n'a pas de nom, \"Le champ nom doit être "
                 "initialisé\""),
        1);
    EXPECT_EQ(contient("                corrigé avec la valeur \"MARTIN\""), 1) << "its first person's name";
    EXPECT_EQ(contient("                corrigé avec la valeur \"Famille MARTIN\""), 1);
    EXPECT_EQ(contient("                corrigé avec la valeur \"?????\""), 1) << "a family without persons";
    // The report closes with a rule of 72 stars even when errors were found.
    EXPECT_EQ(lignes.back(), std::string(72, '*'));
    // each family takes the next number after the base's, its persons follow it
    auto& familles = *import.TableFamille();
    familles.First();
    EXPECT_EQ(familles.FieldValue("numero").ToInt64(), maxFamille + 1);
    auto& personnes = *import.TablePersonne();
    personnes.First();
    EXPECT_EQ(personnes.FieldValue("famille").ToInt64(), maxFamille + 1);
    personnes.Next();
    // Person 8 was in family 2 of the file, which is now maxFamille + 2. The numbers are carried
    // through although the test as a whole failed.
    EXPECT_EQ(personnes.FieldValue("famille").ToInt64(), maxFamille + 2);

    // a file whose number column is not imported stops at the first step
    import.MappingPersonne[0].Valide = false;
    import.ChargePersonnes();
    EXPECT_FALSE(import.TestCoherence(lignes));
    // The error is the first line, so the report of the previous test was cleared and nothing was
    // tried before this check.
    EXPECT_EQ(lignes.front(), "ERREUR : Le champ numéro doit être présent dans le fichier Personne");
    // Only a successful consistency test opens the way to Importe; otherwise it throws instead of
    // returning an error in its result.
    EXPECT_THROW(import.Importe(false, {}, lignes), exchange::EChargementFichierCSV);

    // a reader failure stops the load with its line
    std::ofstream(personnes_) << "Numero;Famille;Nom\n7;1;Martin\n8;1;\"sans fin\n";
    import.MappingPersonne[0].Valide = true;
    try {
        import.ChargePersonnes();
        // Reached only if the load did not throw, and then the test must fail.
        ADD_FAILURE() << "an unclosed quote is refused";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("ligne 3"));
    }
}

TEST_F(ChargementFichierCSVTest, TestingAgainAfterReloadingOneFileStartsFromTheFiles)
{
    const auto dossier = home_.path() / "retour";
    std::filesystem::create_directories(dossier);
    familles_ = (dossier / "f.csv").string();
    personnes_ = (dossier / "p.csv").string();
    std::ofstream(familles_) << "Numero;Intitule;ClasserSous\n1;Les Martin;MARTIN\n2;Les Durand;DURAND\n";
    // The persons name the families in reverse order, 2 then 1, so that families given by position
    // instead of by number would show.
    std::ofstream(personnes_) << "Numero;Famille;Nom\n7;2;Durand\n8;1;Martin\n";
    AjouteExistantes();
    const auto maxFamille = Entier("SELECT MAX(Numero) FROM Famille");
    auto import = Prepare();
    // back to the person file, loaded again, then the test again: the same numbers
    import->ChargePersonnes();
    std::vector<std::string> lignes;
    ASSERT_TRUE(import->TestCoherence(lignes)) << ::testing::PrintToString(lignes);
    auto& personnes = *import->TablePersonne();
    personnes.First();
    // Only the person file was reloaded, so the families already carried new numbers while the
    // persons had the file's again. Had the second test renumbered from those new numbers, person
    // 7 would no longer get maxFamille + 2.
    EXPECT_EQ(personnes.FieldValue("famille").ToInt64(), maxFamille + 2);
    personnes.Next();
    EXPECT_EQ(personnes.FieldValue("famille").ToInt64(), maxFamille + 1);
    EXPECT_EQ(import->NumerosFamille().at("2"), std::to_string(maxFamille + 2));

    // a family neither in the file nor in the base stops the test; one of the base does not
    const auto familleBase = Entier("SELECT MIN(ID) FROM Famille");
    // Well beyond the highest ID, so it can be neither a family of the base nor one of the file's
    // two numbers.
    const auto sansFamille = Entier("SELECT MAX(ID) FROM Famille") + 1000;
    std::ofstream(personnes_) << "Numero;Famille;Nom\n7;2;Durand\n8;" << sansFamille << ";Martin\n9;"
                              << familleBase << ";Leroy\n";
    import->ChargePersonnes();
    EXPECT_FALSE(import->TestCoherence(lignes));
    // Exactly one error for three persons: family 2 is in the file, and the family of person 9 is
    // accepted because the base has that ID.
    EXPECT_EQ(std::ranges::count_if(lignes, [](const std::string& l) { return l.starts_with("ERREUR"); }), 1)
        << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes, ::testing::Contains(
                            "ERREUR : La personne portant le numero \"8\" est dans la famille \"" +
                            std::to_string(sansFamille) + "\" que ni le fichier Famille ni la base n'ont"));
    EXPECT_THROW(import->Importe(false, {}, lignes), exchange::EChargementFichierCSV);
}

TEST_F(ChargementFichierCSVTest, EveryMappedColumnReachesTheNewPersonWhateverItsName)
{
    const auto dossier = home_.path() / "colonnes";
    std::filesystem::create_directories(dossier);
    familles_ = (dossier / "f.csv").string();
    personnes_ = (dossier / "p.csv").string();
    std::ofstream(familles_)
        << "Numero;Intitule;Classer Sous;Code Postal;Ville\n1;Les Martin;MARTIN;44000;Nantes\n";
    // The person's postal code and town differ from the family's, so it shows which of the two was
    // written. The 1 and the 0 are the opposite of the defaults, which a column lost on the way
    // would leave in place.
    std::ofstream(personnes_)
        << "Numero;Famille;Nom;Code Postal;Ville;Pas Recu Fiscal;Adresse Famille;E-mail\n"
           "1;1;Martin;45000;Orléans;1;0;lea.martin@exemple.fr\n";
    auto import = std::make_unique<exchange::TChargementFichierCSV>(Base());
    import->NomFamille = familles_;
    import->NomPersonne = personnes_;
    import->MappingFamille = import->MappingPropose(familles_, true);
    import->MappingPersonne = import->MappingPropose(personnes_, false);
    auto& email = import->MappingPersonne.back();
    // The next lines change this mapping by hand, so the test first makes sure that it really is
    // the column meant.
    ASSERT_EQ(email.FileName, "E-mail");
    email.System = true;
    // Removing blanks does not turn "E-mail" into a field name, so the column is tied to Email
    // here. It must be done before the load, which reads the mappings.
    email.FieldName = "Email";
    import->ChargeFamilles();
    import->ChargePersonnes();
    std::vector<std::string> lignes;
    ASSERT_TRUE(import->TestCoherence(lignes)) << ::testing::PrintToString(lignes);
    std::vector<std::string> journal;
    ASSERT_EQ(import->Importe(false, {}, journal).Erreur, "");
    const auto personne = Base().Connection().CreateMemory(
        "SELECT CodePostal, Ville, PasRecuFiscal, AdresseFamille, Email FROM Personne WHERE Nom='MARTIN'",
        {});
    // Checked before the cells are read, as row 0 exists only if the person was written.
    ASSERT_EQ(personne->RecordCount(), 1);
    EXPECT_EQ(personne->CellAt(0, 0).ToText(), "45000");
    // "Orléans" is stored in capitals and without its accent.
    EXPECT_EQ(personne->CellAt(0, 1).ToText(), "ORLEANS");
    EXPECT_TRUE(personne->CellAt(0, 2).ToBoolean()) << "the file's value, not the default";
    EXPECT_FALSE(personne->CellAt(0, 3).ToBoolean()) << "the file's value, not the default";
    EXPECT_EQ(personne->CellAt(0, 4).ToText(), "lea.martin@exemple.fr");
    // The family keeps its own postal code: the person's 45000 did not spread to it.
    EXPECT_EQ(Base()
                  .Connection()
                  .ValueFromSQL("SELECT CodePostal FROM Famille WHERE ClasserSous='MARTIN'", {}, Value())
                  .ToText(),
              "44000");
}

TEST_F(ChargementFichierCSVTest, TheWizardMarksMappingErrorsTestsThenImportsOnce)
{
    const auto dossier = home_.path() / "assistant";
    std::filesystem::create_directories(dossier);
    familles_ = (dossier / "f.csv").string();
    personnes_ = (dossier / "p.csv").string();
    std::ofstream(familles_) << "Numero;Intitule;Classer Sous;Ville\n1;Les Martin;MARTIN;Nantes\n";
    std::ofstream(personnes_) << "Numero;Famille;Nom;Prénom\n1;1;Martin;Léa\n2;1;Martin;Jean\n";
    const auto avant = Entier("SELECT count(*) FROM Personne");
    // Unqualified, the name is the wizard of the ui namespace, not the exchange class of the same
    // name used in the other tests.
    TChargementFichierCSV assistant(Base(), nullptr);
    assistant.show();
    assistant.NomFamille->setText(QString::fromStdString((dossier / "absent.csv").string()));
    assistant.NomPersonne->setText(QString::fromStdString(personnes_));
    assistant.next();
    EXPECT_EQ(assistant.currentId(), TChargementFichierCSV::SelectFichiers) << "a missing file";
    // The person file exists, so the missing family file accounts for the single error.
    ASSERT_EQ(assistant.Erreurs->Count(), 1);
    EXPECT_EQ(assistant.Erreurs->Tree->topLevelItem(0)->text(0).toStdString(),
              "Le fichier indiqué à importer pour la table famille est introuvable");
    EXPECT_FALSE(assistant.NomFamille->toolTip().isEmpty()) << "the edit is marked";

    assistant.NomFamille->setText(QString::fromStdString(familles_));
    assistant.next();
    ASSERT_EQ(assistant.currentId(), TChargementFichierCSV::PageFamilleChamp);
    EXPECT_TRUE(assistant.NomFamille->toolTip().isEmpty()) << "marks go with the list";
    // A reference to the page's own rows, one for each column of the file; the count is checked
    // before any row is reached by index.
    auto& lignes = assistant.Champfamille->ListCadreChamp;
    ASSERT_EQ(lignes.size(), 4U);
    EXPECT_EQ(lignes[2]->INomInterneCombo->currentText(), "ClasserSous") << "proposed without the blank";
    // two columns into Numero: the second is marked and the page stays
    lignes[1]->INomInterneCombo->setCurrentIndex(lignes[1]->INomInterneCombo->findText("Numero"));
    assistant.next();
    EXPECT_EQ(assistant.currentId(), TChargementFichierCSV::PageFamilleChamp);
    EXPECT_EQ(lignes[1]->INomInterneCombo->toolTip().toStdString(),
              "Intitule : le nom du champ \"Numero\" est dèja utilise pour un autre champ");
    // Moving Intitule to Numero gives two faults at once: Numero is used twice and the required
    // Intitule has no column left.
    EXPECT_GE(assistant.Erreurs->Count(), 2) << "and Intitule is missing";
    lignes[1]->INomInterneCombo->setCurrentIndex(lignes[1]->INomInterneCombo->findText("Intitule"));
    assistant.next();
    ASSERT_EQ(assistant.currentId(), TChargementFichierCSV::PageFamilleTable);
    EXPECT_EQ(assistant.GrilleFamille->rowCount(), 1);
    assistant.next();
    ASSERT_EQ(assistant.currentId(), TChargementFichierCSV::PagePersonneChamp);
    // The proposed person mapping is right as it stands, so this page is passed without touching
    // it.
    assistant.next();
    ASSERT_EQ(assistant.currentId(), TChargementFichierCSV::PagePersonneTable);
    EXPECT_EQ(assistant.GrillePersonne->rowCount(), 2);
    assistant.next();
    ASSERT_EQ(assistant.currentId(), TChargementFichierCSV::PageTest);
    EXPECT_THAT(assistant.MemoErr->toPlainText().toStdString(),
                ::testing::HasSubstr("VOS FICHIERS NE COMPORTENT PAS D'ERREUR L'IMPORT SEMBLE POSSIBLE"));
    assistant.next();
    ASSERT_EQ(assistant.currentId(), TChargementFichierCSV::PageChargement);
    EXPECT_EQ(Entier("SELECT count(*) FROM Personne"), avant) << "nothing is written before the import";

    // The click asks whether to remove the members of the base. Cancel gives up the import and
    // leaves the page and its button ready for another try.
    interaction_.QueueAnswer(foundation::Answer::Cancel); // imports nothing
    assistant.Button1->click();
    EXPECT_EQ(assistant.currentId(), TChargementFichierCSV::PageChargement);
    EXPECT_TRUE(assistant.Button1->isEnabled());
    EXPECT_EQ(Entier("SELECT count(*) FROM Personne"), avant);
    // No log either: a cancelled import must leave no trace beside the files.
    EXPECT_FALSE(std::filesystem::exists(dossier / "Log import ArDeLa.txt"));

    interaction_.QueueAnswer(foundation::Answer::No); // the members of the base stay
    assistant.Button1->click();
    EXPECT_EQ(assistant.currentId(), TChargementFichierCSV::JVInfo);
    // The button is locked once the import has run, in line with Importe, which accepts one run
    // per object.
    EXPECT_FALSE(assistant.Button1->isEnabled());
    // Both persons of the file are added and nobody was removed, as the answer was No.
    EXPECT_EQ(Entier("SELECT count(*) FROM Personne"), avant + 2);
    EXPECT_THAT(assistant.MemoInfo->toPlainText().toStdString(),
                ::testing::HasSubstr("** IMPORT DES PERSONNES **"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dossier / "Log import ArDeLa.txt"));
}

TEST_F(ChargementFichierCSVTest, TheMainWindowOffersTheImport)
{
    // Called for its effect alone: it opens the window whose menus are looked at next.
    Base();
    auto* action = window_->Menus().Action("ActionImportPersonne");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(action->isEnabled());
}

} // namespace
} // namespace ardela::ui
