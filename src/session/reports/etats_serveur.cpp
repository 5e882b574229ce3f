#include "session/reports/etats_serveur.h"

#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"
#include "session/reference/records_reference.h"

namespace ardela::session {

void UpdateFileContent(data::TSQLRest& SQLRest, const std::string& aContent, data::TID Id)
{
    TSQLEtats etat;
    if (Id <= 0 || !SQLRest.Retrieve(Id, etat)) {
        return;
    }
    SQLRest.UpdateBlob(TSQLEtats::StaticClass(), Id, "Fichier",
                       foundation::Bytes(aContent.begin(), aContent.end()));
    etat.DateDerniereModifFichier = foundation::Now();
    etat.IsFichierInit = !aContent.empty();
    SQLRest.Update(etat, {"DateDerniereModifFichier", "IsFichierInit"});
}

} // namespace ardela::session
