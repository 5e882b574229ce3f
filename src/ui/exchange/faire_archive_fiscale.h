#pragma once

class QWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// The fiscal archive of the open base's closed fiscal year: the dump's password asked twice,
// then on the maker's server the signed archive mailed to the user, elsewhere the archive
// written into a folder the user chooses. The outcome is told either way.
void FaireArchiveFiscale(session::IBaseComptable& Base, QWidget* parent);

} // namespace ardela::ui
