#include "data/datasets/qd_custom_dataset.h"

#include "data/connection/qd_exceptions.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"

#include <algorithm>

namespace ardela::data {

using foundation::Value;

namespace {

const Value& NullValue()
{
    static const Value null = Value::Null();
    return null;
}

std::vector<std::string> SplitFields(const std::string& fields)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : fields + ";") {
        if (c == ';' || c == ',') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else if (c != ' ') {
            name += c;
        }
    }
    return names;
}

} // namespace

TQDCustomDataSet::TQDCustomDataSet() : FIndex(&FRows)
{
    FIndex.OnFilter = [this](TSynIndex&, int row, bool& accept) {
        if (!FFiltered || (!FParser && !OnFilterRecord))
            return;
        FFilteringRow = row;
        const foundation::ScopeGuard done([this] { FFilteringRow = -1; });
        accept = !FParser || (FCompiled ? FCompiled->Accepts(FRows, row) : FParser->Evaluate());
        if (OnFilterRecord)
            OnFilterRecord(*this, accept);
    };
}

TQDCustomDataSet::~TQDCustomDataSet()
{
    // Only the links go: nothing is posted or indexed any more.
    if (FMaster)
        std::erase(FMaster->FDetails, this);
    for (auto* detail : FDetails)
        detail->FMaster = nullptr;
    for (auto* link : std::vector(FLinks))
        link->DataSetDestroyed(*this);
}

void TQDCustomDataSet::NotifyActive()
{
    for (std::size_t i = 0; i < FLinks.size(); ++i)
        FLinks[i]->ActiveChanged(*this);
}

void TQDCustomDataSet::NotifyData(int field)
{
    for (std::size_t i = 0; i < FLinks.size(); ++i)
        FLinks[i]->DataChanged(*this, field);
}

void TQDCustomDataSet::AddFieldDef(const std::string& name, TFieldType type, int size)
{
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
        throw EUtil_DB_CommunException("Impossible d'ajouter le champ " + name + " pendant une modification");
    if (FindField(name) >= 0)
        throw EUtil_DB_CommunException("Le champ " + name + " existe déjà");
    const int keep = CurrentRow();
    FRows.AddField(TQDFieldDef{name, type, size});
    FIndex.TableChanged();
    Resync(keep);
}

int TQDCustomDataSet::FieldIndex(std::string_view name) const
{
    const int field = FindField(name);
    if (field < 0)
        throw EUtil_DB_CommunException("Champ '" + std::string(name) + "' non trouvé");
    return field;
}

void TQDCustomDataSet::CheckActive() const
{
    if (!Active())
        throw EUtil_DB_CommunException("Opération impossible sur un ensemble de données fermé");
}

void TQDCustomDataSet::CheckCanModify() const
{
    if (!GetCanModify())
        throw EUtil_DB_CommunException("Impossible de modifier un ensemble de données en lecture seule");
}

void TQDCustomDataSet::CheckEditing() const
{
    if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert)
        throw EUtil_DB_CommunException("L'ensemble de données n'est pas en mode édition ou insertion");
}

void TQDCustomDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen);
    InternalOpen();
    FState = TDataSetState::dsBrowse;
    FIndex.TableChanged();
    Resync(-1);
    if (FMaster)
        MasterChanged();
    First();
    NotifyActive();
    Fire(AfterOpen);
}

void TQDCustomDataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose);
    FState = TDataSetState::dsInactive;
    FBuffer.clear();
    FCursor = -1;
    FEof = FBof = true;
    NotifyActive();
    Fire(AfterClose);
    NotifyDetails();
}

void TQDCustomDataSet::EnsureIndex() const
{
    if (!FIndexDirty)
        return;
    FIndexDirty = false;
    FCompiled.reset();
    if (FFiltered && FParser && FIndex.Changed())
        FCompiled = TQDCompiledFilter::Compile(FParser->Expression(), FRows, FParserOptions);
    FIndex.Rebuild(false);
    if (FPendingRow >= 0)
        FCursor = FIndex.indexFromRow(FPendingRow);
    if (FCursor >= FIndex.Count())
        FCursor = FIndex.Count() - 1;
    if (FCursor < 0 && FIndex.Count() > 0)
        FCursor = 0;
    FPendingRow = -1;
}

void TQDCustomDataSet::Resync(int keepRow)
{
    FIndex.MarkChanged();
    FIndexDirty = true;
    FPendingRow = keepRow;
    if (!IsOnUpdate())
        EnsureIndex();
}

int TQDCustomDataSet::CurrentRow() const
{
    EnsureIndex();
    return (FCursor >= 0 && FCursor < FIndex.Count()) ? FIndex.GetItems(FCursor) : -1;
}

int TQDCustomDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    EnsureIndex();
    return FIndex.Count();
}

int TQDCustomDataSet::RecNo() const
{
    if (State() == TDataSetState::dsInsert)
        return -1;
    return CurrentRow() < 0 ? -1 : FCursor + 1;
}

void TQDCustomDataSet::SetCursor(int entry)
{
    Fire(BeforeScroll);
    FCursor = entry;
    NotifyData(-1);
    Fire(AfterScroll);
    NotifyDetails();
}

void TQDCustomDataSet::MoveTo(int entry)
{
    CheckActive();
    CheckBrowseMode();
    EnsureIndex();
    const int count = FIndex.Count();
    FBof = entry < 0 || count == 0;
    FEof = entry >= count || count == 0;
    SetCursor(std::clamp(entry, 0, std::max(count - 1, 0)) - (count == 0 ? 1 : 0));
}

void TQDCustomDataSet::First()
{
    MoveTo(0);
    FBof = true;
}

void TQDCustomDataSet::Last()
{
    EnsureIndex();
    MoveTo(FIndex.Count() - 1);
    FEof = true;
}

void TQDCustomDataSet::Next()
{
    EnsureIndex();
    if (FCursor + 1 >= FIndex.Count()) {
        CheckBrowseMode();
        FEof = true;
        return;
    }
    MoveTo(FCursor + 1);
}

void TQDCustomDataSet::Prior()
{
    EnsureIndex();
    if (FCursor <= 0) {
        CheckBrowseMode();
        FBof = true;
        return;
    }
    MoveTo(FCursor - 1);
}

void TQDCustomDataSet::SetRecNo(int value)
{
    if (value < 1 || value > RecordCount() || value == RecNo())
        return;
    MoveTo(value - 1);
}

TQDCustomDataSet::TBookmark TQDCustomDataSet::GetBookmark() const
{
    return CurrentRow();
}

bool TQDCustomDataSet::BookmarkValid(TBookmark bookmark) const
{
    EnsureIndex();
    return bookmark >= 0 && FIndex.indexFromRow(bookmark) >= 0;
}

bool TQDCustomDataSet::GotoBookmark(TBookmark bookmark)
{
    if (!BookmarkValid(bookmark))
        return false;
    MoveTo(FIndex.indexFromRow(bookmark));
    return true;
}

const Value& TQDCustomDataSet::Cell(int field) const
{
    if (field < 0 || field >= FieldCount())
        throw EUtil_DB_CommunException("Champ " + std::to_string(field) + " hors limites");
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
        return FBuffer[static_cast<std::size_t>(field)];
    const int row = CurrentRow();
    return row < 0 ? NullValue() : FRows.Cell(row, field);
}

const Value& TQDCustomDataSet::CellAt(int position, int field) const
{
    EnsureIndex();
    return FRows.Cell(FIndex.GetItems(position), field);
}

Value TQDCustomDataSet::OldValue(int field) const
{
    if (State() == TDataSetState::dsInsert)
        return Value::Null();
    if (State() == TDataSetState::dsEdit)
        return FRows.Cell(FEditRow, field);
    return Cell(field);
}

void TQDCustomDataSet::SetCell(int field, Value value)
{
    CheckEditing();
    if (field < 0 || field >= FieldCount())
        throw EUtil_DB_CommunException("Champ " + std::to_string(field) + " hors limites");
    FBuffer[static_cast<std::size_t>(field)] =
        FieldValueOf(FRows.Fields()[static_cast<std::size_t>(field)].DataType, std::move(value));
    NotifyData(field);
}

void TQDCustomDataSet::SetFieldValues(const foundation::TVariantList& values, const std::string& ignoreFields)
{
    const std::string ignored = foundation::Majuscule(ignoreFields);
    for (int i = 0; i < values.Count(); ++i) {
        const std::string& name = values.GetName(i);
        const int field = FindField(name);
        if (field >= 0 && ignored.find(foundation::Majuscule(name)) == std::string::npos)
            SetCell(field, values.GetFromIndex(i));
    }
}

Value TQDCustomDataSet::FieldValue(std::string_view name) const
{
    const int field = FieldIndex(name);
    if (FFilteringRow >= 0)
        return FRows.Cell(FFilteringRow, field);
    return Cell(field);
}

void TQDCustomDataSet::Edit()
{
    CheckActive();
    CheckCanModify();
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
        return;
    if (CurrentRow() < 0) {
        Insert();
        return;
    }
    Fire(BeforeEdit);
    FEditRow = CurrentRow();
    const auto row = FRows.Row(FEditRow);
    FBuffer.assign(row.begin(), row.end());
    FState = TDataSetState::dsEdit;
    InternalChangeBegun();
    Fire(AfterEdit);
}

void TQDCustomDataSet::Insert()
{
    CheckActive();
    CheckCanModify();
    CheckBrowseMode();
    Fire(BeforeInsert);
    FBuffer.assign(static_cast<std::size_t>(FieldCount()), Value::Null());
    if (FMaster && FMaster->Active()) {
        // A new detail row belongs to the master's current row.
        const auto masters = SplitFields(FMasterFields);
        const auto linked = SplitFields(DetailFields());
        for (std::size_t i = 0; i < masters.size() && i < linked.size(); ++i) {
            const int field = FindField(linked[i]);
            if (field >= 0)
                FBuffer[static_cast<std::size_t>(field)] =
                    FieldValueOf(FRows.Fields()[static_cast<std::size_t>(field)].DataType,
                                 FMaster->FieldValue(masters[i]));
        }
    }
    FState = TDataSetState::dsInsert;
    FEditRow = -1;
    InternalChangeBegun();
    NotifyData(-1);
    Fire(OnNewRecord);
    Fire(AfterInsert);
}

void TQDCustomDataSet::InternalPost(bool, std::vector<Value>&) {}

void TQDCustomDataSet::InternalDelete(int) {}

void TQDCustomDataSet::InternalAfterPost(bool) {}

void TQDCustomDataSet::Post()
{
    CheckActive();
    if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert)
        return;
    Fire(BeforePost);
    const bool inserting = State() == TDataSetState::dsInsert;
    InternalPost(inserting, FBuffer);
    int row = FEditRow;
    if (inserting)
        row = FRows.AppendRow(std::move(FBuffer));
    else
        FRows.ReplaceRow(row, std::move(FBuffer));
    FBuffer.clear();
    FState = TDataSetState::dsBrowse;
    Resync(row);
    InternalAfterPost(inserting);
    NotifyData(-1);
    Fire(AfterPost);
    NotifyDetails();
}

void TQDCustomDataSet::Cancel()
{
    if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert)
        return;
    Fire(BeforeCancel);
    FBuffer.clear();
    FState = TDataSetState::dsBrowse;
    InternalChangeBegun();
    NotifyData(-1);
    Fire(AfterCancel);
}

void TQDCustomDataSet::CheckBrowseMode()
{
    CheckActive();
    Post();
}

void TQDCustomDataSet::Delete()
{
    CheckActive();
    CheckCanModify();
    if (State() == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    const int row = CurrentRow();
    if (row < 0)
        throw EUtil_DB_CommunException("Opération impossible sur un ensemble de données vide");
    Fire(BeforeDelete);
    InternalDelete(row);
    const int entry = FCursor;
    FRows.DeleteRow(row);
    FIndex.MarkChanged();
    FIndexDirty = true;
    FPendingRow = -1;
    FCursor = entry;
    EnsureIndex();
    NotifyData(-1);
    Fire(AfterDelete);
    NotifyDetails();
}

bool TQDCustomDataSet::Locate(const std::string& keyFields, const std::vector<Value>& keyValues,
                              TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    EnsureIndex();
    TSynIndexIndex search(&FIndex);
    search.Options = options;
    search.SetDetailFields(keyFields);
    if (search.DetailFieldCount() == 0)
        return false;
    for (int i = 0; i < search.DetailFieldCount() && i < static_cast<int>(keyValues.size()); ++i)
        search.SetDetailValues(Value(i), keyValues[static_cast<std::size_t>(i)]);
    search.Rebuild(true);
    if (search.Count() == 0)
        return false;
    MoveTo(search.GetItems(0));
    return true;
}

bool TQDCustomDataSet::LocateIgnoringCase(const std::string& field, const Value& value)
{
    TLocateOptions options;
    options.CaseInsensitive = true;
    return Locate(field, {value}, options);
}

void TQDCustomDataSet::SetIndexFieldNames(const std::string& fields)
{
    const int keep = Active() ? CurrentRow() : -1;
    FIndex.SetOrderFields(fields);
    if (Active())
        Resync(keep);
}

void TQDCustomDataSet::SetFilter(const std::string& text)
{
    auto parser = text.empty() ? nullptr : std::make_unique<TQDExprParser>(*this, text, FilterSettings);
    FFilter = text;
    FParser = std::move(parser);
    FParserOptions = FilterSettings;
    if (Active() && FFiltered)
        Resync(CurrentRow());
}

void TQDCustomDataSet::SetFiltered(bool value)
{
    if (value == FFiltered)
        return;
    FFiltered = value;
    if (Active())
        Resync(CurrentRow());
}

bool TQDCustomDataSet::IsLinkedTo(const TQDCustomDataSet* other) const
{
    for (const auto* m = other; m; m = m->FMaster) {
        if (m == this)
            return true;
    }
    return false;
}

void TQDCustomDataSet::SetMasterSource(TQDCustomDataSet* master)
{
    if (master == FMaster)
        return;
    if (master && IsLinkedTo(master))
        throw EUtil_DB_CommunException("Référence circulaire dans une relation maître/détail non autorisée.");
    if (FMaster)
        std::erase(FMaster->FDetails, this);
    FMaster = master;
    if (FMaster)
        FMaster->FDetails.push_back(this);
    if (Active())
        MasterChanged();
}

void TQDCustomDataSet::SetMasterFields(const std::string& fields)
{
    FMasterFields = fields;
    if (Active() && FMaster)
        MasterChanged();
}

void TQDCustomDataSet::SetDetailFields(const std::string& fields)
{
    FIndex.SetDetailFields(fields);
    if (Active())
        MasterChanged();
}

void TQDCustomDataSet::MasterChanged()
{
    if (!Active())
        return;
    // A pending change of the detail is posted before the detail follows its master.
    CheckBrowseMode();
    const auto masters = SplitFields(FMasterFields);
    for (int i = 0; i < FIndex.DetailFieldCount(); ++i) {
        Value wanted = Value::Null();
        if (FMaster && FMaster->Active() && i < static_cast<int>(masters.size()))
            wanted = FMaster->FieldValue(masters[static_cast<std::size_t>(i)]);
        FIndex.SetDetailValues(Value(i), wanted);
    }
    Resync(-1);
    First();
}

void TQDCustomDataSet::NotifyDetails()
{
    for (auto* detail : FDetails)
        detail->MasterChanged();
}

void TQDCustomDataSet::BeginUpdate()
{
    ++FUpdate;
}

void TQDCustomDataSet::EndUpdate()
{
    if (FUpdate <= 0)
        return;
    if (--FUpdate == 0)
        EnsureIndex();
}

} // namespace ardela::data
