#pragma once

#include "foundation/errors/error.h"

#include <string>
#include <vector>

// Programs and documents. A program always starts with an argument vector: no shell ever reads
// a command line, so no argument can turn into another command.
namespace ardela::foundation {

class EOuvreURL : public Error {
public:
    using Error::Error;
};

// Starts a program without waiting; whether it started. The program is looked up in PATH when
// its name holds no "/".
bool LanceProgramme(const std::string& programme, const std::vector<std::string>& arguments);

// Starts a program in its own folder and, with `attendre`, waits for it; true when it started
// and (unless `ignoreCode`) ended with the exit code 0. Failures are shown as error dialogs.
bool ExecuteProgramme(const std::string& programme, const std::vector<std::string>& arguments,
                      bool afficheErreur, bool ignoreCode, bool attendre);

// Runs a program to its end and collects what it writes on its standard output (at most
// `maxOutput` bytes are kept); returns its exit code, or -1 when it could not start.
int ExecuteProgrammeSortie(const std::string& programme, const std::vector<std::string>& arguments,
                           std::string& sortie, std::size_t maxOutput = 1 << 20);

// Opens an address (http, https, mailto) or a local file with the program the desktop associates
// with it; any other kind of address is refused with EOuvreURL.
void OuvreURL(const std::string& cible);
void OuvreDocument(const std::string& nom);

} // namespace ardela::foundation
