/*
 * Builds the table models of three kinds of base and answers questions about the lists that one of
 * them carries. CreateModelArdela passes the class descriptors of a member base to the model, then
 * fills its rights lists and default display fields. CreateModelVKR and CreateDirectoryModel both
 * start from TablesVKR, the second adding tables of its own. GetChampsParDefaut and Contient look
 * names up in such lists by a linear search that ignores case.
 */
#include "data/model/model_ardela.h"

#include "data/model/records_back_office.h"
#include "data/model/records_member_base.h"
#include "foundation/text/text_case.h"

#include <algorithm>

namespace ardela::data {

// Each line is split at its first "=", and the first line whose left part names the table wins.
// "Famille" matches the line "famille=ClasserSous,Intitule,..." and gets back
// "ClasserSous,Intitule,...", still joined by commas, for the caller to split.
std::string TSQLArDeLaModel::GetChampsParDefaut(const std::string& nomTable) const
{
    for (const auto& line : ChampsParDefaut) {
        const auto equal = line.find('=');
        if (foundation::SameText(std::string_view(line).substr(0, equal), nomTable)) {
            return line.substr(equal + 1);
        }
    }
    return {};
}

// Ignoring case matters because the lists mix spellings, such as "Mailing" beside
// "mailingcontact". An empty list contains nothing, so the answer is then false.
bool TSQLArDeLaModel::Contient(const std::vector<std::string>& liste, const std::string& nomTable)
{
    return std::any_of(liste.begin(), liste.end(),
                       [&](const std::string& table) { return foundation::SameText(table, nomTable); });
}

// The constructor inherited from TSQLModel knows nothing of the rights lists or the display
// fields, so they are empty until the assignments after it. A TSQLArDeLaModel constructed
// elsewhere needs them filled before GetChampsParDefaut or Contient can find a name.
std::unique_ptr<TSQLArDeLaModel> CreateModelArdela(const std::string& aRoot)
{
    auto model = std::make_unique<TSQLArDeLaModel>(
        std::vector<const ClassDescriptor*>{
            &TSQLRecordTableDeleted::StaticClass(),
            &TSQLAuthGroup::StaticClass(),
            &TSQLActe::StaticClass(),
            &TSQLAfaire::StaticClass(),
            &TSQLComposante::StaticClass(),
            &TSQLEcriture::StaticClass(),
            &TSQLEmprunt::StaticClass(),
            &TSQLFamille::StaticClass(),
            &TSQLGroupeperiode::StaticClass(),
            &TSQLGroupepresence::StaticClass(),
            &TSQLGroupes::StaticClass(),
            &TSQLHistoriqueDon::StaticClass(),
            &TSQLHistoriqueDonSynthese::StaticClass(),
            &TSQLImmobilisation::StaticClass(),
            &TSQLInscription::StaticClass(),
            &TSQLLien::StaticClass(),
            &TSQLLienPlan::StaticClass(),
            &TSQLLigneEmprunt::StaticClass(),
            &TSQLLigneImmobilisation::StaticClass(),
            &TSQLListemotsclefs::StaticClass(),
            &TSQLLogGeneration::StaticClass(),
            &TSQLMailing::StaticClass(),
            &TSQLMailingcontact::StaticClass(),
            &TSQLUtilisateurBase::StaticClass(),
            &TSQLMultiligne::StaticClass(),
            &TSQLPersonne::StaticClass(),
            &TSQLPisteAudit::StaticClass(),
            &TSQLPlanAnalytique1::StaticClass(),
            &TSQLPlanAnalytique2::StaticClass(),
            &TSQLPlanAnalytique3::StaticClass(),
            &TSQLPlanComptableInterne::StaticClass(),
            &TSQLPlanComptableOfficiel::StaticClass(),
            &TSQLSaisie::StaticClass(),
            &TSQLFichierTexte::StaticClass(),
            &TSQLTableFormat::StaticClass(),
            &TSQLParametrageWeb::StaticClass(),
            &TSQLAlienationbien::StaticClass(),
            &TSQLInventairebien::StaticClass(),
            &TSQLSecteur::StaticClass(),
            &TSQLDroitsSecteur::StaticClass(),
            &TSQLExercices::StaticClass(),
            &TSQLParametreGeneration::StaticClass(),
            &TSQLPlanComptableOfficielUser::StaticClass(),
            &TSQLPlanComptableInterneUser::StaticClass(),
            &TSQLPlanAnalytique1User::StaticClass(),
            &TSQLPlanAnalytique2User::StaticClass(),
            &TSQLPlanAnalytique3User::StaticClass(),
            &TSQLConfig::StaticClass(),
            &TSQLPlanComptableOfficielHistorique::StaticClass(),
            &TSQLPlanComptableInterneHistorique::StaticClass(),
            &TSQLPlanAnalytique1Historique::StaticClass(),
            &TSQLPlanAnalytique2Historique::StaticClass(),
            &TSQLPlanAnalytique3Historique::StaticClass(),
            &TSQLRGPDDonnee::StaticClass(),
            &TSQLRGPDTraitement::StaticClass(),
            &TSQLRGPDTraitementDonnee::StaticClass(),
            &TSQLRGPDCategorieDonnee::StaticClass(),
            &TSQLPointage::StaticClass(),
            &TSQLTache::StaticClass(),
            &TSQLPrevisionnel::StaticClass(),
            &TSQLLogFichier::StaticClass(),
            &TSQLCorrectif::StaticClass(),
            &TSQLLieuxVie::StaticClass(),
            &TSQLLienCloud::StaticClass(),
        },
        aRoot);
    // The three lists hold plain names that are not tied to the descriptors above: a table added
    // to the model or renamed has to be entered here by hand, or Contient will not find it. No
    // name stands in two of the lists, so a table falls under one family of rights at most.
    model->ListeTableDroitFichier = {"personne",      "famille",        "acte",        "lien",
                                     "Mailing",       "mailingcontact", "afaire",      "groupes",
                                     "groupeperiode", "groupepresence", "inscription", "presence",
                                     "tache",         "pointage"};
    model->ListeTableDroitCompta = {"ecriture",
                                    "tva",
                                    "emprunt",
                                    "ligneemprunt",
                                    "alienationbien",
                                    "saisie",
                                    "historiquedon",
                                    "historiquedonsynthese",
                                    "plancomptableofficiel",
                                    "plancomptableinterne",
                                    "multiligne",
                                    "immobilisation",
                                    "composante",
                                    "ligneimmobilisation",
                                    "inventairebien",
                                    "activitelucratives"};
    model->ListeTableDroitAdmin = {"pisteaudit", "log", "LogGeneration", "tableformat", "tableformatperso"};
    // Each entry needs its "=", where GetChampsParDefaut cuts it. Tables other than these two get
    // an empty text.
    model->ChampsParDefaut = {"famille=ClasserSous,Intitule,CodePostal,Ville,Email",
                              "personne=Nom,Prenom,CodePostal,Ville,Email"};
    return model;
}

namespace {

// Shared by the back-office and directory models, so a table added here enters both. The list is
// returned by value, which lets CreateDirectoryModel extend its own copy without touching the
// other model.
std::vector<const ClassDescriptor*> TablesVKR()
{
    return {&TSQLAuthGroup::StaticClass(), &TSQLUtilisateur::StaticClass(), &TSQLBase::StaticClass(),
            &TSQLMailingAdmin::StaticClass(), &TSQLJET::StaticClass()};
}

} // namespace

std::unique_ptr<TSQLModel> CreateModelVKR(const std::string& aRoot)
{
    return std::make_unique<TSQLModel>(TablesVKR(), aRoot);
}

std::unique_ptr<TSQLModel> CreateDirectoryModel(const std::string& aRoot)
{
    auto tables = TablesVKR();
    // Appended at the end, so that the tables from TablesVKR keep the positions they have in the
    // back-office model. With these five the directory holds ten tables.
    tables.insert(tables.end(), {&TSQLTypestructure::StaticClass(), &TSQLAdresse::StaticClass(),
                                 &TSQLStructure::StaticClass(), &TSQLGroupe::StaticClass(),
                                 &TSQLUtilisateur_groupe::StaticClass()});
    return std::make_unique<TSQLModel>(tables, aRoot);
}

} // namespace ardela::data
