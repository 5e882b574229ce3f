#pragma once

#include <functional>

namespace ardela::foundation {

// The nested waiting cursor: only the outermost of nested calls shows and restores it.
// Main thread only.
void DebutCurseurAttente();
void FinCurseurAttente();
int NiveauCurseurAttente();

// The window layer shows the waiting cursor (true) and gives back the remembered one (false).
using CurseurAttenteHook = std::function<void(bool attente)>;
void SetCurseurAttenteHook(CurseurAttenteHook hook);

// Keeps the waiting cursor for a scope, also when the scope is left by an exception.
class TCurseurAttente {
public:
    TCurseurAttente() { DebutCurseurAttente(); }
    ~TCurseurAttente() { FinCurseurAttente(); }
    TCurseurAttente(const TCurseurAttente&) = delete;
    TCurseurAttente& operator=(const TCurseurAttente&) = delete;
};

} // namespace ardela::foundation
