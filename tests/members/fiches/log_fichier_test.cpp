/*
 * Checks how log entries drive the error status kept on a person's row, and how they are shown as
 * a tree. Each entry has a level, a kind and the row it concerns; adding or clearing one
 * recomputes StatusErreur in the base. That status also takes in the end of the retention period,
 * so the tests mix both sources. The helpers read results back by SQL, because the fixture's
 * person object is not refreshed by these calls.
 */
#include "members/fiches/log_fichier.h"

#include "members/base_membres.h"
#include "members/fiches/status_erreur.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using data::TTypeTypeLogFichier;
using foundation::TNiveauErreur;

class LogFichier : public ::testing::Test {
protected:
    LogFichier()
    {
        // Sector 2 is what the reset by sector looks for; the person added in that test has sector
        // 3.
        personne_.Nom = "Dupont";
        personne_.Secteur.value = 2;
        // a retention still running: the row's status is its entries'
        personne_.DateFinConservation = foundation::IncMonth(foundation::Now(), 12);
        base_.Rest().Add(personne_);
    }
    // Read from the row, not from personne_, whose StatusErreur stays as it was when the fixture
    // was built.
    std::int64_t Status()
    {
        return base_.Entier("SELECT StatusErreur FROM Personne WHERE ID=" + std::to_string(personne_.ID));
    }
    std::int64_t Entrees() { return base_.Entier("SELECT count(*) FROM LogFichier"); }
    // The table is given here as "personne" while the resets say "Personne", so these tests also
    // rely on the name matching whatever its case. The returned ID is the highest in the log,
    // which is the entry just added.
    TID Ajoute(TNiveauErreur niveau, TTypeTypeLogFichier type = TTypeTypeLogFichier::tlf_EmailMailing)
    {
        TLogFichier::Addlog(base_.Connection(), type, "0", niveau, personne_.ID, "personne");
        return base_.Entier("SELECT max(ID) FROM LogFichier");
    }

    ardela::testing::TempFolder folder_;
    testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    data::TSQLPersonne personne_;
};

TEST_F(LogFichier, TheRowKeepsItsWorstEntry)
{
    // An error counts 3 and a warning 2. The warning comes second and must not lower the 3; once
    // the error is cleared the status falls to the warning's 2, then to 0 when no entry is left.
    const TID erreur = Ajoute(TNiveauErreur::neError);
    const TID avertissement = Ajoute(TNiveauErreur::neWarning);
    EXPECT_EQ(Status(), 3);
    TLogFichier::Resetlog(base_.Connection(), erreur);
    EXPECT_EQ(Status(), 2);
    TLogFichier::Resetlog(base_.Connection(), avertissement);
    EXPECT_EQ(Status(), 0);
    TLogFichier::Resetlog(base_.Connection(), 999); // no such entry: nothing
    EXPECT_EQ(Status(), 0);
}

// Writing the retention status keeps the mailing finding, and clearing the entries keeps the
// retention finding.
TEST_F(LogFichier, RetentionAndMailingStatusesDoNotEraseEachOther)
{
    Ajoute(TNiveauErreur::neWarning);
    MetAJourStatusErreur(base_.Connection(), data::TSQLPersonne::StaticClass(), 0, foundation::Now());
    EXPECT_EQ(Status(), 2);
    // Puts the end of retention far in the past, which alone gives 3, above the warning's 2. It
    // goes straight to the base, so the next status update has to read the row again.
    base_.Connection().ExecSQL("UPDATE Personne SET DateFinConservation=:d",
                               {foundation::Value("2001-01-01T00:00:00")});
    MetAJourStatusErreur(base_.Connection(), data::TSQLPersonne::StaticClass(), 0, foundation::Now());
    EXPECT_EQ(Status(), 3);
    // The log is now empty, yet the status stays 3: clearing recomputes from the retention date
    // instead of writing 0.
    TLogFichier::Resetlog(base_.Connection(), "Personne", personne_.ID);
    EXPECT_EQ(Status(), 3);
    EXPECT_EQ(Entrees(), 0);
}

TEST_F(LogFichier, ResetByKindClearsOnlyThatKind)
{
    // Two kinds on the same row: once the mailing error is cleared, the other kind's warning
    // remains and the status drops from 3 to 2.
    Ajoute(TNiveauErreur::neError, TTypeTypeLogFichier::tlf_EmailMailing);
    Ajoute(TNiveauErreur::neWarning, TTypeTypeLogFichier::tl_fInconnu);
    TLogFichier::Resetlog(base_.Connection(), "Personne", TTypeTypeLogFichier::tlf_EmailMailing,
                          personne_.ID);
    EXPECT_EQ(Entrees(), 1);
    EXPECT_EQ(Status(), 2);
}

TEST_F(LogFichier, ResetBySectorClearsEveryKindOfTheMatchingRows)
{
    data::TSQLPersonne autre;
    autre.Nom = "Martin";
    autre.Secteur.value = 3;
    base_.Rest().Add(autre);
    Ajoute(TNiveauErreur::neError, TTypeTypeLogFichier::tlf_EmailMailing);
    Ajoute(TNiveauErreur::neWarning, TTypeTypeLogFichier::tl_fInconnu);
    TLogFichier::Addlog(base_.Connection(), TTypeTypeLogFichier::tlf_EmailMailing, "0",
                        TNiveauErreur::neError, autre.ID, "Personne");
    foundation::TProgress progress(0);
    // The 2 is the sector. Both entries of the fixture's person go, including the one of another
    // kind than the kind passed; only Martin's, in sector 3, is left. The progress object must end
    // with its position at its maximum.
    TLogFichier::Resetlog(base_.Connection(), 2, TTypeTypeLogFichier::tlf_EmailMailing, &progress);
    EXPECT_EQ(Entrees(), 1);
    EXPECT_EQ(progress.Maximum(), 2U);
    EXPECT_EQ(progress.Position(), 2U);
}

// The table's name is checked before any SQL is made of it.
TEST_F(LogFichier, AnUnknownTableIsRefused)
{
    EXPECT_THROW(TLogFichier::Addlog(base_.Connection(), TTypeTypeLogFichier::tlf_EmailMailing, "",
                                     TNiveauErreur::neError, 1, "Personne SET Nom='x' --"),
                 ELogFichier);
    // A well-formed name is not enough: a table that keeps no such status is refused too, and
    // neither call leaves an entry behind.
    EXPECT_THROW(TLogFichier::Resetlog(base_.Connection(), "Saisie", 1), ELogFichier);
    EXPECT_EQ(Entrees(), 0);
}

TEST_F(LogFichier, TheTreeShowsTheMailingEntriesOfTheRow)
{
    // With no entry the tree is not empty: it holds one node with a message.
    EXPECT_EQ(TLogFichier::ChargeArbre(base_.Connection(), "Personne", personne_.ID).front().Texte,
              "Pas d'erreur connue");

    // The tree follows a chain, from log entry to contact to mailing, so the rows are stored in
    // the reverse order to have their IDs ready.
    data::TSQLMailing mailing;
    mailing.Sujet = "Assemblée";
    base_.Rest().Add(mailing);
    data::TSQLMailingcontact contact;
    contact.Courriel = "dupont@exemple.fr";
    contact.NumeroMailing.value = mailing.ID;
    contact.DateEnvoi = foundation::EncodeDateTime(2026, 5, 4, 10, 20, 30, 0);
    contact.Erreur = "550";
    contact.ErreurJson = "boîte inconnue";
    base_.Rest().Add(contact);
    TLogFichier::Addlog_tlf_Email(base_.Connection(), "Personne", contact.ID, TNiveauErreur::neError,
                                  personne_.ID);
    // Points to a contact that does not exist; the entry is accepted, and it is the tree that
    // passes over it.
    TLogFichier::Addlog_tlf_Email(base_.Connection(), "Personne", 999, TNiveauErreur::neError, personne_.ID);
    // An entry of this kind adds no branch: the tree below still has a single root.
    Ajoute(TNiveauErreur::neWarning, TTypeTypeLogFichier::tl_fInconnu);

    const auto arbre = TLogFichier::ChargeArbre(base_.Connection(), "Personne", personne_.ID);
    ASSERT_EQ(arbre.size(), 1U);
    EXPECT_EQ(arbre[0].Texte, "Courriel");
    EXPECT_TRUE(arbre[0].Replie);
    ASSERT_EQ(arbre[0].Enfants.size(), 1U); // the missing contact shows nothing
    const auto& noeud = arbre[0].Enfants[0];
    EXPECT_EQ(noeud.Texte, "dupont@exemple.fr");
    EXPECT_NE(noeud.IdLog, 0);
    ASSERT_EQ(noeud.Enfants.size(), 3U);
    // The contact's children come in a fixed order: sending date, mailing with its ID, then the
    // error code, with the detailed text one level further down.
    EXPECT_EQ(noeud.Enfants[0].Texte, "Le 04/05/2026 10:20:30");
    EXPECT_EQ(noeud.Enfants[1].Texte, "Mailing : \"Assemblée\" (" + std::to_string(mailing.ID) + ")");
    EXPECT_EQ(noeud.Enfants[2].Texte, "Erreur : 550");
    EXPECT_EQ(noeud.Enfants[2].Enfants.at(0).Texte, "boîte inconnue");

    data::TSQLFamille famille;
    famille.Intitule = "F";
    base_.Rest().Add(famille);
    // This row has an entry, but of a kind the tree does not show, so the result is empty, without
    // the message given to a row with no entry.
    TLogFichier::Addlog(base_.Connection(), TTypeTypeLogFichier::tl_fInconnu, "", TNiveauErreur::neError,
                        famille.ID, "Famille");
    EXPECT_TRUE(TLogFichier::ChargeArbre(base_.Connection(), "Famille", famille.ID).empty());
}

} // namespace
} // namespace ardela::members
