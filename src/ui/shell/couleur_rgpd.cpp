#include "ui/shell/couleur_rgpd.h"

#include "data/datasets/qd_dataset.h"
#include "session/roles/role_comptable.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/widgets/db_currency_calc_edit.h"

#include <QAbstractItemView>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace ardela::ui {

namespace {

// The field a data-aware editor shows, as its data source and column.
struct TLien {
    const data::TQDCustomDataSet* Source = nullptr;
    std::string Champ;
};

std::optional<TLien> LienDe(QWidget& controle)
{
    if (const auto* lien = dynamic_cast<const DBLienChamp*>(&controle)) {
        return TLien{lien->DataSource(), lien->DataField()};
    }
    if (const auto* montant = qobject_cast<const TDBCurrencyCalcEdit*>(&controle)) {
        return TLien{montant->DataSource(), montant->DataField()};
    }
    return std::nullopt;
}

// Colours are stored as the system's colour values: red in the low byte, then green and blue.
QColor DeCouleur(std::uint32_t couleur)
{
    return {static_cast<int>(couleur & 0xFF), static_cast<int>((couleur >> 8) & 0xFF),
            static_cast<int>((couleur >> 16) & 0xFF)};
}

} // namespace

void MetAJourCouleurRGPD(QWidget& pere, const TCouleurRGPD& couleur)
{
    for (QWidget* controle : pere.findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractItemView*>(controle) != nullptr) {
            continue;
        }
        const auto lien = LienDe(*controle);
        const auto* table = lien ? dynamic_cast<const data::IQDTable*>(lien->Source) : nullptr;
        if (table == nullptr || lien->Champ.empty()) {
            continue;
        }
        // "ds" + table: the name of the table's data source
        const auto teinte =
            couleur(session::IBaseComptable::CleRGPD("ds" + table->GetTableName(), lien->Champ));
        if (!teinte) {
            continue;
        }
        QPalette palette = controle->palette();
        palette.setColor(QPalette::Base, DeCouleur(*teinte));
        palette.setColor(QPalette::Button, DeCouleur(*teinte));
        controle->setPalette(palette);
    }
}

} // namespace ardela::ui
