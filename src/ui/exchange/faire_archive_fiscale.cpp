/*
 * Runs the fiscal archive from the first check to the final message: year closed, password typed
 * twice, destination, build, outcome. A refusal or a cancelled question returns before the archive
 * object exists, so nothing is built until all the answers are in. The session's protocol picks
 * one of two routes: over SynopseHTTP the signed build receives the session's user name as
 * address, otherwise the unsigned build receives a folder the user picks. The same flag then
 * chooses the closing message.
 */
#include "ui/exchange/faire_archive_fiscale.h"

#include "data/connection/qd_session.h"
#include "exchange/fec/archive_fiscale.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/form_progress.h"

#include <QString>

namespace ardela::ui {

void FaireArchiveFiscale(session::IBaseComptable& Base, QWidget* parent)
{
    auto& interaction = foundation::Interaction();
    // Closing must reach the last day of the year: with a year ending on 31/12, a base closed up
    // to 30/11 is refused and one closed up to 31/12 goes on.
    if (Base.DateFinPeriodeCloture() < Base.FinExercice()) {
        interaction.MessageDialog(
            {"L'archive fiscale ne peut se faire que sur un exercice entièrement clôturé.",
             foundation::DialogType::Warning});
        return;
    }
    const auto motDePasse =
        interaction.InputBox({"Archive fiscale",
                              "La copie de la base contenue dans l'archive est chiffrée.\nIndiquez le mot de "
                              "passe de l'archive (au "
                              "moins " +
                                  std::to_string(exchange::TArchiveFiscale::kMotDePasseMin) +
                                  " caractères), à conserver : il sera nécessaire pour la relire.",
                              "", true});
    if (!motDePasse) {
        return;
    }
    const auto confirmation =
        interaction.InputBox({"Archive fiscale", "Confirmez le mot de passe de l'archive.", "", true});
    if (!confirmation) {
        return;
    }
    // Compared before the length is tested, so two different entries get the mismatch message even
    // when the first is also too short.
    if (*confirmation != *motDePasse) {
        interaction.MessageDialog({"Les deux mots de passe sont différents.", foundation::DialogType::Error});
        return;
    }
    if (motDePasse->size() < exchange::TArchiveFiscale::kMotDePasseMin) {
        interaction.MessageDialog({"Le mot de passe de l'archive doit comporter au moins " +
                                       std::to_string(exchange::TArchiveFiscale::kMotDePasseMin) +
                                       " caractères.",
                                   foundation::DialogType::Error});
        return;
    }
    const auto* session = Base.Session();
    // A null session counts as unsigned. The null test comes first to guard the dereference, and
    // it also means that signe being true guarantees a session for the later reads of
    // session->User.
    const bool signe = session != nullptr && session->Protocol == data::TProtocol::SynopseHTTP;
    std::string dossier;
    if (!signe) {
        const auto choisi = interaction.ChooseFile({foundation::FileChoiceRequest::Mode::Folder,
                                                    "Dossier de l'archive fiscale",
                                                    {},
                                                    Base.Fichiers().CheminExportDefault(),
                                                    {}});
        if (!choisi) {
            return;
        }
        dossier = *choisi;
    }
    // Declared outside the block below because its error text and its file path are read after the
    // build has ended.
    exchange::TArchiveFiscale archive(Base);
    bool fait = false;
    {
        // The block bounds the life of the progress window, which is gone before the outcome is
        // told. The callback holds the window by reference while the archive outlives it, so no
        // build may be started after the closing brace.
        TFormProgress progression(parent);
        progression.SetTitre(QStringLiteral("Archive fiscale en cours, veuillez patienter ..."));
        progression.show();
        archive.SetOnProgress([&progression](int position, int maximum, const std::string& message) {
            progression.ProgressEvent(position, maximum, message);
        });
        // the user name of the maker's server is the user's e-mail address
        fait = signe ? archive.BuildArchiveSigned(session->User, *motDePasse)
                     : archive.BuildArchiveUnsigned(dossier, *motDePasse);
    }
    if (!fait) {
        interaction.MessageDialog({"La réalisation de l'archive fiscale a échoué : " + archive.Erreur(),
                                   foundation::DialogType::Error});
        return;
    }
    // The + binds tighter than the ?:, so the address is added to the signed text alone and the
    // path to the other one; session is dereferenced only when signe is true.
    interaction.MessageDialog({signe ? "L'archive fiscale est en cours de signature : elle sera stockée dans "
                                       "l'espace en ligne de votre "
                                       "structure et une confirmation sera envoyée à l'adresse " +
                                           session->User
                                     : "L'archive fiscale a été réalisée :\n" + archive.ArchiveFilePath(),
                               foundation::DialogType::Information});
}

} // namespace ardela::ui
