#pragma once

// Depreciation of a fixed-asset component: the declining rate of the French tax rules, one
// period by the straight-line or declining method on a 30/360 prorata truncated to the cent, the
// table of one line per fiscal year, and its storage in LigneImmobilisation.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <vector>

namespace ardela::data {
class TSQLComposante;
class TSQLRest;
} // namespace ardela::data

namespace ardela::accounting {

using foundation::Money;
using foundation::TDateTime;

// The current fiscal year of the open base, on which periods are aligned.
struct TExerciceCourant {
    TDateTime DebutExercice;
    TDateTime FinExercice;
};

// One line of a table being built.
struct TLigneImmo {
    TDateTime DebutPeriode;
    TDateTime FinPeriode;
    Money ValeurInitial; // what the straight-line rate applies to
    Money ValeurResiduel;
    Money AmortissementAnnuel;
    double TauxAnnuel = 0;          // the rate applied, prorata included for the declining method
    std::int32_t DureeRestante = 0; // position of the line, 1 for the first year
};

// Lines are used from index 1; index 0 is never filled and reads as zero.
using TTableauLigneImmo = std::vector<TLigneImmo>;

class TGestionImmobilisation {
public:
    // In percent; 0 below three years or before 2001.
    static double TauxDegressif(TDateTime DateDeDebut, double Duree);
    // The share of a year of [DateInitial, DateFinal], in 30-day months of a 360-day year.
    static double Prorata(const TExerciceCourant& Base, TDateTime DateInitial, TDateTime DateFinal);
    static void CalculAmortissement_Lineaire(const TExerciceCourant& Base, TDateTime DateInitial,
                                             TDateTime DateFinal, Money ValeurInitial, Money ValeurResiduel,
                                             double Taux, Money& Ammortissement, Money& ValeurRestante);
    // Taux comes back as the rate applied: the straight line on the remaining duration once it
    // gives more, times the prorata.
    static void CalculAmortissement_Degressif(const TExerciceCourant& Base, double RangAnnee,
                                              double DureeAmortissement, TDateTime DateInitial,
                                              TDateTime DateFinal, Money ValeurInitial, Money ValeurResiduel,
                                              double& Taux, Money& Ammortissement, Money& ValeurRestante);
    // Toward zero to whole cents, from the value kept to the ten-thousandth as an amount is.
    static Money CurrencyTrunc(double x);
};

// Appends or overwrites from position Index the lines of one run of a method (1 to 4); Index
// comes back as the position after the run.
void AjoutePeriodeTableau(const TExerciceCourant& Base, TTableauLigneImmo& Tableau, int& Index, Money Valeur,
                          TDateTime DateDebut, int Methode, double Duree, double Taux);

// The table of a component, with the three periods of a heritage asset.
TTableauLigneImmo CalculTableauAmortissement(const TExerciceCourant& Base,
                                             const data::TSQLComposante& Composante);

// Replaces the stored lines of one component by those of the table, all or nothing where the
// store has transactions; each new line is numbered by its row ID.
void EnregistreTableauAmortissement(data::TSQLRest& Rest, const TTableauLigneImmo& Tableau,
                                    std::int32_t NImmobilisation, std::int32_t NComposante);

} // namespace ardela::accounting
