/*
 * Runs the personal data actions of a person or family screen: export for access or portability,
 * import of a portability file, and the right to be forgotten. Each action tests the user's right,
 * then shows its dialogs, and only then hands the work to the import and export code. The kind of
 * subject given at construction decides the class, the action name and the wording. Forgetting
 * passes through refusals and confirmations before any erasure, then runs on the server or in the
 * local base according to the connection.
 */
#include "members/rgpd/actions_rgpd.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_http.h"
#include "foundation/files/file_util.h"
#include "foundation/format/date_texts.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "members/gestion/contexte_membres.h"
#include "members/rgpd/import_rgpd.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"

#include <filesystem>

namespace ardela::members {

namespace {

// Ends with a line break because the next part of the message is appended straight after it.
constexpr const char* kIdentite = "\"Attention :  pour appliquer ce droit, vous devez au préalable vous "
                                  "assurer de l'identité de la personne "
                                  "demandeuse (ex: en demandant une copie d'une pièce d'identité ou d'un "
                                  "certificat de décès et de filiation) "
                                  "Pensez à bien conserver ces documents dans un espace sécurisé\"\r";
// Ends with the question itself, so it has to come last in a message.
constexpr const char* kAvertissement =
    "TOUTES les informations potentiellement NOMINATIVES vont être effacées de sa "
    "fiche\rà l'exception des données servant à générer les reçus fiscaux\r"
    "AUCUNE information ne sera modifiable\rVoulez-vous continuer ?";

// The non-blank parts, each trimmed, joined by one blank.
std::string Joint(std::initializer_list<const std::string*> parties)
{
    std::string texte;
    for (const std::string* partie : parties) {
        const std::string mot = foundation::Trim(*partie);
        // A blank part adds neither text nor separator: "A", " " and "B" give "A B".
        if (!mot.empty()) {
            texte += (texte.empty() ? "" : " ") + mot;
        }
    }
    return texte;
}

// The person's full name and address, each on one line.
std::string Designation(const data::TSQLPersonne& p)
{
    return Joint({&p.Titre, &p.Prenom, &p.Nom}) + " - " +
           Joint({&p.Adresse1, &p.Adresse2, &p.Adresse3, &p.Lieudit, &p.CodePostal, &p.Ville});
}

std::string ReciteFiscal(const data::TSQLPersonne& p)
{
    return "Avant d'appliquer la procédure de droit à l'oubli pour\r" + Designation(p) +
           "\rVous devez générer un reçu fiscal en cours d'année pour cette personne";
}

void Message(const std::string& texte, foundation::DialogType type)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

// Over the HTTP kind the server forgets the subject in one transaction of its own, with the rights
// of the session's user: one request, never a subject half forgotten by a lost connection. A
// local base forgets it in one transaction of its file.
template <class T, class Rgpd>
void Oublie(session::IBaseComptable& base, T& sujet)
{
    // The type of the client decides, not a setting. Over HTTP only the table name and the ID are
    // passed on; the local branch hands over the record itself.
    if (dynamic_cast<data::TSQLRestHttp*>(&base.RestClient()) != nullptr) {
        base.Services().RGPD_DroitOubli(sujet.SQLTableName(), sujet.ID);
    } else {
        Rgpd::RGPD_DroitOubli(ContexteRGPD(base), sujet);
    }
}

} // namespace

TContexteRGPD ContexteRGPD(session::IBaseComptable& Base)
{
    // A session may have no user; the name and the SUID are then empty texts.
    const auto* user = Base.Utilisateur();
    // The context points into the base, which therefore has to outlive it. The clock is a
    // function, so the time is read at each call and not when the context is built.
    return TContexteRGPD{.SQLRest = *Base.Connection().RestClient(),
                         .Signer = Base.PisteAuditDataset().Signer(),
                         .SQLRestBaseParamServeur = &Base.RestBaseParametrage(),
                         .aSecteur = Base.SecteurCourant(),
                         .aExercice = Base.AnneeExercice(),
                         .aUtilisateur = user != nullptr ? user->LogonName : std::string(),
                         .aSUIDUtilisateur = user != nullptr ? user->SUID : std::string(),
                         .TypeBase = Base.TypeBaseNum(),
                         .Maintenant = [] { return foundation::MaintenantALaSeconde(); }};
}

TActionsRGPD::TActionsRGPD(session::IBaseComptable& Base, TSujetRGPD Sujet) : base_(Base), sujet_(Sujet) {}

// The right is named per screen: the import action gives "TPersonneDetail.actImportRGPDExecute"
// for a person and "TFamilleDetail.actImportRGPDExecute" for a family.
std::string TActionsRGPD::Nom(const char* action) const
{
    return std::string(sujet_ == TSujetRGPD::Personne ? "TPersonneDetail." : "TFamilleDetail.") + action;
}

bool TActionsRGPD::Droit(bool import, const char* action) const
{
    // Import asks for the data import right; export and forgetting both ask for the user
    // management right.
    const data::TDroitsAdmin droit{import ? data::TDroitAdmin::daImportData
                                          : data::TDroitAdmin::daGestionUtilisateur};
    return session::TVerifDroit::TestDroitAdmin(base_.Autorisations(), droit, Nom(action));
}

bool TActionsRGPD::Exporte(TID ID, const char* action, const char* extension, const char* filtre, bool acces)
{
    // With an ID of 0 or less the method leaves before the right is tested or a dialog shown.
    if (ID <= 0 || !Droit(false, action)) {
        return false;
    }
    foundation::FileChoiceRequest demande;
    demande.mode = foundation::FileChoiceRequest::Mode::Save;
    demande.filter = filtre;
    demande.initialFolder = base_.Fichiers().CheminExportDefault();
    demande.defaultName = std::string("*") + extension;
    auto chemin = foundation::Interaction().ChooseFile(demande);
    if (!chemin) {
        return false;
    }
    // Only a name without any extension is completed: "dossier" becomes "dossier.html" in the
    // access export, while "dossier.txt" stays as typed.
    if (std::filesystem::path(*chemin).extension().empty()) {
        *chemin += extension;
    }
    const auto contexte = ContexteRGPD(base_);
    const std::string nom = std::filesystem::path(*chemin).filename().string();
    const bool personne = sujet_ == TSujetRGPD::Personne;
    const auto lignes = acces ? (personne ? TRGPDPersonne::ExportRGPD_DroitAcces(contexte, nom, ID)
                                          : TRGPDFamille::ExportRGPD_DroitAcces(contexte, nom, ID))
                              : (personne ? TRGPDPersonne::ExportRGPD_DroitPortabilite(contexte, nom, ID)
                                          : TRGPDFamille::ExportRGPD_DroitPortabilite(contexte, nom, ID));
    std::string texte;
    for (const auto& ligne : lignes) {
        texte += ligne + "\n";
    }
    // 0600 is the Unix mode that lets the owner alone read and write, which suits a file of
    // personal data. The message comes after, so a write that throws is not announced as ready.
    foundation::EcritFichierSur(*chemin, texte, 0600);
    foundation::Interaction().ShowMessage("Le fichier est prêt : " + *chemin);
    return true;
}

bool TActionsRGPD::ExporteDroitAcces(TID ID)
{
    return Exporte(ID, "actExportRGPD_DroitAccesExecute", ".html", "Fichier HTML|*.html", true);
}

bool TActionsRGPD::ExporteDroitPortabilite(TID ID)
{
    // Portability has a different action name on each screen, unlike access, so more than the
    // prefix of the tested right depends on the subject.
    return Exporte(
        ID, sujet_ == TSujetRGPD::Personne ? "actExportRGPDPortabiliteExecute" : "actExportRGPDExecute",
        ".txt", "Fichier Texte|*.txt", false);
}

std::optional<TID> TActionsRGPD::ImportePortabilite()
{
    if (!Droit(true, "actImportRGPDExecute")) {
        return std::nullopt;
    }
    foundation::FileChoiceRequest demande;
    demande.mode = foundation::FileChoiceRequest::Mode::Open;
    demande.filter = "Fichier Texte|*.txt";
    demande.initialFolder = base_.Fichiers().CheminExportDefault();
    const auto chemin = foundation::Interaction().ChooseFile(demande);
    if (!chemin) {
        return std::nullopt;
    }
    const auto import = ImporteFichierRGPDPortabilite(ContexteRGPD(base_), *chemin);
    // the subject of this screen that the file brought, whatever the file's kind
    const auto& ids = sujet_ == TSujetRGPD::Personne ? import.Personnes : import.Familles;
    // An answer without value has three causes: the right was refused, no file was chosen, or the
    // file brought no subject of this screen's kind. In the last case the import has already run.
    if (ids.empty()) {
        return std::nullopt;
    }
    return ids.front();
}

bool TActionsRGPD::DroitOubli(TID ID)
{
    if (ID <= 0 || !Droit(false, "actExportRGPD_DroitOubliExecute")) {
        return false;
    }
    return sujet_ == TSujetRGPD::Personne ? OubliePersonne(ID) : OublieFamille(ID);
}

bool TActionsRGPD::OubliePersonne(TID ID)
{
    auto& rest = *base_.Connection().RestClient();
    data::TSQLPersonne personne;
    if (!rest.Retrieve(ID, personne)) {
        return false;
    }
    if (personne.DroitOubli) {
        Message("Cette personne a déjà fait l'objet d'une demande de droit à l'oubli",
                foundation::DialogType::Information);
        return false;
    }
    // The count includes the person, so 1 means alone in the family. With two or more, the short
    // circuit below skips the question.
    const auto famille =
        rest.RetrieveList(data::TSQLPersonne::StaticClass(), "Famille=?", {personne.Famille.value}, "ID")
            .size();
    if (famille <= 1 &&
        !ConfirmeOkAnnuler(
            std::string(kIdentite) +
            "ATTENTION : Il n'existe qu'une seule personne dans cette famille/organisation\r"
            "nous vous conseillons de procéder au droit à l'oubli pour la famille/organisation\r"
            "Souhaitez-vous tout de même continuer ?")) {
        return false;
    }
    // Tested before the final question, so the user does not confirm something that would then be
    // refused.
    if (!TRGPDPersonne::RGPD_DroitOubliIsPossible(rest, ID)) {
        Message(ReciteFiscal(personne), foundation::DialogType::Warning);
        return false;
    }
    if (!ConfirmeOkAnnuler("ATTENTION : Cette procédure applique le droit à l'oubli pour :\r" +
                           Designation(personne) + "\r" + kAvertissement)) {
        return false;
    }
    // The last step, so each refusal and each cancelled question above returns before the
    // forgetting begins.
    Oublie<data::TSQLPersonne, TRGPDPersonne>(base_, personne);
    return true;
}

bool TActionsRGPD::OublieFamille(TID ID)
{
    auto& rest = *base_.Connection().RestClient();
    data::TSQLFamille famille;
    if (!rest.Retrieve(ID, famille)) {
        return false;
    }
    if (famille.DroitOubli) {
        Message("Cette famille/organisation a déjà fait l'objet d'une demande de droit à l'oubli",
                foundation::DialogType::Information);
        return false;
    }
    std::string liste;
    // One person who still needs a receipt stops the whole family, before anyone in it is
    // forgotten. The test also covers persons already forgotten.
    for (const auto& personne : rest.RetrieveRows<data::TSQLPersonne>("Famille=? ORDER BY ID", {ID})) {
        if (!TRGPDPersonne::RGPD_DroitOubliIsPossible(rest, personne.ID)) {
            Message(ReciteFiscal(personne), foundation::DialogType::Warning);
            return false;
        }
        // The confirmation names just the persons still to be forgotten; with none left, the
        // question is still put, with an empty list.
        if (!personne.DroitOubli) {
            liste += Designation(personne) + "\r";
        }
    }
    if (!ConfirmeOkAnnuler(std::string(kIdentite) +
                           "ATTENTION : Cette procédure applique le droit à l'oubli pour :\r" + liste + "\r" +
                           kAvertissement)) {
        return false;
    }
    // Passes the family once rather than looping over its persons, so the request stays one
    // operation for the server or the local base.
    Oublie<data::TSQLFamille, TRGPDFamille>(base_, famille);
    return true;
}

} // namespace ardela::members
