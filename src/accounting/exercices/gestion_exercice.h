#pragma once

#include "data/model/records_accounting.h"
#include "foundation/errors/error.h"

#include <memory>
#include <vector>

namespace ardela::accounting {

class EGestionExercice : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The fiscal years of a member base: the next one with the copies of its charts, the open ones,
// and the deletion of one with what belongs to it.
class TGestionExercice {
public:
    explicit TGestionExercice(data::TSQLRest& SQLClient) : FSQLCLient(SQLClient) {}

    // The year after the last one; nothing is written. Raises when its end falls in another
    // year than its number.
    std::unique_ptr<data::TSQLExercices> CreerExercice();
    // Writes the year and the copies of the five charts of the year before, all or nothing.
    void AjouteExercice(data::TSQLExercices& Exercice);
    // The years not closed, in ID order.
    std::vector<std::unique_ptr<data::TSQLExercices>> ExercicesOuverts();
    // The months still open over the years not closed; above 12 no new year may be created.
    int PeriodeNonCloture();
    // Raises "Le nombre de mois ouverts ..." when more than 12 months are open.
    void VerifiePeriodeNonCloture();
    // Deletes the year with every row that belongs to it (charts, their copies and histories,
    // entries).
    void SupprimeExercice(data::TID Exercice);

private:
    data::TSQLRest& FSQLCLient;
};

// The five charts that every fiscal year holds, in the order they are copied.
const std::vector<const data::ClassDescriptor*>& PlansExercice();

} // namespace ardela::accounting
