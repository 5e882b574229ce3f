/*
 * Runs the export, the forgetting and the re-import of one seeded family against a database file
 * in a temporary folder. The fixture writes a few settings and the subjects; the tests then call
 * the static methods of TRGPDPersonne and TRGPDFamille, or the import functions, mostly with the
 * context that Contexte() builds. Results are judged by the rows, by the events counted in
 * PisteAudit and by the raw bytes of the file. The signer belongs to the fixture and can be told
 * to fail, so that a transaction can be broken off halfway.
 */
#include "members/rgpd/droits_rgpd.h"

#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/sql_piste_audit.h"
#include "foundation/text/regex.h"
#include "members/base_membres.h"
#include "members/rgpd/import_rgpd.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_data.h"
#include "testing/members/sujets_rgpd.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::TDateTime;

constexpr const char* kNom = testing::kNomSujet;
constexpr const char* kCourriel = testing::kCourrielSujet;

// The subjects are seeded again for each test, on a file of its own, so a test may forget or
// change them without a thought for the others. The IDs kept here are the handles to the seeded
// rows.
class DroitsRGPD : public ::testing::Test {
protected:
    DroitsRGPD()
    {
        auto& rest = base_.Rest();
        // Naming std::pair on the first element is enough: the type of the list is deduced from it
        // and the other braces convert to it. The title holds angle brackets on purpose, so HTML
        // that quotes it has to escape them.
        for (const auto& [cle, valeur] : {std::pair{"Base.Version", "3.2"},
                                          {"Base.Titre", "Démo <locale>"},
                                          {"Base.SUID", "B-1"},
                                          {"NF203.CategorieProduit", "A"},
                                          {"NF203.NumeroCertificat", "N-1"}}) {
            data::TSQLConfig::SetValeur(rest, signer_, cle, 0, 0, "", "", foundation::Value(valeur));
        }
        const auto sujets = testing::AjouteSujetsRGPD(rest, signer_, piste_);
        famille_ = sujets.Famille;
        personne_ = sujets.Personne;
        seconde_ = sujets.Seconde;
        saisie_ = sujets.Saisie;
    }

    data::TID AjouteSaisie(data::TID adherent, foundation::TStatusSaisie status)
    {
        return testing::AjouteSaisie(base_.Rest(), adherent, status);
    }

    // The clock is fixed at 14 July 2025, 15:45, which is what lets a test expect "le 14 07 2025 :
    // 15:45" in the memo of a forgotten person. The user, "tresorier", differs from the
    // "secretaire" of piste_, so the memo shows which of the two names was taken.
    TContexteRGPD Contexte()
    {
        return TContexteRGPD{.SQLRest = base_.Rest(),
                             .Signer = signer_,
                             .SQLRestBaseParamServeur = nullptr,
                             .aSecteur = 1,
                             .aExercice = 2024,
                             .aUtilisateur = "tresorier",
                             .aSUIDUtilisateur = "SUID-1",
                             .TypeBase = 0,
                             .Maintenant = [] { return EncodeDateTime(2025, 7, 14, 15, 45, 0, 0); }};
    }

    // The lines as one text, the moment of the file's making replaced.
    static std::string Texte(const std::vector<std::string>& lignes)
    {
        std::string texte;
        for (const auto& ligne : lignes) {
            texte += ligne + "\n";
        }
        // A moment such as "14 07 2025 : 15:45" becomes "JJ MM AAAA : HH:MM", the form the golden
        // files must hold. The pattern looks at the shape alone, so a moment of that shape inside
        // a record is replaced too.
        return foundation::Regex(R"(\d\d \d\d \d{4} : \d\d:\d\d)").ReplaceAll(texte, "JJ MM AAAA : HH:MM");
    }

    // Taken before and after an operation, the count shows whether rows were added or removed; it
    // says nothing of rows changed in place. The name is pasted into the SQL text, so it has to be
    // a table name and not a value.
    std::int64_t Compte(const std::string& table) { return base_.Entier("SELECT count(*) FROM " + table); }

    // Searching the bytes instead of the rows also finds text that no query returns any more, such
    // as what a deleted or overwritten row left in the file.
    std::string OctetsDeLaBase() { return testing::OctetsDeLaBase(fichier_); }

    bool PisteVerifiee() { return testing::PisteVerifiee(base_.Rest(), signer_); }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The folder must exist before the base opens its file in it, and must outlive the
    // base; piste_ needs both the base and the signer.
    ardela::testing::TempFolder folder_;
    std::filesystem::path fichier_ = folder_.path() / "membres.s3db";
    testing::BaseMembres base_{fichier_};
    // Wraps a real HMAC service. Setting PanneApres makes it throw after some calls, -1 lets it
    // work again, and Appels counts the calls.
    testing::TSignataireFragile signer_{std::make_unique<data::THmacSignatureService>("cle de test")};
    data::TPisteAudit piste_{base_.Rest(), signer_, "secretaire", 2024};
    data::TID famille_ = 0;
    data::TID personne_ = 0;
    data::TID seconde_ = 0;
    data::TID saisie_ = 0;
};

// The access file of a subject: the one frame of every access file, titled with the subject,
// around the tables of its records, each kept in a file of its own.
std::string AccesAttendu(const std::string& Titre, std::initializer_list<const char*> Enregistrements)
{
    std::string tables;
    for (const char* enregistrement : Enregistrements) {
        tables += ardela::testing::ReadTestData(std::string("droits_rgpd/acces_") + enregistrement + ".html");
    }
    std::string attendu = ardela::testing::ReadTestData("droits_rgpd/acces.html");
    // The lengths 7 and 17 are those of the markers "@TITRE@" and "@ENREGISTREMENTS@"; rename a
    // marker and its length must follow. Without the marker in the golden file, find gives npos
    // and replace throws std::out_of_range. The title goes in as given, so the caller passes it
    // already escaped for HTML.
    attendu.replace(attendu.find("@TITRE@"), 7, Titre);
    attendu.replace(attendu.find("@ENREGISTREMENTS@"), 17, tables);
    return attendu;
}

TEST_F(DroitsRGPD, AccessAndPortabilityFilesMatchTheirGoldenFiles)
{
    const auto contexte = Contexte();
    // The four exports run while this array is initialised, in the order written, before the first
    // comparison. Their audit events are therefore all in the base when the counts below are
    // taken, even if a comparison fails.
    const struct {
        std::vector<std::string> lignes;
        std::string attendu;
        const char* nom;
    } cas[] = {
        {TRGPDPersonne::ExportRGPD_DroitAcces(contexte, "acces.html", personne_),
         AccesAttendu("Mme Zoé Lefèvre &lt;Zoé&gt; &amp; Cie ", {"personne_1", "saisie_1"}),
         "acces personne"},
        {TRGPDPersonne::ExportRGPD_DroitPortabilite(contexte, "portabilite.txt", personne_),
         ardela::testing::ReadTestData("droits_rgpd/portabilite_personne.txt"), "portabilite personne"},
        {TRGPDFamille::ExportRGPD_DroitAcces(contexte, "acces.html", famille_),
         AccesAttendu("Les amis du quartier", {"famille_1", "personne_1", "personne_2", "saisie_1"}),
         "acces famille"},
        {TRGPDFamille::ExportRGPD_DroitPortabilite(contexte, "portabilite.txt", famille_),
         ardela::testing::ReadTestData("droits_rgpd/portabilite_famille.txt"), "portabilite famille"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Texte(c.lignes), c.attendu) << c.nom;
    }
    // the person's family is its context in the portability file, not an export of it
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM PisteAudit WHERE Identifiant='Famille." +
                           std::to_string(famille_) +
                           "' AND Description LIKE '%: RGPD : Droit à la portabilité'"),
              1);
    // The sum follows the records in the two access files: 2 for the person (herself and her
    // entry) and 4 for the family (the family, two persons and the entry). A further record in
    // either file changes this number. The doubled quote in the pattern is SQL's way to write one
    // apostrophe.
    EXPECT_EQ(
        base_.Entier(
            "SELECT count(*) FROM PisteAudit WHERE Description LIKE '%: RGPD : Droit d''accés aux données'"),
        2 + 4);
}

// The tables that the files of a subject name, in their order: "de la table X" of the access
// file, "NomTable" of each row of the portability file.
std::vector<std::string> TablesDuFichier(const std::vector<std::string>& lignes)
{
    std::vector<std::string> tables;
    for (const auto& ligne : lignes) {
        // The name lies between " de la table " and "</h2>", so one line of the access file yields
        // at most one table. Names are kept with their repeats: two persons give "Personne" twice.
        if (const auto debut = ligne.find(" de la table "); debut != std::string::npos) {
            const auto nom = debut + std::string(" de la table ").size();
            tables.push_back(ligne.substr(nom, ligne.find("</h2>") - nom));
        } else if (ligne.rfind("{\"NomTable\"", 0) == 0) {
            // The row's line must be a complete JSON object by itself; a comma left at its end
            // would make parse throw. The test above, rfind from position 0, accepts a line just
            // when it begins with the key.
            tables.push_back(nlohmann::json::parse(ligne)["NomTable"]);
        }
    }
    return tables;
}

TEST_F(DroitsRGPD, TheFilesOfADonorHoldHisDonationLinesAndReceiptsAndTheFamilysReceipt)
{
    auto& rest = base_.Rest();
    data::TSQLHistoriqueDon don;
    don.Adherent.value = personne_;
    don.Compte = "754000";
    don.DateOperation = EncodeDate(2024, 6, 1);
    don.Exercice.value = 1;
    don.ExerciceCivil = 2024;
    don.Libelle = "Don de printemps";
    don.Montant = foundation::Money::FromCents(15050);
    rest.Add(don);
    // This receipt is tied to the person alone and the next one to the family alone. That
    // difference is what the exports have to tell apart, since both rows sit in the same table.
    data::TSQLHistoriqueDonSynthese recu;
    recu.Personne.value = personne_;
    recu.Intitule = "Reçu de Zoé";
    recu.ExerciceCivil = 2024;
    recu.MontantTotal = foundation::Money::FromCents(15050);
    rest.Add(recu);
    data::TSQLHistoriqueDonSynthese recuFoyer;
    recuFoyer.Famille.value = famille_;
    recuFoyer.Intitule = "Reçu du foyer";
    recuFoyer.ExerciceCivil = 2023;
    rest.Add(recuFoyer);

    const auto contexte = Contexte();
    using Tables = std::vector<std::string>;
    // The tables are compared as a sequence, so their order counts as well as their number. The
    // person's portability file opens with Famille, which her access file leaves out. The family's
    // files name HistoriqueDonSynthese twice, once for Zoé's receipt and once for the household's.
    // The amount of 15050 cents is looked for as "150,50 €" in the person's access file.
    const struct {
        std::vector<std::string> lignes;
        Tables tables;
        std::vector<std::string> valeurs;
        const char* quoi;
    } cas[] = {
        {TRGPDPersonne::ExportRGPD_DroitAcces(contexte, "acces.html", personne_),
         Tables{"Personne", "Saisie", "HistoriqueDon", "HistoriqueDonSynthese"},
         {"Don de printemps", "150,50 €", "Reçu de Zoé"},
         "accès de la personne"},
        {TRGPDPersonne::ExportRGPD_DroitPortabilite(contexte, "portabilite.txt", personne_),
         Tables{"Famille", "Personne", "Saisie", "HistoriqueDon", "HistoriqueDonSynthese"},
         {"Don de printemps", "Reçu de Zoé"},
         "portabilité de la personne"},
        {TRGPDFamille::ExportRGPD_DroitAcces(contexte, "acces.html", famille_),
         Tables{"Famille", "Personne", "Personne", "Saisie", "HistoriqueDon", "HistoriqueDonSynthese",
                "HistoriqueDonSynthese"},
         {"Don de printemps", "Reçu de Zoé", "Reçu du foyer"},
         "accès de la famille"},
        {TRGPDFamille::ExportRGPD_DroitPortabilite(contexte, "portabilite.txt", famille_),
         Tables{"Famille", "Personne", "Personne", "Saisie", "HistoriqueDon", "HistoriqueDonSynthese",
                "HistoriqueDonSynthese"},
         {"Don de printemps", "Reçu de Zoé", "Reçu du foyer"},
         "portabilité de la famille"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(TablesDuFichier(c.lignes), c.tables) << c.quoi;
        const std::string texte = Texte(c.lignes);
        for (const auto& valeur : c.valeurs) {
            EXPECT_NE(texte.find(valeur), std::string::npos) << c.quoi << ": " << valeur;
        }
    }
    // the household's receipt is the family's, not the person's
    EXPECT_EQ(Texte(cas[0].lignes).find("Reçu du foyer"), std::string::npos);
    // Indices 0 and 1 are the person's two files; a case inserted before them would make these
    // checks read the wrong file.
    EXPECT_EQ(Texte(cas[1].lignes).find("Reçu du foyer"), std::string::npos);
}

TEST_F(DroitsRGPD, APersonWithADraftEntryOrLedgerLineCannotBeForgotten)
{
    auto& rest = base_.Rest();
    EXPECT_TRUE(TRGPDPersonne::RGPD_DroitOubliIsPossible(rest, personne_));
    // The draft belongs to the second person, yet it blocks the whole family: one member who
    // cannot be forgotten is enough. The entry seeded for the first person blocked nothing.
    const data::TID brouillon = AjouteSaisie(seconde_, foundation::TStatusSaisie::statusBrouillard);
    EXPECT_FALSE(TRGPDPersonne::RGPD_DroitOubliIsPossible(rest, seconde_));
    EXPECT_FALSE(TRGPDFamille::RGPD_DroitOubliIsPossible(rest, famille_));
    // Changing the status of that same entry lifts the block, which shows that the status counts
    // and not the mere presence of an entry.
    base_.Connection().ExecSQL("UPDATE Saisie SET Status=2 WHERE ID=:id", {foundation::Value(brouillon)});
    EXPECT_TRUE(TRGPDFamille::RGPD_DroitOubliIsPossible(rest, famille_));

    // No draft entry exists at this point, so the refusal that follows comes from the ledger line
    // alone.
    data::TSQLEcriture ligne;
    ligne.Adherent.value = personne_;
    ligne.Status = foundation::TStatusSaisie::statusBrouillard;
    rest.Add(ligne);
    EXPECT_FALSE(TRGPDPersonne::RGPD_DroitOubliIsPossible(rest, personne_));
    // Nobody was attached to family 999, so nothing stands in its way. The first person is blocked
    // at this moment, which also shows that her line does not count against another family.
    EXPECT_TRUE(TRGPDFamille::RGPD_DroitOubliIsPossible(rest, 999));
}

TEST_F(DroitsRGPD, AForgottenFamilyLeavesNoTraceOfItsPersonsAndTheTrailStillVerifies)
{
    auto& rest = base_.Rest();
    // The export adds audit events about the person, under a file name that contains her surname.
    // The forgetting then has to clear the trail as well as the records.
    TRGPDPersonne::ExportRGPD_DroitAcces(Contexte(), "acces Lefèvre.html", personne_);
    const std::string avant = OctetsDeLaBase();
    // Finding the texts beforehand gives the later search its meaning: if the bytes could not show
    // them now, their absence afterwards would prove nothing.
    ASSERT_NE(avant.find(kNom), std::string::npos);
    ASSERT_NE(avant.find("ancienne@exemple.org"), std::string::npos);

    data::TSQLFamille famille;
    ASSERT_TRUE(rest.Retrieve(famille_, famille));
    TRGPDFamille::RGPD_DroitOubli(Contexte(), famille);

    const std::string apres = OctetsDeLaBase();
    for (const char* trace : testing::kTracesDesSujets) {
        EXPECT_EQ(apres.find(trace), std::string::npos) << trace;
    }
    // The audit events lose their readable data but the trail must still pass its check, so the
    // erasure may not break what the signatures cover.
    EXPECT_TRUE(PisteVerifiee());

    data::TSQLPersonne personne;
    ASSERT_TRUE(rest.Retrieve(personne_, personne));
    EXPECT_EQ(personne.Nom, "RGPD : Droit à l'oubli #" + std::to_string(personne_));
    EXPECT_EQ(personne.Memo, "Cette personne à fait l'objet d'une demande de droit à l'oubli\r\nRéalisée par "
                             "tresorier le 14 07 2025 : 15:45");
    EXPECT_TRUE(personne.Archive && personne.DroitOubli && personne.Cerfafamille);
    // The row survives as an anonymous shell: its number becomes its own ID, the link to the
    // family stays and the sector goes back to 0. Its content has changed, so it has to be signed
    // again for SignatureCorrecte to accept it.
    EXPECT_EQ(personne.Numero, personne_);
    EXPECT_EQ(personne.Famille.value, famille_);
    EXPECT_EQ(personne.Secteur.value, 0);
    EXPECT_TRUE(personne.Email.empty() && personne.Prenom.empty() && !personne.Datenaissance);
    EXPECT_TRUE(personne.SignatureCorrecte(rest, signer_));
    ASSERT_TRUE(rest.Retrieve(famille_, famille));
    EXPECT_EQ(famille.Intitule, "RGPD : Droit à l'oubli #" + std::to_string(famille_));
    EXPECT_TRUE(famille.SignatureCorrecte(rest, signer_));
    // the entries stay, for the accounts
    EXPECT_EQ(base_.Entier("SELECT Adherent FROM Saisie WHERE ID=" + std::to_string(saisie_)), personne_);

    const auto identifiants = "('Personne." + std::to_string(personne_) + "','Personne." +
                              std::to_string(seconde_) + "','Famille." + std::to_string(famille_) + "')";
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM PisteAudit WHERE Identifiant in " + identifiants +
                           " AND IsDataConsultable<>0"),
              0);
    // One event for each of the two persons and one for the family make 3.
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM PisteAudit WHERE Identifiant in " + identifiants +
                           " AND Description LIKE '%: RGPD : Droit à l''oubli'"),
              3);

    // forgetting again does nothing
    const auto evenements = Compte("PisteAudit");
    // Both records were read again after the forgetting, so these calls receive the forgotten
    // state. An unchanged event count shows that they stop before writing to the trail.
    TRGPDFamille::RGPD_DroitOubli(Contexte(), famille);
    ASSERT_TRUE(rest.Retrieve(personne_, personne));
    TRGPDPersonne::RGPD_DroitOubli(Contexte(), personne);
    EXPECT_EQ(Compte("PisteAudit"), evenements);
}

TEST_F(DroitsRGPD, AForgettingThatFailsHalfwayChangesNothing)
{
    auto& rest = base_.Rest();
    const auto evenements = Compte("PisteAudit");
    data::TSQLFamille famille;
    ASSERT_TRUE(rest.Retrieve(famille_, famille));
    // the family and the first person are done when the signer fails
    signer_.PanneApres = 8;
    EXPECT_THROW(TRGPDFamille::RGPD_DroitOubli(Contexte(), famille), data::ESignature);
    // Shows that the signer was called past the limit, so the exception did not come from a
    // refusal before any signing.
    EXPECT_GT(signer_.Appels, 8);
    // The signer has to work again before PisteVerifiee, which uses it too.
    signer_.PanneApres = -1;
    // The caller's own record must keep its old title as well: undoing the transaction in the base
    // would not by itself restore an object in memory.
    EXPECT_EQ(famille.Intitule, "Les amis du quartier");
    EXPECT_EQ(Compte("PisteAudit"), evenements);
    data::TSQLPersonne personne;
    ASSERT_TRUE(rest.Retrieve(personne_, personne));
    EXPECT_EQ(personne.Nom, kNom);
    EXPECT_FALSE(personne.DroitOubli);
    // The event count alone would miss a change made in place, so this checks that no event stayed
    // marked as unreadable after the rollback.
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM PisteAudit WHERE IsDataConsultable=0"), 0);
    EXPECT_TRUE(PisteVerifiee());
}

TEST_F(DroitsRGPD, ThePortabilityFileRestoresWhatWasForgotten)
{
    auto& rest = base_.Rest();
    const auto contexte = Contexte();
    const auto fichier = (folder_.path() / "portabilite.txt").string();
    {
        // Binary mode keeps "\n" as one byte on every platform. The enclosing block closes the
        // stream, and so flushes it, before the import opens the file.
        std::ofstream out(fichier, std::ios::binary);
        for (const auto& ligne :
             TRGPDFamille::ExportRGPD_DroitPortabilite(contexte, "portabilite.txt", famille_)) {
            out << ligne << "\n";
        }
    }
    // Read before the forgetting, since afterwards the base no longer holds the memo and the birth
    // date to compare with.
    data::TSQLPersonne original;
    ASSERT_TRUE(rest.Retrieve(personne_, original));
    data::TSQLFamille famille;
    ASSERT_TRUE(rest.Retrieve(famille_, famille));
    TRGPDFamille::RGPD_DroitOubli(contexte, famille);
    const auto saisies = Compte("Saisie");

    const auto import = ImporteFichierRGPDPortabilite(contexte, fichier);
    ASSERT_EQ(import.Familles.size(), 1U);
    // The import makes a new family and does not revive the forgotten one. The two persons found
    // under it below are new rows too; the forgotten ones still point to the old family.
    const data::TID nouvelle = import.Familles.front();
    EXPECT_EQ(import.Result(), std::to_string(nouvelle));
    data::TSQLFamille importee;
    ASSERT_TRUE(rest.Retrieve(nouvelle, importee));
    EXPECT_EQ(importee.Intitule, "Les amis du quartier");
    EXPECT_EQ(importee.Ville, "Lyon");
    EXPECT_EQ(importee.Numero, nouvelle);
    EXPECT_TRUE(importee.SignatureCorrecte(rest, signer_));
    // Sorting by ID gives the order of insertion, which puts Zoé at index 0 and Martin at index 1.
    const auto personnes =
        rest.RetrieveRows<data::TSQLPersonne>("Famille=? ORDER BY ID", {foundation::Value(nouvelle)});
    ASSERT_EQ(personnes.size(), 2U);
    const auto& restauree = personnes[0];
    EXPECT_EQ(restauree.Nom, kNom);
    EXPECT_EQ(restauree.Prenom, "Zoé");
    EXPECT_EQ(restauree.Email, kCourriel);
    EXPECT_EQ(restauree.Memo, original.Memo);
    EXPECT_EQ(restauree.Datenaissance, original.Datenaissance);
    EXPECT_EQ(restauree.Secteur.value, 1);
    EXPECT_FALSE(restauree.DroitOubli);
    EXPECT_TRUE(restauree.SignatureCorrecte(rest, signer_));
    EXPECT_EQ(personnes[1].Nom, "Martin");
    // the entries of the file are not made again
    EXPECT_EQ(Compte("Saisie"), saisies);
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM PisteAudit WHERE Identifiant='Personne." +
                           std::to_string(restauree.ID) + "'"),
              1);
}

TEST_F(DroitsRGPD, APersonImportedWithoutItsFamilyGetsNone)
{
    // The row names family 4242 but the file carries no such family. The link is dropped to 0,
    // because an ID from another base could point to an unrelated family here.
    const std::string personne = R"({"NomTable":"Personne","Valeur":{"Nom":"Seul","Famille":4242}})";
    // The type is in lower case here and in capitals in the refused files further down; both
    // spellings are recognised.
    const std::string texte = R"({"Infos":{"TAG-FIC-TYP":"rgpd_pers"},"Tableau":[)" + personne + "]}";
    const auto import = ImporteTexteRGPDPortabilite(Contexte(), texte);
    ASSERT_EQ(import.Personnes.size(), 1U);
    EXPECT_TRUE(import.Familles.empty());
    const data::TID id = import.Personnes.front();
    EXPECT_EQ(import.Result(), std::to_string(id));
    data::TSQLPersonne importee;
    ASSERT_TRUE(base_.Rest().Retrieve(id, importee));
    EXPECT_EQ(importee.Nom, "Seul");
    EXPECT_EQ(importee.Famille.value, 0);

    const std::string test = R"({"Infos":{"TAG-FIC-TYP":"TEST"},"Tableau":[)" +
                             std::string(R"({"NomTable":"Famille","Valeur":{"Intitule":"F"}},)") + personne +
                             "]}";
    const std::string liste = ImporteTexteRGPDPortabilite(Contexte(), test).Result();
    // A file of type TEST answers with a list by table, parted by carriage returns, for example
    // "Famille=7\rPersonne=9\rMultiligne=\rSaisie=". A table with nothing imported keeps its name
    // with an empty value.
    EXPECT_TRUE(foundation::Regex(R"(Famille=\d+\rPersonne=\d+\rMultiligne=\rSaisie=)").FullMatch(liste))
        << liste;
}

TEST_F(DroitsRGPD, AHostilePortabilityFileIsRefusedWholeAndNothingIsWritten)
{
    const std::string famille = R"({"NomTable":"Famille","Valeur":{"Intitule":"F"}})";
    const std::string personne = R"({"NomTable":"Personne","Valeur":{"Nom":"P"}})";
    const std::string saisie = R"({"NomTable":"Saisie","Valeur":{"Libelle":"S"}})";
    // Puts rows into a well-formed envelope, so that a case fails for the fault in its rows or its
    // type and not for its frame.
    const auto fichier = [](const std::string& type, const std::string& lignes) {
        return R"({"Infos":{"TAG-FIC-TYP":")" + type + R"("},"Tableau":[)" + lignes + "]}";
    };
    // The message is a part of the expected text. The truncated case is cut at 60 characters: the
    // envelope takes 48, so the cut falls just after {"NomTable": in the first row. The brackets
    // nested 5000 deep are balanced, and are refused for their depth. In the last case row 1 is
    // valid and row 2 is not, which shows that rows are counted from 1 and that a good row before
    // a bad one is not kept.
    const struct {
        const char* nom;
        std::string texte;
        const char* message;
    } cas[] = {
        {"pas du JSON", "{\"Infos\":", "Erreur lors de la lecture du fichier"},
        {"tronqué", fichier("RGPD_PERS", famille + "," + personne).substr(0, 60),
         "Erreur lors de la lecture"},
        {"trop profond", std::string(5000, '[') + std::string(5000, ']'), "Erreur lors de la lecture"},
        {"sans tableau", R"({"Infos":{"TAG-FIC-TYP":"RGPD_PERS"}})", "L'ensemble de données à importer"},
        {"type inconnu", fichier("RGPD_XXX", famille + "," + personne), "Impossible de détecter le type"},
        {"sans type", R"({"Infos":{},"Tableau":[)" + personne + "]}", "Impossible de détecter le type"},
        {"ligne illisible", fichier("RGPD_PERS", personne + ",[1]"), "L'ensemble de données à importer"},
        {"table d'une autre base",
         fichier("RGPD_PERS", personne + R"(,{"NomTable":"UtilisateurBase","Valeur":{}})"),
         "vient de la table \"UtilisateurBase\""},
        {"écritures seules", fichier("RGPD_PERS", saisie + "," + saisie), "n'est pas à sa place"},
        {"écriture avant la personne", fichier("RGPD_PERS", saisie + "," + personne), "n'est pas à sa place"},
        {"personne après les écritures",
         fichier("RGPD_FAM", famille + "," + personne + "," + saisie + "," + personne),
         "n'est pas à sa place"},
        {"deux personnes", fichier("RGPD_PERS", personne + "," + personne), "ne correspond pas à son type"},
        {"famille sans famille", fichier("RGPD_FAM", personne), "ne correspond pas à son type"},
        {"valeur d'un autre type",
         fichier("RGPD_FAM", famille + R"(,{"NomTable":"Personne","Valeur":{"Nom":"P","Cerfa2999":true}})"),
         "La ligne 2 du fichier ne peut pas être importée"},
    };
    for (const auto& c : cas) {
        const auto personnes = Compte("Personne");
        const auto familles = Compte("Famille");
        const auto evenements = Compte("PisteAudit");
        // An import that wrongly succeeds is recorded without leaving the loop, so the counts and
        // the remaining cases are still checked. An exception of another type is not caught here
        // and fails the test.
        try {
            ImporteTexteRGPDPortabilite(Contexte(), c.texte);
            ADD_FAILURE() << c.nom << " : importé";
        } catch (const EImportRGPD& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.nom << " : " << e.what();
        }
        EXPECT_EQ(Compte("Personne"), personnes) << c.nom;
        EXPECT_EQ(Compte("Famille"), familles) << c.nom;
        EXPECT_EQ(Compte("PisteAudit"), evenements) << c.nom;
    }
    // A file that cannot be opened is reported with the same exception type as bad content, so a
    // caller needs one handler for both.
    EXPECT_THROW(ImporteFichierRGPDPortabilite(Contexte(), (folder_.path() / "absent.txt").string()),
                 EImportRGPD);
}

} // namespace
} // namespace ardela::members
