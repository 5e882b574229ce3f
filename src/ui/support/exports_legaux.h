#pragma once

namespace ardela::ui {

class FabriqueCadres;

// The legal file of entries (its export and the reading of one) and the import of persons and
// families, offered by the main window.
void RegisterExportsLegaux(FabriqueCadres& fabrique);

} // namespace ardela::ui
