/*
 * Runs the saving, archiving, restoring and deleting of persons and families against a real SQLite
 * file in a temporary folder, then checks the stored rows, the audit trail and the signatures. The
 * person and family managers are built from the same connection, so what one writes the other
 * reads, and the counts query that connection too. Replies to dialogs have to be queued before the
 * call that asks for them. Failures are provoked with SQLite triggers that abort on one chosen
 * row, to show that the work done before it is undone. Two tests need no fixture: the upgrade of
 * old tables and the reading of titles.
 */
#include "members/gestion/gere_famille.h"

#include "data/signatures/signature_service.h"
#include "foundation/core/error_ardela.h"
#include "members/base_membres.h"
#include "members/fiches/log_fichier.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using foundation::Answer;

class GereFamille : public ::testing::Test {
protected:
    // Builds a new context at each call, so a test can change its copy, for example to take away
    // DroitSuppression, without touching managers already built. The clock is fixed at 1 March
    // 2026, 10:00, which is why the tests expect an end of retention of 2029-03-01, three years
    // later.
    TContexteMembres Contexte()
    {
        return TContexteMembres{
            .Connection = base_.Connection(),
            .PisteAudit = piste_,
            .DroitSuppression = true,
            .Secteur = 1,
            .TypeBase = 1,
            .Maintenant = [] { return foundation::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0); },
            .CaptionIntituleFamille = "Famille",
            .QuestionIntituleFamille = "Intitulé de la famille"};
    }
    // Counts audit entries of one action. Preparing a test may already record entries, so tests
    // that look at a single step take the count before it and compare the difference.
    std::int64_t Audits(const std::string& action)
    {
        return base_.Connection()
            .ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Action=:action", {foundation::Value(action)},
                          foundation::Value(0))
            .ToInt64();
    }
    // Expects a query giving one whole number. The SQL is used as written, without bound values,
    // so callers join in only literals and IDs of rows they have just created.
    std::int64_t Compte(const std::string& sql) { return base_.Entier(sql); }
    // Saves a person named Martin and returns it with the ID and family that Valider filled in.
    // With famille 0 a new family is created, and the caller reads its ID from Famille.value;
    // another value makes the person join that family. The check is EXPECT_GT because the ASSERT
    // macros cannot be used in a function that returns a value, so a failed save still returns
    // here.
    data::TSQLPersonne Personne(TGerePersonne& gere, const std::string& prenom, TID famille)
    {
        auto personne = gere.Nouveau();
        personne.Titre = "M.";
        personne.Prenom = prenom;
        personne.Nom = "Martin";
        personne.Adresse1 = "3 rue des Lilas";
        personne.Ville = "Nantes";
        personne.Famille.value = famille;
        EXPECT_GT(gere.Valider(personne), 0);
        return personne;
    }
    // Whether every stored person and family carries the signature of its columns.
    bool SignaturesCorrectes()
    {
        for (const auto& p : base_.Rest().RetrieveRows<data::TSQLPersonne>("", {})) {
            if (!p.SignatureCorrecte(base_.Rest(), signer_)) {
                return false;
            }
        }
        for (const auto& f : base_.Rest().RetrieveRows<data::TSQLFamille>("", {})) {
            if (!f.SignatureCorrecte(base_.Rest(), signer_)) {
                return false;
            }
        }
        // Empty tables also give true, so the result means something only while persons or
        // families remain; the tests ask after a save, an archive or a rolled back delete.
        return true;
    }

    // The order of these members matters: the database file lies in the folder, and the audit
    // trail is built from the database and the signer. Members are destroyed in reverse order, so
    // base_ goes before the folder that holds its file.
    ardela::testing::TempFolder folder_;
    testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    data::THmacSignatureService signer_{"cle de test"};
    data::TPisteAudit piste_{base_.Rest(), signer_, "tresorier", 2026};
    // Not passed through Contexte(), yet the dialogs of the managers take their replies from here,
    // in the order they were queued.
    ardela::testing::ScriptedInteraction interaction_;
};

// Follows one family through its whole life in a fixed order: each stage starts from the rows the
// one before left, so a failure early on makes the later counts meaningless.
TEST_F(GereFamille, AFamilyOfThreeIsSavedArchivedRestoredAndDeletedWithItsAudit)
{
    TGerePersonne personnes(Contexte());
    // The first person has no family: its label is asked, its full name proposed.
    interaction_.QueueInput(std::string("  Famille Martin "));
    auto paul = Personne(personnes, "Paul", 0);
    // The last question asked is the label input, so no other dialog followed it during Paul's
    // save.
    ASSERT_EQ(interaction_.asked().back().kind, ardela::testing::ScriptedInteraction::Kind::Input);
    const TID famille = paul.Famille.value;
    ASSERT_GT(famille, 0);
    data::TSQLFamille fiche;
    // Read back from the database to check what was stored: the label typed with blanks around it
    // is kept trimmed, and the town is the one given for Paul.
    ASSERT_TRUE(base_.Rest().Retrieve(famille, fiche));
    EXPECT_EQ(fiche.Intitule, "Famille Martin");
    EXPECT_EQ(fiche.ClasserSous, "Martin");
    EXPECT_EQ(fiche.Ville, "Nantes");
    // The two others join it; same name, another first name: no duplicate question.
    Personne(personnes, "Anne", famille);
    Personne(personnes, "Luc", famille);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Famille=" + std::to_string(famille)), 3);
    // The pattern ends with % so that the time of day stored after the date does not matter.
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE DateFinConservation like '2029-03-01%'"), 3);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE DateFinConservation like '2029-03-01%'"), 1);
    EXPECT_TRUE(SignaturesCorrectes());
    const auto ajouts = Audits("TPARecordChange");
    // Three persons and one family make four entries. The value is kept as the base for the count
    // after the delete.
    EXPECT_EQ(ajouts, 4);

    TGereFamille familles(Contexte());
    // The earlier copy was read when Paul was alone in the family; reading it again brings in the
    // member count of 3 before the record is handed to the archiving.
    ASSERT_TRUE(base_.Rest().Retrieve(famille, fiche));
    EXPECT_EQ(fiche.NombreMembre, 3);
    interaction_.QueueAnswer(Answer::Yes);
    ASSERT_TRUE(familles.ArchiveCourant(fiche));
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Archive"), 3);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE Archive"), 1);
    // Archiving records its own action, one entry for each of the three persons and one for the
    // family.
    EXPECT_EQ(Audits("TPAArchivageChange"), 4);
    EXPECT_TRUE(SignaturesCorrectes());

    // A person is not restored while its family is archived.
    ASSERT_TRUE(base_.Rest().Retrieve(paul.ID, paul));
    // The refusal must also leave the record in memory archived, so that it still agrees with its
    // row.
    EXPECT_FALSE(personnes.DesarchiveCourant(paul));
    EXPECT_TRUE(paul.Archive);

    // Restoring the family brings its persons back with it, which is the way out of the refusal
    // above. No reply is queued for this step.
    familles.DesarchiveCourant(fiche);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Archive"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE Archive"), 0);
    EXPECT_EQ(Audits("TPADesarchivageChange"), 4);

    // An act and a link go with the persons.
    data::TSQLActe acte;
    acte.Personne.value = paul.ID;
    acte.TypeActe = "Baptême";
    base_.Rest().Add(acte);
    data::TSQLLien lien;
    lien.PersonneOrigine.value = paul.ID;
    // Anne was saved right after Paul, so the next ID is hers.
    lien.PersonneDestinataire.value = paul.ID + 1;
    base_.Rest().Add(lien);
    interaction_.QueueAnswer(Answer::Ok);
    ASSERT_TRUE(familles.EffaceCourant(fiche));
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Acte"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Lien"), 0);
    // Three persons, their act and link, the family.
    EXPECT_EQ(Audits("TPARecordChange") - ajouts, 6);
    // One input and two answers were queued. If one were left over, a question expected by this
    // test would not have been asked.
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// Deleting a family must be all or nothing. Anne is the second of three persons, and the trigger
// refuses her row, so whatever was removed or changed before her has to come back, audit entries
// included.
TEST_F(GereFamille, AFailureInTheMiddleOfTheDeleteLeavesEverythingInPlace)
{
    TGerePersonne personnes(Contexte());
    // Without the question, a person saved with no family gets one at once, and no input has to be
    // queued.
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    const TID famille = paul.Famille.value;
    const auto anne = Personne(personnes, "Anne", famille);
    Personne(personnes, "Luc", famille);
    data::TSQLInscription inscription;
    inscription.Adherent.value = paul.ID;
    base_.Rest().Add(inscription);
    data::TSQLHistoriqueDonSynthese synthese;
    synthese.Personne.value = paul.ID;
    synthese.Fixe = true;
    base_.Rest().Add(synthese);
    const auto audits = Compte("SELECT count(*) FROM PisteAudit");
    // RAISE(ABORT) undoes the refused statement but keeps the earlier changes of the transaction.
    // The rows checked below therefore survive only if the delete itself rolls everything back.
    base_.Connection().ExecSQL("CREATE TRIGGER panne BEFORE DELETE ON Personne WHEN old.ID=" +
                                   std::to_string(anne.ID) + " BEGIN SELECT RAISE(ABORT,'panne'); END",
                               {});
    TGereFamille familles(Contexte());
    data::TSQLFamille fiche;
    ASSERT_TRUE(base_.Rest().Retrieve(famille, fiche));
    interaction_.QueueAnswer(Answer::Ok);
    // The confirmation is answered Ok so that the delete really starts; its error must then reach
    // the caller instead of being turned into a false result.
    EXPECT_ANY_THROW(familles.EffaceCourant(fiche));
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne"), 3);
    EXPECT_EQ(Compte("SELECT count(*) FROM Inscription"), 1);
    // A numbered receipt is detached from its person rather than deleted, so the count looks for
    // Paul's ID: finding it shows that the detaching was undone too.
    EXPECT_EQ(Compte("SELECT count(*) FROM HistoriqueDonSynthese WHERE Personne=" + std::to_string(paul.ID)),
              1);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille"), 1);
    // The total covers every action, so entries written for rows that were then put back would
    // show here.
    EXPECT_EQ(Compte("SELECT count(*) FROM PisteAudit"), audits);
    EXPECT_TRUE(SignaturesCorrectes());
}

// What a deleted family's persons leave behind: no inscription, presence, or donation row of a
// receipt not yet numbered; the numbered receipts, which must be kept, without them; the groups
// and sessions counting only who is left.
TEST_F(GereFamille, DeletingAFamilyTakesItsGroupAndDonationRowsAndKeepsItsNumberedReceipts)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    const TID famille = paul.Famille.value;
    const auto anne = Personne(personnes, "Anne", famille);
    const auto autre = Personne(personnes, "Jean", 0); // in a family of his own
    auto& rest = base_.Rest();
    data::TSQLGroupes groupe;
    groupe.Intitule = "Chorale";
    groupe.Mnemonique = "CHO";
    rest.Add(groupe);
    data::TSQLGroupeperiode seance;
    seance.Groupe.value = groupe.ID;
    rest.Add(seance);
    // Each of the three persons gets one active inscription and one presence at the same session.
    // Jean's rows are the control: they must still be there after the Martin family is deleted.
    for (const TID adherent : {paul.ID, anne.ID, autre.ID}) {
        data::TSQLInscription inscription;
        inscription.Active = true;
        inscription.Adherent.value = adherent;
        inscription.Groupe.value = groupe.ID;
        rest.Add(inscription);
        data::TSQLGroupepresence presence;
        presence.Adherent.value = adherent;
        presence.Groupe.value = groupe.ID;
        presence.Periode.value = seance.ID;
        rest.Add(presence);
    }
    // The rows were added directly, so the two counters are set by hand to 3. Taking away Paul and
    // Anne must bring both down to 1.
    base_.Connection().ExecSQL("UPDATE Groupes SET NbInscrit=3", {});
    base_.Connection().ExecSQL("UPDATE Groupeperiode SET Nbpers=3", {});
    struct Don {
        TID adherent;
        bool fixe;
    };
    // Each entry gives one donation line and one summary row, eight rows in all. Fixe marks a
    // numbered receipt, so Paul has one pair to keep and one to delete, while Anne's pair is to be
    // deleted.
    for (const Don don :
         {Don{paul.ID, true}, Don{paul.ID, false}, Don{anne.ID, false}, Don{autre.ID, false}}) {
        data::TSQLHistoriqueDon ligne;
        ligne.Adherent.value = don.adherent;
        ligne.Compte = "754";
        ligne.Fixe = don.fixe;
        rest.Add(ligne);
        data::TSQLHistoriqueDonSynthese synthese;
        synthese.Personne.value = don.adherent;
        synthese.Fixe = don.fixe;
        rest.Add(synthese);
    }
    data::TSQLHistoriqueDonSynthese foyer;
    // This receipt belongs to the household and names no person, so the delete has to find it
    // through the family's ID.
    foyer.Famille.value = famille;
    foyer.Fixe = true;
    foyer.Intitule = "Famille Martin";
    rest.Add(foyer);
    // Taken after the preparation, so that the difference covers the delete alone: 2 persons, 4
    // group rows, 4 unnumbered and 3 numbered donation rows and 1 family give 14. The changed
    // counters of the group and the session add no entry.
    const auto audits = Audits("TPARecordChange");

    TGereFamille familles(Contexte());
    data::TSQLFamille fiche;
    ASSERT_TRUE(rest.Retrieve(famille, fiche));
    interaction_.QueueAnswer(Answer::Ok);
    ASSERT_TRUE(familles.EffaceCourant(fiche));
    const std::string jean = std::to_string(autre.ID);
    // A row detached with Adherent 0 would also match this condition, so a count of 0 means that
    // the rows are really gone.
    EXPECT_EQ(Compte("SELECT count(*) FROM Inscription WHERE Adherent<>" + jean), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Groupepresence WHERE Adherent<>" + jean), 0);
    EXPECT_EQ(Compte("SELECT NbInscrit FROM Groupes"), 1);
    EXPECT_EQ(Compte("SELECT Nbpers FROM Groupeperiode"), 1);
    // Paul's numbered receipt and its line, the family's numbered receipt: kept, without them.
    EXPECT_EQ(Compte("SELECT count(*) FROM HistoriqueDon WHERE Adherent<>" + jean), 1);
    EXPECT_EQ(Compte("SELECT count(*) FROM HistoriqueDon WHERE Adherent=0 AND Fixe"), 1);
    // The two rows are Paul's numbered summary and the household's, whose Personne was 0 from the
    // start. The next check shows that neither points to a person or a family any more.
    EXPECT_EQ(Compte("SELECT count(*) FROM HistoriqueDonSynthese WHERE Personne<>" + jean), 2);
    EXPECT_EQ(Compte("SELECT count(*) FROM HistoriqueDonSynthese WHERE Personne=0 AND Famille=0 AND Fixe"),
              2);
    // Losing its link does not cost the receipt its text: the label that says whom it was made out
    // to is kept.
    EXPECT_EQ(Compte("SELECT count(*) FROM HistoriqueDonSynthese WHERE Intitule='Famille Martin'"), 1);
    // Two persons, two inscriptions and presences, four unnumbered donation rows deleted, three
    // numbered ones changed, the family.
    EXPECT_EQ(Audits("TPARecordChange") - audits, 14);
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// A base made when the group and donation tables had no column of their own opens with their
// columns, its rows kept, the numbers of the inscriptions their IDs.
TEST(TablesMembres, ABaseWithoutTheGroupAndDonationColumnsGetsThem)
{
    ardela::testing::TempFolder folder;
    const auto fichier = folder.path() / "ancienne.s3db";
    const std::vector<std::string> tables{"Inscription", "Groupepresence", "HistoriqueDon",
                                          "HistoriqueDonSynthese"};
    {
        // The inner block closes this first base before the same file is opened again, since the
        // missing columns are added on opening.
        testing::BaseMembres base(fichier);
        for (const auto& table : tables) {
            base.Connection().ExecSQL("DROP TABLE " + table, {});
            // Each table is made again with three general columns and one row of ID 4, the state
            // in which an old base would arrive.
            base.Connection().ExecSQL(
                "CREATE TABLE " + table + "(ID INTEGER PRIMARY KEY, Created INTEGER, Modified INTEGER)", {});
            base.Connection().ExecSQL("INSERT INTO " + table + " (ID) VALUES (4)", {});
        }
    }
    testing::BaseMembres base(fichier);
    // The inscription had no number of its own, so its ID, 4, becomes its number.
    EXPECT_EQ(base.Entier("SELECT count(*) FROM Inscription WHERE Numero=4"), 1);
    data::TSQLInscription inscription;
    ASSERT_TRUE(base.Rest().Retrieve(4, inscription));
    EXPECT_EQ(inscription.Adherent.value, 0);
    EXPECT_FALSE(inscription.Active);
    data::TSQLGroupepresence presence;
    ASSERT_TRUE(base.Rest().Retrieve(4, presence));
    data::TSQLHistoriqueDon ligne;
    ASSERT_TRUE(base.Rest().Retrieve(4, ligne));
    EXPECT_FALSE(ligne.Fixe);
    data::TSQLHistoriqueDonSynthese synthese;
    ASSERT_TRUE(base.Rest().Retrieve(4, synthese));
    // Writing to an added column and finding the value again shows that the column can be used,
    // not just read: 1000 cents is stored as an amount above zero.
    synthese.Mois12 = foundation::Money::FromCents(1000);
    base.Rest().Update(synthese, {"Mois12"});
    EXPECT_EQ(base.Entier("SELECT count(*) FROM HistoriqueDonSynthese WHERE Mois12>0"), 1);
}

// A refused row in the middle of archiving a family leaves the family and all its persons as they
// were and tells it; restoring needs the right to delete, as archiving does.
TEST_F(GereFamille, AFailedArchiveLeavesTheFamilyAsItWasAndRestoreNeedsItsRight)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    const TID famille = paul.Famille.value;
    const auto anne = Personne(personnes, "Anne", famille);
    const auto audits = Compte("SELECT count(*) FROM PisteAudit");
    // The condition on new.Archive limits the refusal to the moment Anne's row is archived; other
    // updates of it still pass.
    base_.Connection().ExecSQL(
        "CREATE TRIGGER panne BEFORE UPDATE ON Personne WHEN new.ID=" + std::to_string(anne.ID) +
            " AND new.Archive BEGIN SELECT RAISE(ABORT,'panne'); END",
        {});
    TGereFamille familles(Contexte());
    data::TSQLFamille fiche;
    ASSERT_TRUE(base_.Rest().Retrieve(famille, fiche));
    // Archiving changes the record it is given, so a copy is kept to show that a failure puts the
    // caller's object back, as well as the rows.
    const auto avant = fiche;
    interaction_.QueueAnswer(Answer::Yes);
    EXPECT_ANY_THROW(familles.ArchiveCourant(fiche));
    EXPECT_FALSE(fiche.Archive);
    EXPECT_EQ(fiche.Datemodification, avant.Datemodification);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Archive"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE Archive"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM PisteAudit"), audits);
    base_.Connection().ExecSQL("DROP TRIGGER panne", {});

    // The failed attempt used up the first answer, so the second one needs its own. With the
    // trigger dropped, the same record can be archived, which shows that the failure left it
    // usable.
    interaction_.QueueAnswer(Answer::Yes);
    ASSERT_TRUE(familles.ArchiveCourant(fiche));
    auto sansDroit = Contexte();
    sansDroit.DroitSuppression = false;
    TGereFamille famillesSansDroit(sansDroit);
    // No result is checked here; the counts below show that two persons and one family are still
    // archived and that no restore was recorded.
    famillesSansDroit.DesarchiveCourant(fiche);
    data::TSQLPersonne lue;
    // The anne held by the test dates from before the archiving, so the archived row is read
    // before trying to restore it.
    ASSERT_TRUE(base_.Rest().Retrieve(anne.ID, lue));
    EXPECT_FALSE(TGerePersonne(sansDroit).DesarchiveCourant(lue));
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Archive"), 2);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE Archive"), 1);
    EXPECT_EQ(Audits("TPADesarchivageChange"), 0);
}

// A deleted person takes its error log entries with it: a row that later gets its ID starts
// without them.
TEST_F(GereFamille, DeletingAPersonDeletesItsErrorLog)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    const auto anne = Personne(personnes, "Anne", paul.Famille.value);
    TLogFichier::Addlog_tlf_Email(base_.Connection(), "Personne", 7, foundation::TNiveauErreur::neError,
                                  anne.ID);
    TLogFichier::Addlog_tlf_Email(base_.Connection(), "Personne", 8, foundation::TNiveauErreur::neError,
                                  paul.ID);
    interaction_.QueueAnswer(Answer::Ok);
    EXPECT_EQ(personnes.EffaceCourant(anne), TGerePersonneSupprime::gpsSupprimer);
    EXPECT_EQ(Compte("SELECT count(*) FROM LogFichier WHERE IDReference=" + std::to_string(anne.ID)), 0);
    // Paul's entry must stay: the delete goes by the person's ID and does not empty the log.
    EXPECT_EQ(Compte("SELECT count(*) FROM LogFichier"), 1);
}

// The receipt status of a family follows the flags of its persons, also of the family a person
// leaves.
TEST_F(GereFamille, TheReceiptStatusFollowsAPersonThatMoves)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    const TID martin = paul.Famille.value;
    // Anne joins Paul's family with the receipt flag set while his is not, which gives the family
    // the mixed status.
    auto anne = personnes.Nouveau();
    anne.Nom = "Durand";
    anne.Cerfafamille = true;
    anne.Famille.value = martin;
    ASSERT_GT(personnes.Valider(anne), 0);
    // Reads the status from the table, since no family record is held here that could show what
    // saving a person changed.
    const auto status = [&](TID famille) {
        return Compte("SELECT StatusGestionCerfa FROM Famille WHERE ID=" + std::to_string(famille));
    };
    EXPECT_EQ(status(martin), static_cast<int>(data::TTypeStatusGestionCerfa::tsgc_Mixte));
    // Clearing the family of a person already saved and saving again moves her into a new family
    // of her own. The one she left must be worked out again too, although her record no longer
    // points to it: with Paul alone it goes from mixed to none grouped.
    anne.Famille.value = 0;
    ASSERT_GT(personnes.Valider(anne), 0);
    const TID durand = anne.Famille.value;
    ASSERT_NE(durand, martin);
    EXPECT_EQ(status(martin), static_cast<int>(data::TTypeStatusGestionCerfa::tsgc_TousNonRegroupe));
    EXPECT_EQ(status(durand), static_cast<int>(data::TTypeStatusGestionCerfa::tsgc_TousRegroupe));
}

// Each save brings the family's end of retention and receipt status in line, whichever of the
// two was off: the family's row is only left alone when both are right.
TEST_F(GereFamille, EachSaveBringsTheFamilysEndOfRetentionAndStatusInLine)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    auto paul = Personne(personnes, "Paul", 0);
    const std::string famille = std::to_string(paul.Famille.value);
    // Gives 1 when the family's end of retention is right and 0 when it is empty or another date,
    // so one check serves all the cases.
    const std::string fin =
        "SELECT count(*) FROM Famille WHERE DateFinConservation like '2029-03-01%' AND ID=" + famille;
    const auto status = [&] { return Compte("SELECT StatusGestionCerfa FROM Famille WHERE ID=" + famille); };
    using S = data::TTypeStatusGestionCerfa;
    struct Cas {
        const char* quoi;
        const char* avant; // what is changed behind the object's back first, if anything
        bool cerfaFamille;
        S attendu;
    };
    // The cases run in order on the same person and each starts from the state the last one left.
    // The fourth sets the receipt flag, and that is what lets the fifth change both the flag and
    // the date; moved ahead of the fourth, it would change the date alone.
    const Cas cas[] = {
        {"nothing to change", nullptr, false, S::tsgc_TousNonRegroupe},
        {"the end of retention was off", "UPDATE Famille SET DateFinConservation='2031-01-01T00:00:00'",
         false, S::tsgc_TousNonRegroupe},
        {"the end of retention was empty", "UPDATE Famille SET DateFinConservation=NULL", false,
         S::tsgc_TousNonRegroupe},
        {"only the receipt flag changes", nullptr, true, S::tsgc_TousRegroupe},
        {"both change", "UPDATE Famille SET DateFinConservation=NULL", false, S::tsgc_TousNonRegroupe},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        if (c.avant != nullptr) {
            // The updates have no WHERE clause, which is enough because this test holds a single
            // family.
            base_.Connection().ExecSQL(c.avant);
        }
        paul.Cerfafamille = c.cerfaFamille;
        ASSERT_GT(personnes.Valider(paul), 0);
        EXPECT_EQ(Compte(fin), 1);
        EXPECT_EQ(status(), static_cast<int>(c.attendu));
    }
}

// A blank label is refused with a message and asked again; the missing value queued second stands
// for a cancel. Valider then returns 0, and neither the tables nor the record in memory may show a
// trace of the attempt.
TEST_F(GereFamille, CancellingTheFamilyLabelLeavesNoPersonAndNoFamily)
{
    TGerePersonne personnes(Contexte());
    interaction_.QueueInput(std::string("   "));
    interaction_.QueueInput(std::nullopt);
    auto personne = personnes.Nouveau();
    personne.Nom = "Durand";
    EXPECT_EQ(personnes.Valider(personne), 0);
    EXPECT_EQ(personne.ID, 0);
    EXPECT_EQ(personne.Famille.value, 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille"), 0);
    EXPECT_EQ(interaction_.Dialogs().at(0).text, "Vous devez spécifier un intitulé.");
}

// A number above zero may belong to one person only, while 0 means no number. It is stored as
// NULL, so persons without a number do not clash with each other.
TEST_F(GereFamille, MemberNumbersAreUniqueAboveZero)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    auto premiere = personnes.Nouveau();
    premiere.Nom = "Petit";
    premiere.Numeromembre = 12;
    ASSERT_GT(personnes.Valider(premiere), 0);
    auto seconde = personnes.Nouveau();
    seconde.Nom = "Grand";
    seconde.Numeromembre = 12;
    EXPECT_THROW(personnes.Valider(seconde), foundation::ErrorArdeLa);
    // The refused record keeps ID 0, so once its number is corrected the same object is saved as a
    // new person.
    EXPECT_EQ(seconde.ID, 0);
    seconde.Numeromembre = 0;
    ASSERT_GT(personnes.Valider(seconde), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE NumeroMembre is null"), 1);
}

// Paul uses the family's address and Anne has her own. When the family moves from Nantes to
// Rennes, Paul's row must follow and Anne's stay at Brest.
TEST_F(GereFamille, ChangingAFamilyAddressMovesItsPersonsThatUseIt)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    auto anne = personnes.Nouveau();
    anne.Nom = "Martin";
    anne.Prenom = "Anne";
    anne.Famille = paul.Famille;
    anne.AdresseFamille = false;
    anne.Ville = "Brest";
    ASSERT_GT(personnes.Valider(anne), 0);
    TGereFamille familles(Contexte());
    data::TSQLFamille fiche;
    ASSERT_TRUE(base_.Rest().Retrieve(paul.Famille.value, fiche));
    fiche.Ville = "Rennes";
    ASSERT_EQ(familles.Valider(fiche), fiche.ID);
    // Paul's town is read from the database because the object held here still has the old one.
    // His changed row also has to be signed again, which the last check covers.
    EXPECT_EQ(base_.Colonne("SELECT Ville FROM Personne WHERE ID=" + std::to_string(paul.ID)).ToText(),
              "Rennes");
    EXPECT_EQ(base_.Colonne("SELECT Ville FROM Personne WHERE ID=" + std::to_string(anne.ID)).ToText(),
              "Brest");
    EXPECT_TRUE(SignaturesCorrectes());
}

// Gives 1 for a man, 2 for a woman and -1 when the title does not tell, as with Dr or no title.
// The cases mix short and full forms, with and without a full stop, and one in lower case.
TEST(Titre2Genre, TitlesGiveTheSex)
{
    const std::pair<const char*, int> cas[] = {{"Mlle", 2}, {"Mr.", 1},    {"Dr", -1}, {"", -1},
                                               {"m.", 1},   {"Madame", 2}, {"Mme.", 2}};
    for (const auto& [titre, genre] : cas) {
        EXPECT_EQ(TGerePersonne::Titre2Genre(titre), genre) << titre;
    }
}

} // namespace
} // namespace ardela::members
