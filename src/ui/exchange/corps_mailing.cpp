/*
 * Moves rich text between the base's file store and a QTextDocument, and prepares it for sending.
 * Loading chooses by content and not by file extension: RTF is converted and saved back through
 * the same function that stores an edited body, HTML is used directly, and anything else is
 * refused. A separate path works on a copy of the document and embeds its pictures, leaving the
 * stored body as it is. Both loading and saving build the file name from a model and a number, so
 * they must be given the same pair.
 */
#include "ui/exchange/corps_mailing.h"

#include "data/files/record_fichier_texte.h"
#include "data/orm/scoped_transaction.h"
#include "exchange/mailing/import_rtf.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <memory>
#include <vector>

namespace ardela::ui {

namespace {

// Replaces only the first "%d": "/MAILING/m%d.rvf" with 12 gives "/MAILING/m12.rvf". A model
// without it is used unchanged, so every number then shares one file.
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
    // A null byte marks the content as binary even if a "<" happens to occur in it. Text without
    // any tag is refused as well.
    return contenu.find('\0') == std::string::npos && contenu.find('<') != std::string::npos;
}

// A picture of the document as the bytes of a data address with their MIME type; empty when
// the document has no such picture.
std::pair<QByteArray, QString> OctetsImage(const QTextDocument& document, const QString& nom)
{
    // The document's own resources come first, as a pasted picture may exist nowhere else. Only
    // then is the name tried as a file, either as a file URL or as a plain path. A web address
    // opens as neither and ends in the empty result.
    QVariant ressource = document.resource(QTextDocument::ImageResource, QUrl(nom));
    if (!ressource.isValid()) {
        const QUrl url(nom);
        QFile fichier(url.isLocalFile() ? url.toLocalFile() : nom);
        if (fichier.open(QIODevice::ReadOnly)) {
            ressource = fichier.readAll();
        }
    }
    // A resource may hold raw bytes, a QImage or a QPixmap, and each needs its own conversion. An
    // invalid resource or undecodable bytes leave the image null, which gives the empty pair
    // below.
    QImage image;
    if (ressource.typeId() == QMetaType::QByteArray) {
        const QByteArray octets = ressource.toByteArray();
        // a JPEG goes as it is; anything else is read and written again as PNG
        if (octets.startsWith("\xFF\xD8\xFF")) {
            return {octets, QStringLiteral("image/jpeg")};
        }
        image.loadFromData(octets);
    } else if (ressource.typeId() == QMetaType::QImage) {
        image = ressource.value<QImage>();
    } else if (ressource.typeId() == QMetaType::QPixmap) {
        image = ressource.value<QPixmap>().toImage();
    }
    if (image.isNull()) {
        return {};
    }
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return {png, QStringLiteral("image/png")};
}

} // namespace

std::string CorpsHTMLAvecImages(const QTextDocument& Document)
{
    // Works on a clone, so the document open in the editor keeps its short picture names.
    const std::unique_ptr<QTextDocument> copie(Document.clone());
    // Debut and Longueur count characters of the document. Equal neighbouring pictures can share a
    // fragment: two of them at position 5 give 5 and 2.
    struct Image {
        int Debut;
        int Longueur;
        QTextImageFormat Format;
    };
    // found first, changed after: a change of format merges and splits the fragments
    std::vector<Image> images;
    for (QTextBlock block = copie->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                images.push_back(
                    {fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
            }
        }
    }
    // The positions noted earlier stay valid through this loop, because changing a format neither
    // adds nor removes characters.
    for (auto& [debut, longueur, format] : images) {
        const QString nom = format.name();
        if (nom.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)) {
            continue;
        }
        const auto [octets, type] = OctetsImage(Document, nom);
        if (octets.isEmpty()) {
            continue; // an address the receiver reaches itself, or nothing to show
        }
        format.setName(QStringLiteral("data:") + type + QStringLiteral(";base64,") +
                       QString::fromLatin1(octets.toBase64()));
        // Selects exactly the picture's characters: the first call sets the anchor, the second
        // extends the selection to the end. Without the selection the new format would not reach
        // them.
        QTextCursor curseur(copie.get());
        curseur.setPosition(debut);
        curseur.setPosition(debut + longueur, QTextCursor::KeepAnchor);
        curseur.setCharFormat(format);
    }
    return copie->toHtml().toStdString();
}

bool ChargeCorpsMailing(data::TSQLRest& Rest, data::TID Numero, QTextDocument& Editeur,
                        const std::string& Modele)
{
    const std::string nom = Nom(Modele, Numero);
    const auto contenu = data::TSQLFichierTexte::GetFileContent(Rest, nom);
    // A missing file and an empty one are treated alike: the document is not touched.
    if (!contenu || contenu->empty()) {
        return false;
    }
    if (exchange::EstRTF(*contenu)) {
        Editeur.setHtml(QString::fromStdString(exchange::RTFVersHTML(*contenu)));
        try {
            data::TScopedTransaction transaction(Rest);
            // For "/MAILING/m12.rvf" this gives "/MAILING/m12.", and the final dot keeps it from
            // matching the start of "/MAILING/m120.rvf". A name without a dot gives an empty
            // string, since npos + 1 is 0; the size test then skips the removal, which would have
            // no name to limit it.
            const std::string racine = nom.substr(0, nom.rfind('.') + 1);
            if (racine.size() > 1) {
                data::TSQLFichierTexte::RemoveDir(Rest, racine);
            }
            // Must follow the removal: the name saved here begins with the same root and would be
            // deleted with the others.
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
    // The model's extension is kept although the content is HTML, which is why loading has to look
    // at the content.
    data::TSQLFichierTexte::AddOrUpdateFileContent(Rest, Nom(Modele, Numero), Editeur.toHtml().toStdString(),
                                                   data::TVFormat::tvRichEdit);
}

} // namespace ardela::ui
