/*
 * Runs one toolbox command from its question to its end message. Execute asks, then sends the work
 * through EntreParentheses when there is an audit text, or straight to Travaille. Travaille does
 * the backup, the system message and the screen handling in that order, and Lance opens the
 * progress window and calls the work. A false result or an exception at a lower level skips the
 * end message.
 */
#include "support/assistance/commande_assistance.h"

#include "data/audit/piste_audit_dataset.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "session/base/base.h"

#include <functional>

namespace ardela::support {

namespace {

bool Confirme(const std::string& question, bool ouiNon)
{
    // No question means consent, without a dialog. Once asked, an answer other than Yes or OK
    // counts as a refusal.
    if (question.empty()) {
        return true;
    }
    const auto reponse = foundation::Interaction().MessageDialog(
        {question, foundation::DialogType::Custom,
         ouiNon ? foundation::kButtonsYesNo
                : foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}});
    return reponse == (ouiNon ? foundation::Answer::Yes : foundation::Answer::Ok);
}

} // namespace

bool TCommandeAssistance::Execute(IEnvironnementAssistance& environnement) const
{
    session::TBase* base = environnement.BaseCourante();
    // The base is tested first, so nothing is asked when none is open.
    if (base == nullptr || !Confirme(Confirmation, OuiNon)) {
        return false;
    }
    const bool reussi =
        Audit.empty() ? Travaille(environnement, *base) : EntreParentheses(environnement, *base);
    if (reussi && !MessageFin.empty()) {
        foundation::Interaction().MessageDialog(
            {MessageFin, foundation::DialogType::Information, foundation::kButtonsOk});
    }
    return reussi;
}

bool TCommandeAssistance::EntreParentheses(IEnvironnementAssistance& environnement,
                                           session::TBase& base) const
{
    // the end of the bracket is written however the work ends; a failure to write it is told
    // unless the work's own error is on its way
    auto& piste = base.PisteAuditDataset();
    const auto debut = piste.DebutFonctionSpeciale(Audit);
    foundation::ScopeGuard<std::function<void()>> surErreur(
        [&piste, debut] { piste.FinFonctionSpeciale(debut); });
    const bool reussi = Travaille(environnement, base);
    // The guard is dismissed before the normal closing call; otherwise the end would be written a
    // second time, including when that call itself throws.
    surErreur.Dismiss();
    piste.FinFonctionSpeciale(debut);
    return reussi;
}

bool TCommandeAssistance::Travaille(IEnvironnementAssistance& environnement, session::TBase& base) const
{
    if (Sauvegarde) {
        base.SendSauvegarde();
    }
    if (!MessageSysteme.empty()) {
        base.PisteAuditMessageSystem(MessageSysteme);
    }
    if (Ecran == TEcran::Ferme) {
        environnement.FermeEcran();
    } else if (Ecran == TEcran::FermeEtRouvre) {
        // A refusal returns before the guard exists, so RouvreEcran is not called for a screen
        // that was not closed. The backup and the system message have already been done by then.
        if (!environnement.BeginFermeEcran()) {
            return false;
        }
        foundation::ScopeGuard<std::function<void()>> surErreur(
            [&environnement] { environnement.RouvreEcran(); });
        const bool reussi = Lance(environnement, base);
        surErreur.Dismiss();
        environnement.RouvreEcran();
        return reussi;
    }
    return Lance(environnement, base);
}

bool TCommandeAssistance::Lance(IEnvironnementAssistance& environnement, session::TBase& base) const
{
    std::shared_ptr<foundation::TProgress> progress;
    if (!TitreProgress.empty()) {
        progress = environnement.OuvreProgress(TitreProgress);
    }
    // `progress` holds the window open until the work returns, and the work gets a bare pointer
    // that it must not keep. It is null without a title. A command with no work answers false.
    return Travail && Travail(base, progress.get());
}

} // namespace ardela::support
