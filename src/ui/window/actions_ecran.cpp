// The main window's command actions and menu items: each checks its rights where it runs, so an
// action triggered while hidden does no more than a refused check.
#include "accounting/interventions/client_doduze3.h"
#include "accounting/interventions/facturation_formation.h"
#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/sql/sql_like.h"
#include "foundation/core/date_time.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/raccourci.h"
#include "session/base/export_requete_sql.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/base_droits.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"
#include "ui/accounting/factura_tool.h"
#include "ui/data/fenetre_piste_audit.h"
#include "ui/exchange/faire_archive_fiscale.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"
#include "ui/screens/about_form.h"
#include "ui/session/fenetre_droits_utilisateurs.h"
#include "ui/session/fenetre_options_base.h"
#include "ui/window/actions_locales.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace ardela::ui {

namespace {

// Prefix of the function names handed to the rights checks, as in "TEcranArDeLa.actGenereExecute".
constexpr const char* kFonction = "TEcranArDeLa.";

using foundation::Value;

// Offers only an OK button and drops the answer, so it suits notices, refusals and errors; the
// commands that need a decision call MessageDialog themselves.
void Affiche(const std::string& texte, foundation::DialogType type = foundation::DialogType::Information)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

std::string Cite(const std::string& texte)
{
    return "\"" + texte + "\"";
}

// Stands in for the online backup command when SurServeurLocal is false: it names the portal's
// address and starts nothing.
void AfficheDeporte()
{
    Affiche("Cette fonction n'est plus disponible sur le client lourd\nLa génération puis la récupération se "
            "font "
            "désormais sur " +
            session::IBaseComptable::AdressePortailWeb());
}

// Deletes the user's stored grid layouts, or their styles, after the user agreed.
void EffaceParametrageGrilles(TEcranArDeLa& ecran, bool styles)
{
    // Both the base and its user are needed: the first gives the connection for the deletion, the
    // second the logon name that selects the rows.
    auto* base = ecran.Base();
    const auto* utilisateur = base != nullptr ? base->Utilisateur() : nullptr;
    if (utilisateur == nullptr) {
        return;
    }
    const std::string premiereLigne =
        styles ? "Cet utilitaire efface le paramétrage de style (fonte, police ...) par défaut"
               : "Cet utilitaire efface le paramétrage par défaut des colonnes, filtres ... ";
    if (foundation::Interaction().MessageDialog(
            {premiereLigne + "\nde toutes les grilles \npour l'utilisateur " + utilisateur->DisplayName +
                 "\nVoulez-vous continuer?",
             foundation::DialogType::Custom,
             {foundation::Button::Ok, foundation::Button::Cancel}}) != foundation::Answer::Ok) {
        return;
    }
    // Opened only after the user agreed, so a refusal never enters the bracket. It lasts to the
    // end of the function, the closing message included.
    const CrochetFermeEcran crochet(ecran, true);
    // a logon name never acts as a wildcard, nor does the "_" of the style entries
    const std::string dossier = "/USERS/" + data::EscapeLikePattern(utilisateur->LogonName) + "/";
    // Only the literal suffix is escaped; the leading % has to stay a wildcard, as it stands for
    // the name of the grid.
    const std::string suffixeStyles = "%" + data::EscapeLikePattern("_Styles");
    if (styles) {
        // Takes whatever ends in _Styles in the user's folder: for the logon name "durand",
        // "/USERS/durand/Cadre1_Styles" goes and "/USERS/durand/Cadre1" stays.
        data::DeleteRows(base->RestClient(), data::TSQLFichierTexte::StaticClass(), data::kNomFichierLike,
                         {Value(dossier + suffixeStyles)});
    } else {
        // The reverse choice: "/USERS/durand/Cadre1" goes and "/USERS/durand/Cadre1_Styles" stays.
        // The values fill the two conditions in this order; swapped, they would select nothing,
        // since a name that fits the second pattern also fits the first.
        data::DeleteRows(base->RestClient(), data::TSQLFichierTexte::StaticClass(),
                         std::string("(") + data::kNomFichierLike + ") AND NOT (" + data::kNomFichierLike +
                             ")",
                         {Value(dossier + "Cadre%"), Value(dossier + "Cadre" + suffixeStyles)});
    }
    Affiche("Fait");
}

// The entries of the current fiscal year in the columns of the COALA accounting software.
void ExportauformatExportcomptable1Click(TEcranArDeLa& ecran)
{
    auto* base = ecran.Base();
    // The base is tested first because the rights are read from it, and both tests come before the
    // file dialog, so a user without the rights is not asked for a name.
    if (base == nullptr ||
        !session::TVerifDroit::TestDroit(
            base->Autorisations(), {data::TDroitAdmin::daExportData}, {}, {data::TDroitFichier::dfLecture},
            {}, std::string(kFonction) + "ExportauformatExportcomptable1Click", true)) {
        return;
    }
    const auto choisi = foundation::Interaction().ChooseFile({foundation::FileChoiceRequest::Mode::Save,
                                                              {},
                                                              "Fichier CSV|*.CSV",
                                                              base->Fichiers().CheminExportDefault(),
                                                              {}});
    // Giving up the dialog ends the command before the query, with no message and no audit entry.
    if (!choisi) {
        return;
    }
    std::string fichier = *choisi;
    // Only a name without an extension gets one: "export" becomes "export.csv" and "export.txt" is
    // kept. What follows the last dot counts as an extension, so "bilan.final" is kept too.
    if (std::filesystem::path(fichier).extension().empty()) {
        fichier += ".csv";
    }
    const auto exercice = static_cast<std::int32_t>(base->AnneeExercice());
    // An entry is kept when either amount is not zero: debit 0 with credit 50 is exported, 0 with
    // 0 is not. The year goes in as a bound parameter, and the order starts with the date, then
    // the journal.
    const auto table = base->Connection().CreateMemory(
        "SELECT dateoperation, Journal as journal, Compte as compte, Numeropiece as numeropiece, Libelle as "
        "libelle, "
        "MontantDebit as montantdebit, MontantCredit as montantcredit, 'E' as devise  FROM Ecriture WHERE "
        "((MontantDebit<>0) or (MontantCredit<>0)) and (Exercice=:Exercice) "
        "ORDER BY Ecriture.DateOperation, Ecriture.Journal, Ecriture.Ventilation, Ecriture.NumeroSaisie, "
        "Ecriture.Compte",
        {Value(std::int64_t{exercice})});
    table->SaveToCSV(fichier, nullptr);
    // Written after the file is saved, so an export that throws while saving leaves no trace of
    // success. A base without an audit trail simply skips this.
    if (auto* piste = base->Autorisations().PisteAudit()) {
        piste->ExportComptable(exercice, {});
    }
    Affiche("Fichier enregistré");
}

// The token of the portal's answer: what follows the first `":"` up to the next double quote.
// It goes into an address, so only the characters that stand in one as themselves are taken.
std::optional<std::string> JetonPortail(const std::string& reponse)
{
    // In {"result":"abc"} the separator is found at 8, the value starts at 11 and the closing
    // quote is at 14, so 14 - 8 - 3 = 3 characters are taken: "abc". The name of the field is not
    // looked at.
    const auto debut = reponse.find("\":\"");
    if (debut == std::string::npos) {
        return std::nullopt;
    }
    const auto fin = reponse.find('"', debut + 3);
    // Both a value without a closing quote and an empty one, where the closing quote comes at
    // once, count as no token.
    if (fin == std::string::npos || fin == debut + 3) {
        return std::nullopt;
    }
    std::string jeton = reponse.substr(debut + 3, fin - debut - 3);
    // One unexpected character refuses the whole token; nothing is stripped or escaped. The cast
    // is needed because isalnum is undefined for negative values, which bytes above 127 become
    // where char is signed.
    const bool sur = std::all_of(jeton.begin(), jeton.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' ||
               c == '~';
    });
    return sur ? std::optional<std::string>(std::move(jeton)) : std::nullopt;
}

// Opens the portal's page signed in as the user of the base.
void OuvrePagePortail(session::IBaseComptable* base, const std::string& page)
{
    const auto* utilisateur = base != nullptr ? base->Utilisateur() : nullptr;
    // Without a base or a user the command ends silently, before the server is called.
    if (utilisateur == nullptr) {
        return;
    }
    auto& services = base->Services();
    std::optional<std::string> jeton;
    std::string erreur;
    // A status other than 200, a body without a usable token and an exception all leave jeton
    // empty and put their text in erreur, so the single test below covers the three cases.
    try {
        const auto reponse = services.CallBackGet("fw_AutorisePelix", {{"UserSUID", utilisateur->SUID}});
        if (reponse.Status == 200) {
            jeton = JetonPortail(reponse.Body);
            erreur = jeton ? std::string() : "réponse du serveur incorrecte";
        } else {
            erreur = services.LastErrorText();
        }
    } catch (const std::exception& e) {
        erreur = e.what();
    }
    if (!jeton) {
        Affiche("Erreur : " + erreur, foundation::DialogType::Error);
        return;
    }
    // The pieces are joined as they are: with the token "abc", the page "/Tickets" gives the
    // portal's address followed by "auto/abc/Tickets". The address must therefore end with a slash
    // and the page begin with one.
    foundation::Interaction().OpenUrl(session::IBaseComptable::AdressePortailWeb() + "auto/" + *jeton + page);
}

// The value the login of the session carries, which the maker's servers accept: the base's row
// holds no credential.
std::string HashDeSession(session::IBaseComptable& base)
{
    // Without a session the result is an empty string, which both callers pass on as it is; they
    // test the user, not the session.
    const auto* session = base.Session();
    return session != nullptr ? session->PasswordHashed : std::string();
}

// The billing tool of the support staff, on the current fiscal year's customers' folder.
void InterventionFacturation1Click(TEcranArDeLa& ecran)
{
    auto* base = ecran.Base();
    const auto* utilisateur = base != nullptr ? base->Utilisateur() : nullptr;
    // Anyone who is not a support member is turned away without a message, like a base without a
    // user.
    if (utilisateur == nullptr || !base->IsMembreAssistance()) {
        return;
    }
    const auto* exercice = base->ContexteUtilisateur().Exercice();
    // A missing fiscal year does not stop the tool: it then receives an empty customers' folder.
    // This window is passed as the parent.
    TFacturaTool::Execute(accounting::ReglagesServeurInterventions(), utilisateur->LogonName,
                          HashDeSession(*base), exercice != nullptr ? exercice->ClientRacine : "", &ecran);
}

// The invoice of the trainings given to Kelvra, posted in the open base (the maker's own).
void KelvrapartirdIntervention1Click(TEcranArDeLa& ecran)
{
    auto* base = ecran.Base();
    const auto* utilisateur = base != nullptr ? base->Utilisateur() : nullptr;
    if (utilisateur == nullptr || !base->IsMembreAssistance()) {
        return;
    }
    const auto* session = base->Session();
    // The host of the current session and the configured settings together decide which server is
    // used. The client is a local because Execute, below, works through it and is done before it
    // goes away.
    accounting::TClientDoduzE3 client(
        accounting::ServeurFacturationFormation(session != nullptr ? session->HostName : std::string(),
                                                accounting::ReglagesServeurInterventions()),
        utilisateur->LogonName, HashDeSession(*base));
    // Must outlive Execute, which reports to its Progress. As a local, the window also disappears
    // when the posting throws.
    TFormProgress fenetre(&ecran);
    fenetre.show();
    accounting::TFacturationFormation(*base, client.Client()).Execute(foundation::Now(), &fenetre.Progress());
}

} // namespace

// Binds the actions to their handlers by name, then decides which of them are offered. menus_ and
// fabrique_ must be ready, as both are consulted here. Run it once: the connections add up, so
// after a second run one click would start a command twice.
void TEcranArDeLa::ConnecteActions()
{
    auto& menus = *menus_;
    // Finds the action by name at once and connects it through Guarded, so each handler bound here
    // runs under the same wrapper. Passing this as the context ends the connection with the
    // window, which the handlers capture.
    const auto relie = [this, &menus](const char* nom, std::function<void()> handler) {
        QAction* action = menus.Action(nom);
        connect(action, &QAction::triggered, this, Guarded(std::move(handler)));
    };
    relie("ActionOuvrirBase", [this] { ActionOuvrirBaseExecute(); });
    relie("ActionFermerBase", [this] { ActionFermerBaseExecute(); });
    relie("ActionChangerContexte", [this] { ActionChangerContexteExecute(); });
    relie("ActionQuitterArdela", [this] { close(); });
    relie("AideAPropos", [this] {
        std::optional<AboutBaseInfo> base;
        // The About box also opens without a base: the optional then stays empty. An open base
        // without a session gives its type and an empty host name.
        if (const auto* courante = Base(); courante != nullptr) {
            const auto* session = courante->Session();
            base = AboutBaseInfo{courante->TypeBaseNum(),
                                 session != nullptr ? session->HostName : std::string()};
        }
        TAboutForm::Execute(base, this);
    });
    // The choice between the local backup and the portal's message is made at each click, not
    // while binding, because the open base changes during the life of the window.
    relie("ActionSauveEnLigne",
          [this] { SurServeurLocal(Base()) ? EnregistreSauvegardeLocale(*this) : AfficheDeporte(); });
    relie("ActionRestaureSauvegarde", [this] { RestaureSauvegardeLocale(*this); });
    relie("ActionCreerBase", [this] { CreeBaseLocale(*this); });
    relie("ActionFaireArchiveFiscal", [this] { ActionFaireArchiveFiscalExecute(); });
    relie("ActionCloturerBase", [this] { ActionCloturerBaseExecute(); });
    relie("ActionNouvelExercice", [this] { ActionNouvelExerciceExecute(); });
    relie("actTestModifEcriture",
          [this] { SurServeurLocal(Base()) ? TesteIntegriteLocale(*this) : actTestModifEcritureExecute(); });
    relie("AdminPisteAudit", [this] {
        // The branch dereferences Base() without another test, so it relies on SurServeurLocal
        // being false when no base is open. The same holds for the rights and options commands
        // below.
        if (SurServeurLocal(Base())) {
            const CrochetFermeEcran crochet(*this, true);
            TFenetrePisteAudit::Execute(*Base(), this);
            return;
        }
        Affiche("La piste d'audit et désormais uniquement disponible depuis " +
                session::IBaseComptable::AdressePortailWeb());
    });
    relie("actGestionDroit1", [this] {
        if (SurServeurLocal(Base())) {
            const CrochetFermeEcran crochet(*this, true);
            TFenetreDroitsUtilisateurs::Execute(*Base(), this);
            return;
        }
        Affiche("La gestion des droits est désormais regroupée dans " +
                session::IBaseComptable::AdressePortailWeb());
    });
    relie("ActionPublicationArdelaUnion", [] {
        Affiche("La publication est désormais automatique.\nIl vous suffit par les menus "
                "\"Utilitaires\\Préparation "
                "des états.. de vérifier\n  1) l'inventaire des biens\"\n  2) le suivi de l'aliénation des "
                "biens\"\n  3) la liste des lieux de cultes\"\npuis en lancant l'état de fin d'année de "
                "remplir les "
                "informations non comptable");
    });
    relie("InterventionFacturation1", [this] { InterventionFacturation1Click(*this); });
    relie("KelvrapartirdIntervention1", [this] {
        // Opened here and not in the handler, so the bracket surrounds the whole command,
        // including the early return for a user who is not a support member.
        const CrochetFermeEcran crochet(*this, true);
        KelvrapartirdIntervention1Click(*this);
    });
    relie("ActionExportFormatExpertComptable", [this] { ExportauformatExportcomptable1Click(*this); });
    relie("ActionExportSQL", [this] {
        if (auto* base = Base()) {
            session::ActionExportSQLExecute(*base);
        }
    });
    relie("AdminExporterTable", [this] {
        // Looked up at each click; a null result means that the program has no such utility, and
        // the command then does nothing. The bracket is opened only once both the utility and the
        // base are there.
        const auto* utilitaire = fabrique_.TrouveUtilitaire("AdminExporterTable");
        if (auto* base = Base(); utilitaire != nullptr && base != nullptr) {
            const CrochetFermeEcran crochet(*this, true);
            (*utilitaire)(*base, this);
        }
    });
    // the legal file of entries and the import of members, whose windows check their own rights
    for (const char* nom : {"ActionEXportFEc", "AdminImportFEC", "ActionImportPersonne"}) {
        // The name is captured by value: it points to a string literal, which outlives the loop,
        // while a reference to the loop variable would dangle by the time of the click.
        relie(nom, [this, nom] {
            const auto* utilitaire = fabrique_.TrouveUtilitaire(nom);
            if (auto* base = Base(); utilitaire != nullptr && base != nullptr) {
                const CrochetFermeEcran crochet(*this, true);
                (*utilitaire)(*base, this);
            }
        });
    }
    relie("ActionMessageAssistance", [this] { OuvrePagePortail(Base(), "/Tickets"); });
    relie("AdminGestionParamDefaut", [this] {
        if (SurServeurLocal(Base())) {
            const CrochetFermeEcran crochet(*this, true);
            TFenetreOptionsBase::Execute(*Base(), this);
            return;
        }
        Affiche(
            "La gestion des options de la base ont été déportée sur l'interface " +
            session::IBaseComptable::AdressePortailWeb() +
            "\nNous allons l'ouvrir dans votre navigateur par defaut\nSi vous avez accés à plusieurs bases, "
            "vérifier que vous etes connecté sur la bonne");
        // The audit trail and rights commands stop at their message; this one goes on to open the
        // matching page, signed in through a token.
        OuvrePagePortail(Base(), "/Parametrage");
    });
    relie("Remettrelechoixdescolonnespardfaut1", [this] { EffaceParametrageGrilles(*this, false); });
    relie("Effacerlestylepersonnalisdetouteslesgrilles1", [this] { EffaceParametrageGrilles(*this, true); });
    relie("AdminCreerRaccourci", [] {
        const std::string lanceur = foundation::CreerLanceurBureau(
            QCoreApplication::applicationFilePath().toStdString(), "ArDeLa", "applications-office");
        foundation::Interaction().ShowMessage("Le raccourci vers ArDeLa a été créé sur le bureau :\r" +
                                              lanceur);
    });
    // Detached, so the new instance goes on when this one is closed. The empty argument list
    // passes nothing on from the base open here.
    relie("UnenouvelleinstancedeArDeLa1",
          [] { QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); });
    // The entries of this menu carry labels from the open base, so they are rewritten each time
    // the menu is about to appear, which also covers a change of base.
    connect(menus.Menu(QStringLiteral("P&lan")), &QMenu::aboutToShow, this,
            [this] { RunHandler([this] { MenuPlanClick(); }); });

    // the accounting utilities share their checks: their accounting rights, an editable sector,
    // and the window run inside a bracket
    using data::TDroitCompta;
    // Each name serves three times: to find the action, to find the utility in fabrique_, and,
    // with "Execute" added, to identify the command in the rights check. A new utility needs a row
    // here and its name in the presence list further down, or it would be offered even when the
    // factory lacks it.
    const struct {
        const char* nom;
        data::TDroitsCompta droits;
    } utilitaires[] = {
        {"ActionUtilitaireGestionImmobilisation", {TDroitCompta::dcLecture}},
        {"ActionUtilitaireEmprunt", {TDroitCompta::dcLecture}},
        {"ActionUtilMutualisation", {TDroitCompta::dcLecture}},
        {"ActionTEcranCadrePaiementFacture",
         {TDroitCompta::dcLecture, TDroitCompta::dcEdition, TDroitCompta::dcAjout}},
        {"ActionDepenseavecTiers", {TDroitCompta::dcLecture, TDroitCompta::dcEdition, TDroitCompta::dcAjout}},
        {"ActionAffectionResultat",
         {TDroitCompta::dcLecture, TDroitCompta::dcEdition, TDroitCompta::dcAjout}},
        {"actEditePlanAnterieur", {TDroitCompta::dcLecture, TDroitCompta::dcEdition, TDroitCompta::dcAjout}},
    };
    for (const auto& entree : utilitaires) {
        // Name and rights are copied into the handler because the table is a local, gone long
        // before the first click.
        relie(entree.nom, [this, nom = entree.nom, droits = entree.droits] {
            const auto* utilitaire = fabrique_.TrouveUtilitaire(nom);
            auto* base = Base();
            // The order matters: the rights are read from the base, so it must exist, and a
            // command without a utility ends before any check can refuse it.
            if (utilitaire == nullptr || base == nullptr ||
                !session::TVerifDroit::TestDroitCompta(base->Autorisations(), droits,
                                                       std::string(kFonction) + nom + "Execute", true)) {
                return;
            }
            // A separate test from the rights: a user who holds them is still stopped, with a
            // message, when the current sector is not editable.
            if (!base->SecteurIsEditable()) {
                Affiche("Vous n'êtes pas autorisé à faire cette action sur ce secteur.");
                return;
            }
            // Declared outside the inner block so that the answer survives the end of the bracket.
            // With VoirMultiligne inside that block, the entry would be opened while the bracket
            // was still in force. Empty means that there is no entry to show.
            std::optional<std::int64_t> multiligne;
            {
                const CrochetFermeEcran crochet(*this, true);
                multiligne = (*utilitaire)(*base, this);
            }
            // the entry the user asked for, once the utility is closed and the screens are back
            if (multiligne) {
                VoirMultiligne(*multiligne);
            }
        });
    }

    // the tax receipts of a year are made from the first sector only, which the utility checks
    relie("ActionGenererRecuFiscaux", [this] {
        // Differs from the table above in three ways: it checks a right on files instead of
        // accounting rights, does not test the sector here, and drops the value the utility
        // returns.
        const auto* utilitaire = fabrique_.TrouveUtilitaire("ActionGenererRecuFiscaux");
        auto* base = Base();
        if (utilitaire == nullptr || base == nullptr ||
            !session::TVerifDroit::TestDroitFichier(
                base->Autorisations(), {data::TDroitFichier::dfEdition},
                std::string(kFonction) + "ActionGenererRecuFiscauxExecute", true)) {
            return;
        }
        const CrochetFermeEcran crochet(*this, true);
        (*utilitaire)(*base, this);
    });

    // the ledger generation, then the generated entries whatever happened
    relie("actGenere", [this] {
        const auto* utilitaire = fabrique_.TrouveUtilitaire("actGenere");
        auto* base = Base();
        if (utilitaire == nullptr || base == nullptr ||
            !session::TVerifDroit::TestDroitCompta(base->Autorisations(), {data::TDroitCompta::dcLecture},
                                                   std::string(kFonction) + "actGenereExecute", true)) {
            return;
        }
        const CrochetFermeEcran crochet(*this, true);
        // Set before the utility runs, so it holds even when the call below throws.
        FLastEcran = kEcranEcriture;
        (*utilitaire)(*base, this);
    });

    ConnecteOutils();

    // what the program does not have yet is not offered
    for (const char* nom :
         {"actVerifSauvegarde", "ActionNouvelExercice", "AdminExporterTable", "ActionEXportFEc",
          "AdminImportFEC", "ActionImportPersonne", "ActionGenererRecuFiscaux",
          "ActionAdminExportFileFromSignedArchive", "ActionUtilitaireGestionImmobilisation",
          "ActionUtilitaireEmprunt", "ActionUtilMutualisation", "ActionDepenseavecTiers",
          "ActionTEcranCadrePaiementFacture", "ActionAffectionResultat", "actEditePlanAnterieur", "actGenere",
          "Listedeslieuxdeculte1", "BrenmoorCalculdescotisationsrestantespayer1"}) {
        // Presence follows the factory, so the utilities must be registered before this runs.
        // "ActionNouvelExercice" is in the list although its handler does not use the factory:
        // SetPreparationExercice sets its presence again once the preparation is supplied.
        menus.SetPresente(menus.Action(nom), fabrique_.TrouveUtilitaire(nom) != nullptr);
    }
    // Closing a year depends on the function given to SetCloturation, not on the factory, so the
    // action starts absent and SetCloturation brings it in.
    menus.SetPresente(menus.Action("ActionCloturerBase"), false);
}

void TEcranArDeLa::SetCloturation(Cloturation cloturation)
{
    cloturation_ = std::move(cloturation);
    // A std::function converts to true only when it holds something to call, so passing an empty
    // one withdraws the action again. The visibility is worked out afterwards, with the new
    // presence in place.
    menus_->SetPresente(menus_->Action("ActionCloturerBase"), static_cast<bool>(cloturation_));
    GereVisibiliteMenuByTypeBase();
}

void TEcranArDeLa::SetPreparationExercice(PreparationExercice preparation)
{
    preparationExercice_ = std::move(preparation);
    // Uses the same Complete() test as the handler, so a partly filled preparation neither offers
    // the command nor runs it.
    menus_->SetPresente(menus_->Action("ActionNouvelExercice"), preparationExercice_.Complete());
    GereVisibiliteMenuByTypeBase();
}

void TEcranArDeLa::ActionNouvelExerciceExecute()
{
    if (Base() == nullptr || !preparationExercice_.Complete()) {
        return;
    }
    auto& base = *Base();
    if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              std::string(kFonction) + "ActionNouvelExerciceExecute")) {
        return;
    }
    // Kept outside the block so that the bracket has ended before the confirmation appears and the
    // change of context begins.
    bool cree = false;
    {
        const CrochetFermeEcran crochet(*this, true);
        cree = TNouvelExerciceForm::Execute(base, preparationExercice_, this);
    }
    if (cree) {
        Affiche("Le nouvel exercice a bien été créé.", foundation::DialogType::Confirmation);
        // Switched off before the change of context, so that ActionChangerContexteExecute already
        // finds the new setting.
        base.ContexteUtilisateur().SetAutoOpen(false);
        ActionChangerContexteExecute();
    }
}

void TEcranArDeLa::GereVisibiliteMenuByTypeBase()
{
    // Without a base the state keeps its default values and is still applied, which is how the
    // menus follow the closing of a base. It is rebuilt in full at each call, so nothing remains
    // from the base before.
    EtatMenus etat;
    if (auto* base = Base()) {
        etat.BaseOuverte = true;
        etat.TypeBase = base->TypeBaseNum();
        etat.BaseSUID = base->Fichiers().InfoConfig().Base_SUID();
        etat.MembreAssistance = base->IsMembreAssistance();
        const auto* session = base->Session();
        // Three conditions together: a session, the HTTP protocol and a configured portal address.
        // A session over another protocol counts as having no portal even when the address is
        // known.
        etat.Portail = session != nullptr && session->Protocol == data::TProtocol::SynopseHTTP &&
                       !session::IBaseComptable::AdressePortailWeb().empty();
        etat.ServeurLocal = SurServeurLocal(base);
        etat.ServeurInterventions = !accounting::ReglagesServeurInterventions().Host.empty();
    }
    menus_->GereVisibiliteMenuByTypeBase(etat);
}

void TEcranArDeLa::ActionFaireArchiveFiscalExecute()
{
    auto* base = Base();
    if (base == nullptr ||
        !session::TVerifDroit::TestDroitAdmin(base->Autorisations(), {data::TDroitAdmin::daExportData},
                                              std::string(kFonction) + "ActionFaireArchiveFiscalExecute")) {
        return;
    }
    // The closing of a year can trigger this command while its own bracket is open; this one then
    // nests inside it.
    const CrochetFermeEcran crochet(*this, true);
    FaireArchiveFiscale(*base, this);
}

// Checks in turn the base and the closing function, the right, the sector and the date; a failure
// at any of them returns with the base still open. Once the closing function has been called, the
// base is closed at the end unless an EAbort comes through.
void TEcranArDeLa::ActionCloturerBaseExecute()
{
    const std::string fonction = std::string(kFonction) + "ActionCloturerBaseExecute";
    if (Base() == nullptr || !cloturation_) {
        return;
    }
    auto& base = *Base();
    if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              fonction)) {
        return;
    }
    if (base.SecteurCourant() != 1) {
        Affiche("La clôture doit être faite sur le secteur principal (Secteur 1 : " + Cite("Tous secteurs") +
                    ")",
                foundation::DialogType::Warning);
        return;
    }
    // The limit is two months after the end of the fiscal year: for a year ending on 30 June it
    // falls on 30 August. Before it the closing is refused; the limit itself is accepted.
    if (base.Maintenant() < foundation::IncMonth(base.FinExercice(), 2)) {
        Affiche(
            "Suite à trop de clôture " + Cite("par erreur") +
                "\net dans le mesure ou notre certification NF203 ne nous autorise pas à déclôturer une base"
                "\nIl n'est plus possible de clôturer avant 2 mois aprés la fin de l'exercice"
                "\nSi vous avez néanmoins cette nécessité : Merci de contacter l'assistance",
            foundation::DialogType::Warning);
        return;
    }
    try {
        // Lives inside the try block, so it has ended before a catch clause shows an error and
        // before the base is closed.
        const CrochetFermeEcran crochet(*this, true);
        // the archive is offered where the program can make one
        if (cloturation_(base, this) && menus_->Action("ActionFaireArchiveFiscal")->isVisible() &&
            foundation::Interaction().MessageDialog({"Voulez-vous réalisez une archive fiscale ?",
                                                     foundation::DialogType::Custom,
                                                     {foundation::Button::Ok, foundation::Button::Cancel}}) ==
                foundation::Answer::Ok) {
            // Going through the action runs its bound handler, with its own rights check. The call
            // returns when the handler is done, so the archive is made before the base is closed
            // below.
            menus_->Action("ActionFaireArchiveFiscal")->trigger();
        }
    } catch (const foundation::EAbort&) {
        // An abort is silent and is the one way out of this block that keeps the base open.
        return;
    } catch (const std::exception& e) {
        // Reports the error without returning, so the base is closed after a failure as well.
        Affiche(std::string("Erreur : ") + e.what(), foundation::DialogType::Error);
    }
    ActionFermerBaseExecute();
}

void TEcranArDeLa::actTestModifEcritureExecute()
{
    if (Base() == nullptr) {
        return;
    }
    auto& base = *Base();
    const auto* utilisateur = base.Utilisateur();
    if (utilisateur == nullptr) {
        // Leaves by an exception instead of a plain return; neither the request nor the
        // confirmation below is reached.
        throw foundation::EAbort();
    }
    // Only hands the request to the server: the message that follows confirms that it was
    // recorded, not how the test ended. If the call throws, the message is not shown.
    base.Services().LanceTestIntegrite(base.Fichiers().InfoConfig().Base_SUID(), utilisateur->SUID,
                                       utilisateur->LogonName);
    Affiche("La demande de test d'intégrité de la base à été enregistré sur le serveur\nDés la fin de sa "
            "réalisation "
            "un mail sera envoyé à l'adresse " +
            Cite(utilisateur->LogonName) + " ainsi qu'au adminsitrateur en cas de probléme détecté");
}

void TEcranArDeLa::MenuPlanClick()
{
    // Without a valid base the entries keep the texts they already had.
    if (Base() == nullptr || !Base()->Valide()) {
        return;
    }
    using foundation::TPlanAnalytiques;
    // Pairs each menu action with the analytic plan whose label it displays; a further plan needs
    // only another row.
    const std::pair<const char*, TPlanAnalytiques> plans[] = {
        {"PlanEditAnalytiqueLieux", TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU},
        {"PlanEditAnalytiqueAnim", TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM},
        {"PlanEditAnalytiqueLucr", TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR},
    };
    for (const auto& [nom, plan] : plans) {
        // The label is read from the base at each opening: "Lieux" gives the text Edition du plan
        // analytique "Lieux".
        menus_->Action(nom)->setText(QString::fromStdString("Edition du plan analytique " +
                                                            Cite(Base()->getC_LABEL_PLAN_ANALYTIQUES(plan))));
    }
}

} // namespace ardela::ui
