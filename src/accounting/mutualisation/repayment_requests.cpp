/*
 * Turns the shared entries that have no mutualisation date yet into repayment requests: a posted
 * entry, a document and, if wanted, a mail for each partner with an amount due, and an optional
 * bank transfer for the support. Genere drives the run and takes the amounts from
 * TObjetMutualisation. It posts the requests first and dates the shared entries afterwards, so
 * undated entries are both the input and the sign of an unfinished run. A run started again after
 * a failure subtracts what was already posted.
 */
#include "accounting/mutualisation/repayment_requests.h"

#include "accounting/mutualisation/objet_mutualisation.h"
#include "accounting/saisie/compta_lignes.h"
#include "accounting/saisie/gere_multiligne.h"
#include "accounting/saisie/gere_saisie.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/progress.h"
#include "session/base/moteur_comptable.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_numerotation.h"
#include "session/services/client_rest_service_ardela.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace ardela::accounting {

namespace {

using foundation::Money;
using foundation::TDateTime;
using foundation::TSaisieProprietaire;
using foundation::TTypeOperation;
using foundation::Value;

constexpr const char* kAucunAnalytique = "9999";
constexpr const char* kLibelleVirement = "Virement de remboursement de la quote-part de la mutualisation";
constexpr int kErreurDemande = 2;

// The queries compare these columns with integers, so the enumerations are bound by their numeric
// value.
Value Rang(TSaisieProprietaire p)
{
    return Value(static_cast<std::int64_t>(p));
}
Value Rang(TTypeOperation o)
{
    return Value(static_cast<std::int64_t>(o));
}

} // namespace

RepaymentRequests::RepaymentRequests(session::IBaseComptable& Base, TObjetMutualisation& Mutualisation)
    : FBase(Base), FMutual(Mutualisation)
{}

TDateTime RepaymentRequests::DateMutualisation() const
{
    // A run in February over a fiscal year that ended in December is dated at the year's end,
    // which keeps its entries inside that year.
    return std::min(FBase.Maintenant(), FBase.FinExercice());
}

// Adds up what was already posted for a party after the entry PremiereAMutualiser, leaving out
// deleted entries. The filters must stay in step with what GenereVirement and GenereDemande post,
// or a resumed run would ask twice.
Money RepaymentRequests::DejaDemande(int Index, std::int64_t PremiereAMutualiser) const
{
    const Value exercice(FBase.AnneeExercice());
    const Value supprimee(static_cast<std::int64_t>(foundation::TStatusSaisie::statusSupprimee));
    std::vector<data::TSQLSaisie> lignes;
    if (TObjetMutualisation::GetIsPivot(Index)) {
        lignes = FBase.RestClient().RetrieveRows<data::TSQLSaisie>(
            "(Proprietaire=?) and (Ventilation=0) and (Origine=?) and (Exercice=?) and (Status<>?) and "
            "(ID>?)",
            {Rang(TSaisieProprietaire::spMutualisation), Rang(TTypeOperation::C_OPERATION_VIREMENT), exercice,
             supprimee, Value(PremiereAMutualiser)});
    } else {
        // A request has several lines; only the debit on the partner's counterparty account is
        // counted, so its amount is taken once.
        lignes = FBase.RestClient().RetrieveRows<data::TSQLSaisie>(
            "(Proprietaire=?) and (Ventilation<>0) and (Origine=?) and (CodeArticle=?) and (Exercice=?) and "
            "(Status<>?) and (ID>?)",
            {Rang(TSaisieProprietaire::spMutualisation), Rang(TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT),
             Value(FMutual.GetCompteTiers(Index)), exercice, supprimee, Value(PremiereAMutualiser)});
    }
    Money total;
    for (const auto& ligne : lignes) {
        total += ligne.Montant;
    }
    return total;
}

void RepaymentRequests::GenereVirement(TDateTime D, Money Montant)
{
    TGereSaisie saisie(FBase, TTypeOperation::C_OPERATION_VIREMENT);
    const data::TID numero = saisie.AjouteSaisie(
        foundation::DateOf(D), Montant, kLibelleVirement, FMutual.GetCompteBanque(0),
        FMutual.CompteBanqueMutualisation(), "", kAucunAnalytique, kAucunAnalytique, kAucunAnalytique, 0, 0,
        0, FBase.SecteurCourant(), TSaisieProprietaire::spMutualisation, "", "", false);
    // Throwing ends the run before the shared entries are dated, so the next run can take them up
    // again.
    if (numero <= 0) {
        throw EMutualisation("La saisie de " + std::string(kLibelleVirement) + " n'a pas été enregistrée",
                             kErreurDemande);
    }
}

// Posts the request, then files its document, then mails it. The piece number and the label use
// today's date, while the entry carries D, which may be the end of the year.
void RepaymentRequests::GenereDemande(int Index, TDateTime D, Money Montant, const std::string& Etat)
{
    const TDateTime aujourdhui = FBase.Maintenant();
    const std::int64_t numero =
        FBase.Numerotation().NumeroPieceCreer(foundation::TTypePiece::tpDDR, aujourdhui);
    const std::string piece =
        FBase.Numerotation().NumeroPieceNormalise(foundation::TTypePiece::tpDDR, aujourdhui, numero);
    const std::string libelle =
        session::IBaseNumerotation::LibelleFactureNormalise(aujourdhui, FMutual.GetNom(Index), numero);

    TComptaLignes lignes(libelle, TSaisieProprietaire::spMutualisation, foundation::DateOf(D), FBase, piece);
    // Both lines carry the same amount. The debit on the counterparty account is the line
    // DejaDemande looks for later.
    lignes.Add(false, FMutual.GetRacineCompteMutualisation(Index), Montant, kAucunAnalytique,
               kAucunAnalytique, kAucunAnalytique, true, 0, 0, 0, libelle,
               FMutual.GetRacineCompteMutualisationInterne(Index));
    lignes.AddDebit(FMutual.GetCompteTiers(Index), Montant, kAucunAnalytique, kAucunAnalytique,
                    kAucunAnalytique, libelle);
    // Set before Genere, which posts from this object. A shared entry left without this date would
    // be taken by DateSaisies as one still to share.
    lignes.DateMutualisation = D;
    lignes.Numerofacture = numero;
    lignes.Genere(true, foundation::TMultiLigneType::MultiLigneFacture);
    if (lignes.GenereError()) {
        throw EMutualisation(lignes.GenereErrorMsg(), kErreurDemande);
    }
    // No error but no number either: nothing was posted, so there is nothing to list, print or
    // mail.
    if (lignes.LastNumero() == 0) {
        return;
    }
    demandes_.push_back(lignes.LastNumero());

    TGereMultiligne multiligne(FBase);
    std::string document;
    // The document is optional: if the entry is not found or no file results, the request stands
    // and the mail goes without it.
    if (multiligne.AllerAuNumero(lignes.LastNumero())) {
        document = multiligne.RangeFactureDD(FMutual.EtatFacture(), false);
    }
    if (!document.empty()) {
        documents_.push_back(document);
    }

    if (!EnvoiEmail) {
        return;
    }
    const std::string adresse = FBase.Numerotation().CourrielClient(FMutual.GetCompteTiers(Index));
    // The request is already posted at this point; a missing address only leaves the sending to
    // the user.
    if (adresse.empty()) {
        foundation::Interaction().ShowMessage("Pas de courriel initialisé pour " + FMutual.GetNom(Index) +
                                              ". Faites l'envoi manuellement");
        return;
    }
    if (!EnvoieMail) {
        return;
    }
    RepaymentMail mail{FMutual.MailExpediteur(),
                       FMutual.MailSujet(),
                       FMutual.MailTexte(),
                       FMutual.MailSignature(),
                       adresse,
                       {}};
    // The request's document comes first, then the general statement; either may be empty and is
    // then skipped.
    for (const std::string& fichier : {document, Etat}) {
        if (!fichier.empty()) {
            mail.PiecesJointes.push_back(fichier);
        }
    }
    EnvoieMail(mail);
    // The texts left in the mail after the callback become the settings, so the next partner's
    // mail in this run starts from them. They are not written to the file store here.
    FMutual.SetMailExpediteur(mail.Expediteur);
    FMutual.SetMailSujet(mail.Sujet);
    FMutual.SetMailTexte(mail.Texte);
    FMutual.SetMailSignature(mail.Signature);
}

// Moves the entries from "still to share" to "already shared" and returns their identifiers, which
// Genere passes on to the services. There is no status test, so deleted entries are dated too.
std::vector<std::int64_t> RepaymentRequests::DateSaisies(TDateTime D)
{
    auto& rest = FBase.RestClient();
    std::vector<std::int64_t> ids;
    for (auto& saisie :
         rest.RetrieveRows<data::TSQLSaisie>("(Mutualisation=?) and (DateMutualisation is Null) and "
                                             "(Exercice=?)",
                                             {Value(true), Value(FBase.AnneeExercice())})) {
        saisie.DateMutualisation = D;
        rest.Update(saisie, {"DateMutualisation"});
        ids.push_back(saisie.ID);
    }
    return ids;
}

// False means missing paths, nothing to share or a failed ledger generation; a failed posting
// throws instead.
bool RepaymentRequests::Genere(foundation::TProgress* Progress)
{
    demandes_.clear();
    documents_.clear();
    if (!isInitRacines(FBase)) {
        foundation::Interaction().ShowMessage(
            "Vous devez réinitialiser les chemins de génération des DDR dans le client " +
            session::IBaseComptable::AdressePortailWeb() +
            " : Menu \"Paramétrage\" ergo \"Paramétrage des pièces comptables\"");
        return false;
    }
    FMutual.ReCalculMontantRemboursement();
    // When products equal or exceed charges, no request is made and the entries stay undated for a
    // later run.
    if (FMutual.TotalARembourser() <= Money()) {
        return false;
    }
    const TDateTime D = DateMutualisation();
    // The name holds the day, so runs on the same date D share one statement. ExporteEtat is
    // called only when that file does not exist.
    const std::string etat = session::IBaseComptable::MoteurComptable()->getAchatRacine(FBase) +
                             foundation::FormatDateTime("dd-mm-yy", D, foundation::FrenchFormatSettings()) +
                             " Etats générique DDR.pdf";
    // a statement written by an earlier run of the day is the one its mails already carried
    const bool avecEtat = std::filesystem::is_regular_file(etat) || (ExporteEtat && ExporteEtat(etat));

    const int nombre = FMutual.NbPartenaire();
    // The loop makes nombre + 1 steps, counting the support, and the four stages after it one
    // each.
    auto progress = foundation::TProgress::CreateSubProgress(Progress, static_cast<std::uint32_t>(nombre) + 5,
                                                             "Génération en cours ...");

    // The shared entries still undated: a request posted after the oldest of them belongs to
    // an interrupted run over the same entries.
    std::int64_t premiere = std::numeric_limits<std::int64_t>::max();
    for (const auto& saisie : FBase.RestClient().RetrieveRows<data::TSQLSaisie>(
             "(Mutualisation=?) and (DateMutualisation is Null) and (Exercice=?) and (Status<>?)",
             {Value(true), Value(FBase.AnneeExercice()),
              Value(static_cast<std::int64_t>(foundation::TStatusSaisie::statusSupprimee))})) {
        premiere = std::min(premiere, saisie.ID);
    }

    // With three partners at 100 each and a run stopped after the first, the remainders are 0, 100
    // and 100, so only the last two are asked.
    for (int i = 0; i <= nombre; ++i) {
        const Money reste = FMutual.GetMontantARembourser(i) - DejaDemande(i, premiere);
        if (TObjetMutualisation::GetIsPivot(i)) {
            if (VirementInterne && FMutual.GetCompteBanque(0) != FMutual.CompteBanqueMutualisation() &&
                reste > Money()) {
                GenereVirement(D, reste);
            }
        } else if (reste > Money()) {
            GenereDemande(i, D, reste, avecEtat ? etat : std::string());
        }
        foundation::Next(progress.get());
    }

    // Must follow the loop: dating the entries earlier would remove them from the amounts to
    // share, and a failure midway would leave the other partners unasked.
    const auto ids = DateSaisies(D);
    foundation::Next(progress.get());
    if (!ids.empty()) {
        FBase.Services().GenereSaisie(ids);
    }
    foundation::Next(progress.get());
    const auto* utilisateur = FBase.Utilisateur();
    const auto resultat = FBase.LanceGeneration(
        foundation::TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgToutExercice,
        static_cast<int>(FBase.AnneeExercice()), FBase.DebutExercice(), FBase.FinExercice(),
        utilisateur != nullptr ? utilisateur->ID : 0, "(Secteur=1)", false, foundation::TGEOption::geoDateOp);
    foundation::Next(progress.get());
    // The requests are posted and the entries dated by now, so false does not mean that nothing
    // was done.
    if (resultat == foundation::TNiveauErreur::neError) {
        foundation::Interaction().ShowMessage("Erreur lors de la génération");
        return false;
    }
    // Runs after the generation because the amounts come from ledger lines; the totals now show
    // the entries as shared.
    FMutual.ReCalculMontantRemboursement();
    foundation::Next(progress.get());
    return true;
}

} // namespace ardela::accounting
