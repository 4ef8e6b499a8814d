/*
 * Finds translation bundles beside the program file, picks the start-up language and installs its
 * translation for the whole process. The choice comes from the stored value, then the locale, then
 * the chooser dialog, and falls back to the built-in German. A chosen bundle is mapped into Qt's
 * resource tree and its version checked before its "translation.qm" is loaded. The loaded
 * translation and Qt's own catalogue each live in a single function-local slot; replacing a slot's
 * contents removes the old translator from the application.
 */
#include "foundation/LanguageU.h"

#include "foundation/DebOutU.h"
#include "foundation/LanguageDialogs.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/VersionInfo.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QResource>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quarn {
namespace {

constexpr const char* kKey = "\\Software\\Velmoor\\Quarn";
constexpr const char* kValue = "Sprache";
constexpr const char* kExtension = ".qvl";

// Compares codes without regard to case by upper-casing both as UTF-8 text with Qt's rules.
QString Upper(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper();
}

bool SameCode(std::string_view a, std::string_view b) {
    return Upper(a) == Upper(b);
}

struct BundleEntry {
    std::string code;
    std::filesystem::path path;
};

// Every "<program>-<code>.qvl" of the folder, the prefix and extension matched without regard to case.
std::vector<BundleEntry> ListBundles(const LanguageFiles& files) {
    std::vector<BundleEntry> bundles;
    const QString prefix = QString::fromStdString(files.programName + "-");
    std::error_code error;
    // The error_code overload means a missing or unreadable folder gives an empty loop instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(files.folder, error)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored)) {
            continue;
        }
        const QString name = QString::fromStdString(entry.path().filename().string());
        if (!name.startsWith(prefix, Qt::CaseInsensitive) ||
            !name.endsWith(kExtension, Qt::CaseInsensitive)) {
            continue;
        }
        // Example: program "quarn" and file "Quarn-en.QVL" give prefix size 6, name size 12 and
        // extension size 4, so mid(6, 2) is "en", with the case kept from the file name.
        const QString code =
            name.mid(prefix.size(), name.size() - prefix.size() - qsizetype(std::strlen(kExtension)));
        // A file named exactly "<program>-.qvl" leaves an empty code and is skipped.
        if (!code.isEmpty()) {
            bundles.push_back({code.toStdString(), entry.path()});
        }
    }
    // Directory order is unspecified, so sorting by path makes the listing order stable;
    // FindLanguageFile's case-insensitive fallback takes the first match in this order.
    std::sort(bundles.begin(), bundles.end(),
              [](const BundleEntry& a, const BundleEntry& b) { return a.path < b.path; });
    return bundles;
}

// A root of its own for every mapping, so that two mappings of one file never shadow each other.
QString NewRoot(const char* purpose) {
    // The atomic counter keeps roots distinct across threads, e.g. "/quarn-language-1" and then
    // "/quarn-language-check-2".
    static std::atomic<int> serial{0};
    return QString("/quarn-%1-%2").arg(purpose).arg(++serial);
}

// A bundle mapped into the resource tree at `root` while this object lives.
class MappedBundle {
public:
    MappedBundle(std::filesystem::path path, QString root)
        : path_(QString::fromStdString(path.string())), root_(std::move(root)) {
        // When registration fails, mapped_ stays false and the destructor does not unregister;
        // File still builds a path, but reading it fails.
        mapped_ = QResource::registerResource(path_, root_);
    }
    ~MappedBundle() {
        if (mapped_) {
            QResource::unregisterResource(path_, root_);
        }
    }
    MappedBundle(const MappedBundle&) = delete;
    MappedBundle& operator=(const MappedBundle&) = delete;

    bool mapped() const { return mapped_; }
    // Gives a resource path such as ":/quarn-language-3/translation.qm".
    QString File(const char* name) const { return ":" + root_ + "/" + name; }

private:
    QString path_;
    QString root_;
    bool mapped_ = false;
};

// The translation in use and the bundle it lives in (the translator reads the bundle's memory).
struct LoadedLanguage {
    std::string code;
    // Members are destroyed in reverse order, so the translator is destroyed before the bundle
    // whose memory it reads is unmapped; keep bundle declared before translator.
    std::unique_ptr<MappedBundle> bundle;
    std::unique_ptr<QTranslator> translator;

    // Runs before the members are destroyed, so the application stops using the translator before
    // it goes away.
    ~LoadedLanguage() {
        if (translator) {
            QCoreApplication::removeTranslator(translator.get());
        }
    }
};

// Empty means the built-in German texts are in use.
std::unique_ptr<LoadedLanguage>& Loaded() {
    static std::unique_ptr<LoadedLanguage> loaded;
    return loaded;
}

// Qt's own catalogue ("qtbase_de"), so that its file, folder and colour dialogs and their standard
// buttons speak the program's language; absent translations leave them as Qt ships them.
std::unique_ptr<QTranslator>& QtCatalogue() {
    static std::unique_ptr<QTranslator> catalogue;
    return catalogue;
}

void LoadQtCatalogue(std::string_view code) {
    // The new catalogue is loaded before the old one is removed. If "qtbase_<code>" is not found,
    // the old catalogue is still removed and the slot emptied, so Qt's dialogs fall back to their
    // shipped texts.
    auto catalogue = std::make_unique<QTranslator>();
    const QString name = "qtbase_" + QString::fromUtf8(code.data(), qsizetype(code.size())).toLower();
    if (!catalogue->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        DebOutObj("SprachenU", "LoadLanguage", "Qt-Katalog nicht gefunden: " + name.toStdString());
        catalogue.reset();
    } else {
        QCoreApplication::installTranslator(catalogue.get());
    }
    if (QtCatalogue()) {
        QCoreApplication::removeTranslator(QtCatalogue().get());
    }
    QtCatalogue() = std::move(catalogue);
}

std::unique_ptr<LoadedLanguage> LoadBundle(const std::filesystem::path& path, const std::string& code) {
    auto language = std::make_unique<LoadedLanguage>();
    language->code = code;
    // Each load gets a fresh root, so the new bundle never shadows the one still mapped for the
    // current translation.
    language->bundle = std::make_unique<MappedBundle>(path, NewRoot("language"));
    if (!language->bundle->mapped()) {
        return nullptr;
    }
    language->translator = std::make_unique<QTranslator>();
    // The translator is reset on failure so the destructor does not remove a translator that was
    // never installed.
    if (!language->translator->load(language->bundle->File("translation.qm"))) {
        language->translator.reset();
        return nullptr;
    }
    return language;
}

void TellVersionMismatch(const LanguageOptions& options) {
    DebOutObj("SprachenU", "LoadLanguage", "FEHLER: Version der Sprachdatei passt nicht.");
    if (options.interactive) {
        TSprachenVersionForm form;
        form.exec();
    } else {
        // Without a dialog, the notice goes to standard error in English.
        std::fprintf(stderr, "Quarn: %s\n",
                     "Cannot load the selected language. The version of the language resource does not match "
                     "the main program.");
    }
}

} // namespace

LanguageFiles LanguageFiles::OfProgram() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // completeBaseName strips only the last suffix, so "/opt/q/quarn.x.bin" gives folder "/opt/q"
    // and name "quarn.x".
    return {program.absolutePath().toStdString(), program.completeBaseName().toStdString()};
}

LanguageOptions LanguageOptions::OfProgram() {
    return {&RegistryStore::Instance(), LanguageFiles::OfProgram(), QLocale::system(), !HeadlessPlatform()};
}

QString LanguageName(std::string_view code) {
    const QString upper = Upper(code);
    if (upper == "DE") {
        return "Deutsch";
    }
    if (upper == "EN") {
        return "English";
    }
    if (upper == "FR") {
        return QString::fromUtf8("Français");
    }
    if (upper == "ES") {
        return QString::fromUtf8("Español");
    }
    return QString("unknown (%1)").arg(upper);
}

std::vector<std::string> AvailableLanguages(const LanguageFiles& files) {
    // "DE" always comes first, so a "de" bundle is never listed. Example: sorted bundles "-EN.qvl"
    // and "-en.qvl" give DE, EN.
    std::vector<std::string> codes{kBuiltInLanguage};
    for (const BundleEntry& bundle : ListBundles(files)) {
        const bool listed = std::any_of(codes.begin(), codes.end(),
                                        [&](const std::string& code) { return SameCode(code, bundle.code); });
        if (!listed) {
            codes.push_back(bundle.code);
        }
    }
    return codes;
}

std::filesystem::path FindLanguageFile(const LanguageFiles& files, std::string_view code) {
    std::filesystem::path found;
    for (const BundleEntry& bundle : ListBundles(files)) {
        // An exact match returns at once; otherwise the first case-insensitive match in sorted
        // order is kept.
        if (bundle.code == code) {
            return bundle.path;
        }
        if (found.empty() && SameCode(bundle.code, code)) {
            found = bundle.path;
        }
    }
    return found;
}

std::optional<std::string> LanguageBundleVersion(const std::filesystem::path& bundle) {
    // A root of its own keeps this check apart from a mapping of the same file in use; the mapping
    // is released when the function returns.
    const MappedBundle mapped(bundle, NewRoot("language-check"));
    if (!mapped.mapped()) {
        return std::nullopt;
    }
    QFile file(mapped.File("version"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Trimming drops a trailing newline or spaces around the version text.
    return QString::fromUtf8(file.readAll()).trimmed().toStdString();
}

bool VersionMatches(const LanguageFiles& files, std::string_view code) {
    const std::filesystem::path bundle = FindLanguageFile(files, code);
    if (bundle.empty()) {
        return false;
    }
    const std::optional<std::string> version = LanguageBundleVersion(bundle);
    if (!version) {
        return false;
    }
    // A version text that does not parse counts as a mismatch.
    const std::optional<FileVersion> made = ParseFileVersion(*version);
    return made && *made == ProgramFileVersion();
}

std::string LanguageOfLocale(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::German:
    // The C locale is what a start under LANG=C reports.
    case QLocale::C: // no language given at all: the program's own
        return kBuiltInLanguage;
    case QLocale::English:
        return "EN";
    default:
        return {};
    }
}

namespace {

// The order is stored value, then locale, then the chooser when interactive, then "DE".
std::string LoadProgramLanguage(const LanguageOptions& options) {
    QUARN_ASSERT(options.store != nullptr, "SprachenU");
    std::string code = options.store->ReadString(Hive::CurrentUser, kKey, kValue).value_or("");
    if (code.empty()) {
        code = LanguageOfLocale(options.locale);
    }
    if (code.empty()) {
        if (options.interactive) {
            // ChooseLanguage stores the choice and sets code only on OK; a cancel leaves it empty,
            // which falls through to the built-in language.
            ChooseLanguage(false, code, options);
        }
        if (code.empty()) {
            code = kBuiltInLanguage;
        }
    }
    DebOutObj("SprachenU", "LoadLanguage", code);
    // The comparison ignores case, so a stored "de" also means built-in, and the canonical "DE" is
    // returned.
    if (SameCode(code, kBuiltInLanguage)) {
        UnloadLanguage();
        return kBuiltInLanguage;
    }
    const std::filesystem::path bundle = FindLanguageFile(options.files, code);
    if (bundle.empty()) {
        DebOutObj("SprachenU", "LoadLanguage", "Sprachdatei nicht gefunden.");
        // Each failure returns the code already in effect, not the requested one, and any loaded
        // translation stays installed.
        return CurrentLanguage();
    }
    // The bundle is looked up again here; it is the same file as above as long as the folder is
    // unchanged.
    if (!VersionMatches(options.files, code)) {
        TellVersionMismatch(options);
        return CurrentLanguage();
    }
    std::unique_ptr<LoadedLanguage> language = LoadBundle(bundle, code);
    if (!language) {
        DebOutObj("SprachenU", "LoadLanguage", "Sprachdatei nicht ladbar.");
        return CurrentLanguage();
    }
    // The new translation goes in before the old one leaves, so no text falls back in between.
    QCoreApplication::installTranslator(language->translator.get());
    // Assigning destroys the previous LoadedLanguage, whose destructor removes the old translator
    // after the new one is in.
    Loaded() = std::move(language);
    return code;
}

} // namespace

std::string LoadLanguage(const LanguageOptions& options) {
    const std::string code = LoadProgramLanguage(options);
    // The catalogue follows the code actually in effect, so after a failed load it is reloaded for
    // the previous language.
    LoadQtCatalogue(code);
    return code;
}

void UnloadLanguage() {
    Loaded().reset();
}

std::string CurrentLanguage() {
    // With nothing loaded, the built-in code is reported.
    return Loaded() ? Loaded()->code : std::string(kBuiltInLanguage);
}

std::string ChooseLanguage(bool restartNotice, std::string& code, const LanguageOptions& options) {
    QUARN_ASSERT(options.store != nullptr, "SprachenU");
    const std::string stored = options.store->ReadString(Hive::CurrentUser, kKey, kValue).value_or("");
    // The passed code is preselected when given, otherwise the stored one.
    TSprachenForm form(AvailableLanguages(options.files), code.empty() ? stored : code);
    // On cancel or an empty selection nothing is stored and `code` is left unchanged.
    if (form.exec() != QDialog::Accepted || form.SelectedCode().empty()) {
        return {};
    }
    const std::string chosen = form.SelectedCode();
    options.store->WriteString(Hive::CurrentUser, kKey, kValue, chosen);
    // Compared case-insensitively against the value read before the write, so re-choosing the
    // stored language shows no notice.
    if (restartNotice && !SameCode(chosen, stored)) {
        TSprachenNeustartForm notice;
        notice.exec();
    }
    code = chosen;
    return chosen;
}

} // namespace quarn
