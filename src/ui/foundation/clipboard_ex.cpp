/*
 * Copies and pastes objects through the registered formats first and, when none takes them, as
 * ordinary text or image. Writing goes through BeginAdd, which prepares an empty QMimeData, and
 * the outermost EndAdd, which hands it to Qt; openCount_ tracks the nesting. Reading asks the Qt
 * clipboard directly, so data still pending in an open addition is not seen.
 */
#include "ui/foundation/clipboard_ex.h"

#include "foundation/platform/clipboard_layout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace ardela::ui {

namespace {

template <typename T>
T* PointerIn(const TClipboardObject& object)
{
    // any_cast matches the exact type held, with no conversion from T* to const T* or from derived
    // to base. A paste target given as const T* is therefore refused.
    if (auto* const* pointer = std::any_cast<T*>(&object)) {
        return *pointer;
    }
    return nullptr;
}

template <typename T>
const T* ConstPointerIn(const TClipboardObject& object)
{
    if (auto* const* pointer = std::any_cast<const T*>(&object)) {
        return *pointer;
    }
    return PointerIn<T>(object);
}

} // namespace

TClipboardIdentifier::TClipboardIdentifier(const std::string& FormatName) : FFormatName(FormatName)
{
    FFormatCode = RegisterFormat();
}

QString TClipboardIdentifier::RegisterFormat() const
{
    return QString::fromStdString(foundation::ClipboardMimeType(FFormatName));
}

TClipboardEx::TClipboardEx(QClipboard* clipboard) : clipboard_(clipboard) {}

TClipboardEx::~TClipboardEx() = default;

void TClipboardEx::BeginAdd()
{
    // Only the outermost call clears and allocates. Two nested pairs take the count through 1, 2,
    // 1, 0, and the data is handed over at the last step.
    if (openCount_++ == 0) {
        clipboard_->clear();
        pending_ = std::make_unique<QMimeData>();
    }
}

void TClipboardEx::EndAdd()
{
    // A call without a matching BeginAdd stops at the first test, before the decrement, so the
    // count cannot go below zero.
    if (openCount_ == 0 || --openCount_ > 0) {
        return;
    }
    // QClipboard takes ownership of the data, so the unique_ptr must let go of it.
    clipboard_->setMimeData(pending_.release());
}

void TClipboardEx::SetStream(const QString& FormatCode, const QByteArray& Stream)
{
    BeginAdd();
    pending_->setData(FormatCode, Stream);
    EndAdd();
}

void TClipboardEx::GetStream(const QString& FormatCode, QByteArray& Stream) const
{
    const QMimeData* data = clipboard_->mimeData();
    if (data != nullptr && data->hasFormat(FormatCode)) {
        Stream.append(data->data(FormatCode));
    }
}

bool TClipboardEx::HasFormat(const QString& FormatCode) const
{
    const QMimeData* data = clipboard_->mimeData();
    return data != nullptr && data->hasFormat(FormatCode);
}

std::string TClipboardEx::MarkerOf(std::string_view className)
{
    return foundation::ClipboardMarkerBytes(className);
}

QByteArray TClipboardEx::ToQByteArray(const std::string& bytes)
{
    // The explicit length keeps any zero bytes, which would otherwise end the data early.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool TClipboardEx::OfferToFormats(const TClipboardObject& object, FormatTest accepts, FormatAction assign)
{
    bool taken = false;
    for (const auto& identifier : FFormat) {
        // Plain identifiers share this list but carry no data; the cast gives nullptr for them and
        // they are passed over.
        auto* format = dynamic_cast<TClipboardFormat*>(identifier.get());
        if (format != nullptr && (format->*accepts)(object)) {
            (format->*assign)(*this, object);
            taken = true;
        }
    }
    return taken;
}

void TClipboardEx::Assign(const TClipboardObject& source)
{
    if (OfferToFormats(source, &TClipboardFormat::CanAssignFrom, &TClipboardFormat::AssignFrom)) {
        return;
    }
    const QString* text = ConstPointerIn<QString>(source);
    const QImage* image = text == nullptr ? ConstPointerIn<QImage>(source) : nullptr;
    // Refusing before BeginAdd leaves the clipboard content and the count untouched. A null
    // QString* or QImage* ends here as well.
    if (text == nullptr && image == nullptr) {
        throw foundation::Error("Cet objet ne peut pas être copié dans le presse-papiers");
    }
    // Gathered with the rest of an open addition; alone, it replaces the content.
    BeginAdd();
    if (text != nullptr) {
        pending_->setText(*text);
    } else {
        pending_->setImageData(*image);
    }
    EndAdd();
}

void TClipboardEx::AssignTo(const TClipboardObject& destination)
{
    if (OfferToFormats(destination, &TClipboardFormat::CanAssignTo, &TClipboardFormat::AssignTo)) {
        return;
    }
    // When the clipboard holds no text or no image, the destination is overwritten with an empty
    // string or a null image.
    if (QString* text = PointerIn<QString>(destination)) {
        *text = clipboard_->text();
    } else if (QImage* image = PointerIn<QImage>(destination)) {
        *image = clipboard_->image();
    } else {
        throw foundation::Error("Le contenu du presse-papiers ne peut pas être collé dans cet objet");
    }
}

TClipboardEx& ClipboardEx()
{
    static TClipboardEx clipboard(QGuiApplication::clipboard());
    return clipboard;
}

} // namespace ardela::ui
