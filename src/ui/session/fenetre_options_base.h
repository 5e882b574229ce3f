#pragma once

#include <QDialog>

#include <map>
#include <string>

class QWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// "Options de la base courante" where no web portal holds them: the base's settings for the
// whole base (what the organisation manages, its identity on the documents, its GDPR contacts),
// read and written through the per-base configuration. Nothing is written before "Enregistrer".
class TFenetreOptionsBase : public QDialog {
    Q_OBJECT
public:
    TFenetreOptionsBase(session::IBaseComptable& base, QWidget* parent);
    ~TFenetreOptionsBase() override;

    // Shown modally; nothing when the person lacks the right to change the charts and years.
    static void Execute(session::IBaseComptable& base, QWidget* parent);

    // Writes every field that changed; raises with the reason when one is refused.
    void Enregistre();

    // The field of each setting, by the setting's property name.
    std::map<std::string, QWidget*> Champs;

private:
    session::IBaseComptable& base_;
};

} // namespace ardela::ui
