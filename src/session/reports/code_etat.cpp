#include "session/reports/code_etat.h"

#include "foundation/files/disk_file_provider.h"
#include "foundation/files/file_provider.h"
#include "foundation/text/text_extract.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/roles/role_etats.h"

#include <algorithm>

namespace ardela::session {

namespace {

// The path of a code names a report inside its store: no part climbs out of it ("." or ".."),
// none is empty (a leading delimiter), and no drive or folder of the computer is named.
bool CheminDansMagasin(const std::string& chemin)
{
    if (chemin.empty() || chemin.find(':') != std::string::npos) {
        return false;
    }
    for (std::size_t debut = 0; debut <= chemin.size();) {
        const auto fin = std::min(chemin.find_first_of("\\/", debut), chemin.size());
        const std::string partie = chemin.substr(debut, fin - debut);
        const bool derniere = fin == chemin.size();
        // a folder's code ends with its delimiter
        if ((partie.empty() && !(derniere && debut > 0)) || partie == "." || partie == "..") {
            return false;
        }
        debut = fin + 1;
    }
    return true;
}

} // namespace

bool ExpandCodeFileName(IBaseEtats& Base, std::string& Name,
                        std::unique_ptr<foundation::TFileProvider>& Provider,
                        std::unique_ptr<foundation::TFileProvider>& TemplateProvider)
{
    Provider.reset();
    if (Name.size() < 3) {
        return false;
    }
    if (!CheminDansMagasin(Name.substr(1))) {
        throw foundation::EQDFileProvider("Le code d'état \"" + Name +
                                          "\" désigne un chemin hors de son magasin");
    }
    std::string racine;
    if (Name.front() == 'L') {
        auto serveur = Base.ExtractReportDefautServeur();
        racine = serveur->CurrentDir();
        Provider = std::move(serveur);
    } else if (Name.front() == 'P') {
        auto utilisateur = Base.ExtractReportUser();
        racine = utilisateur->Root();
        Provider = std::move(utilisateur);
    }
    TemplateProvider = Base.ExtractReportDefautServeur();
    if (!Provider) {
        return false;
    }
    // codes are written with the separator of the stores of the former program
    Name = racine + foundation::ReplaceAll(Name.substr(1), "\\", Provider->PathDelim());
    return Provider->FileExists(Name);
}

std::string FindExpandFileName(IBaseEtats& ABase, const std::string& CodeFileName)
{
    std::string name = CodeFileName;
    std::unique_ptr<foundation::TFileProvider> provider;
    std::unique_ptr<foundation::TFileProvider> templates;
    return ExpandCodeFileName(ABase, name, provider, templates) ? name : std::string();
}

} // namespace ardela::session
