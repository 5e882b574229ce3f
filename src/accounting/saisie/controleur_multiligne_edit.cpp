/*
 * Drives the edit screen of one multi-line entry without its display: gm_ holds the entry's header
 * and gs_ its lines plus, for the types that have one, the counterpart row. An operation first
 * checks the state, rights and bank-reconciliation warning that concern it, then acts through gs_,
 * then has gm_ refresh the header totals that the texts read. An edit runs from Nouveau or
 * Deverouiller to Valider or Annule, and most operations on the lines refuse to start, or save
 * first, while one is open. Changes that concern the generated accounting set modifiee_, and
 * DeConnect reads it to ask the server for one generation when the screen closes.
 */
#include "accounting/saisie/controleur_multiligne_edit.h"

#include "accounting/saisie/champs_saisie.h"
#include "data/connection/qd_connection.h"
#include "data/model/records_directory.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "session/config/config_keys.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/ecrans/suivi_saisie.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"

#include <cstdlib>

namespace ardela::accounting {

using foundation::Answer;
using foundation::Money;
using foundation::TMultiLigneType;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

namespace {

// One hundred percent in the raw units of Money. Rates are Money values expressed in percent, so a
// raw rate divided by this constant gives the fraction: 20 * kScale over 100 * kScale is 0.20.
constexpr std::int64_t kCentPourcent = 100 * Money::kScale;

void Informe(const std::string& texte)
{
    foundation::Interaction().MessageDialog(
        {texte, foundation::DialogType::Information, foundation::kButtonsOk});
}

// Any answer other than Yes counts as a refusal, so callers can stop on false without telling the
// cases apart.
bool Oui(const std::string& texte, foundation::DialogType type)
{
    return foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsYesNo}) == Answer::Yes;
}

std::string Montant(Money valeur)
{
    return foundation::FormatCurr("# ### ### ##0.000 €", valeur, foundation::FrenchFormatSettings());
}

} // namespace

// The entry can be named directly or, when Multiligne is 0, through one of its lines. An entry
// that cannot be found throws, so a constructed controller is always placed on a header row. The
// order matters: the type is read once gm_ stands on the entry, gs_ is switched to that type, and
// the tracking comes last because it takes the table gs_ provides.
ControleurMultiligneEdit::ControleurMultiligneEdit(session::IBaseComptable& Base, TID Multiligne, TID Saisie)
    : ControleurEcran(Base), numero_(Multiligne)
{
    if (numero_ == 0) {
        Value ventilation;
        // Ventilation carries the number of the entry that owns the line. A missing line or a null
        // value becomes 0, and zero or a negative number is refused below.
        Base.Connection().TryValueFromSQL("SELECT Ventilation FROM saisie WHERE numero = :num",
                                          {Value(Saisie)}, ventilation);
        numero_ = ventilation.ToInt64Or(0);
        if (numero_ <= 0) {
            throw EMultiLigneEditException(kIntrouvable);
        }
    }
    Base.ConstruitPlanPremiereUtilisation();
    gm_ = std::make_unique<TGereMultiligne>(Base);
    if (!gm_->AllerAuNumero(numero_)) {
        throw EMultiLigneEditException(kIntrouvable);
    }
    type_ = gm_->Typer();
    gs_ = std::make_unique<TGereSaisie>(Base, TTypeOperation::C_OPERATION_NULL,
                                        TGereSaisieOptions{TGereSaisieOption::gsoDropdown});
    gs_->BasculeModeMultiligne(type_, numero_);
    // A counterpart row with a positive proprietaire may not be changed from here, and neither may
    // that of a closed entry. ChangeContrePartie tests the flag set by these two cases before
    // doing anything.
    if (auto* bis = gs_->TableSaisieBis(); bis != nullptr && !bis->IsEmpty()) {
        contrePartieVerrouillee_ = Entier(*bis, "proprietaire") > 0;
    }
    if (gm_->IsCloturer()) {
        contrePartieVerrouillee_ = true;
    }
    suivi_ = std::make_unique<session::SuiviSaisie>(*this, gs_->TableSaisie(), modifieLigne_);
}

ControleurMultiligneEdit::~ControleurMultiligneEdit() = default;

// The type has a counterpart when the header engine gives it a side. Such an entry has no debit
// and credit tabs, and its lines need a counterpart account before they can be created.
bool ControleurMultiligneEdit::AvecContrePartie(TMultiLigneType Type)
{
    return TGereMultiligne::CoteContrePartie(Type).has_value();
}

void ControleurMultiligneEdit::Connect(TID Saisie)
{
    if (auto* utilisateur = Base().Utilisateur()) {
        demandeDeverouillage_ = utilisateur->GetInfoRecopie(data::ListeEcran::LE_MultiligneEdit).Deverouille;
    }
    // The debit or credit tab must be chosen before the line is loaded, because it decides which
    // lines the table works on. The tab follows the side of the requested line; without a line, or
    // when its origin cannot be read, debit is taken. origine is compared only after GetOrigine
    // has succeeded.
    if (!AvecContrePartie(type_)) {
        TTypeOperation origine{};
        ChoisitOnglet(Saisie > 0 && TGereSaisie::GetOrigine(Base(), Saisie, origine) &&
                              origine == TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT
                          ? 1
                          : 0);
    }
    DemarreVerrouille();
    if (Saisie > 0) {
        Charge(Saisie);
    } else {
        Last();
    }
}

// A refusal by Arrete keeps the screen open and leaves modifiee_ set, so the generation is still
// due at the next attempt.
bool ControleurMultiligneEdit::DeConnect(bool Forcee)
{
    if (!Arrete(Forcee)) {
        return false;
    }
    if (modifiee_) {
        // Cleared before the call, so that a second DeConnect does not start the same generation
        // again.
        modifiee_ = false;
        GenereOuSignale(Base(), "la multiligne " + std::to_string(numero_),
                        [this] { Base().Services().GenereMultiligne(numero_, false); });
    }
    return true;
}

// An open edit is saved before the table changes side; if the save gives no number, the current
// tab stays. Entries with a counterpart ignore the call.
void ControleurMultiligneEdit::ChoisitOnglet(int Onglet)
{
    if (AvecContrePartie(type_)) {
        return;
    }
    if (EnSaisie() && Valider() == 0) {
        return;
    }
    gs_->SetTypeUtilisation(Onglet == 1 ? TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT
                                        : TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
}

int ControleurMultiligneEdit::Onglet() const
{
    return gs_->TypeUtilisation() == TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT ? 1 : 0;
}

// Gives 0 for an empty table and also for a row being inserted, which is not stored yet. Callers
// that test for a positive number therefore refuse to delete, restore, unlock or flag an unsaved
// row.
TID ControleurMultiligneEdit::IDCourant() const
{
    return Table().IsEmpty() || EnInsertion() ? 0 : Entier(Table(), "ID");
}

bool ControleurMultiligneEdit::EnSaisie() const
{
    const auto etat = Table().State();
    return etat == data::TDataSetState::dsEdit || etat == data::TDataSetState::dsInsert;
}

bool ControleurMultiligneEdit::EnInsertion() const
{
    return Table().State() == data::TDataSetState::dsInsert;
}

bool ControleurMultiligneEdit::Pointee() const
{
    return gm_->TableMultiLigne().FieldValue("Pointer").ToBooleanOr(false);
}

// Returns true when the operation may go on, either because no warning is due or because the
// person accepted it. For the counterpart, a reconciled header or a single reconciled line is
// enough to ask. For an ordinary line, only a reconciled header whose Allecritures is unticked
// asks: with Allecritures ticked, the same change passes without a question.
bool ControleurMultiligneEdit::GardePointee(bool ContrePartie)
{
    const bool demande =
        ContrePartie ? Pointee() || gm_->GetCountSaisiePointee() > 0
                     : Pointee() && !gm_->TableMultiLigne().FieldValue("Allecritures").ToBooleanOr(false);
    return !demande || Oui(kAvertissementPointee, foundation::DialogType::Warning);
}

std::string ControleurMultiligneEdit::CompteContrePartie() const
{
    auto* bis = gs_->TableSaisieBis();
    return bis == nullptr || bis->IsEmpty() ? std::string() : Texte(*bis, "CodeArticle");
}

// Creates or updates the counterpart row. False means that nothing was stored: locked counterpart,
// edit in progress, identical values, refused question or a row left unposted. The account and
// Libre come from the caller, the other values from the header.
bool ControleurMultiligneEdit::ChangeContrePartie(const std::string& Compte, const std::string& Libre)
{
    auto* bis = gs_->TableSaisieBis();
    if (bis == nullptr || contrePartieVerrouillee_ || EnSaisie()) {
        return false;
    }
    const bool nouveau = bis->IsEmpty();
    const std::string ancien = CompteContrePartie();
    const bool compteChange = ancien != Compte;
    // With no row yet, the call goes on even when the values look equal, because the row itself
    // has to be created.
    if (!compteChange && !nouveau && Texte(*bis, "Libre") == Libre) {
        return false;
    }
    if (!GardePointee(true)) {
        return false;
    }
    // Only a change of account on an existing row, with reconciled lines present, cancels the
    // reconciliation. It has its own question, so the person may answer two in a row; changing
    // Libre alone never sets depointe.
    bool depointe = false;
    if (compteChange && !nouveau && gm_->GetCountSaisiePointee() > 0) {
        if (!Oui("Vous avez changer le compte, la multiligne sera dépointée !\n\nVoulez-vous continuer ?",
                 foundation::DialogType::Warning)) {
            return false;
        }
        depointe = true;
    }
    const auto& entete = gm_->TableMultiLigne();
    if (nouveau) {
        bis->Append();
    } else {
        bis->Edit();
    }
    // The counterpart of an expense is placed on the credit side and that of the other types on
    // the debit side.
    const TTypeOperation origine = type_ == TMultiLigneType::MultiLigneDepense
                                       ? TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT
                                       : TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    try {
        gs_->MetAjourContreEcriture(numero_, Compte, Texte(entete, "Libelle"), Entier(entete, "Secteur"),
                                    entete.FieldValue("DateOperation").ToDateTimeOr({}), origine, depointe,
                                    Texte(entete, "InfoCompte"),
                                    Libre.empty() ? Texte(entete, "Libre") : Libre,
                                    Texte(entete, "NumeroPiece"));
    } catch (...) {
        // The row was put in insert or edit above, so a failure must take it out of that state
        // before the exception goes on; otherwise the table would keep a half-filled row.
        if (bis->State() != data::TDataSetState::dsBrowse) {
            bis->Cancel();
        }
        throw;
    }
    // A row that is still in edit after a normal return was not posted. It is dropped and the call
    // reports failure, without touching modifiee_ or the totals.
    if (bis->State() != data::TDataSetState::dsBrowse) {
        bis->Cancel();
        return false;
    }
    modifiee_ = true;
    RecalculeTotaux();
    return true;
}

// Starts a line on the current side, filled from the header. An open edit is saved first, and its
// failure stops the creation, so no typed value is lost.
bool ControleurMultiligneEdit::Nouveau()
{
    if (EnSaisie() && Valider() == 0) {
        return false;
    }
    if (AvecContrePartie(type_) && CompteContrePartie().empty()) {
        Informe(kSansTresorerie);
        return false;
    }
    if (!GardePointee(false)) {
        return false;
    }
    const auto& entete = gm_->TableMultiLigne();
    gs_->Nouveau(Entier(entete, "Secteur"));
    auto& table = Table();
    // A label already set by the line engine is kept; the header's label only fills an empty one.
    // The fields below are overwritten in all cases.
    if (Texte(table, "Libelle").empty()) {
        table.SetFieldValue("Libelle", entete.FieldValue("Libelle"));
    }
    for (const char* champ : {"DateOperation", "Secteur", "InfoCompte", "Libre", "NumeroPiece"}) {
        table.SetFieldValue(champ, entete.FieldValue(champ));
    }
    // Reset after the last assignment, so that a line holding only its default values does not
    // count as modified by the person.
    modifieLigne_ = false;
    SetVerrouille(false);
    return true;
}

// The totals shown are fields of the header row, not sums made here, so operations that can alter
// an amount or a side must call this afterwards or the balance texts would be out of date.
void ControleurMultiligneEdit::RecalculeTotaux()
{
    gm_->ModifieCourantEcriture(false);
}

// Returns the number of the saved line, or 0 when no edit was open or the save did not succeed.
// Only a success refreshes the totals and locks the screen again.
TID ControleurMultiligneEdit::Valider()
{
    if (!EnSaisie()) {
        return 0;
    }
    // Set before the save, so a save that fails or throws part-way still leads to a generation on
    // closing.
    modifiee_ = true;
    // On entries with a counterpart, each saved line carries the counterpart's account in
    // ModePaiement. It is written here, just before saving, to follow the account currently
    // chosen.
    if (AvecContrePartie(type_)) {
        Table().SetFieldValue("ModePaiement", Value(CompteContrePartie()));
    }
    gs_->CheckCmptInterne();
    const TID id = gs_->Valider(nullptr, false, false, true);
    if (id > 0) {
        RecalculeTotaux();
        SetVerrouille(true);
    }
    return id;
}

void ControleurMultiligneEdit::Annule()
{
    gs_->AnnuleModification();
    SetVerrouille(true);
}

// During an edit this abandons the edit and deletes nothing, yet returns true. Otherwise the tests
// run from left to right, so the reconciliation question comes before the deletion and a refusal
// leaves the line as it was.
bool ControleurMultiligneEdit::Supprimer()
{
    if (EnSaisie()) {
        Annule();
        return true;
    }
    if (IDCourant() <= 0 || !GardePointee(false) || !gs_->EffaceCourant(false)) {
        return false;
    }
    modifiee_ = true;
    RecalculeTotaux();
    return true;
}

// Like Supprimer, it abandons an open edit and returns true. A line cannot be restored while its
// header is itself deleted.
bool ControleurMultiligneEdit::Restaurer()
{
    if (EnSaisie()) {
        Annule();
        return true;
    }
    if (IDCourant() <= 0) {
        return false;
    }
    if (gm_->GetStatus() == TStatusSaisie::statusSupprimee) {
        Informe(kRefusRestauration);
        return false;
    }
    if (!GardePointee(false) || !gs_->RestaureCourant(false)) {
        return false;
    }
    modifiee_ = true;
    RecalculeTotaux();
    return true;
}

// Opens the current line for editing. The tests that need no answer come first, so a line that
// cannot be changed never raises a question; the confirmation then depends on the user's setting
// read in Connect.
bool ControleurMultiligneEdit::Deverouiller()
{
    if (IDCourant() <= 0 || EnSaisie() || !gs_->ModifiableCourant() || !GardePointee(false)) {
        return false;
    }
    if (demandeDeverouillage_ && foundation::Interaction().MessageDialog(
                                     {"Voulez-vous déverrouiller cette ligne comptable ?",
                                      foundation::DialogType::Confirmation,
                                      {foundation::Button::Ok, foundation::Button::Cancel}}) != Answer::Ok) {
        return false;
    }
    Table().Edit();
    return true;
}

bool ControleurMultiligneEdit::ValidationComptable()
{
    // The condition is computed again from the current facts instead of relying on the button's
    // state: a stored draft line, an entry that is not closed and no edit in progress.
    if (!Actions().ValidationComptable ||
        !Oui(kQuestionValidationComptable, foundation::DialogType::Warning)) {
        return false;
    }
    if (!gs_->SetStatus(TStatusSaisie::statusApprouvee, true, nullptr)) {
        return false;
    }
    modifiee_ = true;
    return true;
}

bool ControleurMultiligneEdit::AVerifier()
{
    if (IDCourant() <= 0 || !Base().ContexteUtilisateur().EditerCompta()) {
        return false;
    }
    // The state is read before the toggle, which may change it. An edit that was already open
    // stays unlocked, while a toggle made outside an edit ends locked. modifiee_ is left alone, so
    // this flag by itself causes no generation on closing.
    const bool enSaisie = EnSaisie();
    const bool fait = gs_->BasculeAVerifier();
    if (fait && !enSaisie) {
        SetVerrouille(true);
    }
    return fait;
}

// Depends only on the facts received, so it can be checked without a database. For example, a
// deleted line with the Ajout right, outside an edit, offers Restaurer but not Effacer,
// Deverouiller or ValidationComptable, since ligneModifiable requires a draft.
ActionsMultiligneEdit ControleurMultiligneEdit::CalculeActions(const FaitsMultiligneEdit& F)
{
    const bool ligneModifiable = !F.Vide && F.Status == TStatusSaisie::statusBrouillard && !F.Cloturee;
    ActionsMultiligneEdit a;
    a.Nouveau = !F.Cloturee && !F.EnSaisie && F.EnteteModifiable && F.Ajout;
    a.Valider = !F.Cloturee && !F.Verrouille && F.EnSaisie;
    a.Effacer = F.EnteteModifiable && ligneModifiable && F.Suppression && !F.EnSaisie;
    a.Restaurer = !F.Vide && F.Status == TStatusSaisie::statusSupprimee && F.Ajout && !F.EnSaisie;
    a.Deverouiller = F.Edition && ligneModifiable && !F.EnSaisie;
    a.Inverser = a.Nouveau && F.Type == TMultiLigneType::MultiLigneClassique;
    a.ValidationComptable = ligneModifiable && !F.EnSaisie;
    a.AVerifier = F.EditerCompta && !F.Vide;
    return a;
}

FaitsMultiligneEdit ControleurMultiligneEdit::Faits() const
{
    const auto& droits = Base().Autorisations().Droits().DroitsCompta;
    FaitsMultiligneEdit f;
    f.Ajout = droits.Contains(data::TDroitCompta::dcAjout);
    f.Edition = droits.Contains(data::TDroitCompta::dcEdition);
    f.Suppression = droits.Contains(data::TDroitCompta::dcSuppression);
    f.EditerCompta = Base().ContexteUtilisateur().EditerCompta();
    f.Cloturee = gm_->IsCloturer();
    f.EnteteModifiable = gm_->IsModifiable();
    f.EnSaisie = EnSaisie();
    f.Verrouille = Verrouille();
    // An unsaved insertion also counts as empty here, which withholds the actions that need a
    // stored line. The status then falls back to draft so that the line engine is not asked about
    // a missing row.
    f.Vide = IDCourant() <= 0;
    f.Status = f.Vide ? TStatusSaisie::statusBrouillard : gs_->GetStatus(nullptr);
    f.Type = type_;
    return f;
}

bool ControleurMultiligneEdit::BoutonRestaurer() const
{
    return IDCourant() > 0 && gs_->GetStatus(nullptr) == TStatusSaisie::statusSupprimee;
}

bool ControleurMultiligneEdit::AVerifierAffiche() const
{
    return !Table().IsEmpty() && Table().FieldValue("Averifier").ToBooleanOr(false);
}

std::string ControleurMultiligneEdit::TexteStatusLigne() const
{
    return Table().IsEmpty() && !EnInsertion() ? std::string() : gs_->GetStatusDisplayLabel(nullptr);
}

std::string ControleurMultiligneEdit::TexteSecteur() const
{
    if (Table().IsEmpty() && !EnInsertion()) {
        return {};
    }
    const TID secteur = Entier(Table(), "Secteur");
    return Base().SecteurNameByID(secteur) + " (" + std::to_string(secteur) + ")";
}

std::string ControleurMultiligneEdit::TexteStatusEntete() const
{
    return gm_->GetStatusDisplayLabel();
}

std::string ControleurMultiligneEdit::TexteDebit() const
{
    return Montant(gm_->TableMultiLigne().FieldValue("TotalDebit").ToMoneyOr({}));
}

std::string ControleurMultiligneEdit::TexteCredit() const
{
    return Montant(gm_->TableMultiLigne().FieldValue("TotalCredit").ToMoneyOr({}));
}

// Null totals count as zero. The comparison is exact, with no tolerance, so the smallest
// difference in Money shows as an imbalance.
bool ControleurMultiligneEdit::Desequilibre() const
{
    const auto& entete = gm_->TableMultiLigne();
    return entete.FieldValue("TotalDebit").ToMoneyOr({}) != entete.FieldValue("TotalCredit").ToMoneyOr({});
}

// The difference is shown without its sign: a debit of 100 against a credit of 120 gives 20. A
// balanced entry gives an empty text.
std::string ControleurMultiligneEdit::TexteDifference() const
{
    if (!Desequilibre()) {
        return {};
    }
    const auto& entete = gm_->TableMultiLigne();
    Money ecart =
        entete.FieldValue("TotalDebit").ToMoneyOr({}) - entete.FieldValue("TotalCredit").ToMoneyOr({});
    return Montant(ecart.IsNegative() ? -ecart : ecart);
}

// 100.00 at 20 % gives 20.00. A half cent goes to the even cent: 12.50 at 5 % is 0.625 and becomes
// 0.62.
Money ControleurMultiligneEdit::MontantTVA(Money Base, Money TauxPourcent)
{
    // base × rate kept exact in ten-thousandths of ten-thousandths, then one rounding to the cent
    return (Base * TauxPourcent.Raw()).Divide(kCentPourcent, foundation::Rounding::HalfEvenToCent);
}

std::string ControleurMultiligneEdit::CaptionTVA(BoutonTVA Bouton, const std::string& Credit,
                                                 const std::string& Debit)
{
    switch (Bouton) {
    case BoutonTVA::FranceAchat:
        return "TVA France\rAchat : " + Debit;
    case BoutonTVA::FranceVente:
        return "TVA France\rVente : " + Credit;
    case BoutonTVA::Europe:
        return "TVA Europe - Achat (sans TVA)\rCrédit : " + Credit + " / Débit : " + Debit;
    case BoutonTVA::Monde:
        return "TVA Hors Europe\rCrédit : " + Credit + " / Débit : " + Debit;
    }
    return {};
}

std::string ControleurMultiligneEdit::CaptionTVA(BoutonTVA Bouton) const
{
    const auto tva = Base().Fichiers().InfoConfig().TVAConfig();
    switch (Bouton) {
    case BoutonTVA::FranceAchat:
        return CaptionTVA(Bouton, {}, tva->AchatFrance);
    case BoutonTVA::FranceVente:
        return CaptionTVA(Bouton, tva->VenteFrance, {});
    case BoutonTVA::Europe:
        return CaptionTVA(Bouton, tva->AchatEuropeCredit, tva->AchatEuropeDebit);
    case BoutonTVA::Monde:
        return CaptionTVA(Bouton, tva->AchatMondeCredit, tva->AchatMondeDebit);
    }
    return {};
}

// Adds VAT computed on the whole entry, not on the current line. The France buttons fill one side
// only; Europe and Monde post the same amount to credit and to debit, so the two lines cancel out
// in the balance, and they are accepted only on a classic entry.
bool ControleurMultiligneEdit::GenereTVA(BoutonTVA Bouton, Money TauxPourcent)
{
    if (EnSaisie()) {
        return false;
    }
    const auto tva = Base().Fichiers().InfoConfig().TVAConfig();
    std::string credit;
    std::string debit;
    bool vente = false;
    switch (Bouton) {
    case BoutonTVA::FranceVente:
        credit = tva->VenteFrance;
        vente = true;
        break;
    case BoutonTVA::FranceAchat:
        debit = tva->AchatFrance;
        break;
    case BoutonTVA::Europe:
        credit = tva->AchatEuropeCredit;
        debit = tva->AchatEuropeDebit;
        break;
    case BoutonTVA::Monde:
        credit = tva->AchatMondeCredit;
        debit = tva->AchatMondeDebit;
        break;
    }
    if ((Bouton == BoutonTVA::Europe || Bouton == BoutonTVA::Monde) &&
        type_ != TMultiLigneType::MultiLigneClassique) {
        Informe(kRefusTypeTVA);
        return false;
    }
    // the lines deleted from the entry give no VAT
    Value somme;
    // A sale is based on the accounts starting with 7, the three other buttons on those starting
    // with 6. With no matching line the sum is null, becomes zero, and the call stops below
    // without writing.
    Base().Connection().TryValueFromSQL(
        "SELECT SUM(Montant) FROM SAISIE WHERE (Ventilation=:v) and (Status<>1) and "
        "(CodeArticle like :c)",
        {Value(numero_), Value(std::string(vente ? "7%" : "6%"))}, somme);
    const Money montant = MontantTVA(somme.ToMoneyOr({}), TauxPourcent);
    if (montant.IsZero()) {
        Informe(vente ? "Aucun compte de recette trouvé" : "Aucun compte de dépense trouvé");
        return false;
    }
    const auto& entete = gm_->TableMultiLigne();
    // Trailing zeros are dropped from the rate in the label, so 20.00 is written 20 and 5.50
    // becomes 5,5.
    std::string taux =
        foundation::FormatFloat("0.####", TauxPourcent.ToDouble(), foundation::FrenchFormatSettings());
    TLigneMultiligne ligne;
    ligne.DateOp = entete.FieldValue("DateOperation").ToDateTimeOr({});
    ligne.Montant = montant;
    ligne.Libelle = Texte(entete, "Libelle") + " TVA " + taux + " %";
    ligne.Tresorerie = CompteContrePartie();
    ligne.NumeroPiece = Texte(entete, "NumeroPiece");
    ligne.NumeroMultiligne = numero_;
    {
        // The VAT lines and the counterpart's new amount are committed together, so a failure
        // between them cannot leave the lines stored with the former counterpart amount. The
        // update guard is declared second and is therefore released before the transaction object.
        data::ConnectionTransaction transaction(Base().Connection());
        const foundation::UpdateGuard<TGereSaisie> miseAJour(*gs_);
        for (const auto& [compte, origine] :
             {std::pair{credit, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT},
              std::pair{debit, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT}}) {
            // An empty account means that this side has nothing to post: the unused side of a
            // France button, or an account left blank in the configuration.
            if (compte.empty()) {
                continue;
            }
            ligne.Compte = compte;
            ligne.TypeOp = origine;
            gs_->ModifieOuAjouteSaisieMultiligne(ligne);
        }
        // Must follow the loop, so that the counterpart takes the lines just written into account.
        gs_->MetAjourMontantContreEcriture();
        transaction.Commit();
    }
    RecalculeTotaux();
    modifiee_ = true;
    SetVerrouille(true);
    return true;
}

// Zero marks the value to find among the net amount, the rate and the gross amount. Two or three
// zeros leave too little to compute and give no result. With none at zero, the gross amount is
// recomputed from the other two.
std::optional<ConversionTVA> ControleurMultiligneEdit::Convertit(const ConversionTVA& V)
{
    const int zeros = static_cast<int>(V.HT.IsZero()) + static_cast<int>(V.Taux.IsZero()) +
                      static_cast<int>(V.TTC.IsZero());
    if (zeros >= 2) {
        return std::nullopt;
    }
    // The rate plus one hundred percent, in raw units: at 20 % it stands for 120 %. Only a rate of
    // -100 % makes it zero, and that is refused before any of the three formulas.
    const std::int64_t diviseur = V.Taux.Raw() + kCentPourcent;
    if (diviseur == 0) {
        throw foundation::Error("Un taux de -100 % ne permet pas de convertir les montants.");
    }
    ConversionTVA r = V;
    if (V.HT.IsZero()) {
        // Gross 120 at 20 % gives 120 × 100 / 120, that is 100 net.
        r.HT = (V.TTC * kCentPourcent).Divide(diviseur, foundation::Rounding::HalfEvenToCent);
    } else if (V.Taux.IsZero()) {
        // Gross 120 over net 100 gives 120 %, and removing 100 leaves a rate of 20. HT cannot be
        // zero in this branch, and the rate is rounded to two decimals.
        r.Taux = (V.TTC * kCentPourcent).Divide(V.HT.Raw(), foundation::Rounding::HalfEvenToCent) -
                 Money::FromUnits(100);
    } else {
        r.TTC = (V.HT * diviseur).Divide(kCentPourcent, foundation::Rounding::HalfEvenToCent);
    }
    return r;
}

// Moves the current line of an opening balance to another sector, after a choice and a
// confirmation. The change goes through Valider like a typed one, so it refreshes the totals and
// counts for the generation.
bool ControleurMultiligneEdit::ChangeSecteurLigneCourante(const DemandeSecteur& Demande)
{
    if (type_ != TMultiLigneType::MultiLigneANouveau) {
        Informe(kSecteurReserveANouveaux);
        return false;
    }
    if (EnSaisie()) {
        Informe("Veuillez valider vos modifications en cours avant d'exécuter cette modification");
        return false;
    }
    if (IDCourant() <= 0 || !gs_->ModifiableCourant()) {
        return false;
    }
    // A missing callback is treated like a cancelled choice: both give 0 and end the call
    // silently.
    const TID nouveau = Demande ? Demande(kQuestionSecteurLigne) : 0;
    if (nouveau <= 0) {
        return false;
    }
    auto& table = Table();
    const TID ancien = Entier(table, "Secteur");
    if (nouveau == ancien) {
        Informe(kMemeSecteur);
        return false;
    }
    auto& rest = Base().RestClient();
    const std::string question = "La ligne \"" + Texte(table, "Libelle") +
                                 "\" va être basculés du secteur \"" +
                                 data::TSQLSecteur::GetNom(rest, ancien) + "\" à \"" +
                                 data::TSQLSecteur::GetNom(rest, nouveau) + "\"\rVoulez-vous continuer?";
    if (foundation::Interaction().MessageDialog({question,
                                                 foundation::DialogType::Confirmation,
                                                 {foundation::Button::Ok, foundation::Button::Cancel}}) !=
        Answer::Ok) {
        return false;
    }
    table.Edit();
    table.SetFieldValue("Secteur", Value(nouveau));
    return Valider() > 0;
}

bool ControleurMultiligneEdit::InverseLigneCourante()
{
    if (EnSaisie()) {
        Informe(kValidezAvantInversion);
        return false;
    }
    if (type_ != TMultiLigneType::MultiLigneClassique || IDCourant() <= 0 || !gs_->ModifiableCourant()) {
        return false;
    }
    auto& table = Table();
    const auto origine = static_cast<TTypeOperation>(Entier(table, "Origine"));
    table.Edit();
    // Debit becomes credit, and any other origin becomes debit.
    table.SetFieldValue("Origine", Value(Rang(origine == TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT
                                                  ? TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT
                                                  : TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT)));
    return Valider() > 0;
}

bool ControleurMultiligneEdit::InverseToutesLignes()
{
    if (EnSaisie()) {
        Informe(kValidezAvantInversion);
        return false;
    }
    if (type_ != TMultiLigneType::MultiLigneClassique) {
        return false;
    }
    // This works on the entry's stored lines directly, not through the open table. The table must
    // therefore be refreshed before it shows the new sides, and modifiee_ is set by hand because
    // Valider is not involved.
    TGereMultiligne::InverseSens(Base(), numero_);
    modifiee_ = true;
    Table().Refresh();
    RecalculeTotaux();
    return true;
}

std::string ControleurMultiligneEdit::FiltreEcritures() const
{
    const TID id = IDCourant();
    // Without a stored line, the condition 1=2 matches nothing, so the list stays empty instead of
    // showing the entries of other lines.
    return id <= 0 ? std::string("1=2")
                   : TGereSaisie::DonneFiltreMormotDesEcrituresLieeAUneSaisie(id, "NumeroSaisie") +
                         " and (Exercice=" + std::to_string(Base().AnneeExercice()) + ")";
}

bool ControleurMultiligneEdit::MessagesVisibles() const
{
    return IDCourant() > 0 && Entier(Table(), "StatusErreur") != 0;
}

// The caller must bind Exo and Sect. The line number is not tested here, so MessagesVisibles
// should be consulted first: it requires a stored line with a nonzero StatusErreur.
std::string ControleurMultiligneEdit::FiltreMessages() const
{
    return "(Exercice=:Exo) and (Secteur=:Sect) and   ((TableReference='Saisie') and (" +
           TGereSaisie::DonneFiltreMormotDesEcrituresLieeAUneSaisie(IDCourant(), "IDReference") + "))";
}

// Moving is refused during an edit, so the row being typed is not left behind. Going to the last
// line of an empty table returns false.
bool ControleurMultiligneEdit::AllerA(const session::MouvementListe& Mouvement)
{
    if (EnSaisie()) {
        return false;
    }
    if (Mouvement.Dernier) {
        Table().Last();
        return !Table().IsEmpty();
    }
    return gs_->AllerAuNumero(Mouvement.ID);
}

} // namespace ardela::accounting
