/*
 * Copies properties of a tree of named Qt objects into the keys of one BloqueFile section and
 * back. Writing is driven by the objects: WriteTree walks the tree, builds a key for a named
 * object and lets WriteOne choose what to store by style. Reading is driven by the section:
 * ReadComponents takes its keys one by one, finds the matching object and lets ReadOne set it,
 * with the control's current value as the default. No control type is stored with a key, so
 * WriteValue and ReadValue must test the types in the same order and use the same representation.
 */
#include "ui/foundation/bloque_file_components.h"

#include "foundation/core/date_time.h"
#include "foundation/text/string_lines.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>

namespace ardela::ui {

using foundation::StrDecode;
using foundation::StrEncode;
using foundation::TBloqueFile;
using foundation::TDateTime;
using Style = TReadWriteComponentStyle;
using Methode = TReadWriteComponentMethode;

namespace {

std::string NameOf(const QObject* object)
{
    return object->objectName().toStdString();
}

// Qt's own inner parts (the line edit of a spin box, ...) are not the form's controls.
bool IsInnerPart(const QObject* object)
{
    // WriteTree returns before descending when this is true, so everything below such a part is
    // left out too.
    return object->objectName().startsWith("qt_");
}

TDateTime ToDateTime(const QDate& date)
{
    // An invalid QDate has no usable year, month and day to encode, so it is mapped to kNoDate.
    return date.isValid() ? foundation::EncodeDate(date.year(), date.month(), date.day())
                          : foundation::kNoDate;
}

QDate ToQDate(TDateTime value)
{
    const foundation::DateParts parts = foundation::DecodeDate(value);
    return QDate(parts.Year, parts.Month, parts.Day);
}

int CheckedIndex(const QButtonGroup* group)
{
    // This is the position in the group's button list, not the button's id, so reordering the
    // buttons changes what a stored number means. With no button checked, checkedButton() is null,
    // is not found in the list, and the result is -1.
    return static_cast<int>(group->buttons().indexOf(group->checkedButton()));
}

// The property that holds what the original called a control's caption.
const char* CaptionProperty(const QObject* object)
{
    if (qobject_cast<const QAbstractButton*>(object) || qobject_cast<const QLabel*>(object)) {
        return "text";
    }
    if (qobject_cast<const QGroupBox*>(object)) {
        return "title";
    }
    // Only a top-level widget has a title of its own. A child widget that matched nothing above
    // falls through to nullptr, and the callers then skip it.
    if (const auto* widget = qobject_cast<const QWidget*>(object); widget && widget->isWindow()) {
        return "windowTitle";
    }
    return nullptr;
}

const char* TextProperty(const QObject* object, Style style)
{
    if (style == Style::RWCS_Caption) {
        return CaptionProperty(object);
    }
    // Tool tips exist on widgets only; a QButtonGroup, for instance, gives nullptr and gets no
    // hint key.
    return qobject_cast<const QWidget*>(object) ? "toolTip" : nullptr;
}

// The optional separates two cases: an empty combo box returns an empty list and still gets a key,
// while an object that cannot hold items returns nullopt and gets none.
std::optional<QStringList> ItemsOf(const QObject* object)
{
    QStringList items;
    if (const auto* combo = qobject_cast<const QComboBox*>(object)) {
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
    } else if (const auto* list = qobject_cast<const QListWidget*>(object)) {
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
    } else {
        return std::nullopt;
    }
    return items;
}

void WriteValue(TBloqueFile& bf, const std::string& section, const std::string& key, const QObject* object)
{
    // The first matching type wins. A push button that is not checkable fails its condition,
    // matches none of the later types either, and so writes nothing.
    if (const auto* edit = qobject_cast<const QLineEdit*>(object)) {
        bf.WriteString(section, key, edit->text().toStdString());
    } else if (const auto* date = qobject_cast<const QDateEdit*>(object)) {
        bf.WriteDate(section, key, ToDateTime(date->date()));
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(object);
               button && button->isCheckable()) {
        bf.WriteBool(section, key, button->isChecked());
    } else if (const auto* combo = qobject_cast<const QComboBox*>(object)) {
        bf.WriteInteger(section, key, combo->currentIndex());
    } else if (const auto* group = qobject_cast<const QButtonGroup*>(object)) {
        bf.WriteInteger(section, key, CheckedIndex(group));
    }
}

void ReadValue(const TBloqueFile& bf, const std::string& section, const std::string& key, QObject* object)
{
    if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        edit->setText(QString::fromStdString(bf.ReadString(section, key, edit->text().toStdString())));
    } else if (auto* date = qobject_cast<QDateEdit*>(object)) {
        date->setDate(ToQDate(bf.ReadDate(section, key, ToDateTime(date->date()))));
    } else if (auto* button = qobject_cast<QAbstractButton*>(object); button && button->isCheckable()) {
        button->setChecked(bf.ReadBool(section, key, button->isChecked()));
    } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
        combo->setCurrentIndex(bf.ReadInteger(section, key, combo->currentIndex()));
    } else if (auto* group = qobject_cast<QButtonGroup*>(object)) {
        const int index = bf.ReadInteger(section, key, CheckedIndex(group));
        // The stored index may be -1, written when no button was checked, or may come from a
        // larger group. With three buttons, 2 checks the last one, while -1 and 5 leave the
        // current choice as it is.
        if (index >= 0 && index < group->buttons().size()) {
            group->buttons().at(index)->setChecked(true);
        }
    }
}

void WriteOne(TBloqueFile& bf, const std::string& section, const std::string& key, const QObject* object,
              Style style)
{
    if (style == Style::RWCS_Value) {
        WriteValue(bf, section, key, object);
    } else if (style == Style::RWCS_Items) {
        if (const auto items = ItemsOf(object)) {
            std::vector<std::string> lines;
            for (const QString& item : *items) {
                lines.push_back(item.toStdString());
            }
            // The list is joined into one text and then escaped, so that all the items fit under a
            // single key.
            bf.WriteString(section, key, StrEncode(foundation::LinesToText(lines)));
        }
    } else if (const char* property = TextProperty(object, style)) {
        bf.WriteString(section, key, StrEncode(object->property(property).toString().toStdString()));
    }
}

void ReadOne(const TBloqueFile& bf, const std::string& section, const std::string& key, QObject* object,
             Style style, bool useStrDecode)
{
    if (style == Style::RWCS_Value) {
        ReadValue(bf, section, key, object);
        return;
    }
    // Items have no property to set, so reading in that style ends here, as it does for an object
    // without a caption or tool tip.
    const char* property = style == Style::RWCS_Items ? nullptr : TextProperty(object, style);
    if (property == nullptr) {
        return;
    }
    const std::string current = object->property(property).toString().toStdString();
    // The default is encoded because StrDecode is applied to whatever ReadString returns. When the
    // key is absent, the current text then comes back unchanged instead of being decoded without
    // ever having been encoded.
    const std::string text = useStrDecode ? StrDecode(bf.ReadString(section, key, StrEncode(current)))
                                          : bf.ReadString(section, key, current);
    object->setProperty(property, QString::fromStdString(text));
}

// Visits the object and its descendants, writing the children before the object itself. With an
// empty path, Nom inside Groupe inside Form gets the key "Form.Groupe.Nom" in tree mode and "Nom"
// in linear mode; a starting path "App" would make the first one "App.Form.Groupe.Nom".
void WriteTree(TBloqueFile& bf, const std::string& section, const QObject* object, Style style,
               Methode methode, const std::string& path)
{
    if (IsInnerPart(object)) {
        return;
    }
    const std::string name = NameOf(object);
    const std::string key = methode == Methode::RWCM_Arbre && !path.empty() ? path + "." + name : name;
    // An unnamed object cannot form a step of a dotted path, so tree mode drops its whole subtree.
    // Linear mode needs no path and still goes through it to reach named descendants.
    const bool intoChildren = methode == Methode::RWCM_Lineaire || !name.empty();
    // A button group is treated as a single value, the index of its checked button, so its
    // children are not visited.
    if (intoChildren && !qobject_cast<const QButtonGroup*>(object)) {
        for (const QObject* child : object->children()) {
            WriteTree(bf, section, child, style, methode, methode == Methode::RWCM_Arbre ? key : path);
        }
    }
    if (!name.empty()) {
        WriteOne(bf, section, key, object, style);
    }
}

// The first name must be the root's own; each further name is looked up one level down.
// "Form.Groupe.Nom" checks Form, then finds Groupe in it, then Nom in Groupe; a missing level ends
// the loop with nullptr.
QObject* FindByPath(QObject* root, const std::string& key)
{
    const QStringList names = QString::fromStdString(key).split('.');
    if (names.isEmpty() || names.front() != root->objectName()) {
        return nullptr;
    }
    QObject* object = root;
    for (qsizetype i = 1; i < names.size() && object != nullptr; ++i) {
        // The search stays on direct children, otherwise an object of the same name deeper in the
        // tree could answer for the wrong path.
        object = object->findChild<QObject*>(names[i], Qt::FindDirectChildrenOnly);
    }
    return object;
}

QObject* FindComponent(QObject* root, const std::string& key, Methode methode)
{
    if (methode == Methode::RWCM_Arbre) {
        return FindByPath(root, key);
    }
    // findChild looks only below the root, so the root's own name has to be compared separately.
    // Linear mode relies on unique names, since the lookup yields just one object.
    if (key == NameOf(root)) {
        return root;
    }
    return root->findChild<QObject*>(QString::fromStdString(key));
}

} // namespace

void WriteComponents(TBloqueFile& bf, const std::string& Section, QObject* Component,
                     TReadWriteComponentStyle WriteComponentStyle,
                     TReadWriteComponentMethode WriteComponentMethode, const std::string& Path)
{
    WriteTree(bf, Section, Component, WriteComponentStyle, WriteComponentMethode, Path);
}

void ReadComponents(const TBloqueFile& bf, const std::string& Section, QObject* Component,
                    TReadWriteComponentStyle ReadComponentStyle,
                    TReadWriteComponentMethode ReadComponentMethode, bool UseStrDecode)
{
    for (const std::string& key : bf.ReadSection(Section)) {
        // An empty key would compare equal to the name of an unnamed root and be applied to it.
        if (key.empty()) {
            continue;
        }
        // A key whose object is no longer in the form is skipped, so a section may hold more keys
        // than the form has controls.
        if (QObject* object = FindComponent(Component, key, ReadComponentMethode)) {
            ReadOne(bf, Section, key, object, ReadComponentStyle, UseStrDecode);
        }
    }
}

} // namespace ardela::ui
