#include "ui/support/exports_legaux.h"

#include "ui/exchange/exporter_fec.h"
#include "ui/exchange/importer_fec.h"
#include "ui/shell/fabrique_cadres.h"

namespace ardela::ui {

void RegisterExportsLegaux(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "ActionEXportFEc", [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TExporterFEC::Execute(Base, parent);
            return std::nullopt;
        });
    fabrique.EnregistreUtilitaire(
        "AdminImportFEC", [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TImporterFEC::Execute(Base, parent);
            return std::nullopt;
        });
}

} // namespace ardela::ui
