#include "session/reports/code_etat.h"

#include "foundation/files/disk_file_provider.h"
#include "foundation/text/text_extract.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/roles/role_etats.h"

namespace ardela::session {

bool ExpandCodeFileName(IBaseEtats& Base, std::string& Name,
                        std::unique_ptr<foundation::TFileProvider>& Provider,
                        std::unique_ptr<foundation::TFileProvider>& TemplateProvider)
{
    Provider.reset();
    if (Name.size() < 3) {
        return false;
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
