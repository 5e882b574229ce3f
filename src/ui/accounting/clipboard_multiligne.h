#pragma once

#include "accounting/saisie/echange_multiligne.h"
#include "ui/foundation/clipboard_ex.h"

#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// Marks the list on the clipboard as multi-line entries.
class TClipbrdMultiligneIdentifier : public TClipboardIdentifier {
public:
    static constexpr std::string_view ClassName = "TClipbrdMultiligneIdentifier";
    using TClipboardIdentifier::TClipboardIdentifier;
};

// Carries a list of multi-line entries in the container's object stream form.
class TClipbrdMemTableList : public TClipboardFormat {
public:
    static constexpr std::string_view ClassName = "TClipbrdMemTableList";
    using TClipboardFormat::TClipboardFormat;

    bool CanAssignFrom(const TClipboardObject& object) const override;
    bool CanAssignTo(const TClipboardObject& object) const override;
    void AssignFrom(TClipboardEx& clipboard, const TClipboardObject& object) override;
    // Hostile bytes raise EVortanBinFileException.
    void AssignTo(TClipboardEx& clipboard, const TClipboardObject& object) override;
};

// Carries the SUID of the base the entries come from, as UTF-8 text.
class TClipbrdBaseOrigine : public TClipboardFormat {
public:
    static constexpr std::string_view ClassName = "TClipbrdBaseOrigine";
    using TClipboardFormat::TClipboardFormat;

    bool CanAssignFrom(const TClipboardObject& object) const override;
    bool CanAssignTo(const TClipboardObject& object) const override;
    void AssignFrom(TClipboardEx& clipboard, const TClipboardObject& object) override;
    void AssignTo(TClipboardEx& clipboard, const TClipboardObject& object) override;
};

// Registers the formats once; called at start-up.
void RegisterClipboardMultiligne(TClipboardEx& Clipboard);

void CopyToClipboard(TClipboardEx& Clipboard, session::IBaseComptable& Base,
                     const std::vector<accounting::TID>& ListNumero);
bool CanPasteFromClipboard(const TClipboardEx& Clipboard);
// False when the clipboard holds no multi-line entries; else as LoadFromPersistent, the rows
// keeping their member when they were copied from this very base.
bool PasteFromClipboard(TClipboardEx& Clipboard, accounting::TGereMultiligne& Gere,
                        session::IBaseComptable& Base);

} // namespace ardela::ui
