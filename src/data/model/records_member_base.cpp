#include "data/model/records_member_base.h"

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLAuthGroup)
{
    c.Add("Ident", &TSQLAuthGroup::Ident).Size(50);
    c.Add("SessionTimeout", &TSQLAuthGroup::SessionTimeout);
    c.Add("AccessRights", &TSQLAuthGroup::AccessRights);
}

ARDELA_DEFINE_PERSISTENT(TSQLTableWithPersoAndAdresse)
{
    using C = TSQLTableWithPersoAndAdresse;
    c.Add("Adresse1", &C::Adresse1);
    c.Add("Adresse2", &C::Adresse2);
    c.Add("Adresse3", &C::Adresse3);
    c.Add("Lieudit", &C::Lieudit);
    c.Add("CodeRue", &C::CodeRue);
    c.Add("Routage", &C::Routage);
    c.Add("CodePostal", &C::CodePostal);
    c.Add("Ville", &C::Ville);
    c.Add("Pays", &C::Pays);
    c.Add("Latitude", &C::Latitude);
    c.Add("Longitude", &C::Longitude);
    c.Add("ScoreAdresse", &C::ScoreAdresse);
}

ARDELA_DEFINE_PERSISTENT(TSQLSecteur)
{
    c.Add("Nom", &TSQLSecteur::Nom);
}

ARDELA_DEFINE_PERSISTENT(TSQLExercices)
{
    c.Add("Intitule", &TSQLExercices::Intitule);
    c.Add("DebutExercice", &TSQLExercices::DebutExercice).AsDate();
    c.Add("FinExercice", &TSQLExercices::FinExercice).AsDate();
    c.Add("DateFinPeriodeCloture", &TSQLExercices::DateFinPeriodeCloture).AsDate();
    c.Add("Cloturee", &TSQLExercices::Cloturee);
    c.Add("AchatRacine", &TSQLExercices::AchatRacine);
}

ARDELA_DEFINE_PERSISTENT(TSQLFamille)
{
    c.Add("Numero", &TSQLFamille::Numero);
    c.Add("Intitule", &TSQLFamille::Intitule);
    c.Add("CompteTiers", &TSQLFamille::CompteTiers);
    c.Add("CourrielFacturation", &TSQLFamille::CourrielFacturation);
    c.Add("Email", &TSQLFamille::Email);
    c.Add("FaxPerso", &TSQLFamille::FaxPerso);
    c.Add("sousdossiercompta", &TSQLFamille::sousdossiercompta);
    c.Add("TelPerso", &TSQLFamille::TelPerso);
    c.Add("Secteur", &TSQLFamille::Secteur);
}

ARDELA_DEFINE_PERSISTENT(TSQLPersonne)
{
    c.Add("Nom", &TSQLPersonne::Nom);
    c.Add("Prenom", &TSQLPersonne::Prenom);
    c.Add("AdresseFamille", &TSQLPersonne::AdresseFamille);
    c.Add("Famille", &TSQLPersonne::Famille);
    c.Add("Faxperso", &TSQLPersonne::Faxperso);
    c.Add("Secteur", &TSQLPersonne::Secteur);
    c.Add("Telperso", &TSQLPersonne::Telperso);
}

ARDELA_DEFINE_PERSISTENT(TSQLSaisieBase)
{
    c.Add("exercice", &TSQLSaisieBase::exercice);
    c.Add("NumeroPiece", &TSQLSaisieBase::NumeroPiece);
}

ARDELA_DEFINE_PERSISTENT(TSQLEcriture)
{
    c.Add("MontantDebit", &TSQLEcriture::MontantDebit);
    c.Add("MontantCredit", &TSQLEcriture::MontantCredit);
}

ARDELA_DEFINE_PERSISTENT(TSQLMultiligne)
{
    c.Add("NumeroFacture", &TSQLMultiligne::NumeroFacture);
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableOfficiel)
{
    using C = TSQLPlanComptableOfficiel;
    c.Add("Numero", &C::Numero);
    c.Add("Intitule", &C::Intitule);
    c.Add("Exercice", &C::Exercice);
    c.Add("Cerfa", &C::Cerfa);
    c.Add("Nominatif", &C::Nominatif);
    c.Add("CompteTerminal", &C::CompteTerminal);
    c.Add("Credit", &C::Credit);
    c.Add("defaut", &C::defaut);
    c.Add("SoldeCourant", &C::SoldeCourant);
    c.Add("IdSoldeCreditPlus", &C::IdSoldeCreditPlus);
    c.Add("IdSoldeCreditMoins", &C::IdSoldeCreditMoins);
    c.Add("IdSoldeDebitPlus", &C::IdSoldeDebitPlus);
    c.Add("IdSoldeDebitMoins", &C::IdSoldeDebitMoins);
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableInterne)
{
    c.Add("Numero", &TSQLPlanComptableInterne::Numero);
    c.Add("Intitule", &TSQLPlanComptableInterne::Intitule);
    c.Add("Exercice", &TSQLPlanComptableInterne::Exercice);
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanAnalytiqueBase)
{
    c.Add("Numero", &TSQLPlanAnalytiqueBase::Numero);
    c.Add("Intitule", &TSQLPlanAnalytiqueBase::Intitule);
    c.Add("Exercice", &TSQLPlanAnalytiqueBase::Exercice);
    c.Add("Visible", &TSQLPlanAnalytiqueBase::Visible);
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanAnalytique3)
{
    c.Add("TypeActivite", &TSQLPlanAnalytique3::TypeActivite);
}

#define ARDELA_DEFINE_USER_CHART(Self)                                                                       \
    ARDELA_DEFINE_PERSISTENT(Self)                                                                           \
    {                                                                                                        \
        c.Add("Utilisateur", &Self::Utilisateur);                                                            \
        c.Add("Secteur", &Self::Secteur);                                                                    \
    }

#define ARDELA_DEFINE_CHART_HISTORY(Self)                                                                    \
    ARDELA_DEFINE_PERSISTENT(Self)                                                                           \
    {                                                                                                        \
        c.Add("Secteur", &Self::Secteur);                                                                    \
    }

ARDELA_DEFINE_USER_CHART(TSQLPlanComptableOfficielUser)
ARDELA_DEFINE_USER_CHART(TSQLPlanComptableInterneUser)
ARDELA_DEFINE_USER_CHART(TSQLPlanAnalytique1User)
ARDELA_DEFINE_USER_CHART(TSQLPlanAnalytique2User)
ARDELA_DEFINE_USER_CHART(TSQLPlanAnalytique3User)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanComptableOfficielHistorique)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanComptableInterneHistorique)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanAnalytique1Historique)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanAnalytique2Historique)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanAnalytique3Historique)

ARDELA_DEFINE_PERSISTENT(TSQLListemotsclefs)
{
    c.Add("Mot1", &TSQLListemotsclefs::Mot1);
    c.Add("Mot2", &TSQLListemotsclefs::Mot2);
    c.Add("Mottri1", &TSQLListemotsclefs::Mottri1);
    c.Add("Numeroplanofficiel", &TSQLListemotsclefs::Numeroplanofficiel);
    c.Add("Perso", &TSQLListemotsclefs::Perso);
}

ARDELA_DEFINE_PERSISTENT(TSQLParametreGeneration)
{
    using C = TSQLParametreGeneration;
    c.Add("Exercice", &C::Exercice);
    c.Add("Utilisateur", &C::Utilisateur);
    c.Add("Secteur", &C::Secteur);
    c.Add("DateDebut", &C::DateDebut).AsDate();
    c.Add("DateFin", &C::DateFin).AsDate();
    c.Add("MessageComplet", &C::MessageComplet);
}

ARDELA_DEFINE_PERSISTENT(TSQLTableFormat)
{
    using C = TSQLTableFormat;
    c.Add("NomTable", &C::NomTable);
    c.Add("FieldName", &C::FieldName);
    c.Add("DataType", &C::DataType);
    c.Add("DisplayLabel", &C::DisplayLabel);
    c.Add("Commentaire", &C::Commentaire);
    c.Add("AAfficher", &C::AAfficher);
    c.Add("Comptable", &C::Comptable);
    c.Add("DefaultExpression", &C::DefaultExpression);
    c.Add("Required", &C::Required);
    c.Add("InformationNominative", &C::InformationNominative);
}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDCategorieDonnee)
{
    c.Add("Nom", &TSQLRGPDCategorieDonnee::Nom);
}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDDonnee)
{
    c.Add("NomChamp", &TSQLRGPDDonnee::NomChamp);
    c.Add("IsObligatoire", &TSQLRGPDDonnee::IsObligatoire);
    c.Add("IsNominative", &TSQLRGPDDonnee::IsNominative);
    c.Add("IDRGPDCategorieDonnee", &TSQLRGPDDonnee::IDRGPDCategorieDonnee);
}

#define ARDELA_DEFINE_TABLE_CLASS(Self)                                                                      \
    ARDELA_DEFINE_PERSISTENT(Self) {}

ARDELA_DEFINE_TABLE_CLASS(TSQLSaisie)
ARDELA_DEFINE_TABLE_CLASS(TSQLPlanAnalytique1)
ARDELA_DEFINE_TABLE_CLASS(TSQLPlanAnalytique2)
ARDELA_DEFINE_TABLE_CLASS(TSQLActe)
ARDELA_DEFINE_TABLE_CLASS(TSQLAfaire)
ARDELA_DEFINE_TABLE_CLASS(TSQLComposante)
ARDELA_DEFINE_TABLE_CLASS(TSQLEmprunt)
ARDELA_DEFINE_TABLE_CLASS(TSQLGroupeperiode)
ARDELA_DEFINE_TABLE_CLASS(TSQLGroupepresence)
ARDELA_DEFINE_TABLE_CLASS(TSQLGroupes)
ARDELA_DEFINE_TABLE_CLASS(TSQLHistoriqueDon)
ARDELA_DEFINE_TABLE_CLASS(TSQLHistoriqueDonSynthese)
ARDELA_DEFINE_TABLE_CLASS(TSQLImmobilisation)
ARDELA_DEFINE_TABLE_CLASS(TSQLInscription)
ARDELA_DEFINE_TABLE_CLASS(TSQLLien)
ARDELA_DEFINE_TABLE_CLASS(TSQLLienPlan)
ARDELA_DEFINE_TABLE_CLASS(TSQLLigneEmprunt)
ARDELA_DEFINE_TABLE_CLASS(TSQLLigneImmobilisation)
ARDELA_DEFINE_TABLE_CLASS(TSQLLogGeneration)
ARDELA_DEFINE_TABLE_CLASS(TSQLMailing)
ARDELA_DEFINE_TABLE_CLASS(TSQLMailingcontact)
ARDELA_DEFINE_TABLE_CLASS(TSQLParametrageWeb)
ARDELA_DEFINE_TABLE_CLASS(TSQLAlienationbien)
ARDELA_DEFINE_TABLE_CLASS(TSQLInventairebien)
ARDELA_DEFINE_TABLE_CLASS(TSQLConfig)
ARDELA_DEFINE_TABLE_CLASS(TSQLRGPDTraitement)
ARDELA_DEFINE_TABLE_CLASS(TSQLRGPDTraitementDonnee)
ARDELA_DEFINE_TABLE_CLASS(TSQLPointage)
ARDELA_DEFINE_TABLE_CLASS(TSQLTache)
ARDELA_DEFINE_TABLE_CLASS(TSQLPrevisionnel)
ARDELA_DEFINE_TABLE_CLASS(TSQLLogFichier)
ARDELA_DEFINE_TABLE_CLASS(TSQLCorrectif)
ARDELA_DEFINE_TABLE_CLASS(TSQLLieuxVie)
ARDELA_DEFINE_TABLE_CLASS(TSQLLienCloud)

} // namespace ardela::data
