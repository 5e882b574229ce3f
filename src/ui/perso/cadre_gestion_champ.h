#pragma once

#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "ui/perso/perso_definitions.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QTabWidget;
class QTextEdit;

namespace ardela::data {
class TSQLRest;
}

// The page of user-defined fields of a screen: one panel of data-aware editors per group of
// fields, laid out from the positions their definitions store, with a design mode in which an
// administrator drags and resizes labels and editors, the checks made before a post, and the
// fields that a check box or a drop-down list enables.
namespace ardela::ui {

// One shown field: its label, its editor (none for a title) and its definition.
struct TCadreGestionChampObj {
    int fNumeroErgo = 0;
    QLabel* Lab = nullptr;
    QWidget* Obj = nullptr;
    data::TSQLTableFormat* field = nullptr;
};

// One array per group; element 0 of each holds nothing, the elements count from 1.
using ArrayOfArrayTCadreGestionChampObj = std::vector<std::vector<TCadreGestionChampObj>>;
using TCadreGestionChampObjEvent = std::function<void(TCadreGestionChampObj&)>;

// One panel: the fields of one group.
class TCadreGestionChamp : public QFrame {
    Q_OBJECT
public:
    TCadreGestionChamp(QWidget* AOwner, int numeroErgo, data::TQDMemoryTable& tableObjetTOTableFormatID,
                       ArrayOfArrayTCadreGestionChampObj& tableObjet);
    ~TCadreGestionChamp() override;
    TCadreGestionChamp(const TCadreGestionChamp&) = delete;
    TCadreGestionChamp& operator=(const TCadreGestionChamp&) = delete;

    // Builds the labels and editors of the group's definitions (none: TSQLTableFormat) bound to
    // the data source; true when at least one element was made.
    bool ChargeChamp(data::TSQLRest& connection, const std::string& nomTable,
                     const data::ClassDescriptor* tableFormatClass, bool zappeNumero, bool autoriseCompta,
                     data::TQDCustomDataSet* dataSource);
    // Writes the positions of the elements moved or resized in design mode, then forgets them.
    void DeChargeChamp();
    // Shows the message of every empty field that has one; false when one of them blocks.
    bool CheckMessageChamp();
    void AfficheMessageVide();
    void SetVerouille(bool value);
    bool EnablePopup() const { return popupActif_; }
    void SetEnablePopup(bool value) { popupActif_ = value; }

    void PMSaisieClick();
    void PMDesigneClick();
    void toutrealigner1Click();
    void PopupMenu1Popup();

    const std::string& NomErgo() const { return FNomErgo; }
    void SetNomErgo(const std::string& value) { FNomErgo = value; }
    int NumeroErgo() const { return FNumeroErgo; }
    // The rights check before the design actions.
    void SetOnPopupMenu(std::function<bool()> value) { FOnPopupMenu = std::move(value); }
    void SetOnChangeCheckValue(TCadreGestionChampObjEvent value) { fOnChangeCheckValue = std::move(value); }
    int NbObjets() const { return FNbObjets; }
    bool ModeDesign() const;
    // The screen's logical resolution; without one the frame's, taken at the load.
    void SetResolution(double dpiX, double dpiY);

    QScrollArea* ScrollBox1 = nullptr;
    QTextEdit* InfoVide = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PMSaisie = nullptr;
    QAction* PMDesigne = nullptr;
    QAction* toutrealigner1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The place of an element on the screen, label and editor.
    struct TPlace {
        QRect Label;
        QRect Objet;
        friend bool operator==(const TPlace&, const TPlace&) = default;
    };
    // What a press in design mode moves or resizes.
    struct TGlisse {
        QWidget* Controle = nullptr;
        TCadreGestionChampObj* Element = nullptr;
        int Sens = 0;
        bool Ensemble = false;
        QPoint Depart;
        QRect LabelDepart;
        QRect ObjetDepart;
    };

    // The editor of the definition's type, none for a title or a drop-down text zone.
    QWidget* CreeEditeur(const data::TSQLTableFormat& definition, data::TFieldType type);
    void LieEditeur(TCadreGestionChampObj& element, bool lie);
    QRect Ecran(int left, int top, int width, int height) const;
    TPlace PlaceDe(const TCadreGestionChampObj& element) const;
    void Design(QWidget& controle, bool actif);
    void MouseDown1(QWidget& controle, QMouseEvent& event);
    void MouseMove1(QWidget& controle, QMouseEvent& event);
    TCadreGestionChampObj* ElementDe(const QWidget& controle);
    void EcritPositions();
    std::vector<TCadreGestionChampObj>& Elements()
    {
        return fTableObjet[static_cast<std::size_t>(FNumeroErgo)];
    }

    ArrayOfArrayTCadreGestionChampObj& fTableObjet;
    data::TQDMemoryTable& fTableObjetTOTableFormatID;
    int FNbObjets = 0;
    data::TQDCustomDataSet* FDataSource = nullptr;
    int FSens = 0;
    data::TSQLRest* FConnection = nullptr;
    bool fModified = false;
    std::string FNomErgo;
    int FNumeroErgo;
    std::function<bool()> FOnPopupMenu;
    TDefinitions FFields;
    TCadreGestionChampObjEvent fOnChangeCheckValue;
    bool popupActif_ = true;
    bool resolutionDonnee_ = false;
    double dpiX_ = 96;
    double dpiY_ = 96;
    QWidget* contenu_ = nullptr;
    std::map<int, TPlace> placesDesign_; // by element, when design mode began
    TGlisse glisse_;
};

// The panels of one table on one screen, one tab per group. Destroyed before its page control,
// it writes the layout of a panel left in design mode; otherwise that layout is lost.
class TEnsemble_CadreGestionChamp {
public:
    // `aPosition` -1 appends the tab; no class means TSQLTableFormat.
    TEnsemble_CadreGestionChamp(QTabWidget& pageControle, const data::ClassDescriptor* tableFormatClass,
                                const std::string& NomErgo0, int aPosition, const std::string& nomTable,
                                data::TSQLRest& connection);
    ~TEnsemble_CadreGestionChamp();
    TEnsemble_CadreGestionChamp(const TEnsemble_CadreGestionChamp&) = delete;
    TEnsemble_CadreGestionChamp& operator=(const TEnsemble_CadreGestionChamp&) = delete;

    void AjouteEcran(QTabWidget& pageControl, int NumeroChamp, int position,
                     const std::string& NomTabulation);
    void ChargeChamp(data::TQDCustomDataSet* dataSource, bool AutoriseCompta,
                     std::function<bool()> OnUpdatePositionChampPerso, bool ZappeNumero);
    bool CheckMessageChamp();
    void RefreshEtatComposant();
    void ChangeCheckValue(TCadreGestionChampObj& element);
    void SetEnabledErgo(const std::string& nomErgo, bool value);
    void SetEnablePopup(bool value);
    void ForceModeSaisie();
    void DeChargeChamp();

    const std::vector<QPointer<TCadreGestionChamp>>& Cadres() const { return FListCadreGestionChamp; }
    QTabWidget* InternalPageControl() const { return FInternalPageControl; }

private:
    // The only row of the element table with those values, none when there is not exactly one.
    int LigneUnique(const std::string& champs, const std::vector<foundation::Value>& valeurs);

    // The panels the page control still holds: a page control destroyed first takes its panels.
    template <class F>
    void PourChaqueCadre(F action)
    {
        for (const auto& cadre : FListCadreGestionChamp) {
            if (cadre) {
                action(*cadre);
            }
        }
    }

    std::vector<QPointer<TCadreGestionChamp>> FListCadreGestionChamp;
    QTabWidget* FInternalPageControl = nullptr;
    QPointer<QWidget> pageErgos_; // the tab holding the inner page control, several groups only
    data::TSQLRest& FConnection;
    std::string FNomTable;
    int FPositionErgo;
    const data::ClassDescriptor* FTableFormatClass;
    ArrayOfArrayTCadreGestionChampObj fTableObjet;
    data::TQDMemoryTable fTableObjetTOTableFormatID;
};

} // namespace ardela::ui
