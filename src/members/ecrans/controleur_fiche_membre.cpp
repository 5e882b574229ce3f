/*
 * Runs the detail screens of a person and of a family: free functions decide which actions are
 * enabled and build the text to copy, while ControleurFiche holds the table being edited and its
 * two subclasses supply the business object. Typing goes into the table, but the table's own post
 * is refused. Valider builds a record from the typed cells, gives it to the subclass's Enregistre,
 * then cancels the table's edit and reads the rows again. Archiving and deleting also go through
 * the object, followed by Recharge.
 */
#include "members/ecrans/controleur_fiche_membre.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/model/sql_droits_secteur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/string_lines.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "members/fiches/table_personne.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace ardela::members {

using data::TDroitFichier;
using foundation::Value;

namespace {

// The columns the object keeps for itself: what was typed never replaces them.
bool ColonneDeLObjet(std::string_view nom)
{
    static constexpr std::array<std::string_view, 6> kColonnes{"ID",      "Signature",    "Data",
                                                               "version", "Datecreation", "Numero"};
    for (const auto colonne : kColonnes) {
        if (foundation::SameText(colonne, nom)) {
            return true;
        }
    }
    return false;
}

bool DroitFichier(session::IBaseComptable& Base, TDroitFichier Droit)
{
    return Base.Autorisations().Droits().DroitsFichier.Contains(Droit);
}

} // namespace

ActionsFiche CalculeActionsFiche(const FaitsFiche& F)
{
    ActionsFiche a;
    // A new row needs an idle sheet and Valider an edit in progress, so the two are never enabled
    // together.
    a.Nouveau = !F.Verrouille && !F.EnSaisie && F.Ajout;
    a.Valider = F.EnSaisie && !F.Verrouille;
    a.Archiver = !F.Verrouille && !F.EnSaisie && F.Ligne && F.Suppression;
    a.Effacer = a.Archiver;
    // Neither the lock nor an edit in progress matters here. A person locked by DroitOubli can
    // therefore still reach Restaurer, which explains its refusal, and during an edit Restaurer
    // only changes a cell.
    a.Restaurer = F.Edition && F.Ajout && F.Suppression && F.Ligne && F.Archive;
    return a;
}

ActionsOnglet CalculeActionsOnglet(const FaitsOnglet& Faits)
{
    const bool libre = !Faits.Verrouille && !Faits.EnSaisie;
    return {.Nouveau = libre && Faits.Ajout,
            .Valider = Faits.EnSaisie && !Faits.Verrouille,
            .Effacer = libre && Faits.Suppression && Faits.Lignes};
}

bool VerrouillePersonne(bool Edition, bool DroitOubli)
{
    // A person under DroitOubli stays locked even for a user who may edit files.
    return !Edition || DroitOubli;
}

std::vector<std::string> LignesCopie(const std::vector<ElementCopie>& Elements)
{
    std::vector<std::string> lignes;
    std::string ligne;
    // Values collect on one line until an element carries FinLigne: "M.", "Jean" and "Martin" give
    // "M. Jean Martin". A blank value adds neither its label nor a space.
    for (const auto& element : Elements) {
        const std::string valeur = foundation::Trim(element.Valeur);
        if (!valeur.empty()) {
            if (!ligne.empty()) {
                ligne += ' ';
            }
            ligne += element.Libelle.empty() ? valeur : element.Libelle + " : " + valeur;
        }
        // A blank element still ends the line, so a postal code without a town is kept. Nothing is
        // added when the whole line is blank. The last element must carry FinLigne, because text
        // still held after the loop is not returned.
        if (element.FinLigne && !ligne.empty()) {
            lignes.push_back(ligne);
            ligne.clear();
        }
    }
    return lignes;
}

bool TypeBaseOrganisation(int TypeBase)
{
    return (TypeBase >= 7 && TypeBase <= 10) || TypeBase == 14;
}

std::vector<std::string> CopiePersonne(const data::TSQLPersonne& P, const std::string& EmailFamille,
                                       int TypeBase)
{
    auto lignes = LignesCopie({{"", P.Titre},
                               {"", P.Prenom},
                               {"", P.Nom, true},
                               {"", P.Adresse1, true},
                               {"", P.Adresse2, true},
                               {"", P.Adresse3, true},
                               {"", P.Lieudit, true},
                               {"", P.CodePostal},
                               {"", P.Ville, true},
                               {"Téléphone personnel", P.Telperso, true},
                               {"Téléphone professionnel", P.Telprof, true},
                               {"Portable", P.Portable, true},
                               {"Fax personnel", P.Faxperso, true},
                               {"Fax professionnel", P.Faxprof, true},
                               {"Email", P.Email, true}});
    // The family's address only stands in for a missing one; a person with an email never shows
    // both.
    if (foundation::Trim(P.Email).empty() && !foundation::Trim(EmailFamille).empty()) {
        // From 1 to 99 these are exactly the types that TypeBaseOrganisation refuses. A type
        // outside that range, such as 0, gets the organisation wording.
        const bool famille = (TypeBase >= 1 && TypeBase <= 6) || (TypeBase >= 11 && TypeBase <= 13) ||
                             (TypeBase >= 15 && TypeBase <= 99);
        lignes.push_back((famille ? "Email (famille) : " : "Email (organisation) : ") +
                         foundation::Trim(EmailFamille));
    }
    return lignes;
}

std::vector<std::string> CopieFamille(const data::TSQLFamille& F,
                                      const std::vector<data::TSQLPersonne>* Personnes)
{
    auto lignes = LignesCopie({{"", F.Intitule, true},
                               {"", F.Adresse1, true},
                               {"", F.Adresse2, true},
                               {"", F.Adresse3, true},
                               {"", F.Lieudit, true},
                               {"", F.CodePostal},
                               {"", F.Ville, true},
                               {"Téléphone personnel", F.TelPerso, true},
                               {"Portable", F.Portable, true},
                               {"Télécopie personnel", F.FaxPerso, true},
                               {"Email", F.Email, true}});
    // A null pointer asks for the family alone, whereas an empty list would give the same lines
    // after looping over nobody.
    if (Personnes == nullptr) {
        return lignes;
    }
    for (const auto& p : *Personnes) {
        // A blank line goes before each person. Their postal addresses are not repeated under the
        // family's.
        lignes.emplace_back();
        for (const auto& ligne : LignesCopie({{"", p.Titre},
                                              {"", p.Prenom},
                                              {"", p.Nom, true},
                                              {"Téléphone personnel", p.Telperso, true},
                                              {"Téléphone professionnel", p.Telprof, true},
                                              {"Portable", p.Portable, true},
                                              {"Fax personnel", p.Faxperso, true},
                                              {"Fax professionnel", p.Faxprof, true},
                                              {"Email", p.Email, true}})) {
            lignes.push_back("   " + ligne);
        }
    }
    return lignes;
}

// Follows the table: an edit begun clears the modified mark, what is typed afterwards sets it,
// and a write by the table itself is refused.
class ControleurFiche::Suivi : private data::TDataLink {
public:
    Suivi(ControleurFiche& controleur, data::TQDCustomDataSet& table) : controleur_(controleur), table_(table)
    {
        table_.AddDataLink(*this);
        // Shared by edit and insertion: whatever was marked before belongs to an earlier entry.
        const auto debut = [this](data::TQDCustomDataSet&) { controleur_.modifie_ = false; };
        table_.AfterEdit = debut;
        table_.AfterInsert = debut;
        // Throwing before the post leaves the base untouched. An edit therefore ends by Cancel,
        // which both Annule and Valider call.
        table_.BeforePost = [](data::TQDCustomDataSet&) { throw EGereMembre(kRefusEcritureDirecte); };
    }
    ~Suivi() override
    {
        // These handlers refer to this object and its controller, so they are removed before
        // either goes away.
        table_.AfterEdit = {};
        table_.AfterInsert = {};
        table_.BeforePost = {};
        table_.RemoveDataLink(*this);
    }
    // A copy would share the table without being linked to it, and its destructor would strip the
    // handlers of the original.
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;

private:
    void ActiveChanged(data::TQDCustomDataSet&) override {}
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override
    {
        // Only a change that names a column during an edit counts as typing. Code that fills cells
        // with the controls disabled does not set the mark.
        if (field >= 0 && controleur_.EnSaisie() && !dataSet.ControlsDisabled()) {
            controleur_.modifie_ = true;
        }
    }
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

    ControleurFiche& controleur_;
    data::TQDCustomDataSet& table_;
};

ControleurFiche::ControleurFiche(session::IBaseComptable& Base, const foundation::ClassDescriptor& Classe)
    : ControleurEcran(Base), classe_(Classe)
{
    // The lock is not computed here: during this constructor a virtual call would not reach the
    // subclass, whose business object does not exist yet. Each subclass calls SetVerrouille at the
    // end of its own constructor.
    table_ = data::CreateTable(Base.Connection(), NomTable(Classe),
                               Base.ContexteUtilisateur().GetWhereClause(false, true));
    suivi_ = std::make_unique<Suivi>(*this, *table_);
}

ControleurFiche::~ControleurFiche() = default;

TContexteMembres ControleurFiche::Contexte() const
{
    return ContexteMembres(Base());
}

TID ControleurFiche::IDCourant() const
{
    // 0 stands for "no stored row", whether the table is empty or the row is still being inserted.
    return table_->IsEmpty() || EnInsertion() ? 0 : table_->FieldValue("ID").ToInt64Or(0);
}

bool ControleurFiche::EnSaisie() const
{
    const auto etat = table_->State();
    return etat == data::TDataSetState::dsEdit || etat == data::TDataSetState::dsInsert;
}

bool ControleurFiche::EnInsertion() const
{
    return table_->State() == data::TDataSetState::dsInsert;
}

FaitsFiche ControleurFiche::Faits() const
{
    auto& base = Base();
    FaitsFiche f;
    f.Ajout = DroitFichier(base, TDroitFichier::dfAjout);
    f.Edition = DroitFichier(base, TDroitFichier::dfEdition);
    f.Suppression = DroitFichier(base, TDroitFichier::dfSuppression);
    f.Verrouille = Verrouillee();
    f.EnSaisie = EnSaisie();
    // A row being inserted is not counted, so it can be neither archived nor deleted before it is
    // saved.
    f.Ligne = !table_->IsEmpty() && !EnInsertion();
    // Testing Ligne first avoids reading a field when there is no stored row.
    f.Archive = f.Ligne && table_->FieldValue("Archive").ToBooleanOr(false);
    return f;
}

std::unique_ptr<data::TSQLTableWithPerso> ControleurFiche::FicheCourante() const
{
    // Starts from the object's defaults. For a stored row the base's record is then read into it,
    // so values the table does not carry are kept when the record is saved.
    auto fiche = NouvelleFiche();
    const bool insertion = EnInsertion();
    if (!insertion) {
        const TID id = IDCourant();
        // An empty table gives 0 and raises as well, so outside an insertion the callers need a
        // current row.
        if (id == 0 || !Base().Connection().RestClient()->Retrieve(id, *fiche)) {
            throw EGereMembre("La fiche " + std::to_string(id) + " n'existe plus");
        }
    }
    if (!EnSaisie()) {
        return fiche;
    }
    for (int champ = 0; champ < table_->FieldCount(); ++champ) {
        const std::string& nom = table_->FieldDefs()[static_cast<std::size_t>(champ)].Name;
        // A column without a matching property is passed over, since the record has nowhere to
        // hold it.
        const auto* propriete = classe_.FindProperty(nom);
        if (propriete == nullptr || ColonneDeLObjet(nom)) {
            continue;
        }
        // In an insertion any value present is taken, and an empty cell leaves the default. In an
        // edit the cell is compared with its old value: if someone else changed the town to Lyon
        // while this user typed only a phone number, Lyon is kept. Clearing a cell in an edit does
        // count as a change.
        const Value& valeur = table_->Cell(champ);
        // only what was typed: the rest of the record is the base's
        if (insertion ? !valeur.HoldsNoValue() : !(valeur == table_->OldValue(champ))) {
            propriete->SetValue(*fiche, valeur);
        }
    }
    return fiche;
}

void ControleurFiche::AjouteLigne()
{
    const auto fiche = NouvelleFiche();
    // The table must be in insertion before its cells are set.
    table_->Append();
    for (int champ = 0; champ < table_->FieldCount(); ++champ) {
        const std::string& nom = table_->FieldDefs()[static_cast<std::size_t>(champ)].Name;
        if (const auto* propriete = classe_.FindProperty(nom);
            propriete != nullptr && !ColonneDeLObjet(nom)) {
            // Shows the defaults of a new object on the blank row. Empty ones are not written, so
            // their cells stay without a value.
            Value valeur = propriete->GetValue(*fiche);
            if (!valeur.HoldsNoValue()) {
                table_->SetCell(champ, std::move(valeur));
            }
        }
    }
    // Comes last because filling the cells may itself set the mark; a new sheet left untouched is
    // then not seen as modified.
    modifie_ = false;
}

TID ControleurFiche::Valider()
{
    if (!EnSaisie()) {
        return 0;
    }
    auto fiche = FicheCourante();
    const TID id = Enregistre(*fiche);
    // On a refusal the table stays in edit with everything typed, so the user can correct it and
    // try again.
    if (id == 0) {
        return 0;
    }
    // The record has already been saved by Enregistre, so the table's copy is dropped instead of
    // posted. The edit is closed before Recharge refreshes the rows.
    table_->Cancel();
    modifie_ = false;
    Recharge(id);
    return id;
}

void ControleurFiche::Annule()
{
    table_->Cancel();
    modifie_ = false;
}

bool ControleurFiche::DeConnect(bool Forcee)
{
    // Only a connected screen is asked whether it may close. On a refusal it stays connected and
    // the caller gets false.
    if (Connecte() && !PeutFermer(Forcee)) {
        return false;
    }
    SetConnecte(false);
    return true;
}

void ControleurFiche::Recharge(TID ID)
{
    table_->Refresh();
    // Callers pass 0 after a deletion, when there is no row to find again.
    if (ID > 0) {
        table_->Locate("ID", {Value(ID)});
    }
    // The lock can depend on the current row, so it is worked out again once the table has been
    // positioned.
    SetVerrouille(Verrouillee());
}

bool ControleurFiche::AllerA(const session::MouvementListe& Mouvement)
{
    // The ID is ignored for a move to the last row, which fails only on an empty table. Any other
    // move fails when the row is not in the table.
    if (Mouvement.Dernier) {
        table_->Last();
        return !table_->IsEmpty();
    }
    return table_->Locate("ID", {Value(Mouvement.ID)});
}

ControleurPersonne::ControleurPersonne(session::IBaseComptable& Base)
    : ControleurFiche(Base, data::TSQLPersonne::StaticClass())
{
    auto contexte = Contexte();
    const auto messages =
        foundation::TextToLines(Base.GetParametreBaseParametrage("PersonneDetail", "PersonneMessage"));
    // lines 1 and 2 of the setting; a reference base without it still asks with words
    contexte.CaptionIntituleFamille =
        messages.size() > 1 ? messages[1] : std::string(kCaptionIntituleFamille);
    // Indexes start at 0, so the first line of the setting is not used. Each text falls back
    // separately: a setting of two lines supplies the caption, while the question comes from the
    // constant.
    contexte.QuestionIntituleFamille =
        messages.size() > 2 ? messages[2] : std::string(kQuestionIntituleFamille);
    // The context is moved into the object, so both texts have to be set before this point.
    gp_ = std::make_unique<TGerePersonne>(std::move(contexte));
    // Read once for the family choice, hence the refresh after a save that may create a family and
    // after a deletion.
    familles_ = data::CreateView(Base.Connection(), "SELECT ID as id, Intitule as value FROM " +
                                                        NomTable(data::TSQLFamille::StaticClass()) +
                                                        " ORDER BY Intitule");
    SetVerrouille(Verrouillee());
}

ControleurPersonne::~ControleurPersonne() = default;

std::unique_ptr<data::TSQLTableWithPerso> ControleurPersonne::NouvelleFiche() const
{
    return std::make_unique<data::TSQLPersonne>(gp_->Nouveau());
}

bool ControleurPersonne::Verrouillee() const
{
    // An inserted row is never held by DroitOubli; only the user's right to edit can lock it.
    const bool oubli =
        !Table().IsEmpty() && !EnInsertion() && Table().FieldValue("DroitOubli").ToBooleanOr(false);
    return VerrouillePersonne(DroitFichier(Base(), TDroitFichier::dfEdition), oubli);
}

data::TSQLPersonne ControleurPersonne::Courante() const
{
    // The cast holds because NouvelleFiche makes a TSQLPersonne here and FicheCourante only fills
    // that object. The result is a copy, since the temporary ends with this statement.
    return static_cast<const data::TSQLPersonne&>(*FicheCourante());
}

TID ControleurPersonne::Enregistre(data::TSQLTableWithPerso& Fiche)
{
    const TID id = gp_->Valider(static_cast<data::TSQLPersonne&>(Fiche));
    if (id > 0) {
        // a family may have been made for the person
        familles_->Refresh();
    }
    return id;
}

bool ControleurFiche::Nouveau()
{
    if (!Actions().Nouveau) {
        return false;
    }
    AjouteLigne();
    return true;
}

bool ControleurPersonne::NouveauMembre()
{
    // Read before Nouveau, which moves the table to a blank row. From a person of family 12 the
    // new person starts in family 12; from an empty table it starts with 0.
    const Value famille = Table().IsEmpty() ? Value(0) : Table().FieldValue("Famille");
    if (!Nouveau()) {
        return false;
    }
    Table().SetFieldValue("Famille", famille.HoldsNoValue() ? Value(0) : famille);
    return true;
}

bool ControleurPersonne::Archiver()
{
    auto personne = Courante();
    // Only gpsAnnuler stops here; any other outcome reloads the sheet.
    if (gp_->ArchiveCourant(personne) == TGerePersonneSupprime::gpsAnnuler) {
        return false;
    }
    Recharge(personne.ID);
    return true;
}

bool ControleurPersonne::Effacer()
{
    if (gp_->EffaceCourant(Courante()) != TGerePersonneSupprime::gpsSupprimer) {
        return false;
    }
    // The deletion may affect the list of families, so it is read again along with the sheet.
    familles_->Refresh();
    Recharge(0);
    return true;
}

bool ControleurPersonne::Restaurer()
{
    if (!DroitFichier(Base(), TDroitFichier::dfEdition)) {
        return false;
    }
    auto personne = Courante();
    const auto refuse = [](const char* texte) {
        foundation::Interaction().MessageDialog(
            {texte, foundation::DialogType::Information, foundation::kButtonsOk});
        return false;
    };
    // Both refusals come before the branch for an edit in progress, so they apply to the cell
    // change too.
    if (personne.DroitOubli) {
        return refuse("Il n'est pas possible de désarchiver une personne ayant fait l'objet d'une demande de "
                      "droit à l'oubli");
    }
    if (personne.Fusionne) {
        return refuse("Il n'est pas possible de désarchiver une personne ayant fait l'objet d'une fusion");
    }
    // During an edit only the cell changes, to be saved by Valider or dropped by Annule with the
    // rest. Going through the object would end in a reload of the table under the user's typing.
    if (EnSaisie()) {
        Table().SetFieldValue("Archive", Value(false));
        return true;
    }
    if (!gp_->DesarchiveCourant(personne)) {
        return false;
    }
    Recharge(personne.ID);
    return true;
}

void ControleurPersonne::RecopieAdresseFamille()
{
    if (!EnSaisie()) {
        return;
    }
    // Taken from the cell and not from the stored person, so a family chosen a moment ago is the
    // one used.
    const TID famille = Table().FieldValue("Famille").ToInt64Or(0);
    data::TSQLFamille fiche;
    if (famille == 0 || !Base().Connection().RestClient()->Retrieve(famille, fiche)) {
        return;
    }
    // Blank values are copied too: if the family has no Adresse2, the person's is cleared. Mobile
    // phone and email are not part of the copy.
    for (const auto& [colonne, valeur] :
         std::initializer_list<std::pair<const char*, const std::string&>>{{"Adresse1", fiche.Adresse1},
                                                                           {"Adresse2", fiche.Adresse2},
                                                                           {"Adresse3", fiche.Adresse3},
                                                                           {"Lieudit", fiche.Lieudit},
                                                                           {"CodeRue", fiche.CodeRue},
                                                                           {"Routage", fiche.Routage},
                                                                           {"CodePostal", fiche.CodePostal},
                                                                           {"Ville", fiche.Ville},
                                                                           {"Pays", fiche.Pays},
                                                                           {"Telperso", fiche.TelPerso},
                                                                           {"Faxperso", fiche.FaxPerso}}) {
        Table().SetFieldValue(colonne, Value(valeur));
    }
}

std::vector<std::string> ControleurPersonne::Copie() const
{
    const auto personne = Courante();
    data::TSQLFamille famille;
    // Without a family the record stays blank, and CopiePersonne then adds no family email.
    if (personne.Famille.value != 0) {
        Base().Connection().RestClient()->Retrieve(personne.Famille.value, famille);
    }
    return CopiePersonne(personne, famille.Email, Base().TypeBaseNum());
}

ControleurFamille::ControleurFamille(session::IBaseComptable& Base)
    : ControleurFiche(Base, data::TSQLFamille::StaticClass())
{
    gf_ = std::make_unique<TGereFamille>(Contexte());
    // the table was read before the object brought the member counts up to date
    Table().Refresh();
    personnes_ = data::CreateTable(Base.Connection(), NomTable(data::TSQLPersonne::StaticClass()),
                                   Base.ContexteUtilisateur().GetWhereClause(false, true));
    // Ties the persons to the family on screen: only rows whose Famille equals the current ID are
    // shown.
    personnes_->SetMasterSource(&Table());
    personnes_->SetMasterFields("ID");
    personnes_->SetDetailFields("Famille");
    // The flag concerns the family on screen. Moving to another row clears it, otherwise the
    // question about the members could be asked for the wrong family.
    Table().AfterScroll = [this](data::TQDCustomDataSet&) { FCocheASupprimer = false; };
    SetVerrouille(Verrouillee());
}

ControleurFamille::~ControleurFamille()
{
    // The table belongs to the base class and outlives this part of the object, so a handler that
    // refers to it must not remain.
    Table().AfterScroll = {};
}

std::unique_ptr<data::TSQLTableWithPerso> ControleurFamille::NouvelleFiche() const
{
    return std::make_unique<data::TSQLFamille>(gf_->Nouveau());
}

bool ControleurFamille::Verrouillee() const
{
    // Depends on the user's right alone, not on the current row as it does for a person.
    return !Base().ContexteUtilisateur().EditerFichier();
}

data::TSQLFamille ControleurFamille::Courante() const
{
    return static_cast<const data::TSQLFamille&>(*FicheCourante());
}

TID ControleurFamille::Enregistre(data::TSQLTableWithPerso& Fiche)
{
    auto& famille = static_cast<data::TSQLFamille&>(Fiche);
    // Returning 0 makes Valider keep the edit open, so the missing number can still be typed.
    if (famille.IsEntreprise && foundation::Trim(famille.SIREN).empty()) {
        foundation::Interaction().MessageDialog(
            {kSirenManquant, foundation::DialogType::Error, foundation::kButtonsOk});
        return 0;
    }
    const TID id = gf_->Valider(famille);
    // The question comes only after a successful save. The flag is cleared before the dialog, so
    // it is asked once per change.
    if (id > 0 && FCocheASupprimer) {
        FCocheASupprimer = false;
        const std::string question =
            std::string(famille.Asupprimer ? "Vous avez coché" : "Vous avez décoché") +
            " \"A Supprimer\" cette famille : Voulez-vous faire de même pour ses membres ?";
        if (foundation::Interaction().MessageDialog({question,
                                                     foundation::DialogType::Confirmation,
                                                     {foundation::Button::Yes, foundation::Button::No}}) ==
            foundation::Answer::Yes) {
            // Carries the family's own value to all its persons, so unticking spreads just as
            // ticking does. Valider reloads only the family's table afterwards, hence the separate
            // refresh of the persons.
            TGerePersonne::MetAJour(Contexte(), "Famille=?", {Value(id)},
                                    {{"Asupprimer", Value(famille.Asupprimer)}});
            personnes_->Refresh();
        }
    }
    return id;
}

bool ControleurFamille::Archiver()
{
    auto famille = Courante();
    if (!gf_->ArchiveCourant(famille)) {
        return false;
    }
    personnes_->Refresh();
    Recharge(famille.ID);
    return true;
}

bool ControleurFamille::Effacer()
{
    if (!gf_->EffaceCourant(Courante())) {
        return false;
    }
    personnes_->Refresh();
    Recharge(0);
    return true;
}

bool ControleurFamille::Restaurer()
{
    if (!DroitFichier(Base(), TDroitFichier::dfEdition)) {
        return false;
    }
    auto famille = Courante();
    if (famille.DroitOubli) {
        foundation::Interaction().MessageDialog(
            {"Il n'est pas possible de désarchiver une famille ayant fait "
             "l'objet d'une demande de droit à l'oubli",
             foundation::DialogType::Information, foundation::kButtonsOk});
        return false;
    }
    // As for a person, an edit in progress only gets the cell changed, and Valider or Annule
    // settles it.
    if (EnSaisie()) {
        Table().SetFieldValue("Archive", Value(false));
        return true;
    }
    gf_->DesarchiveCourant(famille);
    personnes_->Refresh();
    Recharge(famille.ID);
    return true;
}

std::vector<std::string> ControleurFamille::Copie(bool Complet) const
{
    const auto famille = Courante();
    if (!Complet) {
        return CopieFamille(famille, nullptr);
    }
    // Read from the base by name order, which leaves the position of the persons' table on screen
    // unchanged.
    const auto personnes = Base().Connection().RestClient()->RetrieveRows<data::TSQLPersonne>(
        "Famille=? ORDER BY Nom, Prenom", {Value(famille.ID)});
    return CopieFamille(famille, &personnes);
}

std::string ControleurFamille::CaptionPersonnes(int Nombre, int TypeBase)
{
    // A negative count reads like 0. For example, 3 persons in a base of type 7 give "3 personnes
    // dans l'organisation".
    const std::string nombre = Nombre <= 0
                                   ? "Pas de personne"
                                   : (Nombre == 1 ? "Une personne" : std::to_string(Nombre) + " personnes");
    return nombre + (TypeBaseOrganisation(TypeBase) ? " dans l'organisation" : " dans la famille");
}

std::string ControleurFamille::SousDossierCompta(const std::string& Racine, const std::string& Choisi)
{
    namespace fs = std::filesystem;
    // Works on the text of the paths, so the folder need not exist. With the root /data/clients,
    // the choice /data/clients/dupont/../martin/ becomes "martin/", then "martin" once the final
    // slash is removed below.
    const fs::path racine = fs::path(Racine).lexically_normal();
    const fs::path relatif = fs::path(Choisi).lexically_normal().lexically_relative(racine);
    // An empty result means the paths share no root, "." is the root itself and a leading ".."
    // lies outside it: /data/autre gives "../autre" and is refused. The test for an empty path
    // must precede the reading of its first element.
    if (Racine.empty() || !fs::path(Choisi).is_absolute() || relatif.empty() || relatif == "." ||
        *relatif.begin() == "..") {
        throw EGereMembre("Choisissez un sous-dossier du dossier des clients (" + Racine + ")");
    }
    // The generic form uses forward slashes on every platform, which the test below relies on.
    std::string dossier = relatif.generic_string();
    if (dossier.ends_with('/')) {
        dossier.pop_back();
    }
    // Refused instead of cut, because a shortened path would name another folder.
    if (dossier.size() > kTailleSousDossierCompta) {
        throw EGereMembre("Le chemin du sous-dossier dépasse " + std::to_string(kTailleSousDossierCompta) +
                          " caractères : " + dossier);
    }
    return dossier;
}

void ControleurFamille::ChoisitSousDossierCompta(const std::string& Racine)
{
    const std::string actuel = Table().FieldValue("sousdossiercompta").ToTextOr("");
    const auto choisi = foundation::Interaction().ChooseFile(
        {.mode = foundation::FileChoiceRequest::Mode::Folder,
         .title = "Sous dossier de stockage comptable",
         .filter = {},
         .initialFolder = (std::filesystem::path(Racine) / actuel).string(),
         .defaultName = {}});
    // A cancelled dialog leaves the cell as it was. So does a folder that SousDossierCompta
    // refuses, since it raises before the cell is set.
    if (choisi) {
        Table().SetFieldValue("sousdossiercompta", foundation::Value(SousDossierCompta(Racine, *choisi)));
    }
}

} // namespace ardela::members
