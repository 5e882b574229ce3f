/*
 * Presents a table of rows as a dataset with a current record, editing, filtering, ordering and
 * master/detail links. rows_ holds the records by row number, while index_ lists the visible ones
 * in order; cursor_ is a position in index_, so it has to be found again when the index changes.
 * Edit and Insert work on buffer_, which Post writes to rows_. Changes mark the index dirty, and
 * EnsureIndex rebuilds it before a position is used. Moves and posts are passed on to the detail
 * datasets, which post their own pending change and follow.
 */
#include "data/datasets/qd_custom_dataset.h"

#include "data/datasets/qd_field_fit.h"
#include "data/errors/qd_exceptions.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <numeric>

namespace ardela::data {

using foundation::Value;

namespace {

// Gives Cell something to refer to when there is no current row, since it returns a reference.
const Value& NullValue()
{
    static const Value null = Value::Null();
    return null;
}

// "Nom; Prenom" gives Nom and Prenom: the semicolon added at the end flushes the last name, and
// empty parts are skipped.
std::vector<std::string> SplitFields(const std::string& fields)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : fields + ";") {
        if (c == ';' || c == ',') {
            if (!name.empty()) {
                names.push_back(name);
            }
            name.clear();
        } else if (c != ' ') {
            name += c;
        }
    }
    return names;
}

} // namespace

// The callbacks capture this, so the dataset must stay at its address while index_ can call them.
TQDCustomDataSet::TQDCustomDataSet() : index_(&rows_)
{
    // the filter alone runs over the rows in one loop, without a call per row
    index_.OnFilterRows = [this](TSynIndex&, int rows, std::vector<int>& visible) {
        if (!filtered_ || !parser_ || OnFilterRecord) {
            return false;
        }
        visible.resize(static_cast<std::size_t>(rows));
        std::iota(visible.begin(), visible.end(), 0);
        Program().Select(rows_.Columns(), visible);
        return true;
    };
    index_.OnFilter = [this](TSynIndex&, int row, bool& accept) {
        if (!filtered_ || (!parser_ && !OnFilterRecord)) {
            return;
        }
        if (parser_) {
            accept = Program().Accepts(rows_.Row(row));
        }
        // Runs even for a row that the expression refused, and may change the verdict either way.
        if (OnFilterRecord) {
            // the event reads the row being filtered through the dataset's fields
            filteringRow_ = row;
            // Resets the row also when the event throws; otherwise FieldValue would go on reading
            // the filtered row instead of the current one.
            const foundation::ScopeGuard done([this] { filteringRow_ = -1; });
            OnFilterRecord(*this, accept);
        }
    };
}

// Compiled on first use and kept until EnsureIndex or SetFilter drops it. Callers check parser_
// first, since it is dereferenced here.
const FilterProgram& TQDCustomDataSet::Program() const
{
    if (!program_) {
        program_.emplace(parser_->Expression(), parserOptions_,
                         [this](std::string_view name) { return rows_.FindField(name); });
    }
    return *program_;
}

TQDCustomDataSet::~TQDCustomDataSet()
{
    // Only the links go: nothing is posted or indexed any more.
    if (master_) {
        std::erase(master_->details_, this);
    }
    for (auto* detail : details_) {
        detail->master_ = nullptr;
    }
    // Runs over a copy, so a link that removes itself from links_ during the call does not upset
    // the loop.
    for (auto* link : std::vector(links_)) {
        link->DataSetDestroyed(*this);
    }
}

void TQDCustomDataSet::NotifyActive()
{
    for (std::size_t i = 0; i < links_.size(); ++i) {
        links_[i]->ActiveChanged(*this);
    }
}

// A field of -1 stands for the whole record, as after a move or a post.
void TQDCustomDataSet::NotifyData(int field)
{
    for (std::size_t i = 0; i < links_.size(); ++i) {
        links_[i]->DataChanged(*this, field);
    }
}

void TQDCustomDataSet::NotifyDataSet()
{
    for (std::size_t i = 0; i < links_.size(); ++i) {
        links_[i]->DataSetChanged(*this);
    }
}

void TQDCustomDataSet::AddFieldDef(const std::string& name, TFieldType type, int size)
{
    // buffer_ has one value per field as counted when editing began; a new column would leave it
    // too short for Cell and SetCell.
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) {
        throw EUtil_DB_CommunException("Impossible d'ajouter le champ " + name + " pendant une modification");
    }
    if (FindField(name) >= 0) {
        throw EUtil_DB_CommunException("Le champ " + name + " existe déjà");
    }
    const int keep = CurrentRow();
    rows_.AddField(TQDFieldDef{name, type, size});
    index_.TableChanged();
    Resync(keep);
}

int TQDCustomDataSet::FieldIndex(std::string_view name) const
{
    const int field = FindField(name);
    if (field < 0) {
        throw EUtil_DB_CommunException("Champ '" + std::string(name) + "' non trouvé");
    }
    return field;
}

void TQDCustomDataSet::CheckActive() const
{
    if (!Active()) {
        throw EUtil_DB_CommunException("Opération impossible sur un ensemble de données fermé");
    }
}

void TQDCustomDataSet::CheckCanModify() const
{
    if (!GetCanModify()) {
        throw EUtil_DB_CommunException("Impossible de modifier un ensemble de données en lecture seule");
    }
}

void TQDCustomDataSet::CheckEditing() const
{
    if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert) {
        throw EUtil_DB_CommunException("L'ensemble de données n'est pas en mode édition ou insertion");
    }
}

void TQDCustomDataSet::Open()
{
    if (Active()) {
        return;
    }
    Fire(BeforeOpen);
    InternalOpen();
    // Must precede MasterChanged, which does nothing on a closed dataset, and First, which throws
    // on one.
    state_ = TDataSetState::dsBrowse;
    index_.TableChanged();
    Resync(-1);
    if (master_) {
        MasterChanged();
    }
    First();
    NotifyActive();
    Fire(AfterOpen);
}

void TQDCustomDataSet::Close()
{
    if (!Active()) {
        return;
    }
    Fire(BeforeClose);
    state_ = TDataSetState::dsInactive;
    // A pending edit is dropped here, not posted.
    buffer_.clear();
    cursor_ = -1;
    eof_ = bof_ = true;
    NotifyActive();
    Fire(AfterClose);
    // Comes after the state change, so the details find their master closed and look for Null.
    NotifyDetails();
}

void TQDCustomDataSet::EnsureIndex() const
{
    if (!indexDirty_) {
        return;
    }
    // Cleared before the rebuild, so that a filter event asking for RecordCount, for example, does
    // not start a second one.
    indexDirty_ = false;
    program_.reset();
    index_.Rebuild(false);
    // A row that the index no longer holds gives a negative position, and the cursor then goes to
    // the first record below.
    if (pendingRow_ >= 0) {
        cursor_ = index_.indexFromRow(pendingRow_);
    }
    // After the last of 3 records is deleted, cursor 2 becomes 1. With no records left it ends at
    // -1.
    if (cursor_ >= index_.Count()) {
        cursor_ = index_.Count() - 1;
    }
    if (cursor_ < 0 && index_.Count() > 0) {
        cursor_ = 0;
    }
    pendingRow_ = -1;
}

// keepRow is the row number to stay on, or -1 to stay at the same position. Between BeginUpdate
// and EndUpdate the rebuild waits for EndUpdate or for the first call that needs the index.
void TQDCustomDataSet::Resync(int keepRow)
{
    index_.MarkChanged();
    indexDirty_ = true;
    pendingRow_ = keepRow;
    if (!IsOnUpdate()) {
        EnsureIndex();
    }
}

int TQDCustomDataSet::CurrentRow() const
{
    EnsureIndex();
    return (cursor_ >= 0 && cursor_ < index_.Count()) ? index_.GetItems(cursor_) : -1;
}

int TQDCustomDataSet::RecordCount() const
{
    if (!Active()) {
        return 0;
    }
    EnsureIndex();
    return index_.Count();
}

int TQDCustomDataSet::RecNo() const
{
    if (State() == TDataSetState::dsInsert) {
        return -1;
    }
    return CurrentRow() < 0 ? -1 : cursor_ + 1;
}

void TQDCustomDataSet::SetCursor(int entry)
{
    Fire(BeforeScroll);
    cursor_ = entry;
    NotifyData(-1);
    Fire(AfterScroll);
    NotifyDetails();
}

void TQDCustomDataSet::MoveTo(int entry)
{
    CheckActive();
    CheckBrowseMode();
    EnsureIndex();
    const int count = index_.Count();
    // Asking for entry 7 of 5 records moves to entry 4 and sets eof_; on an empty dataset both
    // flags are set and the cursor becomes -1.
    bof_ = entry < 0 || count == 0;
    eof_ = entry >= count || count == 0;
    SetCursor(std::clamp(entry, 0, std::max(count - 1, 0)) - (count == 0 ? 1 : 0));
}

void TQDCustomDataSet::First()
{
    MoveTo(0);
    // MoveTo sets this only for a negative entry or an empty dataset, so entry 0 needs it set
    // here, after the scroll events have fired.
    bof_ = true;
}

void TQDCustomDataSet::Last()
{
    EnsureIndex();
    MoveTo(index_.Count() - 1);
    eof_ = true;
}

void TQDCustomDataSet::Next()
{
    EnsureIndex();
    // On the last record the cursor stays and no move takes place: a pending edit is posted, then
    // only the flag changes.
    if (cursor_ + 1 >= index_.Count()) {
        CheckBrowseMode();
        eof_ = true;
        return;
    }
    MoveTo(cursor_ + 1);
}

void TQDCustomDataSet::Prior()
{
    EnsureIndex();
    if (cursor_ <= 0) {
        CheckBrowseMode();
        bof_ = true;
        return;
    }
    MoveTo(cursor_ - 1);
}

void TQDCustomDataSet::SetRecNo(int value)
{
    if (value < 1 || value > RecordCount() || value == RecNo()) {
        return;
    }
    MoveTo(value - 1);
}

TQDCustomDataSet::TBookmark TQDCustomDataSet::GetBookmark() const
{
    // A row number, not a position, so it still finds the record after a change of order or
    // filter, as long as the record is visible.
    return CurrentRow();
}

bool TQDCustomDataSet::BookmarkValid(TBookmark bookmark) const
{
    EnsureIndex();
    return bookmark >= 0 && index_.indexFromRow(bookmark) >= 0;
}

bool TQDCustomDataSet::GotoBookmark(TBookmark bookmark)
{
    if (!BookmarkValid(bookmark)) {
        return false;
    }
    MoveTo(index_.indexFromRow(bookmark));
    return true;
}

// While editing, values come from buffer_. The reference points into that buffer or into the
// stored row, so copy the value before a change or a post.
const Value& TQDCustomDataSet::Cell(int field) const
{
    if (field < 0 || field >= FieldCount()) {
        throw EUtil_DB_CommunException("Champ " + std::to_string(field) + " hors limites");
    }
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) {
        return buffer_[static_cast<std::size_t>(field)];
    }
    const int row = CurrentRow();
    return row < 0 ? NullValue() : rows_.Cell(row, field);
}

// Reads the stored row, so changes pending in buffer_ do not show here.
const Value& TQDCustomDataSet::CellAt(int position, int field) const
{
    EnsureIndex();
    return rows_.Cell(index_.GetItems(position), field);
}

foundation::ValueCells TQDCustomDataSet::RecordCells(int position) const
{
    EnsureIndex();
    return rows_.Row(index_.GetItems(position));
}

Value TQDCustomDataSet::OldValue(int field) const
{
    if (State() == TDataSetState::dsInsert) {
        return Value::Null();
    }
    if (State() == TDataSetState::dsEdit) {
        // The stored row keeps the values from before the edit until Post replaces it.
        return rows_.Cell(editRow_, field);
    }
    return Cell(field);
}

void TQDCustomDataSet::SetCell(int field, Value value)
{
    CheckEditing();
    if (field < 0 || field >= FieldCount()) {
        throw EUtil_DB_CommunException("Champ " + std::to_string(field) + " hors limites");
    }
    FitFieldValue(rows_.Fields()[static_cast<std::size_t>(field)].DataType, value);
    buffer_[static_cast<std::size_t>(field)] = std::move(value);
    NotifyData(field);
}

void TQDCustomDataSet::SetFieldValues(const foundation::TVariantList& values, const std::string& ignoreFields)
{
    const std::string ignored = foundation::Majuscule(ignoreFields);
    for (int i = 0; i < values.Count(); ++i) {
        const std::string& name = values.GetName(i);
        const int field = FindField(name);
        // Unknown names are skipped, whereas FieldValue throws on them.
        if (field >= 0 && ignored.find(foundation::Majuscule(name)) == std::string::npos) {
            SetCell(field, values.GetFromIndex(i));
        }
    }
}

Value TQDCustomDataSet::FieldValue(std::string_view name) const
{
    const int field = FieldIndex(name);
    // Lets a filter event read the row under test, whatever record the cursor is on.
    if (filteringRow_ >= 0) {
        return rows_.Cell(filteringRow_, field);
    }
    return Cell(field);
}

void TQDCustomDataSet::Edit()
{
    CheckActive();
    CheckCanModify();
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) {
        return;
    }
    if (CurrentRow() < 0) {
        Insert();
        return;
    }
    Fire(BeforeEdit);
    // Kept as a row number, because switching the filter during the edit can move the cursor.
    editRow_ = CurrentRow();
    buffer_ = rows_.Row(editRow_).ToVector();
    state_ = TDataSetState::dsEdit;
    InternalChangeBegun();
    Fire(AfterEdit);
}

void TQDCustomDataSet::Insert()
{
    CheckActive();
    CheckCanModify();
    CheckBrowseMode();
    Fire(BeforeInsert);
    buffer_.assign(static_cast<std::size_t>(FieldCount()), Value::Null());
    if (master_ && master_->Active()) {
        // A new detail row belongs to the master's current row.
        const auto masters = SplitFields(masterFields_);
        const auto linked = SplitFields(DetailFields());
        // Fields pair up by position, and names without a partner are left out.
        for (std::size_t i = 0; i < masters.size() && i < linked.size(); ++i) {
            const int field = FindField(linked[i]);
            if (field >= 0) {
                buffer_[static_cast<std::size_t>(field)] =
                    FieldValueOf(rows_.Fields()[static_cast<std::size_t>(field)].DataType,
                                 master_->FieldValue(masters[i]));
            }
        }
    }
    state_ = TDataSetState::dsInsert;
    editRow_ = -1;
    InternalChangeBegun();
    NotifyData(-1);
    // Fires in the insert state with the master's values filled in, so a handler can set or
    // replace values with SetCell.
    Fire(OnNewRecord);
    Fire(AfterInsert);
}

// Gets the buffer by reference before it is stored, so an override can change the values. If it
// throws, Post stops there, still in edit or insert mode and with rows_ unchanged.
void TQDCustomDataSet::InternalPost(bool, std::vector<Value>&) {}

void TQDCustomDataSet::InternalDelete(int) {}

void TQDCustomDataSet::InternalAfterPost(bool) {}

void TQDCustomDataSet::Post()
{
    CheckActive();
    if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert) {
        return;
    }
    // Called before the state changes, while SetCell still accepts values.
    for (std::size_t i = 0; i < links_.size(); ++i) {
        links_[i]->UpdateData(*this);
    }
    Fire(BeforePost);
    const bool inserting = State() == TDataSetState::dsInsert;
    InternalPost(inserting, buffer_);
    int row = editRow_;
    if (inserting) {
        row = rows_.AppendRow(std::move(buffer_));
    } else {
        rows_.ReplaceRow(row, std::move(buffer_));
    }
    buffer_.clear();
    state_ = TDataSetState::dsBrowse;
    // A row changed in place keeps its place when neither a filter, an order nor a detail link
    // reads its values: rebuilding the index after each of a bulk edit's rows made it quadratic.
    const bool enPlace = !inserting && !indexDirty_ && !(filtered_ && (parser_ || OnFilterRecord)) &&
                         index_.OrderFields().empty() && index_.DetailFields().empty();
    // After the rebuild the posted row is current again, or the first record when the row is no
    // longer visible.
    if (!enPlace) {
        Resync(row);
    } else if (CurrentRow() != row) {
        // The filter switched during the edit moved the cursor; the index itself still holds.
        cursor_ = index_.indexFromRow(row);
    }
    InternalAfterPost(inserting);
    NotifyData(-1);
    Fire(AfterPost);
    NotifyDetails();
}

void TQDCustomDataSet::Cancel()
{
    if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert) {
        return;
    }
    Fire(BeforeCancel);
    // rows_ was not touched, so dropping the buffer undoes the edit. Insert does not move the
    // cursor, so cancelling it returns to the former record.
    buffer_.clear();
    state_ = TDataSetState::dsBrowse;
    InternalChangeBegun();
    NotifyData(-1);
    Fire(AfterCancel);
}

// Leaves edit mode by posting, not by cancelling, which is why moving away saves the record.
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
    // Drops a pending edit, so the row is deleted without being posted first; in browse mode this
    // does nothing.
    Cancel();
    const int row = CurrentRow();
    if (row < 0) {
        throw EUtil_DB_CommunException("Opération impossible sur un ensemble de données vide");
    }
    Fire(BeforeDelete);
    // Comes before the row is removed, so an override that throws leaves the row in place.
    InternalDelete(row);
    const int entry = cursor_;
    rows_.DeleteRow(row);
    index_.MarkChanged();
    indexDirty_ = true;
    // With no row to return to, the cursor keeps its position: deleting entry 1 of 4 leaves it on
    // the record that followed, and deleting the last entry moves it to the new last one.
    pendingRow_ = -1;
    cursor_ = entry;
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
    // This second index is built over index_, so visible records are searched and its items are
    // positions in index_, as MoveTo expects. When nothing matches, the cursor stays, although a
    // pending edit has been posted.
    TSynIndexIndex search(&index_);
    search.Options = options;
    search.SetDetailFields(keyFields);
    if (search.DetailFieldCount() == 0) {
        return false;
    }
    for (int i = 0; i < search.DetailFieldCount() && i < static_cast<int>(keyValues.size()); ++i) {
        search.SetDetailValues(Value(i), keyValues[static_cast<std::size_t>(i)]);
    }
    search.Rebuild(true);
    if (search.Count() == 0) {
        return false;
    }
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
    // Read before the order changes, since the cursor's position would then mean another record.
    const int keep = Active() ? CurrentRow() : -1;
    index_.SetOrderFields(fields);
    if (Active()) {
        Resync(keep);
        NotifyDataSet();
    }
}

void TQDCustomDataSet::SetFilter(const std::string& text)
{
    // Parsed before anything is assigned, so if the parser throws, the old filter stays in force.
    auto parser = text.empty() ? nullptr : std::make_unique<TQDExprParser>(*this, text, FilterSettings);
    filter_ = text;
    parser_ = std::move(parser);
    program_.reset();
    // Program compiles with this copy, so later changes to FilterSettings do not reach it until
    // the next SetFilter.
    parserOptions_ = FilterSettings;
    if (Active() && filtered_) {
        Resync(CurrentRow());
        NotifyDataSet();
    }
}

void TQDCustomDataSet::SetFiltered(bool value)
{
    if (value == filtered_) {
        return;
    }
    filtered_ = value;
    if (Active()) {
        Resync(CurrentRow());
        NotifyDataSet();
    }
}

bool TQDCustomDataSet::IsLinkedTo(const TQDCustomDataSet* other) const
{
    // Climbs from other through its masters, starting with other itself, so a dataset counts as
    // linked to itself. The climb ends because SetMasterSource refuses loops.
    for (const auto* m = other; m; m = m->master_) {
        if (m == this) {
            return true;
        }
    }
    return false;
}

void TQDCustomDataSet::SetMasterSource(TQDCustomDataSet* master)
{
    if (master == master_) {
        return;
    }
    if (master && IsLinkedTo(master)) {
        throw EUtil_DB_CommunException("Référence circulaire dans une relation maître/détail non autorisée.");
    }
    if (master_) {
        std::erase(master_->details_, this);
    }
    master_ = master;
    if (master_) {
        master_->details_.push_back(this);
    }
    if (Active()) {
        MasterChanged();
    }
}

void TQDCustomDataSet::SetMasterFields(const std::string& fields)
{
    masterFields_ = fields;
    if (Active() && master_) {
        MasterChanged();
    }
}

void TQDCustomDataSet::SetDetailFields(const std::string& fields)
{
    index_.SetDetailFields(fields);
    if (Active()) {
        MasterChanged();
    }
}

void TQDCustomDataSet::MasterChanged()
{
    if (!Active()) {
        return;
    }
    // A pending change of the detail is posted before the detail follows its master.
    CheckBrowseMode();
    const auto masters = SplitFields(masterFields_);
    for (int i = 0; i < index_.DetailFieldCount(); ++i) {
        Value wanted = Value::Null();
        // A detail field without a matching master field, or with an absent or closed master, is
        // given Null.
        if (master_ && master_->Active() && i < static_cast<int>(masters.size())) {
            wanted = master_->FieldValue(masters[static_cast<std::size_t>(i)]);
        }
        index_.SetDetailValues(Value(i), wanted);
    }
    Resync(-1);
    // The move notifies this dataset's own details in turn, so a change runs down the whole chain.
    First();
}

void TQDCustomDataSet::NotifyDetails()
{
    for (auto* detail : details_) {
        detail->MasterChanged();
    }
}

void TQDCustomDataSet::BeginUpdate()
{
    ++FUpdate;
}

void TQDCustomDataSet::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored.
    if (FUpdate <= 0) {
        return;
    }
    if (--FUpdate == 0) {
        // Nested blocks rebuild at the outermost end: 100 rows inserted and posted in one block
        // need a single rebuild, unless something such as CurrentRow is called meanwhile.
        EnsureIndex();
    }
}

} // namespace ardela::data
