/*
 * Gathers what the member code needs of the open accounting base into one TContexteMembres, and
 * adds two small helpers, for a table's SQL name and for an OK/Cancel question. The delete right
 * is evaluated once, when the context is built, so a later change of rights shows only in a new
 * context. The connection and audit trail are held by reference, so the base must outlive the
 * context.
 */
#include "members/gestion/contexte_membres.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "foundation/format/date_texts.h"
#include "foundation/messages/interaction.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"

namespace ardela::members {

data::TSQLRest& TContexteMembres::Rest() const
{
    return *Connection.RestClient();
}

std::string NomTable(const foundation::ClassDescriptor& Table)
{
    return data::TSQLRecordProperties::Of(Table).SQLTableName();
}

bool ConfirmeOkAnnuler(const std::string& Texte)
{
    return foundation::Interaction().MessageDialog({Texte,
                                                    foundation::DialogType::Confirmation,
                                                    {foundation::Button::Ok, foundation::Button::Cancel}}) ==
           foundation::Answer::Ok;
}

TContexteMembres ContexteMembres(session::IBaseComptable& Base)
{
    data::TDroitsFichier suppression;
    // Only the file right is asked for; the accounting and administration sets stay empty.
    suppression.Include(data::TDroitFichier::dfSuppression);
    const bool droit =
        Base.ContexteUtilisateur().IsAllowed(suppression, data::TDroitsCompta{}, data::TDroitsAdmin{});
    // ReValidationDateConservation and DureeConsentement are not named here, so they keep their
    // defaults, true and 36 months.
    return TContexteMembres{.Connection = Base.Connection(),
                            .PisteAudit = Base.PisteAuditDataset(),
                            .DroitSuppression = droit,
                            .Secteur = Base.SecteurCourant(),
                            .TypeBase = Base.TypeBaseNum(),
                            .Maintenant = [] { return foundation::MaintenantALaSeconde(); },
                            .CaptionIntituleFamille = {},
                            .QuestionIntituleFamille = {}};
}

} // namespace ardela::members
