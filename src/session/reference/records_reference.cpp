/*
 * Declares the persistent columns of the reference-base row classes, tying each column name to the
 * member that holds its value. Each definition body fills the column list of one class, and an
 * empty body adds no column of its own. Account-number columns share one size and one tag, which
 * lets code elsewhere find them without knowing the tables.
 */
#include "session/reference/records_reference.h"

#include "data/model/records_accounting.h"

namespace ardela::session {

namespace {

// The account-number columns, so that the code that renumbers or checks accounts finds them.
std::string TagCompte()
{
    return std::string(data::kTagNumeroCompte);
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLEtatRecapCSV) {}

// The column name is given as text apart from the member, so renaming the member leaves the stored
// column unchanged, while changing the text makes it another column.
ARDELA_DEFINE_PERSISTENT(TSQLEtats)
{
    using C = TSQLEtats;
    c.Add("IdPere", &C::IdPere);
    c.Add("Nom", &C::Nom);
    c.Add("ImageIndex", &C::ImageIndex);
    c.Add("ImageSelectedIndex", &C::ImageSelectedIndex);
    c.Add("IsComptable", &C::IsComptable);
    c.Add("Defaut", &C::Defaut);
    c.Add("Desactive", &C::Desactive);
    c.Add("Descriptif", &C::Descriptif);
    c.Add("Filtrage", &C::Filtrage);
    c.Add("ArchiveFiscale", &C::ArchiveFiscale);
    c.Add("Fichier", &C::Fichier);
    c.Add("IsFichier", &C::IsFichier);
    c.Add("IsFichierInit", &C::IsFichierInit);
    // Text here, unlike the integer base type of the other tables, because one report may serve
    // several types, as in ";3;7;".
    c.Add("TypeBase", &C::TypeBase);
    c.Add("DateDerniereModifFichier", &C::DateDerniereModifFichier);
}

ARDELA_DEFINE_PERSISTENT(TSQLLienCompteConstante)
{
    using C = TSQLLienCompteConstante;
    c.Add("idTypeBase", &C::idTypeBase);
    c.Add("Compte", &C::Compte).Size(30).Tag(TagCompte());
    // The four IdSolde columns have the size of an account number but no tag: they name boxes of
    // the statements, and renumbering accounts must not touch them.
    c.Add("IdSoldeCreditPlus", &C::IdSoldeCreditPlus).Size(30);
    c.Add("IdSoldeCreditMoins", &C::IdSoldeCreditMoins).Size(30);
    c.Add("IdSoldeDebitPlus", &C::IdSoldeDebitPlus).Size(30);
    c.Add("IdSoldeDebitMoins", &C::IdSoldeDebitMoins).Size(30);
}

// Both ends of the link are tagged, since either the internal or the official account may be
// renumbered.
ARDELA_DEFINE_PERSISTENT(TSQLLienCompteInterne)
{
    using C = TSQLLienCompteInterne;
    c.Add("NumeroPlanInterne", &C::NumeroPlanInterne).Size(30).Tag(TagCompte());
    c.Add("NumeroPlanOfficiel", &C::NumeroPlanOfficiel).Size(30).Tag(TagCompte());
    c.Add("IdTypeBase", &C::IdTypeBase);
}
ARDELA_DEFINE_PERSISTENT(TSQLLienCompteOfficiel) {}

ARDELA_DEFINE_PERSISTENT(TSQLLienMot)
{
    using C = TSQLLienMot;
    c.Add("NumeroPlanOfficiel", &C::NumeroPlanOfficiel).Size(30).Tag(TagCompte());
    c.Add("IdTypeBase", &C::IdTypeBase);
    // The keywords are not stored here: the row refers to a pair by its id, and ListeMotsClefs
    // gives the same links with the words joined in.
    c.Add("IdCoupleMot", &C::IdCoupleMot);
}

ARDELA_DEFINE_PERSISTENT(TSQLMessagecategorie) {}
ARDELA_DEFINE_PERSISTENT(TSQLOrigineComptePlanOfficiel) {}

ARDELA_DEFINE_PERSISTENT(TSQLPlanInterne)
{
    using C = TSQLPlanInterne;
    c.Add("IdTypeBase", &C::IdTypeBase);
    c.Add("Numero", &C::Numero).Size(30).Tag(TagCompte());
    c.Add("Intitule", &C::Intitule);
    c.Add("Credit", &C::Credit);
    // The parent is held by account number, not by row id, so it carries the tag as well:
    // renumbering 60 in Numero alone would leave its children pointing at a number that is gone.
    c.Add("ComptePere", &C::ComptePere).Size(30).Tag(TagCompte());
    c.Add("CompteTerminal", &C::CompteTerminal);
    c.Add("Ordre", &C::Ordre);
    c.Add("Niveau", &C::Niveau);
    c.Add("Comptable", &C::Comptable);
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanOfficiel) {}

// Numero and ComptePere are tagged for the same reason as in the internal chart, and the IdSolde
// columns stay untagged as boxes. The lower-case names credit and passif follow the members'
// spelling, unlike Credit in the internal chart.
ARDELA_DEFINE_PERSISTENT(TSQLPlanOfficielComplet)
{
    using C = TSQLPlanOfficielComplet;
    c.Add("IdTypeBase", &C::IdTypeBase);
    c.Add("Numero", &C::Numero).Size(30).Tag(TagCompte());
    c.Add("Intitule", &C::Intitule);
    c.Add("Mutualisation", &C::Mutualisation);
    c.Add("Nominatif", &C::Nominatif);
    c.Add("Cerfa", &C::Cerfa);
    c.Add("CerfaRegulier", &C::CerfaRegulier);
    c.Add("Paiement", &C::Paiement);
    c.Add("Engagement", &C::Engagement);
    c.Add("CompteTerminal", &C::CompteTerminal);
    c.Add("credit", &C::credit);
    c.Add("Immo", &C::Immo);
    c.Add("Salaire", &C::Salaire);
    c.Add("Emprunt", &C::Emprunt);
    c.Add("ComptePere", &C::ComptePere).Size(30).Tag(TagCompte());
    c.Add("Ordre", &C::Ordre);
    c.Add("Niveau", &C::Niveau);
    c.Add("Journal", &C::Journal);
    c.Add("IdSoldeCreditPlus", &C::IdSoldeCreditPlus).Size(30);
    c.Add("IdSoldeCreditMoins", &C::IdSoldeCreditMoins).Size(30);
    c.Add("IdSoldeDebitPlus", &C::IdSoldeDebitPlus).Size(30);
    c.Add("IdSoldeDebitMoins", &C::IdSoldeDebitMoins).Size(30);
    c.Add("passif", &C::passif);
}

ARDELA_DEFINE_PERSISTENT(TSQLTestGeneration)
{
    c.Add("IdTypeBase", &TSQLTestGeneration::IdTypeBase);
}

ARDELA_DEFINE_PERSISTENT(TSQLTestVerification) {}

// Only the columns that a message adds are declared; its text belongs to the parent class
// TSQLFichierTexte.
ARDELA_DEFINE_PERSISTENT(TSQLFichierMessage)
{
    using C = TSQLFichierMessage;
    c.Add("DatePublication", &C::DatePublication);
    c.Add("TypePublication", &C::TypePublication);
    c.Add("TexteLienInternet", &C::TexteLienInternet);
    c.Add("AdresseLienInternet", &C::AdresseLienInternet);
    c.Add("Build", &C::Build);
    c.Add("FondamentalCompta", &C::FondamentalCompta);
    c.Add("FondamentalFichier", &C::FondamentalFichier);
    // Nullable, so a message for every base type is stored as null, where the chart tables use 0.
    c.Add("IdTypeBase", &C::IdTypeBase);
}

ARDELA_DEFINE_PERSISTENT(TSQLListIdSoldeManquante) {}

// The rows come from a join held by the server, and the ORM never creates this table, so these
// names have to agree with what the server provides.
ARDELA_DEFINE_PERSISTENT(TSQLListeMotsClefs)
{
    using C = TSQLListeMotsClefs;
    c.Add("NumeroPlanOfficiel", &C::NumeroPlanOfficiel).Size(30).Tag(TagCompte());
    c.Add("IdTypeBase", &C::IdTypeBase);
    c.Add("Mot1", &C::Mot1);
    c.Add("Mot2", &C::Mot2);
    c.Add("IdMot1", &C::IdMot1);
    c.Add("IdMot2", &C::IdMot2);
    c.Add("IdLien", &C::IdLien);
    c.Add("MotTri1", &C::MotTri1);
    c.Add("Perso", &C::Perso);
}

ARDELA_DEFINE_PERSISTENT(TSQLNavStructure) {}
ARDELA_DEFINE_PERSISTENT(TSQLInfoFonction) {}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDDonneeBP)
{
    using C = TSQLRGPDDonneeBP;
    c.Add("IDRGPDCategorieDonnee", &C::IDRGPDCategorieDonnee);
    c.Add("NomChamp", &C::NomChamp);
    c.Add("NomChampAffichage", &C::NomChampAffichage);
    c.Add("Finalite", &C::Finalite);
    c.Add("Origine", &C::Origine);
    c.Add("IsNominative", &C::IsNominative);
    c.Add("IsSensible", &C::IsSensible);
    c.Add("IsObligatoire", &C::IsObligatoire);
    // Both category ids start at 1 in a new record, not 0 like the other ids of this class.
    c.Add("IdRGPDCategorieR90", &C::IdRGPDCategorieR90);
    c.Add("IdRGPDCategorieCnil", &C::IdRGPDCategorieCnil);
    c.Add("IdTableFormat", &C::IdTableFormat);
    c.Add("IsPersonnalise", &C::IsPersonnalise);
    c.Add("TypeChamp", &C::TypeChamp);
}

// Nom and Description are declared once here for the CNIL and R90 categories, which derive from
// this class and add nothing. A column added here concerns both tables.
ARDELA_DEFINE_PERSISTENT(TSQLRGPDCategorie)
{
    c.Add("Nom", &TSQLRGPDCategorie::Nom);
    c.Add("Description", &TSQLRGPDCategorie::Description);
}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDCategorieCNIL) {}
ARDELA_DEFINE_PERSISTENT(TSQLRGPDCategorieR90) {}

} // namespace ardela::session
