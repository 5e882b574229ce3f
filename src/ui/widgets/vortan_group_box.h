#pragma once

#include <QGroupBox>
#include <QString>

#include <functional>

class QCheckBox;

namespace ardela::ui {

// A group box whose caption can be a check box that enables or disables everything inside it.
// Its enabled state goes through SetEnabled, which keeps the children in step with the tick.
class TVortanGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TVortanGroupBox& Sender)>;

    explicit TVortanGroupBox(QWidget* AOwner = nullptr);

    // The box's own enabled state (not its parent's).
    bool Enabled() const;
    void SetEnabled(bool Value);
    QString Caption() const;
    void SetCaption(const QString& Value);
    bool CheckBoxVisible() const { return FCheckBoxVisible; }
    void SetCheckBoxVisible(bool Value);
    // The tick while the check box is shown, else the box's enabled state.
    bool Checked() const;
    // Ignored while the check box is hidden.
    void SetChecked(bool Value);
    bool ClickOnCheck() const { return FClickOnCheck; }
    void SetClickOnCheck(bool Value) { FClickOnCheck = Value; }
    void SetOnClickCheckBox(TNotifyEvent Value) { FClickCheckBox = std::move(Value); }

    // The caption check box; none while it is hidden.
    QCheckBox* CheckBox() const { return FCheckBox; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives every child (the check box included) that state, when it is not theirs already.
    void EnableChildren(bool Value);
    void CheckBoxClick();
    void PlaceCheckBox();
    void DoClickCheckBox();

    QCheckBox* FCheckBox = nullptr;
    bool FCheckBoxVisible = false;
    TNotifyEvent FClickCheckBox;
    bool FAllEnabled = true;
    bool FClickOnCheck = false;
};

} // namespace ardela::ui
