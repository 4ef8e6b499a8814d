#include "foundation/SpeicherfehlerU.h"

#include "foundation/DebOutU.h"
#include "foundation/DlgMessageU.h"
#include "foundation/ProgramGlobals.h"
#include "foundation/SynchronizeU.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>

namespace quarn {

namespace {

// Notices told but not shown yet: a failure before the hand-off to the GUI thread exists (the first
// writes of the start) waits here for it.
struct OffeneMeldungen {
    std::mutex mutex;
    QStringList texts;
};

OffeneMeldungen& Offen() {
    static OffeneMeldungen offen;
    return offen;
}

// On the GUI thread. A worker must not wait for the operator: the box shows without holding the
// program up.
void OffeneZeigen() {
    QStringList texts;
    {
        const std::lock_guard lock(Offen().mutex);
        texts.swap(Offen().texts);
    }
    if (texts.isEmpty()) {
        return;
    }
    // Failures that came together (every hive on a full disk) share one box.
    auto* box = new TDlgMessage("Quarn", texts.join("\n\n"), mbOK);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace

QString SpeicherGrund(int errnoValue) {
    if (errnoValue == ENOSPC || errnoValue == EDQUOT) {
        return QCoreApplication::translate("SpeicherfehlerU", kDatentraegerVoll);
    }
    return QString::fromStdString(SysErrorText(errnoValue));
}

void MeldeSpeicherfehler(const QString& text) {
    try {
        const QByteArray utf8 = text.toUtf8();
        std::fprintf(stderr, "Quarn: %s\n", utf8.constData());
        DebOutObj("Speicherfehler", "Melden", utf8.toStdString());
        if (HeadlessPlatform()) {
            return;
        }
        {
            const std::lock_guard lock(Offen().mutex);
            Offen().texts << text;
        }
        PostToGuiThread(OffeneZeigen);
    } catch (const std::exception&) {
        // Telling must never cost the caller its work.
    }
}

void OffeneSpeicherfehlerZeigen() {
    PostToGuiThread(OffeneZeigen);
}

void SpeicherfehlerDerEinstellungenMelden(RegistryStore& store) {
    store.SetWriteFailureListener([](const std::filesystem::path& file, int error) {
        MeldeSpeicherfehler(QCoreApplication::translate("SpeicherfehlerU", kEinstellungenNichtGespeichert)
                                .arg(QString::fromStdString(file.string()), SpeicherGrund(error)));
    });
}

} // namespace quarn
