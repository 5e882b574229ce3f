#pragma once

#include "accounting/saisie/choisir_un_compte.h"
#include "foundation/core/date_time.h"
#include "foundation/descriptors/descriptor.h"

#include <QDialog>
#include <QString>

#include <string>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// "Choisissez le compte de référence": a searchable list of the accounts a caller prepared,
// optionally with an operation date of the fiscal year. Each item leads back to its row of the
// source by its record number.
class TChoisirUnCompte : public QDialog {
    Q_OBJECT
public:
    explicit TChoisirUnCompte(QWidget* parent = nullptr);

    // Source has the columns Numero and Intitule; false at once, nothing shown, when it has no
    // row; true when the person confirmed, the account and its title written back. The source
    // is left on the row it was on.
    static bool ChoisiUnCompte(session::IBaseComptable& ABase, data::TQDCustomDataSet& Source,
                               std::string& LibelleChoisi, std::string& CompteChoisi);
    // The accounts "Numero,Intitule" of the table of aTable that match aWhereSQL, in their chart
    // order, under the caption; the number chosen.
    static bool ChoisiUnCompte(session::IBaseComptable& ABase, const foundation::ClassDescriptor& aTable,
                               std::string& CompteChoisi, const std::string& aCaption,
                               const std::string& aWhereSQL);
    // As the first, with an operation date of the fiscal year written to DateOp.
    static bool ChoisiUnCompteDate(session::IBaseComptable& ABase, data::TQDCustomDataSet& Source,
                                   foundation::TDateTime& DateOp, std::string& LibelleChoisi,
                                   std::string& CompteChoisi);

    // The caption above the list; empty hides it.
    void SetShowCaption(const QString& Caption);
    void SetShowDate(bool Show);
    // Limits the date to the first and last day of the base's fiscal year, so that no date
    // outside it can be confirmed.
    void SetBase(session::IBaseComptable& Base);

    // One item per row of the source, its position and controls put back afterwards; the
    // number of items.
    int Remplit(data::TQDCustomDataSet& Source);
    // The record number of the item selected, -1 when none.
    int RecNoChoisi() const;
    foundation::TDateTime DateOperation() const;

    // The item contains the text, compared with the ASCII capitals lowered (accents as typed).
    static bool Correspond(const std::string& Item, const std::string& Texte);
    // Selects the first match from that item on, forward or backward; nothing changes without.
    void Cherche(int Depart, bool Avant);

    QLabel* lCaption = nullptr;
    QLineEdit* Edit1 = nullptr;
    QListWidget* Liste = nullptr;
    QToolButton* TrouveApres = nullptr;
    QToolButton* RecherchePrior = nullptr;
    QWidget* PanelDate = nullptr;
    QDateEdit* DapeOperation = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Annuler = nullptr;

private:
    // Runs the dialog over the source; false when it has no item or the person cancels.
    static bool Lance(TChoisirUnCompte& Dialogue, data::TQDCustomDataSet& Source, std::string& LibelleChoisi,
                      std::string& CompteChoisi);
};

// The dialog as the engines' picker; installed by the shell.
class ChoisirUnCompteQt : public accounting::IChoisirUnCompte {
public:
    std::optional<accounting::TCompteChoisi> ChoisiUnCompte(session::IBaseComptable& ABase,
                                                            data::TQDCustomDataSet& Source) override;
};

} // namespace ardela::ui
