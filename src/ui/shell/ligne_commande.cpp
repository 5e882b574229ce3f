/*
 * Turns the argument list into a LigneCommande and clears leftovers from the folder above the user
 * data. The whole-word modes are read straight from the list, the "/f" values by an option parser
 * over the same arguments.
 */
#include "ui/shell/ligne_commande.h"

#include "foundation/files/file_util.h"
#include "foundation/platform/getopts.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_case.h"

#include <filesystem>

namespace ardela::ui {

LigneCommande LitLigneCommande(const std::vector<std::string>& arguments)
{
    LigneCommande ligne;
    ligne.ModeDebug = !arguments.empty() && foundation::Majuscule(arguments.front()) == "DEBUG";
    // A second argument turns both modes off, while "Debug" in first place still counts with
    // options after it.
    if (arguments.size() == 1) {
        const std::string seul = foundation::Majuscule(arguments.front());
        ligne.MiseAJourEnCours = seul == "MISEAJOURENCOURS";
        ligne.PremierLancement = seul == "PREMIERLANCEMENT";
    }
    foundation::TGetOpts options;
    // The first entry stands for the program's name, as in main's argv; the other pointers borrow
    // from `arguments`, which stays unchanged here.
    std::vector<const char*> argv{"ardela"};
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    options.SetArguments(static_cast<int>(argv.size()), argv.data());
    options.opterr = false;
    options.optionChars.assign(1, '/');
    for (int option = options.GetOpt("f:"); option != foundation::TGetOpts::kEndOfOptions;
         option = options.GetOpt("f:")) {
        if (option == 'f' && !options.optarg.empty()) {
            ligne.ValeursF.push_back(options.optarg);
        }
    }
    return ligne;
}

void NettoieDemarrage()
{
    const std::string dossier = foundation::DossierParentUserData();
    // With an empty folder the paths below would become relative to the working directory.
    if (dossier.empty()) {
        return;
    }
    foundation::EffaceFichier(dossier + "BaseNF.s3db");
    const std::string log = dossier + "Log/";
    if (std::filesystem::is_directory(log)) {
        foundation::VideDossierSansErreur(log, true, true, "*.*");
        std::error_code ignore;
        std::filesystem::remove(log, ignore);
    }
}

} // namespace ardela::ui
