#pragma once

// The fixed assets and loans of a member base: assets, their components and depreciation lines,
// loans and their repayments, and the two year-end annexes about goods. Every link between
// these tables goes through the business number `Numero`, never through `ID`.

#include "data/model/records_accounting.h"
#include "data/orm/record_ardela.h"
#include "data/orm/sql_record.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <string>

namespace ardela::data {

using foundation::Money;
using foundation::TDateTime;

// Kinds of asset (the reference base's constant list 3) that the system acts on.
inline constexpr std::int32_t kTypeImmoUnePeriode = 1;
inline constexpr std::int32_t kTypeImmoTroisPeriodes = 3;

// Depreciation methods (the reference base's constant list 4).
inline constexpr std::int32_t kMethodeLineaire = 1;
inline constexpr std::int32_t kMethodeDegressif = 2;
inline constexpr std::int32_t kMethodeNonAmortie = 3;
inline constexpr std::int32_t kMethodeExceptionnelle = 4;

// The words a person reads for a kind of asset and a depreciation method; the number itself for
// one the program does not know.
std::string LibelleTypeImmo(std::int32_t TypeImmo);
std::string LibelleMethodeAmortissement(std::int32_t Methode);

class TSQLImmobilisation : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLImmobilisation, TSQLRecord)

public:
    std::int32_t Numero = 0;
    std::string Commentaire;
    std::string Lieu;
    std::string Nom;
    bool Sortie = false;
    std::int32_t TypeImmo = kTypeImmoUnePeriode;
    Money ValeurAchat;
    foundation::TRecordVersion version;
};

// The unit that is depreciated, with its method, accounts and analytic codes.
class TSQLComposante : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLComposante, TSQLRecord)

public:
    std::int32_t Numero = 0;
    std::string CodeAnalytique1;
    std::string CodeAnalytique2;
    std::string CodeAnalytique3;
    std::string Commentaire;
    std::string CompteCredit;
    std::string CompteDebit;
    std::string CompteImmo;
    std::string CompteInterneImmo;
    TDateTime DateAchat;
    TDateTime DateEntree;
    TDateTime DatePeriode1;
    TDateTime DatePeriode2;
    TDateTime DateSortie;
    double Duree1 = 0;
    double Duree2 = 0;
    std::string NatureEntree;
    std::string NatureSortie;
    std::int32_t NbPeriodeAmortissement = 0;
    std::string Nom;
    std::int32_t Numero_immobilisation = 0;
    std::string NumeroSaisieInitial;
    double Taux1 = 0;
    double Taux2 = 0;
    std::int32_t TypeImmobilisation1 = kMethodeLineaire;
    std::int32_t TypeImmobilisation2 = kMethodeLineaire;
    Money ValeurAchat;
    foundation::TRecordVersion version;
};

// One line of a component's depreciation table, one per fiscal year.
class TSQLLigneImmobilisation : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLLigneImmobilisation, TSQLRecord)

public:
    std::int32_t Numero = 0;
    TDateTime DateDebut;
    TDateTime DateOperation;
    double Duree = 0;
    RecordId<TSQLExercices> Exercice; // not filled by the windows
    bool IgnoreErreur = false;
    std::int32_t Ncomposante = 0;
    std::int32_t Nimmobilisation = 0;
    std::string NumeroSaisie;
    double Taux = 0;
    Money ValeurAchat;
    Money ValeurAmmortissment;
    Money ValeurResiduel;
    foundation::TRecordVersion version;
};

class TSQLEmprunt : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLEmprunt, TSQLArDeLaRecord)

public:
    std::int32_t Numero = 0;
    std::string CodeAnalytique1;
    std::string CodeAnalytique2;
    std::string CodeAnalytique3;
    std::string CompteEmprunt;
    std::string CompteRembAssurance;
    std::string CompteRembInteret;
    std::string CompteInterneEmprunt;
    std::string CompteInterneRembAssurance;
    std::string CompteInterneRembInteret;
    TDateTime DatePret;
    TDateTime DateAnniversaire;
    double Duree = 0; // months
    Money Montant;
    Money MontantAssuranceFixe;
    Money MontantDiffere;
    std::string NatureGarantie;
    std::string NumeroSaisieInitial;
    std::string Periodicite; // "Mois", "Trimestre", "Semestre" or "Année"
    Money PourcentageAssurance;
    std::string Preteur_adresse1;
    std::string Preteur_adresse2;
    std::string Preteur_adresse3;
    std::string Preteur_codepostal;
    std::string Preteur_coderue;
    std::string Preteur_lieudit;
    std::string Preteur_nom;
    std::string Preteur_pays;
    std::string Preteur_routage;
    std::string Preteur_ville;
    double Taux = 0;
    double Taux_max = 0;
    double Taux_min = 0;
    std::string TypeAssurance; // "Fixe" or "Pourcentage"
    std::string TypeInteret;   // "Variable" or "Fixe"
    foundation::TRecordVersion version;
};

// One repayment of a loan; a line with an entry is no longer edited or deleted on its own.
class TSQLLigneEmprunt : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLigneEmprunt, TSQLArDeLaRecord)

public:
    std::int32_t Numero = 0;
    std::int32_t NEmprunt = 0;
    std::string NumeroSaisie;
    Money CapitalRestant;
    std::string CompteBanque;
    TDateTime DateOperation;
    bool IgnoreErreur = false;
    Money MontantAssurance;
    Money MontantCapital;
    Money MontantInteret;
    foundation::TRecordVersion version;
};

// Annex of the disposal of goods received.
class TSQLAlienationbien : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLAlienationbien, TSQLRecord)

public:
    std::string Affectation;
    std::int32_t Annee = 0;
    std::string Nature;
    Money Valeur;
    foundation::TRecordVersion version;
};

// Annex of the inventory of real and movable goods.
class TSQLInventairebien : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLInventairebien, TSQLRecord)

public:
    std::int32_t Numero = 0;
    std::string Designation;
    std::string Nature; // "Bien attribué", "Bien acquis en remploi" or "Bien propre"
    std::string Provenance;
    std::string Situation;
    std::string TypeInventairebien;
    Money Valeur;
    foundation::TRecordVersion version;
};

// Their indexes and required columns.
void RegisterImmobilisationRecords();

} // namespace ardela::data
