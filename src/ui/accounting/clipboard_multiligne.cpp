/*
 * Carries multi-line entries between bases through the clipboard. A copy writes three formats
 * together: the serialised tables, the identity of the base they come from, and a marker without
 * content. A paste requires the marker and the tables, rebuilds the list and passes it on with the
 * origin. The format classes receive their object as a std::any holding a pointer, and the exact
 * pointer type decides which format accepts it.
 */
#include "ui/accounting/clipboard_multiligne.h"

#include "foundation/platform/clipboard_layout.h"
#include "foundation/serialisation/persistent_list.h"
#include "session/roles/role_comptable.h"

#include <string>

namespace ardela::ui {

using accounting::TMemTableList;

// any_cast matches the exact type, const included: a copy is offered a pointer to const, a paste a
// pointer to non-const. Given the address of the any, it returns null on a mismatch instead of
// throwing.
bool TClipbrdMemTableList::CanAssignFrom(const TClipboardObject& object) const
{
    return std::any_cast<const TMemTableList*>(&object) != nullptr;
}

bool TClipbrdMemTableList::CanAssignTo(const TClipboardObject& object) const
{
    return std::any_cast<TMemTableList*>(&object) != nullptr;
}

void TClipbrdMemTableList::AssignFrom(TClipboardEx& clipboard, const TClipboardObject& object)
{
    std::string bytes;
    foundation::ComponentWriter writer(bytes);
    // This form of any_cast throws std::bad_any_cast on another type, so CanAssignFrom must have
    // accepted the object first.
    foundation::TPersistentList::SavePersistentToWriter(writer, *std::any_cast<const TMemTableList*>(object));
    clipboard.SetStream(FormatCode(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void TClipbrdMemTableList::AssignTo(TClipboardEx& clipboard, const TClipboardObject& object)
{
    QByteArray stream;
    clipboard.GetStream(FormatCode(), stream);
    // Built with an explicit length, because the serialised data is binary and may contain zero
    // bytes.
    const std::string bytes(stream.constData(), static_cast<std::size_t>(stream.size()));
    foundation::ComponentReader reader(bytes);
    foundation::TPersistentList::LoadPersistentFromReader(reader, std::any_cast<TMemTableList*>(object));
}

bool TClipbrdBaseOrigine::CanAssignFrom(const TClipboardObject& object) const
{
    return std::any_cast<const std::string*>(&object) != nullptr;
}

bool TClipbrdBaseOrigine::CanAssignTo(const TClipboardObject& object) const
{
    return std::any_cast<std::string*>(&object) != nullptr;
}

void TClipbrdBaseOrigine::AssignFrom(TClipboardEx& clipboard, const TClipboardObject& object)
{
    // The first dereference reads the pointer held in the any, the second the string it points to.
    // On another type any_cast returns null here, so CanAssignFrom has to be true beforehand.
    const std::string& suid = **std::any_cast<const std::string*>(&object);
    clipboard.SetStream(FormatCode(), QByteArray(suid.data(), static_cast<qsizetype>(suid.size())));
}

void TClipbrdBaseOrigine::AssignTo(TClipboardEx& clipboard, const TClipboardObject& object)
{
    QByteArray stream;
    clipboard.GetStream(FormatCode(), stream);
    **std::any_cast<std::string*>(&object) =
        std::string(stream.constData(), static_cast<std::size_t>(stream.size()));
}

void RegisterClipboardMultiligne(TClipboardEx& Clipboard)
{
    accounting::RegisterEchangeMultiligne();
    // Each format is registered when no instance exists yet, so a second call does not add it
    // twice.
    if (Clipboard.GetInstanceOf<TClipbrdMultiligneIdentifier>() == nullptr) {
        Clipboard.RegisterIdentifier<TClipbrdMultiligneIdentifier>(
            std::string(foundation::kMultiligneFormatName));
    }
    if (Clipboard.GetInstanceOf<TClipbrdMemTableList>() == nullptr) {
        Clipboard.RegisterIdentifier<TClipbrdMemTableList>(std::string(foundation::kMemTableListFormatName));
    }
    if (Clipboard.GetInstanceOf<TClipbrdBaseOrigine>() == nullptr) {
        Clipboard.RegisterIdentifier<TClipbrdBaseOrigine>(std::string(foundation::kBaseOrigineFormatName));
    }
}

void CopyToClipboard(TClipboardEx& Clipboard, session::IBaseComptable& Base,
                     const std::vector<accounting::TID>& ListNumero)
{
    const std::unique_ptr<const TMemTableList> liste = accounting::SaveToPersistent(Base, ListNumero);
    // Must stay const: &origine then has the type const std::string*, which is the one
    // TClipbrdBaseOrigine accepts for a copy. Both objects are passed by address and outlive
    // EndAdd.
    const std::string origine = accounting::IdentiteBase(Base);
    Clipboard.BeginAdd();
    Clipboard.Add(liste.get());
    Clipboard.Add(&origine);
    Clipboard.Add<TClipbrdMultiligneIdentifier>();
    Clipboard.EndAdd();
}

bool CanPasteFromClipboard(const TClipboardEx& Clipboard)
{
    // The origin is not required here; PasteFromClipboard copes without it.
    return Clipboard.Has<TClipbrdMultiligneIdentifier>() && Clipboard.Has<TClipbrdMemTableList>();
}

bool PasteFromClipboard(TClipboardEx& Clipboard, accounting::TGereMultiligne& Gere,
                        session::IBaseComptable& Base)
{
    if (!CanPasteFromClipboard(Clipboard)) {
        return false;
    }
    TMemTableList liste;
    Clipboard.AssignTo(&liste);
    // Stays empty when the clipboard has no origin, and LoadFromPersistent receives it that way.
    std::string origine;
    if (Clipboard.Has<TClipbrdBaseOrigine>()) {
        Clipboard.AssignTo(&origine);
    }
    return accounting::LoadFromPersistent(Gere, Base, &liste, origine);
}

} // namespace ardela::ui
