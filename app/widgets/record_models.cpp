/*
 * Connects the records of a scenario to two Qt table models and an item delegate. withCollection
 * finds a section's record type at run time; recordNames and sectionRecordFields use it to list
 * names and walk a record's fields. scenarioRecord wraps both in functions that look the document
 * up again on each call. RecordListModel with RecordFilterModel lists a section's records, and
 * FieldTableModel shows one record's fields and turns each edit into a command applied to the
 * document. FieldDelegate picks an editor from the model's roles and commits it before the model
 * switches records.
 */
#include "app/widgets/record_models.h"

#include <QComboBox>
#include <QSpinBox>
#include <cmath>
#include <tuple>

#include "app/lang/language.h"
#include "app/widgets/text_codec.h"
#include "edit/command.h"
#include "scenario/scenario_fields.h"

namespace vorn {

namespace {

// Calls f(collection) with the section as the collection of its record type.
template <class Section, class F>
void withCollection(Section& section, F&& f) {
    // Once a type has matched, the remaining types are skipped, so f runs at most once. When no
    // type matches, f never runs and the callers keep their empty results.
    bool done = false;
    auto tryType = [&]<class R>(R*) {
        if (done) return;
        using C = std::conditional_t<std::is_const_v<Section>, const BicCollection<R>, BicCollection<R>>;
        if (auto* c = dynamic_cast<C*>(&section)) {
            done = true;
            f(*c);
        }
    };
    // The default-constructed ScenarioRecordTypes serves only so that each element's address names
    // one record type R; the values are not used.
    std::apply([&](auto... none) { (tryType(&none), ...); }, ScenarioRecordTypes{});
}

// Entries of "FIELDSTRINGS".
enum FieldTableText {
    // Entry numbers within the FIELDSTRINGS section of the language file: the order here must
    // match the file.
    kIndexHeader = 0,
    kNameHeader,
    kValueHeader,
    kTypeHeader,
    kNoRecord,    // a reference that names nothing
    kNotANumber,  // $1 the input
    kOutOfRange,  // $1 the field, $2 lowest, $3 highest
    kLong,
    kInt,
    kByte,
    kFloat,
    kTextType,       // $1 bytes
    kBitsType,       // $1 bits
    kReferenceType,  // $1 the type, $2 the section
};

// Bit 0 comes first: bits 1, 0, 1 read "101".
QString bitsText(const BitArray& b) {
    QString s;
    s.reserve(b.Size());
    for (int32_t i = 0; i < b.Size(); ++i) s += b.Bit(i) ? '1' : '0';
    return s;
}

// One value of a field, for the command that sets it and the one that takes it back.
struct FieldValue {
    // Only the member of the field's type is used: real for Float, text for Text, number for the
    // rest.
    int32_t number = 0;
    float real = 0;
    ByteString text;

    static FieldValue of(const RecordField& f) {
        FieldValue v;
        if (f.type == FieldType::Float)
            v.real = *static_cast<const float*>(f.value);
        else if (f.type == FieldType::Text)
            v.text = f.text();
        else
            v.number = f.number();
        return v;
    }
    void putInto(const RecordField& f) const {
        if (f.type == FieldType::Float)
            *static_cast<float*>(f.value) = real;
        else if (f.type == FieldType::Text)
            f.text() = text;
        else
            f.setNumber(number);
    }
};

}  // namespace

QStringList recordNames(const BicSection& section, const CodePage& codePage) {
    QStringList names;
    withCollection(section, [&](const auto& c) {
        names.reserve(c.Count());
        for (const auto& r : c.items()) {
            // Records without a Name still get an empty entry, so row k stays record k.
            if constexpr (requires { r.Name.StringValue(); })
                names << fromGameText(codePage, r.Name.StringValue());
            else
                names << QString();
        }
    });
    return names;
}

std::vector<RecordField> sectionRecordFields(BicSection& section, int32_t index,
                                             decltype(FieldWriter::version) version) {
    std::vector<RecordField> fields;
    withCollection(section, [&](auto& c) {
        // An index outside the collection gives no fields rather than failing.
        if (index >= 0 && index < c.Count()) fields = recordFields(c.Item(index), version);
    });
    return fields;
}

RecordSource scenarioRecord(std::function<BIC2*()> scenario, SectionId section, int32_t index,
                            const CodePage& codePage) {
    RecordSource s;
    // Each call looks the scenario up again through the function. The fields therefore point into
    // the document as it is now, not as it was when this source was made.
    s.fields = [scenario, section, index] {
        BIC2* sc = scenario();
        BicSection* sec = sc ? sc->section(section) : nullptr;
        if (!sec) return std::vector<RecordField>{};
        std::vector<RecordField> fields = sectionRecordFields(*sec, index, sc->formatVersion());
        // The version decides the layout of every record: changing it here would drop or invent
        // fields all over the file.
        if (section == SectionId::VER)
            for (RecordField& f : fields)
                if (f.name == "MajorVersion" || f.name == "MinorVersion") f.readOnly = true;
        return fields;
    };
    s.recordNames = [scenario, codePage](SectionId id) {
        BIC2* sc = scenario();
        const BicSection* sec = sc ? sc->section(id) : nullptr;
        // A missing or invalid section gives no names, which leaves a reference field with a
        // highest value of −1.
        return sec && sec->isValid() ? recordNames(*sec, codePage) : QStringList();
    };
    return s;
}

// ---- the record list

RecordListModel::RecordListModel(const LanguageTable& language, QObject* parent)
    : QAbstractTableModel(parent), language_(language) {}

void RecordListModel::setSection(const BicSection* section, const CodePage& codePage) {
    // A full reset, since the number of rows can change with the section.
    beginResetModel();
    section_ = section;
    codePage_ = codePage;
    names_ = section ? recordNames(*section, codePage) : QStringList();
    endResetModel();
}

void RecordListModel::refresh() {
    // Re-reads the names after the section's records changed. The stored section pointer must
    // still be valid.
    setSection(section_, codePage_);
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(names_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= names_.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The index column is a number, so that it sorts as one.
    return index.column() == IndexColumn ? QVariant(index.row()) : QVariant(names_[index.row()]);
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const int s = language_.FindSection("FIELDSTRINGS");
    const auto text = [&](int n, const char* fallback) {
        const QString t = s < 0 ? QString() : language_.GetString(s, n, QString(), true);
        return t.isEmpty() ? QString(fallback) : t;
    };
    return section == IndexColumn ? text(kIndexHeader, "#") : text(kNameHeader, "Name");
}

RecordFilterModel::RecordFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    // Filtering matches the name column only. Sorting by EditRole compares the index column as
    // numbers, so 10 follows 9.
    setFilterKeyColumn(RecordListModel::NameColumn);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortRole(Qt::EditRole);
}

int32_t RecordFilterModel::recordAt(int row) const {
    const QModelIndex source = mapToSource(index(row, 0));
    // The source row is the record index, since RecordListModel lists records in order; −1 for a
    // row past the filtered rows.
    return source.isValid() ? source.row() : -1;
}

// ---- the field table

FieldTableModel::FieldTableModel(const LanguageTable& language, CodePage codePage, QObject* parent)
    : QAbstractTableModel(parent), language_(language), codePage_(std::move(codePage)) {}

QString FieldTableModel::text(int n, const char* fallback) const {
    const int s = language_.FindSection("FIELDSTRINGS");
    const QString t = s < 0 ? QString() : language_.GetString(s, n, QString(), true);
    // A missing section or entry falls back to the built-in English text.
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

void FieldTableModel::setRecord(RecordSource source, DocumentSlot* slot) {
    // Emitted first, while fields_ still points into the old record, so FieldDelegate can write an
    // open editor's value into it.
    emit recordAboutToChange();
    // Otherwise the previous slot's signals would still refresh or clear this model.
    if (slot_) disconnect(slot_, nullptr, this, nullptr);
    source_ = std::move(source);
    slot_ = slot;
    if (slot_) {
        connect(slot_, &DocumentSlot::changed, this, &FieldTableModel::refresh);
        // Another document: this record is not in it.
        connect(slot_, &DocumentSlot::replaced, this, &FieldTableModel::clear);
    }
    beginResetModel();
    fields_ = source_.fields ? source_.fields() : std::vector<RecordField>{};
    endResetModel();
}

void FieldTableModel::clear() {
    if (slot_) disconnect(slot_, nullptr, this, nullptr);
    slot_ = nullptr;
    beginResetModel();
    source_ = {};
    fields_.clear();
    endResetModel();
}

void FieldTableModel::refresh() {
    std::vector<RecordField> now = source_.fields ? source_.fields() : std::vector<RecordField>{};
    // A different number of fields, as when a list grew or shrank, needs a reset. The same number
    // keeps rows, selection and open editors and only repaints every cell.
    if (now.size() != fields_.size()) {
        beginResetModel();
        fields_ = std::move(now);
        endResetModel();
        return;
    }
    fields_ = std::move(now);
    if (!fields_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int FieldTableModel::rowOf(const std::string& name) const {
    // The first field of that name, or −1 when there is none.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name) return int(i);
    return -1;
}

int FieldTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

int FieldTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QStringList FieldTableModel::namesOf(SectionId section) const {
    return source_.recordNames ? source_.recordNames(section) : QStringList();
}

QString FieldTableModel::valueText(const RecordField& f) const {
    switch (f.type) {
        case FieldType::Float:
            return QString::number(double(*static_cast<const float*>(f.value)));
        case FieldType::Text:
            // Binary text has no readable form and is shown as hex bytes separated by spaces, such
            // as "0a ff".
            if (f.text().Binary()) {
                const auto& b = f.text().bytes();
                return QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toHex(' '));
            }
            return fromGameText(codePage_, f.text().StringValue());
        case FieldType::Bits:
            return bitsText(*static_cast<const BitArray*>(f.value));
        default:
            break;
    }
    const int32_t v = f.number();
    if (!f.refers) return QString::number(v);
    // A reference shows the record it names.
    if (v < 0) return text(kNoRecord, "(none)");
    const QStringList names = namesOf(*f.refers);
    if (v < names.size() && !names[v].isEmpty()) return names[v];
    return QString::number(v);
}

QString FieldTableModel::typeText(const RecordField& f) const {
    QString t;
    switch (f.type) {
        case FieldType::Long:
            t = text(kLong, "Long");
            break;
        case FieldType::Int:
            t = text(kInt, "Int");
            break;
        case FieldType::Byte:
            t = text(kByte, "Byte");
            break;
        case FieldType::Float:
            t = text(kFloat, "Float");
            break;
        case FieldType::Text:
            // Variable-length text has no fixed size and shows "*". Text and Bits return here, so
            // they never get the reference suffix.
            return SubstituteArgs(
                text(kTextType, "Text ($1 bytes)"),
                {f.text().Variable() ? QStringLiteral("*") : QString::number(f.text().Size())});
        case FieldType::Bits:
            return SubstituteArgs(text(kBitsType, "Bits ($1)"),
                                  {QString::number(static_cast<const BitArray*>(f.value)->Size())});
    }
    if (f.refers)
        t = SubstituteArgs(text(kReferenceType, "$1, record of $2"),
                           {t, QString::fromLatin1(sectionInfo(*f.refers).tag)});
    return t;
}

QVariant FieldTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= fields_.size()) return {};
    const RecordField& f = fields_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == NameColumn) return QString::fromStdString(f.name);
            if (index.column() == TypeColumn) return typeText(f);
            return valueText(f);
        case Qt::EditRole:
            if (index.column() != ValueColumn) return {};
            // Numbers go out as ints so that FieldDelegate picks a spin box; floats go out as
            // doubles for the default editor.
            if (f.type == FieldType::Long || f.type == FieldType::Int || f.type == FieldType::Byte)
                return f.number();
            if (f.type == FieldType::Float) return double(*static_cast<const float*>(f.value));
            return valueText(f);
        case ReferenceNamesRole:
            if (f.refers) return namesOf(*f.refers);
            return {};
        case NoRecordTextRole:
            return text(kNoRecord, "(none)");
        case MinimumRole:
            return qlonglong(f.minimum);
        case MaximumRole:
            // A reference may name any record of its section, so 5 records give a highest value of
            // 4. Its minimum of −1 is set when the collector notes the reference.
            if (f.refers) return qlonglong(namesOf(*f.refers).size() - 1);
            return qlonglong(f.maximum);
        default:
            return {};
    }
}

QVariant FieldTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case NameColumn:
            return text(kNameHeader, "Name");
        case ValueColumn:
            return text(kValueHeader, "Value");
        default:
            return text(kTypeHeader, "Type");
    }
}

Qt::ItemFlags FieldTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.column() != ValueColumn || size_t(index.row()) >= fields_.size()) return fl;
    const RecordField& f = fields_[size_t(index.row())];
    // Editing needs a document to apply the command to. A read-only field, or a model without a
    // document, stays display-only.
    if (!f.readOnly && slot_ && slot_->document()) fl |= Qt::ItemIsEditable;
    return fl;
}

bool FieldTableModel::refuse(const QString& why) {
    emit editRefused(why);
    // Returning false lets setData end with return refuse(...).
    return false;
}

bool FieldTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const size_t row = size_t(index.row());
    const RecordField& f = fields_[row];
    const QString name = QString::fromStdString(f.name);
    FieldValue now = FieldValue::of(f);
    const FieldValue before = now;
    if (f.type == FieldType::Text) {
        const ByteString& s = f.text();
        // The size limit is the fixed text's size, or 0 for variable text. A result that is not ok
        // is refused with its problem.
        const FieldText bytes = toGameText(codePage_, value.toString(), s.Variable() ? 0 : s.Size());
        if (!bytes.ok()) return refuse(name + ": " + QString::fromStdString(bytes.problem));
        // An unchanged value counts as done but applies no command, so nothing is recorded for it.
        if (bytes.bytes == s.StringValue()) return true;
        now.text.setStringValue(bytes.bytes);
    } else if (f.type == FieldType::Float) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // The value must be a finite float after narrowing. Text that is not a number is refused
        // as well.
        if (!ok || !std::isfinite(float(d)))
            return refuse(SubstituteArgs(text(kNotANumber, "$1 is not a number."), {value.toString()}));
        now.real = float(d);
        if (now.real == before.real) return true;
    } else {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok) return refuse(SubstituteArgs(text(kNotANumber, "$1 is not a number."), {value.toString()}));
        const qlonglong lo = f.minimum;
        // For a reference, the upper limit follows the current record count rather than the
        // field's type. Example: a Byte set to 300 is refused against 0 to 255.
        const qlonglong hi = f.refers ? qlonglong(namesOf(*f.refers).size() - 1) : qlonglong(f.maximum);
        if (n < lo || n > hi)
            return refuse(SubstituteArgs(text(kOutOfRange, "$1 must lie between $2 and $3."),
                                         {name, QString::number(lo), QString::number(hi)}));
        now.number = int32_t(n);
        if (now.number == before.number) return true;
    }
    // The record is looked up again when the command runs: by then it may have moved.
    auto walk = source_.fields;
    // The row and the walk function are captured instead of f.value. The record may have moved by
    // the time the command runs, so the fields are walked anew and the row's pointer is taken
    // then.
    auto put = [walk, row](const FieldValue& v) {
        const std::vector<RecordField> fields = walk();
        if (row < fields.size()) v.putInto(fields[row]);
    };
    try {
        // The first function sets the new value and the second puts the earlier one back. An
        // exception thrown by apply becomes a refusal message.
        slot_->document()->apply(edit::makeCommand(
            "Set " + f.name, [put, now] { put(now); }, [put, before] { put(before); }));
    } catch (const std::exception& e) {
        return refuse(QString::fromUtf8(e.what()));
    }
    return true;
}

// ---- editors

QWidget* FieldDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QWidget* editor = makeEditor(parent, option, index);
    // The view writes the editor's value while the record it belongs to is still the one shown.
    // (A replaced document is not written to: its records are gone.)
    if (const auto* table = qobject_cast<const FieldTableModel*>(index.model()))
        connect(table, &FieldTableModel::recordAboutToChange, editor,
                [self = const_cast<FieldDelegate*>(this), editor] { emit self->commitData(editor); });
    return editor;
}

void FieldDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // A closed editor lives on until deleted later; it has nothing more to say.
    if (const auto* table = qobject_cast<const FieldTableModel*>(index.model()))
        disconnect(table, &FieldTableModel::recordAboutToChange, editor, nullptr);
    QStyledItemDelegate::destroyEditor(editor, index);
}

QWidget* FieldDelegate::makeEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // A reference field gets a list of its section's records. Any other int field gets a spin box
    // bounded by MinimumRole and MaximumRole, and the rest get the default editor for their type.
    const QVariant names = index.data(FieldTableModel::ReferenceNamesRole);
    if (names.isValid()) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName("cboReference");
        // The first entry carries −1, the value a reference holds when it names no record.
        combo->addItem(index.data(FieldTableModel::NoRecordTextRole).toString(), -1);
        const QStringList list = names.toStringList();
        for (qsizetype i = 0; i < list.size(); ++i)
            combo->addItem(QString::number(i) + ": " + list[i], int(i));
        return combo;
    }
    const QVariant edit = index.data(Qt::EditRole);
    if (edit.typeId() == QMetaType::Int) {
        auto* spin = new QSpinBox(parent);
        spin->setObjectName("spnValue");
        spin->setRange(int(index.data(FieldTableModel::MinimumRole).toLongLong()),
                       int(index.data(FieldTableModel::MaximumRole).toLongLong()));
        return spin;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void FieldDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // findData gives −1 for a value not listed, such as 7 when only 5 records exist; max then
        // selects the "none" entry.
        combo->setCurrentIndex(std::max(0, combo->findData(index.data(Qt::EditRole).toInt())));
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void FieldDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentData(), Qt::EditRole);
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Text typed but not yet confirmed in the spin box is taken in before its value is read.
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace vorn
