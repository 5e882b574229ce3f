#include "ui/exchange/corps_mailing.h"

#include "data/files/record_fichier_texte.h"
#include "data/orm/scoped_transaction.h"
#include "exchange/mailing/import_rtf.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"

#include <QTextDocument>

namespace ardela::ui {

namespace {

std::string Nom(const std::string& Modele, data::TID Numero)
{
    std::string nom = Modele;
    if (const auto p = nom.find("%d"); p != std::string::npos) {
        nom.replace(p, 2, std::to_string(Numero));
    }
    return nom;
}

// HTML written by this program; the former editor's binary documents hold none of it.
bool EstHTML(const std::string& contenu)
{
    return contenu.find('\0') == std::string::npos && contenu.find('<') != std::string::npos;
}

} // namespace

bool ChargeCorpsMailing(data::TSQLRest& Rest, data::TID Numero, QTextDocument& Editeur,
                        const std::string& Modele)
{
    const std::string nom = Nom(Modele, Numero);
    const auto contenu = data::TSQLFichierTexte::GetFileContent(Rest, nom);
    if (!contenu || contenu->empty()) {
        return false;
    }
    if (exchange::EstRTF(*contenu)) {
        Editeur.setHtml(QString::fromStdString(exchange::RTFVersHTML(*contenu)));
        try {
            data::TScopedTransaction transaction(Rest);
            const std::string racine = nom.substr(0, nom.rfind('.') + 1);
            if (racine.size() > 1) {
                data::TSQLFichierTexte::RemoveDir(Rest, racine);
            }
            SauveCorpsMailing(Rest, Numero, Editeur, Modele);
            transaction.Commit();
        } catch (const std::exception& e) {
            // the body stays shown; the conversion is tried again at the next load
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->Log(foundation::TSynLogInfo::sllWarning,
                         std::string("ChargeCorpsMailing : ") + e.what());
            }
        }
        return true;
    }
    if (!EstHTML(*contenu)) {
        foundation::Interaction().MessageDialog({"Le texte de ce mailing a été écrit par une ancienne "
                                                 "version dans un format qu'ArDeLa ne lit plus : "
                                                 "collez-le à nouveau puis validez",
                                                 foundation::DialogType::Warning});
        return false;
    }
    Editeur.setHtml(QString::fromStdString(*contenu));
    return true;
}

void SauveCorpsMailing(data::TSQLRest& Rest, data::TID Numero, const QTextDocument& Editeur,
                       const std::string& Modele)
{
    data::TSQLFichierTexte::AddOrUpdateFileContent(Rest, Nom(Modele, Numero), Editeur.toHtml().toStdString(),
                                                   data::TVFormat::tvRichEdit);
}

} // namespace ardela::ui
