#pragma once

#include "foundation/serialisation/bloque_file.h"

#include <string>

class QObject;

namespace ardela::ui {

// What is copied between a form's controls and a BloqueFile section.
// RWCS_Value: a line edit's text, a date edit's date, a check box's or radio button's state,
// a combo box's or button group's item index. RWCS_Caption: the text of a button, label or
// check box, the title of a group box, the title of a window. RWCS_Hint: the tool tip.
// RWCS_Items: the items of a combo box or list (written only).
enum class TReadWriteComponentStyle { RWCS_Value, RWCS_Caption, RWCS_Hint, RWCS_Items };

// RWCM_Lineaire: the key is the object's name, found anywhere below the root.
// RWCM_Arbre: the key is the dotted path of names from the root ("Form.Groupe.Nom").
enum class TReadWriteComponentMethode { RWCM_Lineaire, RWCM_Arbre };

// One key per named object below and including Component. Path is the dotted path of the
// root's parent in tree mode (normally empty). Captions, hints and items are escaped with
// StrEncode.
void WriteComponents(foundation::TBloqueFile& bf, const std::string& Section, QObject* Component,
                     TReadWriteComponentStyle WriteComponentStyle,
                     TReadWriteComponentMethode WriteComponentMethode, const std::string& Path = "");

// Sets every object a key of the section names; a text that does not read keeps the current
// value. With UseStrDecode, captions and hints are unescaped with StrDecode.
void ReadComponents(const foundation::TBloqueFile& bf, const std::string& Section, QObject* Component,
                    TReadWriteComponentStyle ReadComponentStyle,
                    TReadWriteComponentMethode ReadComponentMethode, bool UseStrDecode);

} // namespace ardela::ui
