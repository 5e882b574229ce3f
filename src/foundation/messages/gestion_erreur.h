#pragma once

#include "foundation/core/error_ardela.h"
#include "foundation/core/var_args.h"
#include "foundation/messages/interaction.h"

#include <exception>
#include <string>
#include <vector>

// The numbered messages of the program: error texts, confirmation questions with their buttons,
// check lines of the integrity checks, and the routines that build and show them.
namespace ardela::foundation {

// Kinds of message line of DonneMessageException.
enum class MessageKind : int {
    General = 0,
    Conversion = 1,
    Etat = 2,
    Code = 4,
    General2 = 5,
    DBE = 6,
    Verification = 7,
};

// The number of a kind, as DonneMessageException takes it and shows it.
constexpr int KindNumber(MessageKind kind)
{
    return static_cast<int>(kind);
}

// The error-table text of a code (nullptr outside the table).
const char* TexteErreur(int code);
// The check-line text of a code (nullptr outside 200 to 214).
const char* TexteLigneVerification(int code);

struct TQuestion {
    std::string texte; // without the "4:" prefix
    ButtonSet boutons;
    DialogType type = DialogType::Confirmation;
    bool montree = true; // false: no dialog at all (code 103 of an unknown state)
};
// The question of a code with its arguments filled.
TQuestion DonneQuestion(int code, const TArrayVarRec& args);

// Appends the error text of an exception, or without one of the code that is the first argument.
ButtonSet DonneMessageErreur(const std::exception* e, const TArrayVarRec& args,
                             std::vector<std::string>& lines);

// Appends one message line of the kind and its help context, sets the code, then writes the line
// as "(Erreur kind:code) text" (or "(Avertissement …)").
ButtonSet DonneMessageException(int kind, int& code, const TArrayVarRec& args, bool avertissement,
                                std::vector<std::string>& helpLines, std::vector<std::string>& lines,
                                const std::exception* e);

// Shows the lines of DonneMessageException; the answer of the last dialog, None when no line.
// For a check line (kind 7) the first argument is its code.
Answer AfficheMessageException(int kind, const TArrayVarRec& args, bool avertissement,
                               const std::exception* e);

// Shows an exception to the user, the context text in front of its message.
Answer AfficheException(const std::exception& e, const std::string& contexte = {});
// The same for the exception being handled (None when there is none).
Answer AfficheException(const std::string& contexte = {});

// Shows the question of a code and returns the answer.
Answer DemandeConfirmation(int code, const TArrayVarRec& args = {});

} // namespace ardela::foundation
