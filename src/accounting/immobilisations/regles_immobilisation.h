#pragma once

// The rules of the fixed-assets window that do not need its controls: the values of a new asset
// and of a new component, the checks and completions of a save, when an asset or a component may
// be deleted, the deletions with their audit records, and the summary of an asset for the year.

#include "data/model/records_immobilisations.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ardela::data {
class TSQLRest;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

class EImmobilisation : public foundation::Error {
public:
    using foundation::Error::Error;
};

// Numbered after the highest one of the table, kept in the inventory, depreciated in one period.
data::TSQLImmobilisation NouvelleImmobilisation(data::TSQLRest& Rest);
// Straight line over one year, the earlier method not depreciated from 1 January 2002, the
// current one from the start of the fiscal year.
data::TSQLComposante NouvelleComposante(data::TSQLRest& Rest, const data::TSQLImmobilisation& Immobilisation,
                                        foundation::TDateTime DebutExercice);

std::optional<std::string> ValeurManquanteImmobilisation(const data::TSQLImmobilisation& Immobilisation);
// Checks the component in the window's order and completes it (the periods and methods of a
// one-period asset, the rates of each method); the message of the first failure, none when it
// may be saved.
std::optional<std::string> PrepareComposante(data::TSQLComposante& Composante, std::int32_t TypeImmo);

// The declining rate of a duration typed for the method 2, or the message that refuses it.
struct TauxOuRefus {
    double Taux = 0;
    std::optional<std::string> Refus;
};
TauxOuRefus ValideDureeDegressif(foundation::TDateTime DateAchat, double Duree);

// No depreciation entry is posted for it.
bool ImmobilisationEffacable(data::TSQLRest& Rest, std::int32_t Numero);
bool ComposanteEffacable(data::TSQLRest& Rest, std::int32_t Numero);

// Adds or updates the row with its audit record, all or nothing.
void EnregistreImmobilisation(session::IBaseComptable& Base, data::TSQLImmobilisation& Immobilisation);
void EnregistreComposante(session::IBaseComptable& Base, data::TSQLComposante& Composante);
// The asset with its components and lines, and its audit record, in one transaction; refused
// with EImmobilisation while one of its depreciation entries is posted.
void EffaceImmobilisation(session::IBaseComptable& Base, const data::TSQLImmobilisation& Immobilisation);
// The component with its lines and its audit record; the window asks first when entries exist.
void EffaceComposante(session::IBaseComptable& Base, const data::TSQLComposante& Composante);

// The exceptional method: the amount typed on a line of the stored table (by its position from 0
// in date order), capped to the value left before it; each later line keeps its amount within
// what is left, the last one taking all of it. The last line itself is not typed.
void SaisitAmortissementExceptionnel(data::TSQLRest& Rest, std::int32_t NImmobilisation,
                                     std::int32_t NComposante, std::size_t Position,
                                     foundation::Money Montant);

// What is left to depreciate and what the year depreciates, on the lines ending the fiscal year.
struct ResumeImmobilisation {
    foundation::Money ValeurRestante;
    foundation::Money ValeurAAmortir;
};
ResumeImmobilisation Resume(session::IBaseComptable& Base, std::int32_t Numero);

} // namespace ardela::accounting
