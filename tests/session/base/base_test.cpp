/*
 * Runs a TBase against a member base on disk, once over a local connection and once over HTTP, and
 * checks what it does by reading the stored rows directly. Two paths lead to the same data: seed_
 * writes and reads rows beneath the base, while base_ is the session under test. A test first
 * seeds sectors, rights and fiscal years, then opens the base and sets its working context,
 * because the context refers to those rows by ID. Triggers put into the store through seed_ make
 * chosen writes fail, to show what is kept or rolled back. Clock, signature key, question handler
 * and registry environment live outside the base, so the fixture or a local guard puts back those
 * that would outlast a test.
 */
#include "session/base/base.h"

#include "data/audit/piste_audit_action.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/connection/qd_table_with_perso.h"
#include "data/files/db_file_provider.h"
#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/text/text_case.h"
#include "server/dispatch/server_store.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "server/registry/connectee.h"
#include "server/services/services_session.h"
#include "session/base/base_parts.h"
#include "session/base/correctifs.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/verif_droit.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::session {
namespace {

using data::TSQLCorrectif;
using data::TSQLCorrectifEtat;
using foundation::EncodeDate;
using foundation::TDateTime;
using foundation::Value;

// How the base is reached. The tests expect the same results for both, except where a rollback is
// checked, since that needs a transaction.
enum class Kind { Local, Http };

// The one key for the signature settings, the prepared session and the configuration value that a
// test signs itself; signatures made on either side have to match.
constexpr const char* kCle = "clé de test";
constexpr const char* kBase = "membres";
// Ties the seeded user to the rights rows, which are added under the same value. It comes back
// later as the author of a correction and in the session registry.
constexpr const char* kSuid = "2C0FFEE000000001";

// A fixed time instead of the system's, so that a stored date can be compared for equality.
TDateTime Le10Mars2024()
{
    return foundation::EncodeDateTime(2024, 3, 10, 9, 0, 0, 0);
}

// A member base of either kind with its user, one or more sectors, a fiscal year and the
// user's rights, opened as the base manager opens it.
class BaseKinds : public ::testing::TestWithParam<Kind> {
protected:
    // The session is prepared before the store is created, because it yields the path of the store
    // and the logon name. The user row is added under that same name, so the connecting user is
    // known to the base. It is the first user and has ID 1, which a later test relies on.
    BaseKinds()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        chemin_ =
            testing::PrepareSessionMembre(GetParam() == Kind::Http, kBase, kCle, folder_, standin_, session_);
        logon_ = session_.User;
        seed_ = ardela::testing::CreateMemberBase(chemin_, kBase);
        ardela::testing::AddUser(*seed_, logon_, kSuid);
    }
    // The base goes first, while the server side it may still talk to on closing exists. The
    // process-wide settings are cleared last, when no session uses them, so the next test starts
    // without them.
    ~BaseKinds() override
    {
        base_.reset();
        standin_.reset();
        TBase::SetReglages({});
        data::testing::ResetProcessState();
    }

    TID Secteur(const std::string& nom) { return ardela::testing::AddSector(*seed_, nom); }
    // With the two defaults the year is open and has no closing date. The returned ID, not the
    // calendar year, is what the working context takes.
    TID Exercice(TDateTime debut, TDateTime fin, TDateTime clotureJusquA = {}, bool cloture = false)
    {
        data::TSQLExercices exercice;
        exercice.Intitule = "Exercice";
        exercice.DebutExercice = debut;
        exercice.FinExercice = fin;
        exercice.DateFinPeriodeCloture = clotureJusquA;
        exercice.Cloturee = cloture;
        return seed_->Add(exercice);
    }
    // Adds one rights row for the seeded user. Some tests call it for sector 1 before the sector
    // exists, counting on the first sector getting ID 1; Ouvre then adds its own row for that
    // sector.
    void Droits(TID secteur, TDroitsFichier fichier, TDroitsCompta compta = {}, TDroitsAdmin admin = {})
    {
        ardela::testing::AddRights(*seed_, secteur, {fichier, compta, admin}, kSuid);
    }
    // A base with one sector and the fiscal year 2024, its context set.
    TBase& Ouvre(std::size_t secteurs = 1, TID courant = 1)
    {
        // With 0 no sector or right is added, which lets a test open again on those it already
        // has. A fiscal year is added at every call, so only the first call of a test gets ID 1.
        for (std::size_t s = 0; s < secteurs; ++s) {
            Droits(Secteur("Secteur " + std::to_string(s + 1)),
                   {TDroitFichier::dfLecture, TDroitFichier::dfEdition});
        }
        const TID exercice = Exercice(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
        return OuvreSurContexte(exercice, courant);
    }
    TBase& OuvreSurContexte(TID exercice, TID secteur)
    {
        // The new base is built before the assignment destroys the old one, so two would be open
        // for a moment. Tests that must see the first one closed reset base_ beforehand.
        // References returned earlier dangle after this line.
        base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base_->SetClock(Le10Mars2024);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(exercice, secteur, false, nullptr);
        return *base_;
    }
    // Reads through seed_ and not through the base under test, so the result is what is stored,
    // and it still works after the base is closed.
    template <typename Record>
    std::vector<std::unique_ptr<data::TSQLRecord>> Rows(const std::string& where = {},
                                                        const std::vector<Value>& values = {})
    {
        return seed_->RetrieveList(Record::StaticClass(), where, values);
    }

    // Declared first and therefore destroyed last: the files stay in place until the stores and
    // connections declared below are gone.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    std::string chemin_;
    std::string logon_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<TBase> base_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, BaseKinds, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

TEST_P(BaseKinds, OpensChangesARowReadsItsSignedHistoryAndCloses)
{
    Droits(1, {}, {}, {TDroitAdmin::daGestionSecteur}); // renaming a sector is its manager's
    TBase& base = Ouvre();
    ASSERT_TRUE(base.Valide());
    // The user, the sector and the fiscal year already seeded do not make the base count as
    // filled.
    EXPECT_TRUE(base.IsBaseVide());
    EXPECT_EQ(base.TypeBaseNum(), -1) << "no configuration gives no base type";
    ASSERT_TRUE(base.OuvreBase());
    EXPECT_EQ(base.NomUtilisateur(), logon_);
    // This is the ID of the fiscal year row, 1 for the first one added, and not the number 2024.
    EXPECT_EQ(base.AnneeExercice(), 1);
    // The test seeds no chart account itself, yet after the opening each analytic chart holds the
    // account 9999 exactly once.
    for (const char* plan : {"PlanAnalytique1", "PlanAnalytique2", "PlanAnalytique3"}) {
        EXPECT_EQ(base.Connection().TableRecordCount(plan, "Numero=:Numero", {Value("9999")}), 1) << plan;
    }

    auto table = data::CreateTable(base.Connection(), "Secteur");
    ASSERT_FALSE(table->IsEmpty());
    const std::string id = table->FieldValue("ID").ToText();
    table->Edit();
    table->SetFieldValue("Nom", Value("Chapelle"));
    // The change is recorded between the edit and Post, while the row can still give its old value
    // beside the new one; the history read below needs both.
    EXPECT_GT(base.PisteAuditDataset().RecordUpdate("Secteur", *table, "fiche"), 0);
    table->Post();

    // The history key is the table name, a dot and the row's ID, here Secteur.1. The single entry
    // found leaves out the login event, which is not tied to the row.
    const auto history = base.PisteAuditDataset().GetRecords(nullptr, 0, "", "Secteur." + id);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->at(0)->CreatedUser, logon_);
    const auto* change = dynamic_cast<const data::TPARecordChange*>(history->at(0)->Action());
    ASSERT_NE(change, nullptr);
    ASSERT_EQ(change->Values.size(), 1u);
    EXPECT_EQ(change->Values[0]->OldValue, "Secteur 1");
    EXPECT_EQ(change->Values[0]->NewValue, "Chapelle");
    // The name is current without reopening the base, although the row was changed through a table
    // and not through the base itself.
    EXPECT_EQ(base.SecteurNameByID(1), "Chapelle");
    // the login event and the change, each chained to the row before it
    EXPECT_EQ(Rows<data::TSQLPisteAudit>().size(), 2u);
    EXPECT_TRUE(base.PisteAuditDataset().TestIntegrite(data::TSQLPisteAudit::StaticClass(), "Paul").empty());
    // Counted before closing, so that an event written by either the explicit close or the
    // destructor would show as a difference.
    const std::size_t ecrits = Rows<data::TSQLPisteAudit>().size();

    base.FermeBase();
    EXPECT_FALSE(base.Valide());
    EXPECT_NO_THROW(base.FermeBase()) << "the close action and the destructor both close";
    base_.reset();
    EXPECT_EQ(Rows<data::TSQLPisteAudit>().size(), ecrits) << "closing writes no audit event";
}

TEST_P(BaseKinds, TheCorrectionRunsOnceAndAFailingOneStaysPending)
{
    Droits(1, {}, {}, {TDroitAdmin::daGestionUtilisateur}); // correction 1 deletes users
    TBase& base = Ouvre();
    PassageCorrectifs::Execute(base);
    TSQLCorrectif six;
    ASSERT_TRUE(seed_->Retrieve(6, six));
    EXPECT_EQ(six.Statut, TSQLCorrectifEtat::Corr_Finalise);
    EXPECT_EQ(six.QuiAPasserLeCorrectif, kSuid);
    EXPECT_EQ(six.QuandEstPasserCorrectif, Le10Mars2024());
    // A later clock makes a second run visible: had correction 6 run again, its date would have
    // moved to 2025.
    base.SetClock([] { return EncodeDate(2025, 1, 1); });
    PassageCorrectifs::Execute(base);
    ASSERT_TRUE(seed_->Retrieve(6, six));
    EXPECT_EQ(six.QuandEstPasserCorrectif, Le10Mars2024()) << "a finished correction is not run again";

    // a correction that cannot be recorded stays to be done, and the opening goes on
    seed_->Execute("DELETE FROM Correctif");
    // Correction 6 is pending again once its row is deleted, and the trigger then refuses the row
    // that would mark it done. Execute catches this failure and reports it in the audit trail, so
    // a user can still open the base.
    seed_->Execute("CREATE TRIGGER plein BEFORE INSERT ON Correctif BEGIN SELECT RAISE(ABORT, 'plein'); END");
    EXPECT_NO_THROW(PassageCorrectifs::Execute(base));
    EXPECT_FALSE(seed_->Retrieve(6, six));
    const auto erreurs =
        Rows<data::TSQLPisteAudit>("Description like ?", {Value("%Correctif 6 non passé : %")});
    EXPECT_EQ(erreurs.size(), 1u) << "the failure is in the audit trail";
    seed_->Execute("DROP TRIGGER plein");

    // correction 1 removes a listed user; the store refuses the deletion once
    data::TSQLUtilisateurBase retire;
    retire.LogonName = "ancien@exemple.fr";
    retire.SUID = "2BAB2D2E80378001";
    seed_->Add(retire);
    seed_->Execute(
        "CREATE TRIGGER refus BEFORE DELETE ON UtilisateurBase BEGIN SELECT RAISE(ABORT, 'refus'); END");
    // Called directly, a single correction lets the exception through, unlike Execute above. The
    // finished mark depends on the deletion having succeeded, which is why no row for correction 1
    // exists afterwards.
    EXPECT_THROW(PassageCorrectifs::PasseCorrectif(base, 1, false), std::exception);
    TSQLCorrectif un;
    EXPECT_FALSE(seed_->Retrieve(1, un)) << "a failed correction is not marked done";
    seed_->Execute("DROP TRIGGER refus");
    // With the trigger gone, the same call does the work that was left: the correction is marked
    // finished and the user is deleted.
    PassageCorrectifs::PasseCorrectif(base, 1, false);
    ASSERT_TRUE(seed_->Retrieve(1, un));
    EXPECT_EQ(un.Statut, TSQLCorrectifEtat::Corr_Finalise);
    EXPECT_TRUE(Rows<data::TSQLUtilisateurBase>("SUID=?", {retire.SUID}).empty());
}

TEST_P(BaseKinds, TablesAreListedByTheGroupsTheRightsAllow)
{
    TBase& base = Ouvre();
    ASSERT_TRUE(base.Droits().DroitsFichier.Contains(TDroitFichier::dfLecture))
        << base.Droits().DroitsFichier.ToMask();
    std::vector<std::string> toutes;
    // The second argument restricts the list to what the user's rights allow; without it the list
    // is the reference for the checks below.
    base.Connection().ListeTable(toutes, false);
    std::vector<std::string> permises;
    base.Connection().ListeTable(permises, true);
    EXPECT_THAT(permises, ::testing::Contains("personne"));
    EXPECT_THAT(permises, ::testing::Contains("famille"));
    EXPECT_THAT(permises, ::testing::Not(::testing::Contains("ecriture"))) << "no accounting right";
    EXPECT_THAT(permises, ::testing::Not(::testing::Contains("pisteaudit"))) << "no user-management right";
    for (const auto& table : permises) {
        // The names are compared without regard to case, since the two lists need not spell a
        // table alike.
        EXPECT_TRUE(std::any_of(toutes.begin(), toutes.end(),
                                [&](const std::string& t) { return foundation::SameText(t, table); }))
            << table << " is not a table of the base";
    }
    EXPECT_GT(toutes.size(), permises.size());
}

TEST_P(BaseKinds, TheIdentityIsMadeOnceAndKeptUntilClosed)
{
    TBase& base = Ouvre();
    const std::string guid = base.GUID();
    // 38 characters are the braced form of a GUID: 32 digits, 4 hyphens and 2 braces.
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_EQ(base.GUID(), guid);
    // Only the stored identity is reset. The open base goes on answering with the value it has
    // read, so the new one appears after closing and opening again.
    base.ResetGUID();
    EXPECT_EQ(base.GUID(), guid) << "the GUID read stays until the base is closed";
    base.FermeBase();
    base_.reset();
    TBase& rouverte = OuvreSurContexte(1, 1);
    EXPECT_NE(rouverte.GUID(), guid);
    EXPECT_EQ(rouverte.GUID().size(), 38u);
    // The damaged text is written through the open base, but that base has already read its GUID.
    // A fresh one has to be opened for the file to be read again.
    rouverte.Connection().FileProvider().FileFromString("/GUID", "pas un identifiant");
    base_.reset();
    TBase& abimee = OuvreSurContexte(1, 1);
    EXPECT_THROW(abimee.GUID(), EBase) << "a damaged identity file must not pass for an identity";
}

TEST_P(BaseKinds, AnEmptyUserIsRefusedAndThePasswordNeverGoesOutClear)
{
    session_.User.clear();
    ardela::testing::ScriptedInteraction interaction;
    // The constructor tells the user about the failure once and then throws, so a caller that
    // catches EBase has no need to show a second message.
    EXPECT_THROW(TBase(kBase, "Paroisse du Lys", session_), EBase);
    ASSERT_EQ(interaction.asked().size(), 1u);
    EXPECT_THAT(interaction.asked()[0].text,
                ::testing::StartsWith("Impossible de se conecter à la base \"Paroisse du Lys\""));
    EXPECT_THAT(interaction.asked()[0].text,
                ::testing::EndsWith("en indiquant le message et les circonstances"));

    session_.User = logon_;
    TBase& base = Ouvre();
    EXPECT_NE(base.GetMotPasse(logon_), "secret");
    // What the base hands out is the hashed form that its connection holds.
    EXPECT_EQ(base.GetMotPasse(logon_), base.Connection().PasswordHashed);
}

TEST_P(BaseKinds, RefreshTableWritesEveryRowBackOrNone)
{
    TBase& base = Ouvre();
    // a chart, as the program refreshes them (the sectors would take their rights rows with them),
    // by a user who holds the accounting rights that a chart's rows need
    Droits(1, {}, data::TDroitsCompta::All());
    for (const char* numero : {"A1", "B2", "C3"}) {
        data::TSQLPlanAnalytique1 compte;
        compte.Numero = numero;
        compte.Intitule = std::string("Compte ") + numero;
        seed_->Add(compte);
    }
    const auto avant = Rows<data::TSQLPlanAnalytique1>();
    // At least three and not exactly three, as the chart may hold accounts beyond those seeded
    // here.
    ASSERT_GE(avant.size(), 3u);
    EXPECT_TRUE(base.RefreshTable(data::TSQLPlanAnalytique1::StaticClass(), nullptr));
    const auto apres = Rows<data::TSQLPlanAnalytique1>();
    ASSERT_EQ(apres.size(), avant.size());
    // Rows are compared by position, ID and number: writing them back has to keep the IDs, since
    // other rows may refer to an account by its ID.
    for (std::size_t i = 0; i < apres.size(); ++i) {
        EXPECT_EQ(apres[i]->ID, avant[i]->ID);
        EXPECT_EQ(dynamic_cast<data::TSQLPlanAnalytique1&>(*apres[i]).Numero,
                  dynamic_cast<data::TSQLPlanAnalytique1&>(*avant[i]).Numero);
    }
    if (GetParam() == Kind::Http) {
        return; // the HTTP kind carries no transaction: nothing can give the rows back
    }
    // The trigger refuses B2 alone, so the refresh fails on one row after deletions have taken
    // place. The count is back to its former value only if the deletions and insertions share one
    // transaction.
    seed_->Execute(
        "CREATE TRIGGER refus BEFORE INSERT ON PlanAnalytique1 WHEN NEW.Numero = 'B2' BEGIN SELECT "
        "RAISE(ABORT, 'refus'); END");
    EXPECT_THROW(base.RefreshTable(data::TSQLPlanAnalytique1::StaticClass(), nullptr), std::exception);
    EXPECT_EQ(Rows<data::TSQLPlanAnalytique1>().size(), avant.size())
        << "the rows deleted came back with the rollback";
}

// The closing of the fiscal year and the sectors, as the captions and the entry screens see them.
TEST_P(BaseKinds, ClosingAndSectorsOfTheWorkingContext)
{
    // One state of closing and what it must give. An open year yields the day before its start, 31
    // December 2023; a partly closed one its own date, 31 May; a closed one the year's end, 31
    // December 2024, even though its row still says 31 May.
    struct Cas {
        const char* nom;
        TDateTime clotureJusquA;
        bool cloture;
        TDateTime finPeriode;
        const char* caption;
    };
    const Cas cas[] = {
        {"ouvert", {}, false, EncodeDate(2023, 12, 31), "Paroisse du Lys"},
        {"clos jusqu'en mai", EncodeDate(2024, 5, 31), false, EncodeDate(2024, 5, 31),
         "Paroisse du Lys - Cloturée juqu'à mai 2024"},
        {"clos", EncodeDate(2024, 5, 31), true, EncodeDate(2024, 12, 31), "Paroisse du Lys - Cloturée"},
    };
    // One sector alone for the loop, because whether sector 1 can be edited depends on how many
    // sectors there are.
    Droits(Secteur("Unique"), {TDroitFichier::dfLecture});
    for (const auto& c : cas) {
        const TID exercice =
            Exercice(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), c.clotureJusquA, c.cloture);
        base_.reset();
        TBase& base = OuvreSurContexte(exercice, 1);
        EXPECT_EQ(base.DateFinPeriodeCloture(), c.finPeriode) << c.nom;
        EXPECT_EQ(base.Caption(), c.caption) << c.nom;
        EXPECT_TRUE(base.IsExerciceCivile()) << c.nom;
        EXPECT_TRUE(base.SecteurIsEditable()) << "a single sector is editable even when it is sector 1";
    }
    // A second sector changes the answer for the first: sector 1 is no longer editable, while
    // sector 2 is. Year 1 is the open one from the loop, so closing plays no part in it.
    Droits(Secteur("Second"), {TDroitFichier::dfLecture});
    base_.reset();
    EXPECT_FALSE(OuvreSurContexte(1, 1).SecteurIsEditable()) << "sector 1 of several";
    base_.reset();
    EXPECT_TRUE(OuvreSurContexte(1, 2).SecteurIsEditable());
    EXPECT_EQ(base_->SecteurCourantNom(), "Second");
}

TEST_P(BaseKinds, AKeptConnectionOutlivesTheBase)
{
    Ouvre();
    base_->SetGardeConnection(true);
    // Holding the shared pointer keeps the connection object alive in both halves of the test.
    // Whether it is still connected after the base is gone depends on the flag alone.
    const auto connexion = base_->ConnectionPartagee();
    base_.reset();
    EXPECT_TRUE(connexion->Connected());
    base_ = nullptr;
    // The sector and rights of the first opening are still stored, so none are added. The new base
    // starts without the flag.
    TBase& base = Ouvre(0);
    const auto libre = base.ConnectionPartagee();
    base_.reset();
    EXPECT_FALSE(libre->Connected()) << "without GardeConnection the base disconnects its connection";
}

TEST_P(BaseKinds, CompanionsAndSettingsFollowTheWorkingContext)
{
    data::TSQLUtilisateurBase user;
    ASSERT_TRUE(seed_->Retrieve(1, user));
    user.InfoRecopie_Recette.Libelle = true;
    user.InfoRecopie_Recette.Montant = true;
    user.InfoRecopie_Recette.Pointer = true; // no member of the set stands for it
    // Stored before the base opens, so the flags are there when the base reads its user. Of the
    // three set, two appear in the set for receipts, and none for the other operation type.
    seed_->Update(user);
    TBase& base = Ouvre();
    const TID suivant = Exercice(EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31));
    data::TSQLParametreGeneration generation;
    generation.Exercice.value = suivant;
    generation.Utilisateur.value = 1;
    generation.Secteur.value = 1;
    // The request belongs to 2025 while the base still works on 2024. The last generation is
    // therefore 0 at first and becomes this ID once the context moves.
    const TID demande = seed_->Add(generation);

    base.OuvreBase();
    EXPECT_EQ(base.GetTypeRecopie(foundation::TTypeOperation::C_OPERATION_RECETTE),
              (SetOfRecopieCompta{TRecopie::TRLibelle, TRecopie::TRMontant}));
    EXPECT_TRUE(base.GetTypeRecopie(foundation::TTypeOperation::C_OPERATION_OD).Empty());
    base.SetTypeRecopie(foundation::TTypeOperation::C_OPERATION_OD, {TRecopie::TRLibelle});
    EXPECT_TRUE(base.GetTypeRecopie(foundation::TTypeOperation::C_OPERATION_OD).Empty())
        << "ignored on write";

    EXPECT_EQ(base.IDDerniereGeneration(), 0);
    EXPECT_EQ(base.PisteAuditDataset().Exercice, 1);
    // The address is kept to show that a context change updates the audit object in place; code
    // that holds a reference to it stays valid and sees the new year.
    const auto* piste = &base.PisteAuditDataset();
    base.MetAJourContexteAndCo(suivant, 1, false, nullptr);
    EXPECT_EQ(base.IDDerniereGeneration(), demande);
    EXPECT_EQ(&base.PisteAuditDataset(), piste) << "made once, kept";
    EXPECT_EQ(base.PisteAuditDataset().Exercice, suivant) << "its events are those of the year now worked on";
    // Preparing a year does not switch to it: audit events keep going to the year of the context.
    base.PrepareCreateNewExercice(EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31));
    EXPECT_EQ(base.PisteAuditDataset().Exercice, suivant);
}

TEST_P(BaseKinds, TheReferenceBaseIsMadeFromTheShippedDataAndLoadedWithTheContext)
{
    TBase& base = Ouvre();
    auto* reference = base.BaseParametrageServeur();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference, base.BaseParametrageServeur()) << "opened once";
    // The context loaded the settings: the names of the analytic charts are shipped.
    EXPECT_EQ(reference->getLABEL_PLAN_ANALYTIQUES(0), "Lieux");
    EXPECT_GT(reference->PlanOfficiel().RecordCount(), 100);
    // Closing frees the reference base, so the pointer held above must not be used from here on.
    // Asking again gives null, which callers have to expect once the base is closed.
    base.FermeBase();
    EXPECT_EQ(base.BaseParametrageServeur(), nullptr) << "released with the base, not made again";
}

TEST_P(BaseKinds, TheSectorOfANewRecordIsAskedOnlyWhenNothingGivesIt)
{
    std::vector<std::string> questions;
    // Takes the place of the dialog: it notes the question and answers 2, so the tests can tell an
    // answer from the user from one found without asking.
    IBaseComptable::SetDemandeSecteur([&](IBaseComptable&, const std::string& description) {
        questions.push_back(description);
        return TID{2};
    });
    // The handler is static and captures a local list by reference. This guard removes it on
    // leaving the test, also after a failed assertion or an exception, and before that list is
    // destroyed.
    const struct Remise {
        ~Remise() { IBaseComptable::SetDemandeSecteur({}); }
    } remise;
    TBase& base = Ouvre(2, 1);
    // Sector 1 is current and no default is configured, so the user is asked; an empty description
    // is replaced by the standard question.
    EXPECT_EQ(base.SecteurAskToUser(""), 2);
    EXPECT_EQ(questions, std::vector<std::string>{"Sur quel secteur voulez-vous l'attribuer ?"});
    base.MetAJourContexteAndCo(base.AnneeExercice(), 2, false, nullptr);
    EXPECT_EQ(base.SecteurAskToUser("Quel secteur ?"), 2);
    EXPECT_EQ(questions.size(), 1u) << "the current sector above 1 is the answer";

    data::THmacSignatureService signer(kCle);
    // Signed with the fixture's key, as the base checks configuration against that key. No sector
    // 3 is seeded, so the 3 returned below can come from nowhere but this setting.
    data::TSQLConfig::SetValeur(*seed_, signer, "Base.SecteurDefautComptaSectorise", 0, 0, "", "", Value(3));
    // A new base is opened after the setting is stored, with sector 1 current again so that the
    // current sector cannot be the answer. The former base is destroyed here, and the reference to
    // it with it, hence base_ from now on.
    base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
    base_->ContexteUtilisateur().SetMembreAssistance({});
    base_->MetAJourContexteAndCo(1, 1, false, nullptr);
    EXPECT_EQ(base_->SecteurAskToUser("Quel secteur ?"), 3) << "the configured default sector";
    EXPECT_EQ(questions.size(), 1u);
}

TEST_P(BaseKinds, TheTablesOfTheBaseCarryItsUserFields)
{
    // A format row declares an extra field for one table by name. It is stored before the opening
    // so that the base finds it.
    data::TSQLTableFormat format;
    format.NomTable = "Personne";
    format.FieldName = "fp_Revue";
    format.DataType = static_cast<int>(data::TFieldType::ftString);
    seed_->Add(format);
    TBase& base = Ouvre();
    base.OuvreBase();
    const auto personnes = data::CreateTable(base.Connection(), "Personne");
    personnes->Open();
    EXPECT_GE(personnes->FindField("fp_Revue"), 0);
    EXPECT_NE(dynamic_cast<data::TQDTableWithPerso*>(personnes.get()), nullptr);
    // The counter-check: a table that the format row does not name opens without the field, for
    // which FindField gives a negative index.
    const auto exercices = data::CreateTable(base.Connection(), "Exercices");
    exercices->Open();
    EXPECT_LT(exercices->FindField("fp_Revue"), 0);
    EXPECT_THROW(base.Connection().OnCreateTable(base.Connection(), "Personne", true), EBase);
}

TEST_P(BaseKinds, TheSessionKeepsItsRowInTheRegistryUntilItEndsOrFallsSilent)
{
    foundation::TDateTime maintenant = Le10Mars2024();
    // The registry takes its time from this lambda, which reads a local variable by reference.
    // Moving that variable moves the server's clock, and the guard below removes the lambda before
    // the variable ends.
    server::TSQLConnectee::SetEnvironnement(
        {[&] { return maintenant; }, std::make_shared<server::TConnecteeEvenementsServeur>(), {}});
    const struct Remise {
        ~Remise() { server::TSQLConnectee::SetEnvironnement({}); }
    } remise;
    // The registry is a store of the server in the folder of the base, opened here on its own so
    // that the rows are read as stored.
    const auto registre = server::OuvreStoreServeur(std::filesystem::path(chemin_).parent_path());
    const auto lignes = [&] { return registre->RetrieveRows<server::TSQLConnectee>("", {}); };

    TBase& base = Ouvre();
    base.OuvreBase();
    auto connectees = lignes();
    ASSERT_EQ(connectees.size(), 1u) << "the opening's sign of life";
    EXPECT_EQ(connectees[0].ID, base.IdConnectee());
    EXPECT_EQ(connectees[0].LogonName, logon_);
    EXPECT_EQ(connectees[0].UserSUID, kSuid);
    EXPECT_EQ(connectees[0].TypeConnection, server::TTypeConnection::tc_Ardela);
    EXPECT_THAT(connectees[0].Client, ::testing::StartsWith("ArDeLa WEB "));

    // Dates count in days, so minutes are divided by 24 * 60. After 31 minutes of silence the row
    // is still accepted and its last contact moves on, to within one second, 1 / 86400 of a day.
    maintenant = maintenant + 31.0 / (24 * 60);
    base.SignaleVivant();
    connectees = lignes();
    ASSERT_EQ(connectees.size(), 1u) << "the same row";
    EXPECT_EQ(connectees[0].ID, base.IdConnectee());
    EXPECT_NEAR(connectees[0].DernierContact.Value(), maintenant.Value(), 1.0 / 86400);

    // silent for 33 minutes: the next sign of life on the server finds it expired
    maintenant = maintenant + 33.0 / (24 * 60);
    // The old session ID is kept because a count of one row cannot tell renewal from replacement.
    // A different ID and a first contact equal to the present time show that the row is new, and
    // the base has taken over its ID.
    const std::string ancienne = connectees[0].SessionID;
    base.SignaleVivant();
    connectees = lignes();
    ASSERT_EQ(connectees.size(), 1u);
    EXPECT_NE(connectees[0].SessionID, ancienne) << "the expired row went, a new session came";
    EXPECT_NEAR(connectees[0].PremierContact.Value(), maintenant.Value(), 1.0 / 86400);
    EXPECT_EQ(connectees[0].ID, base.IdConnectee());

    // Closing removes the row at once instead of leaving it to expire, and the base forgets its
    // ID, which returns to 0.
    base.FermeBase();
    EXPECT_TRUE(lignes().empty()) << "the session's end";
    EXPECT_EQ(base.IdConnectee(), 0);
}

} // namespace
} // namespace ardela::session
