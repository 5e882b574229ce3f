/*
 * Builds the titled pages, wrapped texts and bold fragments of a wizard, and routes its messages
 * and questions through the shared interaction service.
 */
#include "ui/accounting/pages_assistant.h"

#include "ui/foundation/qt_text.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ardela::ui {

// The new layout comes back through corps so that the caller can go on adding below the heading.
// The title is inserted into rich text as it stands, unlike the text given to Gras; a null
// sousTitre adds no second label.
QWidget* NouvellePage(QStackedWidget* pages, const char* titre, const char* sousTitre, QVBoxLayout*& corps)
{
    auto* page = new QWidget(pages);
    corps = new QVBoxLayout(page);
    auto* entete = new QLabel(QStringLiteral("<h3>%1</h3>").arg(QString::fromUtf8(titre)), page);
    corps->addWidget(entete);
    if (sousTitre != nullptr) {
        corps->addWidget(new QLabel(QString::fromUtf8(sousTitre), page));
    }
    pages->addWidget(page);
    return page;
}

QLabel* Texte(QWidget* page, QVBoxLayout* corps, const char* texte)
{
    auto* label = new QLabel(QString::fromUtf8(texte), page);
    label->setWordWrap(true);
    corps->addWidget(label);
    return label;
}

QString Gras(const std::string& texte)
{
    return QStringLiteral("<b>%1</b>").arg(ToQString(texte).toHtmlEscaped());
}

void Message(const std::string& texte, foundation::DialogType type)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

bool Confirme(const std::string& texte)
{
    // Any answer other than Yes counts as a refusal.
    return foundation::Interaction().MessageDialog({texte, foundation::DialogType::Confirmation,
                                                    foundation::kButtonsYesNo}) == foundation::Answer::Yes;
}

} // namespace ardela::ui
