#pragma once
// The layout editor's work without its window: the field catalog and format lists, stored rows
// turned into section items and back, the load of the default layout and of a chosen one, the
// checks before a save, the save itself and the deletion. The export window gathers its controls
// into these values and shows what comes back.
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>

namespace qor::exporting {

enum class Section { Header = 0, Transaction = 1, Trailer = 2 };
inline constexpr int kSectionCount = 3;
// "header", "transaction", "trailer".
QString SectionName(Section section);

// Lists of the window: types of a free field, date and currency formats (entry 0 is empty).
QStringList TypeEntries();
QStringList DateFormatEntries();
QStringList CurrencyFormatEntries();

// One entry of the field catalog.
struct CatalogEntry {
    QString key;  // "%key%" + table|field|size|type|description|alias|HT
    QString text; // the entry's display name
};
const QVector<CatalogEntry>& FieldCatalog();

enum class ItemColour { Default, Green, Orange };
// Free fields green, fields for header and trailer orange, the rest as the list draws them.
ItemColour ColourOfKey(const QString& key);

// One placed field of a section list.
struct SectionItem {
    QString key;
    QString text;
    QString type; // "Tipo"
    QString size; // "Tamanho"
    QString obs;  // "OBS"
    ItemColour colour = ItemColour::Default;
};

// The key split into its parts, "%key%" removed.
QStringList KeyParts(const QString& key);

// A failure of the load: a list refused an item because its key is already there.
inline constexpr int kKeyNotUnique = 35602;

// A layout read for the window: its settings and its three sections as list items.
struct LoadedLayout {
    QString name;
    bool isDefault = false;
    QString fileName;
    QString fileType;
    QString dateFormat;
    QString currencyFormat;
    std::array<QVector<SectionItem>, kSectionCount> sections;
};

// The export columns of the configuration row.
struct ExportSchedule {
    bool found = false; // the "Vidariziz" row exists
    QString folder;
    QString kind;
    QVariant period; // as stored (Null when missing)
    QString hour;
};

// What the window's load shows.
struct DefaultLoad {
    QStringList names;    // every stored layout name, sorted
    bool anyRows = false; // exp_export has rows
    bool hasDefault = false;
    LoadedLayout layout; // the default layout (its items only when hasDefault)
    // Formats of the first row shown (the default's, else the table's first by section and order).
    QString firstDateFormat, firstCurrencyFormat;
    ExportSchedule schedule;
};

// Reads the names, the default layout and the schedule. Failures are thrown; `out` keeps what
// was read before them.
void LoadDefaultLayout(DefaultLoad& out);
// The rows of the layout `name` as the window shows them (the list name, not the stored one).
// A name without rows throws (no current record); so does a duplicate key or a Null shown.
LoadedLayout OpenLayout(const QString& name);

// The layout `name` has rows (names compared as the database does). Failures are thrown.
bool CheckLayOutSave(const QString& name);
// Editar: whether the first row stored under `name` carries exactly that name. No row throws.
bool LayoutStoredExactly(const QString& name);

// What a save takes from the window.
struct LayoutToSave {
    QString name;
    bool isDefault = false;
    QString folder;
    QString fileName;
    QString fileType; // "Texto" or "Excel"
    QString dateFormat;
    QString currencyFormat;
    std::array<QStringList, kSectionCount> keys;  // the items' keys in list order
    std::array<QStringList, kSectionCount> types; // the items' shown types ("Tipo")
    QString scheduleKind;
    int period = -1;
    QString hour;
    bool newLayout = false;    // mblnNovoLayout
    bool editLayout = false;   // mblnEditaLayout
    bool storedLayout = false; // mblnLayoutCadastrado
};

// A refused check: its message as shown and the control to focus ("" keeps it).
struct SaveCheck {
    int number = 0; // 0: every check passed
    QString message;
    int style = 0;
    QString title;
    QString focus;
};
// The checks before a save, in their order. The index database is read once, before the default
// check; its failure is thrown (nothing may be saved then).
SaveCheck CheckLayoutForSave(const LayoutToSave& layout);

enum class SaveStatus { Saved, Duplicate, NoConfiguration };
// Writes the layout's rows and the export columns of the configuration row in one transaction.
// Duplicate and NoConfiguration roll back; any other failure rolls back and is thrown.
SaveStatus SaveLayout(const LayoutToSave& layout);

// The index database as the editor's operations open it. Failures are thrown.
db::Database OpenEditorIndex(db::Mode mode = db::Mode::ReadWrite);
// Deletes every row of the layout `name` (its substitutions stay). Failures are thrown.
void DeleteLayout(db::Database& index, const QString& name);

// A catalog field placed in section `s`, numbered against the section's recorded texts; nothing
// when the section takes no such field or "AutoNumber" is already in the transactions.
std::optional<SectionItem> PlaceCatalogField(Section s, const CatalogEntry& entry, const QStringList& texts);
// A new free field of section `s` (type index 1..4 of the type list); `count`: the list's items
// before it.
SectionItem PlaceFreeField(const QString& content, const QString& size, int typeIndex, const QString& note,
                           const QStringList& texts, int count);

// A free field written back into the edited item at `position` (1-based, the alias it takes).
SectionItem WriteBackFreeField(const QString& content, const QString& size, int typeIndex, const QString& note,
                               int position);
// The size a free field of type data or moeda (type index 3 or 4) needs for its formatting when
// `size` (its leading digits; none counts as 0) is below the trimmed content's length plus 2;
// nothing when it has room or is of another type.
std::optional<int> FormattedFreeFieldSize(int typeIndex, const QString& size, const QString& content);

// The key with its size part (the third) replaced; every other part, "%key%" and any eighth part
// kept as they are.
QString KeyWithSize(const QString& key, const QString& size);

// A move in a section list: the key at `selected` (0-based) trades places with its upper or lower
// neighbour. Returns the moved key's new place, or -1 when nothing moves (fewer than two keys, the
// first key up, the last down). With two or more keys and no selection (-1) it throws, the keys
// untouched.
int MoveKey(QStringList& keys, int selected, bool up);
// The item a move rebuilds from its key, by the move's own text and "OBS" rule (the load's
// differ): free fields show their content and note, other fields their alias in both.
SectionItem MovedItem(const QString& key);

// The export window's values that outlive the window: one set for the process, read by each
// new window (the window itself is built afresh at every opening).
struct EditorState {
    bool novoLayout = false;       // a new layout is being composed
    bool editaLayout = false;      // a stored layout is being edited
    bool layoutCadastrado = false; // the edited layout is stored under exactly its name
    bool insereHeader = false, insereTransaction = false, insereTrailer = false;
    bool editandoCampo = false;
    int indiceCampo = 0;
    QString secaoAtual;
    std::array<QStringList, kSectionCount> arrays; // section texts (marrHeader, ...)
    bool reExport = false;                         // the history window asked to export the statement again
};
EditorState& editorState();

namespace testing {
// How long the editor waits for a lock another connection holds on the index database.
void setIndexLockWait(int ms);
} // namespace testing

} // namespace qor::exporting
