#pragma once

#include "data/datasets/field_type.h"
#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/format_settings.h"
#include "foundation/errors/error.h"
#include "ui/widgets/controle_detail.h"

#include <QLineEdit>

#include <string>

namespace ardela::ui {

// An expression that does not evaluate: the message names the control's text.
class EDBCurrencyCalcEdit : public foundation::Error {
public:
    EDBCurrencyCalcEdit(const std::string& message, int position) : Error(message), position_(position) {}
    // 1-based, in the text that was evaluated (after the "=").
    int Position() const { return position_; }

private:
    int position_;
};

// The amount edit of every screen, bound to one field of a dataset. Besides a number it takes
// an expression introduced by "=" (=12,5*3+4), evaluated when the value is validated (Enter,
// leaving the control, posting the row). Outside the focus the amount is shown with its display
// format; with the focus the field's plain text is edited. The control is read-only while the
// dataset is not being edited; a change typed puts the dataset in edit mode first.
class TDBCurrencyCalcEdit : public QLineEdit, public IControleDetail, private data::TDataLink {
    Q_OBJECT
public:
    explicit TDBCurrencyCalcEdit(QWidget* AOwner = nullptr);
    ~TDBCurrencyCalcEdit() override;
    TDBCurrencyCalcEdit(const TDBCurrencyCalcEdit&) = delete;
    TDBCurrencyCalcEdit& operator=(const TDBCurrencyCalcEdit&) = delete;

    data::TQDCustomDataSet* DataSource() const { return dataSet_; }
    void SetDataSource(data::TQDCustomDataSet* value);
    const std::string& DataField() const { return dataField_; }
    void SetDataField(const std::string& value);
    // The linked field's index in the dataset, -1 without one.
    int Field() const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& value);
    bool SaisieVirgule() const { return FSaisieVirgule; }
    void SetSaisieVirgule(bool value) { FSaisieVirgule = value; }
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }

    // The text starts with "=": Enter and Escape belong to the control then.
    bool SaisieExpression() const;

    // What the screen's frame asks before it takes Enter or Escape.
    bool EstEditMontant() const override { return true; }
    bool AnnulationPossible() const override { return modified_; }
    bool ModeExpression() const override { return SaisieExpression(); }
    void Sortie() override { UpdateRecord(); }

    // Puts the typed value into the row, when it was changed since the field was shown. An
    // expression that does not evaluate selects its wrong part and raises EDBCurrencyCalcEdit;
    // an arithmetic failure or a text the field refuses raise their own errors.
    void UpdateRecord();

    // ",0.00 €;-,0.00 €" in French: the currency symbol placed as the settings say.
    static std::string DefaultDisplayFormat(const foundation::TFormatSettings& settings);
    // The text that validation gives the field for the control's text: the value of an
    // expression, or a plain amount (typed in cents without `saisieVirgule`).
    static std::string TexteValide(const std::string& texte, data::TFieldType type, bool saisieVirgule,
                                   const foundation::TFormatSettings& settings);

    // Wide enough for an amount of millions in the display format, whatever the layout gives
    // the fields around it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ActiveChanged(data::TQDCustomDataSet& dataSet) override;
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override;
    void DataSetDestroyed(data::TQDCustomDataSet& dataSet) override;
    void UpdateData(data::TQDCustomDataSet& dataSet) override;

    bool CanModify() const;
    bool Editing() const;
    // Shows the field's value again: its plain text with the focus, else the formatted one.
    void Reset();
    void RefreshReadOnly();
    // The dataset in edit mode before a change; false when it cannot be.
    bool EditBeforeChange();
    void ValideOuSignale();
    // Accepted by the field when typed into a number.
    bool IsValidChar(char c) const;

    data::TQDCustomDataSet* dataSet_ = nullptr;
    std::string dataField_;
    bool readOnly_ = false;
    bool FFocused = false;
    std::string FDisplayFormat;
    bool FSaisieVirgule = true;
    bool autoSelect_ = true;
    bool modified_ = false;
};

} // namespace ardela::ui
