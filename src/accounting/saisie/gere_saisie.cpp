/*
 * Manages the accounting entries of a screen, the rows of the Saisie table: it filters them, fills
 * new ones, checks them and saves them. Valider is the path of a full save: IsValidable checks and
 * completes the row, ValideOuSignale posts, signs and audits it, then Genere asks the server for
 * its ledger lines unless a multi-line is open. The kind of operation and the multi-line number
 * are shared state that decides the filter, the origin of new rows and the counterpart, so they
 * must be set before rows are added. Deletion changes a status and keeps the row, which lets a
 * restoration bring it back.
 */
#include "accounting/saisie/gere_saisie.h"

#include "accounting/saisie/champs_saisie.h"
#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/edit_guard.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "session/base/comptes_lucratif_list.h"
#include "session/base/moteur_comptable.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_numerotation.h"
#include "session/services/client_rest_service_ardela.h"

#include <algorithm>
#include <filesystem>

namespace ardela::accounting {

using foundation::Answer;
using foundation::ErrorArdeLa;
using foundation::Money;
using foundation::TDateTime;
using foundation::TFormeDon;
using foundation::TMultiLigneType;
using foundation::TNatureDon;
using foundation::TSaisieProprietaire;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

namespace {

constexpr const char* kTableSaisie = "saisie";
// Code written in an analytic column when a result account has no analytic choice; IsValidable
// also compares against it to detect a missing third code.
constexpr const char* kAucunAnalytique = "9999";

// Blank text counts as empty, as does a null. A number does not, even 0, so columns where 0 means
// nothing need their own test, as the member does in IsValidable.
bool EstVide(const Value& value)
{
    return value.HoldsNoValue() || (value.IsText() && foundation::Trim(value.ToText()).empty());
}

TTypeOperation OrigineDe(const data::TQDCustomDataSet& table)
{
    return static_cast<TTypeOperation>(Entier(table, "Origine"));
}

// Opens an edit from the browsing state alone. A row being inserted must stay an insert, because
// ValideOuSignale reads that state to tell an added row from a changed one.
void EnEdition(data::TQDCustomDataSet& table)
{
    if (table.State() == data::TDataSetState::dsBrowse) {
        table.Edit();
    }
}

bool EnSaisie(const data::TQDCustomDataSet& table)
{
    return table.State() == data::TDataSetState::dsEdit || table.State() == data::TDataSetState::dsInsert;
}

// The multi-line kinds whose lines share one counter-part row.
bool AvecContrePartie(TMultiLigneType type)
{
    return type == TMultiLigneType::MultiLigneRecette || type == TMultiLigneType::MultiLigneDepense ||
           type == TMultiLigneType::MultiLigneBordereau || type == TMultiLigneType::MultiLigneFacture ||
           type == TMultiLigneType::MultiLigneDevis;
}

foundation::TVariantList Statut(int status)
{
    foundation::TVariantList champs;
    champs.Add("status", Value(status));
    return champs;
}

} // namespace

// Reduces the message of a failed record check to the quoted name of the column, used as the
// argument of error 100. 'Le champ "Libelle" est obligatoire' gives "Libelle" in quotes; a message
// of another shape is kept whole. Quotes already inside are removed first so that they are not
// doubled.
std::string ChampRefuse(const std::string& message)
{
    constexpr std::string_view debut = "Le champ ";
    constexpr std::string_view fin = " est obligatoire";
    std::string champ = message;
    if (message.starts_with(debut) && message.ends_with(fin)) {
        champ = message.substr(debut.size(), message.size() - debut.size() - fin.size());
    }
    std::erase(champ, '"');
    return "\"" + champ + "\"";
}

// Builds the tables the screen works on. Without gsoDropdown the charts, the member view and the
// internal account helper stay null, which the methods using them test before going on;
// AutoLibelle, for instance, then does nothing.
TGereSaisie::TGereSaisie(session::IBaseComptable& Base, TTypeOperation VTypeUtilisation,
                         TGereSaisieOptions Options)
    : FBase(Base)
{
    // Without an accounting engine the root of the documents stays empty, and
    // NomPieceComptableCourante then finds nothing.
    if (auto* moteur = session::IBaseComptable::MoteurComptable()) {
        fRacinePiece = moteur->getAchatRacine(FBase);
    }
    fTableSaisie = data::CreateTable(FBase.Connection(), "Saisie", FBase.ContexteComptable().SaisieWhere());
    // This must follow the creation of the Saisie table, since setting the kind reads and writes
    // the filter of that table.
    SetTypeUtilisation(VTypeUtilisation);
    if (Options.Contains(TGereSaisieOption::gsoDropdown)) {
        auto& contexte = FBase.ContexteComptable();
        auto& connexion = FBase.Connection();
        const std::string officiel = data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableOfficiel());
        const std::string terminaux = contexte.GetPlanComptableOfficielWhere(true);
        // The same chart is opened three times with the same condition, so that each lookup has
        // its own current row: moving in one does not move the others.
        fTablePosteOff = data::CreateTable(connexion, officiel, terminaux);
        fTableTresorerie = data::CreateTable(connexion, officiel, terminaux);
        fPlanComptableSimpleOff = data::CreateTable(connexion, officiel, terminaux);
        const auto analytique = [&](session::TPlanAnalytiques plan) {
            return data::CreateTable(connexion,
                                     data::TSQLRecord::SQLTableNameOf(
                                         session::TContexteComptableCustom::GetPlanAnalytiqueUser(plan)),
                                     contexte.GetPlanAnalytiqueWhere(plan));
        };
        fPlanAnalytique1 = analytique(session::TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU);
        fPlanAnalytique2 = analytique(session::TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM);
        fPlanAnalytique3 = analytique(session::TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR);
        RefreshAdherent();
        FGereCompteInterne = std::make_unique<TGereCompteInterne>(FBase);
    }
}

TGereSaisie::~TGereSaisie()
{
    // the person's choices outlive the screen; a failure to keep them is only logged
    try {
        // An exception leaving a destructor would end the program, hence the catch around the
        // saving of the menus and of the amount mode.
        for (const auto& [controle, module] : FPopupMenu) {
            module->SaveToBF(FBase);
        }
        if (FModeMontant) {
            FModeMontant->Enregistre(FBase);
        }
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->Log(foundation::TSynLogInfo::sllError,
                     std::string("TGereSaisie : options non enregistrées : ") + e.what());
        }
    }
}

// Gives the account categories offered by two controls: first the main account, then the treasury
// or counterpart account. A receipt offers credit accounts against treasury ones and an expense
// debit accounts against treasury ones, while a free entry offers the visible accounts on both
// sides. An unhandled kind gives two empty sets.
std::pair<SetComboCompte, SetComboCompte> TGereSaisie::UsagesComptes(TTypeOperation Kind,
                                                                     TMultiLigneType Type)
{
    using T = TypeComboCompte;
    switch (Kind) {
    case TTypeOperation::C_OPERATION_RECETTE:
        return {{T::ComboVisible, T::ComboCredit, T::ComboTiers},
                {T::ComboVisible, T::ComboTresorerie, T::ComboTiers}};
    case TTypeOperation::C_OPERATION_DEPENSE:
        return {{T::ComboVisible, T::ComboDebit, T::ComboTiers},
                {T::ComboVisible, T::ComboTresorerie, T::ComboTiers}};
    case TTypeOperation::C_OPERATION_OD:
        return {{T::ComboVisible}, {T::ComboVisible}};
    case TTypeOperation::C_OPERATION_VIREMENT:
        return {{T::ComboVisible, T::ComboTresorerie, T::ComboVirement},
                {T::ComboVisible, T::ComboTresorerie, T::ComboVirement}};
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        switch (Type) {
        case TMultiLigneType::MultiLigneClassique:
        case TMultiLigneType::MultiLigneANouveau:
            return {{T::ComboVisible}, {T::ComboVisible}};
        case TMultiLigneType::MultiLigneRecette:
        case TMultiLigneType::MultiLigneBordereau:
            return {{T::ComboVisible, T::ComboCredit, T::ComboTiers}, {T::ComboVisible, T::ComboTresorerie}};
        case TMultiLigneType::MultiLigneDepense:
            // On an expense multi-line the second control offers suppliers beside the treasury
            // accounts, so the lines can be set against a supplier account.
            return {{T::ComboVisible, T::ComboDebit, T::ComboTiers},
                    {T::ComboVisible, T::ComboTresorerie, T::ComboTiersFournisseur}};
        case TMultiLigneType::MultiLigneFacture:
        case TMultiLigneType::MultiLigneDevis:
            return {{T::ComboVisible, T::ComboCredit, T::ComboTiers},
                    {T::ComboVisible, T::ComboTiersFacture}};
        default:
            return {};
        }
    default:
        return {};
    }
}

// Attaches a menu to each control that the screen has; a null control is skipped. The kind must be
// set first, as StEcranEnCour raises on C_OPERATION_NULL. The menus take the usages in force at
// this call, so a later change of kind does not alter them.
void TGereSaisie::InitComposantCommun(IControleCompte* PosteOff, IControleCompte* PosteInterne,
                                      IControleCompte* Tresorerie, IControleCompte* Ana1,
                                      IControleCompte* Ana2, IControleCompte* Ana3, bool Montant)
{
    using T = TypeComboCompte;
    const std::string ecran = StEcranEnCour();
    const auto [compte, tresorerie] = UsagesComptes(FTypeUtilisation, fMultiligneType);
    const auto ajoute = [&](IControleCompte* controle, SetComboCompte usage, const char* nom) {
        if (controle != nullptr) {
            // The menu's name joins the screen and the control, for example
            // "Recette.CompteOfficiel", which keeps the choices of one screen apart from those of
            // another. Attaching the same control again replaces its menu.
            FPopupMenu[controle] = TGestionSaisieDM::CreatePopumenu(usage, controle, ecran + nom, FBase);
        }
    };
    ajoute(PosteInterne, {T::ComboInterne}, ".CompteInterne");
    ajoute(PosteOff, compte, ".CompteOfficiel");
    ajoute(Tresorerie, tresorerie, ".Tresorerie");
    ajoute(Ana1, {T::ComboAna}, ".Analytique1");
    ajoute(Ana2, {T::ComboAna}, ".Analytique2");
    ajoute(Ana3, {T::ComboAna}, ".Analytique3");
    if (FGereCompteInterne && PosteInterne != nullptr) {
        // the links come from the reference base: read once a control shows them
        FGereCompteInterne->SetTablePosteInterne(FBase.TableLienOfficielInterne());
        FGereCompteInterne->SetCompteInterne(PosteInterne);
    }
    if (Montant) {
        FModeMontant = std::make_unique<TModeSaisieMontant>(TModeSaisieMontant::Charge(FBase));
    }
}

TGestionSaisieDM* TGereSaisie::PopupMenu(IControleCompte* Controle) const
{
    const auto trouve = FPopupMenu.find(Controle);
    return trouve != FPopupMenu.end() ? trouve->second.get() : nullptr;
}

// Makes the internal account follow the official account of the row. It acts only while the row is
// being edited or inserted, so browsing does not write to it.
void TGereSaisie::UpdateComboCmptInterne()
{
    if (FGereCompteInterne && EnSaisie(*fTableSaisie)) {
        FGereCompteInterne->SetCompteOfficiel(Texte(*fTableSaisie, "CodeArticle"));
        FGereCompteInterne->Update();
    }
}

void TGereSaisie::CheckCmptInterne()
{
    if (FGereCompteInterne && EnSaisie(*fTableSaisie)) {
        FGereCompteInterne->Check();
    }
}

void TGereSaisie::SetTypeUtilisation(TTypeOperation Value)
{
    // The same kind is skipped only if a filter is already in place. The constructor needs this
    // second condition: its first call may carry the value the field already holds, and the table
    // still has to be filtered.
    if (Value == FTypeUtilisation && !fTableSaisie->Filter().empty()) {
        return;
    }
    FTypeUtilisation = Value;
    ApplyFilter();
}

void TGereSaisie::SetNumeroMultiligne(std::optional<TID> Value)
{
    if (Value == FNumeroMultiligne) {
        return;
    }
    FNumeroMultiligne = Value;
    ApplyFilter();
}

std::string TGereSaisie::GetFilter() const
{
    std::string filtre;
    if (FNumeroMultiligne) {
        filtre = "(Ventilation=" + std::to_string(*FNumeroMultiligne) + ")";
    }
    if (FTypeUtilisation != TTypeOperation::C_OPERATION_NULL) {
        filtre += (filtre.empty() ? "" : "and") + std::string("(Origine = ") +
                  std::to_string(Rang(FTypeUtilisation)) + ")";
    }
    return filtre;
}

void TGereSaisie::ApplyFilter()
{
    const std::string filtre = GetFilter();
    fTableSaisie->SetFilter(filtre);
    fTableSaisie->SetFiltered(!filtre.empty());
}

// Gives the prefix under which the menus of a screen are named. The multi-line kinds share
// "MultiLigne"; an undefined kind raises, since there would be no screen to attach the choices to.
std::string TGereSaisie::StEcranEnCour() const
{
    switch (FTypeUtilisation) {
    case TTypeOperation::C_OPERATION_NULL:
        throw EGereSaisie("TypeUtilisation n'a pas été défini");
    case TTypeOperation::C_OPERATION_RECETTE:
        return "Recette";
    case TTypeOperation::C_OPERATION_DEPENSE:
        return "Depense";
    case TTypeOperation::C_OPERATION_OD:
        return "OD";
    case TTypeOperation::C_OPERATION_VIREMENT:
        return "Virement";
    default:
        return "MultiLigne";
    }
}

// Lists the tables that exist at the time of the call. BeginUpdate and EndUpdate each rebuild this
// list, so a table must not be replaced between the two or its own calls would no longer pair up.
std::vector<data::TQDCustomDataSet*> TGereSaisie::TablesLiees() const
{
    std::vector<data::TQDCustomDataSet*> tables{fTableSaisie.get()};
    for (data::TQDCustomDataSet* table : std::initializer_list<data::TQDCustomDataSet*>{
             fTableSaisieBis.get(), fPlanComptableSimpleOff.get(), fTablePosteOff.get(),
             fTableTresorerie.get(), fPlanAnalytique1.get(), fPlanAnalytique2.get(), fPlanAnalytique3.get(),
             fTableAdherent.get()}) {
        if (table != nullptr) {
            tables.push_back(table);
        }
    }
    return tables;
}

// Counts nested calls, and the outermost alone reaches the tables. Valider called inside
// AjouteSaisieMultiligne brings the count from 1 to 2 and back, and the tables are released when
// the outer guard ends.
void TGereSaisie::BeginUpdate()
{
    if (Fcountupdate++ == 0) {
        for (auto* table : TablesLiees()) {
            table->BeginUpdate();
        }
    }
}

void TGereSaisie::EndUpdate()
{
    // A call without a matching BeginUpdate finds the count at 0 and does nothing, so the count
    // cannot go negative.
    if (Fcountupdate > 0 && --Fcountupdate == 0) {
        for (auto* table : TablesLiees()) {
            table->EndUpdate();
        }
    }
}

// Tells whether the row must name a member, judged by its accounts. The kind stored in the row
// decides which columns count, not the kind of the screen. A free entry can hold such an account
// on either side, so both columns are tested; a transfer gives false.
bool TGereSaisie::IsNominatif(session::IBaseComptable& Base, const data::TQDCustomDataSet& DataSet)
{
    switch (OrigineDe(DataSet)) {
    case TTypeOperation::C_OPERATION_RECETTE:
    case TTypeOperation::C_OPERATION_DEPENSE:
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        return Base.IsNominatif(DataSet.FieldValue("CodeArticle"));
    case TTypeOperation::C_OPERATION_OD:
        return Base.IsNominatif(DataSet.FieldValue("CodeArticle")) ||
               Base.IsNominatif(DataSet.FieldValue("ModePaiement"));
    default:
        return false;
    }
}

// Follows the same choice of columns as IsNominatif but asks whether the account is a
// contribution. IsValidable then also demands the form and the nature of the donation.
bool TGereSaisie::IsDonNominatif(session::IBaseComptable& Base, const data::TQDCustomDataSet& DataSet)
{
    switch (OrigineDe(DataSet)) {
    case TTypeOperation::C_OPERATION_RECETTE:
    case TTypeOperation::C_OPERATION_DEPENSE:
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        return Base.IsCotisation(DataSet.FieldValue("CodeArticle"));
    case TTypeOperation::C_OPERATION_OD:
        return Base.IsCotisation(DataSet.FieldValue("CodeArticle")) ||
               Base.IsCotisation(DataSet.FieldValue("ModePaiement"));
    default:
        return false;
    }
}

bool TGereSaisie::IsCourantNominatif(data::TQDQuery* Table)
{
    return IsNominatif(FBase, this->Table(Table));
}

bool TGereSaisie::IsCourantDonNominatif(data::TQDQuery* Table)
{
    return IsDonNominatif(FBase, this->Table(Table));
}

// Returns whether the account of the row is a result account, the condition for analytic codes. It
// has two further effects: TypCodeArticle receives the lucrative code or is emptied, and the third
// analytic chart is filtered again to suit the row. IsValidable calls it too, so a check also
// refreshes that lookup.
bool TGereSaisie::IsCourantAnalytique(std::string& TypCodeArticle, data::TQDQuery* Table)
{
    const auto& table = this->Table(Table);
    const bool analytique = session::IsCompteResultat(Texte(table, "CodeArticle"));
    TypCodeArticle.clear();
    // the lucrative code serves the base type 13 and the lookup of the third chart only
    if (FBase.TypeBaseNum() == 13 || fPlanAnalytique3) {
        // Base type 13 finds the lucrative code through the internal account; the other types find
        // it through the official one.
        TypCodeArticle =
            FBase.IsLucratif(table.FieldValue(FBase.TypeBaseNum() == 13 ? "CompteInterne" : "CodeArticle"));
    }
    if (fPlanAnalytique3) {
        const foundation::UpdateGuard<data::TQDCustomDataSet> update(*fPlanAnalytique3);
        // The previous row's filter is removed first. If the new row is not analytic or has no
        // lucrative code, the chart stays unfiltered instead of keeping choices meant for another
        // account.
        fPlanAnalytique3->SetFiltered(false);
        fPlanAnalytique3->SetFilter({});
        if (analytique && !TypCodeArticle.empty()) {
            const std::string filtre = session::TComptesLucratifList::GetFilter(TypCodeArticle);
            fPlanAnalytique3->SetFilter(filtre);
            fPlanAnalytique3->SetFiltered(!filtre.empty());
        }
    }
    return analytique;
}

// Checks the row and completes it on the way: the day loses its time, analytic codes are filled or
// emptied, and a useless member is removed. It returns true or raises an error whose number
// Valider turns into a message or a question, so it does not return false. The order decides which
// fault is told first. With FForceValide on, neither checks nor completions take place.
bool TGereSaisie::IsValidable(data::TQDQuery* Table, bool MontantZero)
{
    if (FForceValide) {
        return true;
    }
    auto& table = this->Table(Table);
    EnEdition(table);
    // 1. the required columns of the record
    std::string message;
    if (!table.FiltrerValiderRecord(kTableSaisie, message, false)) {
        throw ErrorArdeLa(100, {Value(ChampRefuse(message))});
    }
    // 2, 3. the treasury account of the screens that need one
    if (FTypeUtilisation == TTypeOperation::C_OPERATION_VIREMENT &&
        EstVide(table.FieldValue("ModePaiement"))) {
        throw ErrorArdeLa(100, {Value("\"Compte destination\"")});
    }
    if ((FTypeUtilisation == TTypeOperation::C_OPERATION_RECETTE ||
         FTypeUtilisation == TTypeOperation::C_OPERATION_DEPENSE) &&
        EstVide(table.FieldValue("ModePaiement"))) {
        throw ErrorArdeLa(100, {Value("\"Compte de trésorerie\"")});
    }
    // 4. closed
    if (static_cast<TStatusSaisie>(Entier(table, "Status")) == TStatusSaisie::statusCloturee) {
        throw ErrorArdeLa(147);
    }
    // 5. the member of a nominative or donation row
    const bool don = IsDonNominatif(FBase, table);
    if (don || IsNominatif(FBase, table)) {
        if (Entier(table, "Adherent") == 0) {
            throw ErrorArdeLa(115);
        }
        if (don) {
            // A donation needs both a form and a nature; 0 in either counts as not chosen.
            if (IsNotInitCerfaEnregistrementCourant(&table)) {
                throw ErrorArdeLa(140);
            }
            // A free entry with contribution accounts on both sides is refused: InitFormeNatureDon
            // looks at the side that is not the contribution to find how the money came, and here
            // there would be none.
            if (OrigineDe(table) == TTypeOperation::C_OPERATION_OD &&
                FBase.IsCotisation(table.FieldValue("CodeArticle")) &&
                FBase.IsCotisation(table.FieldValue("ModePaiement"))) {
                throw ErrorArdeLa(142);
            }
        }
    } else {
        // An entry without a nominative account keeps no member, which removes one chosen before
        // the account was changed.
        table.SetFieldValue("Adherent", Value::Null());
    }
    // 6. the day of the operation, inside the fiscal year
    const TDateTime jour = foundation::DateOf(table.FieldValue("DateOperation").ToDateTimeOr({}));
    // The time of day is cut before the comparisons, so 14:30 on a given day is stored and
    // compared as that day alone.
    table.SetFieldValue("DateOperation", Value(jour));
    if (jour < FBase.DebutExercice() || jour > FBase.FinExercice()) {
        throw ErrorArdeLa(120);
    }
    // 7. not in the closed period
    if (jour <= FBase.DateFinPeriodeCloture()) {
        throw ErrorArdeLa(145);
    }
    // 8. at most two decimals
    const Money montant = table.FieldValue("Montant").ToMoneyOr({});
    // 12.34 passes while 12.345 raises; the message shows four decimals so that the person can see
    // the excess ones.
    if (!montant.HasAtMostTwoDecimals()) {
        throw ErrorArdeLa(138, {Value(foundation::FormatCurr("### ##0.0000", montant,
                                                             foundation::FrenchFormatSettings()))});
    }
    // 9. the analytic codes
    std::string lucratif;
    if (IsCourantAnalytique(lucratif, &table)) {
        // Blank codes take 9999 before the base type is examined. On base type 13 a blank third
        // code has therefore become 9999 when it is compared below, and it is refused like an
        // explicit 9999 if the account has a lucrative code.
        for (const char* code : {"CodeAnalytique1", "CodeAnalytique2", "CodeAnalytique3"}) {
            if (foundation::Trim(Texte(table, code)).empty()) {
                table.SetFieldValue(code, Value(kAucunAnalytique));
            }
        }
        if (FBase.TypeBaseNum() == 13) {
            // Without a lucrative code the third axis has no meaning on this base type, so a code
            // left from another account is overwritten.
            if (lucratif.empty()) {
                table.SetFieldValue("CodeAnalytique3", Value(kAucunAnalytique));
            } else if (Texte(table, "CodeAnalytique3") == kAucunAnalytique) {
                throw ErrorArdeLa(146);
            }
        }
    } else {
        // An account that is not a result account carries no analytic code, so codes typed before
        // a change of account are emptied.
        for (const char* code : {"CodeAnalytique1", "CodeAnalytique2", "CodeAnalytique3"}) {
            table.SetFieldValue(code, Value(""));
        }
    }
    // 10. a value date of 0 is none
    const Value dateValeur = table.FieldValue("DateValeur");
    if (!dateValeur.HoldsNoValue() && dateValeur.ToDateTimeOr({}).IsNoDate()) {
        table.SetFieldValue("DateValeur", Value::Null());
    }
    // 11. last, as its Yes saves the row at once
    if (!MontantZero && montant.IsZero()) {
        throw ErrorArdeLa(122);
    }
    return true;
}

// Checks the row, saves it and returns its ID; 0 means that a check refused it or the person did
// not confirm. An unexpected failure is shown once and leaves as EAbort, which callers must let
// pass without a second message. IsContrePartie accepts a zero amount and prevents the counterpart
// from being recalculated; Validation off skips the checks but not the signature or the audit.
TID TGereSaisie::Valider(data::TQDQuery* Table, bool IsContrePartie, bool MontantZero, bool Validation)
{
    auto& table = this->Table(Table);
    const foundation::UpdateGuard<TGereSaisie> moteur(*this);
    const foundation::UpdateGuard<data::TQDCustomDataSet> update(table);
    try {
        EnEdition(table);
        // When neither account is nominative, the form and nature of a donation have no object and
        // return to 0, which IsNotInitCerfa reads as not set.
        if (!FBase.IsNominatif(table.FieldValue("CodeArticle")) &&
            !FBase.IsNominatif(table.FieldValue("ModePaiement"))) {
            table.SetFieldValue("NatureDon", Value(0));
            table.SetFieldValue("FormeDon", Value(0));
        }
        if (Validation) {
            IsValidable(&table, MontantZero || IsContrePartie);
        }
    } catch (const ErrorArdeLa& e) {
        switch (e.ErrorCode()) {
        case 100:
        case 102:
            // A Yes drops the changes to the row; any other answer leaves it in edit to be
            // completed. The result is 0 in both cases, since nothing was saved.
            if (foundation::DemandeConfirmation(e.ErrorCode(), e.Args()) == Answer::Yes) {
                table.Cancel();
            }
            return 0;
        case 115:
        case 120:
        case 138:
        case 140:
            // These refusals are told and the row stays as typed, still in edit, so the person can
            // correct the member, date, amount or donation and save again.
            foundation::DemandeConfirmation(e.ErrorCode(), e.Args());
            return 0;
        case 122:
            // Yes accepts the zero amount and execution goes on to the save below. IsValidable
            // raises 122 as its last check, so the other checks have already passed when the
            // question is asked.
            if (IsContrePartie || foundation::DemandeConfirmation(122) != Answer::Yes) {
                return 0;
            }
            break;
        default:
            foundation::AfficheException(e);
            return 0;
        }
    } catch (const foundation::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
        throw foundation::EAbort();
    }
    TID id = 0;
    try {
        ValideOuSignale(table, IsContrePartie);
        id = Entier(table, "ID");
        // While a multi-line is open its lines are saved without asking for their ledger lines
        // here; a single entry asks for them at once, after it has been saved.
        if (!FNumeroMultiligne) {
            Genere(id);
        }
    } catch (const foundation::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
        throw foundation::EAbort();
    }
    // Reached after a successful save only: a refusal returns earlier, so an entry still being
    // typed keeps its mark as new.
    fNouveau = false;
    return id;
}

// Reads the entry back through the REST client, so the signature covers the stored values and not
// those of the screen. An unknown ID raises, which stops ValideOuSignale before it validates the
// audited change.
void TGereSaisie::SigneSaisie(TID id)
{
    // a local base has no server to sign what is written: the row is signed as it now stands
    auto& rest = FBase.RestClient();
    data::TSQLSaisie saisie;
    if (id <= 0 || !rest.Retrieve(id, saisie)) {
        throw EGereSaisie("La saisie " + std::to_string(id) + " n'a pas été retrouvée pour sa signature");
    }
    saisie.SigneEtSauve(rest, FBase.PisteAuditDataset().Signer(), false);
}

// Groups the member's information, the posted row, its signature and its audit record in one
// audited change, validated at the end. An exception on the way leaves it unvalidated. The
// counterpart's amount is recalculated afterwards, once the new amount is stored.
void TGereSaisie::ValideOuSignale(data::TQDQuery& table, bool IsContrePartie)
{
    auto& piste = FBase.PisteAuditDataset();
    // Read before Post, which ends the insert state; afterwards an added row could no longer be
    // told from a changed one.
    const bool nouveau = table.State() == data::TDataSetState::dsInsert;
    bool poste = false;
    // the base took the row back: the table shows again what the base holds
    foundation::ScopeGuard relit([&] {
        if (poste) {
            table.Refresh();
        }
    });
    {
        data::TChangementAudite changement(piste);
        StockInfoCompte(table);
        // A change is recorded before Post, while the edit is still open. An addition has to wait
        // until the row has been posted, signed and found again.
        if (!nouveau) {
            piste.RecordUpdate(kTableSaisie, table, "");
        }
        table.Post();
        poste = true;
        const TID id = table.FieldValue("ID").ToInt64Or(0);
        SigneSaisie(id);
        // the signature gave the row a new version: the table holds it before the next change
        table.Refresh();
        // Rereading can move the current row, so the entry is sought again by its ID; the audit
        // record, and Valider when it reads the ID, depend on being on that row.
        if (!table.Locate("ID", {Value(id)})) {
            throw EGereSaisie("La saisie " + std::to_string(id) +
                              " n'a pas été retrouvée après sa signature");
        }
        if (nouveau) {
            piste.RecordAdd(kTableSaisie, table, "");
        }
        changement.Valide();
    }
    relit.Dismiss();
    // The counterpart is the sum of the other lines, so its own save must not start that sum
    // again. Lines added by program are saved with the same flag, which leaves the recalculation
    // to their caller.
    if (!IsContrePartie) {
        MetAjourMontantContreEcriture();
    }
}

// Runs a generation and, if it fails, writes the reason to the audit trail and shows it. It then
// raises EAbort, which Valider passes on without showing it again.
void GenereOuSignale(session::IBaseComptable& Base, const std::string& Objet,
                     const std::function<void()>& Generation)
{
    try {
        Generation();
    } catch (const std::exception& e) {
        // the entry is saved: its missing ledger lines are told and kept in the trail
        const std::string texte = "Les écritures de " + Objet + " n'ont pas été générées : " + e.what();
        Base.PisteAuditMessageSystem(texte);
        foundation::Interaction().MessageDialog(
            {texte, foundation::DialogType::Error, foundation::kButtonsOk});
        throw foundation::EAbort();
    }
}

// Asks the server for the ledger lines, then reads its log, as a refused check leaves messages
// there rather than raising. The messages are shown as a warning in order of ID, and the entry
// itself stays saved.
void TGereSaisie::Genere(TID id)
{
    GenereOuSignale(FBase, "la saisie " + std::to_string(id), [&] { FBase.Services().GenereSaisie(id); });
    // the server keeps the entry's previous lines when a check refused new ones: the person
    // learns it now, not only from the audit tab
    std::vector<std::string> messages;
    data::StringsFromSql(FBase.Connection(),
                         "SELECT Message FROM LogGeneration WHERE (TableReference='Saisie') AND "
                         "(IDReference=:id) ORDER BY ID",
                         {Value(std::to_string(id))}, messages);
    if (messages.empty()) {
        return;
    }
    std::string texte = "Les écritures de la saisie " + std::to_string(id) + " n'ont pas été générées :";
    for (const auto& message : messages) {
        texte += "\r" + message;
    }
    foundation::Interaction().MessageDialog({texte, foundation::DialogType::Warning, foundation::kButtonsOk});
}

// Flips the mark "to be checked". An approved or closed entry, or an empty table, gives false. If
// the row was already being typed, the new mark waits for the person's own save; otherwise it is
// saved here with the checks off, so an old entry that today's checks would refuse can still be
// marked.
bool TGereSaisie::BasculeAVerifier()
{
    auto& table = *fTableSaisie;
    const auto status = table.IsEmpty() ? TStatusSaisie::statusBrouillard : GetStatus(nullptr);
    if (table.IsEmpty() || status == TStatusSaisie::statusApprouvee ||
        status == TStatusSaisie::statusCloturee) {
        return false;
    }
    const bool enSaisie = EnSaisie(table);
    EnEdition(table);
    table.SetFieldValue("Averifier", Value(!table.FieldValue("Averifier").ToBooleanOr(false)));
    if (enSaisie) {
        return true;
    }
    // the flag alone is posted at once with its audit row; the rest of the row is as stored
    return Valider(nullptr, false, true, false) > 0;
}

bool TGereSaisie::SetStatus(TStatusSaisie aStatus, bool aPost, data::TQDQuery* aTable)
{
    auto& table = Table(aTable);
    EnEdition(table);
    table.SetFieldValue("Status", Value(Rang(aStatus)));
    if (aPost) {
        return Valider(nullptr, false, false, true) > 0;
    }
    // Without aPost the new status waits in the edited row until the caller saves it.
    return true;
}

// Copies the information typed on the entry to the member's own record. It runs inside the audited
// change of ValideOuSignale and before Post, so a failure here prevents the entry from being
// posted. An entry without a member has nothing to copy.
void TGereSaisie::StockInfoCompte(data::TQDQuery& Table)
{
    const TID adherent = Entier(Table, "Adherent");
    if (adherent <= 0) {
        return;
    }
    auto& rest = FBase.RestClient();
    data::TSQLPersonne ancien;
    data::TSQLPersonne nouveau;
    try {
        // The person is read twice: one copy stays as it was and the other takes the change, since
        // the audit record needs both states.
        if (!rest.Retrieve(adherent, ancien) || !rest.Retrieve(adherent, nouveau)) {
            throw EGereSaisie("Personne " + std::to_string(adherent) + " introuvable");
        }
        nouveau.Infocompte = Texte(Table, "InfoCompte");
        rest.Update(nouveau, {"ID", "Infocompte"});
        FBase.PisteAuditDataset().RecordUpdate(
            data::TSQLRecord::SQLTableNameOf(data::TSQLPersonne::StaticClass()), ancien, nouveau, "");
    } catch (const std::exception& e) {
        const auto& services = FBase.Services();
        const std::string texte = "*** Erreur dans \"TGereSaisie.StockInfoCompte\"\rException : \"" +
                                  std::string(e.what()) +
                                  "\"\rURI : " + std::to_string(services.LastErrorCode()) + " : \" " +
                                  services.LastErrorText() + "\"";
        foundation::Interaction().ShowMessage(texte);
        throw EGereSaisie(texte);
    }
}

// Starts a row, or reuses the one already being inserted, and gives it its sector, year, status
// and creation day. InitChamp off stops there, which MetAjourContreEcriture uses because it sets
// the remaining columns itself. A sector below 1 stands for the current one.
void TGereSaisie::InitNouvelleSaisie(data::TQDQuery* Table, TID aSecteur, bool InitChamp)
{
    auto& table = this->Table(Table);
    fNouveau = true;
    if (table.State() != data::TDataSetState::dsInsert) {
        table.Append();
    }
    table.SetFieldValue("Secteur", Value(aSecteur >= 1 ? aSecteur : FBase.SecteurCourant()));
    table.SetFieldValue("Exercice", Value(FBase.AnneeExercice()));
    table.SetFieldValue("Status", Value(0));
    table.SetFieldValue("DateCreation", Value(foundation::DateOf(FBase.Maintenant())));
    if (!InitChamp) {
        return;
    }
    table.SetFieldValue("Pointer", Value(false));
    table.SetFieldValue("Averifier", Value(false));
    table.SetFieldValue("DatePointage", Value::Null());
    table.SetFieldValue("DateOperation", Value(foundation::DateOf(FBase.Maintenant())));
    table.SetFieldValue("Montant", Value(Money()));
    if (FTypeUtilisation != TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT &&
        FTypeUtilisation != TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT) {
        table.SetFieldValue("Origine", Value(Rang(FTypeUtilisation)));
        return;
    }
    // A line of a multi-line is tied to its header by this column; 0 means that no number has been
    // set.
    table.SetFieldValue("Ventilation", FNumeroMultiligne ? Value(*FNumeroMultiligne) : Value(0));
    // With one of these two values no multi-line mode has been chosen: the error is shown and the
    // row stays in insert without an origin.
    if (fMultiligneType == TMultiLigneType::MultiLigneDupliquer ||
        fMultiligneType == TMultiLigneType::PasMultiLigne) {
        foundation::Interaction().MessageDialog(
            {"Erreur dans l'init de la nouvelle saisie (Origine non définie)", foundation::DialogType::Error,
             foundation::kButtonsOk});
        return;
    }
    table.SetFieldValue("Origine", Value(Rang(FTypeUtilisation)));
}

// Starts an entry that takes over from the current one the columns chosen in the person's copy
// settings. The values are gathered first, because the insert below moves the table to a blank
// row. With an empty table the initial values declared here are used.
void TGereSaisie::Nouveau(TID aSecteur)
{
    using session::TRecopie;
    auto& table = *fTableSaisie;
    Value libelle = Value::Null();
    Value article = Value::Null();
    Value interne = Value::Null();
    Value tresorerie = Value::Null();
    Value dateOperation = Value::Null();
    Value dateValeur = Value::Null();
    Value libre = Value::Null();
    Value ana1(kAucunAnalytique);
    Value ana2(kAucunAnalytique);
    Value ana3(kAucunAnalytique);
    Value montant{Money()};
    auto forme = TFormeDon::fdVide;
    auto nature = TNatureDon::ndVide;
    if (!table.IsEmpty()) {
        const auto recopie = FBase.GetTypeRecopie(FTypeUtilisation);
        // Copies a column only if its option is on; otherwise the variable keeps its initial
        // value, null for a label and 9999 for an analytic code. One option can govern several
        // columns, as the account option does for the official and the internal account.
        const auto prend = [&](TRecopie quoi, Value& valeur, const char* champ) {
            if (recopie.Contains(quoi)) {
                valeur = table.FieldValue(champ);
            }
        };
        prend(TRecopie::TRLibelle, libelle, "Libelle");
        prend(TRecopie::TRComptePoste, article, "CodeArticle");
        prend(TRecopie::TRComptePoste, interne, "CompteInterne");
        prend(TRecopie::TRCompteTresorie, tresorerie, "ModePaiement");
        prend(TRecopie::TRCompteAnalyt, ana1, "CodeAnalytique1");
        prend(TRecopie::TRCompteAnalyt, ana2, "CodeAnalytique2");
        prend(TRecopie::TRCompteAnalyt, ana3, "CodeAnalytique3");
        prend(TRecopie::TRDateOperation, dateOperation, "DateOperation");
        prend(TRecopie::TRDateValeur, dateValeur, "DateValeur");
        prend(TRecopie::TRMontant, montant, "Montant");
        prend(TRecopie::TRInfoComple, libre, "Libre");
        if (recopie.Contains(TRecopie::TRNatureFormeDon)) {
            forme = static_cast<TFormeDon>(Entier(table, "FormeDon"));
            nature = static_cast<TNatureDon>(Entier(table, "NatureDon"));
        } else {
            // The form and nature are then deduced from the current entry. That call puts the row
            // in edit, so Cancel closes the edit before the new row starts; the two deduced values
            // are held in local variables and survive it.
            InitFormeNatureDon(table, forme, nature);
            table.Cancel();
        }
    }
    InitNouvelleSaisie(&table, aSecteur, true);
    table.SetFieldValue("Libelle", libelle);
    table.SetFieldValue("CodeArticle", article);
    table.SetFieldValue("CompteInterne", interne);
    table.SetFieldValue("ModePaiement", tresorerie);
    table.SetFieldValue("CodeAnalytique1", ana1);
    table.SetFieldValue("CodeAnalytique2", ana2);
    table.SetFieldValue("CodeAnalytique3", ana3);
    // These writes come after InitNouvelleSaisie and replace its defaults: an operation date that
    // is not copied becomes null here, not today.
    table.SetFieldValue("DateOperation", dateOperation);
    table.SetFieldValue("DateValeur", dateValeur);
    table.SetFieldValue("Montant", montant);
    table.SetFieldValue("Libre", libre);
    // The new entry has not been through a reconciliation, so the mark, its day and the statement
    // are reset whatever the copy settings are.
    table.SetFieldValue("Pointer", Value(false));
    table.SetFieldValue("DatePointage", Value::Null());
    table.SetFieldValue("Releve", Value::Null());
    table.SetFieldValue("Mutualisation", Value(false));
    table.SetFieldValue("FormeDon", Value(Rang(forme)));
    table.SetFieldValue("NatureDon", Value(Rang(nature)));
}

void TGereSaisie::AnnuleModification()
{
    fNouveau = false;
    fTableSaisie->Cancel();
}

// Opens the screen on a multi-line. In the modes with a shared counterpart the main table shows
// the lines and the second query holds the counterpart on the opposite side: an expense has debit
// lines and a credit counterpart, the other such modes the reverse. The remaining modes have no
// counterpart query.
void TGereSaisie::BasculeModeMultiligne(TMultiLigneType VTypeMultiligne, TID NumMultiligne)
{
    fMultiligneType = VTypeMultiligne;
    SetNumeroMultiligne(NumMultiligne);
    const auto ouvreContrePartie = [&](TTypeOperation origine) {
        fTableSaisieBis =
            data::CreateQuery(FBase.Connection(),
                              "SELECT * FROM Saisie WHERE (Origine=:Origine) and (Ventilation=:Ventilation)",
                              {Value(Rang(origine)), Value(NumMultiligne)});
    };
    switch (VTypeMultiligne) {
    case TMultiLigneType::MultiLigneRecette:
    case TMultiLigneType::MultiLigneBordereau:
    case TMultiLigneType::MultiLigneFacture:
    case TMultiLigneType::MultiLigneDevis:
        ouvreContrePartie(TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
        SetTypeUtilisation(TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
        break;
    case TMultiLigneType::MultiLigneDepense:
        ouvreContrePartie(TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
        SetTypeUtilisation(TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
        break;
    default:
        fTableSaisieBis.reset();
        // A mode without a counterpart may hold lines on both sides, so a kind already chosen is
        // kept and debit serves only as the starting one.
        if (FTypeUtilisation == TTypeOperation::C_OPERATION_NULL) {
            SetTypeUtilisation(TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
        }
    }
}

// Adds an entry from given values and saves it with the full checks, as if it had been typed. The
// result follows Valider: the new ID, or 0 if the entry was refused, in which case messages may
// have been shown to the person.
TID TGereSaisie::AjouteSaisie(TDateTime DateOp, Money Montant, const std::string& Libelle,
                              const std::string& Compte, const std::string& Tresorerie,
                              const std::string& NumeroPiece, const std::string& CodeAna1,
                              const std::string& CodeAna2, const std::string& CodeAna3, TID Adherent,
                              int NatureDon, int FormeDon, TID Secteur, TSaisieProprietaire Proprietaire,
                              const std::string& Libre, const std::string& CompteInterne, bool Mutualise)
{
    auto& table = *fTableSaisie;
    InitNouvelleSaisie(&table, Secteur, true);
    table.SetFieldValue("Libelle", Value(Libelle));
    table.SetFieldValue("DateOperation", Value(DateOp));
    table.SetFieldValue("Montant", Value(Montant));
    table.SetFieldValue("CodeArticle", Value(Compte));
    table.SetFieldValue("CompteInterne", Value(CompteInterne));
    table.SetFieldValue("ModePaiement", Value(Tresorerie));
    table.SetFieldValue("CodeAnalytique1", Value(CodeAna1));
    table.SetFieldValue("CodeAnalytique2", Value(CodeAna2));
    table.SetFieldValue("CodeAnalytique3", Value(CodeAna3));
    table.SetFieldValue("NumeroPiece", Value(NumeroPiece));
    table.SetFieldValue("Libre", Value(Libre));
    table.SetFieldValue("Mutualisation", Value(Mutualise));
    // The member and the donation columns are written only if one of the accounts is nominative;
    // otherwise the values passed in are ignored.
    if (FBase.IsNominatif(Compte) || FBase.IsNominatif(Tresorerie)) {
        table.SetFieldValue("Adherent", Value(Adherent));
        table.SetFieldValue("NatureDon", Value(NatureDon));
        table.SetFieldValue("FormeDon", Value(FormeDon));
    }
    if (Proprietaire != TSaisieProprietaire::spDefault) {
        table.SetFieldValue("Proprietaire", Value(Rang(Proprietaire)));
    }
    return Valider(nullptr, false, false, true);
}

namespace {

// Sets TypeUtilisation for the length of a block and puts it back.
class TypeTemporaire {
public:
    // The previous kind is stored in the initialiser, before the body replaces it. Both the change
    // and its return filter the Saisie table again, and InitNouvelleSaisie takes the origin of a
    // new row from the kind set here.
    TypeTemporaire(TGereSaisie& gere, TTypeOperation type) : gere_(gere), ancien_(gere.TypeUtilisation())
    {
        gere_.SetTypeUtilisation(type);
    }
    ~TypeTemporaire() { gere_.SetTypeUtilisation(ancien_); }
    TypeTemporaire(const TypeTemporaire&) = delete;
    TypeTemporaire& operator=(const TypeTemporaire&) = delete;

private:
    TGereSaisie& gere_;
    TTypeOperation ancien_;
};

} // namespace

// Writes a prepared line into the row already in insert or edit. Some values mean "leave as it
// is": a negative nature or form, an empty InfoCompte or Libre, no sharing date and the default
// owner. On a modified row the stored value then stays, while the other columns are overwritten,
// even with empty text.
void TGereSaisie::RemplitLigne(const TLigneMultiligne& Ligne)
{
    auto& table = *fTableSaisie;
    table.SetFieldValue("Libelle", Value(Ligne.Libelle));
    table.SetFieldValue("DateOperation", Value(Ligne.DateOp));
    if (!Ligne.DateMutualisation.IsNoDate()) {
        table.SetFieldValue("DateMutualisation", Value(Ligne.DateMutualisation));
    }
    table.SetFieldValue("Montant", Value(Ligne.Montant));
    table.SetFieldValue("CodeArticle", Value(Ligne.Compte));
    table.SetFieldValue("CompteInterne", Value(Ligne.CompteInterne));
    table.SetFieldValue("ModePaiement", Value(Ligne.Tresorerie));
    table.SetFieldValue("CodeAnalytique1", Value(Ligne.CodeAna1));
    table.SetFieldValue("CodeAnalytique2", Value(Ligne.CodeAna2));
    table.SetFieldValue("CodeAnalytique3", Value(Ligne.CodeAna3));
    table.SetFieldValue("Ventilation", Value(Ligne.NumeroMultiligne));
    table.SetFieldValue("Averifier", Value(Ligne.Averifier));
    table.SetFieldValue("Mutualisation", Value(Ligne.Mutualise));
    if (Ligne.NatureDon >= 0) {
        table.SetFieldValue("NatureDon", Value(Ligne.NatureDon));
    }
    if (Ligne.FormeDon >= 0) {
        table.SetFieldValue("FormeDon", Value(Ligne.FormeDon));
    }
    table.SetFieldValue("NumeroPiece", Value(Ligne.NumeroPiece));
    if (!Ligne.InfoCompte.empty()) {
        table.SetFieldValue("InfoCompte", Value(Ligne.InfoCompte));
    }
    if (!Ligne.Libre.empty()) {
        table.SetFieldValue("Libre", Value(Ligne.Libre));
    }
    // The member is written in both cases: null replaces an earlier one when neither account of
    // the line is nominative.
    table.SetFieldValue("Adherent", FBase.IsNominatif(Ligne.Compte) || FBase.IsNominatif(Ligne.Tresorerie)
                                        ? Value(Ligne.Adherent)
                                        : Value::Null());
    if (Ligne.Proprietaire != TSaisieProprietaire::spDefault) {
        table.SetFieldValue("Proprietaire", Value(Rang(Ligne.Proprietaire)));
    }
}

// Adds one line to an existing multi-line. The header is read first because it gives the sector,
// and a missing header raises before a row has been started. The kind of the line replaces that of
// the screen for the length of the call.
TID TGereSaisie::AjouteSaisieMultiligne(const TLigneMultiligne& Ligne)
{
    const foundation::UpdateGuard<TGereSaisie> update(*this);
    const TypeTemporaire type(*this, Ligne.TypeOp);
    data::TSQLMultiligne entete;
    if (!FBase.RestClient().Retrieve(Ligne.NumeroMultiligne, entete)) {
        throw EGereSaisie("Multi-ligne " + std::to_string(Ligne.NumeroMultiligne) + " introuvable");
    }
    fTableSaisie->Refresh();
    InitNouvelleSaisie(fTableSaisie.get(), entete.Secteur.value, true);
    RemplitLigneOuAnnule(Ligne);
    // Saved with the counterpart flag: a zero amount is accepted and the counterpart's total is
    // not recalculated after each line.
    return Valider(fTableSaisie.get(), true, false, true);
}

// Changes the line of the multi-line that bears the same account, or adds it if there is none.
// Status 1, a deleted entry, is excluded, so a deleted line is not brought back by this path. If
// several lines share the account, the first ID returned is the one changed.
TID TGereSaisie::ModifieOuAjouteSaisieMultiligne(const TLigneMultiligne& Ligne)
{
    std::vector<std::string> ids;
    data::StringsFromSql(FBase.Connection(),
                         "SELECT ID FROM Saisie WHERE (Ventilation=:v) and (CodeArticle=:c) and (Status<>:s)",
                         {Value(Ligne.NumeroMultiligne), Value(Ligne.Compte), Value(1)}, ids);
    if (ids.empty()) {
        return AjouteSaisieMultiligne(Ligne);
    }
    const foundation::UpdateGuard<TGereSaisie> update(*this);
    const TypeTemporaire type(*this, Ligne.TypeOp);
    // The table is read again first, as the ID comes from a direct query and the table may not
    // hold that row yet.
    fTableSaisie->Refresh();
    if (!fTableSaisie->AllerA("ID", Value(std::stoll(ids.front())))) {
        throw EGereSaisie("Saisie " + ids.front() + " introuvable");
    }
    fTableSaisie->Edit();
    RemplitLigneOuAnnule(Ligne);
    return Valider(fTableSaisie.get(), true, false, true);
}

void TGereSaisie::RemplitLigneOuAnnule(const TLigneMultiligne& Ligne)
{
    // a value the row refuses leaves the table browsing, the row as the base holds it; a row
    // that the checks refuse stays in edit for the person to mend
    foundation::ScopeGuard annule([this] { fTableSaisie->Cancel(); });
    RemplitLigne(Ligne);
    annule.Dismiss();
}

// Writes the counterpart row of a multi-line, then carries its account to the lines. The caller
// must have put the counterpart query in insert or edit; in another state nothing happens, and the
// same goes for a zero number or a mode without a counterpart. Origine is the side of the
// counterpart, and the lines are found as the rows of the other origin.
void TGereSaisie::MetAjourContreEcriture(TID Ventilation, const std::string& CodeArticle,
                                         const std::string& Libelle, TID Secteur, TDateTime DateOperation,
                                         TTypeOperation Origine, bool Depointer,
                                         const std::string& InfoCompte, const std::string& Libre,
                                         const std::string& NumeroPiece)
{
    if (Ventilation == 0 || !AvecContrePartie(fMultiligneType) || !fTableSaisieBis) {
        return;
    }
    auto& bis = *fTableSaisieBis;
    if (bis.State() == data::TDataSetState::dsInsert) {
        InitNouvelleSaisie(&bis, Secteur, false);
        // A new counterpart starts at zero; its amount comes from the sum of the lines, in
        // MetAjourMontantContreEcriture.
        bis.SetFieldValue("Montant", Value(Money()));
    } else if (bis.State() == data::TDataSetState::dsEdit) {
        if (Depointer) {
            ClearPointerDataset(bis);
        }
    } else {
        return;
    }
    bis.SetFieldValue("Ventilation", Value(Ventilation));
    bis.SetFieldValue("Origine", Value(Rang(Origine)));
    bis.SetFieldValue("CodeArticle", Value(CodeArticle));
    bis.SetFieldValue("Libelle", Value(Libelle));
    bis.SetFieldValue("DateOperation", Value(DateOperation));
    bis.SetFieldValue("Secteur", Value(Secteur));
    bis.SetFieldValue("Averifier", Value(false));
    bis.SetFieldValue("Libre", Value(Libre));
    bis.SetFieldValue("InfoCompte", Value(InfoCompte));
    bis.SetFieldValue("NumeroPiece", Value(NumeroPiece));
    // The counterpart flag lets the zero amount of a new row pass the check.
    Valider(&bis, true, false, true);
    auto& rest = FBase.RestClient();
    // The update is limited to these columns, so the rest of each line stays as stored. Without
    // Depointer the reconciliation columns are not sent.
    const std::vector<std::string> colonnes =
        Depointer
            ? std::vector<std::string>{"ModePaiement", "Pointer", "Releve", "DateValeur", "DatePointage"}
            : std::vector<std::string>{"ModePaiement"};
    for (const auto& ligne :
         rest.RetrieveList(data::TSQLSaisie::StaticClass(), "(Ventilation=?)and(Origine<>?)",
                           {Value(Ventilation), Value(Rang(Origine))})) {
        auto& saisie = dynamic_cast<data::TSQLSaisie&>(*ligne);
        // The account of the counterpart becomes the treasury account of each line: with a
        // counterpart on 512000, the lines receive 512000 in ModePaiement.
        saisie.ModePaiement = CodeArticle;
        if (Depointer) {
            ClearPointerSQLRecord(saisie);
        }
        rest.Update(saisie, colonnes);
    }
    // The header holds its own reconciliation columns; they are cleared too, so that it does not
    // stay reconciled above lines that no longer are.
    if (Depointer) {
        data::TSQLMultiligne entete;
        if (rest.Retrieve(Ventilation, entete)) {
            entete.Pointer = false;
            entete.Releve.clear();
            entete.DateValeur = {};
            entete.DatePointage = {};
            rest.Update(entete, {"Pointer", "Releve", "DateValeur", "DatePointage"});
        }
    }
    // The lines were changed through the REST client, so the table is read again to show them.
    fTableSaisie->Refresh();
}

// Sums one side of a multi-line from the first day of the fiscal year. Without rows the query
// gives 0, and a value that cannot be read as an amount also ends as zero.
Money TGereSaisie::SommeOrigine(TID Ventilation, TTypeOperation Origine) const
{
    Value somme;
    FBase.Connection().TryValueFromSQL(
        "SELECT coalesce(sum(Montant),0) FROM Saisie WHERE (Ventilation=:v) and "
        "(Origine=:o) and (DateOperation>=:d)",
        {Value(Ventilation), Value(Rang(Origine)), Value(FBase.DebutExercice())}, somme);
    return somme.ToMoneyOr({});
}

// Recomputes the two totals of a multi-line header. A classic one sums each side apart, so a
// difference between them stays visible. In the modes with a counterpart, the lines are summed
// once and serve for both: expense lines of 40 and 60 give 100 on each side, and the counterpart
// row is set to 100 as well.
void TGereSaisie::VerifieTotauxMultiligne(data::TQDCustomDataSet& TableMultiLigne)
{
    const TID id = Entier(TableMultiLigne, "ID");
    const auto type = static_cast<TMultiLigneType>(Entier(TableMultiLigne, "TypeMultiligne"));
    Money debit;
    Money credit;
    std::optional<TTypeOperation> contrePartie;
    if (type == TMultiLigneType::MultiLigneClassique) {
        debit = SommeOrigine(id, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
        credit = SommeOrigine(id, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
    } else if (type == TMultiLigneType::MultiLigneDepense) {
        debit = credit = SommeOrigine(id, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
        contrePartie = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
    } else if (AvecContrePartie(type)) {
        debit = credit = SommeOrigine(id, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
        contrePartie = TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    }
    if (contrePartie) {
        auto& rest = FBase.RestClient();
        data::TSQLSaisie ligne;
        // The counterpart is corrected only if it exists; the header's totals are written in
        // either case.
        if (rest.Retrieve("(Ventilation=?) and (Origine=?) and (DateOperation>=?)",
                          {Value(id), Value(Rang(*contrePartie)), Value(FBase.DebutExercice())}, ligne)) {
            ligne.Montant = debit;
            rest.Update(ligne, {"Montant"});
        }
    }
    data::EditGuard edition(TableMultiLigne);
    TableMultiLigne.SetFieldValue("TotalDebit", Value(debit));
    TableMultiLigne.SetFieldValue("TotalCredit", Value(credit));
    edition.Post();
}

// Brings the counterpart's amount back to the sum of the live lines after a line is saved, deleted
// or restored. It returns quietly outside a multi-line with a counterpart; a counterpart that
// should exist but does not is reported.
void TGereSaisie::MetAjourMontantContreEcriture()
{
    if (!AvecContrePartie(fMultiligneType) || !FNumeroMultiligne) {
        return;
    }
    if (!fTableSaisieBis || fTableSaisieBis->IsEmpty()) {
        foundation::Interaction().MessageDialog(
            {"Mise à jour montant contreécriture sur écriture inexistante", foundation::DialogType::Error,
             foundation::kButtonsOk});
        return;
    }
    const TTypeOperation origine = fMultiligneType == TMultiLigneType::MultiLigneDepense
                                       ? TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT
                                       : TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
    // the lines are the rows of the other side
    Value somme;
    // The origin here is that of the counterpart, so "<>" selects the lines; status 1 leaves out
    // deleted ones. With lines of 40 and 60 and a deleted one of 25, the amount is 100.
    FBase.Connection().TryValueFromSQL("SELECT coalesce(sum(Montant),0) FROM Saisie WHERE (Ventilation=:v) "
                                       "and (Origine<>:o) and (Status<>1)",
                                       {Value(*FNumeroMultiligne), Value(Rang(origine))}, somme);
    auto& bis = *fTableSaisieBis;
    bis.First();
    data::EditGuard edition(bis);
    bis.SetFieldValue("Ventilation", Value(*FNumeroMultiligne));
    bis.SetFieldValue("Origine", Value(Rang(origine)));
    bis.SetFieldValue("Montant", Value(somme.ToMoneyOr({})));
    // Posted directly, without Valider, so this save does not come back to this method.
    edition.Post();
}

// Deletes the current entry after up to two confirmations, the second for a reconciled one. Muet
// skips the questions and ModifiableCourant, but EffaceSaisie still raises on a closed or approved
// entry. False means that nothing was deleted.
bool TGereSaisie::EffaceCourant(bool Muet)
{
    auto& table = *fTableSaisie;
    if (!Muet) {
        if (!ModifiableCourant()) {
            return false;
        }
        auto& interaction = foundation::Interaction();
        if (interaction.MessageDialog({"Confirmer la suppression ?",
                                       foundation::DialogType::Confirmation,
                                       {foundation::Button::Ok, foundation::Button::Cancel}}) != Answer::Ok) {
            return false;
        }
        if (table.FieldValue("Pointer").ToBooleanOr(false) &&
            interaction.MessageDialog(
                {"Attention : vous vous apprêtez à supprimer une ligne pointée. Êtes-vous sûr "
                 "de vouloir la supprimer ?",
                 foundation::DialogType::Warning,
                 {foundation::Button::Ok, foundation::Button::Cancel}}) != Answer::Ok) {
            return false;
        }
    }
    EffaceSaisie(FBase, Entier(table, "ID"));
    // The deleted line must already have its status 1, or it would still count in the
    // counterpart's amount.
    MetAjourMontantContreEcriture();
    Refresh(0);
    return true;
}

// Marks an entry as deleted: its ledger lines are removed, while the row stays with status 1 so
// that RestaureSaisie can bring it back. The audit record, the removal and the status belong to
// one audited change. Closed and approved entries raise before that change starts.
void TGereSaisie::EffaceSaisie(session::IBaseComptable& Base, TID ID)
{
    if (IsCloturer(Base, ID)) {
        throw ErrorArdeLa(147);
    }
    data::TSQLSaisie saisie;
    if (Base.RestClient().Retrieve(ID, saisie) && saisie.Status == TStatusSaisie::statusApprouvee) {
        throw EGereSaisie("La saisie est validée : elle est non modifiable");
    }
    auto& piste = Base.PisteAuditDataset();
    data::TChangementAudite changement(piste);
    piste.RecordArchived(kTableSaisie, ID, "status", "0", "1", "");
    data::EmptyTable(Base.Connection(), data::TSQLRecord::SQLTableNameOf(data::TSQLEcriture::StaticClass()),
                     "numerosaisie=:ID", {Value(ID)});
    data::UpdateTableORM(Base.Connection(), "Saisie", Statut(1), {Value(ID)}, "ID=:ID");
    changement.Valide();
}

namespace {

// Collects the IDs before the caller acts on them: deleting or restoring changes the status, which
// could alter the very selection being walked.
std::vector<TID> IDsDe(session::IBaseComptable& Base, const std::string& Where,
                       const std::vector<Value>& Params)
{
    const auto vue = data::CreateViewField(Base.Connection(), "ID", "Saisie", Where, Params);
    std::vector<TID> ids;
    for (vue->First(); !vue->Eof(); vue->Next()) {
        ids.push_back(vue->FieldValue("ID").ToInt64());
    }
    return ids;
}

} // namespace

// Each entry has its own audited change. If one raises, the loop stops there and the entries
// before it have already been validated as deleted.
void TGereSaisie::EffaceSaisies(session::IBaseComptable& Base, const std::string& Where,
                                const std::vector<Value>& Params)
{
    for (const TID id : IDsDe(Base, Where, Params)) {
        EffaceSaisie(Base, id);
    }
}

void TGereSaisie::RestaureSaisies(session::IBaseComptable& Base, const std::string& Where,
                                  const std::vector<Value>& Params, bool aGenere)
{
    for (const TID id : IDsDe(Base, Where, Params)) {
        RestaureSaisie(Base, id, aGenere);
    }
}

// Removes the reconciliation from the current row of a dataset. The three detail columns may be
// absent and are then skipped, but Pointer must exist. A row that was being browsed is edited and
// posted here.
void TGereSaisie::ClearPointerDataset(data::TQDCustomDataSet& Dataset)
{
    const auto efface = [&Dataset] {
        for (const char* champ : {"releve", "DateValeur", "DatePointage"}) {
            if (Dataset.FindField(champ) >= 0) {
                Dataset.SetFieldValue(champ, Value::Null());
            }
        }
        Dataset.SetFieldValue("Pointer", Value(false));
    };
    // a row being typed keeps its change for the typist's own save
    if (EnSaisie(Dataset)) {
        efface();
        return;
    }
    data::EditGuard edition(Dataset);
    efface();
    edition.Post();
}

// Clears the fields in memory; the caller has to save the record and name these columns in its
// update, as MetAjourContreEcriture does.
void TGereSaisie::ClearPointerSQLRecord(data::TSQLSaisieBase& rec)
{
    rec.Pointer = false;
    rec.Releve.clear();
    rec.DateValeur = {};
    rec.DatePointage = {};
}

// Null, empty text and 0 count as not chosen, and so does text that cannot be read as a number,
// because the conversion falls back to 0.
bool TGereSaisie::IsNotInitCerfa(const Value& Champ)
{
    return Champ.HoldsNoValue() || (Champ.IsText() && Champ.ToText().empty()) || Champ.ToInt64Or(0) == 0;
}

bool TGereSaisie::IsNotInitCerfaEnregistrementCourant(data::TQDQuery* Table) const
{
    const auto& table = this->Table(Table);
    return IsNotInitCerfa(table.FieldValue("FormeDon")) || IsNotInitCerfa(table.FieldValue("NatureDon"));
}

// Lists the statement names used with an account, on either side of an entry. The grouping gives
// each name once, the one reconciled most recently first and equal days by name. Blank names, from
// entries without a statement, are dropped after the query. An empty account gives an empty list.
void TGereSaisie::GetListReleve(session::IBaseComptable& ABase, const std::string& Compte,
                                std::vector<std::string>& List)
{
    List.clear();
    if (Compte.empty()) {
        return;
    }
    std::vector<std::string> releves;
    data::StringsFromSql(ABase.Connection(),
                         "SELECT releve FROM Saisie WHERE " + ABase.ContexteComptable().SaisieWhere() +
                             " AND ((modepaiement=:c) OR (codearticle=:c2)) GROUP BY releve ORDER BY "
                             "max(datepointage) DESC, releve",
                         {Value(Compte), Value(Compte)}, releves);
    for (auto& releve : releves) {
        if (!foundation::Trim(releve).empty()) {
            List.push_back(std::move(releve));
        }
    }
}

namespace {

std::string TablePersonne()
{
    return data::TSQLRecord::SQLTableNameOf(data::TSQLPersonne::StaticClass());
}

} // namespace

// Puts the chosen member's information on the entry, or the title and names if the member has
// none. False means that one of the queries failed; true includes the cases where the text was
// already the same or the person kept the old one.
bool TGereSaisie::UpdateInfoCompteAdherent()
{
    auto& table = *fTableSaisie;
    auto& connexion = FBase.Connection();
    const Value adherent = table.FieldValue("Adherent");
    Value info;
    if (!connexion.TryValueFromSQL("SELECT InfoCompte FROM " + TablePersonne() + " WHERE ID = :id",
                                   {adherent}, info)) {
        return false;
    }
    if (foundation::Trim(info.ToTextOr("")).empty() &&
        !connexion.TryValueFromSQL(
            "SELECT coalesce(Titre,'') || ' ' || coalesce(Prenom,'') || ' ' || coalesce(Nom,'') FROM " +
                TablePersonne() + " WHERE ID = :id",
            {adherent}, info)) {
        return false;
    }
    const std::string texte = info.ToTextOr("");
    if (texte == Texte(table, "InfoCompte")) {
        return true;
    }
    if (table.State() == data::TDataSetState::dsEdit) {
        const int champ = table.FieldIndex("Adherent");
        const int champInfo = table.FieldIndex("InfoCompte");
        // The question is asked when the member of a stored entry has changed and the entry
        // already had information. In an insert, or with the same member, the text is replaced
        // without asking.
        if (!(table.OldValue(champ) == adherent) && !table.OldValue(champInfo).HoldsNoValue() &&
            foundation::Interaction().MessageDialog(
                {"Voulez-vous remplacer l'information bordereau de la saisie ?",
                 foundation::DialogType::Confirmation, foundation::kButtonsYesNo}) != Answer::Yes) {
            return true;
        }
    }
    EnEdition(table);
    table.SetFieldValue("InfoCompte", Value(texte));
    return true;
}

// Looks the person up by member number, not by ID; a null or unknown number gives an empty hint.
std::string TGereSaisie::UpdateHintAdherent(const Value& Numero)
{
    if (Numero.HoldsNoValue()) {
        return {};
    }
    Value hint;
    // a name part left NULL would make the whole text NULL
    FBase.Connection().TryValueFromSQL(
        "SELECT coalesce(Nom,'') || ' ' || coalesce(Prenom,'') || ' - ' || Numero FROM " + TablePersonne() +
            " WHERE numero=:n",
        {Numero}, hint);
    return hint.ToTextOr("");
}

// Opened at the first request and then kept; RefreshAdherent rebuilds the other member view, not
// this one.
data::TQDCustomDataSet& TGereSaisie::GetAdherentLookup()
{
    if (!fTableAdherentLookup) {
        fTableAdherentLookup =
            data::CreateView(FBase.Connection(), "SELECT ID,(nom || ' ' || prenom) AS value FROM " +
                                                     TablePersonne() + " ORDER BY ID");
    }
    return *fTableAdherentLookup;
}

void TGereSaisie::RefreshAdherent()
{
    const std::string secteur = FBase.ContexteUtilisateur().GetWhereClause(false, true);
    // A null Archive counts as 0, so a member who was never archived stays in the list; without
    // coalesce the comparison would be NULL and drop that person.
    fTableAdherent = data::CreateView(FBase.Connection(),
                                      "SELECT ID,Numero,Nom,Prenom,adresse1,adresse2,adresse3,ville FROM " +
                                          TablePersonne() + " WHERE (coalesce(Archive,0) <> :a) AND " +
                                          secteur + " ORDER BY Nom,Prenom",
                                      {Value(1)});
}

// Indexes run from 1 to 3. Another index gives null, and so does a valid one when the object was
// built without gsoDropdown.
data::TQDTable* TGereSaisie::PlanAnalytique(int Index) const
{
    switch (Index) {
    case 1:
        return fPlanAnalytique1.get();
    case 2:
        return fPlanAnalytique2.get();
    case 3:
        return fPlanAnalytique3.get();
    default:
        return nullptr;
    }
}

// Proposes the automatic label of the chosen account. It writes only to a row being typed whose
// label is blank, so a label entered by the person is not replaced.
void TGereSaisie::AutoLibelle()
{
    auto& table = *fTableSaisie;
    if (!fTablePosteOff || !EnSaisie(table) || !EstVide(table.FieldValue("Libelle"))) {
        return;
    }
    if (fTablePosteOff->Locate("Numero", {table.FieldValue("CodeArticle")})) {
        const std::string libelle = Texte(*fTablePosteOff, "LibelleAuto");
        if (!libelle.empty()) {
            table.SetFieldValue("Libelle", Value(libelle));
        }
    }
}

// Removes an internal account from the entries that join it to the given official account. The
// rows are changed in one transaction with one audited change, validated before the commit, so a
// failure part way does not commit the rows already treated.
void TGereSaisie::ClearCompteInterne(session::IBaseComptable& Base, const std::string& CompteOfficiel,
                                     const std::string& CompteInterne, const std::string& Commentaire)
{
    auto& connexion = Base.Connection();
    data::ConnectionTransaction transaction(connexion);
    auto& piste = Base.PisteAuditDataset();
    data::TChangementAudite changement(piste);
    auto table = data::CreateTable(connexion, "Saisie", "(codearticle=:ca)and(compteinterne=:ci)",
                                   {Value(CompteOfficiel), Value(CompteInterne)});
    // A cleared row no longer meets the table's condition, so after each refresh the first row is
    // the next one to treat. With three rows the loop runs three times and ends on an empty table;
    // the refresh is what makes it advance.
    while (!table->IsEmpty()) {
        table->First();
        data::EditGuard edition(*table);
        table->SetFieldValue("compteinterne", Value::Null());
        piste.RecordUpdate(kTableSaisie, *table, Commentaire);
        edition.Post();
        table->Refresh();
    }
    changement.Valide();
    transaction.Commit();
}

// Brings back the current entry, generates its ledger lines and updates the counterpart. The
// closed period is checked before the question, so the person is not asked to confirm something
// that would be refused. Muet removes the question but not that refusal.
bool TGereSaisie::RestaureCourant(bool Muet)
{
    auto& table = *fTableSaisie;
    // as for a save: a day of the closed period, its last day included, takes no entry back
    if (table.FieldValue("DateOperation").ToDateTimeOr({}) <= FBase.DateFinPeriodeCloture()) {
        foundation::Interaction().MessageDialog(
            {"La date d'opération est définie dans une période clôturée, cette "
             "saisie ne peut donc pas être restaurée.",
             foundation::DialogType::Information, foundation::kButtonsOk});
        return false;
    }
    if (!Muet && foundation::Interaction().MessageDialog(
                     {"Confirmer la restauration de la saisie ?",
                      foundation::DialogType::Confirmation,
                      {foundation::Button::Ok, foundation::Button::Cancel}}) != Answer::Ok) {
        return false;
    }
    RestaureSaisie(FBase, Entier(table, "ID"), true);
    MetAjourMontantContreEcriture();
    Refresh(0);
    return true;
}

// Reverses EffaceSaisie: the status returns from 1 to 0 under an audited change. The ledger lines
// were removed at deletion, so they have to be generated again; with aGenere off that is left to
// the caller.
void TGereSaisie::RestaureSaisie(session::IBaseComptable& Base, TID ID, bool aGenere)
{
    if (IsCloturer(Base, ID)) {
        throw ErrorArdeLa(147);
    }
    data::TSQLSaisie saisie;
    if (Base.RestClient().Retrieve(ID, saisie) && saisie.DateOperation <= Base.DateFinPeriodeCloture()) {
        throw ErrorArdeLa(145);
    }
    auto& piste = Base.PisteAuditDataset();
    data::TChangementAudite changement(piste);
    piste.RecordDesarchived(kTableSaisie, ID, "status", "1", "0", "");
    // the status goes back first: the server writes the lines of live entries only
    data::UpdateTableORM(Base.Connection(), "Saisie", Statut(0), {Value(ID)}, "ID=:ID");
    // Validated before the generation: if the server then fails, the entry is already restored and
    // only its ledger lines are lacking.
    changement.Valide();
    if (aGenere) {
        Base.Services().GenereSaisie(ID);
    }
}

// Tells whether the person may change or delete the current entry, and explains a refusal. The
// tests do not stop at the first reason: a later one replaces the earlier, so an entry that is
// both shared out and approved is announced as validated.
bool TGereSaisie::ModifiableCourant()
{
    auto& table = *fTableSaisie;
    if (IsCloturer(&table)) {
        foundation::DemandeConfirmation(147);
        return false;
    }
    std::string raison;
    const auto proprietaire = Proprietaire();
    if (proprietaire == TSaisieProprietaire::spMutualisation) {
        raison = "Cette dépense a été mutualisée. Elle ne peut plus être modifiée";
    }
    if (proprietaire == TSaisieProprietaire::spCloture) {
        raison = "Cette saisie à fait l'objet d'une clôture, elle ne peut plus être modifiée";
    }
    if (proprietaire == TSaisieProprietaire::spANouveau && !FBase.IsMembreAssistance()) {
        raison = "Vous ne pouvez pas modifier la balance d'ouverture";
    }
    if (Entier(table, "NumCerfa") > 0) {
        raison = "La saisie a servi dans un reçu fiscal édité : elle est non modifiable";
    }
    if (Entier(table, "Status") > 1) {
        raison = "La saisie est validée : elle est non modifiable";
    }
    // A line of an opening balance is refused if the previous year exists in the base; in the
    // first year kept, no earlier accounts supply that balance and it can still be corrected.
    if (const TID ventilation = Entier(table, "Ventilation"); ventilation > 0) {
        data::TSQLMultiligne entete;
        if (FBase.RestClient().Retrieve(ventilation, entete) &&
            entete.TypeMultiligne == TMultiLigneType::MultiLigneANouveau &&
            data::TSQLExercices::Exists(FBase.RestClient(), FBase.AnneeExercice() - 1)) {
            raison = "La balance d'ouverture n'est pas modifiable (hors opération logiciel)";
        }
    }
    auto& interaction = foundation::Interaction();
    if (!raison.empty()) {
        interaction.MessageDialog({raison, foundation::DialogType::Information, foundation::kButtonsOk});
        return false;
    }
    // A reconciled entry is not refused outright: the person is warned that the bank
    // reconciliation will have to be checked again.
    if (table.FieldValue("Pointer").ToBooleanOr(false)) {
        return interaction.MessageDialog(
                   {"La saisie a été pointée, si vous continuez le rapprochement bancaire sera "
                    "invalide et devra être vérifié\rVoulez-vous continuer ?",
                    foundation::DialogType::Confirmation, foundation::kButtonsYesNo}) != Answer::No;
    }
    return true;
}

// True for a draft alone: a deleted, approved or closed entry gives false. Unlike
// ModifiableCourant it shows no message and ignores the owner, the tax receipt and the
// reconciliation.
bool TGereSaisie::IsModifiable(data::TQDQuery* Table) const
{
    const auto& table = this->Table(Table);
    return !table.IsEmpty() && GetStatus(Table) == TStatusSaisie::statusBrouillard;
}

namespace {

// Reads the status from the base rather than from a table on screen. The ID selects at most one
// row, so the count is 1 or 0; an unknown ID gives false whatever status is asked.
bool StatusEst(session::IBaseComptable& Base, TID Numero, TStatusSaisie status)
{
    Value compte;
    Base.Connection().TryValueFromSQL("SELECT count(*) FROM Saisie WHERE ID=:n and status=:d",
                                      {Value(Numero), Value(Rang(status))}, compte);
    return compte.ToInt64Or(0) == 1;
}

} // namespace

bool TGereSaisie::IsModifiable(session::IBaseComptable& Base, TID Numero)
{
    return StatusEst(Base, Numero, TStatusSaisie::statusBrouillard);
}

bool TGereSaisie::IsCloturer(data::TQDQuery* Table) const
{
    const auto& table = this->Table(Table);
    return !table.IsEmpty() && GetStatus(Table) == TStatusSaisie::statusCloturee;
}

bool TGereSaisie::IsCloturer(session::IBaseComptable& Base, TID Numero)
{
    return StatusEst(Base, Numero, TStatusSaisie::statusCloturee);
}

TStatusSaisie TGereSaisie::GetStatus(data::TQDQuery* Table) const
{
    return static_cast<TStatusSaisie>(Entier(this->Table(Table), "Status"));
}

TSaisieProprietaire TGereSaisie::Proprietaire() const
{
    // Without a current row the default owner is returned, so ModifiableCourant finds no reason
    // linked to the owner.
    if (fTableSaisie->IsEmpty()) {
        return TSaisieProprietaire::spDefault;
    }
    return static_cast<TSaisieProprietaire>(Entier(*fTableSaisie, "Proprietaire"));
}

std::string TGereSaisie::GetStatusDisplayLabel(data::TQDQuery* Table) const
{
    // The position of a label is the stored status, so the order must not change: 0 is a draft, 1
    // a deleted entry. A number outside 0 to 3 is shown as it is, for example "7".
    static constexpr const char* kLabels[] = {"Brouillard", "Supprimée", "Approuvée", "Cloturée"};
    const auto status = Entier(this->Table(Table), "Status");
    if (status >= 0 && status < 4) {
        return kLabels[status];
    }
    return std::to_string(status);
}

void TGereSaisie::UpdateNumeroPiece()
{
    UpdateNumeroPiece(FBase, *fTableSaisie, foundation::TTypePiece::tpAchat);
}

// Gives a document number to a row being typed that has none. The number depends on the operation
// date, which should therefore be set first. A number already present is left alone.
void TGereSaisie::UpdateNumeroPiece(session::IBaseComptable& ABase, data::TQDCustomDataSet& Dataset,
                                    foundation::TTypePiece typePiece)
{
    if (!EnSaisie(Dataset) || !EstVide(Dataset.FieldValue("Numeropiece"))) {
        return;
    }
    const int champ = Dataset.FieldIndex("Numeropiece");
    // If the person emptied the number of a stored entry, the old one is put back instead of
    // creating another, which would leave a gap in the sequence.
    if (Dataset.State() == data::TDataSetState::dsEdit && !EstVide(Dataset.OldValue(champ))) {
        Dataset.SetCell(champ, Dataset.OldValue(champ));
        return;
    }
    const TDateTime date = Dataset.FieldValue("DateOperation").ToDateTimeOr({});
    Dataset.SetFieldValue("Numeropiece",
                          Value(ABase.Numerotation().NumeroPieceNormalise(
                              typePiece, date, ABase.Numerotation().NumeroPieceCreer(typePiece, date))));
}

// Finds the document file of the current entry and returns its path, or empty text. The expected
// name comes from the date, the number and the label, and carries no extension, so the folder is
// searched for a file of that name with whatever extension it has.
std::string TGereSaisie::NomPieceComptableCourante()
{
    if (fRacinePiece.empty()) {
        return {};
    }
    const auto& table = *fTableSaisie;
    const std::filesystem::path nom(
        FBase.Numerotation().DonneNomPiece(table.FieldValue("DateOperation").ToDateTimeOr({}),
                                           Texte(table, "NumeroPiece"), Texte(table, "Libelle")));
    // a label never takes the search out of the root of the pieces
    const auto relatif =
        nom.lexically_normal().lexically_relative(std::filesystem::path(fRacinePiece).lexically_normal());
    // After normalisation, a relative path that starts with ".." lies outside the root. An empty
    // one means that the two paths cannot be related, for instance one absolute and the other not.
    if (nom.empty() || relatif.empty() || *relatif.begin() == "..") {
        return {};
    }
    std::error_code erreur;
    std::vector<std::filesystem::path> trouves;
    // A folder that cannot be opened sets the error code and gives an empty walk, so the result is
    // empty text rather than an exception.
    for (const auto& entree : std::filesystem::directory_iterator(nom.parent_path(), erreur)) {
        if (entree.is_regular_file() && !entree.is_symlink() && entree.path().stem() == nom.filename()) {
            trouves.push_back(entree.path());
        }
    }
    if (trouves.empty()) {
        return {};
    }
    // The order of a directory walk is not defined, so the smallest path is taken to give the same
    // answer each time: "12 loyer.jpg" comes before "12 loyer.pdf".
    return std::ranges::min(trouves).string();
}

// Deduces the form and nature of a donation from the account that received the money. The results
// go to the two references, not to the columns, but the row is left in edit: the caller writes the
// values or cancels. False leaves both references at their empty value.
bool TGereSaisie::InitFormeNatureDon(data::TQDCustomDataSet& Table, TFormeDon& FormeDon,
                                     TNatureDon& NatureDon)
{
    FormeDon = TFormeDon::fdVide;
    NatureDon = TNatureDon::ndVide;
    std::string compte;
    switch (OrigineDe(Table)) {
    case TTypeOperation::C_OPERATION_RECETTE:
    case TTypeOperation::C_OPERATION_DEPENSE:
        compte = Texte(Table, "ModePaiement");
        break;
    case TTypeOperation::C_OPERATION_OD:
        // In a free entry the money account may be on either side, so the side that is not the
        // contribution is taken.
        compte = FBase.IsCotisation(Table.FieldValue("CodeArticle")) ? Texte(Table, "ModePaiement")
                                                                     : Texte(Table, "CodeArticle");
        break;
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT:
        // On a multi-line the money account is that of the shared counterpart; without that query
        // there is nothing to deduce from.
        if (!fTableSaisieBis) {
            return false;
        }
        compte = Texte(*fTableSaisieBis, "CodeArticle");
        break;
    default:
        return false;
    }
    EnEdition(Table);
    // the reference constants hold the ordinals of the enumerations
    if (FBase.TypeBaseNum() == 13 && compte.starts_with("75452")) {
        NatureDon = TNatureDon::ndVirement;
    } else if (compte.starts_with("53")) {
        NatureDon = TNatureDon::ndLiquide;
    } else if (compte.starts_with("51")) {
        NatureDon = TNatureDon::ndCheque;
    } else {
        NatureDon = TNatureDon::ndAutre;
    }
    FormeDon = TFormeDon::fdDeclDon;
    return true;
}

// Lets the given function propose a new form and nature. It works on copies, so a refusal leaves
// the row untouched and out of edit; an acceptance writes both columns but does not save them.
bool TGereSaisie::NodifieFormeNatureDon(const std::function<bool(int& FormeDon, int& NatureDon)>& Choix)
{
    auto& table = *fTableSaisie;
    // A row being inserted in an empty table is still accepted.
    if (table.IsEmpty() && !EnSaisie(table)) {
        return false;
    }
    int forme = static_cast<int>(Entier(table, "FormeDon"));
    int nature = static_cast<int>(Entier(table, "NatureDon"));
    if (!Choix(forme, nature)) {
        return false;
    }
    EnEdition(table);
    table.SetFieldValue("FormeDon", Value(forme));
    table.SetFieldValue("NatureDon", Value(nature));
    return true;
}

void TGereSaisie::Refresh(TID Numero)
{
    auto& table = *fTableSaisie;
    // The ID is read before the refresh, which can move the current row; 0 asks to stay on the
    // same entry.
    const TID id = Numero != 0 ? Numero : Entier(table, "ID");
    table.Refresh();
    AllerAuNumero(id);
}

bool TGereSaisie::AllerAuNumero(TID Numero)
{
    return fTableSaisie->Locate("ID", {Value(Numero)});
}

// Reads the kind of an entry from its ID. False means that the entry was not found or has no
// numeric origin, and Origine then keeps the caller's value.
bool TGereSaisie::GetOrigine(session::IBaseComptable& ABase, TID Numero, TTypeOperation& Origine)
{
    Value valeur;
    if (!ABase.Connection().TryValueFromSQL("SELECT Origine FROM Saisie WHERE ID=:n", {Value(Numero)},
                                            valeur) ||
        !valeur.IsNumber()) {
        return false;
    }
    Origine = static_cast<TTypeOperation>(valeur.ToInt64());
    return true;
}

// Builds a condition on the kinds of a set: ranks 1 and 2 give "(Origine in (1,2))". An empty set
// raises, because "in ()" is not a valid list in standard SQL.
std::string TGereSaisie::BuildTypeOperationWhere(foundation::TTypeOperationSet TypeOperations)
{
    if (TypeOperations.Empty()) {
        throw EGereSaisie("BuildTypeOperationWhere : ensemble vide");
    }
    std::string liste;
    // The walk ends at C_OPERATION_MULTILIGNE_CREDIT, so a kind ranked after it would be left out
    // until this bound is changed.
    for (int i = 0; i <= Rang(TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT); ++i) {
        if (TypeOperations.Contains(static_cast<TTypeOperation>(i))) {
            liste += (liste.empty() ? "" : ",") + std::to_string(i);
        }
    }
    return "(Origine in (" + liste + "))";
}

// Champ is placed in the text as it stands, so it must be a column name chosen by the code: 42
// with "numerosaisie" gives "(numerosaisie=42)".
std::string TGereSaisie::DonneFiltreMormotDesEcrituresLieeAUneSaisie(TID aSaisieID, const std::string& Champ)
{
    return "(" + Champ + "=" + std::to_string(aSaisieID) + ")";
}

} // namespace ardela::accounting
