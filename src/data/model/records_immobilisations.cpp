/*
 * Describes to the persistence layer the columns of the fixed-asset, loan and year-end annex
 * tables, and turns the stored kind and method numbers into words. Each ARDELA_DEFINE_PERSISTENT
 * block ties column names to the members of one record class, adding a width or the account-number
 * tag where a column has one. RegisterImmobilisationRecords then builds on those names: it
 * declares indexes and required columns by string. A column renamed in a block must therefore be
 * renamed there too, since the compiler does not compare the two.
 */
#include "data/model/records_immobilisations.h"

#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"

namespace ardela::data {

namespace {

// The width of an account-number column.
constexpr std::size_t kLargeurNumeroCompte = 20;

} // namespace

// Switches on the two kinds the system acts on and falls back to the digits for the rest, so 1
// gives "Amortie sur une période" while 2, which lies between the two known kinds, gives "2". An
// unknown kind is thus still shown and never raises an error.
std::string LibelleTypeImmo(std::int32_t TypeImmo)
{
    switch (TypeImmo) {
    case kTypeImmoUnePeriode:
        return "Amortie sur une période";
    case kTypeImmoTroisPeriodes:
        return "Bien patrimonial sur trois périodes";
    default:
        return std::to_string(TypeImmo);
    }
}

// Works like LibelleTypeImmo, with four known values: 3 gives "Non amortie", while 0 or 5 come
// back as "0" and "5". It is meant for the values kept in TypeImmobilisation1 and
// TypeImmobilisation2 of a component, not for TypeImmo of an asset; the two number lists overlap,
// so mixing them up yields a plausible but wrong label.
std::string LibelleMethodeAmortissement(std::int32_t Methode)
{
    switch (Methode) {
    case kMethodeLineaire:
        return "Linéaire";
    case kMethodeDegressif:
        return "Dégressif";
    case kMethodeNonAmortie:
        return "Non amortie";
    case kMethodeExceptionnelle:
        return "Exceptionnel";
    default:
        return std::to_string(Methode);
    }
}

ARDELA_DEFINE_PERSISTENT(TSQLImmobilisation)
{
    using C = TSQLImmobilisation;
    c.Add("Numero", &C::Numero);
    // Free text is declared without a width, unlike Lieu and Nom, which are set to 150.
    c.Add("Commentaire", &C::Commentaire);
    c.Add("Lieu", &C::Lieu).Size(150);
    c.Add("Nom", &C::Nom).Size(150);
    c.Add("Sortie", &C::Sortie);
    c.Add("TypeImmo", &C::TypeImmo);
    c.Add("ValeurAchat", &C::ValeurAchat);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLComposante)
{
    using C = TSQLComposante;
    // Built once as a std::string and shared by the four account columns below, which also share
    // one width, so that they stay alike. The analytic codes happen to be 20 wide as well but do
    // not carry the tag, because they are not account numbers.
    const std::string compte(kTagNumeroCompte);
    c.Add("Numero", &C::Numero);
    c.Add("CodeAnalytique1", &C::CodeAnalytique1).Size(20);
    c.Add("CodeAnalytique2", &C::CodeAnalytique2).Size(20);
    c.Add("CodeAnalytique3", &C::CodeAnalytique3).Size(20);
    c.Add("Commentaire", &C::Commentaire);
    c.Add("CompteCredit", &C::CompteCredit).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("CompteDebit", &C::CompteDebit).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("CompteImmo", &C::CompteImmo).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("CompteInterneImmo", &C::CompteInterneImmo).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("DateAchat", &C::DateAchat);
    c.Add("DateEntree", &C::DateEntree);
    c.Add("DatePeriode1", &C::DatePeriode1);
    c.Add("DatePeriode2", &C::DatePeriode2);
    c.Add("DateSortie", &C::DateSortie);
    c.Add("Duree1", &C::Duree1);
    c.Add("Duree2", &C::Duree2);
    c.Add("NatureEntree", &C::NatureEntree).Size(50);
    c.Add("NatureSortie", &C::NatureSortie).Size(50);
    c.Add("NbPeriodeAmortissement", &C::NbPeriodeAmortissement);
    c.Add("Nom", &C::Nom).Size(150);
    // Holds the Numero of the parent asset, not its ID; it is a plain integer, so nothing in its
    // type ties it to TSQLImmobilisation.
    c.Add("Numero_immobilisation", &C::Numero_immobilisation);
    c.Add("NumeroSaisieInitial", &C::NumeroSaisieInitial).Size(50);
    c.Add("Taux1", &C::Taux1);
    c.Add("Taux2", &C::Taux2);
    // Despite the names, these two columns hold depreciation methods (the kMethode constants) and
    // start as kMethodeLineaire. The kind of asset is in TypeImmo of the parent.
    c.Add("TypeImmobilisation1", &C::TypeImmobilisation1);
    c.Add("TypeImmobilisation2", &C::TypeImmobilisation2);
    c.Add("ValeurAchat", &C::ValeurAchat);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLLigneImmobilisation)
{
    using C = TSQLLigneImmobilisation;
    c.Add("Numero", &C::Numero);
    c.Add("DateDebut", &C::DateDebut);
    c.Add("DateOperation", &C::DateOperation);
    c.Add("Duree", &C::Duree);
    // The one reference here typed as a RecordId; the component and asset columns below are plain
    // integers that carry a Numero.
    c.Add("Exercice", &C::Exercice);
    c.Add("IgnoreErreur", &C::IgnoreErreur);
    c.Add("Ncomposante", &C::Ncomposante);
    c.Add("Nimmobilisation", &C::Nimmobilisation);
    c.Add("NumeroSaisie", &C::NumeroSaisie).Size(50);
    c.Add("Taux", &C::Taux);
    c.Add("ValeurAchat", &C::ValeurAchat);
    c.Add("ValeurAmmortissment", &C::ValeurAmmortissment);
    c.Add("ValeurResiduel", &C::ValeurResiduel);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLEmprunt)
{
    using C = TSQLEmprunt;
    // Six account columns take this tag: three for the loan, insurance and interest, and three
    // "Interne" counterparts.
    const std::string compte(kTagNumeroCompte);
    c.Add("Numero", &C::Numero);
    c.Add("CodeAnalytique1", &C::CodeAnalytique1).Size(20);
    c.Add("CodeAnalytique2", &C::CodeAnalytique2).Size(20);
    c.Add("CodeAnalytique3", &C::CodeAnalytique3).Size(20);
    c.Add("CompteEmprunt", &C::CompteEmprunt).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("CompteRembAssurance", &C::CompteRembAssurance).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("CompteRembInteret", &C::CompteRembInteret).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("CompteInterneEmprunt", &C::CompteInterneEmprunt).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("CompteInterneRembAssurance", &C::CompteInterneRembAssurance)
        .Size(kLargeurNumeroCompte)
        .Tag(compte);
    c.Add("CompteInterneRembInteret", &C::CompteInterneRembInteret).Size(kLargeurNumeroCompte).Tag(compte);
    c.Add("DatePret", &C::DatePret);
    c.Add("DateAnniversaire", &C::DateAnniversaire);
    c.Add("Duree", &C::Duree);
    c.Add("Montant", &C::Montant);
    c.Add("MontantAssuranceFixe", &C::MontantAssuranceFixe);
    c.Add("MontantDiffere", &C::MontantDiffere);
    c.Add("NatureGarantie", &C::NatureGarantie).Size(150);
    c.Add("NumeroSaisieInitial", &C::NumeroSaisieInitial).Size(50);
    c.Add("Periodicite", &C::Periodicite);
    // A percentage kept in a Money member, whereas the interest rates Taux, Taux_max and Taux_min
    // are doubles. Code that mixes them has to convert.
    c.Add("PourcentageAssurance", &C::PourcentageAssurance);
    c.Add("Preteur_adresse1", &C::Preteur_adresse1).Size(100);
    c.Add("Preteur_adresse2", &C::Preteur_adresse2).Size(100);
    c.Add("Preteur_adresse3", &C::Preteur_adresse3).Size(100);
    c.Add("Preteur_codepostal", &C::Preteur_codepostal).Size(7);
    c.Add("Preteur_coderue", &C::Preteur_coderue).Size(50);
    c.Add("Preteur_lieudit", &C::Preteur_lieudit).Size(100);
    c.Add("Preteur_nom", &C::Preteur_nom).Size(150);
    c.Add("Preteur_pays", &C::Preteur_pays).Size(50);
    c.Add("Preteur_routage", &C::Preteur_routage).Size(50);
    c.Add("Preteur_ville", &C::Preteur_ville).Size(50);
    c.Add("Taux", &C::Taux);
    c.Add("Taux_max", &C::Taux_max);
    c.Add("Taux_min", &C::Taux_min);
    c.Add("TypeAssurance", &C::TypeAssurance).Size(20);
    c.Add("TypeInteret", &C::TypeInteret).Size(20);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLLigneEmprunt)
{
    using C = TSQLLigneEmprunt;
    c.Add("Numero", &C::Numero);
    c.Add("NEmprunt", &C::NEmprunt);
    c.Add("NumeroSaisie", &C::NumeroSaisie).Size(51);
    c.Add("CapitalRestant", &C::CapitalRestant);
    c.Add("CompteBanque", &C::CompteBanque).Size(20);
    c.Add("DateOperation", &C::DateOperation);
    c.Add("IgnoreErreur", &C::IgnoreErreur);
    c.Add("MontantAssurance", &C::MontantAssurance);
    c.Add("MontantCapital", &C::MontantCapital);
    c.Add("MontantInteret", &C::MontantInteret);
    c.Add("version", &C::version);
}

// The only table here without a Numero column, which is why RegisterImmobilisationRecords leaves
// it out of the loop over Numero and indexes Valeur instead.
ARDELA_DEFINE_PERSISTENT(TSQLAlienationbien)
{
    using C = TSQLAlienationbien;
    c.Add("Affectation", &C::Affectation).Size(100);
    c.Add("Annee", &C::Annee);
    c.Add("Nature", &C::Nature).Size(20);
    c.Add("Valeur", &C::Valeur);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLInventairebien)
{
    using C = TSQLInventairebien;
    c.Add("Numero", &C::Numero);
    c.Add("Designation", &C::Designation).Size(100);
    c.Add("Nature", &C::Nature).Size(20);
    c.Add("Provenance", &C::Provenance).Size(100);
    c.Add("Situation", &C::Situation).Size(100);
    c.Add("TypeInventairebien", &C::TypeInventairebien).Size(11);
    c.Add("Valeur", &C::Valeur);
    c.Add("version", &C::version);
}

void RegisterImmobilisationRecords()
{
    // Numero is what the other tables link by, so the six tables that have it are indexed on it,
    // with a flag that the later index calls leave at its default. A new table may join this list
    // only if it registers a column named Numero.
    for (const ClassDescriptor* table :
         {&TSQLImmobilisation::StaticClass(), &TSQLComposante::StaticClass(),
          &TSQLLigneImmobilisation::StaticClass(), &TSQLEmprunt::StaticClass(),
          &TSQLLigneEmprunt::StaticClass(), &TSQLInventairebien::StaticClass()}) {
        TSQLTableIndexes::Add(*table, {"Numero"}, true);
    }
    // Every pass hands over a one-name list, so this makes two separate indexes, not one index
    // over both columns. The first serves the search for the components of an asset.
    for (const char* field : {"Numero_immobilisation", "CompteImmo"}) {
        TSQLTableIndexes::Add(TSQLComposante::StaticClass(), {field});
    }
    for (const char* field : {"Preteur_ville", "Preteur_pays"}) {
        TSQLTableIndexes::Add(TSQLEmprunt::StaticClass(), {field});
    }
    TSQLTableIndexes::Add(TSQLAlienationbien::StaticClass(), {"Valeur"});

    // These columns may not be left empty, and their text is trimmed. For a loan this covers the
    // two coded choices, Periodicite and TypeInteret, as well as the lender's name.
    TSynFilterRegistry::AddTrimNonVoid(TSQLImmobilisation::StaticClass(), {"Nom"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLComposante::StaticClass(), {"Nom"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLEmprunt::StaticClass(),
                                       {"Periodicite", "Preteur_nom", "TypeInteret"});
}

} // namespace ardela::data
