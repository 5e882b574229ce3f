/*
 * Builds the ORM model of the reference base from a fixed list of row classes. The index and
 * filter declarations are made once per process, and the model builder triggers them before it
 * builds anything. The finished model then gets two tables marked as not to be created, and passes
 * to the caller.
 */
#include "session/reference/model_base_parametrage.h"

#include "data/model/records_member_base.h"
#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"
#include "session/reference/geographie.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"
#include "session/reference/requette_sql.h"

#include <mutex>

namespace ardela::session {

void RegisterReferenceTables()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first run has ended, so none goes on with half the
    // declarations. If the run throws, the flag stays unset and the next call starts again from
    // the first declaration.
    std::call_once(once, [] {
        using data::TSQLTableIndexes;
        TSQLTableIndexes::Add(TSQLConstante::StaticClass(), {"Constante", "Serie"});
        data::TSynFilterRegistry::AddTrimNonVoid(TSQLConstante::StaticClass(),
                                                 {"Constante", "Serie", "Texte"});
        TSQLTableIndexes::Add(TSQLTableFormatOverride::StaticClass(), {"idtableformat", "idtypebase"});
        TSQLTableIndexes::Add(TSQLCoupleMot::StaticClass(), {"IdMot1", "IdMot2"});
        // One declaration per column here, whereas the calls above pass two columns together.
        for (const char* colonne : {"AlphabeticCode", "CurrencyName", "NumericCode"}) {
            TSQLTableIndexes::Add(TSQLDevise::StaticClass(), {colonne});
        }
        TSQLTableIndexes::Add(TSQLMots::StaticClass(), {"Mot"});
    });
}

std::unique_ptr<data::TSQLModel> CreateModelBaseParametrage(const std::string& root)
{
    RegisterReferenceTables();
    // A row class belongs to this model only if it is listed here. TSQLRGPDCategorie is left out
    // on purpose: it only carries the columns shared by the CNIL and R90 classes, which are
    // listed.
    auto model = std::make_unique<data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{
            &TSQLConstante::StaticClass(),
            &TSQLCoupleMot::StaticClass(),
            &TSQLDevise::StaticClass(),
            &TSQLEtatRecapCSV::StaticClass(),
            &TSQLEtats::StaticClass(),
            &TSQLLienCompteConstante::StaticClass(),
            &TSQLLienCompteInterne::StaticClass(),
            &TSQLLienCompteOfficiel::StaticClass(),
            &TSQLLienMot::StaticClass(),
            &TSQLMessagecategorie::StaticClass(),
            &TSQLMots::StaticClass(),
            &TSQLOrigineComptePlanOfficiel::StaticClass(),
            &TSQLPlanInterne::StaticClass(),
            &TSQLPlanOfficiel::StaticClass(),
            &TSQLPlanOfficielComplet::StaticClass(),
            &TSQLTestGeneration::StaticClass(),
            &TSQLTestVerification::StaticClass(),
            &TSQLTypeBase::StaticClass(),
            &data::TSQLTableFormat::StaticClass(),
            &TSQLTableFormatOverride::StaticClass(),
            &TSQLRequetteSQL::StaticClass(),
            &TSQLFichierTexteBP::StaticClass(),
            &TSQLFichierMessage::StaticClass(),
            &TSQLPlanLucratif::StaticClass(),
            &TSQLParametre::StaticClass(),
            &TSQLMiseAjour::StaticClass(),
            &TSQLListIdSoldeManquante::StaticClass(),
            &TSQLListeMotsClefs::StaticClass(),
            &TSQLNavStructure::StaticClass(),
            &TSQLInfoFonction::StaticClass(),
            &TSQLRGPDDonneeBP::StaticClass(),
            &TSQLRGPDCategorieCNIL::StaticClass(),
            &TSQLRGPDCategorieR90::StaticClass(),
            &TSQLRGPDTraitementBP::StaticClass(),
            &data::TSQLRGPDTraitementDonnee::StaticClass(),
            &data::TSQLRGPDCategorieDonnee::StaticClass(),
            &TSQLRegion::StaticClass(),
            &TSQLDepartement::StaticClass(),
            &TSQLCommune::StaticClass(),
        },
        root);
    // The position is looked up by class, so reordering the list above cannot mark the wrong
    // table. Both classes must stay in that list, since the cast to an unsigned index expects them
    // to be found.
    for (const auto* serveurSeul :
         {&TSQLListIdSoldeManquante::StaticClass(), &TSQLListeMotsClefs::StaticClass()}) {
        model->SetNoCreateMissingTable(static_cast<std::size_t>(model->GetTableIndex(*serveurSeul)), true);
    }
    return model;
}

} // namespace ardela::session
