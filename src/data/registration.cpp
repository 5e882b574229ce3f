#include "data/registration.h"

#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_action.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/errors/qd_exceptions.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_piste_audit.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/registration.h"

#include <memory>
#include <mutex>

namespace ardela::data {

namespace {

// Their messages are for the user, not crashes to trace.
void RegisterUserErrors()
{
    foundation::AjouteExceptionIgnoree<EQDSession>();
    foundation::AjouteExceptionIgnoree<EQDConnection>();
    foundation::AjouteExceptionIgnoree<EUtil_DB_SQL_Exception>();
    foundation::AjouteExceptionIgnoree<EUtil_DB_CommunException>();
}

void RegisterTableRules()
{
    // Logons are looked up by name and never shared.
    TSQLTableIndexes::Add(TSQLAuthUser::StaticClass(), {"LogonName"}, true);

    // The e-mail columns of families: blanks dropped, an address or nothing.
    for (const char* field : {"Email", "CourrielFacturation"}) {
        TSynFilterRegistry::Add(TSQLFamille::StaticClass(), field, std::make_shared<TSynFilterEmail>());
        TSynFilterRegistry::Add(TSQLFamille::StaticClass(), field,
                                std::make_shared<TSynValidateIsValidOrVideEmail>());
    }

    // The trail is searched by time, user, action and code. The filter-and-validate step runs
    // only when a caller asks for it: the writer stores rows with an empty Action.
    for (const char* field : {"CreatedDate", "CreatedUser", "Action", "Code"}) {
        TSQLTableIndexes::Add(TSQLPisteAudit::StaticClass(), {field});
    }
    TSynFilterRegistry::AddTrimNonVoid(TSQLPisteAudit::StaticClass(),
                                       {"CreatedDate", "CreatedUser", "Exercice", "Action"});

    // Files are looked up by name; the filter-and-validate step runs only when a caller asks for it.
    TSQLTableIndexes::Add(TSQLFichierTexte::StaticClass(), {"nomfichier"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLFichierTexte::StaticClass(), {"nomfichier"});

    for (const char* field : {"SUIDUser", "field", "TableName"}) {
        TSQLTableIndexes::Add(TSQLParametrageWeb::StaticClass(), {field});
    }

    // The rights of a user or a group are read by its SUID, which every row must carry.
    TSQLTableIndexes::Add(TSQLDroitsSecteur::StaticClass(), {"SUIDUtilisateurBase"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLDroitsSecteur::StaticClass(), {"SUIDUtilisateurBase"});

    RegisterAccountingRecords();
    RegisterMemberBaseRecords();
    RegisterDonRecords();
    RegisterImmobilisationRecords();
    RegisterConfigRecords();
    RegisterDirectoryRecords();
}

} // namespace

void RegisterDataLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        foundation::RegisterFoundation();
        RegisterUserErrors();
        RegisterSynopseLocal();
        RegisterSynopseHTTP();
        RegisterPisteAuditActions();
        RegisterJournalConfig();
        RegisterTableRules();
    });
}

} // namespace ardela::data
