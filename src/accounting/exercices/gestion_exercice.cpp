/*
 * Opens, counts and removes the fiscal years of a base, where a year's ID is also the calendar
 * year in which it ends. CreerExercice only builds the next year in memory; AjouteExercice then
 * stores it and fills it with the charts found under ID - 1. Adding and deleting each run in one
 * transaction that counts only once Commit is reached. The limit on open months is a separate
 * check, which neither creation method calls.
 */
#include "accounting/exercices/gestion_exercice.h"

#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/core/date_time.h"
#include "foundation/messages/checked_cast.h"

#include <algorithm>
#include <limits>

namespace ardela::accounting {

using data::TSQLExercices;
using data::TSQLRest;

namespace {

constexpr int kErreurAnneeInvalide = 1;
constexpr int kErreurMoisOuverts = 2;
constexpr int kMoisOuvertsMax = 12;

// Deletes row by row through the ORM and opens no transaction itself, so callers must hold one for
// the removal to be all or nothing.
void SupprimeLignesExercice(TSQLRest& rest, const data::ClassDescriptor& table, data::TID exercice)
{
    for (const auto& row : rest.RetrieveList(table, "Exercice=?", {foundation::Value(exercice)}, "ID")) {
        rest.Delete(table, row->ID);
    }
}

} // namespace

const std::vector<const data::ClassDescriptor*>& PlansExercice()
{
    static const std::vector<const data::ClassDescriptor*> plans{
        &data::TSQLPlanComptableOfficiel::StaticClass(), &data::TSQLPlanComptableInterne::StaticClass(),
        &data::TSQLPlanAnalytique1::StaticClass(), &data::TSQLPlanAnalytique2::StaticClass(),
        &data::TSQLPlanAnalytique3::StaticClass()};
    return plans;
}

std::unique_ptr<TSQLExercices> TGestionExercice::CreerExercice()
{
    auto exercice = std::make_unique<TSQLExercices>();
    const data::TID dernier = TSQLExercices::FindLastExercice(FSQLCLient);
    FSQLCLient.Retrieve(dernier, *exercice);
    exercice->ID = dernier + 1;
    // FinExercice still holds the end of the last year here, so the start must be computed before
    // the end is overwritten: 31/12/2023 gives 01/01/2024, then 31/12/2024.
    exercice->DebutExercice = foundation::DateOf(exercice->FinExercice + 1.0);
    exercice->FinExercice = foundation::DateOf(foundation::IncMonth(exercice->DebutExercice, 12) - 1.0);
    // The ID must equal the year of the new end date. After year 2023 ending 30/06/2023 comes 2024
    // ending 30/06/2024, which passes; had 2023 ended on 31/12/2024, number 2024 would end in 2025
    // and raise.
    if (exercice->ID > std::numeric_limits<std::int32_t>::max() ||
        exercice->ID != foundation::YearOf(exercice->FinExercice)) {
        throw EGestionExercice("Erreur de logique dans la création de l'exercice (année invalide)",
                               kErreurAnneeInvalide);
    }
    exercice->MetAJourIntitule();
    // The object was loaded from the last year, so its closing state has to be cleared or the new
    // year would inherit it.
    exercice->DateFinPeriodeCloture = {};
    exercice->Cloturee = false;
    return exercice;
}

void TGestionExercice::AjouteExercice(TSQLExercices& Exercice)
{
    // The year, the removal of charts left by an earlier attempt and the copies go together: a
    // failure leaves the base as it was.
    data::TScopedTransaction transaction(FSQLCLient);
    FSQLCLient.Add(Exercice, true, true);
    for (const data::ClassDescriptor* plan : PlansExercice()) {
        SupprimeLignesExercice(FSQLCLient, *plan, Exercice.ID);
        for (const auto& row :
             FSQLCLient.RetrieveList(*plan, "Exercice=?", {foundation::Value(Exercice.ID - 1)})) {
            auto copie = foundation::CheckedOwnerCast<data::TSQLRecordExercice>(plan->Create());
            copie->InitializeExercice(dynamic_cast<data::TSQLArDeLaRecord&>(*row), Exercice.ID);
            FSQLCLient.Add(*copie);
        }
    }
    transaction.Commit();
}

std::vector<std::unique_ptr<TSQLExercices>> TGestionExercice::ExercicesOuverts()
{
    std::vector<std::unique_ptr<TSQLExercices>> ouverts;
    // A year whose Cloturee is null counts as open.
    for (auto& row : FSQLCLient.RetrieveList(TSQLExercices::StaticClass(), "ifnull(Cloturee,?)=?",
                                             {foundation::Value(false), foundation::Value(false)})) {
        ouverts.push_back(foundation::CheckedOwnerCast<TSQLExercices>(std::move(row)));
    }
    std::sort(ouverts.begin(), ouverts.end(), [](const auto& a, const auto& b) { return a->ID < b->ID; });
    return ouverts;
}

int TGestionExercice::PeriodeNonCloture()
{
    int mois = 0;
    for (const auto& exercice : ExercicesOuverts()) {
        mois += exercice->NbMoisOuvert();
    }
    return mois;
}

void TGestionExercice::VerifiePeriodeNonCloture()
{
    // Exactly 12 open months still pass; 13 raise.
    if (PeriodeNonCloture() > kMoisOuvertsMax) {
        throw EGestionExercice(
            "Le nombre de mois ouverts est supérieur à 12, vous ne pouvez pas créer de nouvel exercice.",
            kErreurMoisOuverts);
    }
}

void TGestionExercice::SupprimeExercice(data::TID Exercice)
{
    // The year's charts go; its entries, the users' chart copies and the histories stay, so
    // the year's row is deleted alone rather than through the ORM, which would cascade to them.
    data::TScopedTransaction transaction(FSQLCLient);
    for (const auto* plan : PlansExercice()) {
        SupprimeLignesExercice(FSQLCLient, *plan, Exercice);
    }
    FSQLCLient.Execute("DELETE FROM " + data::TSQLRecord::SQLTableNameOf(TSQLExercices::StaticClass()) +
                       " WHERE ID=" + std::to_string(Exercice));
    transaction.Commit();
}

} // namespace ardela::accounting
