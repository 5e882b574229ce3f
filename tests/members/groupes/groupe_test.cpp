// The groups of a member base: the arithmetic of their dialogs, the module's changes to groups,
// inscriptions and sessions on a local base, and the presence matrix saved and read back.
#include "data/model/records_member_base.h"
#include "foundation/core/error_ardela.h"
#include "members/base_membres.h"
#include "members/groupes/dm_groupe.h"
#include "members/groupes/periode_groupe.h"
#include "members/groupes/presence_groupe.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::TDateTime;
using foundation::TGenrePeriode;
using foundation::Value;

TEST(PeriodeGroupe, KindAndCountOfAnInterval)
{
    // Both bounds belong to the interval, so 1 to 10 January counts 10 days and 1 to 14 September
    // counts 14 days, given as 2 weeks.
    struct Cas {
        TDateTime debut, fin;
        foundation::TypePeriode attendu;
    };
    // The expected kind is the largest unit that fills the interval exactly. September to June is
    // 10 whole months, and a full calendar year comes out as 1 year, not 12 months. From 31/01 to
    // 27/02 there are 1 + 27 = 28 days, hence 4 weeks.
    const std::vector<Cas> cas{
        {EncodeDate(2025, 9, 1), EncodeDate(2026, 6, 30), {TGenrePeriode::gpMois, 10}},
        {EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31), {TGenrePeriode::gpAnnees, 1}},
        {EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 10), {TGenrePeriode::gpJours, 10}},
        {EncodeDate(2025, 9, 1), EncodeDate(2025, 9, 14), {TGenrePeriode::gpSemaines, 2}},
        // a month end: 31/01 to 27/02 is not a whole month
        {EncodeDate(2026, 1, 31), EncodeDate(2026, 2, 27), {TGenrePeriode::gpSemaines, 4}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(foundation::DetermineTypePeriode(c.debut, c.fin), c.attendu)
            << foundation::DateTimeToISO8601(c.debut);
    }
}

// FinPeriodeDuree goes from a count to an end date, and MaxPeriodes goes back from a latest end to
// the count that fits. Both treat the end as the last day included.
TEST(PeriodeGroupe, EndOfACountAndTheLargestCountBeforeALatestEnd)
{
    const TDateTime lundi = EncodeDate(2025, 9, 1);
    struct CasFin {
        TGenrePeriode genre;
        int nombre;
        TDateTime attendu;
    };
    // The end is the start plus the count, less one day: 1 September plus 14 days is the 15th, so
    // 2 weeks end on the 14th. A count of zero is not pushed back to 31 August but returns the
    // start itself.
    for (const auto& c : std::vector<CasFin>{
             {TGenrePeriode::gpSemaines, 2, EncodeDate(2025, 9, 14)},
             {TGenrePeriode::gpSemaines, 0, lundi},
             {TGenrePeriode::gpMois, 1, EncodeDate(2025, 9, 30)},
             {TGenrePeriode::gpJours, 1, lundi},
         }) {
        EXPECT_EQ(FinPeriodeDuree(c.genre, lundi, c.nombre), c.attendu) << c.nombre;
    }
    // 31/01 plus one month is clamped to the end of February
    EXPECT_EQ(FinPeriodeDuree(TGenrePeriode::gpMois, EncodeDate(2026, 1, 31), 1), EncodeDate(2026, 2, 27));

    struct CasMax {
        TGenrePeriode genre;
        TDateTime maxFin;
        MaxPeriode attendu;
    };
    // The kind asked for is only the largest one to try. From 1 September to 20 September there
    // are 20 days: no whole month, so 2 weeks, and the 6 days left over are dropped. A latest end
    // before the start gives zero days, not a negative count.
    for (const auto& c : std::vector<CasMax>{
             {TGenrePeriode::gpAnnees, EncodeDate(2027, 8, 31), {TGenrePeriode::gpAnnees, 2}},
             // no whole year fits: months, then weeks, then days
             {TGenrePeriode::gpAnnees, EncodeDate(2025, 12, 31), {TGenrePeriode::gpMois, 4}},
             {TGenrePeriode::gpMois, EncodeDate(2025, 9, 20), {TGenrePeriode::gpSemaines, 2}},
             {TGenrePeriode::gpAnnees, EncodeDate(2025, 9, 3), {TGenrePeriode::gpJours, 3}},
             {TGenrePeriode::gpSemaines, EncodeDate(2025, 8, 1), {TGenrePeriode::gpJours, 0}},
         }) {
        EXPECT_EQ(MaxPeriodes(c.genre, lundi, c.maxFin), c.attendu)
            << foundation::DateTimeToISO8601(c.maxFin);
    }
}

TEST(PeriodeGroupe, TimesTypedInTheMask)
{
    struct Cas {
        const char* texte;
        std::optional<TDateTime> attendu;
    };
    // The text must keep the five-character shape of the mask. A blank or an underscore may stand
    // for the first digit of the hour, so "_9:05" reads as 09:05, but a missing minute digit, as
    // in "09:5_", is refused. Hours stop at 23 and minutes at 59, which is why "24:00" gives no
    // value.
    for (const auto& c : std::vector<Cas>{
             {"10:30", foundation::EncodeTime(10, 30, 0, 0)},
             {"00:00", foundation::EncodeTime(0, 0, 0, 0)},
             {"23:59", foundation::EncodeTime(23, 59, 0, 0)},
             {" 9:05", foundation::EncodeTime(9, 5, 0, 0)},
             {"_9:05", foundation::EncodeTime(9, 5, 0, 0)},
             {"25:00", std::nullopt},
             {"24:00", std::nullopt},
             {"12:60", std::nullopt},
             {"9:5", std::nullopt},
             {"09:5_", std::nullopt},
             {"__:__", std::nullopt},
             {"", std::nullopt},
             {"1a:00", std::nullopt},
             {"123:00", std::nullopt},
         }) {
        EXPECT_EQ(LitHeure(c.texte), c.attendu) << '"' << c.texte << '"';
    }
    // Only hours and minutes are written: the date is ignored and the 42 seconds are cut, not
    // rounded up to 09:06.
    EXPECT_EQ(EcritHeure(EncodeDateTime(2026, 3, 1, 9, 5, 42, 0)), "09:05");
}

TEST(PeriodeGroupe, ReminderDelayBothWays)
{
    struct Cas {
        std::int64_t delai;
        DelaiRappel rappel;
    };
    // The stored delay carries its direction in its sign, while the dialog holds a positive number
    // and a flag that is false for days before the expiry. So -7 becomes 7 with false and encodes
    // back to -7. Zero decodes with the flag true.
    for (const auto& c :
         std::vector<Cas>{{0, {0, true}}, {15, {15, true}}, {-7, {7, false}}, {-100, {100, false}}}) {
        EXPECT_EQ(DecodeDelai(c.delai), c.rappel) << c.delai;
        EXPECT_EQ(EncodeDelai(c.rappel), c.delai) << c.delai;
    }
    // zero days before the expiry is the expiry itself
    EXPECT_EQ(EncodeDelai({0, false}), 0);
}

TEST(PeriodeGroupe, SessionDatesAndLength)
{
    const TDateTime dix = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
    const TDateTime onzeTrente = EncodeDateTime(2026, 3, 2, 11, 30, 0, 0);
    // The length is in whole minutes and does not depend on the order of the two times. Seconds
    // are truncated, so 59 seconds give 0.
    EXPECT_EQ(DureeSeance(dix, onzeTrente), 90);
    EXPECT_EQ(DureeSeance(onzeTrente, dix), 90);
    EXPECT_EQ(DureeSeance(dix, EncodeDateTime(2026, 3, 2, 10, 0, 59, 0)), 0);

    const auto bon = ControleDatesPeriode(dix, onzeTrente);
    EXPECT_TRUE(bon.Valide);
    EXPECT_EQ(bon.Libelle, "lundi 02 mars 2026 à 10:00 au lundi 02 mars 2026 à 11:30");
    EXPECT_EQ(bon.Message, "");
    // Equal bounds are refused: the end must be strictly later than the start.
    const auto egal = ControleDatesPeriode(dix, dix);
    EXPECT_FALSE(egal.Valide);
    EXPECT_EQ(egal.Message, "Fin de période postérieur au début");
    // A date that could not be read arrives as nullopt. The label is still built, with a
    // placeholder for that bound alone, and the input error is reported, not the order of the
    // dates.
    const auto invalide = ControleDatesPeriode(std::nullopt, dix);
    EXPECT_FALSE(invalide.Valide);
    EXPECT_EQ(invalide.Libelle, "(date invalide) au lundi 02 mars 2026 à 10:00");
    EXPECT_EQ(invalide.Message, "Erreur de saisie dans les dates");
}

// Gives each test its own empty member base in a temporary folder. The helpers insert rows
// straight through Rest(), not through TDMGroupe, so a test can prepare states the module has not
// handled yet.
class GroupesBase : public ::testing::Test {
protected:
    // The clock is fixed at 1 March 2026, 10:00, which makes creation dates and proposed session
    // dates predictable. Secteur and WhereSecteur must name the same sector, and it must match the
    // default of Groupe(). Passing false gives a reader's context.
    TContexteGroupe Contexte(bool modification = true)
    {
        return TContexteGroupe{.Connection = base_.Connection(),
                               .Secteur = 1,
                               .WhereSecteur = "Secteur=1",
                               .Modification = modification,
                               .Maintenant = [] { return EncodeDateTime(2026, 3, 1, 10, 0, 0, 0); }};
    }
    TID Personne(const std::string& prenom, const std::string& nom, bool archive = false)
    {
        data::TSQLPersonne p;
        p.Prenom = prenom;
        p.Nom = nom;
        p.Titre = "M.";
        p.Archive = archive;
        return base_.Rest().Add(p);
    }
    TID Groupe(const std::string& intitule, TID secteur = 1)
    {
        data::TSQLGroupes g;
        g.Intitule = intitule;
        // substr counts bytes, so the first four characters of the label should be plain ASCII: an
        // accented letter on the boundary would be split in UTF-8.
        g.Mnemonique = intitule.substr(0, 4);
        g.Secteur.value = secteur;
        return base_.Rest().Add(g);
    }
    // An adherent of 0 makes an inscription that points to no person.
    TID Inscription(TID groupe, TID adherent, bool active = true)
    {
        data::TSQLInscription i;
        i.Groupe.value = groupe;
        i.Adherent.value = adherent;
        i.Active = active;
        return base_.Rest().Add(i);
    }
    // jour is a day of March 2026, and the session runs from 18:00 to 19:00. Duree and Nbpers are
    // not filled in here.
    TID Seance(TID groupe, int jour)
    {
        data::TSQLGroupeperiode s;
        s.Groupe.value = groupe;
        s.Titre = "Séance " + std::to_string(jour);
        s.Debut = EncodeDateTime(2026, 3, jour, 18, 0, 0, 0);
        s.Fin = EncodeDateTime(2026, 3, jour, 19, 0, 0, 0);
        return base_.Rest().Add(s);
    }
    // Reads the counter stored on the group, not the number of inscription rows, so a test can
    // tell when the two differ.
    std::int64_t NbInscrit(TID groupe)
    {
        return base_.Entier("SELECT NbInscrit FROM groupes WHERE ID=" + std::to_string(groupe));
    }
    std::int64_t Compte(const std::string& sql) { return base_.Entier(sql); }

    // dossier_ must stay declared before base_: its path is needed to open the base, and
    // destruction runs in reverse, so the base goes before its folder.
    ardela::testing::TempFolder dossier_;
    testing::BaseMembres base_{dossier_.path() / "membres.db3"};
};

TEST_F(GroupesBase, CreatingTheModuleRecountsEveryGroupFromItsActiveInscriptions)
{
    const TID judo = Groupe("Judo");
    const TID chant = Groupe("Chorale");
    const TID a = Personne("Anne", "Roux");
    const TID b = Personne("Bruno", "Roux");
    Inscription(judo, a);
    Inscription(judo, b);
    Inscription(judo, b, false);
    Inscription(chant, 0);
    // A wrong value is forced on both groups, so the 2 and the 0 expected below can only come from
    // the recount done by the constructor. This has to come before the module is created.
    base_.Rest().Execute("UPDATE groupes SET NbInscrit=7");
    TDMGroupe module(Contexte());
    EXPECT_EQ(NbInscrit(judo), 2) << "the inactive one is not counted";
    EXPECT_EQ(NbInscrit(chant), 0) << "nor one without a person";
    EXPECT_EQ(module.CountArchive(), 0);
}

TEST_F(GroupesBase, AGroupIsSavedWithItsDefaultsAndChecks)
{
    TDMGroupe module(Contexte());
    module.open();
    module.AppendGroupe();
    auto& g = module.TableGroupe();
    EXPECT_TRUE(g.FieldValue("Actif").ToBoolean());
    // The row being inserted has no key yet, so the current group is 0, and the member list
    // narrowed to it is empty.
    EXPECT_EQ(module.GroupeCourant(), 0);
    module.SetFiltreMembre(true);
    EXPECT_EQ(module.QueryMembre().RecordCount(), 0) << "a new group shows no member";

    // an empty label is refused by the model and the row stays in edit
    EXPECT_ANY_THROW(module.PostGroupe(false));
    EXPECT_EQ(g.State(), data::TDataSetState::dsInsert);

    // The spaces around the label are there to show that they are trimmed before storage.
    g.SetFieldValue("Intitule", Value("  Théâtre  "));
    g.SetFieldValue("DateDebut", Value(EncodeDate(2026, 9, 1)));
    g.SetFieldValue("DateFin", Value(EncodeDate(2026, 6, 30)));
    // Passing true to PostGroupe asks for the date check. Here the end of June 2026 comes before
    // the start of September 2026, so the post is refused with code 117.
    try {
        module.PostGroupe(true);
        ADD_FAILURE() << "an end before the start is refused";
    } catch (const foundation::ErrorArdeLa& e) {
        EXPECT_EQ(e.ErrorCode(), 117);
    }
    // The refused row stays in insert with its other fields, so correcting DateFin alone is enough
    // for the next post to succeed.
    EXPECT_EQ(g.State(), data::TDataSetState::dsInsert);
    g.SetFieldValue("DateFin", Value(EncodeDate(2027, 6, 30)));
    module.PostGroupe(true);
    EXPECT_EQ(g.State(), data::TDataSetState::dsBrowse);
    const auto stockes = base_.Rest().RetrieveRows<data::TSQLGroupes>("", {});
    ASSERT_EQ(stockes.size(), 1U);
    EXPECT_EQ(stockes[0].Intitule, "Théâtre");
    EXPECT_EQ(stockes[0].Mnemonique, "Théâtre") << "the label stands for a missing mnemonic";
    // A group given no number takes its own ID as Numero.
    EXPECT_EQ(stockes[0].Numero, stockes[0].ID);
    EXPECT_EQ(stockes[0].Secteur.value, 1);
    // Only the date part of the clock is kept: the 10:00 of Contexte() is dropped.
    EXPECT_EQ(stockes[0].DateCreation, EncodeDate(2026, 3, 1));

    // without the dates asked for, their order is not checked
    g.Edit();
    g.SetFieldValue("DateFin", Value(EncodeDate(2020, 1, 1)));
    // The end of 2020 is well before the 2026 start, yet this post must not throw. An exception
    // here would fail the test, so no further check is needed.
    module.PostGroupe(false);
}

TEST_F(GroupesBase, WithoutTheRightsNothingIsWritten)
{
    Groupe("Judo");
    base_.Rest().Execute("UPDATE groupes SET NbInscrit=7");
    TDMGroupe module(Contexte(false));
    // With Modification false, the constructor skips the recount, so the forced 7 is still there.
    EXPECT_EQ(Compte("SELECT NbInscrit FROM groupes"), 7) << "a reader corrects nothing";
    module.open();
    EXPECT_THROW(module.AppendGroupe(), EGroupe);
    // The right is enforced on the table itself as well as in the module's methods, so calling
    // Edit() directly on the dataset does not get round it.
    EXPECT_THROW(module.TableGroupe().Edit(), EGroupe);
    EXPECT_THROW(module.DeleteGroupe(), EGroupe);
    EXPECT_EQ(Compte("SELECT count(*) FROM groupes"), 1);
}

TEST_F(GroupesBase, InscriptionsKeepTheCountOfTheirGroup)
{
    const TID judo = Groupe("Judo");
    const TID a = Personne("Anne", "Roux");
    const TID b = Personne("Bruno", "Martin");
    TDMGroupe module(Contexte());
    module.open();
    for (const TID p : {a, b}) {
        // An inscription is made in three steps: append for a person, set the group, then post.
        // The count is updated by the post. Only Anne's row is active, because p == a is false for
        // Bruno.
        module.AppendInscription(p);
        module.TableInscription().SetFieldValue("Groupe", Value(judo));
        module.TableInscription().SetFieldValue("Active", Value(p == a));
        module.PostInscription();
    }
    EXPECT_EQ(NbInscrit(judo), 1) << "the inactive inscription does not count";
    EXPECT_EQ(module.TableGroupe().FieldValue("NbInscrit").ToInt64(), 1) << "the list shows it";

    module.SetFiltreMembre(true);
    // The member list holds inactive inscriptions too, so it has 2 rows while NbInscrit is 1.
    EXPECT_EQ(module.QueryMembre().RecordCount(), 2);
    // Bruno comes first although Anne was inscribed before him.
    module.QueryMembre().First();
    EXPECT_EQ(module.GetCurrentMemberName(), "Bruno Martin");
    EXPECT_EQ(module.GetCurrentMemberGroup(), "Judo");

    // deleting without a current inscription changes nothing
    module.TableInscription().SetFilter("ID = -1");
    module.TableInscription().SetFiltered(true);
    module.DeleteInscription();
    EXPECT_EQ(Compte("SELECT count(*) FROM inscription"), 2);

    // Filtering is still on from the step above, so changing the expression is enough to make
    // Anne's inscription the current one.
    module.TableInscription().SetFilter("Adherent = " + std::to_string(a));
    module.DeleteInscription();
    EXPECT_EQ(Compte("SELECT count(*) FROM inscription"), 1);
    // Anne held the only active inscription. Bruno's inactive row remains in the table, but the
    // recount gives 0.
    EXPECT_EQ(NbInscrit(judo), 0) << "recounted, never below what the base holds";
}

TEST_F(GroupesBase, AGroupWithInscriptionsIsNotDeletedAndWithoutThemTakesItsSessions)
{
    const TID judo = Groupe("Judo");
    const TID chant = Groupe("Chorale");
    const TID a = Personne("Anne", "Roux");
    Inscription(judo, a);
    const TID seance = Seance(judo, 2);
    const TID autre = Seance(chant, 3);
    // One presence is tied to the judo session, to follow what clearing and then deleting the
    // group do to it.
    data::TSQLGroupepresence p;
    p.Adherent.value = a;
    p.Groupe.value = judo;
    p.Periode.value = seance;
    base_.Rest().Add(p);

    TDMGroupe module(Contexte());
    module.open();
    // the member list shows every group: the guard reads the group's own inscriptions
    module.SetFiltreMembre(false);
    // The deletion acts on the current row, so Locate has to succeed first. The choir has no
    // inscription of its own, and Anne's judo row, visible in the unfiltered list, must not block
    // it.
    ASSERT_TRUE(module.TableGroupe().Locate("ID", {Value(chant)}));
    module.DeleteGroupe();
    EXPECT_EQ(Compte("SELECT count(*) FROM groupes"), 1);
    EXPECT_EQ(Compte("SELECT count(*) FROM groupeperiode WHERE ID=" + std::to_string(autre)), 0);

    ASSERT_TRUE(module.TableGroupe().Locate("ID", {Value(judo)}));
    // Anne's inscription blocks the deletion with code 134.
    try {
        module.DeleteGroupe();
        ADD_FAILURE() << "a group with members is kept";
    } catch (const foundation::ErrorArdeLa& e) {
        EXPECT_EQ(e.ErrorCode(), 134);
    }
    // Clearing removes the group's inscriptions, which lifts the guard and lets the second
    // DeleteGroupe go through.
    module.ClearGroupe();
    EXPECT_EQ(Compte("SELECT count(*) FROM inscription"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM groupepresence"), 1) << "clearing keeps the presences";
    module.DeleteGroupe();
    EXPECT_EQ(Compte("SELECT count(*) FROM groupes"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM groupeperiode"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM groupepresence"), 0) << "the cascade follows the rows' keys";
}

TEST_F(GroupesBase, RemovingOneMemberLeavesTheOthersAndThePresences)
{
    const TID judo = Groupe("Judo");
    const TID chant = Groupe("Chorale");
    const TID a = Personne("Anne", "Roux");
    const TID b = Personne("Bruno", "Martin");
    Inscription(judo, a);
    Inscription(judo, b);
    Inscription(chant, a);
    TDMGroupe module(Contexte());
    module.open();
    // Anne is in both groups, so the group must be chosen and the list narrowed to it before she
    // is located. Otherwise the row found could be her choir inscription.
    ASSERT_TRUE(module.TableGroupe().Locate("ID", {Value(judo)}));
    module.SetFiltreMembre(true);
    ASSERT_TRUE(module.QueryMembre().Locate("Adherent", {Value(a)}));
    module.DeleteMembre();
    EXPECT_EQ(Compte("SELECT count(*) FROM inscription WHERE Groupe=" + std::to_string(judo)), 1);
    EXPECT_EQ(Compte("SELECT count(*) FROM inscription WHERE Groupe=" + std::to_string(chant)), 1);
    EXPECT_EQ(NbInscrit(judo), 1);
    // The list is reloaded after the removal, so only Bruno is left in it.
    EXPECT_EQ(module.QueryMembre().RecordCount(), 1);
}

TEST_F(GroupesBase, SessionsAreAddedAndEditedThroughTheDialog)
{
    const TID judo = Groupe("Judo");
    TDMGroupe module(Contexte());
    module.GroupeMasterPeriode();
    module.open();
    ASSERT_TRUE(module.TableGroupe().Locate("ID", {Value(judo)}));
    std::optional<TPeriodeSaisie> vu;
    const auto dialogue = [&](std::optional<TPeriodeSaisie> reponse) {
        return [&vu, reponse](const TPeriodeSaisie& initial) {
            vu = initial;
            return reponse;
        };
    };
    // The first argument is true to add a session and false to edit the current one.
    module.AjouteEditeDateGroupe(true, dialogue(std::nullopt));
    ASSERT_TRUE(vu.has_value());
    EXPECT_EQ(vu->Debut, EncodeDate(2026, 3, 1)) << "a first session starts from today";
    EXPECT_EQ(Compte("SELECT count(*) FROM groupeperiode"), 0) << "cancelled";

    module.AjouteEditeDateGroupe(
        true, dialogue(TPeriodeSaisie{"Cours", "Salle 2", EncodeDateTime(2026, 3, 2, 10, 0, 0, 0),
                                      EncodeDateTime(2026, 3, 2, 11, 30, 0, 0)}));
    auto seances = base_.Rest().RetrieveRows<data::TSQLGroupeperiode>("", {});
    ASSERT_EQ(seances.size(), 1U);
    // The length is derived from the two times, 10:00 to 11:30 giving 90 minutes. It is not part
    // of the dialog's reply.
    EXPECT_EQ(seances[0].Duree, 90);
    EXPECT_EQ(seances[0].Nbpers, 0);
    EXPECT_EQ(seances[0].Groupe.value, judo);
    // The head count is changed directly in the base, behind the module's back, so the table must
    // be refreshed before the edit can work from the 4.
    base_.Rest().Execute("UPDATE groupeperiode SET Nbpers=4");
    module.TableGroupePeriode().Refresh();

    module.AjouteEditeDateGroupe(
        false, dialogue(TPeriodeSaisie{"Cours long", "", EncodeDateTime(2026, 3, 2, 10, 0, 0, 0),
                                       EncodeDateTime(2026, 3, 2, 12, 0, 0, 0)}));
    EXPECT_EQ(vu->Titre, "Cours") << "an edit starts from the session";
    EXPECT_EQ(vu->Memo, "Salle 2");
    seances = base_.Rest().RetrieveRows<data::TSQLGroupeperiode>("", {});
    ASSERT_EQ(seances.size(), 1U);
    EXPECT_EQ(seances[0].Titre, "Cours long");
    EXPECT_EQ(seances[0].Duree, 120);
    EXPECT_EQ(seances[0].Nbpers, 4) << "an edit keeps the head count";

    // a refused write leaves the session as it was, not in edit
    base_.Rest().Execute(
        "CREATE TRIGGER refus BEFORE UPDATE ON groupeperiode BEGIN SELECT RAISE(ABORT, 'refus'); END");
    // The trigger aborts any update of a session, so the write fails after the dialog has already
    // answered. It is installed last because it would also block the successful edit above.
    EXPECT_ANY_THROW(module.AjouteEditeDateGroupe(
        false, dialogue(TPeriodeSaisie{"X", "", EncodeDateTime(2026, 3, 2, 10, 0, 0, 0),
                                       EncodeDateTime(2026, 3, 2, 11, 0, 0, 0)})));
    // The module has left edit mode before letting the error out, so the table can be used again.
    EXPECT_EQ(module.TableGroupePeriode().State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(base_.Rest().RetrieveRows<data::TSQLGroupeperiode>("", {})[0].Titre, "Cours long");
}

// Adds one group with three members and two sessions, the smallest grid in which rows and columns
// can be told apart.
class PresenceBase : public GroupesBase {
protected:
    void SetUp() override
    {
        judo_ = Groupe("Judo");
        anne_ = Personne("Anne", "Roux");
        bruno_ = Personne("Bruno", "Martin");
        carla_ = Personne("Carla", "Petit");
        for (const TID p : {anne_, bruno_, carla_}) {
            Inscription(judo_, p);
        }
        Inscription(judo_, bruno_, false); // inscribed twice
        // The sessions fall on 2 and 3 March, and the matrix shows them as columns 0 and 1.
        lundi_ = Seance(judo_, 2);
        mardi_ = Seance(judo_, 3);
    }
    // Counts the presence rows of a session. NbPers() reads the count stored on the session, and
    // the tests compare both to make sure they agree.
    std::int64_t Presences(TID seance)
    {
        return Compte("SELECT count(*) FROM groupepresence WHERE Periode=" + std::to_string(seance));
    }
    std::int64_t NbPers(TID seance)
    {
        return Compte("SELECT Nbpers FROM groupeperiode WHERE ID=" + std::to_string(seance));
    }
    // Returns the ticks of session s, one per member, in the order of Membres().
    std::vector<bool> Colonne(const TMatricePresence& m, std::size_t s)
    {
        std::vector<bool> colonne;
        for (std::size_t i = 0; i < m.Membres().size(); ++i) {
            colonne.push_back(m.Present(i, s));
        }
        return colonne;
    }
    TID judo_ = 0, anne_ = 0, bruno_ = 0, carla_ = 0, lundi_ = 0, mardi_ = 0;
};

TEST_F(PresenceBase, TicksAreSavedWithTheHeadCountsAndReadBack)
{
    TMatricePresence m;
    m.Charge(base_.Connection(), judo_);
    ASSERT_EQ(m.Membres().size(), 3U) << "a person inscribed twice shows once";
    // Row 0 is Bruno, though Anne was inscribed first, so row numbers must not be taken from the
    // order of insertion. Unlike in the module's member name, the title is included.
    EXPECT_EQ(m.Membres()[0].Nom, "M. Bruno Martin");
    ASSERT_EQ(m.Seances().size(), 2U);
    EXPECT_EQ(m.Seances()[0].Numero, lundi_);
    EXPECT_EQ(TMatricePresence::Entete(m.Seances()[0]), "02/03/26 à 18:00 au \n02/03/26 à 19:00");
    EXPECT_EQ(Colonne(m, 0), (std::vector<bool>{false, false, false}));

    // All three are ticked in the first session, then row 1 is toggled off, which leaves 2. In the
    // second session, a toggle from empty ticks row 2 alone. The counts saved below are therefore
    // 2 and 1.
    m.TousPresents(0);
    m.Bascule(1, 0);
    m.Bascule(2, 1);
    EXPECT_EQ(Colonne(m, 0), (std::vector<bool>{true, false, true}));
    // Until this call the ticks live only in the matrix. Saving writes the presence rows and the
    // head count of both sessions.
    m.Sauve(base_.Connection());
    EXPECT_EQ(Presences(lundi_), 2);
    EXPECT_EQ(NbPers(lundi_), 2);
    EXPECT_EQ(Presences(mardi_), 1);
    EXPECT_EQ(NbPers(mardi_), 1);

    // A second matrix is loaded so that the ticks can only come from the base, not from the memory
    // of the first.
    TMatricePresence relue;
    relue.Charge(base_.Connection(), judo_);
    EXPECT_EQ(Colonne(relue, 0), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Colonne(relue, 1), (std::vector<bool>{false, false, true}));
    // Only the first column is cleared, so saving again must leave Tuesday's single presence
    // alone.
    relue.TousAbsents(0);
    relue.Sauve(base_.Connection());
    EXPECT_EQ(Presences(lundi_), 0);
    EXPECT_EQ(NbPers(lundi_), 0);
    EXPECT_EQ(Presences(mardi_), 1);
    // With three members the last valid row is 2, and a row out of range throws.
    EXPECT_THROW(relue.Bascule(3, 0), foundation::Error);
}

TEST_F(PresenceBase, APersonNoLongerInscribedKeepsThePresencesStored)
{
    TMatricePresence m;
    m.Charge(base_.Connection(), judo_);
    m.TousPresents(0);
    m.Sauve(base_.Connection());
    // The inscription is deleted by direct SQL, so Carla's presence row stays behind, and the next
    // load no longer shows her.
    base_.Rest().Execute("DELETE FROM inscription WHERE Adherent=" + std::to_string(carla_));
    m.Charge(base_.Connection(), judo_);
    ASSERT_EQ(m.Membres().size(), 2U);
    m.TousAbsents(0);
    m.Sauve(base_.Connection());
    // Saving touches only the members shown. Bruno and Anne are cleared, but Carla's row remains,
    // and the head count follows the stored rows, giving 1 although no tick is left.
    EXPECT_EQ(Presences(lundi_), 1) << "Carla was there";
    EXPECT_EQ(NbPers(lundi_), 1);
}

TEST_F(PresenceBase, AFailedSaveLeavesTheOldPresences)
{
    TMatricePresence m;
    m.Charge(base_.Connection(), judo_);
    m.TousPresents(0);
    m.Sauve(base_.Connection());
    // The trigger refuses new presences for Tuesday only, so Monday's changes taken alone would be
    // accepted.
    base_.Rest().Execute("CREATE TRIGGER refus BEFORE INSERT ON groupepresence WHEN NEW.Periode=" +
                         std::to_string(mardi_) + " BEGIN SELECT RAISE(ABORT, 'refus'); END");
    m.TousAbsents(0);
    m.TousPresents(1);
    // The save would empty Monday and fill Tuesday. As the Tuesday part fails, Monday must come
    // back to 3 rows and a head count of 3, which requires the whole save to be one transaction.
    EXPECT_ANY_THROW(m.Sauve(base_.Connection()));
    EXPECT_EQ(Presences(lundi_), 3);
    EXPECT_EQ(NbPers(lundi_), 3);
    EXPECT_EQ(Presences(mardi_), 0);
}

TEST_F(PresenceBase, AnInscriptionWithPresencesIsKeptAndOnlyActiveGroupsAreOffered)
{
    data::TSQLGroupepresence p;
    p.Adherent.value = anne_;
    p.Groupe.value = judo_;
    p.Periode.value = lundi_;
    base_.Rest().Add(p);
    // An inactive group in the same sector, listed until the active filter is switched on.
    data::TSQLGroupes ancien;
    ancien.Intitule = "Ancien";
    ancien.Mnemonique = "Anc";
    ancien.Actif = false;
    ancien.Secteur.value = 1;
    base_.Rest().Add(ancien);
    TDMGroupe module(Contexte());
    module.open();
    EXPECT_EQ(module.TableGroupe().RecordCount(), 2);
    module.FiltreGroupesActifs(true);
    EXPECT_EQ(module.TableGroupe().RecordCount(), 1);
    module.FiltreGroupesActifs(false);

    // Anne has a single inscription, so this query names one row. Bruno, with two, would be
    // ambiguous.
    const TID inscriptionAnne =
        base_.Entier("SELECT ID FROM inscription WHERE Adherent=" + std::to_string(anne_));
    module.SelectionneInscription(inscriptionAnne);
    ASSERT_EQ(module.TableInscription().RecordCount(), 1);
    // Anne's stored presence in the group blocks the removal with code 133.
    try {
        module.SupprimeInscriptionSansPresence();
        ADD_FAILURE() << "a person who was present stays inscribed";
    } catch (const foundation::ErrorArdeLa& e) {
        EXPECT_EQ(e.ErrorCode(), 133);
    }
    const TID inscriptionCarla =
        base_.Entier("SELECT ID FROM inscription WHERE Adherent=" + std::to_string(carla_));
    module.SelectionneInscription(inscriptionCarla);
    module.SupprimeInscriptionSansPresence();
    EXPECT_EQ(Compte("SELECT count(*) FROM inscription WHERE ID=" + std::to_string(inscriptionCarla)), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM inscription WHERE ID=" + std::to_string(inscriptionAnne)), 1);
    // Three active inscriptions less Carla's leave 2. Bruno's second, inactive one is not counted.
    EXPECT_EQ(NbInscrit(judo_), 2);
    // Selecting 0 matches no inscription and empties the table.
    module.SelectionneInscription(0);
    EXPECT_EQ(module.TableInscription().RecordCount(), 0);
}

// The grid has one row and no column. Saving it must neither fail nor write a presence.
TEST_F(PresenceBase, AGroupWithoutSessionsSavesNothing)
{
    const TID vide = Groupe("Vide");
    Inscription(vide, anne_);
    TMatricePresence m;
    m.Charge(base_.Connection(), vide);
    EXPECT_EQ(m.Membres().size(), 1U);
    EXPECT_TRUE(m.Seances().empty());
    m.Sauve(base_.Connection());
    EXPECT_EQ(Compte("SELECT count(*) FROM groupepresence"), 0);
}

} // namespace
} // namespace ardela::members
