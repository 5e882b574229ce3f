/*
 * Turns each request of the engines into a modal Qt window and its outcome back into plain values:
 * an answer, a text, a path, or an empty optional when the person cancels. Texts and file filters
 * are first rewritten into Qt's conventions, and the parent window is looked up afresh for each
 * box. A file choice takes one of two routes: Qt's static dialogs, or a dialog of its own when the
 * request carries a check to run before closing. Addresses go to the desktop, and a failure there
 * is reported through the same message box.
 */
#include "ui/foundation/qt_interaction.h"

#include "ui/foundation/qt_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace ardela::ui {

using foundation::Answer;
using foundation::Button;

namespace {

const QString kTitre = QStringLiteral("ArDeLa");
// the caption of the questions, as the program has always titled them
const QString kTitreConfirmation = QStringLiteral("Confirmer");

QMessageBox::Icon Icone(foundation::DialogType type)
{
    switch (type) {
    case foundation::DialogType::Warning:
        return QMessageBox::Warning;
    case foundation::DialogType::Error:
        return QMessageBox::Critical;
    case foundation::DialogType::Information:
        return QMessageBox::Information;
    case foundation::DialogType::Confirmation:
        return QMessageBox::Question;
    // A custom type leaves the switch and gets a box without an icon.
    case foundation::DialogType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The buttons that Qt has among its own; "All" is not one of them.
constexpr std::array<std::pair<Button, QMessageBox::StandardButton>, 11> kBoutons{{
    {Button::Yes, QMessageBox::Yes},
    {Button::No, QMessageBox::No},
    {Button::Ok, QMessageBox::Ok},
    {Button::Cancel, QMessageBox::Cancel},
    {Button::Abort, QMessageBox::Abort},
    {Button::Retry, QMessageBox::Retry},
    {Button::Ignore, QMessageBox::Ignore},
    {Button::NoToAll, QMessageBox::NoToAll},
    {Button::YesToAll, QMessageBox::YesToAll},
    {Button::Help, QMessageBox::Help},
    {Button::Close, QMessageBox::Close},
}};

// The dialog the user is answering, else the active window: right after a dialog closes no
// window is active yet, and a box without a parent opens behind the modal dialog.
QWidget* ParentDesBoites()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : QApplication::activeWindow();
}

// Whether xdg-open will find a browser: a handler of web addresses, $BROWSER, or Debian's
// x-www-browser. xdg-open runs apart from the program, so its own failure is never seen.
bool NavigateurPresent()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        return false;
    }
    // The two cheap tests come first, so that the external query below is started only when
    // neither settles the matter.
    if (!qEnvironmentVariableIsEmpty("BROWSER") ||
        !QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty()) {
        return true;
    }
    QProcess requete;
    requete.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                               QStringLiteral("x-scheme-handler/https")});
    // This blocks the caller for up to five seconds. A query that cannot start or does not finish
    // in time counts as no browser, and so does an answer of nothing but white space.
    return requete.waitForFinished(5000) && !requete.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

// Each "\r\n" pair and each lone "\r" becomes one "\n", and a "\n" already alone is kept:
// "a\r\nb\rc" gives "a\nb\nc". The pair must be taken together, or it would show as an empty line.
std::string QtInteraction::LignesQt(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads the filter two fields at a time, a description and then its patterns.
// "Textes|*.txt;*.csv|Tous|*.*" gives "Textes (*.txt *.csv)" on the first turn, then ";;Tous
// (*.*)" is appended on the second. An empty filter gives an empty string.
std::string QtInteraction::FiltreQt(const std::string& filter)
{
    std::string out;
    std::size_t start = 0;
    while (start < filter.size()) {
        const auto bar = filter.find('|', start);
        // Without a further bar the length is npos, which makes substr take all the rest; the
        // patterns below rely on the same rule.
        const std::string description = filter.substr(start, bar == std::string::npos ? bar : bar - start);
        std::string motifs;
        if (bar != std::string::npos) {
            const auto fin = filter.find('|', bar + 1);
            motifs = filter.substr(bar + 1, fin == std::string::npos ? fin : fin - bar - 1);
            start = fin == std::string::npos ? filter.size() : fin + 1;
        } else {
            // A last description without patterns ends the loop here and is written without
            // parentheses.
            start = filter.size();
        }
        // Qt separates the patterns of one filter by spaces, not semicolons.
        for (char& c : motifs) {
            c = c == ';' ? ' ' : c;
        }
        out += (out.empty() ? "" : ";;") + description + (motifs.empty() ? "" : " (" + motifs + ")");
    }
    return out;
}

Answer QtInteraction::MessageDialog(const foundation::MessageRequest& request)
{
    QMessageBox box(Icone(request.type),
                    request.type == foundation::DialogType::Confirmation ? kTitreConfirmation : kTitre,
                    ToQString(LignesQt(request.text)), QMessageBox::NoButton, ParentDesBoites());
    // Pairs each widget with the engine's button, since the box reports a click as a widget. The
    // widgets belong to the box, so these pointers are good only while it lives.
    std::vector<std::pair<QAbstractButton*, Button>> boutons;
    for (const auto& [bouton, standard] : kBoutons) {
        if (request.buttons.Contains(bouton)) {
            boutons.emplace_back(box.addButton(standard), bouton);
        }
    }
    if (request.buttons.Contains(Button::All)) {
        boutons.emplace_back(box.addButton(QStringLiteral("Tous"), QMessageBox::AcceptRole), Button::All);
    }
    // Without any button Qt would add an OK of its own, which the search after exec() could not
    // recognise; adding it here lets the click be answered as Ok.
    if (boutons.empty()) {
        boutons.emplace_back(box.addButton(QMessageBox::Ok), Button::Ok);
    }
    box.exec();
    for (const auto& [widget, bouton] : boutons) {
        if (box.clickedButton() == widget) {
            return foundation::AnswerOf(bouton);
        }
    }
    // Reached when the box closes without a click on a listed button. Where Qt finds an escape
    // button, such as Cancel or the only button, closing the box counts as clicking that one
    // instead.
    return Answer::None;
}

void QtInteraction::ShowMessage(const std::string& text)
{
    QMessageBox::information(ParentDesBoites(), kTitre, ToQString(LignesQt(text)));
}

// An empty optional means the person cancelled; an accepted empty text comes back as an empty
// string, so callers can tell the two apart.
std::optional<std::string> QtInteraction::InputBox(const foundation::InputRequest& request)
{
    QInputDialog boite(ParentDesBoites());
    boite.setWindowTitle(ToQString(request.caption));
    boite.setLabelText(ToQString(LignesQt(request.prompt)));
    boite.setTextEchoMode(request.masked ? QLineEdit::Password : QLineEdit::Normal);
    boite.setTextValue(ToQString(request.defaultValue));
    // the proposed text shown whole (a long family label), up to most of the screen's width
    if (auto* ligne = boite.findChild<QLineEdit*>()) {
        const QScreen* ecran = boite.screen();
        const int plafond = ecran != nullptr ? ecran->availableGeometry().width() * 4 / 5 : 1000;
        const int voulue = ligne->fontMetrics().horizontalAdvance(boite.textValue() + QStringLiteral("MM"));
        // The field is at least as wide as its usual hint and at most four fifths of the screen.
        // On a screen 1920 wide the cap is 1536: a text needing 2000 gets 1536, and one needing
        // 300 with a hint of 140 gets 300. The two extra letters measured leave some room after
        // the text.
        ligne->setMinimumWidth(std::min(std::max(voulue, ligne->sizeHint().width()), plafond));
    }
    if (boite.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return boite.textValue().toStdString();
}

namespace {

// Asks the request's check before it closes: a refused file keeps the dialog open on it.
class DialogueFichierVerifie : public QFileDialog {
public:
    DialogueFichierVerifie(QWidget* parent, const foundation::FileChoiceRequest& request)
        : QFileDialog(parent), accepte_(request.accept)
    {}

    void accept() override
    {
        // Only an existing regular file is put to the check. A folder goes straight to the base
        // class, which enters it, and so does a name that does not exist yet. When saving over a
        // file, the check therefore comes before Qt's overwrite question.
        const QStringList choisis = selectedFiles();
        if (!choisis.isEmpty() && QFileInfo(choisis.constFirst()).isFile() &&
            !accepte_(choisis.constFirst().toStdString())) {
            return;
        }
        QFileDialog::accept();
    }

private:
    std::function<bool(const std::string&)> accepte_;
};

// The folder a dialog opens in: the one asked when it exists, else its nearest existing parent
// (a desktop folder that was never made), else the home folder; empty when none is asked.
QString DossierExistant(const std::string& initialFolder)
{
    if (initialFolder.empty()) {
        return {};
    }
    // The path is made absolute and clean first, so that each step of the loop removes exactly one
    // level. If only "/home/a" exists, "/home/a/Bureau/x" goes to "/home/a/Bureau" and then to
    // "/home/a".
    QString chemin = QDir::cleanPath(QDir(ToQString(initialFolder)).absolutePath());
    while (!QFileInfo(chemin).isDir()) {
        const QString parent = QFileInfo(chemin).path();
        // A root is its own parent; without this test the loop would never end where even the root
        // is not a folder, as with a missing drive.
        if (parent == chemin) {
            return QDir::homePath();
        }
        chemin = parent;
    }
    return chemin;
}

// The folder and the proposed name of a save; the folder alone without a name.
QString CheminInitial(const foundation::FileChoiceRequest& request)
{
    const QString dossier = DossierExistant(request.initialFolder);
    const QString nom = ToQString(request.defaultName);
    // Without a folder the bare name is returned, and when both are missing the result is empty,
    // which leaves the starting place to Qt.
    if (dossier.isEmpty() || nom.isEmpty()) {
        return dossier.isEmpty() ? nom : dossier;
    }
    return QDir(dossier).filePath(nom);
}

// Repeats by hand the setup that Qt's static functions do for the other route, because those
// cannot run a check of the caller's.
std::optional<std::string> ChoixVerifie(QWidget* parent, const foundation::FileChoiceRequest& request)
{
    DialogueFichierVerifie dialogue(parent, request);
    dialogue.setWindowTitle(ToQString(request.title));
    // the check runs in accept(), which only Qt's own dialog calls
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setNameFilter(ToQString(QtInteraction::FiltreQt(request.filter)));
    const QString dossier = DossierExistant(request.initialFolder);
    if (!dossier.isEmpty()) {
        dialogue.setDirectory(dossier);
    }
    if (request.mode == foundation::FileChoiceRequest::Mode::Save) {
        dialogue.setAcceptMode(QFileDialog::AcceptSave);
        // A save must accept a name that does not exist yet, whereas opening below requires an
        // existing file.
        dialogue.setFileMode(QFileDialog::AnyFile);
        if (!request.defaultName.empty()) {
            dialogue.selectFile(CheminInitial(request));
        }
    } else {
        dialogue.setAcceptMode(QFileDialog::AcceptOpen);
        dialogue.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialogue.selectedFiles().constFirst().toStdString();
}

} // namespace

std::optional<std::string> QtInteraction::ChooseFile(const foundation::FileChoiceRequest& request)
{
    QWidget* parent = ParentDesBoites();
    const QString dossier = DossierExistant(request.initialFolder);
    // An empty function means that no check was asked. A folder choice takes the static route even
    // when a check is set.
    if (request.accept && request.mode != foundation::FileChoiceRequest::Mode::Folder) {
        return ChoixVerifie(parent, request);
    }
    QString choisi;
    switch (request.mode) {
    case foundation::FileChoiceRequest::Mode::Open:
        choisi = QFileDialog::getOpenFileName(parent, ToQString(request.title), dossier,
                                              ToQString(FiltreQt(request.filter)));
        break;
    case foundation::FileChoiceRequest::Mode::Save:
        // Qt takes the starting folder and the proposed name as one path here, unlike the open
        // dialog above, which receives the folder alone.
        choisi = QFileDialog::getSaveFileName(parent, ToQString(request.title), CheminInitial(request),
                                              ToQString(FiltreQt(request.filter)));
        break;
    case foundation::FileChoiceRequest::Mode::Folder:
        choisi = QFileDialog::getExistingDirectory(parent, ToQString(request.title), dossier);
        break;
    }
    // Qt's static dialogs report a cancel as an empty string.
    if (choisi.isEmpty()) {
        return std::nullopt;
    }
    return choisi.toStdString();
}

void QtInteraction::OpenUrl(const std::string& url)
{
    // a local document is opened as a file, never read as a command
    const QUrl adresse = QUrl::fromUserInput(ToQString(url));
    if (!adresse.isValid()) {
        ShowMessage("Impossible d'ouvrir \"" + url + "\" : l'adresse n'est pas valide");
        return;
    }
    // A bare host name has already been given the http scheme by fromUserInput, so it counts as a
    // web address here.
    const bool web =
        adresse.scheme() == QStringLiteral("http") || adresse.scheme() == QStringLiteral("https");
    // The order matters: the browser test applies to web addresses only, and when it fails nothing
    // is launched. It is needed because openUrl may report success once the launcher has started,
    // even if no browser follows.
    if ((web && !NavigateurPresent()) || !QDesktopServices::openUrl(adresse)) {
        ShowMessage(web ? "Aucun navigateur web n'a été trouvé pour ouvrir \"" + url +
                              "\".\rInstallez un navigateur web (et le paquet xdg-utils), puis réessayez."
                        : "Aucun programme n'a été trouvé pour ouvrir \"" + url +
                              "\".\rInstallez le paquet xdg-utils et un programme qui lit ce fichier.");
    }
}

void QtInteraction::ProcessPendingEvents()
{
    // Handlers of waiting clicks and timers run inside this call, so the caller's state may have
    // changed when it returns.
    QApplication::processEvents();
}

} // namespace ardela::ui
