#pragma once

namespace ardela::ui {

// What a control of a screen tells the frame before the frame takes Enter or Escape from it.
// The amount edit answers the first three; any control may write its value in Sortie.
class IControleDetail {
public:
    virtual ~IControleDetail() = default;
    virtual bool EstEditMontant() const { return false; }
    // Escape undoes the edit: modified and able to undo.
    virtual bool AnnulationPossible() const { return false; }
    // Enter ends the expression being typed.
    virtual bool ModeExpression() const { return false; }
    // The control is being left: it writes its value; raises when the value is refused.
    virtual void Sortie() {}
};

} // namespace ardela::ui
