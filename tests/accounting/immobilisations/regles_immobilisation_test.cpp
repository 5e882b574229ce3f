// The rules of the fixed-assets window: the values of new rows, the checks and completions of a
// component's save, the declining-rate checks, and the deletions refused while entries exist.
#include "accounting/immobilisations/regles_immobilisation.h"

#include "accounting/immobilisations/gestion_immobilisation.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/model/sql_piste_audit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TDateTime;

// Adds an asset and a component with its saved table to the entries fixture. The rules that save
// or delete an asset or a component run on base_, while seed_ serves for new rows, tables and
// direct SQL; both see the same data.
class ReglesImmobilisation : public testing::Saisies {
protected:
    data::TSQLImmobilisation Immobilisation(const char* nom)
    {
        auto immo = NouvelleImmobilisation(*seed_);
        immo.Nom = nom;
        EnregistreImmobilisation(*base_, immo);
        return immo;
    }
    // Follows the order a save needs. PrepareComposante comes first because it fills the rate and
    // the period dates that the table is computed from; the component and its lines are then
    // stored under its number. The result is 5,000.00 over five years from 15 May 2024, so 20 % a
    // year.
    data::TSQLComposante Composante(const data::TSQLImmobilisation& immo)
    {
        auto c = NouvelleComposante(*seed_, immo, base_->DebutExercice());
        c.DateAchat = EncodeDate(2024, 5, 15);
        c.ValeurAchat = Money::FromCents(500000);
        c.Duree1 = 5;
        EXPECT_EQ(PrepareComposante(c, immo.TypeImmo), std::nullopt);
        EnregistreComposante(*base_, c);
        const TExerciceCourant exercice{base_->DebutExercice(), base_->FinExercice()};
        EnregistreTableauAmortissement(*seed_, CalculTableauAmortissement(exercice, c), immo.Numero,
                                       c.Numero);
        return c;
    }
    // Counts the lines of all the assets together, so a test with two assets must filter by number
    // to look at one.
    std::int64_t Lignes() { return Nombre("SELECT count(*) FROM LigneImmobilisation"); }
    std::int64_t Audits() { return Nombre("SELECT count(*) FROM PisteAudit"); }
};

TEST_F(ReglesImmobilisation, NewRowsTakeTheNextNumberAndTheirDefaults)
{
    // This row is not saved, so it does not use up number 1: the saved asset takes it, and the
    // next new row is given 2.
    const auto premier = NouvelleImmobilisation(*seed_);
    EXPECT_EQ(premier.Numero, 1);
    EXPECT_EQ(premier.TypeImmo, data::kTypeImmoUnePeriode);
    EXPECT_FALSE(premier.Sortie);
    auto orgue = Immobilisation("Orgue");
    EXPECT_EQ(NouvelleImmobilisation(*seed_).Numero, 2);

    const auto c = NouvelleComposante(*seed_, orgue, base_->DebutExercice());
    EXPECT_EQ(c.Numero, 1);
    EXPECT_EQ(c.Numero_immobilisation, orgue.Numero);
    // The name starts with that of the asset, ready for the user to complete.
    EXPECT_EQ(c.Nom, "Orgue : ");
    EXPECT_EQ(c.TypeImmobilisation1, data::kMethodeLineaire);
    EXPECT_EQ(c.TypeImmobilisation2, data::kMethodeNonAmortie);
    EXPECT_EQ(c.DatePeriode1, EncodeDate(2002, 1, 1));
    // The start of the fiscal year passed in, whereas the first period date is a fixed default.
    EXPECT_EQ(c.DatePeriode2, EncodeDate(2024, 1, 1));
    EXPECT_EQ(c.Duree1, 1);

    data::TSQLImmobilisation sansNom;
    const auto audits = Audits();
    EXPECT_EQ(ValeurManquanteImmobilisation(sansNom), "Saisir le nom de l'immobilisation");
    EXPECT_THROW(EnregistreImmobilisation(*base_, sansNom), EImmobilisation);
    // The refusal comes before anything is recorded.
    EXPECT_EQ(Audits(), audits);
    orgue.Lieu = "Tribune";
    EnregistreImmobilisation(*base_, orgue);
    EXPECT_EQ(Audits(), audits + 1) << "a change is recorded";
    // Saving a row that already has its number updates it and adds no second asset.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Immobilisation"), 1);
}

// Each case runs PrepareComposante on a new component and expects either an exact refusal or the
// completed fields. The rates of a refused case are not compared, so their zeros in the table
// carry no meaning.
TEST_F(ReglesImmobilisation, AComponentIsCheckedAndCompletedBeforeItIsSaved)
{
    struct Cas {
        const char* nom;
        std::int32_t typeImmo;
        std::function<void(data::TSQLComposante&)> change;
        std::optional<std::string> refus;
        double taux1;
        double taux2;
    };
    const auto valide = [](data::TSQLComposante& c) {
        c.Nom = "Orgue : soufflerie";
        c.DateAchat = EncodeDate(2024, 3, 15);
        c.ValeurAchat = Money::FromCents(100000);
        c.TypeImmobilisation1 = data::kMethodeLineaire;
        c.Duree1 = 5;
    };
    // Applies the valid values first and then one change, so a refusal can come only from that
    // change. Both functions are captured by copy because the returned lambda outlives this call
    // and its parameter.
    const auto avec = [&](std::function<void(data::TSQLComposante&)> f) {
        return [valide, f](data::TSQLComposante& c) {
            valide(c);
            f(c);
        };
    };
    const std::vector<Cas> cas{
        {"straight line over five years", 1, valide, std::nullopt, 20, 20},
        {"no purchase date", 1, avec([](auto& c) { c.DateAchat = TDateTime(); }),
         "Saisir la date d'achat de la composante", 0, 0},
        {"no value", 1, avec([](auto& c) { c.ValeurAchat = Money(); }),
         "Saisir la valeur d'achat de la composante", 0, 0},
        {"a negative value", 1, avec([](auto& c) { c.ValeurAchat = Money::FromCents(-100000); }),
         "La valeur d'achat de la composante ne peut pas être négative", 0, 0},
        {"no name", 1, avec([](auto& c) { c.Nom.clear(); }), "Saisir le nom de la composante", 0, 0},
        {"no duration", 1, avec([](auto& c) { c.Duree1 = 0; }), "Saisir la durée d'amortissement", 0, 0},
        {"declining without its rate", 1,
         avec([](auto& c) { c.TypeImmobilisation1 = data::kMethodeDegressif; }),
         "Saisir le taux d'amortissement", 0, 0},
        {"declining with its rate", 1, avec([](auto& c) {
             // The rate of the declining method must be given and is kept as it stands; the
             // straight-line rate is worked out as 100 / 5 = 20.
             c.TypeImmobilisation1 = data::kMethodeDegressif;
             c.Taux1 = 35;
         }),
         std::nullopt, 35, 35},
        {"exceptional", 1, avec([](auto& c) { c.TypeImmobilisation1 = data::kMethodeExceptionnelle; }),
         std::nullopt, 0, 0},
        {"exceptional on three periods", 3,
         avec([](auto& c) { c.TypeImmobilisation2 = data::kMethodeExceptionnelle; }),
         "La méthode exceptionelle n'est pas valide pour une immobilisation sur 3 périodes.", 0, 0},
        {"three periods, none before", 3, avec([](auto& c) {
             // A second method that does not depreciate clears the duration and rate left beside
             // it: 4 and 9 both become 0.
             c.TypeImmobilisation2 = data::kMethodeNonAmortie;
             c.Duree2 = 4;
             c.Taux2 = 9;
         }),
         std::nullopt, 20, 0},
    };
    for (const auto& c : cas) {
        data::TSQLComposante composante;
        // The dates a new component gets, different from the purchase date, so that the checks
        // below can see whether they were replaced.
        composante.DatePeriode1 = EncodeDate(2002, 1, 1);
        composante.DatePeriode2 = EncodeDate(2024, 1, 1);
        c.change(composante);
        EXPECT_EQ(PrepareComposante(composante, c.typeImmo), c.refus) << c.nom;
        if (c.refus) {
            continue;
        }
        EXPECT_DOUBLE_EQ(composante.Taux1, c.taux1) << c.nom;
        EXPECT_DOUBLE_EQ(composante.Taux2, c.taux2) << c.nom;
        // With one period the second set of fields copies the first and both dates move to the
        // purchase date. With three periods the second date is the user's own and must stay.
        if (c.typeImmo == 1) {
            EXPECT_EQ(composante.DatePeriode1, composante.DateAchat) << c.nom;
            EXPECT_EQ(composante.DatePeriode2, composante.DateAchat) << c.nom;
            EXPECT_EQ(composante.TypeImmobilisation2, composante.TypeImmobilisation1) << c.nom;
        } else {
            EXPECT_EQ(composante.DatePeriode2, EncodeDate(2024, 1, 1)) << c.nom;
            EXPECT_EQ(composante.Duree2, 0) << c.nom;
        }
    }
}

// The check returns a rate or a refusal with a rate of 0. Four years is accepted for a purchase in
// March 2009, at 25 x 1.75 = 43.75, but refused for one in October 2008. A null refusal in the
// table stands for an accepted duration.
TEST_F(ReglesImmobilisation, TheDecliningDurationIsCheckedAgainstTheTaxRules)
{
    struct Cas {
        TDateTime achat;
        double duree;
        double taux;
        const char* refus;
    };
    for (const auto& c : std::vector<Cas>{
             {EncodeDate(2009, 3, 15), 4, 43.75, nullptr},
             {EncodeDate(2015, 1, 1), 10, 22.5, nullptr},
             {EncodeDate(2008, 10, 1), 4, 0, "ne sont reconnus que depuis le 4/12/2008"},
             {EncodeDate(2015, 1, 1), 2.9, 0, "supérieures ou égales à 3 ans"},
         }) {
        const auto resultat = ValideDureeDegressif(c.achat, c.duree);
        EXPECT_DOUBLE_EQ(resultat.Taux, c.taux) << c.duree;
        EXPECT_EQ(resultat.Refus.has_value(), c.refus != nullptr) << c.duree;
        // Tests the optional again before reading it: a refusal that is absent has already failed
        // the line above, and reading an empty optional is undefined.
        if (c.refus != nullptr && resultat.Refus) {
            EXPECT_THAT(*resultat.Refus, ::testing::HasSubstr(c.refus));
        }
    }
}

TEST_F(ReglesImmobilisation, AnAssetWithAPostedEntryIsNotDeleted)
{
    auto orgue = Immobilisation("Orgue");
    const auto soufflerie = Composante(orgue);
    auto camion = Immobilisation("Camion");
    Composante(camion);
    const auto resume = Resume(*base_, orgue.Numero);
    // 15 May to 31 December: 227/360 of 1,000.00
    EXPECT_EQ(resume.ValeurAAmortir, Money::FromCents(63055));
    // The amount of the year is cut to the cent, 630.55 from 630.555…, and the rest of the
    // 5,000.00 stays to be depreciated.
    EXPECT_EQ(resume.ValeurRestante, Money::FromCents(500000 - 63055));

    // Writes the entry number straight into the first line. One posted line is enough to block
    // both the component and its whole asset, while the other asset stays free.
    seed_->Execute("UPDATE LigneImmobilisation SET NumeroSaisie='2024-MultiLigne-9' WHERE NImmobilisation=" +
                   std::to_string(orgue.Numero) + " AND Duree=1");
    EXPECT_FALSE(ImmobilisationEffacable(*seed_, orgue.Numero));
    EXPECT_FALSE(ComposanteEffacable(*seed_, soufflerie.Numero));
    EXPECT_TRUE(ImmobilisationEffacable(*seed_, camion.Numero));
    const auto avant = Lignes();
    // Taken before the refused attempt, so the single record expected at the end also proves that
    // the refusal left none.
    const auto audits = Audits();
    try {
        EffaceImmobilisation(*base_, orgue);
        ADD_FAILURE() << "deleted with an entry";
    } catch (const EImmobilisation& e) {
        EXPECT_STREQ(e.what(),
                     "Vous ne pouvez pas effacer cette immobilisation, des saisies comptables existent.");
    }
    EXPECT_EQ(Lignes(), avant);

    // posted, then erased: the empty number no longer counts
    seed_->Execute("UPDATE LigneImmobilisation SET NumeroSaisie=''");
    // Clears the number on all the lines. The asset then goes with its component and lines, and
    // the counts of 1 below are those of the other asset.
    EXPECT_TRUE(ImmobilisationEffacable(*seed_, orgue.Numero));
    EffaceImmobilisation(*base_, orgue);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Immobilisation"), 1);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Composante"), 1);
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneImmobilisation WHERE NImmobilisation=" +
                     std::to_string(orgue.Numero)),
              0);
    EXPECT_GT(Lignes(), 0) << "the other asset's lines stay";
    EXPECT_EQ(Audits(), audits + 1) << "the deletion is recorded";
}

// The trigger makes the removal of the asset row itself fail. Lines, component and audit must then
// be as before, which holds only if the whole deletion is a single transaction.
TEST_F(ReglesImmobilisation, AFailedDeletionLeavesTheAssetWhole)
{
    auto orgue = Immobilisation("Orgue");
    Composante(orgue);
    const auto lignes = Lignes();
    const auto audits = Audits();
    seed_->Execute(
        "CREATE TRIGGER refus BEFORE DELETE ON Immobilisation BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    EXPECT_ANY_THROW(EffaceImmobilisation(*base_, orgue));
    EXPECT_EQ(Lignes(), lignes);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Composante"), 1);
    EXPECT_EQ(Audits(), audits);
}

TEST_F(ReglesImmobilisation, AnExceptionalAmountIsCappedAndTheLastLineTakesWhatIsLeft)
{
    auto orgue = Immobilisation("Orgue");
    auto c = NouvelleComposante(*seed_, orgue, base_->DebutExercice());
    c.DateAchat = foundation::EncodeDate(2024, 1, 1);
    c.ValeurAchat = Money::FromCents(100000);
    c.TypeImmobilisation1 = data::kMethodeExceptionnelle;
    c.Duree1 = 3;
    ASSERT_EQ(PrepareComposante(c, orgue.TypeImmo), std::nullopt);
    EnregistreComposante(*base_, c);
    const TExerciceCourant exercice{base_->DebutExercice(), base_->FinExercice()};
    EnregistreTableauAmortissement(*seed_, CalculTableauAmortissement(exercice, c), orgue.Numero, c.Numero);
    // Reads the amounts back in cents, by start date, so that the index in the list is the
    // position given to the call below. Raw() counts hundredths of a cent, hence the division.
    // Each reading also checks that no line goes below zero.
    const auto montants = [&] {
        std::vector<std::int64_t> amortissements;
        for (const auto& l :
             seed_->RetrieveRows<data::TSQLLigneImmobilisation>("1=1 ORDER BY DateDebut", {})) {
            amortissements.push_back(l.ValeurAmmortissment.Raw() / 100);
            EXPECT_FALSE(l.ValeurResiduel.IsNegative());
        }
        return amortissements;
    };
    // Three years give four lines, with the whole 1,000.00 waiting on the last.
    ASSERT_EQ(montants(), (std::vector<std::int64_t>{0, 0, 0, 100000}));
    struct Cas {
        std::size_t position;
        std::int64_t centimes;
        std::vector<std::int64_t> attendu;
    };
    // The cases build on one another, since each starts from the amounts the previous one stored.
    // In the second, 30000 is already taken, so 80000 becomes 70000. In the third, 20000 and 70000
    // leave 10000 for the last line. In the fourth, 95000 leaves 5000, so the 70000 of the second
    // line drops to that.
    for (const auto& cas : std::vector<Cas>{
             {0, 30000, {30000, 0, 0, 70000}},
             {1, 80000, {30000, 70000, 0, 0}},     // capped to what is left
             {0, 20000, {20000, 70000, 0, 10000}}, // the later amount still fits
             {0, 95000, {95000, 5000, 0, 0}},      // the later amount is cut down
         }) {
        SaisitAmortissementExceptionnel(*seed_, orgue.Numero, c.Numero, cas.position,
                                        Money::FromCents(cas.centimes));
        EXPECT_EQ(montants(), cas.attendu) << cas.position << " " << cas.centimes;
    }
    // The last line is worked out from the others and cannot be typed in, even as zero.
    EXPECT_THROW(SaisitAmortissementExceptionnel(*seed_, orgue.Numero, c.Numero, 3, Money()), EImmobilisation)
        << "the last line";
    EXPECT_THROW(SaisitAmortissementExceptionnel(*seed_, orgue.Numero, c.Numero, 0, Money::FromCents(-1)),
                 EImmobilisation);
    // Neither refusal changed a stored amount.
    EXPECT_EQ(montants(), (std::vector<std::int64_t>{95000, 5000, 0, 0}));
}

} // namespace
} // namespace ardela::accounting
