#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace ardela::ui {

// The colour of a field by its GDPR key (`IBaseComptable::CleRGPD`), none for a field the display table
// marks neither nominative nor mandatory.
using TCouleurRGPD = std::function<std::optional<std::uint32_t>(const std::string& cle)>;

// Colours every field editor inside the frame that is bound to a field of a table as the GDPR
// class of the field says; grids and other editors keep their colours. The data source of a
// table goes by the table's name.
void MetAJourCouleurRGPD(QWidget& pere, const TCouleurRGPD& couleur);

} // namespace ardela::ui
