#pragma once

// The main window's work that a server with a web portal does for its bases and that the program
// does itself on the local server: the backup of the open base and its restore, a new base, the
// audit trail, the users and their rights, the base options, the integrity test.

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TEcranArDeLa;

// The open base is one of the local server's.
bool SurServeurLocal(const session::IBaseComptable* base);

void EnregistreSauvegardeLocale(TEcranArDeLa& ecran);
void RestaureSauvegardeLocale(TEcranArDeLa& ecran);
// A new base of the server, named by the user, then opened: its type given first.
void CreeBaseLocale(TEcranArDeLa& ecran);
// The integrity test run at once on the open base (no mail on this server): the signature of
// every row of the signed tables and the sequence of the audit trail, each defect written in the
// trail, the result shown.
void TesteIntegriteLocale(TEcranArDeLa& ecran);

} // namespace ardela::ui
