// The INI reader on any file content, through the keys the program uses: a value written is
// the value read back, and every other key keeps the value it had.
#include "FuzzSupport.h"
#include "IniFile.h"
#include "RegIniFile.h"

#include <QStringList>
#include <fuzzer/FuzzedDataProvider.h>

using namespace Qt::StringLiterals;

namespace {

// The keys the settings file holds; one of them is changed and the others must come through
// untouched.
const QStringList settingsKeys{u"DigitsOnly"_s,
                               u"Left"_s,
                               u"Top"_s,
                               u"Height"_s,
                               u"Width"_s,
                               u"Transparency"_s,
                               u"Textcolor"_s,
                               u"BackgroundColor"_s,
                               u"Fontname"_s,
                               u"Fontsize"_s,
                               u"Fontstyle"_s,
                               u"StartMinimized"_s,
                               u"ShowNotifications"_s};
const QStringList recordKeys{u"InstalledVersion"_s, u"HowMany"_s,    u"ShowUpdate"_s,
                             u"CurrentVersion"_s,   u"CurrentURL"_s, u"LastUpdateInform"_s};

// One write drawn from the fuzz input: the key, whether it goes in as an integer or as text, and
// both values, of which only one is used.
struct Change
{
    QString key;
    bool asInteger;
    qint32 number;
    QString text;
};

// TIniFile and TRegIniFile read and write alike, by section (or subkey) and key.
template <typename Store>
void checkChange(Store& store, const QString& section, const QStringList& keys,
                 const Change& change)
{
    // The default for a missing key; it begins with U+0001, so a key that is missing reads
    // differently from one stored empty.
    const QString absent = u"\u0001absent"_s;
    QStringList before;
    for (const QString& key : keys)
        before.append(store.ReadString(section, key, absent));

    if (change.asInteger) {
        store.WriteInteger(section, change.key, change.number);
        // The default ~number differs from number for every value (5 gives -6), so a read that
        // falls back to the default fails the check.
        FuzzExpect(store.ReadInteger(section, change.key, ~change.number) == change.number,
                   "an integer written reads back");
    } else {
        store.WriteString(section, change.key, change.text);
        // Line breaks cannot be stored, and blanks around a value are not read.
        const QString stored = QString(change.text).remove(u'\r').remove(u'\n').trimmed();
        FuzzExpect(store.ReadString(section, change.key, absent) == stored,
                   "a text written reads back");
    }
    // Each other key is compared with what it read before the write; the changed key is skipped as
    // the only one allowed to differ.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] != change.key)
            FuzzExpect(store.ReadString(section, keys[i], absent) == before[i],
                       "the other keys keep their values");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // Values are drawn in this fixed order, so the same bytes always give the same case; whatever
    // is left becomes the file content.
    const bool record = input.ConsumeBool();
    const QStringList& keys = record ? recordKeys : settingsKeys;
    Change change;
    // The range 0 to size-1 keeps the index inside the chosen list, which holds 13 settings keys
    // or 6 record keys.
    change.key = keys[input.ConsumeIntegralInRange<qsizetype>(0, keys.size() - 1)];
    change.asInteger = input.ConsumeBool();
    change.number = input.ConsumeIntegral<qint32>();
    change.text = QString::fromStdString(input.ConsumeRandomLengthString(80));
    const QByteArray file = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    if (record) {
        const QString path = ScratchPath(u"update-state.ini"_s);
        // The content is on disk before the store is opened on it.
        WriteScratchFile(path, file);
        auto store = TRegIniFile::Open(
            path, u"SOFTWARE\\Microsoft\\VS\\ServiceModules\\76E67F7DBA194727AEC2DBABD35F4206"_s);
        checkChange(*store, u"Settings"_s, keys, change);
    } else {
        TIniFile store(ScratchPath(u"settings.ini"_s));
        // Here the file name comes from store.path(), so the file is written after the store is
        // made.
        WriteScratchFile(store.path(), file);
        checkChange(store, u"Settings"_s, keys, change);
    }
    return 0;
}
