#include "session/reports/tables_calculees.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/text/text_case.h"
#include "session/reports/virtuel_base_memoire.h"
#include "session/roles/role_comptable.h"

#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace ardela::session {

namespace {

using data::TFieldType;
using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

struct Colonne {
    std::string Nom;
    TFieldType Type;
    int Taille = 0;
};

std::unique_ptr<data::TQDMemoryTable> NouvelleTable(const std::vector<Colonne>& colonnes)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    for (const auto& colonne : colonnes) {
        table->AddFieldDef(colonne.Nom, colonne.Type, colonne.Taille);
    }
    table->Open();
    return table;
}

std::vector<Colonne> ColonnesVentilationMensuel()
{
    std::vector<Colonne> colonnes{{"ID", TFieldType::ftInteger},
                                  {"TypeLigne", TFieldType::ftString, 20},
                                  {"Explication", TFieldType::ftString, 200},
                                  {"Compte", TFieldType::ftString, 50},
                                  {"Exercice", TFieldType::ftInteger},
                                  {"Secteur", TFieldType::ftInteger},
                                  {"Total", TFieldType::ftCurrency}};
    for (int mois = 1; mois <= 12; ++mois) {
        colonnes.push_back({"Mois" + std::to_string(mois), TFieldType::ftCurrency});
    }
    return colonnes;
}

} // namespace

std::unique_ptr<data::TQDMemoryTable> ConstruitTableCalculee(const std::string& Nom, IBaseComptable& Base,
                                                             const TRequeteInterne& EnMemoire)
{
    (void)EnMemoire;
    const auto est = [&](std::string_view nom) { return foundation::SameText(Nom, nom); };
    if (est("ExportImmo")) {
        return TVirtuelBaseMemoire::GetExportImmo(Base);
    }
    if (est("VentilationMensuel")) {
        return NouvelleTable(ColonnesVentilationMensuel());
    }
    for (std::string_view nom : {"Regul_Multiligne",
                                 "Regul_Generique",
                                 "HistoriqueAnnuelRecu",
                                 "HistoriqueAnnuelRecu_AnneeCivil",
                                 "StatistiqueAgeDonateur",
                                 "BalanceMutualisationPCI",
                                 "BalanceMutualisationPCG",
                                 "HistoriqueMensuelFamille",
                                 "VueEcriture",
                                 "Cerfa_VentilationMensuelTot",
                                 "VentilationAnalytiqueOfficiel",
                                 "Cerfa_VentilationMensuel",
                                 "MoisPlanOffDateOp",
                                 "MoisPlanInterneDateOp",
                                 "ExportCerfaPersonne",
                                 "ExportCerfaFamille",
                                 "EmpruntReduit",
                                 "ListeMotsClefs",
                                 "InfoRecuFiscaux",
                                 "InfoDonEtranger"}) {
        if (est(nom)) {
            throw EVirtuelBaseMemoire("La table calculée \"" + std::string(nom) + "\" n'est pas disponible");
        }
    }
    return nullptr;
}

} // namespace ardela::session
