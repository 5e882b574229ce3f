/*
 * Counts nested waits in one process-wide level and calls the hook only when that level leaves
 * zero or returns to it.
 */
#include "foundation/work/curseur_attente.h"

namespace ardela::foundation {

namespace {

struct CursorState {
    int level = 0;
    CurseurAttenteHook hook;
};

CursorState& State()
{
    static CursorState state;
    return state;
}

} // namespace

void DebutCurseurAttente()
{
    CursorState& state = State();
    if (state.level == 0 && state.hook) {
        // Runs before the level rises, so a hook that throws leaves the level at 0.
        state.hook(true);
    }
    ++state.level;
}

void FinCurseurAttente()
{
    CursorState& state = State();
    // An end without a matching start is ignored, which keeps the level from going negative.
    if (state.level <= 0) {
        return;
    }
    --state.level;
    if (state.level == 0 && state.hook) {
        state.hook(false);
    }
}

int NiveauCurseurAttente()
{
    return State().level;
}

void SetCurseurAttenteHook(CurseurAttenteHook hook)
{
    State().hook = std::move(hook);
}

} // namespace ardela::foundation
