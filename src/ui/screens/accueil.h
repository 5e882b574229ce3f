#pragma once

#include "ui/screens/accueil_messages.h"

#include <QString>
#include <QWidget>

#include <string>

class QFrame;
class QLabel;
class QScrollArea;
class QTextBrowser;
class QUrl;

namespace ardela::data {
class TSQLRest;
}

namespace ardela::ui {

// The home screen, first screen after a base is opened: the messages that the maker publishes in
// the reference base, in four columns (news, fundamentals, letters, help). The messages' rich text
// is shown as HTML; only http and https addresses are followed.
class TFrameAccueil : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 20;
    static constexpr const char* kPageNouveautes = "doku.php?id=version:web:miseajour";

    // `adresseWiki` is the address of the maker's wiki, ending with "/"; the news link leads to its
    // page of version news (none without an address).
    explicit TFrameAccueil(QWidget* parent = nullptr, QString adresseWiki = {});

    // Reads the messages of the reference base and fills the columns for that reader; a failure
    // to read is raised and leaves the screen unconnected.
    void Connect(data::TSQLRest& restBP, const LecteurAccueil& lecteur);
    void DeConnect() {}
    bool Connected() const { return connected_; }

    // Opens an http or https address in the browser; any other address is ignored.
    static void ExecuteLink(const QUrl& url);

    QScrollArea* ScrollBox = nullptr;
    QFrame* pnlNouveautes = nullptr;
    QFrame* pnlFondamentaux = nullptr;
    QFrame* pnlLettreArdela = nullptr;
    QFrame* pnlDemandeAide = nullptr;
    QTextBrowser* ContentNouveaute = nullptr;
    QTextBrowser* ContentFondamentaux = nullptr;
    QTextBrowser* ContentLettre = nullptr;
    QTextBrowser* ContentAide = nullptr;
    QLabel* linknouveaute = nullptr;
    QLabel* linklettre = nullptr;
    QLabel* linkaide = nullptr;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    // The columns' widths and places follow the screen's width, their heights its height.
    void PanelCadreGrilleResize();

    QString adresseWiki_;
    bool connected_ = false;
};

} // namespace ardela::ui
