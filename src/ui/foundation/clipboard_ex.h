#pragma once

#include "foundation/errors/error.h"

#include <QByteArray>
#include <QString>

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class QClipboard;
class QMimeData;

namespace ardela::ui {

// What is copied or pasted: a pointer to the object (T* or const T*). A QString* or QImage*
// that no format takes goes through the ordinary clipboard.
using TClipboardObject = std::any;

// A named marker format: readers only test whether it is on the clipboard. Each class
// declares `static constexpr std::string_view ClassName`, the name the marker holds.
class TClipboardIdentifier {
public:
    static constexpr std::string_view ClassName = "TClipboardIdentifier";

    explicit TClipboardIdentifier(const std::string& FormatName);
    virtual ~TClipboardIdentifier() = default;

    const std::string& FormatName() const { return FFormatName; }
    // The clipboard type that stands for the name (Linux has no numeric format codes).
    const QString& FormatCode() const { return FFormatCode; }

protected:
    virtual QString RegisterFormat() const;

private:
    std::string FFormatName;
    QString FFormatCode;
};

class TClipboardEx;

// A format that writes objects of some class to the clipboard as bytes and reads them back.
class TClipboardFormat : public TClipboardIdentifier {
public:
    static constexpr std::string_view ClassName = "TClipboardFormat";
    using TClipboardIdentifier::TClipboardIdentifier;

    virtual bool CanAssignTo(const TClipboardObject&) const { return false; }
    virtual bool CanAssignFrom(const TClipboardObject&) const { return false; }
    virtual void AssignTo(TClipboardEx& clipboard, const TClipboardObject& object) = 0;
    virtual void AssignFrom(TClipboardEx& clipboard, const TClipboardObject& object) = 0;
};

// The application clipboard with the system's private formats. Qt replaces the whole
// clipboard content at once, so additions between BeginAdd and the outermost EndAdd are
// gathered and handed over together.
class TClipboardEx {
public:
    explicit TClipboardEx(QClipboard* clipboard);
    ~TClipboardEx();
    TClipboardEx(const TClipboardEx&) = delete;
    TClipboardEx& operator=(const TClipboardEx&) = delete;

    template <typename T>
    T& RegisterIdentifier(const std::string& FormatName)
    {
        FFormat.push_back(std::make_unique<T>(FormatName));
        return static_cast<T&>(*FFormat.back());
    }

    // The registered instance of exactly that class, or nullptr.
    template <typename T>
    T* GetInstanceOf() const
    {
        for (const auto& format : FFormat) {
            const TClipboardIdentifier& instance = *format;
            if (typeid(instance) == typeid(T)) {
                return static_cast<T*>(format.get());
            }
        }
        return nullptr;
    }

    // The registered instance; "Il n'y a pas d'instance de %s" when there is none.
    template <typename T>
    T& Instance() const
    {
        if (T* instance = GetInstanceOf<T>()) {
            return *instance;
        }
        throw foundation::Error("Il n'y a pas d'instance de " + std::string(T::ClassName));
    }

    void BeginAdd();
    void EndAdd();

    // Every registered format that takes the object writes it; without one, the ordinary
    // clipboard takes a QString* or QImage*.
    void Add(const TClipboardObject& object) { Assign(object); }
    void Assign(const TClipboardObject& source);
    void AssignTo(const TClipboardObject& destination);

    // Puts the marker of an identifier class on the clipboard.
    template <typename T>
    void Add()
    {
        SetStream(Instance<T>().FormatCode(), ToQByteArray(MarkerOf(T::ClassName)));
    }

    template <typename T>
    bool Has() const
    {
        const T* instance = GetInstanceOf<T>();
        return instance != nullptr && HasFormat(instance->FormatCode());
    }

    void SetStream(const QString& FormatCode, const QByteArray& Stream);
    // Appends the clipboard's data of that format; leaves Stream as it was when there is none.
    void GetStream(const QString& FormatCode, QByteArray& Stream) const;

private:
    using FormatTest = bool (TClipboardFormat::*)(const TClipboardObject&) const;
    using FormatAction = void (TClipboardFormat::*)(TClipboardEx&, const TClipboardObject&);
    // Lets every registered format that accepts the object act on it, in registration order.
    bool OfferToFormats(const TClipboardObject& object, FormatTest accepts, FormatAction assign);
    bool HasFormat(const QString& FormatCode) const;
    static std::string MarkerOf(std::string_view className);
    static QByteArray ToQByteArray(const std::string& bytes);

    QClipboard* clipboard_;
    std::vector<std::unique_ptr<TClipboardIdentifier>> FFormat;
    int openCount_ = 0;
    std::unique_ptr<QMimeData> pending_;
};

// The application's clipboard, made on first use (a Qt application must exist).
TClipboardEx& ClipboardEx();

} // namespace ardela::ui
